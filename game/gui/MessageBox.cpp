// Message boxes, the assertion report and the version text.
#include "MessageBox.h"

#include "ProgramVersion.h"

#include "3derr.h"
#include "ModelData.h"
#include "3dmath.h"
#include "directx.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

CDDMessageBox* g_pSharedMessageBox = nullptr;

namespace {

const char* const kCaption = "Kolvane";

void DefaultAssertAbort()
{
    // Raising SIGABRT does not promise to flush open streams, so buffered output is written out
    // first.
    std::fflush(nullptr);
    std::raise(SIGABRT);
    // Reached only when SIGABRT is ignored or its handler returns; the process still ends, with
    // code 3.
    std::_Exit(3);
}
CMessageBoxStandIn g_NoStandIn;
CMessageBoxStandIn* g_pStandIn = &g_NoStandIn;

struct BoxButton {
    const char* pszText;
    int nId;
};

// Fills one to three entries, left to right, and returns how many; the rest of out stays
// untouched. Only the low four bits choose: MB_YESNO | MB_ICONHAND (0x14) gives 4, the Yes and No
// pair. MB_OK and unlisted values get a single OK.
int ButtonsOf(UINT uType, BoxButton out[3])
{
    switch (uType & 0xF) {
    case MB_OKCANCEL:
        out[0] = {"OK", IDOK};
        out[1] = {"Cancel", IDCANCEL};
        return 2;
    case MB_ABORTRETRYIGNORE:
        out[0] = {"Abort", IDABORT};
        out[1] = {"Retry", IDRETRY};
        out[2] = {"Cancel", IDCANCEL};
        return 3;
    case MB_YESNOCANCEL:
        out[0] = {"Yes", IDYES};
        out[1] = {"No", IDNO};
        out[2] = {"Cancel", IDCANCEL};
        return 3;
    case MB_YESNO:
        out[0] = {"Yes", IDYES};
        out[1] = {"No", IDNO};
        return 2;
    case MB_RETRYCANCEL:
        out[0] = {"Retry", IDRETRY};
        out[1] = {"Cancel", IDCANCEL};
        return 2;
    default:
        out[0] = {"OK", IDOK};
        return 1;
    }
}

} // namespace

int CMessageBoxStandIn::Answer(const char*, UINT) { return 0; }
void CMessageBoxStandIn::Abort() { DefaultAssertAbort(); }
void SetMessageBoxStandIn(CMessageBoxStandIn* pStandIn) { g_pStandIn = pStandIn ? pStandIn : &g_NoStandIn; }

LRESULT CDDMessageBox::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        // OK, Cancel, Abort, Retry, Yes and No end the box; 5, IDIGNORE, is left to DefDlgProc
        // like other commands.
        if (id == 1 || id == 2 || id == 3 || id == 4 || id == 6 || id == 7) {
            EndDialog(id);
            return id;
        }
    }
    return DefDlgProc(msg, wParam, lParam);
}

void CDDMessageBox::Dismiss() { WndProc(WM_COMMAND, IDOK, 0); }

void LayoutMessageBox(CDDMessageBox* pBox, const char* pszText, const char* pszCaption, UINT uType, int W, int H)
{
    pBox->Create(W, H, pszCaption);
    pBox->m_dwFrameStyle = DDFRAME_FULL;
    const int g = 4, y = H - 37;
    BoxButton buttons[3];
    const int n = ButtonsOf(uType, buttons);
    // Buttons are 75 wide with gaps of 4. At W = 280 two buttons start at 61 and 140, and three at
    // 21, 100 and 179, where 43 / 2 is cut to 21.
    int lefts[3] = {0, 0, 0};
    if (n == 1) {
        lefts[0] = FloatToInt(static_cast<float>(W - 75) / 2.0f);
    } else if (n == 2) {
        lefts[0] = (W - 2 * g - 150) / 2;
        lefts[1] = lefts[0] + g + 75;
    } else {
        lefts[0] = (W - 3 * (g + 75)) / 2;
        lefts[1] = lefts[0] + g + 75;
        lefts[2] = lefts[1] + g + 75;
    }
    pBox->AddChild(new CDDStatic(5, 30, W - 5, H - 40, pszText, WS_VISIBLE | SS_CENTER));
    for (int i = 0; i < n; ++i)
        pBox->AddChild(new CDDButton(lefts[i], y, buttons[i].pszText, buttons[i].nId, WS_VISIBLE | BS_DEFPUSHBUTTON));
}

int RunMessageBox(const char* pszText, const char* pszCaption, UINT uType, int nWidth, int nHeight)
{
    if (const int answer = g_pStandIn->Answer(pszText, uType)) return answer;
    CDDMessageBox box;
    LayoutMessageBox(&box, pszText, pszCaption, uType, nWidth, nHeight);
    MessageBeep(uType & 0xF0);
    box.UseOwnMessageLoop();
    return box.DoModal();
}

