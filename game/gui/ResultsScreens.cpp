/*
 * Builds the pages shown after a match from the global rules, player table and best unit record,
 * and runs them as modal dialogs in turn. Each constructor creates its controls at fixed pixel
 * positions and reads the globals at that moment, so a page shows the state at its creation. On
 * the performance page SelectStatistic refills the graph and the figures; the constructor calls it
 * once at its end, and WndProc calls it for each click on a statistic button. The result of that
 * page's DoModal decides whether DoGameResults goes round again.
 */
#include "ResultsScreens.h"

#include "Menu3D.h"
#include "match/Countries.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Scores.h"
#include "objects/Merit.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"
#include "shell/ShellState.h"
#include "shell/Shell.h"
#include "3derr.h"

#include "DataLibrary.h"
#include "ShellServices.h"

#include <algorithm>
#include <string>

#include <cstdio>
#include <memory>

namespace {

// A COLORREF made with RGB has a zero top byte, so this value cannot be mistaken for a real
// colour.
constexpr COLORREF kNoColour = 0xFFFFFFFF;

// Adds a visible green label in menu font 4 to pParent. An alignment of 0 is SS_LEFT. The label is
// returned so that the caller can still give it an id.
CDDStatic* AddLabel(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, uint32_t dwAlign)
{
    CDDStatic* p = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE | dwAlign);
    p->SetFonts(GetMenuFont(4), nullptr);
    p->SetColors(0x00FF00, kNoColour);
    pParent->AddChild(p);
    return p;
}

// The count is used as a loop limit over g_aPlayers, so it is held between 0 and kPlayerCount: -1
// gives no rows at all. The local score arrays have eight entries, so kPlayerCount must not grow
// beyond eight without them.
int PlayersInResults() { return std::clamp(int(g_GameRules.m_nPlayerCount), 0, kPlayerCount); }

// A null or empty name and a closed library count as not found, and the search runs only after
// these tests. A negative entry number means absent.
bool InTextureLibrary(const char* pszName)
{
    return pszName && pszName[0] && g_TextureLibrary.IsOpen() && g_TextureLibrary.FindEntry(pszName) >= 0;
}

} // namespace

// ---- PlayerPreview and PlayerLegend ----------------------------------------------------------

PlayerPreview::PlayerPreview(int left, int top, int right, int bottom, int nId, const char* pszInsignia, COLORREF colour)
{
    SetRect(left, top, right, bottom, true, false);
    SetId(nId);
    SetInsignia(pszInsignia, colour);
}

bool PlayerPreview::IsKindOf(const char* pszTypeName) const { return DDTypeIs(pszTypeName, "PlayerPreview"); }

// Hiding returns early and leaves the earlier picture and colours in place. With a valid name and
// colour the preview is made visible before the picture is loaded, so a picture that fails to load
// still leaves the coloured field on the screen.
void PlayerPreview::SetInsignia(const char* pszName, COLORREF colour)
{
    if (!pszName || !pszName[0] || colour == kNoColour) {
        SetStyle(GetStyle() & ~WS_VISIBLE);
        return;
    }
    SetStyle(GetStyle() | WS_VISIBLE);
    SetColors(colour, colour);
    // The previous picture goes first, so that a name found nowhere does not keep showing the old
    // insignia.
    m_Image.Release();
    bool bLoaded = false;
    // The texture library has precedence; a file in the logos folder is tried only for names the
    // library lacks.
    if (InTextureLibrary(pszName)) {
        bLoaded = m_Image.LoadTextureBitmap(pszName) != FALSE;
    } else if (IsPlainFileName(pszName, ".bmp")) {
        // A player's own logo from the data folder: plain names only.
        char szPath[64];
        // The folder prefix takes 6 of the 64 characters and the terminator one, which leaves 57
        // for the name. A longer name is cut, not written past the end.
        std::snprintf(szPath, sizeof szPath, "logos\\%s", pszName);
        bLoaded = m_Image.LoadBitmap(szPath) != FALSE;
    }
    // Pure green becomes transparent. This key is what DDBLT_KEYSRC in DrawContents relies on, and
    // it is set only when there is a picture to carry it.
    if (bLoaded) m_Image.SetColorKey(0x00FF00);
}

