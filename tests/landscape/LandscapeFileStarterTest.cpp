// The starter landscapes hold what the scene set-up, the grids and the level loader need:
// tiles that match the level library, two-way routes, water nodes on the lake, steep
// slopes, deposits beside the start markers, decorations with their models.
#include "landscape/LandscapeFile.h"

#include "DataLibrary.h"
#include "ModelData.h"
#include "ProgramRunner.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

std::string GameDir() { return GameFolder().string() + "/"; }

struct Starter {
    const char* pszName;
    int nTiles;
    int nPlayers;
    int nMinWaterNodes;
};

const Starter kStarters[] = {
    {"pocket", 16, 8, 2},
    {"lakeland", 64, 8, 7},
};

std::unique_ptr<C3DModelData> ReadModel(CDataLibrary& library, const std::string& name)
{
    void* p = library.ReadMember(name.c_str());
    if (p == nullptr) return nullptr;
    auto model = std::make_unique<C3DModelData>();
    const int nSaved = g_bDeferModelPrepare;
    g_bDeferModelPrepare = 1;
    CMemoryModelSource source(p, library.GetCurrentSize());
    const int bRead = model->Read(&source);
    g_bDeferModelPrepare = nSaved;
    library.FreeMember();
    return bRead ? std::move(model) : nullptr;
}

// Height on the tile meshes at (x, z), triangle by triangle; NAN outside every tile.
float MeshHeight(const std::vector<std::unique_ptr<C3DModelData>>& tiles, float x, float z)
{
    for (const auto& tile : tiles) {
        const auto& v = tile->m_Vertices;
        for (const CModelFace& f : tile->m_Faces) {
            const CModelVertex& a = v[size_t(f.m_nCorner[0])];
            const CModelVertex& b = v[size_t(f.m_nCorner[1])];
            const CModelVertex& c = v[size_t(f.m_nCorner[2])];
            const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
            const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
            const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
            const float l3 = 1.0f - l1 - l2;
            const float e = -1e-4f;
            if (l1 >= e && l2 >= e && l3 >= e) return l1 * a.y + l2 * b.y + l3 * c.y;
        }
    }
    return NAN;
}

