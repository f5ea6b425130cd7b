// The tree view and the image list.
#include "DDTreeView.h"

#include <algorithm>
#include <cstring>

// Holds items in a linked tree under a hidden root and flattens the expanded part into rows.
// Layout gives items their rectangles and fills the display list, and both drawing and hit tests
// read that list, so a change to the tree shows up only after the next layout. Mouse input goes
// through HitTest to SelectItem or Expand, which ask the parent window first, change state bits on
// the items and report the result. Selection and expansion live only in those bits. The image list
// keeps same-sized bitmaps that items name by index.
int32_t g_nTreeRowHeight = 18;
// When zero, DrawItem places images 4 pixels above the top of the row.
int32_t g_bTreeImageAligned = 0;

// ---- image list --------------------------------------------------------------------------------

void CDDImageList::Create(int nWidth, int nHeight, int, int)
{
    // Images already loaded have the old size, so they are dropped; surfaces come only with Add.
    Clear();
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bCreated = 1;
}

int CDDImageList::Add(const char* pszBitmap)
{
    // The count is passed by address and must include the new slot on return, since the lines
    // below take the last one.
    m_pImages = GrowSurfaceArray(m_pImages, &m_nCount, 1);
    CSysMemSurface& s = m_pImages[m_nCount - 1];
    // A failed load still uses up its slot and returns its index; only the color key is skipped.
    if (s.LoadBitmapOfSize(pszBitmap, m_nWidth, m_nHeight))
        s.SetColorKey(m_crKey);
    return m_nCount - 1;
}

void CDDImageList::SetColorKey(COLORREF color)
{
    // Kept for images added later; the loop brings those already loaded into line.
    m_crKey = color;
    for (int i = 0; i < m_nCount; ++i)
        if (m_pImages[i].m_lpSurface)
            m_pImages[i].SetColorKey(color);
}

bool ClipImageRects(RECT* d, RECT* s, const RECT* c)
{
    // A rectangle that only touches the left or top edge gets past this test and ends up empty, so
    // Draw checks the size again.
    if (d->right < c->left || d->left >= c->right || d->bottom < c->top || d->top >= c->bottom)
        return false;
    if (d->left < c->left) {
        // The source shifts by the amount cut from the destination, which keeps the copy unscaled:
        // a left of -5 against a clip at 0 starts the source at 5.
        s->left += c->left - d->left;
        d->left = c->left;
    }
    if (d->top < c->top) {
        s->top += c->top - d->top;
        d->top = c->top;
    }
    // The right edge is held to one less than the clip's. A 16-wide image at 90 to 106 with a clip
    // right of 100 becomes 90 to 99, and its source right drops by 7 to 9.
    if (d->right >= c->right) {
        s->right -= d->right - (c->right - 1);
        d->right = c->right - 1;
    }
    if (d->bottom >= c->bottom) {
        s->bottom -= d->bottom - (c->bottom - 1);
        d->bottom = c->bottom - 1;
    }
    return true;
}

void CDDImageList::Draw(int nIndex, CSurface* pTarget, int x, int y)
{
    if (nIndex < 0 || nIndex >= m_nCount || !pTarget || !pTarget->m_lpSurface || !m_pImages[nIndex].m_lpSurface)
        return;
    RECT dest = {x, y, x + m_nWidth, y + m_nHeight}, src = {0, 0, m_nWidth, m_nHeight};
    const RECT clip = pTarget->GetRect();
    if (ClipImageRects(&dest, &src, &clip) && dest.right > dest.left && dest.bottom > dest.top)
        pTarget->BltRects(dest, m_pImages[nIndex], src, DDBLT_WAIT | DDBLT_KEYSRC);
}

void CDDImageList::Clear()
{
    // Surfaces are released before the array goes; size and color key survive, so they still apply
    // to later additions.
    for (int i = 0; i < m_nCount; ++i)
        m_pImages[i].Release();
    delete[] m_pImages;
    m_pImages = nullptr;
    m_nCount = 0;
    m_bCreated = 0;
}

