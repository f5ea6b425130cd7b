#include "InGameSeams.h"

#include "Render.h"
#include "Viewport.h"

void GetMainViewRect(RECT* pRect)
{
    if (pRect) *pRect = viewport[Main_Viewport()].m_rcScreen;
}

void (*g_pfnRemoveRulesNotice)(int nWindowId) = nullptr;
