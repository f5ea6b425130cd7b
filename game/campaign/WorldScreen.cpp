/*
 * Builds the ranking table once and afterwards only rewrites its text. The constructor lays out
 * the headers and eight rows of placeholder cells, loads the ladder, sorts the 32 countries by
 * points and shows page 0. ShowPage fills the same cells for the page in m_nPage, so the cells,
 * the loaded ladder and the sorted ranking must all exist before it runs.
 */
#include "WorldScreen.h"

#include "CampaignScreens.h"
#include "Career.h"

#include "gui/DDControls.h"
#include "gui/Menu3D.h"
#include "match/Countries.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstdio>

namespace {

// nText is a GetGameText number; nCellBase is the control id of the column's cell in row 0, and
// row r adds r to it.
struct WorldColumn {
    int nLeft, nRight, nText, nCellBase;
    uint32_t dwAlign;
};

} // namespace

CWorldScreen::CWorldScreen()
{
    LoadBackgroundModels("wrldld");
    AddOKButton();
    AddTextButton("up", IDC_WORLD_UP, 0, 0);
    AddTextButton("down", IDC_WORLD_DOWN, 0, 0);
    char szTitle[320];
    std::snprintf(szTitle, sizeof szTitle, "%s: %d", GetGameText(433), GetPlayerDivision());
    AddCampaignLabel(this, 385, 29, 530, 49, 0, szTitle, 0, 4);
    const int L = g_bLangDefault ? 30 : 10;
    const int nHeaderFont = g_bLangDefault ? 4 : 3;
    const WorldColumn aColumns[6] = {{L, 90, 496, IDC_WORLD_PLACE, SS_CENTER},      {110, 220, 497, IDC_WORLD_COUNTRY, 0},
                                     {220, 300, 499, IDC_WORLD_GAMES, SS_RIGHT},    {310, 390, 500, IDC_WORLD_WINS, SS_RIGHT},
                                     {410, 480, 501, IDC_WORLD_LOSSES, SS_RIGHT},   {500, 610, 502, IDC_WORLD_POINTS, SS_RIGHT}};
    for (const WorldColumn& c : aColumns) AddCampaignLabel(this, c.nLeft, 80, c.nRight, 105, 0, GetGameText(c.nText), c.dwAlign, nHeaderFont);
    // Each row sits 40 lower than the one before: the last row's cells span 397 to 437.
    for (int r = 0; r < 8; ++r) {
        for (const WorldColumn& c : aColumns)
            AddCampaignLabel(this, c.nLeft, 117 + 40 * r, c.nRight, 157 + 40 * r, c.nCellBase + r, "-", c.dwAlign, 2);
        C3DStatic* pPlate = new C3DStatic(L, 115 + 40 * r, 610, 135 + 40 * r, "  ", WS_VISIBLE, "cell.a3d", nullptr);
        AddChild(pPlate);
        if (pPlate->m_pModel) m_LoopModels.push_back(pPlate->m_pModel);
    }
    m_nPage = 0;
    m_pWorldLadder = std::make_unique<CWorldLadder>();
    // A damaged "world.dat" reads as the empty ladder (its reason is traced by the ladder).
    m_pWorldLadder->Load();
    m_pRanking.resize(32);
    // The key counts countries from 0 while GetRecord counts from 1, hence t + 1 here and in
    // ShowPage.
    for (int t = 0; t < 32; ++t) m_pRanking[size_t(t)] = {t, m_pWorldLadder->GetRecord(t + 1).nPoints};
    SortPairsDescending(m_pRanking.data(), 32);
    ShowPage();
}

CWorldScreen::~CWorldScreen() = default;

void CWorldScreen::ShowPage()
{
    ++m_nPagesShown;
    const int p = m_nPage;
    ShowPageButtons(3);
    for (int i = 0; i < 8; ++i) {
        // On page 2, row 3 gives k = 19 and shows place 20. Pages 0 to 3 keep k inside the 32
        // entries.
        const int k = 8 * p + i;
        const int t = std::clamp(int(m_pRanking[size_t(k)].nKey), 0, 31);
        const CampaignTeamRecord& record = m_pWorldLadder->GetRecord(t + 1);
        SetDlgItemText(IDC_WORLD_PLACE + i, std::to_string(k + 1).c_str());
        SetDlgItemText(IDC_WORLD_COUNTRY + i, GetCountryName(t + 1));
        SetDlgItemText(IDC_WORLD_GAMES + i, std::to_string(record.nGames).c_str());
        SetDlgItemText(IDC_WORLD_WINS + i, std::to_string(record.nWins).c_str());
        SetDlgItemText(IDC_WORLD_LOSSES + i, std::to_string(record.nLosses).c_str());
        SetDlgItemText(IDC_WORLD_POINTS + i, std::to_string(record.nPoints).c_str());
    }
    Draw(true);
}
