/*
 * Shows one line of the room's player list and turns the player's clicks on it into room messages.
 * The constructor builds every control hidden; Refresh then fills them from the line's row in
 * g_NetPlayers and shows the line, while Update keeps only the ping number current. WndProc sends
 * ready and team changes out instead of writing them to the table, so a line shows new state only
 * at a later Refresh. The object stores its row index, not a pointer, and looks the row up again
 * in each method.
 */
#include "net/PlayerInfoWnd.h"

#include "gui/MenuScreen.h"
#include "gui/ResultsScreens.h"
#include "match/Countries.h"
#include "net/BriefingRoom.h"
#include "net/PlayerTable.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"

#include <cstdio>

namespace {

constexpr COLORREF kTeamBoxColour = 0x68DEF8;
constexpr COLORREF kRowText = 0xE0E0E0;
constexpr COLORREF kClear = 0xFFFFFFFF;

// The team radios' pictures, 14 x 13 each.
void TeamIconPart(DDPartInfo* pInfo)
{
    *pInfo = DDPartInfo{};
    std::snprintf(pInfo->szBitmap, sizeof pInfo->szBitmap, "%s", "mmteamicon.bmp");
    pInfo->nWidth = 14;
    pInfo->nHeight = 13;
}

CDDStatic* RowStatic(CDDWindow* pRow, int left, int right, const char* pszText)
{
    CDDStatic* p = new CDDStatic(left, 0, right, kPlayerRowHeight, pszText, WS_VISIBLE | SS_CENTERIMAGE);
    p->SetColors(kRowText, kClear);
    pRow->AddChild(p);
    return p;
}

// The pointer leads into the m_Rows vector and holds only until that vector changes, so fetch it
// anew instead of keeping it.
const CNetPlayerInfo* TableRow(int nRow)
{
    return nRow >= 0 && size_t(nRow) < g_NetPlayers.m_Rows.size() ? &g_NetPlayers.m_Rows[size_t(nRow)] : nullptr;
}

bool HasCamo(const CNetPlayerInfo& row) { return (row.m_dwFlags & NETROW_ANNOUNCED_CAMO) != 0; }

} // namespace

// The sum is 64 bits wide so that it cannot wrap, and the division drops the remainder: 10, 20 and
// 25 give 55 / 3 = 18. No samples give 0.
uint32_t AveragePing(const CNetPlayerInfo& row)
{
    if (row.m_Pings.empty()) return 0;
    uint64_t nSum = 0;
    for (uint32_t d : row.m_Pings) nSum += d;
    return uint32_t(nSum / row.m_Pings.size());
}

// ---- The team column's box -----------------------------------------------------------------

CTeamIconBox::CTeamIconBox(int left, int top, int right, int bottom) : CDDStatic(left, top, right, bottom, "", 0)
{
    SetColors(kTeamBoxColour, 0);
}

// Paints a frame one pixel wide and leaves the inside alone. The right and bottom edges are
// exclusive: with w = 20 the last strip covers only x = 19.
void CTeamIconBox::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    const int w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    if (w <= 0 || h <= 0) return;
    m_Surface.FillArea(0, 0, w, 1, m_crText);
    m_Surface.FillArea(0, h - 1, w, h, m_crText);
    m_Surface.FillArea(0, 0, 1, h, m_crText);
    m_Surface.FillArea(w - 1, 0, w, h, m_crText);
}

// ---- The row -------------------------------------------------------------------------------

