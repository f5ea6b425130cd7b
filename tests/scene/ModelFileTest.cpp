// Model files: every layout version, tidying of nodes with children, the node
// operations, a version-11 round trip through the starter data's model writer, and
// damaged files that must be refused with a reason.
#include "3derr.h"
#include "ModelData.h"
#include "ModelDescription.h"
#include "ModelFixtures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace scenetest;

namespace {

// The collectors below get no context argument, so what they gather sits at file scope and is
// shared by all tests of the fixture.
std::vector<std::string> g_Trace;
std::vector<std::string> g_Assertions;

void CollectTrace(const char* pszLine) { g_Trace.push_back(pszLine); }
// Joins expression and source as "expr@source" and drops the third argument, so a test can compare
// the whole list with plain strings.
void CollectAssertion(const char* pszExpr, const char* pszSource, int)
{
    g_Assertions.push_back(std::string(pszExpr) + "@" + pszSource);
}

class ModelFile : public ::testing::Test {
protected:
    // Empties both lists before the hooks go in, so a test starts without lines left by the one
    // before it.
    void SetUp() override
    {
        g_Trace.clear();
        g_Assertions.clear();
        SetEngineTraceSink(CollectTrace);
        SetModelAssertionHook(CollectAssertion);
    }
    // Undoes process-wide settings, including the material creator and the deferral flag that a
    // test sets in its own body. It also runs after a failed ASSERT, so such a test cannot pass
    // its settings on.
    void TearDown() override
    {
        SetEngineTraceSink(nullptr);
        SetModelAssertionHook(nullptr);
        SetModelMaterialCreator(nullptr);
        g_bDeferModelPrepare = 0;
    }
    // The source is built over the vector's memory and lives until Read returns, so callers may
    // pass a temporary vector. The result is Read's own: the tests expect 1 for a loaded file and
    // 0 for a refused one.
    static int ReadBytes(C3DModelData& m, const std::vector<uint8_t>& bytes)
    {
        CMemoryModelSource source(bytes.data(), bytes.size());
        return m.Read(&source);
    }
};

// The name must fit m_szTexture together with its terminator, because strcpy does not check the
// length.
CMaterialDesc TexturedDesc(const char* pszName, uint32_t dwFlags)
{
    CMaterialDesc d;
    d.m_bTextured = 1;
    std::strcpy(d.m_szTexture, pszName);
    d.m_dwMaterialFlags = dwFlags;
    return d;
}

// A root without children: one triangle, a textured material, a point and a light.
void MakeSingleNode(C3DModelData& root)
{
    // The sizes here fix the byte offsets that Patched uses: a four-letter name, three vertices,
    // one face and no child. Changing one of them moves the fields behind it.
    root.SetName("hull");
    root.m_Vertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)};
    root.m_Faces = {MakeFace(0, 1, 2, 0)};
    // The flag value has to fit in one byte, since the records of versions 3, 4, 7 and 8 store the
    // flags as a single byte.
    root.m_MaterialDescs = {TexturedDesc("tank.bmp", MATF_COLORKEY)};
    root.AddFlags(MODELF_POINTS)->m_Points = {MakePoint("Muzzle", Vec3(1, 2, 3))};
    CLightDesc l;
    l.m_nType = 2;
    l.m_fRange = 55;
    // MODELF_LIGHTS is not set here by hand. Versions 10 and 11 write lights only under that flag,
    // so the version test relies on AddLight setting it.
    root.AddLight(&l);
}

// What a reader must recover from the same source node in one version. Ramp size and texture are
// compared only when bMaterials is set, so their values for versions 1 and 2 are placeholders.
struct VersionCase {
    int nVersion;
    bool bName, bMaterials, bPoints, bLights;
    uint32_t dwRampSize;      // of the read material
    const char* pszTexture;   // as read back
};

