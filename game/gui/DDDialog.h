// The toolkit's dialog: a window that can be framed with the frame-style bitmaps, built from
// one of the program's dialog templates and run modally (its own message loop, the program's
// main loop, or as a child of an owner). Its window procedure gives the keyboard behaviour of
// dialogs: Tab moves the focus, Enter clicks the default button, Escape cancels, Alt with a
// letter jumps to the control with that accelerator.
#pragma once

#include "DDControls.h"

#include "surface.h"

// Frame style word bits (m_dwFrameStyle); the low 16 bits index g_FrameStyles.
enum : uint32_t {
    DDFRAME_LEFT = 0x10000000,
    DDFRAME_RIGHT = 0x20000000,
    DDFRAME_TOP = 0x40000000,
    DDFRAME_BOTTOM = 0x80000000,
    DDFRAME_CENTRE = 0x01000000,
    DDFRAME_FULL = 0xF1000000,
};

class CDDDialog : public CDDWindow {
public:
    CDDDialog();
    ~CDDDialog() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "dialog"); }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(bool bErase) override;
    void DrawBackground() override;
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override { return DefDlgProc(msg, wParam, lParam); }
    virtual void OnIdle() {}
    virtual CDDWindow* CreateControl(int nId, const char* pszClassName, const char* pszText, const RECT* pRect,
                                     uint32_t dwStyle, uint32_t dwExStyle, HWND hControl);

    void Create(int nWidth, int nHeight, const char* pszTitle);
    // Each returns false (and traces why) when the template is missing; the dialog then stays empty.
    bool CreateFromTemplate(const char* pszTemplateName);
    bool CreateFromTemplateId(int nId);
    bool CreateFromTemplateFramed(const char* pszTemplateName);
    void SetTitle(const char* pszText);
    POINT GetFrameOffset() const;

    int DoModal();
    void EndDialog(int nResult) { m_nResult = nResult; }
    void UseOwnMessageLoop() { m_dwState |= DDWS_OWNLOOP; }
    void SetOwner(CDDWindow* pOwner);
    int GetResult() const { return m_nResult; }
    int GetDefId() const { return m_nDefId; }
    CDDDialog* GetModalChild() const { return m_pModalChild; }

    virtual LRESULT DefDlgProc(UINT msg, WPARAM wParam, LPARAM lParam);

    CDDWindow* GetDlgItem(int nId) { return FindChild(nId); }
    int GetDlgItemInt(int nId);
    CDDWindow* SetDlgItemInt(int nId, int nValue);
    void SetDlgItemText(int nId, const char* pszText);
    char* GetDlgItemText(int nId, char* pszBuffer, int nSize);
    LRESULT SendDlgItemMessage(int nId, UINT msg, WPARAM wParam, LPARAM lParam);
    bool CheckRadioButton(int nFirstId, int nLastId, int nCheckedId);
    void CheckDlgButton(int nId, int nState);
    int IsDlgButtonChecked(int nId);
    CDDWindow* GetNextTabItem(CDDWindow* pFrom, bool bBackwards);
    // Sets the choice of a combo button anywhere below the dialog.
    static void SetDlgItemCurSel(CDDDialog* pDialog, int nId, int nChoice, bool bRedraw);

    int32_t m_nResult = 0;
    int32_t m_nDefId = 1;
    CDDWindow* m_pOwner = nullptr;
    CDDDialog* m_pModalChild = nullptr;
    CRestorableSurface m_BackSave;
    uint32_t m_dwFrameStyle = 0;

protected:
    // The height of the dropped list of the template control being made (combo boxes).
    int32_t m_nDroppedHeight = 0;
    bool BuildFromTemplate(const struct DDDialogTemplate* pTemplate, const char* pszWhich);
    void RunOwnLoop();
    void RunMainLoop();
    void RunChildModal();
};

// Copies the rectangle of one surface onto another in tiles of the source rectangle's size.
void TileBlt(CSurface* pDest, CSurface* pSource, const RECT& destRect, const RECT& sourceRect);
