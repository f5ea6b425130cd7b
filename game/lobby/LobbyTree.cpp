/*
 * Shows the lobby model's items as a tree and tells the server which item the user enters. Nodes
 * are built from g_LobbyModel, and each carries its item id as its parameter; a message supplies
 * only its type and an item id, so the model must have taken it before OnLobbyMessage runs. In the
 * other direction, OnNotify passes a new selection to OnSelectionChanged, which updates the model,
 * sends two messages and rebuilds. Attach has to come first, since it sets the tree, the
 * connection and the send flags that the rest relies on.
 */
#include "lobby/LobbyTree.h"

#include "gui/DDListBox.h"
#include "gui/DDWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include <cstdio>
#include <cstring>

// The order is fixed: GetLobbyTreeIcons returns positions in this list, and the constructor adds
// the pictures in the same order. Tournaments fill 5 to 13 in three groups of three.
const char* const kLobbyTreeIcons[kLobbyTreeIconCount] = {
    "lirroom.bmp",    "lirrooms.bmp",   "lirgame1.bmp",   "lirgame2.bmp",  "lirgame3.bmp",
    "lirtourn1.bmp",  "lirtourn1o.bmp", "lirtourn1m.bmp", "lirtourn2.bmp", "lirtourn2o.bmp",
    "lirtourn2m.bmp", "lirtourn3.bmp",  "lirtourn3o.bmp", "lirtourn3m.bmp", "lirchat.bmp",
};

namespace {

constexpr int kTraceCategory = 1;
constexpr uint32_t kItemGame = 0x2;
constexpr uint32_t kItemTournament = 0x4;
constexpr uint32_t Bit(int n) { return 1u << n; }

} // namespace

// Tournament bits are tested before game bits. Bits 24 and 31 together give 8 + 1 = 9,
// "lirtourn2o.bmp". Bit 25 outranks 24 and 26, and bit 30 outranks 31. Only the last case, neither
// game nor tournament, has a different picture when selected.
LobbyTreeIcons GetLobbyTreeIcons(uint32_t dwFlags)
{
    if (dwFlags & kItemTournament) {
        int nIcon = (dwFlags & Bit(25)) ? 11 : (dwFlags & (Bit(24) | Bit(26))) ? 8 : 5;
        if (dwFlags & Bit(30)) nIcon += 2;
        else if (dwFlags & Bit(31)) nIcon += 1;
        return {nIcon, nIcon};
    }
    if (dwFlags & kItemGame) {
        const int nIcon = (dwFlags & Bit(21)) ? 4 : (dwFlags & Bit(20)) ? 3 : 2;
        return {nIcon, nIcon};
    }
    return {0, 1};
}

// An id the model does not know is added to it as an empty item by the lookup. An item with
// neither a name nor game info gives 0x4 + 0x1 + 0x8 = 0xD.
uint32_t LobbyItemStateFlags(uint32_t dwItemId)
{
    const CLobbyItem& item = g_LobbyModel.m_Items[dwItemId];
    uint32_t dwFlags = 0x4;
    if (item.m_strName.empty()) dwFlags |= 0x1;
    if (!item.HasGameInfo()) dwFlags |= 0x8;
    return dwFlags;
}

CLobbyTree::CLobbyTree()
{
    m_Icons.Create(24, 24, 0, 0);
    m_Icons.SetColorKey(0);
    for (const char* pszIcon : kLobbyTreeIcons) m_Icons.Add(pszIcon);
}

void CLobbyTree::Attach(CDDTreeView* pTreeView, CDDListBox* pMemberList, CNetDPlay* pConnection)
{
    m_pTreeView = pTreeView;
    m_pMemberList = pMemberList;
    m_pConnection = pConnection;
    m_pHolder = pTreeView ? pTreeView->GetParent() : nullptr;
    if (pTreeView) pTreeView->SetImageList(&m_Icons);
    // On connection kind 0 a send returns without waiting and reports no completion; on the other
    // kinds it is guaranteed only.
    const bool bTcpip = pConnection && pConnection->GetConnectionSettings().m_nKind == 0;
    m_dwSendFlags = bTcpip ? (DPSEND_GUARANTEED | DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG) : DPSEND_GUARANTEED;
}

