/*
 * Checks web addresses and passes them to a replaceable opener or to the platform's browser, and
 * offers a text line that does so on a click. Every opening goes through OpenWebPage, which tests
 * the address before choosing who receives it. The line keeps its own copy of the address, and an
 * empty copy is refused by that same test.
 */
#include "Hyperlink.h"

#include "MenuScreen.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "ShellServices.h"

#include "win/platform.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Not owned: whoever sets it must keep it alive until it is replaced or set to null.
CWebPageOpener* g_pOpener = nullptr;

} // namespace

void SetWebPageOpener(CWebPageOpener* pOpener) { g_pOpener = pOpener; }

bool IsWebAddress(const char* pszAddress)
{
    if (!pszAddress)
        return false;
    size_t nScheme = 0;
    if (strncasecmp(pszAddress, "http://", 7) == 0)
        nScheme = 7;
    else if (strncasecmp(pszAddress, "https://", 8) == 0)
        nScheme = 8;
    else
        return false;
    const unsigned char first = static_cast<unsigned char>(pszAddress[nScheme]);
    if (first == 0 || first == '/' || first == '\\')
        return false;
    for (const char* p = pszAddress; *p; ++p) {
        // Unsigned, because with a signed char the bytes from 0x80 up would be negative and would
        // be refused as control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7F)
            return false;
    }
    return true;
}

bool OpenWebPage(const char* pszAddress)
{
    if (!IsWebAddress(pszAddress)) {
        // The trace prints at most 127 characters of the refused text, and null prints as empty.
        EngineTrace("Not opening \"%.127s\": only http and https addresses are opened", pszAddress ? pszAddress : "");
        return false;
    }
    // Asked after the check, so a replacement opener sees only addresses that passed it.
    if (g_pOpener) return g_pOpener->Open(pszAddress);
    // Without a window there is no browser to show the page in: the address is recorded.
    if (GetPlatformOptions().backend == PlatformBackend::Headless) {
        EngineTrace("Web page to open: %s", pszAddress);
        return true;
    }
    return PlatformOpenWebAddress(pszAddress);
}

CHyperlinkLine::CHyperlinkLine(CDDWindow* pParent, int y, const char* pszText, const char* pszAddress)
    : CDDStatic(0, y, g_nScreenWidth, y + 24, pszText, WS_VISIBLE | SS_CENTER)
{
    SetColors(COLORREF(-1), COLORREF(-1));
    SetFonts(GetMenuFont(4), nullptr);
    SetId(-1);
    // A cut address would lead somewhere else: one that does not fit is dropped.
    if (pszAddress && std::strlen(pszAddress) < sizeof(m_szAddress))
        std::snprintf(m_szAddress, sizeof(m_szAddress), "%s", pszAddress);
    else if (pszAddress)
        EngineTrace("The link address is longer than %d characters and is not kept", int(sizeof(m_szAddress) - 1));
    // The member starts out empty, so a missing or dropped address leaves the line without a
    // tooltip.
    if (m_szAddress[0])
        SetToolTipText(m_szAddress);
    if (pParent)
        pParent->AddChild(this);
}

LRESULT CHyperlinkLine::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        SetGameCursor(32);
        return 1;
    case WM_LBUTTONDOWN: {
        // The parent may change the line when it hears of the click: the address is copied first.
        char szAddress[sizeof(m_szAddress)];
        std::memcpy(szAddress, m_szAddress, sizeof(szAddress));
        // The parent hears of the click as an ordinary command. The id -1 is cut to 16 bits and
        // arrives as 0xFFFF with a zero notification code, so the parent has to tell lines apart
        // by lParam.
        if (m_pParent)
            DDSendMessage(m_pParent, WM_COMMAND, WPARAM(uint32_t(m_nId) & 0xFFFF), reinterpret_cast<LPARAM>(this));
        OpenWebPage(szAddress);
        return 1;
    }
    default:
        return CDDStatic::WndProc(msg, wParam, lParam);
    }
}