TEST_F(ModelFile, EveryVersionReadsItsLayout)
{
    const VersionCase cases[] = {
        {1, false, false, false, false, 0, ""},
        {2, true, false, false, false, 0, ""},
        {3, true, true, false, false, 4, "tank.bmp"},
        {4, true, true, false, false, 4, "tank.bmp"},
        {5, true, true, true, false, 4, "tank.b"},   // six bytes of the name are stored
        {6, true, true, true, true, 4, "tank.b"},
        {7, true, true, true, true, 4, "tank.bmp"},
        {8, true, true, true, true, 4, "tank.bmp"},
        {9, true, true, true, true, 4, "tank.bmp"},
        {10, true, true, true, true, 4, "tank.bmp"},
        {11, true, true, true, true, 4, "tank.bmp"},
    };
    C3DModelData source;
    MakeSingleNode(source);
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.nVersion);
        C3DModelData m;
        // An ASSERT leaves the whole test, not just this pass of the loop, so versions after a
        // failing one are not tried.
        ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, c.nVersion))) << m.GetReadError();
        EXPECT_EQ(c.bName ? "hull" : "", m.m_strName);
        ASSERT_EQ(3, m.GetVertexCount());
        EXPECT_FLOAT_EQ(1.0f, m.m_Vertices[1].x);
        ASSERT_EQ(1, m.GetFaceCount());
        EXPECT_EQ(2, m.m_Faces[0].m_nCorner[2]);
        ASSERT_EQ(c.bMaterials ? 1 : 0, m.GetMaterialCount());
        if (c.bMaterials) {
            EXPECT_STREQ(c.pszTexture, m.m_MaterialDescs[0].m_szTexture);
            EXPECT_EQ(1u, m.m_MaterialDescs[0].m_bTextured);
            // Versions 3 and 4 have no ramp size in their records, so the 4 has to come from the
            // reading side there.
            EXPECT_EQ(c.dwRampSize, m.m_MaterialDescs[0].m_dwRampSize);
            EXPECT_EQ(uint32_t(MATF_COLORKEY), m.m_MaterialDescs[0].m_dwMaterialFlags);
        }
        Vec3 p;
        // The point was stored as "Muzzle": the lookup must ignore case. It returns 0 in versions
        // that carry no points.
        EXPECT_EQ(c.bPoints ? 1 : 0, m.FindPoint("MUZZLE", &p));
        if (c.bPoints) {
            EXPECT_FLOAT_EQ(3.0f, p.z);
        }
        // The writer stores no flags word in versions 6 and 7 and masks this bit out in version 8,
        // so the reader has to derive the flag from the lights it finds.
        EXPECT_EQ(c.bLights, (m.m_dwFlags & MODELF_LIGHTS) != 0);
        if (c.bLights) {
            ASSERT_EQ(1u, m.m_Lights.size());
            EXPECT_EQ(2, m.m_Lights[0].m_nType);
            EXPECT_FLOAT_EQ(55.0f, m.m_Lights[0].m_fRange);
        }
        // The list is not cleared between versions, so an assertion raised by one version also
        // fails the later ones.
        EXPECT_TRUE(g_Assertions.empty());
    }
}

TEST_F(ModelFile, Version3SkipsVertexPaddingAndZeroesMaterialIndices)
{
    C3DModelData source;
    MakeSingleNode(source);
    // A second material makes index 1 valid in the source. The 0 expected below therefore comes
    // from the layout, which stores no index, and not from a range check.
    source.m_MaterialDescs.push_back(CMaterialDesc());
    source.m_Faces[0].m_nMaterial = 1;
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 3)));
    EXPECT_EQ(0, m.m_Faces[0].m_nMaterial);
    // Vertex 2 shows whether the two filler bytes per vertex are skipped. It starts at byte 68 of
    // the vertex data (2 * 34); read with a stride of 32 its y would come from byte 68, which
    // holds x, and be 0.
    EXPECT_FLOAT_EQ(1.0f, m.m_Vertices[2].y);
}

TEST_F(ModelFile, Version1KeepsStoredMaterialIndices)
{
    C3DModelData source;
    MakeSingleNode(source);
    // Version 1 ends after the faces and has no material list, so there is nothing to check the
    // index against and 7 must survive unchanged.
    source.m_Faces[0].m_nMaterial = 7;
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 1)));
    EXPECT_EQ(7, m.m_Faces[0].m_nMaterial);
}

