// The simple controls of the toolkit: static text or picture, group box, push button, single
// line edit field and the toggles (radio button, check box, push-like check button), plus the
// drawing helpers every control uses.
#pragma once

#include "DDWindow.h"

#include <string>

// Declares a family of controls that share one window base and differ mainly in how they paint and
// what they do with input. CDDStatic holds a caption or picture, CDDButton adds pressing and
// parent notification on top, and CDDToggle adds a check state to the button; CDDEdit stands
// apart, directly under CDDWindow. Geometry, text, image, fonts and style bits come from the base,
// so a constructor sets the rectangle before it loads anything sized by it.
class CDDStatic : public CDDWindow {
public:
    CDDStatic() = default;
    CDDStatic(int left, int top, int right, int bottom, const char* pszCaptionOrBitmap, uint32_t dwStyle);
    CDDStatic(const RECT* pRect, const char* pszCaptionOrBitmap, uint32_t dwStyle);
    ~CDDStatic() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "static"); }
    void DrawContents() override;

protected:
    void InitStatic(int left, int top, int right, int bottom, const char* pszCaptionOrBitmap, uint32_t dwStyle);
};

class CDDGroupBox : public CDDStatic {
public:
    CDDGroupBox(const RECT* pRect, const char* pszCaption, uint32_t dwStyle);
    void DrawContents() override;
};

// Press and Release are virtual so that a derived class can add to a state change; both run from
// BM_SETSTATE. An override of Release should call the base version, which clears the pressed bit
// and sends BN_CLICKED.
class CDDButton : public CDDStatic {
public:
    CDDButton(int x, int y, const char* pszCaptionOrBitmap, int nId, uint32_t dwStyle);
    CDDButton(int left, int top, int right, int bottom, const char* pszCaptionOrBitmap, int nId, uint32_t dwStyle);
    CDDButton(const RECT* pRect, const char* pszCaptionOrBitmap, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "button"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void OnPress(bool bDown);
    virtual void Press();
    virtual void Release();
    bool IsPressed() const { return (m_dwState & DDWS_PRESSED) != 0; }

protected:
    void Init(uint32_t dwStyle, int nId, const char* pszCaptionOrBitmap);
    void Notify(int nCode);
    bool TakesKey(WPARAM key);
};

// Caret, selection and scroll position are character indexes into the text. The text can be
// replaced without them being updated, so the editing and painting methods clamp them again before
// use.
class CDDEdit : public CDDWindow {
public:
    CDDEdit(int left, int top, int right, int bottom, const char* pszText, int nId, int nMaxLength);
    CDDEdit(const RECT* pRect, const char* pszText, int nId, int nMaxLength);
    ~CDDEdit() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "edit"); }
    void SetFocus(bool bFocus) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawContents() override;

    void SetSel(int nStart, int nEnd);
    void GetSel(int* pStart, int* pEnd) const;
    // Affects later typing only; text that is already longer is not cut.
    void SetLimitText(int nMax) { m_nMaxLength = nMax; }
    bool SetCaret(int nPos);
    int GetInsertMode() const { return m_bInsert; }
    int InsertChar(int ch);
    bool DeleteChar(int nPos);
    int GetCaret() const { return m_nCaret; }
    int GetSelStart() const { return m_nSelStart; }
    int GetSelEnd() const { return m_nSelEnd; }
    // A password field: every character is drawn as '*'.
    void SetMasked(bool bMasked) { m_bMasked = bMasked; }

    // A position between characters, from 0 to the text length.
    int32_t m_nCaret = 0;
    // The selection covers start up to but not including end; equal values mean none. It is kept
    // apart from the caret, which can move without it.
    int32_t m_nSelStart = 0;
    int32_t m_nSelEnd = 0;
    // Pixel offsets of the two selection ends from the start of the text, without the margin or
    // the scrolled-off part. They go stale when the indexes change, until they are measured again.
    int32_t m_nSelStartX = 0;
    int32_t m_nSelEndX = 0;
    // Index of the first character drawn; DrawContents adjusts it to keep the caret in view.
    int32_t m_nFirstVisible = 0;
    // 1 inserts, 0 overwrites; VK_INSERT flips it.
    int32_t m_bInsert = 1;
    int32_t m_bMouseSelect = 0;
    int32_t m_nMaxLength = 0;
    bool m_bMasked = false;

