#pragma once
// The selection box over a 3D view: markers on the units the box would select (or the
// unit under the cursor) and the translucent box with drifting, tinted corner colours.

#include "win/d3d.h"
#include "win/windows.h"

#include <cstdint>
#include <vector>

struct SineWaveSet;

extern uint8_t g_bBoxHasForeign;
extern uint8_t g_bBoxHasOwn;
extern uint8_t g_bMarkerTextureFilled;

// What the preview and the box need of the player's input, the icon display, picking and
// the object table. Their owners install them; without them nothing is drawn.
struct SelectionHooks {
    bool (*pfnIsAltPending)() = nullptr;
    // Whether the frame draws the preview; without it the camera controller's rule holds
    // (not in mode 1, no Ctrl key down).
    bool (*pfnPreviewAllowed)() = nullptr;
    // The box being dragged (screen pixels) and whether it lies in the other view than the main one.
    bool (*pfnGetBox)(RECT* pRect, bool* pbOtherView) = nullptr;
    bool (*pfnIsRightDrag)() = nullptr;
    // The hovered object index of the icon display (0 the first, 1 the second).
    uint16_t (*pfnHoveredObject)(int nWhich) = nullptr;
    // Objects whose icons overlap the box; on the top-down map; picked in 3D (at most 200).
    void (*pfnObjectsInIconRect)(const RECT* pRect, std::vector<uint16_t>* pOut) = nullptr;
    bool (*pfnTopDownMapShown)() = nullptr;
    void (*pfnUnitsOnTopDownMap)(const RECT* pRect, std::vector<uint16_t>* pOut) = nullptr;
    void (*pfnPickObjectsInBox)(const RECT* pRect, std::vector<uint16_t>* pOut) = nullptr;
    bool (*pfnIsValidObject)(uint16_t oi) = nullptr;
    bool (*pfnIsLocalPlayersObject)(uint16_t oi) = nullptr;
    void (*pfnDrawSelectionMarkers)(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue) = nullptr;
};
extern SelectionHooks g_SelectionHooks;

// Forgets the corner colour curves and the filled marker texture: the next box makes them
// anew from the presentation generator.
void ResetSelectionOverlay();

// One corner's colour from its three wave sets at time t, with the tints of the box.
uint32_t SelectionCornerColour(const SineWaveSet* pSets, float t, bool bOwn, bool bForeign);

void DrawSelectionPreview(IDirect3DDevice3* pDevice, int nLeft, int nTop, int nRight, int nBottom);
void DrawSelectionBoxOverlay(IDirect3DDevice3* pDevice);
// Draws into the engine viewport of the view that holds the box: 2 for the other view than
// the main one, else 0.
void DrawSelectionRect(IDirect3DDevice3* pDevice, int nLeft, int nRight, int nTop, int nBottom,
                       const uint32_t adwColours[4], IDirect3DTexture2* pTexture, bool bOtherView);