TEST_F(ModelFile, ColourRecordsOfVersion4SetOnlyTheColour)
{
    C3DModelData source;
    MakeSingleNode(source);
    CMaterialDesc colour;
    // The record stores the three low bytes, lowest first: 99, 66, 33. The top byte is not stored,
    // so it has to be zero for the value to come back equal.
    colour.m_dwColour = 0x00336699;
    source.m_MaterialDescs = {colour};
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 4)));
    EXPECT_EQ(0x00336699u, m.m_MaterialDescs[0].m_dwColour);
    EXPECT_EQ(0u, m.m_MaterialDescs[0].m_bTextured);
    // The short record has no field for the power, so 16 is the default that must remain after
    // reading.
    EXPECT_EQ(16u, m.m_MaterialDescs[0].m_dwPower);
}

TEST_F(ModelFile, VersionZeroReadsAsElevenWithShortMaterials)
{
    C3DModelData source;
    MakeSingleNode(source);
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 0)));
    EXPECT_STREQ("tank.bmp", m.m_MaterialDescs[0].m_szTexture);
    // Order counts as well as content: four checks fire in the main load and two more in the
    // extras. Loading goes on after each of them, as the result of 1 above shows.
    const std::vector<std::string> expected = {"nVersion > 10@model_old_load", "nVersion > 9@model_old_load",
        "nVersion > 1@model_old_load", "nVersion > 2@model_old_load", "nVersion > 9@model_extras",
        "nVersion > 9@model_extras"};
    EXPECT_EQ(expected, g_Assertions);
}

TEST_F(ModelFile, SwitchValuesOfVersions8To10)
{
    // A root with one frame child and one level-of-detail child.
    C3DModelData source;
    source.SetName("root");
    auto frame = std::make_unique<C3DModelData>();
    frame->AddFlags(MODELF_FRAME);
    // Value and period differ on purpose, so the checks below can tell which stored field ended up
    // where.
    frame->m_pSwitch->m_dwValue = 4;
    frame->m_pSwitch->m_nFramePeriod = 100;
    auto lod = std::make_unique<C3DModelData>();
    lod->AddFlags(MODELF_LOD);
    // The threshold travels in m_dwValue, the same field that holds a frame number: version 9
    // stores no other switch value, yet 300 must come back.
    lod->m_pSwitch->SetThreshold(300.0f);
    source.m_Children.push_back(std::move(frame));
    source.m_Children.push_back(std::move(lod));

    // Version 8 writes value and period, version 9 the value alone, versions 10 and 11 the period
    // before the value. In version 8 the writer does put down the 4 of the frame child, but the
    // reader is expected to leave its frame number at 0.
    for (int v : {8, 9, 10, 11}) {
        SCOPED_TRACE(v);
        C3DModelData m;
        ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, v))) << m.GetReadError();
        ASSERT_EQ(2, m.GetChildCount());
        // Larger flags first: the level-of-detail child leads.
        const C3DModelData& a = *m.m_Children[0];
        const C3DModelData& b = *m.m_Children[1];
        // The frame child has to stand at index 0 and the level-of-detail child at index 1; the
        // checks below depend on that order.
        ASSERT_TRUE(a.m_dwFlags & MODELF_FRAME);
        // Version 8 stores no frame number for frame children.
        EXPECT_EQ(v == 8 ? 0 : 4, a.m_pSwitch->GetFrameNumber());
        // Version 9 stores the one value as frame number and as period.
        EXPECT_EQ(v == 9 ? 4 : 100, a.m_pSwitch->m_nFramePeriod);
        ASSERT_TRUE(b.m_dwFlags & MODELF_LOD);
        EXPECT_FLOAT_EQ(300.0f, b.m_pSwitch->GetThreshold());
        // Parent pointers refer to the address of the object that was read into, so the root must
        // be m itself.
        EXPECT_EQ(&m, a.m_pParent);
    }
}

