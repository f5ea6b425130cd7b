#include "InGameSeams.h"

#include "Render.h"
#include "Viewport.h"

void GetMainViewRect(RECT* pRect)
{
    if (pRect) *pRect = viewport[Main_Viewport()].m_rcScreen;
}

void SetMainViewRect(const RECT* pRect)
{
    if (!pRect) return;
    viewport[Main_Viewport()].SetRect(pRect->left, pRect->top, pRect->right - pRect->left,
                                      pRect->bottom - pRect->top);
}

CDDWindow* g_pMinimapWindow = nullptr;

uint8_t g_bBuildingInterface = 0;
uint8_t g_bRenderingUnitIcon = 0;