// The picture is fitted into the client area less 3 pixels on each side, which leaves the rim as
// the frame: a 40 x 40 preview gets a 34 x 34 picture. Without a picture, or at 6 pixels or less
// in either direction, nothing is blitted.
void PlayerPreview::DrawContents()
{
    if (!m_Surface.m_lpSurface || !m_Image.m_lpSurface) return;
    const RECT inner = {m_rcClient.left + 3, m_rcClient.top + 3, m_rcClient.right - 3, m_rcClient.bottom - 3};
    if (inner.right <= inner.left || inner.bottom <= inner.top) return;
    m_Surface.Blt(&inner, m_Image, nullptr, DDBLT_WAIT | DDBLT_KEYSRC);
}

PlayerLegend::PlayerLegend(int left, int top, int right, int bottom, COLORREF colour)
{
    SetRect(left, top, right, bottom, true, false);
    SetColour(colour);
}

bool PlayerLegend::IsKindOf(const char* pszTypeName) const { return DDTypeIs(pszTypeName, "PlayerLegend"); }

// Hiding keeps the last colour; a later call with a real colour makes the square visible again.
void PlayerLegend::SetColour(COLORREF colour)
{
    if (colour == kNoColour) {
        SetStyle(GetStyle() & ~WS_VISIBLE);
        return;
    }
    SetStyle(GetStyle() | WS_VISIBLE);
    SetColors(colour, colour);
}

// ---- Round results ---------------------------------------------------------------------------

CRoundResultsScreen::CRoundResultsScreen()
{
    LoadBackgroundModels("roundresults");
    AddOKButton();
    const int nPlayers = PlayersInResults();
    int anScores[8];
    CalculatePlayerScores(anScores, nPlayers, nullptr);
    const int nWinner = CalculateWinner(anScores, nPlayers);
    // Without a winner there are no sides to sort the players into: the page keeps its background
    // and OK button, and m_nRows stays 0.
    if (nWinner < 0) return;
    // One row counter for each side, so both columns fill from the top without gaps, whatever the
    // order of the players.
    int anRow[2] = {0, 0};
    for (int p = 0; p < nPlayers; ++p) {
        const CPlayer& player = g_aPlayers[p];
        // Side 0, on the left, is the winner and everyone on his team; the others go to the right.
        const int nSide = g_GameRules.SameTeam(nWinner, p) ? 0 : 1;
        // Rows are 40 high and 45 apart: the first on a side spans 112 to 152, the second 157 to
        // 197. Eight on one side would end at 467.
        const int top = 112 + 45 * anRow[nSide]++;
        const int bottom = top + 40;
        const bool bLeft = nSide == 0;
        char szInsignia[32];
        // The larger variant has the same file name with a "b" in front. pszInsignia may point
        // into this buffer, which ends with the loop pass; the preview loads its picture within
        // its constructor and does not keep the name.
        std::snprintf(szInsignia, sizeof szInsignia, "b%s", player.m_szInsigniaFile);
        // The large picture when the texture library has it, else the plain one.
        const char* pszInsignia = InTextureLibrary(szInsignia) ? szInsignia : player.m_szInsigniaFile;
        // The right side mirrors the left about the middle of a 640 wide page, so insignia, name,
        // country and score run from the outer edge inwards on both.
        AddChild(new PlayerPreview(bLeft ? 10 : 590, top, bLeft ? 50 : 630, bottom, -1, pszInsignia, player.GetColour()));
        AddLabel(this, bLeft ? 52 : 462, top + 10, bLeft ? 178 : 588, bottom - 10, player.m_szName, SS_CENTER);
        AddLabel(this, bLeft ? 182 : 362, top + 10, bLeft ? 275 : 458, bottom - 10, GetCountryName(player.m_nCountry),
                 SS_CENTER);
        char szScore[16];
        std::snprintf(szScore, sizeof szScore, "%d", anScores[p]);
        AddLabel(this, bLeft ? 282 : 322, top + 10, bLeft ? 316 : 357, bottom - 10, szScore, SS_RIGHT);
        ++m_nRows;
    }
}

// Only OK is handled here; other commands, IDCANCEL included, go to the base class.
LRESULT CRoundResultsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(IDOK);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

// ---- Performance -----------------------------------------------------------------------------