int ShowMessageBox(HWND hOwner, UINT uType, const char* pszFormat, ...)
{
    static char s_szText[1024];
    va_list args;
    va_start(args, pszFormat);
    s_szText[0] = '\0';
    if (pszFormat)
        std::vsnprintf(s_szText, sizeof(s_szText), pszFormat, args);
    va_end(args);
    // Asked here so that a system box can be answered too; after a zero answer RunMessageBox asks
    // again with the same text.
    if (const int answer = g_pStandIn->Answer(s_szText, uType)) return answer;
    // The toolkit box needs the primary surface, font 1 and a visible owner. A null or hidden
    // owner therefore leads to the system's box, which then gets no owner.
    const bool visible = hOwner && IsWindowVisible(hOwner);
    if (g_lpPrimary && g_pDDFonts[1] && visible)
        return RunMessageBox(s_szText, kCaption, uType, 280, 180);
    return MessageBoxA(visible ? hOwner : nullptr, s_szText, kCaption, uType);
}

int RunSharedMessageBox(const char* pszText, const char* pszCaption, UINT uType, int nWidth, int nHeight)
{
    if (g_pSharedMessageBox)
        return IDOK;
    if (const int answer = g_pStandIn->Answer(pszText, uType)) return answer;
    CDDMessageBox* box = new CDDMessageBox;
    // Set before DoModal, whose message loop can lead to another call that must find the box
    // already up.
    g_pSharedMessageBox = box;
    LayoutMessageBox(box, pszText, pszCaption, uType, nWidth, nHeight);
    MessageBeep(uType & 0xF0);
    box->UseOwnMessageLoop();
    const int result = box->DoModal();
    delete box;
    g_pSharedMessageBox = nullptr;
    return result;
}

int ShowSharedMessageBox(HWND, UINT uType, const char* pszFormat, ...)
{
    static char s_szText[1024];
    va_list args;
    va_start(args, pszFormat);
    s_szText[0] = '\0';
    if (pszFormat)
        std::vsnprintf(s_szText, sizeof(s_szText), pszFormat, args);
    va_end(args);
    return RunSharedMessageBox(s_szText, kCaption, uType, 280, 180);
}

// ---- assertion report --------------------------------------------------------------------------

CDDAssertDialog::CDDAssertDialog(const char* pszText)
{
    m_bBuilt = CreateFromTemplateId(147);
    SetDlgItemText(1104, pszText);
}

LRESULT CDDAssertDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id >= 1 && id <= 4) {
            EndDialog(id);
            return id;
        }
    }
    return DefDlgProc(msg, wParam, lParam);
}

bool AssertionFailed(const char* pszExpression, const char* pszFile, int nLine)
{
    char report[1024];
    std::snprintf(report, sizeof(report), "Assertion failed!\n\n file: %s\n line: %d\n\n%s", pszFile ? pszFile : "",
                  nLine, pszExpression ? pszExpression : "");
    EngineTrace("%s(%d) : Assertion failed : %s", pszFile ? pszFile : "", nLine, pszExpression ? pszExpression : "");
    int result = 0;
    bool shown = false;
    if (g_lpDD) {
        CDDAssertDialog dialog(report);
        if (dialog.IsBuilt()) {
            MessageBeep(MB_ICONHAND);
            dialog.UseOwnMessageLoop();
            if (!(result = g_pStandIn->Answer(report, MB_ABORTRETRYIGNORE | MB_ICONHAND)))
                result = dialog.DoModal();
            shown = true;
        }
    }
    // Without a display or a built dialog, the null owner makes this the system's box. The report
    // is passed as an argument so that a percent sign in it is not read as a format.
    if (!shown)
        result = ShowMessageBox(nullptr, MB_ABORTRETRYIGNORE | MB_ICONHAND, "%s", report);
    if (result == IDCANCEL || result == IDABORT) {
        g_pStandIn->Abort();
        return false;
    }
    return result != IDRETRY;
}

// ---- the engine's reports ---------------------------------------------------------------------

int ShowEngineMessageBox(unsigned int uType, const char* pszText)
{
    return ShowMessageBox(g_hwndMain, uType, "%s", pszText ? pszText : "");
}

void ReportModelAssertion(const char* pszExpression, const char* pszSource, int nLine)
{
    // Before the toolkit runs the failed check is traced and reading goes on: no box can be
    // answered yet.
    if (!g_pDDFonts[1]) {
        EngineTrace("Assertion failed: %s (%s, %d)", pszExpression, pszSource, nLine);
        return;
    }
    AssertionFailed(pszExpression, pszSource, nLine);
}

// ---- version -----------------------------------------------------------------------------------

bool GetProgramVersion(BYTE version[4])
{
    int numbers[4] = {0, 0, 0, 0};
    GetProgramVersion(numbers);
    // The order is reversed and each number keeps only its low byte: {1, 2, 0, 300} becomes {44,
    // 0, 2, 1}, which FormatVersionText prints as v1.2.0.44.
    for (int i = 0; i < 4; ++i)
        version[i] = static_cast<BYTE>(numbers[3 - i] & 0xFF);
    return true;
}

char* FormatVersionText(char* pszBuffer, int nSize)
{
    BYTE v[4];
    GetProgramVersion(v);
    if (pszBuffer && nSize > 0)
        std::snprintf(pszBuffer, static_cast<size_t>(nSize), "v%d.%d.%d.%d", v[3], v[2], v[1], v[0]);
    return pszBuffer;
}