private:
    void Init(const char* pszText, int nId, int nMaxLength);
    int TextLength() const;
    std::string ShownText() const;
    int MeasureRange(int nFrom, int nTo);
    void MeasureSelection();
    int CharFromPixel(int x, bool bEnd);
    void ReplaceText(const std::string& text);
    void ClampSelection();
    void Changed();
};

// The edit field that last took the focus.
extern CDDEdit* g_pFocusEdit;
bool IsEditFocused();

// Abstract, since IsKindOf is pure: each concrete toggle supplies its own type name.
class CDDToggle : public CDDButton {
public:
    CDDToggle(int left, int top, int right, int bottom, const char* pszCaption, int nId, const char* pszBitmap);
    CDDToggle(const RECT* pRect, const char* pszCaption, int nId, const char* pszBitmap);
    bool IsKindOf(const char* pszTypeName) const override = 0;
    void DrawContents() override;
    void Release() override;
    // Only stores the value: no redraw is asked for and the parent is not told.
    virtual void SetCheck(int nCheck) { m_nCheck = nCheck; }
    int GetCheck() const { return m_nCheck; }
    void SetBitmap(const char* pszBitmap, int nCellWidth, int nCellHeight);

    int32_t m_nCheck = 0;
    // Size of one cell in the row of five, not of the whole bitmap. It stays 0 until SetBitmap
    // runs.
    int32_t m_nCellWidth = 0;
    int32_t m_nCellHeight = 0;
};

// Set one of these before creating a radio button or check box to give that control another
// bitmap. Constructing the control uses the hook up and restores the default.
extern DDPartFn g_pfnRadioPart;
extern DDPartFn g_pfnCheckPart;
void GetDefaultRadioPart(DDPartInfo* pInfo);
void GetDefaultCheckPart(DDPartInfo* pInfo);

class CDDRadioButton : public CDDToggle {
public:
    CDDRadioButton(int left, int top, int right, int bottom, const char* pszCaption, int nId);
    CDDRadioButton(const RECT* pRect, const char* pszCaption, int nId);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "radio"); }
};

class CDDCheckBox : public CDDToggle {
public:
    CDDCheckBox(int left, int top, int right, int bottom, const char* pszCaption, int nId);
    CDDCheckBox(const RECT* pRect, const char* pszCaption, int nId);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "check"); }
};

// Looks like a push button that stays down while checked. It answers to the same type name as
// CDDCheckBox, so IsKindOf cannot tell them apart.
class CDDCheckButton : public CDDToggle {
public:
    CDDCheckButton(int left, int top, int right, int bottom, const char* pszCaptionOrBitmap, int nId, uint32_t dwStyle);
    CDDCheckButton(const RECT* pRect, const char* pszCaptionOrBitmap, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "check"); }
    void DrawBackground() override;
    void DrawContents() override;

private:
    void InitCheckButton(const char* pszCaptionOrBitmap, uint32_t dwStyle);
};

// ---- drawing helpers ---------------------------------------------------------------------------
void Draw3DFrame(CSurface* pSurface, RECT r, bool bSunken, bool bDouble);
void DrawBox(CSurface* pSurface, int x1, int y1, int x2, int y2, COLORREF color);
void FillRectPixel(CSurface* pSurface, const RECT* pRect, DWORD dwValue);
void DrawWindowText(CSurface* pSurface, CBitmapFont* pFont, const char* pszText, RECT* pRect, uint32_t dwFlags);
void DrawLine(HDC hdc, int x1, int y1, int x2, int y2);