// ---- items -------------------------------------------------------------------------------------

void CDDTreeItem::LinkChild(CDDTreeItem* pChild, HTREEITEM hInsertAfter)
{
    // Null here means the child goes to the front, which is also the outcome of appending to an
    // empty list. The child must not be linked anywhere else, as its old links are overwritten.
    CDDTreeItem* after = nullptr;
    if (hInsertAfter == TVI_FIRST) {
        after = nullptr;
    } else if (hInsertAfter == TVI_LAST || !hInsertAfter) {
        after = pFirstChild;
        while (after && after->pNext)
            after = after->pNext;
    } else {
        // Only a child of this item can be the one before; anything else appends.
        for (CDDTreeItem* c = pFirstChild; c; c = c->pNext)
            if (c == hInsertAfter)
                after = c;
        // An unknown sibling, or one under another parent, falls back to appending.
        if (!after) {
            after = pFirstChild;
            while (after && after->pNext)
                after = after->pNext;
        }
    }
    pChild->pParent = this;
    pChild->pPrev = after;
    // The successor has to be read before after->pNext is redirected to the child.
    pChild->pNext = after ? after->pNext : pFirstChild;
    if (pChild->pNext)
        pChild->pNext->pPrev = pChild;
    if (after)
        after->pNext = pChild;
    else
        pFirstChild = pChild;
    ++item.cChildren;
}

void CDDTreeItem::UnlinkChild(CDDTreeItem* pChild)
{
    if (pChild->pPrev)
        pChild->pPrev->pNext = pChild->pNext;
    else if (pFirstChild == pChild)
        pFirstChild = pChild->pNext;
    if (pChild->pNext)
        pChild->pNext->pPrev = pChild->pPrev;
    // The parent pointer is left as it was; only the sibling links are cleared.
    pChild->pNext = pChild->pPrev = nullptr;
    --item.cChildren;
}

void CDDTreeItem::SetText(const char* pszText)
{
    // The old text is freed before the new one is copied, so the argument must not point into this
    // item's own text. Null just clears it.
    delete[] item.pszText;
    item.pszText = nullptr;
    item.cchTextMax = 0;
    if (!pszText)
        return;
    const size_t n = std::strlen(pszText);
    item.pszText = new char[n + 1];
    std::memcpy(item.pszText, pszText, n + 1);
    // The length includes the terminator: "abc" stores 4.
    item.cchTextMax = static_cast<int>(n + 1);
}

// ---- tree view ---------------------------------------------------------------------------------

CDDTreeView::CDDTreeView(const RECT* r, int nId, uint32_t dwStyle)
{
    SetId(nId);
    SetRect(r->left, r->top, r->right, r->bottom, true, true);
    ApplyControlStyle(this, 5);
    // This assigns the style instead of merging it, so the caller has to pass all the bits it
    // wants, visibility included.
    m_dwStyle = dwStyle;
    m_pImageList = nullptr;
    m_nIndent = 16;
    // The root is never drawn; it only gives top-level items a common list to hang in. The
    // parentheses zero its links and record.
    m_pRoot = new CDDTreeItem();
    m_pRoot->item.hItem = m_pRoot;
    m_pRoot->item.state = 0x10;
    m_pDrag = new CSelectionBox;
    const int w = r->right - r->left, h = r->bottom - r->top;
    m_pScrollBar = new CDDScrollBar(w - 16, 0, w, h, -1, WS_VISIBLE | SBS_VERT);
    AddChild(m_pScrollBar);
}

CDDTreeView::~CDDTreeView()
{
    // Runs while the root and the parent link are still there, since each deletion sends a
    // notification. It empties the root but keeps it, hence the separate delete below.
    DeleteAllItems();
    delete m_pDrag;
    // Items have no destructor that frees their text, so it is released by hand first.
    m_pRoot->SetText(nullptr);
    delete m_pRoot;
    m_DisplayList.clear();
}

