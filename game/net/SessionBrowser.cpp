/*
 * Runs the modal screen that lists the game sessions and joins the chosen one. RunSessionBrowser
 * builds the screen, whose constructor starts a timer; each tick goes through WndProc to OnTimer,
 * which asks for the sessions again and rebuilds the tree from m_Sessions. The choice is kept as
 * an instance GUID in m_guidSelected, because an index into m_Sessions lasts only until the next
 * look. OK runs Join, which needs both an opened session and a player in it before the dialog
 * ends. That session stays open for the caller, while the destructor stops the enumeration and the
 * timer.
 */
#include "net/SessionBrowser.h"

#include "gui/DDControls.h"
#include "net/ConnectRequest.h"
#include "net/MenuControls.h"
#include "net/Sessions.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// How often the browser looks again for sessions.
constexpr UINT kRefreshMs = 5000;
// The rows' values: a session's index in the list, or a player row.
constexpr LPARAM kPlayerRow = -1;

bool SameGuid(const GUID& a, const GUID& b) { return a == b; }

} // namespace

std::string SessionRowText(const CNetSession& session)
{
    char szRow[160];
    // The name is cut to 100 characters; two ten-digit counts and the punctuation add at most 24
    // more, so 160 bytes hold any row. A session Alpha with 3 of 8 players gives "Alpha (3/8)".
    std::snprintf(szRow, sizeof szRow, "%.100s (%u/%u)", session.m_strName.c_str(),
                  unsigned(session.m_Desc.dwCurrentPlayers), unsigned(session.m_Desc.dwMaxPlayers));
    return szRow;
}

CSessionBrowser::CSessionBrowser()
{
    LoadBackgroundModels("SelectSession");
    AddOKButton();
    AddBackButton();
    // While a browser is open the tree's pictures sit on their rows.
    g_bTreeImageAligned = 1;
    // The first look comes at once, the others every five seconds.
    m_nTimerId = SetTimer(g_hwndMain, reinterpret_cast<UINT_PTR>(this) + 1, kRefreshMs, nullptr);
    // Posted, not sent: m_pTree is still null here and OnTimer uses it, so the tick must wait
    // until messages are dispatched again, after the tree below is made.
    PostMessageA(g_hwndMain, WM_TIMER, m_nTimerId, 0);
    m_Images.Create(16, 16, 0, 0);
    // FillTree names the pictures by number, 0 for a session and 1 for a player, so the order of
    // these two calls matters.
    m_Images.Add("sesgame.bmp");
    m_Images.Add("sesplayer.bmp");
    CDDStatic* pHeading = new CDDStatic(40, 108, 600, 128, GetGameText(377), WS_VISIBLE);
    pHeading->SetFonts(GetMenuFont(2), nullptr);
    AddChild(pHeading);
    const RECT rcTree = {40, 128, 600, 360};
    m_pTree = new CDDTreeView(&rcTree, SESSION_TREE, WS_VISIBLE | TVS_HASLINES);
    m_pTree->SetFonts(GetMenuFont(2), GetMenuFont(2));
    m_pTree->SetColors(m_pTree->m_crText, COLORREF(-1));
    m_pTree->SetImageList(&m_Images);
    AddChild(m_pTree);
    // This reaches the virtual EnumerateSessions; during construction that is the version of this
    // class, not an override in a derived one. The same holds for StopEnumeration in the
    // destructor.
    RefreshSessions();
    ShowMenuButton(this, IDOK, false);
}

CSessionBrowser::~CSessionBrowser()
{
    StopEnumeration();
    // The timer goes with the screen.
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    g_bTreeImageAligned = 0;
    // The rows go before the pictures they refer to by number.
    if (m_pTree) m_pTree->DeleteAllItems();
    m_Images.Clear();
}

void CSessionBrowser::EnumerateSessions(DWORD dwFlags)
{
    g_LocalDPlay.EnumSessions(&m_Sessions, dwFlags, kGameApplicationGuid, nullptr);
}

void CSessionBrowser::RefreshSessions()
{
    // The list starts empty so that a session which has ended drops out of it.
    m_Sessions.clear();
    // The asynchronous call comes back with what is known so far, perhaps nothing at the first
    // look, and the search goes on. DPENUMSESSIONS_RETURNSTATUS keeps DirectPlay from showing a
    // progress dialog of its own.
    EnumerateSessions(DPENUMSESSIONS_ALL | DPENUMSESSIONS_ASYNC | DPENUMSESSIONS_RETURNSTATUS);
}

void CSessionBrowser::StopEnumeration()
{
    EnumerateSessions(DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_STOPASYNC | DPENUMSESSIONS_RETURNSTATUS);
}

void CSessionBrowser::RefreshPlayers()
{
    // The session layer lists the players of the session one is in only; the rows stay empty.
    m_Players.clear();
}

int CSessionBrowser::FindSession(const GUID& guidInstance) const
{
    for (size_t i = 0; i < m_Sessions.size(); ++i)
        if (SameGuid(m_Sessions[i].m_Desc.guidInstance, guidInstance)) return int(i);
    return -1;
}

