// Drop-down choosers: the combo box and the combo button.
#include "DDComboBox.h"

#include <cstdarg>
#include <cstdio>

namespace {

// One press flag per kind of popup: set while a press that began outside the popup's list or
// buttons is held (only one popup of a kind is open at a time).
int32_t g_bDropDownPressed = 0;
int32_t g_bComboListPressed = 0;

// Packs a WM_COMMAND wParam: id in the low word, notification code in the high word. The mask
// keeps a negative id out of the code: -1 becomes 0xFFFF.
WPARAM Command(int nId, int nCode)
{
    return static_cast<WPARAM>((static_cast<uint32_t>(nId) & 0xFFFF) | (static_cast<uint32_t>(nCode) << 16));
}

// The input rules both popups share; 0 when the message is not one of them.
LRESULT PopupInput(CDDDialog* pPopup, int32_t* pPressed, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYUP:
        *pPressed = 0;
        // Keys act on release. Result 1 means confirmed and 2 cancelled; both DropDown methods
        // compare DoModal's result with 1.
        if (wParam == VK_RETURN || wParam == VK_SPACE)
            pPopup->EndDialog(1);
        else if (wParam == VK_ESCAPE)
            pPopup->EndDialog(2);
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        *pPressed = 1;
        return 1;
    case WM_LBUTTONUP: {
        // The coordinates are read as unsigned 16-bit values, so -1 arrives as 65535.
        const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
        const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
        // A release inside the popup confirms only while the flag is clear, that is, when no press
        // came through here before it. After such a press, or outside the popup, the release
        // cancels and clears the flag for the next opening.
        if (pPopup->PtInWindow(x, y) && !*pPressed) {
            pPopup->EndDialog(1);
        } else {
            *pPressed = 0;
            pPopup->EndDialog(2);
        }
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

// ---- the drop-down list ------------------------------------------------------------------------

CDDComboDropDown::CDDComboDropDown(int left, int top, int right, int bottom, CDDComboBox* pCombo) : m_pCombo(pCombo)
{
    const int w = right - left, h = bottom - top;
    Create(w, h, nullptr);
    m_pList = new CDDListBox(0, 0, w, h, -1, 1024);
    m_pList->SetStyle(m_pList->GetStyle() | WS_TABSTOP);
    AddChild(m_pList);
    SetColors(m_pList->m_crText, m_pList->m_crBack);
}

LRESULT CDDComboDropDown::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // Indexed by the list box's notification code, with 0 for codes that are not passed on.
        // The table is needed because the focus codes differ: LBN_SETFOCUS is 4 where CBN_SETFOCUS
        // is 3.
        static const int kForward[6] = {0, CBN_SELCHANGE, CBN_DBLCLK, 0, CBN_SETFOCUS, CBN_KILLFOCUS};
        const int code = static_cast<int>(wParam >> 16);
        if (code >= 1 && code <= 5 && kForward[code] && m_pCombo) {
            // The parent is told as if the combo box itself had sent the message, with the combo's
            // id and pointer, so it need not know of the inner list. Without a parent the code is
            // still consumed.
            if (CDDWindow* parent = m_pCombo->GetParent())
                DDSendMessage(parent, WM_COMMAND, Command(m_pCombo->GetId(), kForward[code]),
                              reinterpret_cast<LPARAM>(m_pCombo));
            return 1;
        }
        return DefDlgProc(msg, wParam, lParam);
    }
    if (LRESULT r = PopupInput(this, &g_bDropDownPressed, msg, wParam, lParam))
        return r;
    return DefDlgProc(msg, wParam, lParam);
}

void CDDComboDropDown::Update() { BlitToScreen(true); }

// ---- the combo box -----------------------------------------------------------------------------

CDDComboBox::CDDComboBox(int left, int top, int right, int bottom, int nListHeight, int nId, uint32_t dwStyle)
    : CDDEdit(left, top, right, bottom, "", nId, 260)
{
    Init(left, right, bottom, top, nListHeight, dwStyle);
}

CDDComboBox::CDDComboBox(const RECT* r, int nListHeight, int nId, uint32_t dwStyle) : CDDEdit(r, "", nId, 260)
{
    Init(r->left, r->right, r->bottom, r->top, nListHeight, dwStyle);
}

// Takes the edges in the order left, right, bottom, top, unlike the constructors; all are ints, so
// a swapped pair would compile unnoticed.
void CDDComboBox::Init(int left, int right, int bottom, int top, int nListHeight, uint32_t dwStyle)
{
    m_dwStyle = dwStyle;
    // Only the size counts here, the combo's width by nListHeight; DropDown moves the popup to its
    // place on the screen at each opening.
    m_pDropDown = new CDDComboDropDown(left, 0, right, nListHeight, this);
    m_pList = m_pDropDown->m_pList;
    DDPartInfo part = {};
    g_pfnComboButtonPart(&part);
    // The button takes the right end of the field: in a field 200 wide, a part 16 wide spans 184
    // to 200. WndProc knows it by the id 5001.
    m_pDropButton = new CDDButton(right - left - part.nWidth, 0, right - left, bottom - top, part.szBitmap, 5001,
                                  WS_VISIBLE | BS_BITMAP);
    AddChild(m_pDropButton);
    // The hook goes back to the default after one use, so a caller who wants another button part
    // must set it before each combo box.
    g_pfnComboButtonPart = GetDefaultComboButtonPart;
}

CDDComboBox::~CDDComboBox()
{
    // The popup is not a child of the combo box, so it is deleted here. m_pList pointed at the
    // popup's list and is cleared along with it.
    delete m_pDropDown;
    m_pDropDown = nullptr;
    m_pList = nullptr;
}

void CDDComboBox::Notify(int nCode)
{
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND, Command(m_nId, nCode), reinterpret_cast<LPARAM>(this));
}

