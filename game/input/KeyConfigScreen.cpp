// The key configuration screen.
#include "input/KeyConfigScreen.h"

#include "input/KeyNames.h"


#include "gui/DDControls.h"

#include "win/windows.h"

#include <cstdio>

namespace {

// Rows are 20 high from y 80, so row 16, the last in the longest columns, spans 400 to 420. The
// left buttons run from x 10 to 320 and end where the right column begins.
constexpr int kRowTop = 80;
constexpr int kRowHeight = 20;
constexpr int kButtonWidth = 310;
constexpr int kLeftColumn = 10;
constexpr int kRightColumn = 320;
constexpr int kFontHud1 = 4;   // "FntHUD1"
constexpr int kFontHud3 = 6;   // "FntHUD3"

// One column of a tab: its x and its actions top to bottom (-1 ends the list).
struct TabColumn {
    int x;
    // The longest columns list 17 actions, so the -1 takes the last slot; ForEachButton repeats
    // the bound of 18.
    int anActions[18];
};

struct TabLayout {
    int nId;
    const char* pszModel;
    RECT rcView;
    TabColumn columns[2];
};

// The tabs hold 33, 30 and 25 actions: each of 0..88 exactly once, except 80. Listing an action
// twice would create two buttons with the same id.
const TabLayout kTabs[3] = {
    {IDC_KEY_TAB_CAMERA,
     "keycamera",
     {334, 17, 408, 60},
     {{kLeftColumn, {81, 82, 83, 84, 85, 86, 87, 88, 75, 76, 77, 78, 50, 57, 58, 48, 49, -1}},
      {kRightColumn, {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, -1}}}},
    {IDC_KEY_TAB_GROUP,
     "keygroup",
     {422, 20, 497, 55},
     {{kLeftColumn, {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, -1}},
      {kRightColumn, {35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, -1}}}},
    {IDC_KEY_TAB_GENERAL,
     "keygeneral",
     {514, 24, 586, 57},
     {{kLeftColumn, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, -1}},
      {kRightColumn, {51, 52, 53, 54, 55, 56, 1, 3, 79, -1}}}},
};

template <typename Fn> void ForEachButton(const TabLayout& tab, Fn fn)
{
    for (const TabColumn& column : tab.columns)
        for (int row = 0; row < 18 && column.anActions[row] >= 0; ++row)
            fn(column.anActions[row], column.x, kRowTop + row * kRowHeight);
}

bool IsShiftCtrlOrAlt(int nVirtualKey) { return nVirtualKey == VK_SHIFT || nVirtualKey == VK_CONTROL || nVirtualKey == VK_MENU; }

// The high bit tells whether the key is down now; the low bit can reflect an earlier press and is
// masked off.
bool AsyncDown(int nVirtualKey) { return (GetAsyncKeyState(nVirtualKey) & 0x8000) != 0; }

} // namespace

int KeyConfigTabOf(int nAction)
{
    int nTab = 0;
    for (const TabLayout& tab : kTabs)
        ForEachButton(tab, [&](int a, int, int) {
            if (a == nAction)
                nTab = tab.nId;
        });
    return nTab;
}

// ---- capture window ------------------------------------------------------------------------

CKeyCaptureWnd::CKeyCaptureWnd()
{
    SetRect(0, 0, 1, 1, false, false);
    SetColors(0xFFFFFFFF, 0xFFFFFFFF);
    SetId(IDC_KEY_CAPTURE);
}

bool CKeyCaptureWnd::IsKindOf(const char* pszTypeName) const { return DDTypeIs(pszTypeName, "KeyCapture"); }

LRESULT CKeyCaptureWnd::WndProc(UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg) {
    case WM_KEYDOWN:
    // Windows sends the SYS form while Alt is held, so combinations with Alt come through here.
    case WM_SYSKEYDOWN: {
        const int nVirtualKey = int(wParam);
        // Ctrl pressed on the way to Ctrl+F5 must not count as the key itself, so it is dropped
        // and the wait goes on.
        if (IsShiftCtrlOrAlt(nVirtualKey) && !m_bAcceptLoneModifiers)
            return 0;
        m_nVirtualKey = nVirtualKey;
        m_nKeyCode = VirtualKeyToKeyCode(nVirtualKey);
        // The message names just one key, so the modifiers are polled here, at the press, and not
        // at the release that reports them.
        m_bCtrl = AsyncDown(VK_CONTROL);
        m_bShift = AsyncDown(VK_SHIFT);
        m_bAlt = AsyncDown(VK_MENU);
        return 1;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The parent reads the stored key out of this window and calls Close on it during this
        // call, so no member is used afterwards.
        if (CDDWindow* pParent = GetParent())
            pParent->WndProc(WM_COMMAND, WPARAM(IDC_KEY_CAPTURE), 0);
        return 1;
    default: return 0;
    }
}

// ---- screen --------------------------------------------------------------------------------