CDDTreeItem* CDDTreeView::InsertItem(const TVINSERTSTRUCT* pInsert)
{
    if (!pInsert)
        return nullptr;
    // A null parent and TVI_ROOT both mean the hidden root; the reserved value must never be
    // dereferenced.
    CDDTreeItem* parent = (!pInsert->hParent || pInsert->hParent == TVI_ROOT) ? m_pRoot : pInsert->hParent;
    CDDTreeItem* item = new CDDTreeItem();
    parent->LinkChild(item, pInsert->hInsertAfter);
    item->item = pInsert->item;
    // The copied record still points at the caller's text, and SetText frees whatever the item
    // holds, so the pointer is cleared before that call.
    item->item.pszText = nullptr;
    // The caller's count is ignored; LinkChild and UnlinkChild keep the real one.
    item->item.cChildren = 0;
    item->SetText(pInsert->item.pszText);
    item->item.state |= 0x10;
    // Notifications copy this record, so this is how a handler gets the item's handle.
    item->item.hItem = item;
    // With top and bottom both -1 the row is empty until a layout places it.
    item->rcRow = item->rcText = item->rcImage = item->rcButton = RECT{0, -1, 0, -1};
    // LinkChild has set the parent to the root. Top-level items carry null instead, which DrawItem
    // uses to recognize them and DeleteItem maps back to the root.
    if (parent == m_pRoot)
        item->pParent = nullptr;
    return item;
}

void CDDTreeView::Forget(CDDTreeItem* pItem)
{
    m_DisplayList.erase(std::remove(m_DisplayList.begin(), m_DisplayList.end(), pItem), m_DisplayList.end());
}

void CDDTreeView::DeleteItem(CDDTreeItem* pItem)
{
    if (pItem == TVI_ROOT)
        pItem = m_pRoot;
    if (!pItem)
        return;
    // The next sibling is saved first because the recursive call frees the current child.
    // Descendants therefore go, and are reported, before their parent.
    for (CDDTreeItem* c = pItem->pFirstChild; c;) {
        CDDTreeItem* next = c->pNext;
        DeleteItem(c);
        c = next;
    }
    if (pItem == m_pRoot)
        return;
    // Sent while the item is still linked and its text still readable. If it was selected, the
    // selection vanishes with it and no selection change is sent.
    NotifyItem(TVN_DELETEITEM, 0, pItem, nullptr, POINT{0, 0});
    (pItem->pParent ? pItem->pParent : m_pRoot)->UnlinkChild(pItem);
    // The display list must never name a deleted item: a hit test before the next layout
    // would read freed memory.
    Forget(pItem);
    pItem->SetText(nullptr);
    delete pItem;
}

LPARAM CDDTreeView::GetItem(TVITEM* r)
{
    if (!r || !r->hItem)
        return 0;
    CDDTreeItem* it = r->hItem == TVI_ROOT ? m_pRoot : r->hItem;
    if ((r->mask & TVIF_TEXT) && r->pszText && r->cchTextMax > 0) {
        const char* t = it->item.pszText ? it->item.pszText : "";
        // strncpy leaves long text unterminated, hence the line below: a buffer of 4 receives
        // "abcdef" as "abc".
        std::strncpy(r->pszText, t, static_cast<size_t>(r->cchTextMax));
        r->pszText[r->cchTextMax - 1] = 0;
    }
    // Bits outside stateMask keep the caller's values: item state 0x22, mask 0x02 and a passed
    // state of 0x01 give 0x03.
    if (r->mask & TVIF_STATE)
        r->state = (it->item.state & r->stateMask) | (r->state & ~r->stateMask);
    if (r->mask & TVIF_IMAGE)
        r->iImage = it->item.iImage;
    if (r->mask & TVIF_SELECTEDIMAGE)
        r->iSelectedImage = it->item.iSelectedImage;
    if (r->mask & TVIF_CHILDREN)
        r->cChildren = it->item.cChildren;
    // Only a request that includes the value returns non-zero; other fields are filled in even
    // when the result is 0.
    if (r->mask & TVIF_PARAM) {
        r->lParam = it->item.lParam;
        return reinterpret_cast<LPARAM>(r);
    }
    return 0;
}