int CDDComboBox::AddString(const char* pszFormat, ...)
{
    char text[1024];
    va_list args;
    va_start(args, pszFormat);
    text[0] = '\0';
    // A null format adds an empty item. Longer texts are cut to 1023 characters, and a text that
    // may hold a percent sign must be passed through "%s".
    if (pszFormat)
        std::vsnprintf(text, sizeof(text), pszFormat, args);
    va_end(args);
    return m_pList->AddText(text);
}

void CDDComboBox::DeleteString(int nIndex)
{
    m_pList->DeleteString(nIndex);
    // The field holds a copy of the item's text, so it is read again from whatever the list has
    // selected after the removal.
    SetText(m_pList->GetItemText(m_pList->GetCurSel()));
}

void CDDComboBox::ResetContent()
{
    m_pList->ResetContent();
    SetText("");
}

void CDDComboBox::SetCurSel(int nIndex)
{
    m_pList->SetCurSel(nIndex);
    if (nIndex == -1)
        SetText("");
    else
        SetText(m_pList->GetItemText(m_pList->GetCurSel()));
}

void CDDComboBox::DropDown()
{
    // Sent before the popup opens, so the parent can still fill the list in its handler. After the
    // popup closes, CBN_CLOSEUP comes first and then the code that tells whether the choice was
    // confirmed.
    Notify(CBN_DROPDOWN);
    const RECT screen = GetScreenRect();
    m_pDropDown->MoveTo(screen.left, screen.bottom, false);
    m_pDropDown->m_pOwner = nullptr;
    // The owner is set afresh at each opening, to the root window of that moment.
    m_pDropDown->SetOwner(GetRootWindow());
    const bool confirmed = m_pDropDown->DoModal() == 1;
    SetText(m_pList->GetItemText(m_pList->GetCurSel()));
    if (confirmed)
        Draw(true);
    Notify(CBN_CLOSEUP);
    Notify(confirmed ? CBN_SELENDOK : CBN_SELENDCANCEL);
}

LRESULT CDDComboBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only the id is tested, so a command from the drop button opens the list whatever its
    // notification code.
    if (msg == WM_COMMAND && (wParam & 0xFFFF) == 5001) {
        DropDown();
        return m_nId;
    }
    // In this style the text can't be edited: a mouse release anywhere on the field opens the
    // list, and other messages stop here without reaching CDDEdit.
    if ((m_dwStyle & 3) == CBS_DROPDOWNLIST) {
        if (msg == WM_LBUTTONUP) {
            DropDown();
            return m_nId;
        }
        return 0;
    }
    return CDDEdit::WndProc(msg, wParam, lParam);
}

void CDDComboBox::DrawContents()
{
    if ((m_dwStyle & 3) == CBS_DROPDOWNLIST) {
        if (m_pszText && m_Surface.m_lpSurface) {
            RECT r = m_rcClient;
            DrawWindowText(&m_Surface, m_pFont, m_pszText, &r, 4);
        }
        return;
    }
    CDDEdit::DrawContents();
}

// ---- the combo button and its grid -------------------------------------------------------------

CDDComboList::CDDComboList(int nWidth, int nHeight, CDDComboButton* pOwner) : m_pOwnerButton(pOwner)
{
    Create(nWidth, nHeight, nullptr);
    EnableToolTip();
}

// Checks the button with this id and unchecks the other toggles. An id without a button, such as
// -1, leaves the whole grid unchecked.
void CDDComboList::SelectChoice(int nId)
{
    m_nSelectedId = nId;
    for (CDDWindow* c = m_pFirstChild; c; c = c->GetNext())
        if (CDDToggle* t = dynamic_cast<CDDToggle*>(c))
            t->SetCheck(c->GetId() == nId);
}

LRESULT CDDComboList::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        CheckDlgButton(id, 1);
        // Stored before the owner is told and the dialog ends, because CDDComboButton::DropDown
        // reads it once DoModal has returned 1.
        m_nSelectedId = id;
        DDSendMessage(m_pOwnerButton, WM_COMMAND, Command(id, 1), reinterpret_cast<LPARAM>(this));
        EndDialog(1);
        return 1;
    }
    if (LRESULT r = PopupInput(this, &g_bComboListPressed, msg, wParam, lParam))
        return r;
    return DefDlgProc(msg, wParam, lParam);
}

