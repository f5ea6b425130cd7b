// The key configuration screen: every key action is a radio button labelled with its name
// and binding; clicking one and pressing a key (with any of Ctrl, Shift and Alt) binds that
// combination to it, unless the combination is already in use. The screen edits its own
// copy of the key map, which OK writes back and Back forgets.
#pragma once

#include "gui/MenuScreen.h"

#include "input/KeyMap.h"

#include <memory>

enum : int {
    IDC_KEY_ACTION_FIRST = 1000,   // 1000 + action
    IDC_KEY_ACTION_LAST = 1088,
    IDC_KEY_CAPTURE = 1108,
    IDC_KEY_TAB_CAMERA = 1150,
    IDC_KEY_TAB_GROUP = 1151,
    IDC_KEY_TAB_GENERAL = 1152,
};

// A 1 x 1 transparent child that exists while a key is awaited: it takes the screen's key
// messages and reports the key with its modifiers on the key's release.
class CKeyCaptureWnd : public CDDWindow {
public:
    CKeyCaptureWnd();
    bool IsKindOf(const char* pszTypeName) const override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    uint8_t m_nKeyCode = 0;
    int m_nVirtualKey = 0;
    bool m_bCtrl = false;
    bool m_bAlt = false;
    bool m_bShift = false;
    bool m_bAcceptLoneModifiers = false;
};

class CKeyConfigScreen : public CMenuScreen {
public:
    CKeyConfigScreen();
    ~CKeyConfigScreen() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void RefreshLabels();
    virtual void SaveKeyMap();

    // The tab whose buttons show, and the action button clicked last.
    int m_nCurrentTab = IDC_KEY_TAB_GENERAL;
    int m_nCurrentAction = 0;
    std::unique_ptr<CKeyMap> m_pKeyMap;

private:
    void ShowTab(int nTab);
    void Relabel(int nAction);
    CKeyCaptureWnd* FindCapture() const;
};

// Builds the screen, runs it and destroys it.
void RunKeyConfigScreen();
// The tab (1150..1152) an action's button sits on, 0 for none (action 80).
int KeyConfigTabOf(int nAction);
