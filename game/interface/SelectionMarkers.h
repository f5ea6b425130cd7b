// The markers of selected units over the 3D view: a shimmering band about the body, red to
// green with the health (style 0), and a forward-pointing triangle (style 1) for the units a
// drag is about to select and those the camera follows; a selected transporter of the local
// player also shows the lines of its route. The renderer hands each marked object to
// CollectMarkedObject while its world matrix is current; the frame draws the records after
// the scene.
#pragma once

#include "3dmath.h"
#include "win/d3d.h"

#include <cstdint>
#include <vector>

class C3DObject;
class CGameObject;

struct MarkerRecord {
    CGameObject* pObject = nullptr;
    C3DMatrix mWorld;
};

extern std::vector<MarkerRecord> g_MarkerRecords;

// The render callback: records the node's object with the device's world matrix (nothing for a
// node that is no live object).
void CollectMarkedObject(C3DObject* pNode);

// Draws one record's markers; 0 when its object is no longer alive.
int DrawSelectionMarkers(IDirect3DDevice3* pDevice, const MarkerRecord* pRecord, int nStyle, float fAlpha);
// A record of the object's own world matrix.
MarkerRecord MarkerRecordOf(CGameObject* pObject);
// The frame's records drawn (style 0, alpha 1) and emptied.
void DrawCollectedMarkers(IDirect3DDevice3* pDevice);

// The shape of a marker in object space: 12 vertices for style 0, 9 for style 1.
struct MarkerShape {
    Vec3 v[12];
    int nVertices = 0;
    float a = 0.0f, b = 0.0f, c = 0.0f;   // the heights of the lower, upper and middle rings
};
MarkerShape BuildMarkerShape(const Vec3& lo, const Vec3& hi, uint32_t dwType, int nStyle);

// The base colour (hue in degrees, saturation, value) of a marker: by the health ratio for
// style 0; for style 1 the highlight's colour (brighter while the camera follows), or the
// colour of an own armed unit's fire mode (0 red, 1 green, 2 blue, 3 yellow; -1 none).
void MarkerBaseColour(float afHsv[3], int nStyle, float fHealth, bool bFollow, int nFireMode);
// The shimmer's reach: 0.05 at full health to 0.35 near death.
float MarkerShimmer(float fHealth);
// Whether the outline is drawn: with line antialiasing for style 0; for either style when the
// object is far (beyond 450, beyond 1500 for a structure).
bool MarkerOutlineWanted(bool bAntialias, int nStyle, float fDistance, bool bStructure);
// The route a transporter shows: the trip it drives, else its standing route (0xFFFF none).
void TransporterRouteEnds(CGameObject* pTransporter, uint16_t* poiSource, uint16_t* poiDestination);

// The noise and the line capability are made again on the next marker (a new device).
void ResetSelectionMarkers();
// Whether the markers' shimmer has been drawn from the presentation generator (by the first
// marker drawn since the last reset).
bool SelectionMarkerShimmerMade();
