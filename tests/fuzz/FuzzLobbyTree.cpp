// libFuzzer entry: the lobby window's tree built from member lists a hostile server sent, then
// an item path (3041) of a found player. The input is a run of items, each "id, flags, count,
// count children" as bytes (ids 0..15, so that lists lead back to their own ancestors, name
// the same item twice or the root), then the bytes of the 3041. Whatever arrives, the tree ends
// (no item twice on a path from the top), a game with flag bit 21 never shows, and the path
// sends only its own 3018 and 3013.
#include "gui/DDTreeView.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyTree.h"
#include "lobby/LobbyWindow.h"
#include "lobby/LobbyWrappers.h"
#include "shell/TraceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

namespace {

class Requests : public CLobbySendStandIn {
public:
    bool Send(DPID from, DPID to, DWORD, const void* pData, DWORD cbData) override
    {
        if (from != 7 || to != 1 || !pData || cbData < 12) std::abort();
        const uint32_t dwType = ReadLobbyWord(static_cast<const uint8_t*>(pData));
        if (!(dwType == LOBBY_ENTER && cbData == 12) && !(dwType == LOBBY_ITEM_REQUEST && cbData == 20) &&
            !(dwType == LOBBY_TREE_REQUEST && cbData == 24))
            std::abort();
        return true;
    }
} g_Requests;

void CheckBranch(CDDTreeView& view, CDDTreeItem* pNode, std::set<uint32_t>& path)
{
    for (CDDTreeItem* p = view.GetChildItem(pNode); p; p = view.GetNextSiblingItem(p)) {
        const uint32_t dwId = uint32_t(p->item.lParam);
        if (!path.insert(dwId).second) std::abort();
        const uint32_t dwFlags = g_LobbyModel.m_Items[dwId].m_dwFlags;
        if ((dwFlags & 0x2) && (dwFlags & (1u << 21))) std::abort();
        CheckBranch(view, p, path);
        path.erase(dwId);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_BugTrace.m_bEnabled = false;
    g_LobbyModel = CLobbyModel();
    g_LobbyModel.m_dpidOwn = 7;
    g_LobbyModel.m_dwState = 0x1;
    SetLobbySendStandIn(&g_Requests);
    size_t at = 0;
    while (at + 3 <= size && data[at] != 0xFF) {
        const uint32_t dwId = data[at] & 0xF;
        CLobbyItem& item = g_LobbyModel.m_Items[dwId];
        item.m_dwId = dwId;
        const uint8_t f = data[at + 1];
        item.m_dwFlags = (f & 0x7) | ((f & 0x8) ? 1u << 20 : 0) | ((f & 0x10) ? 1u << 21 : 0) |
                         ((f & 0x20) ? 1u << 25 : 0) | ((f & 0x40) ? 1u << 30 : 0) | ((f & 0x80) ? 1u << 31 : 0);
        const size_t n = data[at + 2] & 0x1F;
        at += 3;
        for (size_t i = 0; i < n && at < size; ++i, ++at) item.m_Children.push_back(data[at] & 0xF);
        if (at < size && (data[at] & 0x10)) g_LobbyModel.m_dwCurrentItem = data[at] & 0xF;
    }
    if (at < size) ++at;
    {
        const RECT rc = {0, 0, 200, 200};
        CDDTreeView view(&rc, 1000, WS_VISIBLE);
        CLobbyTree tree;
        tree.Attach(&view, nullptr, nullptr);
        tree.Refresh();
        std::set<uint32_t> path;
        CheckBranch(view, view.GetRootItem(), path);
        // Selecting every node in turn rebuilds from the top each time.
        for (uint32_t dwId = 0; dwId < 16; ++dwId)
            if (CDDTreeItem* pNode = tree.FindNode(nullptr, dwId)) {
                view.SelectItem(pNode);
                NMHDR changed{};
                changed.code = UINT(TVN_SELCHANGED);
                tree.OnNotify(1000, &changed);
                CheckBranch(view, view.GetRootItem(), path);
            }
    }
    HandleLobbyItemPath(data + at, size - at);
    SetLobbySendStandIn(nullptr);
    return 0;
}