PlayerInfoWnd::PlayerInfoWnd(int nRow) : m_nRow(nRow)
{
    SetRect(0, 0, kPlayerRowWidth, kPlayerRowHeight, true, false);
    SetColors(kRowText, kClear);
    m_pReady = new CDDCheckBox(2, 0, 52, kPlayerRowHeight, "0", IDC_ROW_READY + nRow);
    m_pReady->SetColors(kRowText, kClear);
    AddChild(m_pReady);
    m_pName = RowStatic(this, 52, 158, "");
    // The radio's picture function is a global, so it is swapped just around each construction and
    // put back at once; otherwise radios made elsewhere would get the team pictures.
    const DDPartFn pfnRadio = g_pfnRadioPart;
    for (int i = 0; i < 8; ++i) {
        m_apBoxes[i] = new CTeamIconBox(kFirstTeamColumnX + 20 * i, 0, 322 + 20 * i, kPlayerRowHeight);
        AddChild(m_apBoxes[i]);
        g_pfnRadioPart = TeamIconPart;
        m_apRadios[i] = new CDDRadioButton(kFirstTeamRadioX + 20 * i, 2, 320 + 20 * i, 26, "", IDC_ROW_TEAM_RADIO + i);
        g_pfnRadioPart = pfnRadio;
        m_apRadios[i]->SetStyle(m_apRadios[i]->GetStyle() & ~WS_VISIBLE);
        AddChild(m_apRadios[i]);
    }
    m_pCountry = RowStatic(this, 186, 270, "");
    m_pWeaponSet = RowStatic(this, 164, 180, "?");
    EnableToolTip();
    // The line stays hidden until a Refresh finds a table row for it.
    SetStyle(GetStyle() & ~WS_VISIBLE);
}

void PlayerInfoWnd::Refresh()
{
    const CNetPlayerInfo* pRow = TableRow(m_nRow);
    if (!pRow) return;
    const CNetPlayerInfo& r = *pRow;
    const int32_t dpidLocal = g_NetPlayers.m_dpidLocal;
    const bool bLocal = r.m_dpid == dpidLocal;
    const bool bCamo = HasCamo(r);
    CBitmapFont* pFont = GetMenuFont(bLocal ? 3 : 2);
    SetWindowEnabled(m_pReady, bLocal && bCamo);
    // The tick needs an announced camouflage as well as the ready flag.
    m_pReady->SetCheck((r.m_dwFlags & NETROW_READY) && bCamo ? 1 : 0);
    m_pReady->SetFonts(pFont, pFont);
    m_pName->SetFonts(pFont, pFont);
    m_pName->SetText(r.m_szName);
    char sz[32];
    std::snprintf(sz, sizeof sz, "%d", int(r.m_Setup.m_nModels));
    m_pWeaponSet->SetFonts(pFont, pFont);
    m_pWeaponSet->SetText(sz);
    m_pCountry->SetFonts(pFont, pFont);
    m_pCountry->SetText(GetCountryName(r.m_Setup.m_nTeam));

    // The insignia is made anew at every refresh.
    if (m_pInsignia) {
        // Taken out of the child list before the delete, so that the line keeps no dangling child.
        // The pointer is cleared because a negative camouflage id makes no new one.
        RemoveChild(m_pInsignia);
        delete m_pInsignia;
        m_pInsignia = nullptr;
    }
    if (r.m_Setup.m_nCamoId >= 0) {
        const int h = kPlayerRowHeight;
        m_pInsignia = new PlayerPreview(270, 0, 270 + h, h, -1, r.m_Setup.m_szInsignia, GetCamoColor(r.m_Setup.m_nCamoId));
        AddChild(m_pInsignia);
    }

    const size_t nRows = g_NetPlayers.m_Rows.size();
    // Column i stands for table row i in every line. With three rows, columns 0 to 2 show and 3 to
    // 7 are hidden.
    for (int i = 0; i < 8; ++i) {
        CDDRadioButton* pRadio = m_apRadios[i];
        if (size_t(i) >= nRows) {
            SetWindowVisible(m_apBoxes[i], false);
            SetWindowVisible(pRadio, false);
            continue;
        }
        const CNetPlayerInfo& p = g_NetPlayers.m_Rows[size_t(i)];
        bool bMember = false;
        // Id 0 is never matched, or a zero entry in m_anMembers would count as a member.
        if (p.m_dpid != 0)
            for (int32_t m : r.m_Team.m_anMembers) bMember = bMember || m == p.m_dpid;
        const bool bPlocal = p.m_dpid == dpidLocal;
        const bool bEnabled = bCamo && HasCamo(p) && (bLocal || bPlocal);
        SetWindowVisible(m_apBoxes[i], true);
        SetWindowEnabled(pRadio, bEnabled);
        pRadio->SetCheck(bMember ? 1 : 0);
        // A member's radio stays visible even when it cannot be clicked, so that everybody sees
        // the teams.
        SetWindowVisible(pRadio, bEnabled || bMember);
        const bool bColoured = (bPlocal || bMember) && p.m_Setup.m_nCamoId >= 0;
        pRadio->SetColors(0, bColoured ? COLORREF(GetCamoColor(p.m_Setup.m_nCamoId)) : 0);
        if (!bEnabled) {
            pRadio->SetToolTipText(nullptr);
            pRadio->DisableToolTip();
            continue;
        }
        char szTip[256] = {};
        if (bPlocal) std::snprintf(szTip, sizeof szTip, "%s %s's %s", GetGameText(360), r.m_szName, GetGameText(361));
        else if (bMember) std::snprintf(szTip, sizeof szTip, "%s %s %s", GetGameText(362), p.m_szName, GetGameText(363));
        pRadio->SetToolTipText(szTip);
        pRadio->EnableToolTip();
    }
    SetWindowVisible(this, true);
}