CKeyConfigScreen::CKeyConfigScreen()
{
    LoadBackgroundModels("keyconfiguration");
    AddOKButton();
    AddBackButton();
    m_pKeyMap = std::make_unique<CKeyMap>();
    for (const TabLayout& tab : kTabs)
        ForEachButton(tab, [&](int nAction, int x, int y) {
            CDDRadioButton* pButton =
                new CDDRadioButton(x, y, x + kButtonWidth, y + kRowHeight, "", IDC_KEY_ACTION_FIRST + nAction);
            pButton->SetColors(0, 0xFFFFFFFF);
            // Actions 81 to 88 get the other font: SetEntry refuses them, so clicking one never
            // changes its key.
            CBitmapFont* pFont = g_pDDFonts[nAction >= KA_FIXED_1 ? kFontHud3 : kFontHud1];
            pButton->SetFonts(pFont, pFont);
            // Buttons of different tabs share positions, so all start hidden until ShowTab reveals
            // one tab's set.
            pButton->SetStyle(pButton->GetStyle() & ~WS_VISIBLE);
            AddChild(pButton);
        });
    for (const TabLayout& tab : kTabs) {
        C3DButton* pButton = new C3DButton(tab.nId, tab.pszModel, nullptr);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
        pButton->SetHitRect(tab.rcView.left, tab.rcView.top, tab.rcView.right, tab.rcView.bottom);
    }
    m_nCurrentTab = IDC_KEY_TAB_GENERAL;
    // Both calls look the buttons up by id and so must come after the AddChild loops.
    // RefreshLabels is virtual, but from a constructor this class's version runs.
    ShowTab(IDC_KEY_TAB_GENERAL);
    RefreshLabels();
}

CKeyConfigScreen::~CKeyConfigScreen() = default;

void CKeyConfigScreen::Relabel(int nAction)
{
    // Action 80 has no button, so the loop over all actions in RefreshLabels ends here for it.
    CDDWindow* pButton = FindChild(IDC_KEY_ACTION_FIRST + nAction);
    if (!pButton)
        return;
    char szKey[128];
    char szName[256];
    m_pKeyMap->FormatBinding(nAction, szKey, sizeof(szKey), szName, sizeof(szName));
    // Large enough for both parts: 255 + 127 characters, three for the space and brackets, and the
    // ending zero make 386.
    char szLabel[400];
    std::snprintf(szLabel, sizeof(szLabel), "%s (%s)", szName, szKey);
    pButton->SetText(szLabel);
}

void CKeyConfigScreen::RefreshLabels()
{
    if (m_pKeyMap)
        for (int a = 0; a < KA_COUNT; ++a)
            Relabel(a);
    Draw(true);
}

void CKeyConfigScreen::SaveKeyMap()
{
    if (m_pKeyMap)
        m_pKeyMap->Save();
}

CKeyCaptureWnd* CKeyConfigScreen::FindCapture() const
{
    // A closed capture window may still be in the child list; skipping it lets the next click
    // start a new wait.
    for (CDDWindow* c = GetFirstChild(); c; c = c->GetNext())
        if (c->GetId() == IDC_KEY_CAPTURE && !(c->m_dwState & DDWS_HASCLOSED))
            return dynamic_cast<CKeyCaptureWnd*>(c);
    return nullptr;
}

void CKeyConfigScreen::ShowTab(int nTab)
{
    for (const TabLayout& tab : kTabs) {
        ForEachButton(tab, [&](int nAction, int, int) {
            if (CDDWindow* pButton = FindChild(IDC_KEY_ACTION_FIRST + nAction))
                pButton->SetStyle(tab.nId == nTab ? (pButton->GetStyle() | WS_VISIBLE)
                                                  : (pButton->GetStyle() & ~WS_VISIBLE));
        });
        CheckDlgButton(tab.nId, tab.nId == nTab ? 1 : 0);
    }
    m_nCurrentTab = nTab;
}

LRESULT CKeyConfigScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        if (nId >= IDC_KEY_ACTION_FIRST && nId <= IDC_KEY_ACTION_LAST) {
            CheckRadioButton(IDC_KEY_ACTION_FIRST, IDC_KEY_ACTION_LAST, nId);
            // Holds the control id, not the action: 1013 becomes action 13 when the key arrives.
            m_nCurrentAction = nId;
            // A click while a key is awaited only cancels the wait.
            if (CKeyCaptureWnd* pCapture = FindCapture()) {
                pCapture->Close();
            } else {
                AddChild(new CKeyCaptureWnd);
            }
        } else if (nId == IDC_KEY_CAPTURE) {
            if (CKeyCaptureWnd* pCapture = FindCapture()) {
                const int nAction = m_nCurrentAction - IDC_KEY_ACTION_FIRST;
                // A combination in use, even by this same action, changes nothing. The range check
                // also rejects the initial 0, which gives -1000.
                if (m_pKeyMap && nAction >= 0 && nAction < KA_COUNT &&
                    !m_pKeyMap->IsBound(pCapture->m_nKeyCode, pCapture->m_bCtrl, pCapture->m_bShift, pCapture->m_bAlt)) {
                    m_pKeyMap->SetEntry(nAction, pCapture->m_nKeyCode, pCapture->m_bCtrl, pCapture->m_bShift,
                                        pCapture->m_bAlt);
                    Relabel(nAction);
                }
                Draw(true);
                // Closed last, after its key fields have been read, and also when the key was
                // refused, so one attempt ends the wait.
                pCapture->Close();
            }
        } else if (nId == IDC_KEY_TAB_CAMERA || nId == IDC_KEY_TAB_GROUP || nId == IDC_KEY_TAB_GENERAL) {
            ShowTab(nId);
            Draw(true);
        } else if (nId == IDOK) {
            // Saving writes the file only; another CKeyMap object keeps its bindings until it
            // loads again.
            SaveKeyMap();
            EndDialog(IDOK);
            return 1;
        } else if (nId == IDCANCEL) {
            EndDialog(IDCANCEL);
            return 1;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void RunKeyConfigScreen()
{
    CKeyConfigScreen* pScreen = new CKeyConfigScreen;
    pScreen->DoModal();
    delete pScreen;
}
