/*
 * Makes marked parts of the landscape wave by moving mesh vertices in step with a precomputed
 * table of offsets. The constructor does the costly work once: it turns the byte map into marked
 * grid points, finds the tile vertices at each, fills the table and gives each affected tile its
 * own vertex copy. Animate then only looks up an offset for each vertex and writes into those
 * copies, leaving the meshes as they were. The destructor empties the copies through the stored
 * tile pointers, so the tiles must outlive the animation.
 */
#include "VertexAnimation.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"

#include "3derr.h"
#include "ModelData.h"
#include "PresentationRandom.h"

#include "win/windows.h"

#include <algorithm>
#include <cmath>

CLandscapeVertexAnimation* g_pLandscapeVertexAnimation = nullptr;

namespace {

constexpr float kTwoPi = 6.2831855f;
// Entries of the table passed per second of real time.
constexpr float kEntriesPerSecond = 30.0f;

// A presentation number 0..1.
float Unit() { return float(PresentationRandom()) / 32767.0f; }

} // namespace

// Matches on x and z alone, to within 0.1 on each axis, so height plays no part. Hits are appended
// to whatever pOut already holds, and null tiles or tiles without a mesh are passed over.
void FindVerticesAt(const std::vector<CLandscapeTile*>& tiles, float x, float z,
                    std::vector<std::pair<CLandscapeTile*, int>>* pOut)
{
    for (CLandscapeTile* pTile : tiles) {
        const C3DModelData* pMesh = pTile ? pTile->GetMesh() : nullptr;
        if (!pMesh) continue;
        for (int i = 0; i < pMesh->GetVertexCount(); ++i) {
            const CModelVertex& v = pMesh->m_Vertices[size_t(i)];
            if (std::fabs(v.x - x) < 0.1f && std::fabs(v.z - z) < 0.1f) pOut->emplace_back(pTile, i);
        }
    }
}