TEST_F(ModelFile, RootWithoutChildrenIsNotWelded)
{
    C3DModelData source;
    source.m_Vertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(1, 0, 0),
        MakeVertex(1, 1, 0), MakeVertex(0, 1, 0)};
    source.m_Faces = {MakeFace(0, 1, 2), MakeFace(3, 4, 5)};
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 11)));
    // Vertex 3 repeats vertex 1 and vertex 5 repeats vertex 2, yet all six stay and the corners
    // keep their numbers.
    EXPECT_EQ(6, m.GetVertexCount());
    EXPECT_EQ(3, m.m_Faces[1].m_nCorner[0]);
}

TEST_F(ModelFile, RootWithAChildIsWelded)
{
    C3DModelData source;
    source.m_Vertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(1, 0, 0),
        MakeVertex(1, 1, 0), MakeVertex(0, 1, 0), MakeVertex(9, 9, 9)};
    source.m_Faces = {MakeFace(0, 1, 2), MakeFace(3, 4, 5)};
    // An empty child is enough to turn the tidying on.
    source.m_Children.push_back(std::make_unique<C3DModelData>());
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 11)));
    // Duplicates merge, the unused vertex goes; sorted by z, x, y.
    ASSERT_EQ(4, m.GetVertexCount());
    // All used vertices have z = 0, so x decides and then y. The vertex at 9, 9, 9 belongs to no
    // face and is gone.
    const float expected[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(expected[i][0], m.m_Vertices[size_t(i)].x);
        EXPECT_FLOAT_EQ(expected[i][1], m.m_Vertices[size_t(i)].y);
    }
    ASSERT_EQ(2, m.GetFaceCount());
    // Old vertices 0 to 5 become 0, 2, 1, 2, 3, 1. Face 1 maps to 2, 3, 1 and is expected as 1, 2,
    // 3: rotated to start at its lowest index, which keeps the winding.
    const int32_t faces[2][3] = {{0, 2, 1}, {1, 2, 3}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(faces[f][c], m.m_Faces[size_t(f)].m_nCorner[c]) << f << "," << c;
}

TEST_F(ModelFile, WeldingKeepsMaterialsApartAndDropsCollapsedFaces)
{
    C3DModelData node;
    node.m_Vertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0), MakeVertex(1, 0, 0),
        MakeVertex(2, 2, 0)};
    // Face 1 repeats vertex 1 through its copy 3: it collapses. Face 2 uses vertex 0
    // with another material: that corner stays a vertex of its own.
    node.m_Faces = {MakeFace(0, 1, 2, 0), MakeFace(1, 3, 4, 0), MakeFace(0, 1, 4, 1)};
    node.Weld();
    EXPECT_EQ(2, node.GetFaceCount());
    // The four of material 0 include the vertex at 2, 2, 0, although the one face that used it
    // with that material collapsed. Corners are gathered before collapsed faces are dropped.
    EXPECT_EQ(7, node.GetVertexCount());   // 4 of material 0 and 3 of material 1
    EXPECT_EQ(0, node.m_Faces[0].m_nMaterial);
    // Old face 2 has moved up to index 1, because the collapsed face left no gap.
    EXPECT_EQ(1, node.m_Faces[1].m_nMaterial);
}

TEST_F(ModelFile, ChildrenLoseMaterialsLightsAndPointsAndSortByThreshold)
{
    C3DModelData source;
    source.m_MaterialDescs = {CMaterialDesc()};
    // The thresholds go in unsorted and must come out ascending, whatever order the file has.
    for (float t : {1000.0f, 100.0f, 300.0f}) {
        auto child = std::make_unique<C3DModelData>();
        child->AddFlags(MODELF_LOD | MODELF_UNLIT)->m_pSwitch->SetThreshold(t);
        child->m_MaterialDescs = {CMaterialDesc()};
        child->AddFlags(MODELF_POINTS)->m_Points = {MakePoint("p", Vec3())};
        CLightDesc l;
        child->AddLight(&l);
        source.m_Children.push_back(std::move(child));
    }
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, WriteModelFile(source, 11)));
    const float order[] = {100.0f, 300.0f, 1000.0f};
    for (int i = 0; i < 3; ++i) {
        const C3DModelData& c = *m.m_Children[size_t(i)];
        EXPECT_FLOAT_EQ(order[i], c.m_pSwitch->GetThreshold());
        // An exact comparison: the point and light bits have to go along with their data, while
        // the switch and unlit bits stay.
        EXPECT_EQ(uint32_t(MODELF_LOD | MODELF_UNLIT), c.m_dwFlags);
        EXPECT_EQ(0, c.GetMaterialCount());
        EXPECT_TRUE(c.m_Lights.empty());
        // A null result pointer is allowed when just the presence of a point matters.
        EXPECT_EQ(0, c.FindPoint("p", nullptr));
    }
    EXPECT_EQ(1, m.GetMaterialCount());
}

