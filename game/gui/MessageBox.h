// Message boxes, the assertion report and the version text. A message box is a toolkit dialog
// while the display is up and the system's box otherwise; either way it takes the platform's
// MB_ type flags and answers with its ID result codes. The caption is the product name.
#pragma once

#include "DDDialog.h"

#include "win/windows.h"

class CDDMessageBox : public CDDDialog {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Ends the box as if OK had been pressed.
    void Dismiss();
};

class CDDAssertDialog : public CDDDialog {
public:
    explicit CDDAssertDialog(const char* pszText);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool IsBuilt() const { return m_bBuilt; }

private:
    bool m_bBuilt = false;
};

// The format is the caller's own text; player or network text goes in as an argument ("%s").
int ShowMessageBox(HWND hOwner, UINT uType, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
int RunMessageBox(const char* pszText, const char* pszCaption, UINT uType, int nWidth, int nHeight);
int ShowSharedMessageBox(HWND hIgnored, UINT uType, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
int RunSharedMessageBox(const char* pszText, const char* pszCaption, UINT uType, int nWidth, int nHeight);
extern CDDMessageBox* g_pSharedMessageBox;

// Lays the box out (title, text, buttons) without running it; RunMessageBox uses it.
void LayoutMessageBox(CDDMessageBox* pBox, const char* pszText, const char* pszCaption, UINT uType, int nWidth,
                      int nHeight);

// The report of a failed assertion: Ignore goes on (true), Debug goes on (false), Abort or
// Escape end the program with exit code 3.
bool AssertionFailed(const char* pszExpression, const char* pszFile, int nLine);

// A test that answers the boxes itself: every toolkit box (and every box of ShowMessageBox,
// whichever way it would be shown) first asks Answer, and a nonzero answer is taken at once
// without showing the box; Abort stands for the end of the program that Abort in an
// assertion report brings. By default a box is shown and Abort ends the program.
class CMessageBoxStandIn {
public:
    virtual ~CMessageBoxStandIn() = default;
    virtual int Answer(const char* pszText, UINT uType);
    virtual void Abort();
};
// The stand-in from now on; null gives the boxes and the program's end back.
void SetMessageBoxStandIn(CMessageBoxStandIn* pStandIn);

// The toolkit's boxes for the engine's reports (the program installs them at its start): the
// engine's error and question boxes, and the model readers' failed version checks, reported
// through AssertionFailed once the toolkit runs (traced before).
int ShowEngineMessageBox(unsigned int uType, const char* pszText);
void ReportModelAssertion(const char* pszExpression, const char* pszSource, int nLine);

// The version bytes as the version resource held them: version[0] is the last number.
bool GetProgramVersion(BYTE version[4]);
// "v%d.%d.%d.%d" of the program's version, first number first.
char* FormatVersionText(char* pszBuffer, int nSize);