TEST(LandscapeFileStarterTest, StarterLandscapesHoldWhatTheLevelNeeds)
{
    for (const Starter& s : kStarters) {
        SCOPED_TRACE(s.pszName);
        CLandscapeFile file;
        ASSERT_EQ(file.Load((GameDir() + s.pszName + ".LND").c_str()), 1);
        EXPECT_STREQ(file.m_szName, s.pszName);
        EXPECT_LE(std::strlen(file.m_szName), 15u);
        EXPECT_EQ(file.m_nTiles, s.nTiles);
        EXPECT_EQ(file.m_nPlayers, s.nPlayers);
        ASSERT_GE(file.m_nVariants, 1);

        // The tiles: 9 x 9 vertices numbered with z row by row, 128 triangles whose first
        // corner is the lowest in z, and a texture per variant, 16-bit and 256 x 256 at the
        // finest.
        CDataLibrary library;
        ASSERT_EQ(library.Open((GameDir() + s.pszName + ".QBL").c_str()), 1);
        std::vector<std::unique_ptr<C3DModelData>> tiles;
        bool bSteep = false;
        float minX = 1e9f, maxX = -1e9f;
        for (int j = 0; j <= file.m_nTiles; ++j) {
            char szName[32];
            std::snprintf(szName, sizeof szName, "%s%03d.a3d", s.pszName, j);
            if (j == file.m_nTiles) {
                EXPECT_LT(library.FindEntry(szName), 0) << "a tile more than the file says";
                break;
            }
            std::unique_ptr<C3DModelData> tile = ReadModel(library, szName);
            ASSERT_NE(tile, nullptr) << szName;
            ASSERT_EQ(tile->GetVertexCount(), 81) << szName;
            ASSERT_EQ(tile->GetFaceCount(), 128) << szName;
            for (int i = 0; i < 81; ++i) {
                const CModelVertex& v = tile->m_Vertices[size_t(i)];
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                if (i % 9) {
                    const CModelVertex& w = tile->m_Vertices[size_t(i - 1)];
                    EXPECT_EQ(v.z, w.z);
                    EXPECT_GT(v.x, w.x);
                    bSteep |= std::fabs(v.y - w.y) > (v.x - w.x) * 0.577f;  // over 30 degrees
                }
                if (i >= 9) {
                    EXPECT_GT(v.z, tile->m_Vertices[size_t(i - 9)].z);
                }
            }
            for (const CModelFace& f : tile->m_Faces) {
                const float z0 = tile->m_Vertices[size_t(f.m_nCorner[0])].z;
                const float zMax = tile->m_Vertices[size_t(std::max(f.m_nCorner[1], f.m_nCorner[2]))].z;
                EXPECT_LT(z0, zMax);
                for (int c = 1; c < 3; ++c) EXPECT_GE(tile->m_Vertices[size_t(f.m_nCorner[c])].z, z0);
            }
            ASSERT_EQ(tile->GetMaterialCount(), 1);
            std::string texture = tile->m_MaterialDescs[0].m_szTexture;
            ASSERT_GE(texture.find('.'), 2u);
            const std::string stem = texture.substr(0, texture.find('.') - 2);
            for (int v = 0; v < file.m_nVariants; ++v) {
                char szTexture[32];
                std::snprintf(szTexture, sizeof szTexture, "%s%02d.bmp", stem.c_str(), v);
                const uint8_t* p = static_cast<const uint8_t*>(library.ReadMember(szTexture));
                ASSERT_NE(p, nullptr) << szTexture;
                EXPECT_EQ(GetU32(p + 28) & 0xFFFF, 16u) << szTexture;
                if (v == 0) {
                    EXPECT_EQ(GetU32(p + 18), 256u);
                    EXPECT_EQ(GetU32(p + 22), 256u);
                }
                library.FreeMember();
            }
            tiles.push_back(std::move(tile));
        }
        EXPECT_TRUE(bSteep) << "no slope over 30 degrees";
        const float extent = maxX - minX;

        // Routes: every link goes both ways and to a known node; markers, nodes and
        // trees stand on the ground of the tiles.
        const auto element = [&](float x, float z) {
            const int c = int((x - minX) / extent * float(file.m_TerrainMap.nWidth));
            const int r = int((z - minX) / extent * float(file.m_TerrainMap.nHeight));
            return file.m_TerrainMap.pBytes[size_t(r) * size_t(file.m_TerrainMap.nWidth) + size_t(c)];
        };
        int nWater = 0;
        for (int i = 0; i < file.m_nRouteNodes; ++i) {
            const LndRouteNode& node = file.m_pRouteNodes[i];
            EXPECT_NEAR(node.y, MeshHeight(tiles, node.x, node.z), 0.01f) << node.nId;
            EXPECT_GE(node.nLinks, 1) << node.nId;
            const bool bWater = (element(node.x, node.z) & 0x20) != 0;
            nWater += bWater;
            for (int k = 0; k < node.nLinks; ++k) {
                const LndRouteNode* pTarget = file.FindRouteNode(node.pLinks[k].nTarget);
                ASSERT_NE(pTarget, nullptr);
                bool bBack = false;
                for (int b = 0; b < pTarget->nLinks; ++b) bBack |= pTarget->pLinks[b].nTarget == node.nId;
                EXPECT_TRUE(bBack) << node.nId << " to " << pTarget->nId;
                EXPECT_EQ((element(pTarget->x, pTarget->z) & 0x20) != 0, bWater) << "a link between land and water";
            }
        }
        EXPECT_GE(nWater, s.nMinWaterNodes);
        EXPECT_GT(file.m_nRouteNodes, nWater);

        // Each player has an official start marker with a deposit beside it.
        int nOfficial = 0;
        for (int i = 0; i < file.m_nMarkers; ++i) {
            const LndObjectRecord& m = file.m_pMarkers[i];
            EXPECT_NEAR(m.y, MeshHeight(tiles, m.x, m.z), 0.01f) << m.szName;
            if (std::strstr(m.szName, "offic") == nullptr) continue;
            ++nOfficial;
            EXPECT_EQ(m.nPlayer, nOfficial - 1);
            bool bNear = false;
            for (int d = 0; d < file.m_nDeposits; ++d) {
                const LndDeposit& dep = file.m_pDeposits[d];
                EXPECT_GE(dep.nKind, 0);
                EXPECT_LE(dep.nKind, 3);
                bNear |= std::hypot(dep.x - m.x, dep.z - m.z) < 300.0f;
            }
            EXPECT_TRUE(bNear) << "no deposit near player " << m.nPlayer;
        }
        EXPECT_EQ(nOfficial, s.nPlayers);

        // Decorations and level models come with their models.
        EXPECT_GT(file.m_nTrees, 0);
        EXPECT_GT(file.m_nRocks, 0);
        int nTreeModels = 0, nRockModels = 0;
        while (library.FindEntry(("0tree" + std::to_string(nTreeModels + 1) + ".a3d").c_str()) >= 0) ++nTreeModels;
        while (library.FindEntry(("0rock" + std::to_string(nRockModels + 1) + ".a3d").c_str()) >= 0) ++nRockModels;
        for (int i = 0; i < file.m_nTrees; ++i) {
            EXPECT_LT(file.m_pTrees[i].nModel, nTreeModels);
            EXPECT_NEAR(file.m_pTrees[i].y, MeshHeight(tiles, file.m_pTrees[i].x, file.m_pTrees[i].z), 0.01f);
            EXPECT_GE(file.m_pTrees[i].y, 0.0f) << "a tree in the lake";
        }
        for (int i = 0; i < file.m_nRocks; ++i) EXPECT_LT(file.m_pRocks[i].nModel, nRockModels);
        for (int n = 1; n <= nTreeModels; ++n) {
            std::unique_ptr<C3DModelData> tree = ReadModel(library, "0tree" + std::to_string(n) + ".a3d");
            ASSERT_NE(tree, nullptr);
            Vec3 b, bh;
            EXPECT_TRUE(tree->FindPoint("b1", &b));
            EXPECT_TRUE(tree->FindPoint("bh1", &bh));
        }
        for (int i = 0; i < file.m_nLevelModels; ++i)
            EXPECT_GE(library.FindEntry(file.m_pLevelModels[i].szName), 0) << file.m_pLevelModels[i].szName;
    }
}