namespace {
// Searches depth first, the item before its children, and needs all the bits set. Because the flag
// is the only record of the selection, deleting an item leaves no stale pointer, at the price of a
// walk through the tree per query.
CDDTreeItem* FindTreeItemWithState(CDDTreeItem* item, UINT bits)
{
    if (!item)
        return nullptr;
    if ((item->item.state & bits) == bits)
        return item;
    for (CDDTreeItem* c = item->pFirstChild; c; c = c->pNext)
        if (CDDTreeItem* f = FindTreeItemWithState(c, bits))
            return f;
    return nullptr;
}
} // namespace

CDDTreeItem* CDDTreeView::GetSelectedItem() const { return FindTreeItemWithState(m_pRoot, TVIS_SELECTED); }
CDDTreeItem* CDDTreeView::GetDropHilightItem() const { return FindTreeItemWithState(m_pRoot, TVIS_DROPHILITED); }

void CDDTreeView::SelectItem(CDDTreeItem* pItem, int nCode)
{
    // The drop highlight moves without asking or telling the parent; a null item just clears it.
    // Redrawing is left to the caller in both modes.
    if (nCode == TVGN_DROPHILITE) {
        if (CDDTreeItem* old = GetDropHilightItem())
            old->item.state &= ~TVIS_DROPHILITED;
        if (pItem)
            pItem->item.state |= TVIS_DROPHILITED;
        return;
    }
    if (nCode != TVGN_CARET)
        return;
    CDDTreeItem* old = GetSelectedItem();
    if (pItem == old)
        return;
    // A non-zero reply from the parent keeps the old selection.
    if (NotifyItem(TVN_SELCHANGING, 0, old, pItem, POINT{0, 0}))
        return;
    if (old)
        old->item.state &= ~TVIS_SELECTED;
    if (pItem)
        pItem->item.state |= TVIS_SELECTED;
    // Both state words have changed by now, so the copied old record no longer has the selected
    // bit. Either item may be null, when nothing was selected or the selection is cleared.
    NotifyItem(TVN_SELCHANGED, 0, old, pItem, POINT{0, 0});
}

void CDDTreeView::Expand(CDDTreeItem* pItem, int nCode)
{
    if (pItem == TVI_ROOT)
        pItem = m_pRoot;
    if (!pItem)
        return;
    if (nCode == TVE_TOGGLE)
        nCode = (pItem->item.state & TVIS_EXPANDED) ? TVE_COLLAPSE : TVE_EXPAND;
    if (nCode == TVE_COLLAPSE || nCode == TVE_EXPAND || nCode == TVE_COLLAPSERESET) {
        // The parent sees a collapse with reset as a plain collapse; nothing is deleted by it
        // here.
        const UINT action = nCode == TVE_EXPAND ? TVE_EXPAND : TVE_COLLAPSE;
        // A non-zero reply refuses the change, and then the children are not reset either.
        if (!NotifyItem(TVN_ITEMEXPANDING, action, nullptr, pItem, POINT{0, 0})) {
            if (action == TVE_EXPAND)
                pItem->item.state |= TVIS_EXPANDED;
            else
                pItem->item.state &= ~TVIS_EXPANDED;
            if (nCode == TVE_COLLAPSERESET)
                for (CDDTreeItem* c = pItem->pFirstChild; c; c = c->pNext)
                    Expand(c, TVE_COLLAPSERESET);
            NotifyItem(TVN_ITEMEXPANDED, action, nullptr, pItem, POINT{0, 0});
        }
    }
    // Layout runs even after a refusal or an unknown code, so the rectangles are current on
    // return.
    Layout();
}

