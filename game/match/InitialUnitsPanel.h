// Choosing the initial units: when the settings give a selection time every player starts
// without units and picks them on a panel of the match screen. The panel only shows what the
// player can still afford; the choice travels as command 96 and every machine creates the
// units and charges their costs in the slice in which the command runs.
#pragma once

#include "GameMessage.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <vector>

class CDDScrollBar;

// The most units one initial-units command carries.
constexpr int kMaxInitialUnits = 300;

#pragma pack(push, 1)
// Command 96, 4820 bytes.
struct InitialUnitsMessage {
    CGameMessage header;          // {96, 4820, sender}
    int32_t nPlayer;
    int32_t nCount;               // 0..300
    int32_t anSpec[kMaxInitialUnits];         // kind index in the player's unit records
    float afPosition[kMaxInitialUnits][3];    // x, y (always 0), z
};
#pragma pack(pop)
static_assert(sizeof(InitialUnitsMessage) == 4820, "command 96 is 4820 bytes");

// A point where a chosen unit stands.
struct InitialPlacement {
    float x = 0.0f;
    float z = 0.0f;
};

// The price of a kind on the panel: infantry pays its price figure, every other kind half of
// price + ammunition + fuel capacity.
int GetSpecCost(int nPlayer, int nSpec);

// The points of the square rings of nSpacing around (fX, fZ), innermost ring first, for which
// pfnUsable answers true, until nWanted points are found or the rings leave the world.
// Returns the points found (possibly fewer than wanted).
std::vector<InitialPlacement> FindRingPoints(float fX, float fZ, float fSpacing, int nWanted,
                                             bool (*pfnUsable)(float x, float z));

// Where each chosen unit stands, in list order: ships (with nShipNode >= 0) on water points
// around the ship node, the others on land points around the player's start position. Units
// for which the rings found no point stand at the start position (ships at the ship node).
std::vector<InitialPlacement> PlaceInitialUnits(int nPlayer, const std::vector<int32_t>& chosen,
                                                int nShipNode);

// Fills a command 96 for the player from the chosen kinds and their places.
void BuildInitialUnitsMessage(InitialUnitsMessage& msg, int nPlayer,
                              const std::vector<int32_t>& chosen,
                              const std::vector<InitialPlacement>& places);

// The kinds the player may choose (with bShips also the ship kinds), in record order.
std::vector<int32_t> SelectableInitialKinds(int nPlayer, bool bShips);

// Whether the local player still chooses his initial units.
bool IsInitialSelectionOpen();
// Called by the unit designer when it closes: ends the local design phase and shows the panel.
void OpenInitialUnitsAfterDesign();

// The chooser inside the panel: one kind shown at a time, a scroll bar runs through the list.
class CInitialUnitChooser : public CGameDialog {
public:
    CInitialUnitChooser(int nPlayer, bool bShips, int nPosition);
    bool IsKindOf(const char* pszTypeName) const override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Shows the kind at a list position (clamped to the list).
    void ShowPosition(int nPosition);
    int GetShownSpec() const { return m_nShownSpec; }
    int GetShownPosition() const { return m_nShownPosition; }
    const std::vector<int32_t>& GetKinds() const { return m_Kinds; }

private:
    std::vector<int32_t> m_Kinds;
    bool m_bShips = false;
    int32_t m_nShownSpec = -1;
    int32_t m_nShownPosition = 0;
    CDDScrollBar* m_pScrollBar = nullptr;
};

class CInitialUnitsPanel : public InterfaceToolWindow {
public:
    CInitialUnitsPanel();
    ~CInitialUnitsPanel() override;
    bool IsKindOf(const char* pszTypeName) const override;
    void Show() override;
    void Hide() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Button 9202: adds the shown kind when the player's credits, less what is already chosen,
    // cover it and the count is below the limit.
    void SelectUnit();
    // Button 9203: takes the first entry of the shown kind out of the list.
    void RemoveUnit();
    // Rebuilds the chooser (at list position 0 on show, else at the old position).
    void Rebuild(bool bOnShow);
    // Called by the rules while the panel is shown.
    void UpdateCountdown(uint32_t dwElapsedMs);
    // Places the chosen units, sends command 96 and empties the list.
    void FinishSelection();
    // Refreshes the texts and buttons.
    void RefreshPanel();

    const std::vector<int32_t>& GetChosen() const { return m_Chosen; }
    CInitialUnitChooser* GetChooser() const { return m_pChooser; }
    bool MayChooseShips() const { return m_bShips; }
    // The credits left after the chosen units' costs.
    int GetCreditsLeft() const;
    // The most units the player may choose: "Unit.Initial", at most 300.
    int GetLimit() const;

private:
    CInitialUnitChooser* m_pChooser = nullptr;
    std::vector<int32_t> m_Chosen;
    int32_t m_nSpecCountAtBuild = -1;
    int32_t m_nShipNode = -1;
    bool m_bShips = false;
};

// Command 96's handler and its validator row.
void OnCommandInitialUnits(const CGameMessage* pMessage);
