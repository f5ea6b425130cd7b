// The ground of a match: the landscape node whose children are the terrain tiles, each a
// square patch of terrain mesh with its own ground texture. The height queries (height
// at a point, under an object, placing an object on the ground) are simulation code;
// the two-pass tile drawing is presentation.
#pragma once

#include "3DObject.h"
#include "LandscapeBase.h"
#include "ModelData.h"

#include "landscape/Tracks.h"

#include "win/ddraw.h"

#include <cstdint>
#include <vector>

class C3DModel;
class C3DModelData;
class CLandscape;

// Kind flags of the scene nodes the landscape deals with.
constexpr uint32_t KIND_LANDSCAPE_TILE = 0x20000000;
constexpr uint32_t KIND_LEVEL_MODEL = 0x10000000;
constexpr uint32_t KIND_STADIUM_PIECE = 0x40000000;

// The tile's drawing pass, kept in its view-0 flag word.
constexpr uint32_t TILE_TERRAIN_DUE = 0x100;
constexpr uint32_t TILE_OBJECTS_DUE = 0x200;

class CLandscapeTile : public C3DObject {
public:
    CLandscapeTile();
    ~CLandscapeTile() override;

    // The plain container forms: the tile's bounds stay those of its mesh.
    int Attach(C3DObject* pChild, int) override { return C3DObject::Attach(pChild, 0); }
    int Detach(C3DObject* pChild, int) override { return C3DObject::Detach(pChild, 0); }
    int Render() override;

    // Takes the model (the tile owns it from now on), widens its box by the two pads and
    // makes the node a tile.
    void InitTile(C3DModel* pModel, float fPadBelow, float fPadAbove);
    // Copies the three corners of every face of the mesh into the triangle table.
    void BuildTriangleTable();
    // The first triangle in array order under (x, z) of the point: 1 with its index in
    // *pnTriangle, else 0 (*pnTriangle then holds the last candidate, or is unchanged).
    int FindTriangle(int* pnTriangle, const Vec3* pPoint) const;
    // The height of triangle t's plane at (x, z).
    float GetTriangleHeight(int t, float x, float z) const;
    // The normal of triangle t: (V1 - V0) x (V2 - V0), normalised unless it is zero.
    Vec3 GetTriangleNormal(int t) const;
    void QueryTextureSurface();

    int GetTriangleCount() const { return int(m_Triangles.size() / 3); }
    // The node holding the tile's vertices (the first node of the model with faces).
    C3DModelData* GetMesh() const { return m_pMesh; }

    // Track segments waiting to be painted into the ground texture.
    std::vector<TrackSegment> m_Tracks;
    IDirectDrawSurface4* m_pTextureSurface = nullptr;
    float m_fPadBelow = 0.0f;
    float m_fPadAbove = 0.0f;
    int32_t m_nIndex = 0;
    // Three 16-bit vertex numbers per triangle, in face order.
    std::vector<uint16_t> m_Triangles;
    // The vertices the tile draws while the landscape waves (empty: its mesh's own). The
    // ground's heights are always the mesh's.
    std::vector<CModelVertex> m_DrawnVertices;

private:
    void FreeModel();
    void CornersOf(int t, Vec3* a, Vec3* b, Vec3* c) const;
    void BuildCellIndex();
    bool CellIndexHolds() const;

    C3DModelData* m_pMesh = nullptr;
    // The triangles by cells of a grid in x and z: a cell holds, in ascending order, every
    // triangle whose band of z (first corner to top corner) and band of x (first and second
    // corners' least to second and third corners' greatest) meet the cell. A cell is found by
    // comparisons alone (the count of edges at or below the coordinate), so a point's cell
    // and a band's cells agree under any rounding mode, and the scan meets every triangle the
    // full scan would accept, in the same order.
    std::vector<float> m_RowEdges;
    std::vector<float> m_ColumnEdges;
    std::vector<uint32_t> m_CellStart;
    std::vector<uint32_t> m_CellTriangles;
    // What the cells were built from; another table or vertex array falls back to the full scan.
    const CModelVertex* m_pCellVertices = nullptr;
    size_t m_nCellVertices = 0;
    size_t m_nCellTriangleCount = 0;
};

class CLandscape : public C3DObject, public CLandscapeBase {
public:
    CLandscape();
    ~CLandscape() override;

    // What the cameras ask of the ground.
    float GetBaseHeight() override { return m_fBaseHeight; }
    // The x and z range of the landscape's box (its tiles').
    void GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1) override;

    int Attach(C3DObject* pChild, int bRecalcBounds) override;
    void Prerender() override;
    int Render() override;

    float GetHeight(float x, float z, float fDefault) override;
    float GetHeightUnder(C3DObject* pObject);
    void PlaceOnGround(C3DObject* pObject, int nMode, float fOffset);
    CLandscapeTile* FindTile(const Vec3* pPoint);
    int FindTriangle(CLandscapeTile** ppTile, int* pnTriangle, const Vec3* pPoint);
    int FindTriangleInTile(CLandscapeTile* pTile, int* pnTriangle, const Vec3* pPoint);
    void AssignToTile(C3DObject* pObject);
    void AssignToTileAt(C3DObject* pObject, const Vec3* pPoint);
    void AssignToTileByBounds(C3DObject* pObject);
    void UpdateBaseHeight();
    void BuildFromLevel();

    float m_fBaseHeight = 0.0f;
};

// True while the model has not been deleted by the engine's clean-up of all models.
bool IsLiveModel(const C3DModel* pModel);

// True when the node is a terrain tile.
inline bool IsLandscapeTile(const C3DObject* pNode) { return pNode && (pNode->dwKind & KIND_LANDSCAPE_TILE) != 0; }

// The tiles of the current landscape in child order (rebuilt by BuildFromLevel).
extern std::vector<CLandscapeTile*> g_LandscapeTiles;
// The current landscape (set by the scene set-up), null while there is none.
extern CLandscape* g_pLandscape;