void CDDTreeView::EnsureVisible(CDDTreeItem* pItem)
{
    if (!pItem)
        return;
    // The walk starts with the item itself, so it is expanded along with its ancestors, and ends
    // at the null parent of a top-level item. Ancestors already open are notified again.
    for (CDDTreeItem* p = pItem; p && p != TVI_ROOT; p = p->pParent)
        Expand(p, TVE_EXPAND);
    Layout();
    // Scrolls a row at a time, since a layout is needed to see where the item lands. With rows of
    // 18 and a client height of 100, a row ending at 126 needs two steps to end at 90. The range
    // limit ends the loop if it never fits.
    while (pItem->rcRow.bottom >= m_rcClient.bottom && m_pScrollBar->GetPos() < m_pScrollBar->GetMax()) {
        m_pScrollBar->SetPos(m_pScrollBar->GetPos() + 1);
        Layout();
    }
    while (pItem->rcRow.top < 0 && m_pScrollBar->GetPos() > 0) {
        m_pScrollBar->SetPos(m_pScrollBar->GetPos() - 1);
        Layout();
    }
}

// ---- layout and drawing ------------------------------------------------------------------------

void CDDTreeView::Layout()
{
    m_DisplayList.clear();
    // One counter takes in all expanded rows, the other just those that fit entirely.
    int row = 0, visible = 0;
    for (CDDTreeItem* c = m_pRoot->pFirstChild; c; c = c->pNext)
        LayoutItem(c, 0, &row, &visible);
    // The surplus is the furthest scroll position: 12 rows with 5 fitting give a range of 0 to 7,
    // and position 7 shows rows 7 to 11.
    const int beyond = row - visible;
    if (beyond > 0) {
        m_pScrollBar->SetStyle(m_pScrollBar->GetStyle() | WS_VISIBLE);
        m_pScrollBar->SetRange(0, beyond);
    } else {
        m_pScrollBar->SetStyle(m_pScrollBar->GetStyle() & ~WS_VISIBLE);
        m_pScrollBar->SetRange(0, 0);
    }
}

void CDDTreeView::LayoutItem(CDDTreeItem* it, int nDepth, int* pRow, int* pVisible)
{
    bool lines, buttons;
    // Top-level items need TVS_LINESATROOT for their lines, and both styles together for buttons.
    if (nDepth == 0) {
        lines = (m_dwStyle & TVS_LINESATROOT) != 0;
        buttons = (m_dwStyle & (TVS_LINESATROOT | TVS_HASBUTTONS)) == (TVS_LINESATROOT | TVS_HASBUTTONS);
    } else {
        lines = (m_dwStyle & TVS_HASLINES) != 0;
        buttons = (m_dwStyle & TVS_HASBUTTONS) != 0;
    }
    // With an indent of 16, a row at depth 2 starts at 48 with lines and at 32 without.
    const int x0 = (lines ? m_nIndent : 0) + nDepth * m_nIndent;
    // Rows scrolled off get negative tops: row 7 at position 5 spans 36 to 54, row 4 starts at
    // -18.
    const int top = (*pRow - m_pScrollBar->GetPos()) * g_nTreeRowHeight, bottom = top + g_nTreeRowHeight;
    const int W = m_rcClient.right;
    it->rcRow = {x0, top, W, bottom};
    it->rcButton = {x0 - (buttons ? nDepth * m_nIndent : 0), top, x0, bottom};
    // Without the image flag or an image list the width is 0, and the text starts where the image
    // would.
    const int imageWidth = (it->item.mask & TVIF_IMAGE) ? (m_pImageList ? m_pImageList->GetImageWidth() : 0) : 0;
    it->rcImage = {x0, top, x0 + imageWidth, bottom};
    it->rcText = {it->rcImage.right, top, W, bottom};
    ++*pRow;
    // A row cut off at either edge is left out, so it is neither drawn nor found by a hit test,
    // yet it still counts towards the scroll range.
    if (top >= 0 && bottom <= m_rcClient.bottom) {
        m_DisplayList.push_back(it);
        ++*pVisible;
    }
    if (it->pFirstChild && (it->item.state & TVIS_EXPANDED)) {
        for (CDDTreeItem* c = it->pFirstChild; c; c = c->pNext)
            LayoutItem(c, nDepth + 1, pRow, pVisible);
    } else {
        // Only direct children are marked as having no row. Deeper ones keep old rectangles, but
        // are not in the display list.
        for (CDDTreeItem* c = it->pFirstChild; c; c = c->pNext)
            c->rcRow.top = c->rcRow.bottom = -1;
    }
}