namespace {

// Ties a button's id to its clickable area and its statistic. The constructor, the selection and
// the command handler all work from this one table.
struct StatButton {
    int nId;
    RECT rect;
    int nStatistic;  // index into g_aResultStatistics
};

constexpr StatButton kStatButtons[] = {
    {ID_STAT_DAMAGE_INFLICTED, {13, 79, 181, 110}, RS_DAMAGE_INFLICTED},
    {ID_STAT_DAMAGE_SUSTAINED, {13, 127, 181, 158}, RS_DAMAGE_SUSTAINED},
    {ID_STAT_KILLS, {13, 172, 70, 204}, RS_KILLS},
    {ID_STAT_DEATHS, {13, 221, 89, 253}, RS_DEATHS},
    {ID_STAT_MINED, {13, 269, 180, 302}, RS_MINED},
    {ID_STAT_REFINED, {13, 319, 180, 351}, RS_REFINED},
    {ID_STAT_FLAGS_HELD, {13, 367, 127, 401}, RS_FLAGS_HELD},
    {ID_STAT_FLAG_TIME, {13, 418, 180, 449}, RS_FLAG_TIME},
};

// Null for an id that is not a statistic button, which WndProc also uses as its test. The ids have
// gaps and are not in table order, so they cannot serve as an index.
const StatButton* FindStatButton(int nId)
{
    for (const StatButton& b : kStatButtons)
        if (b.nId == nId) return &b;
    return nullptr;
}

// The constructor gives these ids to four empty labels, and SelectStatistic finds them by the ids
// to fill in the figures.
enum : int { ID_VALUE_SHARE = 1489, ID_VALUE_MAX = 1491, ID_VALUE_AVERAGE = 1492, ID_VALUE_SUM = 4005 };

} // namespace

