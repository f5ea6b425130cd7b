/*
 * Tests the installed hooks one at a time in a fixed order and names the first null one, so a
 * later gap shows only after the earlier ones are filled.
 */
#include "GameHooks.h"

#include "InputDispatcher.h"
#include "Render.h"
#include "directx.h"

const char* MissingGameHook()
{
    if (!GetErrorMessageBox()) return "the engine's message box";
    if (!GetModelAssertionHook()) return "the model readers' assertion report";
    if (!g_pfnDrawEffectLists) return "the render's effects pass";
    if (!g_pfnFitMainWindow) return "the main window's client area";
    if (!g_InputDispatcher.m_pfnFallback) return "the keyboard's handler";
    return nullptr;
}
