// The panels of the in-game interface: shown and hidden without being destroyed, drawn only in
// the per-frame update; the right-hand tool windows that narrow the main 3D view; and the bar of
// toggle buttons below the view that show and hide the panels.
#pragma once

#include "GameDialog.h"

#include <cstdint>

// Panel flags (m_dwPanelFlags).
enum : uint32_t {
    IWF_SHOWN = 0x1,
    IWF_REDRAW = 0x2,
    IWF_REDRAWBACK = 0x4,
    IWF_INPARENT = 0x8,
    IWF_SETSVISIBLE = 0x10,
};

// The id of the right-hand panel that a tool window hides before it shows itself.
constexpr int kRightPanelId = 9020;
// The interface button of the exit panel.
constexpr int kExitPanelButtonId = 6018;

class InterfaceWindow : public CGameDialog {
public:
    InterfaceWindow();
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "InterfaceWindow"); }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(bool bErase) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
    virtual void SetSize(int nWidth, int nHeight);
    virtual void Hide();
    virtual void Show();
    virtual void Refresh() {}

    void Init(int nWidth, int nHeight, int nId, int nButtonId);
    bool IsShown() const { return (m_dwPanelFlags & IWF_SHOWN) != 0; }

    uint32_t m_dwPanelFlags = 0;
    int32_t m_nButtonId = -1;
};

// The window as an interface window when it is one by its kind (IsKindOf("InterfaceWindow")),
// else null. A window's kinds are its class's: the window keeps the answer once asked.
InterfaceWindow* AsInterfaceWindow(CDDWindow* pWindow);

// Calls Refresh on every interface window of the tree, each window before its children.
void UpdateInterfaceWindows(CDDWindow* pRoot);

// Whether the frame that the panels' per-frame update belongs to is shown (it is unless the
// main loop says otherwise). In a frame that is not, a panel does what its update does but
// leaves its redraw and its blit to the screen for the next frame that is.
void SetPanelFrameShown(bool bShown);
// Whether the windows' places are worked out in this frame. A frame that is not shown, where
// no input reaches the windows before the next one that is, leaves them for that frame: only
// its picture and a click read them, and each place follows from what the windows show then.
void SetPanelLayoutDue(bool bDue);
bool IsPanelLayoutDue();

class CModelPreviewWnd;

class InterfaceToolWindow : public InterfaceWindow {
public:
    void Hide() override;
    void Show() override;
    void Refresh() override;
    // 168 x 324 at the right edge of the screen.
    void CreateRightPanel(int nId, int nButtonId);
    // A 160 x 93 model preview 215 pixels below the top of the client area; the window becomes
    // colour-keyed so that the preview shows the 3D view behind it. Replaces an earlier preview.
    void CreateModelPreview(bool bActivate);
    void DestroyModelPreview();
    CModelPreviewWnd* GetModelPreview() const { return m_pModelPreview; }

    CModelPreviewWnd* m_pModelPreview = nullptr;
};

class InterfaceBtn : public CDDWindow {
public:
    InterfaceBtn(const char* pszBitmap, const void* pUnused, int nId, int nLinkedId, int nGroup);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "InterfaceBtn"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void Release();
    virtual void Press();

    void Toggle();
    InterfaceWindow* GetLinkedWindow();
    bool IsPressed() const { return (m_dwButtonState & 1) != 0; }
    int GetGroup() const { return m_nGroup; }

    int32_t m_nLinkedId = -1;
    int32_t m_nGroup = 0;
    uint32_t m_dwButtonState = 0;
};

class ButtonBar : public CGameDialog {
public:
    ButtonBar();
    ~ButtonBar() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "ButtonBar"); }
    CDDWindow* AddChild(CDDWindow* pChild) override;
    CDDWindow* RemoveChild(CDDWindow* pChild) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SortButtons();
    void DisableAllExcept(int nId);
    void EnableAll();
    InterfaceBtn* FindFirstInGroup(int nGroup);
    InterfaceBtn* FindPressedInGroup(int nGroup);
};

extern ButtonBar* g_pButtonBar;