void PlayerInfoWnd::Update()
{
    if (!IsVisible()) return;
    CDDWindow::Update();
    const CNetPlayerInfo* pRow = TableRow(m_nRow);
    if (!pRow) return;
    const int nAverage = int(AveragePing(*pRow));
    // Redraws only when the number changes. The text is tested too, so that a blank label is not
    // taken for a ping of 0 already shown.
    if (m_pReady->GetTextInt() == nAverage && m_pReady->Text() && m_pReady->Text()[0]) return;
    m_pReady->SetTextInt(nAverage);
    Draw(true);
    if (g_pBriefingRoom) g_pBriefingRoom->Draw(true);
}

void PlayerInfoWnd::OpenPlayerSetup()
{
    if (g_pBriefingRoom) g_pBriefingRoom->LeaveForCommand(19022);
}

LRESULT PlayerInfoWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const CNetPlayerInfo* pRow = TableRow(m_nRow);
    if (msg == WM_LBUTTONDOWN) {
        // The low word of lParam is x; taking off the line's left edge makes it relative to the
        // line. With the edge at 100, a click at 250 gives 150.
        const int x = int(uint32_t(lParam) & 0xFFFF) - GetScreenRect().left;
        if (pRow && pRow->m_dpid == g_NetPlayers.m_dpidLocal && x > 20 && x < kFirstTeamRadioX) OpenPlayerSetup();
        return 1;
    }
    if (msg != WM_COMMAND || !pRow) return 0;
    const int nId = int(LOWORD(wParam));
    const int32_t dpidLocal = g_NetPlayers.m_dpidLocal;
    if (nId == IDC_ROW_READY + m_nRow) {
        // A tick counts only while the local player's custom art is unique; otherwise not ready is
        // sent.
        const bool bReady = m_pReady->GetCheck() && g_NetPlayers.IsCustomArtUnique(dpidLocal);
        SendRoomFlags(dpidLocal, NETROW_READY, bReady ? 1 : 0);
        return 1;
    }
    if (nId >= IDC_ROW_TEAM_RADIO && nId < IDC_ROW_TEAM_RADIO + 8) {
        const CNetPlayerInfo* pColumn = TableRow(nId - IDC_ROW_TEAM_RADIO);
        if (!pColumn) return 1;
        // In his own line the player of the column leaves the local player's team and leads
        // his own; in another's line the local player joins that player's team.
        if (pRow->m_dpid == dpidLocal) SendJoinTeam(pColumn->m_dpid, pColumn->m_dpid);
        else SendJoinTeam(pColumn->m_dpid, pRow->m_dpid);
        return 1;
    }
    return 0;
}