// The buffer holds eight words, so nWords must not exceed 8; the longest message sent here has
// six.
void CLobbyTree::SendWords(const uint32_t* pWords, size_t nWords)
{
    uint8_t bytes[32] = {};
    for (size_t i = 0; i < nWords; ++i) WriteLobbyWord(bytes + 4 * i, pWords[i]);
    SendLobbyPlayMessage(m_pConnection, DPID(g_LobbyModel.m_dpidOwn), DPID(g_LobbyModel.m_dpidServer), m_dwSendFlags,
                         bytes, DWORD(4 * nWords));
}

uint32_t CLobbyTree::GetItemId(CDDTreeItem* pNode) const
{
    // The top of the tree stands for item 0. TVI_ROOT is a marker and not a node, so it must not
    // reach GetItem.
    if (!m_pTreeView || !pNode || pNode == m_pTreeView->GetRootItem() || pNode == TVI_ROOT) return 0;
    TVITEM record{};
    record.mask = TVIF_PARAM;
    record.hItem = pNode;
    m_pTreeView->GetItem(&record);
    return uint32_t(record.lParam);
}

uint32_t CLobbyTree::GetSelectedItemId() const
{
    return m_pTreeView ? GetItemId(m_pTreeView->GetSelectedItem()) : 0;
}

// Searches depth first below pStart and never returns pStart itself. A null start means the whole
// tree.
CDDTreeItem* CLobbyTree::FindNode(CDDTreeItem* pStart, uint32_t dwId) const
{
    if (!m_pTreeView) return nullptr;
    if (!pStart || pStart == TVI_ROOT) pStart = m_pTreeView->GetRootItem();
    for (CDDTreeItem* pChild = m_pTreeView->GetChildItem(pStart); pChild;
         pChild = m_pTreeView->GetNextSiblingItem(pChild)) {
        if (GetItemId(pChild) == dwId) return pChild;
        if (CDDTreeItem* pFound = FindNode(pChild, dwId)) return pFound;
    }
    return nullptr;
}

void CLobbyTree::DeleteChildren(CDDTreeItem* pNode)
{
    if (!m_pTreeView || !pNode) return;
    // Asks for the first child again on each pass, because the one just handled is gone and its
    // sibling link with it.
    while (CDDTreeItem* pChild = m_pTreeView->GetChildItem(pNode)) {
        DeleteChildren(pChild);
        m_pTreeView->DeleteItem(pChild);
    }
}

void CLobbyTree::BuildChildren(CDDTreeItem* pNode)
{
    if (!m_pTreeView) return;
    if (!pNode) pNode = m_pTreeView->GetRootItem();
    // The items on the way from the top down to this node: a member list that names one of
    // them again leads back up the tree and is not followed.
    std::set<uint32_t> path;
    for (CDDTreeItem* p = pNode; p && p != m_pTreeView->GetRootItem(); p = m_pTreeView->GetParentItem(p))
        path.insert(GetItemId(p));
    path.insert(GetItemId(pNode));
    BuildBranch(pNode, path);
}

// Replaces everything below pNode. The path set must already hold the ids from the top down to
// pNode, for it is what ends the recursion when member lists form a loop: with items 5 and 7 on
// the path, a list under 7 that names 5 is skipped.
void CLobbyTree::BuildBranch(CDDTreeItem* pNode, std::set<uint32_t>& path)
{
    const uint32_t dwId = GetItemId(pNode);
    DeleteChildren(pNode);
    // Copied: looking members up adds to the map.
    const std::vector<uint32_t> children = g_LobbyModel.m_Items[dwId].m_Children;
    for (uint32_t dwChild : children) {
        if (path.count(dwChild)) {
            g_BugTrace.Printf(kTraceCategory, "Lobby item %u lists item %u, which is on its own path: not followed",
                              unsigned(dwId), unsigned(dwChild));
            continue;
        }
        const CLobbyItem& child = g_LobbyModel.m_Items[dwChild];
        // Games with bit 21 set get no node, and nothing below them is visited.
        if ((child.m_dwFlags & kItemGame) && (child.m_dwFlags & Bit(21))) continue;
        char szText[128];
        std::snprintf(szText, sizeof szText, "%s (%d)", child.m_strName.c_str(), int(child.m_dwMemberCount));
        CDDTreeItem* pNew = InsertItem(pNode, dwChild, szText, child.m_dwFlags);
        if (!pNew) continue;
        // The id is on the path only while its own branch is built. Taking it off again lets the
        // same item appear under a sibling: if 7 and 8 both list 9, each gets a node for it.
        path.insert(dwChild);
        BuildBranch(pNew, path);
        path.erase(dwChild);
    }
}

