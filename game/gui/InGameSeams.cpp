#include "InGameSeams.h"

#include "Render.h"
#include "Viewport.h"

CDDWindow* g_pMinimapWindow = nullptr;

uint8_t g_bBuildingInterface = 0;
uint8_t g_bRenderingUnitIcon = 0;