void CSessionBrowser::FillTree()
{
    m_pTree->DeleteAllItems();
    // OK stays hidden unless the loop below meets the chosen session and it has room. A session
    // that has left the list gives nSelected -1, which matches no row.
    ShowMenuButton(this, IDOK, false);
    const int nSelected = FindSession(m_guidSelected);
    for (size_t i = 0; i < m_Sessions.size(); ++i) {
        const std::string row = SessionRowText(m_Sessions[i]);
        EngineTrace("The session browser shows %s", row.c_str());
        TVINSERTSTRUCT insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
        insert.item.pszText = const_cast<char*>(row.c_str());
        insert.item.iImage = insert.item.iSelectedImage = 0;
        // The row carries its place in m_Sessions, so the tree has to be refilled whenever that
        // list changes; OnTimer does both in one go.
        insert.item.lParam = LPARAM(i);
        const bool bSelected = int(i) == nSelected;
        insert.item.state = bSelected ? TVIS_SELECTED | TVIS_EXPANDED : 0;
        insert.item.stateMask = TVIS_SELECTED | TVIS_EXPANDED;
        CDDTreeItem* pRow = m_pTree->InsertItem(&insert);
        if (!bSelected) continue;
        const DPSESSIONDESC2& desc = m_Sessions[i].m_Desc;
        // With 7 of 8 players the button shows, with 8 of 8 it stays hidden.
        ShowMenuButton(this, IDOK, desc.dwCurrentPlayers < desc.dwMaxPlayers);
        for (const CNetPlayerEntry& player : m_Players) {
            TVINSERTSTRUCT child{};
            child.hParent = pRow;
            child.hInsertAfter = TVI_LAST;
            child.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
            child.item.pszText = const_cast<char*>(player.m_strName.c_str());
            child.item.iImage = child.item.iSelectedImage = 1;
            child.item.lParam = kPlayerRow;
            m_pTree->InsertItem(&child);
        }
    }
    m_pTree->Layout();
    Draw(true);
}

void CSessionBrowser::OnTimer()
{
    RefreshSessions();
    RefreshPlayers();
    FillTree();
}

bool CSessionBrowser::Join()
{
    if (!JoinSession(g_LocalDPlay, m_guidSelected, kGameApplicationGuid, nullptr)) return false;
    if (CreateLocalGamePlayer(g_LocalDPlay, g_ConnectRequest.m_szPlayerName) != 0) return true;
    // A member without a player could not join again: the session goes, the list stays.
    g_LocalDPlay.Close();
    return false;
}

LRESULT CSessionBrowser::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY && lParam) {
        const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam);
        if (pHeader->idFrom == UINT_PTR(SESSION_TREE)) {
            const NMTREEVIEW* pNotice = reinterpret_cast<const NMTREEVIEW*>(lParam);
            // A nonzero answer forbids the change of selection: session rows carry 0 or more and
            // pass, player rows carry -1 and are refused.
            if (pHeader->code == UINT(TVN_SELCHANGING)) return pNotice->itemNew.lParam >= 0 ? 0 : 1;
            if (pHeader->code == UINT(TVN_SELCHANGED)) {
                const LPARAM nIndex = pNotice->itemNew.lParam;
                // The index is checked against the present list before use. A notice for the
                // session already chosen is passed over, so one raised by the refill in FillTree
                // does not start another refill.
                if (nIndex >= 0 && size_t(nIndex) < m_Sessions.size() &&
                    !SameGuid(m_Sessions[size_t(nIndex)].m_Desc.guidInstance, m_guidSelected)) {
                    m_guidSelected = m_Sessions[size_t(nIndex)].m_Desc.guidInstance;
                    RefreshPlayers();
                    FillTree();
                }
                return 1;
            }
        }
    }
    if (msg == WM_TIMER && m_nTimerId && UINT_PTR(wParam) == m_nTimerId) {
        OnTimer();
        return 1;
    }
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            // Only a listed session with room can be joined; a refused join keeps the list.
            if (!IsMenuButtonShown(this, IDOK) || !Join()) return 1;
            g_bTreeImageAligned = 0;
            EndDialog(IDOK);
            return 1;
        case IDCANCEL:
            g_bTreeImageAligned = 0;
            EndDialog(IDCANCEL);
            return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunSessionBrowser(GUID* pguidSession)
{
    // DirectPlay does not enumerate sessions while one is open on the same object.
    if (g_LocalDPlay.IsSessionOpen()) g_LocalDPlay.Close();
    // A TCP/IP connection sees sessions at once: nothing to dial.
    CSessionBrowser browser;
    const bool bJoined = browser.DoModal() == IDOK;
    // The GUID is copied while the browser still exists. After a cancel *pguidSession keeps the
    // value it had.
    if (bJoined && pguidSession) *pguidSession = browser.GetSelectedSession();
    g_BugTrace.Printf(1, "RunSessionBrowser() = %d", bJoined ? 1 : 0);
    return bJoined;
}