CDDTreeItem* CLobbyTree::InsertItem(CDDTreeItem* pParent, uint32_t dwId, const char* pszText, uint32_t dwFlags)
{
    // The search covers the parent's whole subtree, not just its direct children. An item already
    // shown deeper down is refused, and BuildBranch then goes on to the next one.
    if (FindNode(pParent, dwId)) return nullptr;
    const LobbyTreeIcons icons = GetLobbyTreeIcons(dwFlags);
    TVINSERTSTRUCT insert{};
    insert.hParent = pParent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(pszText);
    insert.item.iImage = icons.nIcon;
    insert.item.iSelectedImage = icons.nSelected;
    insert.item.lParam = LPARAM(dwId);
    CDDTreeItem* pNew = m_pTreeView->InsertItem(&insert);
    // The toolkit keeps children in the order they came: the member list's.
    m_pTreeView->SortChildrenCB(nullptr, 0);
    if (!pNew) return nullptr;
    // A rebuild destroys the selected node, so the selection is restored when the current item is
    // inserted again. If the tree reports this as a change, OnSelectionChanged stops at its id
    // check and nothing is sent.
    if (dwId == g_LobbyModel.m_dwCurrentItem) {
        m_pTreeView->SelectItem(pNew, TVGN_CARET);
        m_pTreeView->Expand(pNew, TVE_EXPAND);
        m_pTreeView->EnsureVisible(pNew);
        return pNew;
    }
    // Nodes anywhere below the current item are opened too, so the branch the user is in stays
    // unfolded after a rebuild.
    for (CDDTreeItem* p = pParent; p && p != m_pTreeView->GetRootItem(); p = m_pTreeView->GetParentItem(p))
        if (GetItemId(p) == g_LobbyModel.m_dwCurrentItem) {
            m_pTreeView->Expand(pNew, TVE_EXPAND);
            break;
        }
    return pNew;
}

void CLobbyTree::Refresh()
{
    // Both lists are emptied before the log-on check, so a refresh while logged off leaves them
    // blank.
    if (m_pTreeView) m_pTreeView->DeleteAllItems();
    if (m_pMemberList) m_pMemberList->ResetContent();
    if (!g_LobbyModel.IsLoggedOn() || !m_pTreeView) return;
    // Same layout as the request in OnSelectionChanged, here for item 0 with time and state 0. The
    // tree is built at once from what the model holds; answers reach it later through
    // OnLobbyMessage.
    const uint32_t request[] = {LOBBY_TREE_REQUEST, g_LobbyModel.m_dpidOwn, 0, 1, 0, 0};
    SendWords(request, 6);
    BuildChildren(nullptr);
    g_LobbyModel.m_dwState &= ~0x4u;
    EngineTrace("Lobby tree refreshed: %d items", CountNodes(m_pTreeView->GetRootItem()));
    Redraw();
}

int CLobbyTree::CountNodes(CDDTreeItem* pNode) const
{
    int n = 0;
    for (CDDTreeItem* p = m_pTreeView->GetChildItem(pNode); p; p = m_pTreeView->GetNextSiblingItem(p))
        n += 1 + CountNodes(p);
    return n;
}

