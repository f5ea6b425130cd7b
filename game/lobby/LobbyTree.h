// The lobby's rooms, games and tournaments as a tree in the lobby window: every node is one
// lobby item, its children the items it lists, its icon the item's kind and state. Selecting a
// node moves the player into that item and tells the server; lobby messages about items
// rebuild the branch they touch, and the holder window is asked (command 1998) to refresh the
// rest of its panels.
#pragma once

#include "gui/DDTreeView.h"

#include <cstdint>
#include <set>

class CDDListBox;
class CDDWindow;
class CNetDPlay;

// The command the tree sends its holder window when it changed.
constexpr int kLobbyTreeChangedCommand = 1998;
// The tree's icons, in the order of their indices.
constexpr int kLobbyTreeIconCount = 15;
extern const char* const kLobbyTreeIcons[kLobbyTreeIconCount];

// Icon indices of an item's flags word.
struct LobbyTreeIcons {
    int nIcon;
    int nSelected;
};
LobbyTreeIcons GetLobbyTreeIcons(uint32_t dwItemFlags);
// The item state flags of 3014 for an entered item.
uint32_t LobbyItemStateFlags(uint32_t dwItemId);

class CLobbyTree {
public:
    CLobbyTree();
    ~CLobbyTree() = default;
    CLobbyTree(const CLobbyTree&) = delete;
    CLobbyTree& operator=(const CLobbyTree&) = delete;

    void Attach(CDDTreeView* pTreeView, CDDListBox* pMemberList, CNetDPlay* pConnection);
    // Rebuilds the whole tree (nothing while not logged on).
    void Refresh();
    // A lobby message (its type word first, the item id second): true when the tree took it.
    bool OnLobbyMessage(const uint8_t* pMessage, size_t cbMessage);
    int OnNotify(int nControlId, const NMHDR* pRecord);
    uint32_t GetSelectedItemId() const;
    uint32_t GetItemId(CDDTreeItem* pNode) const;
    void Redraw();
    void NotifyParent();

    CDDTreeItem* FindNode(CDDTreeItem* pStart, uint32_t dwId) const;
    CDDImageList& GetIcons() { return m_Icons; }
    uint32_t GetSendFlags() const { return m_dwSendFlags; }

private:
    void DeleteChildren(CDDTreeItem* pNode);
    void BuildChildren(CDDTreeItem* pNode);
    void BuildBranch(CDDTreeItem* pNode, std::set<uint32_t>& path);
    CDDTreeItem* InsertItem(CDDTreeItem* pParent, uint32_t dwId, const char* pszText, uint32_t dwFlags);
    void RebuildAround(uint32_t dwItemId);
    int CountNodes(CDDTreeItem* pNode) const;
    void OnSelectionChanged();
    void SendWords(const uint32_t* pWords, size_t nWords);

    CDDTreeView* m_pTreeView = nullptr;
    CDDListBox* m_pMemberList = nullptr;
    CDDWindow* m_pHolder = nullptr;
    CDDImageList m_Icons;
    CNetDPlay* m_pConnection = nullptr;
    uint32_t m_dwSendFlags = 0;
};