CLandscapeVertexAnimation::CLandscapeVertexAnimation(const std::vector<CLandscapeTile*>& tiles, const LndByteGrid& map)
{
    constexpr int N = kVertexGridSide;
    const C3DModelData* pFirst = !tiles.empty() && tiles.front() ? tiles.front()->GetMesh() : nullptr;
    const bool bMap = map.pBytes && map.nWidth > 0 && map.nHeight > 0;
    // 1. The grid's origin and spacing from the first tile's vertices 0 and 10.
    Vec3 vOrigin(0.0f, 0.0f, 0.0f);
    float fSpacingX = 0.0f, fSpacingZ = 0.0f;
    const bool bGrid = bMap && pFirst && pFirst->GetVertexCount() > 10;
    // Grid point (k, l) lies at the origin plus k and l spacings, so vertex 0 has to be the corner
    // with the lowest x and z. Without a map or a mesh of at least 11 vertices no point is marked
    // and nothing moves.
    if (bGrid) {
        const CModelVertex& a = pFirst->m_Vertices[0];
        const CModelVertex& b = pFirst->m_Vertices[10];
        vOrigin = Vec3(a.x, a.y, a.z);
        fSpacingX = std::fabs(b.x - a.x);
        fSpacingZ = std::fabs(b.z - a.z);
    }
    // 2. The marked grid points.
    std::vector<int> marks(size_t(N * N), 0);
    if (bGrid) {
        for (int j = 0; j < map.nHeight; ++j)
            for (int i = 0; i < map.nWidth; ++i) {
                if (!(map.pBytes[size_t(j) * size_t(map.nWidth) + size_t(i)] & kWavingCellBit)) continue;
                // Scales the column to 64 grid steps and rounds to the nearest: in a map 128 wide,
                // column 3 gives 1.5 and lands on point 2. A map 32 wide marks only even columns,
                // so no point there has all its neighbours marked.
                const int gi = int(float(i) * 64.0f / float(map.nWidth) + 0.5f);
                const int gj = int(float(j) * 64.0f / float(map.nHeight) + 0.5f);
                if (gi >= 0 && gi < N && gj >= 0 && gj < N) marks[size_t(gj * N + gi)] = 1;
            }
    }
    // Counts the marks in the square of radius r round column k, row l, clipped at the grid's
    // border.
    const auto sum = [&marks](int k, int l, int r) {
        int s = 0;
        for (int y = std::max(l - r, 0); y <= std::min(l + r, N - 1); ++y)
            for (int x = std::max(k - r, 0); x <= std::min(k + r, N - 1); ++x) s += marks[size_t(y * N + x)];
        return s;
    };
    // 3. and 4. The interior points (all eight neighbours marked) and their vertices.
    struct Group {
        std::vector<std::pair<CLandscapeTile*, int>> vertices;
        int nPhase;
        float fAmplitude;
    };
    std::vector<Group> groups;
    for (int k = 0; k < N; ++k)
        for (int l = 0; l < N; ++l) {
            // Clipping leaves a border point at most 6 marks, so the outermost points never wave.
            if (!marks[size_t(l * N + k)] || sum(k, l, 1) != 9) continue;
            Group g;
            // The limit below counts vertices, so a tile with two at this place counts twice.
            FindVerticesAt(tiles, float(k) * fSpacingX + vOrigin.x, float(l) * fSpacingZ + vOrigin.z, &g.vertices);
            // A point that more than four tiles claim stays still.
            if (g.vertices.empty() || g.vertices.size() > 4) continue;
            // Fades the motion towards the edge of a marked area: 25 marks give 1, the least
            // possible 9 give 0.36.
            g.fAmplitude = float(sum(k, l, 2)) / 25.0f;
            g.nPhase = int(Unit() * 4096.0f);
            groups.push_back(std::move(g));
        }
    m_dwStartTime = timeGetTime();
    // 6. The offset table: 16 terms of whole frequencies, so that it wraps without a seam.
    float afPhase[16][3], afAmplitude[16][3];
    for (int k = 0; k < 16; ++k) {
        for (int a = 0; a < 3; ++a) afPhase[k][a] = Unit() * kTwoPi;
        for (int a = 0; a < 3; ++a) afAmplitude[k][a] = (Unit() * 0.5f + 0.5f) * 0.0625f;
    }
    m_aNoise.resize(kVertexNoiseEntries);
    for (int r = 0; r < kVertexNoiseEntries; ++r) {
        const float t = float(r) * kTwoPi / float(kVertexNoiseEntries);
        float af[3] = {0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 16; ++k) {
            const float F = float(4 * k + 1);
            // Sixteen amplitudes of at most 0.0625 sum to at most 1, so the factor 7 below bounds
            // each axis at 7 units.
            for (int a = 0; a < 3; ++a) af[a] += afAmplitude[k][a] * std::sin(t * F + afPhase[k][a]);
        }
        m_aNoise[size_t(r)] = Vec3(7.0f * af[0], 7.0f * af[1], 7.0f * af[2]);
    }
    // 7. The moved vertices: each tile that has one draws a copy of its vertices from now on,
    // all of a point's vertices about the first one's place.
    for (const Group& g : groups) {
        const auto& [pFirstTile, nFirst] = g.vertices.front();
        const CModelVertex& b = pFirstTile->GetMesh()->m_Vertices[size_t(nFirst)];
        for (const auto& [pTile, nVertex] : g.vertices) {
            if (std::find(m_Tiles.begin(), m_Tiles.end(), pTile) == m_Tiles.end()) {
                m_Tiles.push_back(pTile);
                pTile->m_DrawnVertices = pTile->GetMesh()->m_Vertices;
            }
            // One base, phase and amplitude for the whole group keeps the vertices of adjoining
            // tiles together, so no crack opens between them.
            m_Vertices.push_back(AnimatedVertex{pTile, nVertex, g.nPhase, g.fAmplitude, Vec3(b.x, b.y, b.z)});
        }
    }
    int nMarked = 0;
    for (int m : marks) nMarked += m;
    EngineTrace("Waving landscape: %d points, %d vertices of %d tiles (%d of %d x %d cells marked, %d grid points; "
                "the grid from (%g, %g) in steps of %g, %g)",
                int(groups.size()), int(m_Vertices.size()), int(m_Tiles.size()),
                bMap ? int(std::count_if(map.pBytes, map.pBytes + size_t(map.nWidth) * size_t(map.nHeight),
                                         [](uint8_t b) { return (b & kWavingCellBit) != 0; }))
                     : 0,
                map.nWidth, map.nHeight, nMarked, double(vOrigin.x), double(vOrigin.z), double(fSpacingX),
                double(fSpacingZ));
}

CLandscapeVertexAnimation::~CLandscapeVertexAnimation()
{
    for (CLandscapeTile* pTile : m_Tiles) pTile->m_DrawnVertices.clear();
}

void CLandscapeVertexAnimation::Animate(int nTime)
{
    // Time is in milliseconds: 1000 gives step 30, and 33 still gives 0.
    const int nStep = int(float(nTime) * kEntriesPerSecond / 1000.0f);
    for (const AnimatedVertex& a : m_Vertices) {
        // The mask wraps the index only if the table's size is a power of two.
        const Vec3& n = m_aNoise[(uint32_t(a.nPhase) + uint32_t(nStep)) & uint32_t(kVertexNoiseEntries - 1)];
        CModelVertex& v = a.pTile->m_DrawnVertices[size_t(a.nVertex)];
        // Offsets start from the stored base, not the last position, so errors don't build up.
        v.x = a.vBase.x + a.fAmplitude * n.x;
        v.y = a.vBase.y + a.fAmplitude * n.y;
        v.z = a.vBase.z + a.fAmplitude * n.z;
    }
}

void ReleaseLandscapeVertexAnimation()
{
    // Call this while the tiles still exist, as the destructor writes to them. Resetting the
    // pointer makes a second call harmless.
    delete g_pLandscapeVertexAnimation;
    g_pLandscapeVertexAnimation = nullptr;
}