void CDDComboList::Update() { BlitToScreen(true); }

CDDComboButton::CDDComboButton(int left, int top, int right, int bottom, int nColumns, int nRows, int nId,
                               uint32_t dwStyle)
    : CDDCheckButton(left, top, right, bottom, "", nId, dwStyle | BS_BITMAP), m_nColumns(nColumns), m_nRows(nRows)
{
    // Each cell of the grid has the button's own size: a 40 by 30 button with 4 columns and 2 rows
    // gets a popup of 160 by 60.
    m_pPopup = new CDDComboList((right - left) * nColumns, (bottom - top) * nRows, this);
}

CDDComboButton::~CDDComboButton()
{
    delete m_pPopup;
    m_pPopup = nullptr;
}

void CDDComboButton::AddButton(int nId, const char* pszBitmap, const char* pszToolTip)
{
    const int n = m_nChoices++;
    // Choices fill the grid row by row: with 4 columns the sixth one (n = 5) lands in column 1,
    // row 1, counted from 0. Without a positive column count they form a single column.
    const int col = m_nColumns > 0 ? n % m_nColumns : 0, row = m_nColumns > 0 ? n / m_nColumns : n;
    CDDCheckButton* b = new CDDCheckButton(&m_rcClient, pszBitmap, nId, WS_VISIBLE | BS_BITMAP);
    b->SetToolTipText(pszToolTip);
    b->MoveTo(col * m_rcClient.right, row * m_rcClient.bottom, true);
    m_pPopup->AddChild(b);
}

void CDDComboButton::SetCurSel(int nChoice)
{
    // The id is kept even if no choice has it; the tool tip is then empty and DrawContents copies
    // no picture.
    m_nCurChoice = nChoice;
    SetToolTipText(nullptr);
    if (CDDToggle* t = dynamic_cast<CDDToggle*>(m_pPopup->GetDlgItem(nChoice))) {
        t->SetCheck(1);
        char tip[261];
        t->GetToolTipText(tip, sizeof(tip));
        SetToolTipText(tip);
    }
}

CDDWindow* CDDComboButton::GetCurChoiceButton() const { return m_pPopup->GetDlgItem(m_nCurChoice); }

void CDDComboButton::Release()
{
    // The base class finishes the release first, since DropDown does not return until the popup
    // has closed.
    CDDToggle::Release();
    DropDown();
}

LRESULT CDDComboButton::DropDown()
{
    CDDWindow* root = GetRootWindow();
    const RECT rr = root->GetScreenRect(), me = GetScreenRect();
    const int pw = m_pPopup->m_rcClient.right, ph = m_pPopup->m_rcClient.bottom;
    const int bw = me.right - me.left;
    // The popup opens below the button, or above it if it would pass the root's bottom edge: with
    // the root ending at 480, a button from 440 to 470 and a popup 60 high, it goes to 380.
    int y = me.bottom;
    if (y + ph > rr.bottom)
        y = me.top - ph;
    int x = me.left;
    // Steps left by whole button widths, so the columns stay in line with the button: from 600
    // with a popup 160 wide, a button 40 wide and a right edge of 640, it stops at 480. The test
    // of bw prevents an endless loop for a button without width.
    while (x + pw > rr.right && bw > 0 && x > rr.left)
        x -= bw;
    m_pPopup->MoveTo(x, y, false);
    m_pPopup->m_pOwner = nullptr;
    m_pPopup->SetOwner(root);
    m_pPopup->SelectChoice(m_nCurChoice);
    if (m_pPopup->DoModal() != 1)
        return 0;
    // The choice is adopted before the parent hears of it, so its handler already reads the new
    // one. The message carries the id and pointer of the chosen grid button, not those of this
    // combo button.
    SetCurSel(m_pPopup->m_nSelectedId);
    Draw(true);
    return DDSendMessage(m_pParent, WM_COMMAND, Command(m_pPopup->m_nSelectedId, CBN_SELENDOK),
                         reinterpret_cast<LPARAM>(GetCurChoiceButton()));
}

void CDDComboButton::DrawContents()
{
    CDDWindow* choice = GetCurChoiceButton();
    // The face shown is the chosen grid button's image, copied without loading it again.
    if (choice && choice->m_Image.m_lpSurface && m_Surface.m_lpSurface) {
        RECT src = m_rcClient;
        m_Surface.Blt(nullptr, choice->m_Image, &src, DDBLT_WAIT);
    }
}

void CDDDialog::SetDlgItemCurSel(CDDDialog* pDialog, int nId, int nChoice, bool bRedraw)
{
    if (!pDialog)
        return;
    // A missing control or one of another kind gives null here and is left alone.
    if (CDDComboButton* b = dynamic_cast<CDDComboButton*>(pDialog->FindChild(nId))) {
        b->SetCurSel(nChoice);
        if (bRedraw)
            b->Draw(true);
    }
}