CPerformanceScreen::CPerformanceScreen()
{
    const bool bFlags = g_GameRules.IsCaptureTheFlag();
    // Registered before the models are loaded, and passed on to the statistic buttons below, so
    // that background and buttons can use the same replacement.
    if (bFlags) AddTextureSubstitution("perf.bmp", "perf2.bmp");
    LoadBackgroundModels("performance");
    AddOKButton();
    AddBackButton();
    m_pGraph = new CResultsGraph(RECT{235, 78, 625, 224}, ID_RESULTS_GRAPH);
    AddChild(m_pGraph);

    const bool bSkirmish = g_GameRules.IsSkirmish();
    for (const StatButton& b : kStatButtons) {
        // Buttons that do not fit the game are never created. A skirmish without flags keeps four
        // of the eight; a flag game that is no skirmish has all eight, or seven when no total time
        // is set.
        if (bSkirmish && (b.nId == ID_STAT_MINED || b.nId == ID_STAT_REFINED)) continue;
        if (!bFlags && (b.nId == ID_STAT_FLAGS_HELD || b.nId == ID_STAT_FLAG_TIME)) continue;
        if (b.nId == ID_STAT_FLAGS_HELD && g_GameRules.GetSettings().m_nTimeTotal <= 0) continue;
        C3DButton* p = new C3DButton(b.nId, g_aResultStatistics[b.nStatistic].pszModel, &m_TextureSubstitutions);
        p->SetHitRect(b.rect.left, b.rect.top, b.rect.right, b.rect.bottom);
        m_LoopModels.push_back(p->m_pModel);
        AddChild(p);
    }

    // The selected statistic's figures for the local player.
    const int nLabelRight = g_bLangDefault ? 304 : 325;
    // The captions are strings because two of them get an asterisk added, which points to the
    // footnote below.
    const struct {
        std::string label;
        int nId;
    } rows[] = {
        {GetGameText(502), ID_VALUE_SHARE},
        {std::string(GetGameText(527)) + "*", ID_VALUE_MAX},
        {std::string(GetGameText(528)) + "*", ID_VALUE_AVERAGE},
        {GetGameText(951), ID_VALUE_SUM},
    };
    for (int i = 0; i < 4; ++i) {
        // The four rows start at 228, 250, 272 and 294; the last ends at 316, where the footnote
        // begins.
        const int top = 228 + 22 * i;
        AddLabel(this, 252, top, nLabelRight, top + 22, rows[i].label.c_str(), 0);
        AddLabel(this, nLabelRight, top, 500, top + 22, "", 0)->SetId(rows[i].nId);
    }
    const std::string footnote = std::string("* ") + GetGameText(529);
    AddLabel(this, 252, 316, 435, 360, footnote.c_str(), 0);

    // The local player's best unit.
    const bool bCompact = !g_bLangDefault;
    // Six rows follow from nTop: 355 + 6 * 16 = 451 in the compact layout and 338 + 6 * 20 = 458
    // in the other, so both end above the game time at 460.
    const int nValueLeft = bCompact ? 320 : 321, nTop = bCompact ? 355 : 338, nRow = bCompact ? 16 : 20;
    const CMeritRecord& best = g_BestUnit;
    char szMerit[96], szCount[32], szThousands[32], szDistance[32], szTime[64];
    // The rank texts are numbered downwards: rank 0 takes text 421, rank 2 takes text 419.
    const char* pszRank = GetGameText(421 - GetVeterancyRank(best.fMerit));
    if (g_bLang4) std::snprintf(szMerit, sizeof szMerit, "%s (%.1f)", pszRank, double(best.fMerit));
    else std::snprintf(szMerit, sizeof szMerit, "%s (%.1f k)", pszRank, double(best.fMerit) / 1000.0);
    std::snprintf(szCount, sizeof szCount, "%d", int(best.fEnemyKills));
    // The damage is held in thousands. A value of 2.5 appears as "2500" with g_bLang4 and as "2 k"
    // otherwise, the fraction being cut off; anything below 1, zero included, gets the "less than"
    // text.
    if (g_bLang4) {
        if (best.fEnemyDamage < 1.0f) std::snprintf(szThousands, sizeof szThousands, "< 1000");
        else std::snprintf(szThousands, sizeof szThousands, "%d", int(best.fEnemyDamage * 1000.0f));
    } else if (best.fEnemyDamage < 1.0f) {
        std::snprintf(szThousands, sizeof szThousands, "< 1 k");
    } else {
        std::snprintf(szThousands, sizeof szThousands, "%d k", int(best.fEnemyDamage));
    }
    std::snprintf(szDistance, sizeof szDistance, "%.2f km", double(best.fDistance) / 1000.0);
    std::snprintf(szTime, sizeof szTime, "%.2f %s", double(best.fAge) / 60.0, GetGameText(559));
    // Kept in a named string because unitRows stores only its pointer; a temporary would be gone
    // before the loop reads it.
    const std::string thousandsLabel = std::string(GetGameText(633)) + ":";
    const struct {
        const char* label;
        const char* value;
    } unitRows[] = {
        {GetGameText(1008), best.szName}, {GetGameText(1009), szMerit},       {GetGameText(1010), szCount},
        {thousandsLabel.c_str(), szThousands}, {GetGameText(43), szDistance}, {GetGameText(1011), szTime},
    };
    for (int i = 0; i < 6; ++i) {
        const int top = nTop + nRow * i;
        AddLabel(this, 203, top, nValueLeft, top + nRow, unitRows[i].label, 0);
        AddLabel(this, nValueLeft, top, 500, top + nRow, unitRows[i].value, 0);
    }

    // The game time.
    const int nMinutes = std::max(0, int(g_GameRules.m_nGameMinutes));
    char szGameTime[96];
    std::snprintf(szGameTime, sizeof szGameTime, "%s = %02d:%02d", GetGameText(530), nMinutes / 60, nMinutes % 60);
    AddLabel(this, 10, 460, 200, 480, szGameTime, 0);

    // A legend row per player.
    for (int p = 0; p < PlayersInResults(); ++p) {
        const int top = 238 + 24 * p;
        AddChild(new PlayerLegend(445, top, 477, top + 20, g_aPlayers[p].GetColour()));
        AddLabel(this, 482, top + 3, 639, top + 23, g_aPlayers[p].m_szName, 0);
    }
    // This comes last because it needs the graph, the buttons and the value labels to exist.
    // Damage inflicted is a safe first choice, as none of the game rules above leaves out its
    // button.
    SelectStatistic(ID_STAT_DAMAGE_INFLICTED);
}

