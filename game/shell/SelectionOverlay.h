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

// What the preview and the box ask of the player's selection box and of the unit icons, the
// top-down map and the markers. The game's answers come from their owners (the selection box
// of the input and the in-game interface); a test that draws a box without them stands its own
// source in, overriding what it needs.
class CSelectionSource {
public:
    virtual ~CSelectionSource() = default;
    virtual bool IsAltPending();
    // The box being dragged (screen pixels) and whether it lies in the other view than the main one.
    virtual bool GetBox(RECT* pRect, bool* pbOtherView);
    virtual bool IsRightDrag();
    // The hovered object of the icon displays (0 the first, 1 the second).
    virtual uint16_t HoveredObject(int nWhich);
    // Objects whose icons overlap the box; on the top-down map; picked in 3D (at most 200 taken).
    virtual void ObjectsInIconRect(const RECT* pRect, std::vector<uint16_t>* pOut);
    virtual bool TopDownMapShown();
    virtual void UnitsOnTopDownMap(const RECT* pRect, std::vector<uint16_t>* pOut);
    virtual void PickObjectsInBox(const RECT* pRect, std::vector<uint16_t>* pOut);
    virtual void DrawSelectionMarkers(IDirect3DDevice3* pDevice, uint16_t oi, int nFlag, float fValue);
};
// The source from now on; null gives the game's own back.
void SetSelectionSource(CSelectionSource* pSource);
CSelectionSource& SelectionSource();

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