TEST_F(ModelFile, FlagsAlignTheirBlocks)
{
    C3DModelData m;
    // Setting a flag creates the block it stands for: a zeroed switch and, judging by _44, a
    // matrix that starts out with a 1 there instead of zeros.
    m.AddFlags(MODELF_FRAME | MODELF_MATRIX | MODELF_KEYS);
    ASSERT_TRUE(m.m_pSwitch);
    EXPECT_EQ(0u, m.m_pSwitch->m_dwValue);
    ASSERT_TRUE(m.m_pMatrix);
    EXPECT_FLOAT_EQ(1.0f, m.m_pMatrix->_44);
    m.m_Keys.push_back(CModelKey{});
    // Dropping a flag drops its data too. The matrix stays because its own flag was not cleared.
    m.ClearFlags(MODELF_FRAME | MODELF_KEYS);
    EXPECT_FALSE(m.m_pSwitch);
    EXPECT_TRUE(m.m_Keys.empty());
    EXPECT_TRUE(m.m_pMatrix);
    EXPECT_EQ(0, m.FindPoint("x", nullptr));
}

TEST_F(ModelFile, MergeChildrenAppendsPlainChildrenOnly)
{
    C3DModelData root;
    root.m_Vertices = {MakeVertex(0, 0, 0), MakeVertex(1, 0, 0), MakeVertex(0, 1, 0)};
    root.m_Faces = {MakeFace(0, 1, 2)};
    auto plain = std::make_unique<C3DModelData>();
    plain->m_Vertices = root.m_Vertices;
    plain->m_Faces = {MakeFace(2, 1, 0, 3)};
    auto frame = std::make_unique<C3DModelData>();
    frame->AddFlags(MODELF_FRAME);
    root.m_Children.push_back(std::move(plain));
    root.m_Children.push_back(std::move(frame));
    root.MergeChildren();
    // The frame child stays a child, since merged geometry could no longer be shown on one frame
    // alone.
    EXPECT_EQ(1, root.GetChildCount());
    ASSERT_EQ(2, root.GetFaceCount());
    // Corners shift by the root's three vertices, 2 + 3 = 5, and equal vertices are not merged.
    // The material index 3 is taken over as it is.
    EXPECT_EQ(5, root.m_Faces[1].m_nCorner[0]);
    EXPECT_EQ(3, root.m_Faces[1].m_nMaterial);
}

TEST_F(ModelFile, CopyToCopiesTheTree)
{
    C3DModelData source;
    MakeSingleNode(source);
    source.m_Children.push_back(std::make_unique<C3DModelData>());
    source.m_Children[0]->SetName("turret");
    C3DModelData copy;
    source.CopyTo(copy);
    EXPECT_EQ(source.Write(), copy.Write());
    // Parent pointers do not show in the written bytes, so they need a check of their own. A
    // pointer left at the source would dangle once the source is gone.
    EXPECT_EQ(&copy, copy.m_Children[0]->m_pParent);
}