TEST(LandscapeFileStarterTest, SharedModelsAndTexturesAreInTheirLibraries)
{
    CDataLibrary models;
    ASSERT_EQ(models.Open((GameDir() + "models.QBL").c_str()), 1);
    for (const char* psz : {"stadium.a3d", "stadiumc.a3d", "resiron.a3d", "rescoal.a3d", "resoil.a3d", "resphos.a3d",
                            "WayPoint.A3D"})
        EXPECT_GE(models.FindEntry(psz), 0) << psz;
    CDataLibrary textures;
    ASSERT_EQ(textures.Open((GameDir() + "textures.QBL").c_str()), 1);
    for (const char* psz : {"stadium.bmp", "Waypoint.bmp", "flare.bmp", "headl.bmp", "SKY.BMP", "CLOUDS.BMP"})
        EXPECT_GE(textures.FindEntry(psz), 0) << psz;
}

// What the ground shows where a player looks: the finest ground texture of the tile under a
// point, read back from the level library, has the colour of what lies there. The points are
// the middle of each level's water, flat ground away from every feature, the steep rims of the
// plateaus and the strait's gentle beaches.
enum class Ground { Water, Grass, Rock, Sand };

struct GroundPoint {
    const char* pszLevel;
    float x, z;
    Ground kind;
};

const GroundPoint kGroundPoints[] = {
    {"pocket", -220, 220, Ground::Water},    {"lakeland", 0, 0, Ground::Water},       {"lakeland", 0, 2000, Ground::Water},
    {"strait", 0, 0, Ground::Water},         {"pocket", -250, -150, Ground::Grass},   {"lakeland", 950, 0, Ground::Grass},
    {"strait", -300, 250, Ground::Grass},    {"pocket", 112, 60, Ground::Rock},       {"lakeland", 910, 0, Ground::Rock},
    {"strait", -176, 0, Ground::Sand},       {"strait", 176, 100, Ground::Sand},
};

