#include "InGameSeams.h"

#include "InterfaceWindow.h"

#include "Render.h"
#include "Viewport.h"

CDDWindow* g_pMinimapWindow = nullptr;

bool GetShownMapWindowRect(RECT* pRect)
{
    CDDWindow* pMap = g_pMinimapWindow;
    if (!pMap || !pMap->IsVisible()) return false;
    // A panel that is visible but not shown is not on the screen for the player.
    if (pMap->IsKindOf("InterfaceWindow") && !static_cast<InterfaceWindow*>(pMap)->IsShown()) return false;
    *pRect = pMap->GetScreenRect();
    return true;
}

uint8_t g_bBuildingInterface = 0;
uint8_t g_bRenderingUnitIcon = 0;