TEST_F(ModelFile, MaterialCreationFailureAndDeferredPreparation)
{
    C3DModelData source;
    MakeSingleNode(source);
    const std::vector<uint8_t> bytes = WriteModelFile(source, 11);
    // Refuses every descriptor, so the first material stops the load. TearDown removes the creator
    // again.
    SetModelMaterialCreator([](const CMaterialDesc&) { return false; });
    C3DModelData m;
    EXPECT_EQ(0, ReadBytes(m, bytes));
    EXPECT_EQ("Failed to create material", m.GetReadError());
    ASSERT_FALSE(g_Trace.empty());
    EXPECT_EQ("Failed to load model. Reason: Failed to create material", g_Trace.back());
    // The creator still refuses, so a result of 1 shows that deferral skips material creation.
    // Reading into the same m also shows that a failed read leaves the object usable.
    g_bDeferModelPrepare = 1;
    EXPECT_EQ(1, ReadBytes(m, bytes));
}

// The starter data's model writer and the engine's writer agree byte for byte, and a
// written file reads back into the same bytes.
TEST_F(ModelFile, Version11RoundTripWithTheModelWriter)
{
    a3d::Model model;
    a3d::Material red;
    red.colour = 0x0000FF;
    a3d::Material skin;
    skin.texture = "skin.bmp";
    skin.flags = MATF_ALPHA;
    model.materials = {red, skin};
    model.root = std::make_unique<a3d::Node>();
    a3d::Node& body = *model.root;
    body.name = "body";
    body.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 1, 0, 0, 0, 1, 0, 1}};
    a3d::Face face;
    face.corner[1] = 1;
    face.corner[2] = 2;
    // The higher of the two valid indices, so a reader or writer that loses the index is noticed.
    face.material = 1;
    body.faces = {face};
    body.points = {{"Muzzle", 1, 2, 3}};
    body.lights = {a3d::Light{}};
    body.hasMatrix = true;
    body.matrix[12] = 7;
    a3d::Key k0, k1;
    k1.time = 500;
    k1.position[1] = 5;
    body.keys = {k0, k1};
    const std::vector<uint8_t> written = a3d::WriteA3d(model);
    C3DModelData m;
    ASSERT_EQ(1, ReadBytes(m, written)) << m.GetReadError();
    // The root has no children, so welding does not reorder vertices or corners and the bytes can
    // match exactly.
    EXPECT_EQ(written, m.Write());
    EXPECT_EQ(2u, m.m_Keys.size());
    EXPECT_EQ(500u, m.m_Keys[1].m_dwTime);
}

// pfnMake is a plain function pointer, so the lambdas in the table must not capture anything.
// pszReason is compared as the complete error text.
struct DamageCase {
    const char* pszWhat;
    std::vector<uint8_t> (*pfnMake)();
    const char* pszReason;
};

std::vector<uint8_t> GoodFile()
{
    C3DModelData source;
    MakeSingleNode(source);
    return WriteModelFile(source, 11);
}

// Offsets in GoodFile: 4 name length, 8 "hull", 12 vertex count, 16 vertices (96),
// 112 face count, 116 corners, 128 normal, 140 material index, 144 child count,
// 148 material count, 152 material (texture name at 180).
std::vector<uint8_t> Patched(size_t at, uint32_t v)
{
    // Starts from a fresh valid file and overwrites four bytes, lowest byte first. The position
    // must leave four bytes before the end, as the index is not checked.
    std::vector<uint8_t> b = GoodFile();
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
    return b;
}

