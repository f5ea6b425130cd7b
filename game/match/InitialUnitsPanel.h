// Choosing the initial units: when the settings give a selection time every player starts
// without units and picks them on a panel of the match screen. The panel only shows what the
// player can still afford; the choice travels as command 96 and every machine creates the
// units and charges their costs in the slice in which the command runs.
#pragma once

#include "GameMessage.h"
#include "ProductionOrders.h"

#include "3dmath.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <vector>

class CDDScrollBar;
class CSpinningModel;
struct UnitSpec;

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

// Whether the kind may be chosen as an initial unit (ship kinds only with bShips).
bool IsSelectableInitialKind(const UnitSpec* pSpec, bool bShips);
// Whether the player may choose the kind of that index of his table (ships only with bShips).
bool MayChooseInitialKind(int nPlayer, int nSpec, bool bShips);
// The kinds the player may choose, in record order: with designs allowed every kind of his
// table, otherwise the kinds up to and including the land mine.
std::vector<int32_t> SelectableInitialKinds(int nPlayer, bool bShips);
// The water node of the route graph nearest the player's start position: the player may
// choose ships when there is one. False (pNode untouched) when there is none.
bool FindInitialShipNode(int nPlayer, Vec3* pNode);

// The points of the square rings of nSpacing around (fX, fZ), innermost ring first, for which
// pfnUsable answers true, until nWanted points are found. Points off the world are never
// offered, and the rings stop once a whole ring lies off the world, so fewer points may come
// back than wanted (none for a centre off the world).
std::vector<InitialPlacement> FindRingPoints(float fX, float fZ, float fSpacing, int nWanted,
                                             bool (*pfnUsable)(float x, float z));

// Where each chosen unit stands, in list order: with a ship node, ships on water points around
// it and the others on land points around the player's start position. A unit for which the
// rings found no point stands at the start position (a ship at the ship node).
std::vector<InitialPlacement> PlaceInitialUnits(int nPlayer, const std::vector<int32_t>& chosen,
                                                const Vec3* pShipNode);

// Fills a command 96 for the player from the chosen kinds and their places (at most 300).
void BuildInitialUnitsMessage(InitialUnitsMessage& msg, int nPlayer,
                              const std::vector<int32_t>& chosen,
                              const std::vector<InitialPlacement>& places);

// The kind's model as the panel's preview shows it, in the player's colours and not yet
// spinning: a designed kind's chassis with its weapons at their points (a repair vehicle or
// supply ship its crane at "t1" and the arm at the crane's "m1"; a mine layer, mine sweeper or
// radar ship its one weapon at "t1"; the others weapon i at mount name i), a building with the
// player's door at "d" (not a wall), any other kind its own model. Null when there is no model.
CSpinningModel* BuildInitialKindModel(int nPlayer, const UnitSpec& spec);

// Whether the local player still chooses his initial units.
bool IsInitialSelectionOpen();
// Called by the unit designer when it closes: ends the local design phase and shows the panel.
void OpenInitialUnitsAfterDesign();

// The chooser inside the panel: one kind shown at a time, a scroll bar runs through the list.
class CInitialUnitChooser : public CGameDialog {
public:
    // Fills the rectangle (in the panel's coordinates) and shows the kind at the list position.
    CInitialUnitChooser(int nPlayer, bool bShips, int nPosition, const RECT& rect);
    bool IsKindOf(const char* pszTypeName) const override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Shows the kind at a list position (clamped to the list).
    void ShowPosition(int nPosition);
    int GetShownSpec() const { return m_nShownSpec; }
    int GetShownPosition() const { return m_nShownPosition; }
    const std::vector<int32_t>& GetKinds() const { return m_Kinds; }

private:
    std::vector<int32_t> m_Kinds;
    int32_t m_nPlayer = 0;
    bool m_bShips = false;
    int32_t m_nShownSpec = -1;
    int32_t m_nShownPosition = 0;
    CDDScrollBar* m_pScrollBar = nullptr;
};

class CInitialUnitsPanel : public InterfaceToolWindow {
public:
    // bCompact: the compact layout of the interface (a few controls move up).
    explicit CInitialUnitsPanel(bool bCompact = false);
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
    // Called by the rules while the panel is shown, with the time the selection has left: picks
    // up designs added since the chooser was built and keeps the figures of the countdown row.
    void UpdateCountdown(uint32_t dwMsLeft);
    // Places the chosen units, sends command 96 and empties the list.
    void FinishSelection();
    // Whether the choice has been sent (the panel does not open again).
    bool HasFinished() const { return m_bFinished; }
    // Refreshes the texts and buttons, and the preview when another kind is shown.
    void RefreshPanel();
    // Replaces the preview's model by the kind's spinning model, pitched 15 degrees and turned
    // to the yaw the old model had.
    void ShowKindModel(int nSpec);

    const std::vector<int32_t>& GetChosen() const { return m_Chosen; }
    CInitialUnitChooser* GetChooser() const { return m_pChooser; }
    bool MayChooseShips() const { return m_bShips; }
    // The credits left after the chosen units' costs.
    int GetCreditsLeft() const;
    // The most units the player may choose: "Unit.Initial", at most 300.
    int GetLimit() const;
    // What the countdown last showed: the seconds left and the seconds of the whole phase.
    int GetCountdownSeconds() const { return m_nCountdownSeconds; }
    int GetCountdownTotal() const { return m_nCountdownTotal; }

private:
    CInitialUnitChooser* m_pChooser = nullptr;
    std::vector<int32_t> m_Chosen;
    int32_t m_nSpecCountAtBuild = -1;
    int32_t m_nModelSpec = -1;            // the kind the preview shows
    Vec3 m_vShipNode = {0.0f, 0.0f, 0.0f};
    bool m_bShips = false;
    bool m_bCompact = false;
    bool m_bFinished = false;
    int32_t m_nCountdownSeconds = 0;
    int32_t m_nCountdownTotal = 0;
};

// Command 96's handler and its validator row.
void OnCommandInitialUnits(const CGameMessage* pMessage);