int CDDTreeView::GetItemImage(const CDDTreeItem* it) const
{
    // The selected image counts only if the item's mask says it was supplied.
    if ((it->item.state & TVIS_SELECTED) && (it->item.mask & TVIF_SELECTEDIMAGE))
        return it->item.iSelectedImage;
    return it->item.iImage;
}

void CDDTreeView::DrawButton(int x, int y, bool bExpanded)
{
    m_Surface.FillBox(x, y, x + 9, y + 9, 0x636363);
    m_Surface.FillBox(x + 2, y + 4, x + 7, y + 4, 0xD5D5D5);
    // The vertical stroke turns the minus into a plus for a collapsed item.
    if (!bExpanded)
        m_Surface.FillBox(x + 4, y + 2, x + 4, y + 7, 0xD5D5D5);
}

void CDDTreeView::DrawItem(CDDTreeItem* it)
{
    const bool top = it->pParent == nullptr;
    const bool lines = top ? (m_dwStyle & TVS_LINESATROOT) != 0 : (m_dwStyle & TVS_HASLINES) != 0;
    const bool buttons = top ? (m_dwStyle & (TVS_LINESATROOT | TVS_HASBUTTONS)) == (TVS_LINESATROOT | TVS_HASBUTTONS)
                             : (m_dwStyle & TVS_HASBUTTONS) != 0;
    const int x = it->rcRow.left, mid = (it->rcRow.top + it->rcRow.bottom) / 2;
    if (lines) {
        DrawBox(&m_Surface, x + 3, mid, x + m_nIndent, mid, 0x636363);
        // The very first top-level item has nothing above it to connect to.
        if (!(top && !it->pPrev))
            DrawBox(&m_Surface, x + 3, it->rcRow.top, x + 3, mid, 0x636363);
        if (it->pNext)
            DrawBox(&m_Surface, x + 3, mid, x + 3, it->rcRow.bottom, 0x636363);
    }
    if ((it->item.mask & TVIF_IMAGE) && m_pImageList)
        m_pImageList->Draw(GetItemImage(it), &m_Surface, it->rcImage.left,
                           g_bTreeImageAligned ? it->rcImage.top : it->rcImage.top - 4);
    if (it->item.pszText) {
        const bool selected = (it->item.state & TVIS_SELECTED) != 0;
        if (it->item.state & TVIS_DROPHILITED)
            Draw3DFrame(&m_Surface, it->rcText, false, false);
        // With no highlight font of its own, the selection is shown by filling the text area with
        // the text color.
        if (selected && (!m_pHighlightFont || m_pHighlightFont == m_pFont))
            m_Surface.FillRect(it->rcText, m_crText);
        RECT r = it->rcText;
        DrawWindowText(&m_Surface, (selected && m_pHighlightFont) ? m_pHighlightFont : m_pFont, it->item.pszText, &r, 4);
    }
    // Drawn last so that the button covers the connecting lines.
    if (buttons && it->pFirstChild)
        DrawButton(x, mid - 4, (it->item.state & TVIS_EXPANDED) != 0);
}

