// A line of text across the screen that opens a web address when clicked (the lobby's
// download link), and the opening of web pages itself: only absolute http and https
// addresses go to the browser, as one argument, never through a shell.
#pragma once

#include "DDControls.h"

class CHyperlinkLine : public CDDStatic {
public:
    // Adds a line 24 high across the screen at y to the parent, showing the text. An
    // address of 128 characters or more is not kept (the line then opens nothing).
    CHyperlinkLine(CDDWindow* pParent, int y, const char* pszText, const char* pszAddress);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    const char* Address() const { return m_szAddress; }

    char m_szAddress[128] = {};
};

// True for an address the browser may be given: "http://" or "https://" (any case) with a
// host after it, and no spaces or control characters.
bool IsWebAddress(const char* pszAddress);
// Opens the address in the web browser; false (with a trace) for anything else.
bool OpenWebPage(const char* pszAddress);
// What opens a page in place of the platform's browser (a test); true when it was opened.
class CWebPageOpener {
public:
    virtual ~CWebPageOpener() = default;
    virtual bool Open(const char* pszAddress) = 0;
};
// The opener from now on; null puts the platform's browser back.
void SetWebPageOpener(CWebPageOpener* pOpener);
