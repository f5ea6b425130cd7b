// The frame driver: InitRender and DoneRender set up and free what every frame needs;
// RenderFrame renders every active viewport inside one Direct3D scene when any of them
// has something new to show; PresentFrame brings the back buffer to the screen.
#pragma once

#include "3dmath.h"
#include "MaterialDesc.h"
#include "RenderStates.h"

#include "win/d3d.h"

#include <cstdint>
#include <vector>

class C3DObject;

// The viewports' background material: its diffuse colour is what viewports clear to.
class CBackground {
public:
    virtual ~CBackground();
    virtual void Create();
    virtual void Release();
    virtual void SetColour(DWORD dwColour);
    virtual void Draw() { m_bColourChanged = 0; }
    DWORD GetColour() const { return m_Desc.m_dwColour; }

    CMaterialDesc m_Desc;
    IDirect3DMaterial* m_pMaterial = nullptr;
    D3DMATERIALHANDLE m_hMaterial = 0;
    uint32_t m_bColourChanged = 0;
};

extern CBackground* g_pBackground;
extern CRenderSettings g_RenderSettings;
extern C3DMatrix g_mIdentity;
extern std::vector<C3DObject*> g_DeadObjects;
// Set while the main and the second 3D view have exchanged their viewports (0 and 2).
extern uint8_t g_bViewsSwapped;

int InitRender();
void DoneRender();
int RenderFrame(DWORD dwTime);
// A frame left undrawn where nobody looks at it (headless): what RenderFrame does besides
// drawing. The dead objects go, and the frame counts in the measured frame rate (which the
// detail and the effects go by) as a drawn one does.
void SkipFrame(DWORD dwTime);
int PresentFrame();
int SetBackgroundMaterialColour(DWORD dwColour);
int Main_Viewport();
int GetSecondViewIndex();
void DeleteQueuedObjects();

// Seam to the visual effects: their pass draws after viewport 0 (nothing without one).
typedef void (*EffectsPassFn)(IDirect3DDevice3* pDevice);
extern EffectsPassFn g_pfnDrawEffectLists;
