// The tree view: items with a text, an optional image and a value, nested under one hidden
// root, drawn one row each in a scrolling view with connecting lines and expand buttons; and the
// image list that holds the item images. The records, flags and notifications keep the
// platform's tree-view values.
#pragma once

#include "GuiSeams.h"
#include "RangeControls.h"

#include <vector>

// Defines the records and classes of a tree control whose item handles are plain pointers to its
// nodes. Callers fill an insert record, the view copies it into a node it owns, and parent windows
// receive copies of node records in notifications. The view shares one display list between
// layout, drawing and hit tests, and borrows an image list for the pictures.
struct CDDTreeItem;
typedef CDDTreeItem* HTREEITEM;

#define TVS_HASBUTTONS 0x0001u
#define TVS_HASLINES 0x0002u
#define TVS_LINESATROOT 0x0004u
#define TVS_DISABLEDRAGDROP 0x0010u
#define TVIS_SELECTED 0x0002u
#define TVIS_DROPHILITED 0x0008u
#define TVIS_EXPANDED 0x0020u
#define TVIF_TEXT 0x0001u
#define TVIF_IMAGE 0x0002u
#define TVIF_PARAM 0x0004u
#define TVIF_STATE 0x0008u
#define TVIF_SELECTEDIMAGE 0x0020u
#define TVIF_CHILDREN 0x0040u
// These three reserved handles are not real nodes. They may be compared but never dereferenced,
// and each stands only where a function checks for it: the root as a parent or item, the other two
// as an insert position.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVGN_DROPHILITE 0x0008
#define TVGN_CARET 0x0009
#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
#define TVE_TOGGLE 0x0003
#define TVE_COLLAPSERESET 0x8000
#define TVHT_NOWHERE 0x0001u
#define TVHT_ONITEMICON 0x0002u
#define TVHT_ONITEMLABEL 0x0004u
#define TVHT_ONITEMINDENT 0x0008u
#define TVHT_ONITEMBUTTON 0x0010u
#define TVHT_ONITEMRIGHT 0x0020u

// The mask says which fields count. In a stored item the text is an owned copy; in a record passed
// to GetItem it is the caller's buffer, with cchTextMax as its size.
struct TVITEM {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    UINT stateMask;
    char* pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    int cChildren;
    LPARAM lParam;
};

struct TVINSERTSTRUCT {
    HTREEITEM hParent;
    HTREEITEM hInsertAfter;
    TVITEM item;
};

// The header comes first, so a pointer to the whole record can be sent and read as an NMHDR, and
// the code tells which type to cast to.
struct NMTREEVIEW {
    NMHDR hdr;
    UINT action;
    TVITEM itemOld;
    TVITEM itemNew;
    POINT ptDrag;
};

struct NMTVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
};

// The caller sets pt in screen coordinates; HitTest overwrites the other two fields.
struct TVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};

// A node in a doubly linked sibling list. It has no constructor or destructor of its own: create
// it with empty parentheses to get null links, and call SetText(nullptr) before deleting it.
struct CDDTreeItem {
    CDDTreeItem* pParent;
    CDDTreeItem* pFirstChild;
    CDDTreeItem* pNext;
    CDDTreeItem* pPrev;
    TVITEM item;
    RECT rcRow;
    RECT rcText;
    RECT rcImage;
    RECT rcButton;

    void LinkChild(CDDTreeItem* pChild, HTREEITEM hInsertAfter);
    void UnlinkChild(CDDTreeItem* pChild);
    void SetText(const char* pszText);
};

