// The sky: a backdrop behind the scene and layers of clouds drifting over the landscape.
//
// The sky's own texture (SetTexture) is the backdrop: the sky from the zenith (the picture's
// top row) down to the horizon (its bottom row), wrapping sideways. It is drawn first in a
// view whose root holds the sky, over the part of the view above the horizon: each point
// gets the picture's row for the height of its view ray above the horizon (the square root
// of its share of a quarter turn) and a column for the ray's heading, so the sky turns and
// tilts with the camera. Low down it fades into the background colour (through the fog of
// its vertices), so that at the horizon the sky meets the cleared background and the
// fogged ground exactly.
//
// The clouds: an alpha-blended atlas of 4 x 4 cloud cells ("CLOUDS.BMP") and CSkyCloud
// children, flat textured squares at a fixed height that cross the area in +z along a
// straight track and are deleted when they arrive. Clouds far from the viewer move but are
// not drawn.
#pragma once

#include "3DObject.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "MaterialStates.h"
#include "Spline.h"

#include "win/d3d.h"

#include <cstdint>
#include <vector>

struct CCloudKind {
    float fHeight = 0.0f;
    float fSpeed = 0.0f;
    uint32_t dwInterval = 0;
    uint32_t dwLastSpawn = 0;
    float fWidth = 0.0f;
    float fDepth = 0.0f;
};

class CSkyCloud : public C3DObject {
public:
    int Animate(DWORD dwNow) override;
    int Render() override;
    void Build(const float size[2], const float uv0[2], const float uv1[2]);
    bool HasArrived() const;

    float m_fWidth = 0.0f;
    float m_fDepth = 0.0f;
    CSpline m_Track;
    std::vector<D3DVERTEX> m_Vertices;
    std::vector<WORD> m_Indices;
};

struct CViewport;

// One corner of the backdrop's grid: its place on the screen, its band texture coordinates
// and how much of the band shows there (0: only the background colour, 255: only the band).
struct CSkyBackdropVertex {
    float x = 0.0f, y = 0.0f;
    float u = 0.0f, v = 0.0f;
    uint32_t nBand = 0;
    float fElevation = 0.0f;   // radians above the horizon
};

class CSky : public C3DObject {
public:
    static constexpr int kMaxKinds = 5;
    // The backdrop's grid over a view: cells across and down.
    static constexpr int kBackdropColumns = 8;
    static constexpr int kBackdropRows = 8;
    // The band wraps this many times round the horizon.
    static constexpr int kBandRepeats = 4;
    // The rise (radians) above the horizon over which the band fades in from the background.
    static constexpr float kHazeRise = 0.20f;

    CSky();
    ~CSky() override;
    int Animate(DWORD dwNow) override;
    int Render() override;

    // The backdrop's picture; the clouds' atlas comes with it.
    void SetTexture(const char* pszName);
    // The cloud area from a landscape node's box, widened by the fog start.
    void SetBounds(const C3DObject* pLandscape);
    // Adds a kind and seeds the area with its clouds already under way. A kind beyond
    // the fifth, or one whose speed is not above 0, is refused (false, traced).
    bool AddCloudKind(float fHeight, DWORD dwInterval, float fSpeed);
    void SpawnCloud(DWORD dwNow, int nKind);

    // The backdrop's grid for a view seen by a camera: (kBackdropColumns + 1) x
    // (kBackdropRows + 1) corners, row by row from the top left. False when the view has
    // no area.
    static bool MakeBackdropGrid(const CViewport& view, const CCamera& camera, std::vector<CSkyBackdropVertex>* pOut);
    // Draws the backdrop into the current view (depth untouched); the number of
    // triangles drawn.
    int DrawBackdrop(const CViewport& view, const CCamera& camera);

    // The clouds' atlas.
    static constexpr const char* kCloudTexture = "CLOUDS.BMP";

    // The clouds' material (alpha) and the backdrop's (opaque: a picture in a texture
    // format without alpha stays on the rasteriser's fast path).
    CMaterial m_Material;
    CMaterialDesc m_Desc;
    CMaterial m_BandMaterial;
    CMaterialDesc m_BandDesc;
    Vec3 m_vAreaMin;
    Vec3 m_vAreaMax;
    CCloudKind m_Kinds[kMaxKinds];
    int32_t m_nKinds = 0;
    CRenderBatch m_SetBatch;
    CRenderBatch m_RestoreBatch;

private:
    CSkyCloud* NewCloud(float fWidth, float fDepth);
    void Launch(CSkyCloud* pCloud, const CCloudKind& kind, float x0, float y, float z0, float x1, float z1,
                DWORD dwStart);
};

// The viewer the clouds are drawn around: the camera current when a sky was first drawn.
extern CCamera* g_pSkyViewer;

// The sky whose texture was set last (null once it is destroyed): the one whose backdrop a
// view draws when the sky hangs under the view's root.
extern CSky* g_pBackdropSky;

// Draws the backdrop of g_pBackdropSky before a view's scene when that sky is shown under
// the view's root; the number of triangles drawn.
int DrawSkyBackdrop(const CViewport& view);