void CDDTreeView::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    // Laying out on each draw picks up inserted items and new scroll positions.
    Layout();
    for (CDDTreeItem* it : m_DisplayList)
        DrawItem(it);
}

// ---- hit test, notifications and input ---------------------------------------------------------

CDDTreeItem* CDDTreeView::HitTest(TVHITTESTINFO* info)
{
    // The point arrives in screen coordinates, while the row rectangles are relative to the view.
    const RECT screen = GetScreenRect();
    const int x = info->pt.x - screen.left, y = info->pt.y - screen.top;
    info->hItem = nullptr;
    info->flags = 0;
    // Outside the view the flags stay 0; inside but below the rows they become TVHT_NOWHERE.
    if (x < 0 || y < 0 || x >= m_rcClient.right || y >= m_rcClient.bottom)
        return nullptr;
    for (CDDTreeItem* it : m_DisplayList) {
        if (!(it->rcRow.top <= y && y < it->rcRow.bottom))
            continue;
        // The text rectangle runs to the view's right edge, so blank space after a label counts as
        // the label.
        if (x >= it->rcText.left)
            info->flags |= x <= it->rcText.right ? TVHT_ONITEMLABEL : TVHT_ONITEMRIGHT;
        else if (x >= it->rcImage.left)
            info->flags |= TVHT_ONITEMICON;
        else {
            info->flags |= TVHT_ONITEMINDENT;
            if (x >= it->rcButton.left && (m_dwStyle & TVS_HASBUTTONS) && it->pFirstChild)
                info->flags |= TVHT_ONITEMBUTTON;
        }
        info->hItem = it;
        return it;
    }
    info->flags |= TVHT_NOWHERE;
    return nullptr;
}

LRESULT CDDTreeView::Notify(int nCode)
{
    NMHDR hdr = {reinterpret_cast<HWND>(this), static_cast<UINT_PTR>(static_cast<uint32_t>(m_nId)),
                 static_cast<UINT>(nCode)};
    // The first message parameter is 0, so the parent has to identify the sender from the header.
    return DDSendMessage(m_pParent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
}

// Sends copies of the item records, whose text pointers still belong to the items; a null item
// leaves its record zeroed. The parent's reply is returned, and SelectItem and Expand read it as a
// veto.
LRESULT CDDTreeView::NotifyItem(int nCode, UINT action, const CDDTreeItem* pOld, const CDDTreeItem* pNew, POINT pt)
{
    NMTREEVIEW nm = {};
    nm.hdr = {reinterpret_cast<HWND>(this), static_cast<UINT_PTR>(static_cast<uint32_t>(m_nId)), static_cast<UINT>(nCode)};
    nm.action = action;
    if (pOld)
        nm.itemOld = pOld->item;
    if (pNew)
        nm.itemNew = pNew->item;
    nm.ptDrag = pt;
    return DDSendMessage(m_pParent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&nm));
}

void CDDTreeView::Redraw()
{
    // A transparent view relies on its parent to repaint what lies behind it.
    if ((m_dwExStyle & WS_EX_TRANSPARENT) && m_pParent)
        m_pParent->Draw(true);
    else
        Draw(true);
}

LRESULT CDDTreeView::OnLButtonDown(int x, int y)
{
    TVHITTESTINFO info = {{x, y}, 0, nullptr};
    HitTest(&info);
    bool hit = false;
    // The mask takes in the icon and label flags, so a press on the bare indent does not select.
    if (info.hItem && (info.flags & 0x46)) {
        // A press only prepares a drag; OnMouseMove decides whether it becomes one. This happens
        // even if the parent refuses the selection below.
        m_pDrag->Begin(x, y, 1);
        g_pCaptureWnd = this;
        SelectItem(info.hItem, TVGN_CARET);
        Redraw();
        hit = true;
    } else if (info.hItem && (info.flags & TVHT_ONITEMBUTTON)) {
        Expand(info.hItem, TVE_TOGGLE);
        Redraw();
        hit = true;
    }
    // Sent for presses on empty space too, and after the selection has changed, so a handler sees
    // the new one.
    Notify(NM_CLICK);
    return hit ? 1 : 0;
}