class CDDImageList {
public:
    CDDImageList() = default;
    virtual ~CDDImageList() { Clear(); }
    // Copying is ruled out because the destructor deletes the image array, and two owners would
    // delete it twice.
    CDDImageList(const CDDImageList&) = delete;
    CDDImageList& operator=(const CDDImageList&) = delete;
    void Create(int nWidth, int nHeight, int, int);
    int Add(const char* pszBitmap);
    void SetColorKey(COLORREF color);
    void Draw(int nIndex, CSurface* pTarget, int x, int y);
    void Clear();
    int GetCount() const { return m_nCount; }
    int GetImageWidth() const { return m_nWidth; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    int32_t m_bCreated = 0;
    int32_t m_nCount = 0;
    CSysMemSurface* m_pImages = nullptr;
    // Applied to images as they load, so it can be set before or after adding them.
    COLORREF m_crKey = 0;
};

bool ClipImageRects(RECT* pDest, RECT* pSource, const RECT* pClip);

extern int32_t g_nTreeRowHeight;
extern int32_t g_bTreeImageAligned;

class CDDTreeView : public CDDWindow {
public:
    CDDTreeView(const RECT* pRect, int nId, uint32_t dwStyle);
    ~CDDTreeView() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "TreeView"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The list is borrowed: the view never deletes it, so it must outlive the view or be replaced
    // by null.
    void SetImageList(CDDImageList* pList) { m_pImageList = pList; }
    CDDTreeItem* InsertItem(const TVINSERTSTRUCT* pInsert);
    void DeleteItem(CDDTreeItem* pItem);
    // Passing the root removes all items but leaves the root itself usable.
    void DeleteAllItems() { DeleteItem(m_pRoot); }
    LPARAM GetItem(TVITEM* pRecord);
    CDDTreeItem* GetRootItem() const { return m_pRoot; }
    CDDTreeItem* GetChildItem(CDDTreeItem* p) const { return p ? p->pFirstChild : nullptr; }
    // Gives null for a top-level item, not the hidden root.
    CDDTreeItem* GetParentItem(CDDTreeItem* p) const { return p ? p->pParent : nullptr; }
    CDDTreeItem* GetNextSiblingItem(CDDTreeItem* p) const { return p ? p->pNext : nullptr; }
    CDDTreeItem* GetSelectedItem() const;
    CDDTreeItem* GetDropHilightItem() const;
    void SelectItem(CDDTreeItem* pItem, int nCode = TVGN_CARET);
    void Expand(CDDTreeItem* pItem, int nCode);
    void EnsureVisible(CDDTreeItem* pItem);
    void SortChildrenCB(const void*, int) {}
    int GetIndent() const { return 16; }
    CDDTreeItem* HitTest(TVHITTESTINFO* pInfo);
    void Layout();
    // Valid only until the next layout, which clears and refills it; it leaves out rows that do
    // not fit entirely.
    const std::vector<CDDTreeItem*>& GetDisplayList() const { return m_DisplayList; }
    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }

private:
    void LayoutItem(CDDTreeItem* pItem, int nDepth, int* pRow, int* pVisible);
    void DrawItem(CDDTreeItem* pItem);
    void DrawButton(int x, int y, bool bExpanded);
    int GetItemImage(const CDDTreeItem* pItem) const;
    LRESULT Notify(int nCode);
    LRESULT NotifyItem(int nCode, UINT action, const CDDTreeItem* pOld, const CDDTreeItem* pNew, POINT pt);
    void Redraw();
    void Forget(CDDTreeItem* pItem);
    LRESULT OnLButtonDown(int x, int y);
    LRESULT OnLButtonDblClk(int x, int y);
    LRESULT OnRButtonDown(int x, int y);
    LRESULT OnButtonUp(int x, int y);
    LRESULT OnMouseMove(int x, int y);

    // Pointers to nodes owned by the tree, in row order. Deleting an item has to take it out of
    // here as well.
    std::vector<CDDTreeItem*> m_DisplayList;
    CDDImageList* m_pImageList = nullptr;
    // Created in the constructor and kept until destruction, so the methods use it without a null
    // check.
    CDDTreeItem* m_pRoot = nullptr;
    int32_t m_nIndent = 16;
    CDDScrollBar* m_pScrollBar = nullptr;
    CSelectionBox* m_pDrag = nullptr;
};