// Supplies the graph when a control with its id is requested with a rectangle. m_pGraph is not
// changed here; it keeps the graph made by the constructor.
CDDWindow* CPerformanceScreen::CreateControl(int nId, const char* pszClassName, const char* pszText, const RECT* pRect,
                                             uint32_t dwStyle, uint32_t dwExStyle, HWND hControl)
{
    if (nId == ID_RESULTS_GRAPH && pRect) return new CResultsGraph(*pRect, nId);
    return CMenuScreen::CreateControl(nId, pszClassName, pszText, pRect, dwStyle, dwExStyle, hControl);
}

// Makes nId the one checked button, then rebuilds the curves and the local player's figures from
// the same data offset, so that both describe the same statistic. An unknown id changes nothing.
void CPerformanceScreen::SelectStatistic(int nId)
{
    const StatButton* pButton = FindStatButton(nId);
    if (!pButton) return;
    m_nSelected = nId;
    for (const StatButton& b : kStatButtons)
        if (C3DButton* p = dynamic_cast<C3DButton*>(GetDlgItem(b.nId))) {
            // Buttons the constructor left out yield null in the cast and are passed over.
            p->SetCheck(b.nId == nId ? 1 : 0);
            p->Draw(true);
        }
    const int nOffset = g_aResultStatistics[pButton->nStatistic].nOffset;
    const int nPlayers = PlayersInResults();
    // Without this the new curves would be added to those of the previous statistic.
    m_pGraph->Clear();
    // Runs downwards, so player 0 is added last.
    for (int p = nPlayers - 1; p >= 0; --p) {
        int nCount = 0;
        // The array belongs to this loop and is freed with delete[] at the end of the pass.
        std::unique_ptr<int32_t[]> values(GetResultSeries(p, nOffset, &nCount));
        m_pGraph->AddSeries(values.get(), nCount, g_aPlayers[p].GetColour());
    }
    int32_t anShare[8] = {}, anMin[8] = {}, anMax[8] = {}, anAverage[8] = {}, anSum[8] = {};
    SeriesShares(nOffset, nPlayers, anShare, anMin, anMax, anAverage, anSum);
    // The remainder brings a player number of kPlayerCount or more back into the table.
    const int nLocal = g_nLocalPlayer % kPlayerCount;
    // For these two statistics a high share is bad, so it is shown negated: a share of 20 reads
    // "-20%" for deaths but "20%" for kills.
    const bool bFewerIsBetter = nId == ID_STAT_DAMAGE_SUSTAINED || nId == ID_STAT_DEATHS;
    char sz[32];
    std::snprintf(sz, sizeof sz, "%d%%", bFewerIsBetter ? -anShare[nLocal] : anShare[nLocal]);
    SetDlgItemText(ID_VALUE_SHARE, sz);
    SetDlgItemInt(ID_VALUE_MAX, anMax[nLocal]);
    SetDlgItemInt(ID_VALUE_AVERAGE, anAverage[nLocal]);
    SetDlgItemInt(ID_VALUE_SUM, anSum[nLocal]);
    Draw(true);
    m_pGraph->Draw(true);
}

LRESULT CPerformanceScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = LOWORD(wParam);
        // Both ids close the page, but the id is handed on as the result: IDOK ends the results,
        // IDCANCEL leads back to the round results.
        if (nId == IDOK || nId == IDCANCEL) {
            EndDialog(nId);
            return 1;
        }
        if (FindStatButton(nId)) {
            SelectStatistic(nId);
            return 1;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

// ---- The two screens -------------------------------------------------------------------------

void DoGameResults()
{
    try {
        for (;;) {
            {
                // The inner block destroys the first page before the second is built, so the two
                // never exist together.
                CRoundResultsScreen round;
                round.DoModal();
            }
            // A program closing while the screens run ends them: both screens give up at
            // once then, and would otherwise take turns for ever.
            if (!g_hwndMain || !IsWindow(g_hwndMain) || g_bQuitProgram) break;
            CPerformanceScreen performance;
            // Any result other than IDOK starts the loop again with a newly built round results
            // page.
            if (performance.DoModal() == IDOK) break;
            if (!g_hwndMain || !IsWindow(g_hwndMain) || g_bQuitProgram) break;
        }
    } catch (...) {
        // An exception from either page ends the results here and does not reach the caller; the
        // page on the stack has been destroyed by then.
        EngineTrace("Caught an error in doing the game results");
    }
}
