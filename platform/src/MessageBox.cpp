// Message boxes: a real box in the window backend; headless, the answer the input
// script gives or the box's default button. Every box is traced.
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "win/platform.h"

#include <vector>

using namespace kv;

namespace {

// The order within each list matters: MessageBoxA picks the default button by its position here,
// so the identifiers stand as the box shows them from left to right. An unknown type becomes a
// plain OK box, so the list is never empty and its first entry can be used without a check.
std::vector<int> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

const char* AnswerName(int answer)
{
    switch (answer) {
    case IDOK: return "IDOK";
    case IDCANCEL: return "IDCANCEL";
    case IDABORT: return "IDABORT";
    case IDRETRY: return "IDRETRY";
    case IDIGNORE: return "IDIGNORE";
    case IDYES: return "IDYES";
    case IDNO: return "IDNO";
    default: return "?";
    }
}

} // namespace

int MessageBoxA(HWND, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    std::string text = lpText ? lpText : "";
    std::string caption = lpCaption ? lpCaption : "Error";
    std::vector<int> buttons = ButtonsOf(uType);
    size_t defaultIndex = (uType & MB_DEFMASK) >> 8;
    // The default-button bits hold a position counted from zero: MB_YESNO with MB_DEFBUTTON2
    // (0x100) gives 1, hence IDNO. A position past the last button falls back to the first.
    int fallback = buttons[defaultIndex < buttons.size() ? defaultIndex : 0];

    int answer = 0;
    const char* how = "shown";
    if (!Backend().ShowMessageBox(text, caption, uType, &answer)) {
        // Let answers that are due now arrive first.
        PlatformPumpEvents();
        int scripted = TakeScriptedAnswer();
        bool fits = false;
        // The caller may handle only the answers its box offers, so IDYES scripted for an OK box
        // is not passed on; the default is returned and the note says why.
        for (int b : buttons) fits = fits || b == scripted;
        if (scripted && fits) {
            answer = scripted;
            how = "scripted";
        } else {
            answer = fallback;
            how = scripted ? "default (the scripted answer is not a button of this box)" : "default";
        }
    }
    Note("message box \"%s\": %s -> %s (%s)", caption.c_str(), text.c_str(), AnswerName(answer), how);
    return answer;
}

BOOL MessageBeep(UINT uType)
{
    Trace("beep %#x", uType);
    return TRUE;
}