LRESULT CDDTreeView::OnLButtonDblClk(int x, int y)
{
    // A non-zero reply suppresses the default toggle. The hit test comes afterwards, so it sees
    // any changes the handler made to the list.
    if (Notify(NM_DBLCLK))
        return 1;
    TVHITTESTINFO info = {{x, y}, 0, nullptr};
    HitTest(&info);
    if (info.hItem && (info.flags & 0x46)) {
        Expand(info.hItem, TVE_TOGGLE);
        Redraw();
    }
    return 1;
}

LRESULT CDDTreeView::OnRButtonDown(int x, int y)
{
    TVHITTESTINFO info = {{x, y}, 0, nullptr};
    HitTest(&info);
    if (info.hItem && (info.flags & 0x46)) {
        SelectItem(info.hItem, TVGN_CARET);
        Redraw();
    }
    // A right press also gives up a capture taken by an earlier left press.
    if (g_pCaptureWnd == this)
        g_pCaptureWnd = nullptr;
    Notify(NM_RCLICK);
    return 1;
}

LRESULT CDDTreeView::OnButtonUp(int x, int y)
{
    if (g_pCaptureWnd == this)
        g_pCaptureWnd = nullptr;
    m_pDrag->End(x, y, 0);
    return 0;
}

LRESULT CDDTreeView::OnMouseMove(int x, int y)
{
    m_pDrag->Move(x, y);
    // Moves are ignored unless the drag helper reports button 1 or 2.
    const int button = m_pDrag->GetDragButton();
    if (button != 1 && button != 2)
        return 0;
    TVHITTESTINFO info = {{x, y}, 0, nullptr};
    HitTest(&info);
    // Capture is given up before the parent is told, so a capture taken by its handler is not
    // cleared here.
    if (g_pCaptureWnd == this)
        g_pCaptureWnd = nullptr;
    // The item reported is the one under the pointer now. The style bit silences only the
    // notification; the drag is ended either way.
    if (info.hItem && (info.flags & 0x46) && !(m_dwStyle & TVS_DISABLEDRAGDROP))
        NotifyItem(button == 1 ? TVN_BEGINDRAG : TVN_BEGINRDRAG, 0, nullptr, info.hItem, POINT{x, y});
    m_pDrag->End(x, y, 0);
    return 1;
}

LRESULT CDDTreeView::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    switch (msg) {
    case WM_LBUTTONDOWN: return OnLButtonDown(x, y);
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(x, y);
    case WM_RBUTTONDOWN: return OnRButtonDown(x, y);
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: return OnButtonUp(x, y);
    // The comma discards the parent's reply and reports the message as handled.
    case WM_RBUTTONDBLCLK: return Notify(NM_RDBLCLK), 1;
    case WM_MOUSEMOVE: return OnMouseMove(x, y);
    case WM_KEYDOWN:
        if (HasFocus()) {
            // Return sends its own notification first and then the general key one as well.
            if (wParam == VK_RETURN)
                Notify(NM_RETURN);
            NMTVKEYDOWN kd = {};
            kd.hdr = {reinterpret_cast<HWND>(this), static_cast<UINT_PTR>(static_cast<uint32_t>(m_nId)),
                      static_cast<UINT>(TVN_KEYDOWN)};
            kd.wVKey = static_cast<WORD>(wParam);
            DDSendMessage(m_pParent, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&kd));
        }
        return m_nId;
    case WM_VSCROLL:
        // The redraw runs a layout, which reads the scroll bar's new position.
        Redraw();
        return 1;
    default: return CDDWindow::WndProc(msg, wParam, lParam);
    }
}