// The 0xRRGGBB colour of the finest ground texture at (x, z); 0xFFFFFFFF with a failure added
// when it cannot be read.
uint32_t GroundTexel(const std::string& level, float x, float z)
{
    CLandscapeFile file;
    if (file.Load((GameDir() + level + ".LND").c_str()) != 1) {
        ADD_FAILURE() << level << ".LND";
        return 0xFFFFFFFF;
    }
    CDataLibrary library;
    if (library.Open((GameDir() + level + ".QBL").c_str()) != 1) {
        ADD_FAILURE() << level << ".QBL";
        return 0xFFFFFFFF;
    }
    // The tiles' extent from the tile models: the first tile at the south-west corner.
    const int side = int(std::lround(std::sqrt(float(file.m_nTiles))));
    std::unique_ptr<C3DModelData> first = ReadModel(library, level + "000.a3d");
    if (!first) {
        ADD_FAILURE() << level << "000.a3d";
        return 0xFFFFFFFF;
    }
    const float x0 = first->m_Vertices.front().x, z0 = first->m_Vertices.front().z;
    const float size = first->m_Vertices.back().x - x0;
    const int tx = std::clamp(int((x - x0) / size), 0, side - 1), tz = std::clamp(int((z - z0) / size), 0, side - 1);
    char szTile[32];
    std::snprintf(szTile, sizeof szTile, "%s%03d.a3d", level.c_str(), tz * side + tx);
    std::unique_ptr<C3DModelData> tile = ReadModel(library, szTile);
    if (!tile) {
        ADD_FAILURE() << szTile;
        return 0xFFFFFFFF;
    }
    // The texture spans the tile widened by 4 texels of 256 on each side; a bottom-up 5-6-5
    // bitmap, its first row at the smallest z.
    const float margin = size * 4.0f / 256.0f, extent = size + 2 * margin;
    const float left = x0 + float(tx) * size - margin, south = z0 + float(tz) * size - margin;
    const uint8_t* p = static_cast<const uint8_t*>(library.ReadMember(tile->m_MaterialDescs[0].m_szTexture));
    if (!p) {
        ADD_FAILURE() << tile->m_MaterialDescs[0].m_szTexture;
        return 0xFFFFFFFF;
    }
    const int width = int(GetU32(p + 18));
    const int column = std::clamp(int((x - left) / extent * float(width)), 0, width - 1);
    const int row = std::clamp(int((z - south) / extent * float(width)), 0, width - 1);
    const size_t pitch = (size_t(width) * 2 + 3) & ~size_t(3);
    const uint8_t* texel = p + GetU32(p + 10) + size_t(row) * pitch + size_t(column) * 2;
    const uint32_t w = uint32_t(texel[0]) | uint32_t(texel[1]) << 8;
    library.FreeMember();
    return ((w >> 11) & 0x1F) << 19 | ((w >> 5) & 0x3F) << 10 | (w & 0x1F) << 3;
}

TEST(LandscapeFileStarterTest, GroundTexturesShowWhatLiesThere)
{
    for (const GroundPoint& point : kGroundPoints) {
        const uint32_t c = GroundTexel(point.pszLevel, point.x, point.z);
        const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
        SCOPED_TRACE(std::string(point.pszLevel) + " at " + std::to_string(point.x) + ", " + std::to_string(point.z)
                     + ": " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b));
        switch (point.kind) {
        case Ground::Water:
            EXPECT_GT(b, r + 30);
            EXPECT_GE(b, g);
            break;
        case Ground::Grass:
            EXPECT_GE(g, r);
            EXPECT_GT(g, b + 25);
            break;
        case Ground::Rock:
            EXPECT_LT(std::max({r, g, b}) - std::min({r, g, b}), 30);
            EXPECT_GT(r, 60);
            break;
        case Ground::Sand:
            EXPECT_GT(r, 150);
            EXPECT_GT(r, b + 40);
            EXPECT_GE(r, g);
            break;
        }
    }
}

// The trees' leaves lean towards the sky, so that a tree seen from the side away from the
// light is lit from above and not a black shape: every corner above the trunk has a normal
// at least 35 degrees above the horizontal (the true cone leans by some 23).
TEST(LandscapeFileStarterTest, TreeLeavesFaceTheSky)
{
    CDataLibrary library;
    ASSERT_EQ(library.Open((GameDir() + "lakeland.QBL").c_str()), 1);
    for (int n = 1; library.FindEntry(("0tree" + std::to_string(n) + ".a3d").c_str()) >= 0; ++n) {
        std::unique_ptr<C3DModelData> tree = ReadModel(library, "0tree" + std::to_string(n) + ".a3d");
        ASSERT_NE(tree, nullptr);
        float top = 0.0f;
        for (const CModelVertex& v : tree->m_Vertices) top = std::max(top, v.y);
        int nLeaves = 0;
        for (const CModelFace& f : tree->m_Faces) {
            const CModelVertex& a = tree->m_Vertices[size_t(f.m_nCorner[0])];
            const CModelVertex& b = tree->m_Vertices[size_t(f.m_nCorner[1])];
            const CModelVertex& c = tree->m_Vertices[size_t(f.m_nCorner[2])];
            // A side of a cone of leaves: its corners do not all lie at one height.
            if (std::max({a.y, b.y, c.y}) < top * 0.45f || (a.y == b.y && b.y == c.y)) continue;
            ++nLeaves;
            for (const CModelVertex* v : {&a, &b, &c}) EXPECT_GT(v->ny, 0.57f) << "tree " << n << " at height " << v->y;
        }
        EXPECT_GT(nLeaves, 0) << "tree " << n;
    }
}

} // namespace
