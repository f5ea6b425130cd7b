// TEMPORARY stand-ins for the shell services the toolkit relies on (declared in
// shell/ShellState.h), so the toolkit links and its tests run before the shell's own
// definitions exist. Delete this file when the shell defines them.
#include "DDDialog.h"
#include "ScreenBlits.h"
#include "shell/ShellState.h"

#include "directx.h"

BOOL g_bQuitProgram = FALSE;
BOOL g_bAppActive = TRUE;
uint8_t g_bScreenReady = 1;

namespace {
int g_nGameCursor = 0;
}

void RunMessageLoop(BOOL* pbQuit, CDDWindow** ppWindow)
{
    while (!*pbQuit && !g_bQuitProgram) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                g_bQuitProgram = TRUE;
                break;
            }
            TranslateMessage(&msg);
            CDDWindow* window = ppWindow ? *ppWindow : nullptr;
            if (!window || !window->HandleMessage(msg.message, msg.wParam, msg.lParam))
                DispatchMessageA(&msg);
            if (msg.message == WM_PAINT && window)
                window->Draw(true);
        } else if (CDDDialog* dialog = dynamic_cast<CDDDialog*>(ppWindow ? *ppWindow : nullptr)) {
            dialog->OnIdle();
        }
    }
}

HRESULT UpdateScreen()
{
    if (!g_bScreenReady)
        return 0;
    HRESULT hr = RunScreenBlits() ? DD_OK : E_FAIL;
    if (g_bUseFlip && g_lpPrimary)
        g_lpPrimary->Flip(nullptr, DDFLIP_WAIT);
    if (!ReplayScreenBlits())
        hr = E_FAIL;
    return hr;
}

void SetGameCursor(int nCursor) { g_nGameCursor = nCursor; }

bool IsNetMenuActive() { return false; }