TEST_F(ModelFile, DamagedFilesAreRefusedWithAReason)
{
    // Limits are probed at their edge: corner 3 with three vertices and material 1 with one
    // material are the first invalid indices. A face takes 28 bytes, so the huge count of
    // 0x10000000 faces asks for more than 4 GB, from a file cut to 150 bytes.
    const DamageCase cases[] = {
        {"not a model", [] { return std::vector<uint8_t>{'A', '3', 'X', 11}; }, "Not a model file"},
        {"empty", [] { return std::vector<uint8_t>{}; }, "Not a model file"},
        {"too new", [] { auto b = GoodFile(); b[3] = 12; return b; },
         "File version is more recent than this program."},
        {"negative vertex count", [] { return Patched(12, 0xFFFFFFFF); }, "Error reading from file"},
        {"huge vertex count", [] { return Patched(12, 0x7FFFFFFF); }, "Too many vertices in a node"},
        {"huge face count", [] { auto b = Patched(112, 0x10000000); b.resize(150); return b; }, "Error reading from file"},
        {"huge name", [] { return Patched(4, 0x7FFFFFF0); }, "Error reading from file"},
        {"corner past the vertices", [] { return Patched(120, 3); }, "Face corner index out of range"},
        {"negative corner", [] { return Patched(116, 0xFFFFFFFF); }, "Face corner index out of range"},
        {"material past the list", [] { return Patched(140, 1); }, "Face material index out of range"},
        {"huge child count", [] { return Patched(144, 0x40000000); }, "Error reading from file"},
        {"unterminated texture name", [] {
             auto b = GoodFile();
             // Fills all 14 bytes of the name field, from 180 to 193, so no terminating zero is
             // left in it.
             for (size_t i = 180; i < 194; ++i) b[i] = 'x';
             return b; }, "Texture name is not terminated"},
        {"vertex not a number", [] { return Patched(16, 0x7FC00000); }, "Vertex is not a finite number"},
        {"nested too deeply", [] {
             Bytes b;
             b.Raw("A3D", 3);
             // In version 2 a node ends after its children, so 16 bytes make one level: empty
             // name, no vertices, no faces, one child. The depth limit has to strike before the
             // data runs out after 200 levels, or the reason would be a read error.
             b.U8(2);
             for (int i = 0; i < 200; ++i) { b.I32(0); b.I32(0); b.I32(0); b.I32(1); }
             return b.data; }, "Model nodes nested too deeply"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Cleared per case, so the size check below proves that one failure gives exactly one
        // trace line.
        g_Trace.clear();
        C3DModelData m;
        EXPECT_EQ(0, ReadBytes(m, c.pfnMake()));
        EXPECT_EQ(c.pszReason, m.GetReadError());
        ASSERT_EQ(1u, g_Trace.size());
        EXPECT_EQ(std::string("Failed to load model. Reason: ") + c.pszReason, g_Trace[0]);
    }
}

TEST_F(ModelFile, EveryTruncationOfAFileFails)
{
    C3DModelData source;
    MakeSingleNode(source);
    source.m_Children.push_back(std::make_unique<C3DModelData>());
    // Children are written before the root's own materials, so these keys put a nested record in
    // the middle of the cuts.
    source.m_Children[0]->AddFlags(MODELF_KEYS)->m_Keys.push_back(CModelKey{});
    // The root has no keys, which makes the matrix the last block of the file: the final 64 cuts
    // fall inside it.
    source.AddFlags(MODELF_MATRIX);
    const std::vector<uint8_t> full = WriteModelFile(source, 11);
    // Runs from the empty file to one byte short of the full one. The complete file is read after
    // the loop to show that the cuts alone cause the failures.
    for (size_t n = 0; n < full.size(); ++n) {
        C3DModelData m;
        std::vector<uint8_t> cut(full.begin(), full.begin() + ptrdiff_t(n));
        ASSERT_EQ(0, ReadBytes(m, cut)) << n;
    }
    C3DModelData m;
    EXPECT_EQ(1, ReadBytes(m, full));
}

TEST_F(ModelFile, FilesOnDisk)
{
    C3DModelData source;
    MakeSingleNode(source);
    const std::string path = ::testing::TempDir() + "kv_model_file.a3d";
    ASSERT_TRUE(source.WriteFile(path.c_str()));
    C3DModelData m;
    EXPECT_EQ(1, m.ReadFile(path.c_str()));
    EXPECT_EQ(source.Write(), m.Write());
    g_Trace.clear();
    // m already holds a loaded model here; the missing file must still give 0 and a single trace
    // line.
    EXPECT_EQ(0, m.ReadFile((path + ".missing").c_str()));
    ASSERT_EQ(1u, g_Trace.size());
    EXPECT_NE(std::string::npos, g_Trace[0].find("Reason: File does not exist"));
    std::remove(path.c_str());
}

} // namespace
