// One line of the briefing room: a row of the network player table with the player's ready
// box (its caption the average of his pings), name, weapon set, country, insignia and one team
// column for each player of the table, in which players join and leave teams. The local
// player's own line also opens the player set-up when it is clicked.
#pragma once

#include "gui/DDControls.h"

#include <cstdint>

class PlayerPreview;

enum : int {
    IDC_ROW_READY = 1000,       // 1000 + row index
    IDC_ROW_TEAM_RADIO = 1414,  // 1414 + column
};
constexpr int kPlayerRowWidth = 468;
constexpr int kPlayerRowHeight = 28;
// The team columns: column i's icon box at x 300 + 20 i, its radio at 302 + 20 i.
constexpr int kFirstTeamColumnX = 300;
constexpr int kFirstTeamRadioX = 302;

// A team column's box: a one-pixel frame along its edges in its text colour.
class CTeamIconBox : public CDDStatic {
public:
    CTeamIconBox(int left, int top, int right, int bottom);
    void DrawContents() override;
};

class PlayerInfoWnd : public CDDWindow {
public:
    explicit PlayerInfoWnd(int nRow);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "PlayerInfoWnd"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    // Rewrites the line from its table row and shows it.
    void Refresh();
    void OpenPlayerSetup();

    int GetRow() const { return m_nRow; }
    CDDCheckBox* ReadyBox() const { return m_pReady; }
    CDDRadioButton* TeamRadio(int i) const { return m_apRadios[i]; }
    CTeamIconBox* TeamBox(int i) const { return m_apBoxes[i]; }
    CDDStatic* NameStatic() const { return m_pName; }
    CDDStatic* CountryStatic() const { return m_pCountry; }
    CDDStatic* WeaponSetStatic() const { return m_pWeaponSet; }
    PlayerPreview* Insignia() const { return m_pInsignia; }

private:
    int m_nRow;
    CDDCheckBox* m_pReady = nullptr;
    CDDStatic* m_pName = nullptr;
    CTeamIconBox* m_apBoxes[8] = {};
    CDDRadioButton* m_apRadios[8] = {};
    CDDStatic* m_pCountry = nullptr;
    CDDStatic* m_pWeaponSet = nullptr;
    PlayerPreview* m_pInsignia = nullptr;
};

// The average of a row's ping history (0 when it has none).
uint32_t AveragePing(const struct CNetPlayerInfo& row);