// Starts at the parent because the item's own line, with its name and member count, is one of the
// parent's children. An item without a node causes a rebuild from the top.
void CLobbyTree::RebuildAround(uint32_t dwItemId)
{
    CDDTreeItem* pNode = FindNode(nullptr, dwItemId);
    BuildChildren(pNode ? m_pTreeView->GetParentItem(pNode) : nullptr);
}

bool CLobbyTree::OnLobbyMessage(const uint8_t* pMessage, size_t cbMessage)
{
    if (!m_pConnection || !m_pConnection->GetDirectPlay() || !g_LobbyModel.IsLoggedOn()) return false;
    // Type and item id take the first eight bytes, so anything shorter cannot be read.
    if (!pMessage || cbMessage < 8 || !m_pTreeView) return false;
    const uint32_t dwType = ReadLobbyWord(pMessage);
    const uint32_t dwItemId = ReadLobbyWord(pMessage + 4);
    switch (dwType) {
    case LOBBY_ITEM_INFO:
        RebuildAround(dwItemId);
        // The item may have left the parent that was just rebuilt; building from the top finds its
        // new place if the model lists it elsewhere.
        if (!FindNode(nullptr, dwItemId)) BuildChildren(nullptr);
        NotifyParent();
        return true;
    case LOBBY_ENTER:
    case LOBBY_LEAVE:
        RebuildAround(dwItemId);
        NotifyParent();
        return true;
    // These types leave the nodes as they are; only the parent window is told.
    case LOBBY_USER_INFO:
    case LOBBY_JOIN_GAME:
    case LOBBY_LEAVE_GAME:
    case LOBBY_HOST_GAME:
    case LOBBY_JOIN_TOURNAMENT:
    case LOBBY_LEAVE_TOURNAMENT: NotifyParent(); return true;
    default: return false;
    }
}

int CLobbyTree::OnNotify(int /*nControlId*/, const NMHDR* pRecord)
{
    if (!pRecord) return 0;
    const int nCode = int(pRecord->code);
    if (nCode == TVN_SELCHANGED) {
        OnSelectionChanged();
        return 0;
    }
    if (nCode == NM_DBLCLK) return -1;
    return 0;
}

void CLobbyTree::OnSelectionChanged()
{
    if (!m_pTreeView) return;
    const uint32_t dwId = GetSelectedItemId();
    // Stops a selection made by InsertItem, or a repeated one, from entering the same item twice.
    if (dwId == g_LobbyModel.m_dwCurrentItem) return;
    m_pTreeView->Expand(m_pTreeView->GetSelectedItem(), TVE_EXPAND);
    // Must come before BuildChildren, which selects whatever the model calls the current item; the
    // other way round, the tree would jump back to the old one.
    g_LobbyModel.EnterItem(dwId);
    g_LobbyModel.m_dwState &= ~0xCu;
    EngineTrace("Lobby tree: item %u entered", unsigned(dwId));
    const CLobbyItem& item = g_LobbyModel.m_Items[dwId];
    // The item's time stamp is converted to the server's clock before it goes into the request.
    const uint32_t dwTime = LobbyToServerTime(item.m_dwTimeStamp, g_LobbyModel.m_nClockDifference);
    const uint32_t dwStateFlags = LobbyItemStateFlags(dwId);
    const uint32_t enter[] = {LOBBY_ENTER, dwId, g_LobbyModel.m_dpidOwn};
    SendWords(enter, 3);
    const uint32_t request[] = {LOBBY_TREE_REQUEST, g_LobbyModel.m_dpidOwn, dwId, 1, dwTime, dwStateFlags};
    SendWords(request, 6);
    // Deletes every node, the selected one included. Only the id read at the start may be used
    // from here on.
    BuildChildren(nullptr);
    NotifyParent();
}

void CLobbyTree::Redraw()
{
    if (m_pHolder) m_pHolder->Draw(true);
}

// The command is sent before the redraw, so whatever the holder changes in answer to it is drawn
// in the same pass.
void CLobbyTree::NotifyParent()
{
    if (m_pHolder) DDSendMessage(m_pHolder, WM_COMMAND, kLobbyTreeChangedCommand, 0);
    Redraw();
}
