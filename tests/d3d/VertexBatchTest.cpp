// The four-lane vertex path against the one-vertex-at-a-time path: the same
// bits in every clip-space and screen vertex, over vertex formats, lighting,
// fog, viewports and awkward coordinates.
#include "DeviceCore.h"
#include "Pipeline.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace kvd3d;

namespace {

// Feeds the same vertices to a VertexProcessor through its many-vertex calls and its one-vertex
// calls and compares the results bit for bit. MakeVertices writes the bytes that
// VertexStreams::FromFVF reads, MakeState builds the matrices, viewport, lights and fog handed to
// Begin, and Diff turns unequal floats into text. In each test Begin comes before the processor is
// used and again after a change to the state. Further tests check when CanBatch holds, that the
// test vertices cross the clip planes, and that a changed matrix is noticed.
constexpr uint32_t kXYZ = 0x002, kNormal = 0x010, kReserved = 0x020, kDiffuse = 0x040, kSpecular = 0x080,
                   kTex1 = 0x100, kTex2 = 0x200;

// Vertices of one format with eye-space positions spread over and beyond the
// view volume, and a few awkward ones.
std::vector<uint8_t> MakeVertices(uint32_t fvf, uint32_t count)
{
    // The vertices are packed in format order: position 12 bytes, normal 12, reserved 4, each
    // colour 4, each texture pair 8. Position, normal and one texture give 32 bytes, and the
    // writes below must add up to this stride.
    const uint32_t stride = FVFVertexSize(fvf);
    std::vector<uint8_t> bytes(size_t(stride) * count);
    TestSequence seq;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* p = bytes.data() + size_t(i) * stride;
        // Three numbers are drawn even when the switch replaces them, so an override doesn't shift
        // the sequence for later vertices. The optional fields draw from it too, so the random
        // positions depend on the format.
        float pos[3] = {seq.Next(-25, 25), seq.Next(-20, 30), seq.Next(-30, 110)};
        // The awkward values belong to fixed indices: positions at 0 to 10, normals at 11 to 13. A
        // count below 14 leaves some of them out, and a format without normals has only the
        // positions.
        switch (i) {
        case 0: pos[0] = pos[1] = 0, pos[2] = 0; break;           // in the eye: w = 0
        case 1: pos[2] = -5; break;                               // behind the eye
        case 2: pos[0] = nan; break;
        case 3: pos[2] = inf; break;
        case 4: pos[0] = 0, pos[1] = 0, pos[2] = 0.5f; break;    // in front of the near plane
        case 5: pos[0] = 0, pos[1] = 0, pos[2] = 120; break;     // beyond the far plane
        case 6: pos[0] = -300, pos[1] = 0, pos[2] = 20; break;   // left
        case 7: pos[0] = 300, pos[1] = 0, pos[2] = 20; break;    // right
        case 8: pos[0] = 0, pos[1] = 300, pos[2] = 20; break;    // top
        case 9: pos[0] = 0, pos[1] = -300, pos[2] = 20; break;   // bottom
        case 10: pos[0] = 1e30f, pos[1] = -1e30f; break;
        default: break;
        }
        std::memcpy(p, pos, 12);
        // Tracks the next free byte in the vertex. The fields must be written in this order, since
        // a reader of the format finds each one by adding up the sizes before it.
        uint32_t off = 12;
        if (fvf & kNormal) {
            float n[3] = {seq.Next(-1, 1), seq.Next(-1, 1), seq.Next(-1, 1)};
            if (i == 11) n[0] = n[1] = n[2] = 0;                  // no length
            if (i == 12) n[1] = nan;
            if (i == 13) n[0] = 1e-30f, n[1] = n[2] = 0;         // tiny
            std::memcpy(p + off, n, 12);
            off += 12;
        }
        // Skipped but not written: the four bytes keep the zero the vector gave them.
        if (fvf & kReserved) off += 4;
        if (fvf & kDiffuse) {
            uint32_t c = seq.Bits();
            std::memcpy(p + off, &c, 4);
            off += 4;
        }
        if (fvf & kSpecular) {
            uint32_t c = seq.Bits();
            std::memcpy(p + off, &c, 4);
            off += 4;
        }
        // Bits 8 to 11 hold the number of texture coordinate sets, so 0x200 gives 2 and the loop
        // writes four floats.
        uint32_t tex = (fvf >> 8) & 0xF;
        for (uint32_t t = 0; t < tex * 2; ++t) {
            float f = seq.Next(-4, 4);
            std::memcpy(p + off, &f, 4);
            off += 4;
        }
    }
    return bytes;
}

// One row of the comparison table. MakeState reads only the light count, the fog choice and the
// depth range; the format goes to MakeVertices and bLight to the processing calls.
struct Case {
    const char* name;
    uint32_t fvf;
    bool bLight;
    // At most 3, the number of rows in the direction and colour tables of MakeState.
    int nLights;           // directional lights
    int fog;               // 0 none, 1 vertex, 2 vertex over a longer range, 3 vertex with start = end
    bool bZeroDepthRange;  // a viewport whose minZ = maxZ
};

// Builds the same matrices and material for every case and varies lights, fog and depth range.
// Positions are row vectors, with translation in row 3: the model origin goes to (3.25, -7, 11) in
// the world and to (3.25, -5.57, 18.91) before the projection.
GeometryState MakeState(const Case& c)
{
    GeometryState g;
    // A turned world, a view from above and the engine's projection (w = eye z).
    g.world = Mat4::Identity();
    g.world.m[0][0] = 0.8f, g.world.m[0][2] = -0.6f, g.world.m[2][0] = 0.6f, g.world.m[2][2] = 0.8f;
    // The uneven scale in y means a transformed normal need not have unit length, even if it
    // started with one.
    g.world.m[1][1] = 1.5f;
    g.world.m[3][0] = 3.25f, g.world.m[3][1] = -7.0f, g.world.m[3][2] = 11.0f;
    g.view = Mat4::Identity();
    g.view.m[1][1] = 0.9f, g.view.m[1][2] = -0.43f, g.view.m[2][1] = 0.43f, g.view.m[2][2] = 0.9f;
    g.view.m[3][1] = -4.0f, g.view.m[3][2] = 6.0f;
    const float n = 1.0f, f = 100.0f;
    g.projection = Mat4{};
    g.projection.m[0][0] = 1.7f;
    g.projection.m[1][1] = 2.1f;
    // With n = 1 and f = 100 this is about 1.0101 and the term in row 3 is -1.0101. Eye z = 1 then
    // gives z = 0 with w = 1, and eye z = 100 gives z = 100 with w = 100, so z / w runs from 0 to
    // 1.
    g.projection.m[2][2] = f / (n * (f - n));
    g.projection.m[2][3] = 1.0f / n;
    g.projection.m[3][2] = -f / (f - n);
    g.viewport.x = 13;
    g.viewport.y = 7;
    g.viewport.width = 301;
    g.viewport.height = 203;
    // A clip window other than -1 to 1, so that code assuming the unit volume would give different
    // screen positions.
    g.viewport.clipX = -1.2f, g.viewport.clipY = 0.9f, g.viewport.clipWidth = 2.4f, g.viewport.clipHeight = 1.8f;
    g.viewport.minZ = c.bZeroDepthRange ? 0.5f : 0.1f;
    g.viewport.maxZ = c.bZeroDepthRange ? 0.5f : 1.0f;
    // The third light has no direction to normalise; a case reaches it only with three lights. The
    // second colour has a negative part and one above 1, which exercises sums outside the usual
    // range.
    const float dirs[3][3] = {{0.0f, -1.0f, 0.2f}, {0.7f, 0.3f, -0.2f}, {0, 0, 0}};
    const float colours[3][3] = {{0.8f, 0.7f, 0.6f}, {-0.3f, 0.5f, 1.7f}, {1, 1, 1}};
    for (int i = 0; i < c.nLights; ++i) {
        LightParams l;
        l.nType = LightDirectional;
        for (int k = 0; k < 3; ++k) l.direction[k] = dirs[i][k], l.color[k] = colours[i][k];
        g.lights.push_back(l);
    }
    g.material.diffuse[0] = 0.9f, g.material.diffuse[1] = 1.0f, g.material.diffuse[2] = 0.35f;
    g.material.diffuse[3] = 0.75f;
    g.material.ambient[0] = 1.0f, g.material.ambient[1] = 0.5f, g.material.ambient[2] = 0.25f;
    g.material.emissive[2] = 0.125f;
    g.material.specular[0] = 1.0f;
    g.material.power = 8.0f;
    g.dwAmbient = 0x00405060u;
    g.bSpecular = false;
    g.bVertexFog = c.fog != 0;
    // The ranges are 20 to 70 for fog 1, 10 to 90 for fog 2 and 20 to 20 for fog 3, where end
    // minus start is zero. With fog 0 the range is still set but the flag above is off.
    g.fogStart = c.fog == 2 ? 10.0f : 20.0f;
    g.fogEnd = c.fog == 3 ? 20.0f : (c.fog == 2 ? 90.0f : 70.0f);
    return g;
}

// Lists the positions at which two runs of n floats differ, or returns an empty string if none do.
// Callers pass the address of x and 16, so x must begin 16 consecutive four-byte values in the
// vertex.
std::string Diff(const float* a, const float* b, int n)
{
    std::string s;
    // Bytes are compared instead of values: a NaN equals a NaN with the same bits, which == would
    // deny, and 0 differs from -0, which == would hide. Two numbers may print alike and still
    // differ in their last bits.
    for (int i = 0; i < n; ++i)
        if (std::memcmp(&a[i], &b[i], 4) != 0)
            s += " [" + std::to_string(i) + "] " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
    return s;
}

// Runs each case with bPlainSimd off and on, first with results packed in order and then with
// results scattered by index. Process and ToScreen on the same fetched vertex give the expected
// values.
TEST(VertexBatch, FourLanesGiveTheBitsOfOneAtATime)
{
    const Case cases[] = {
        {"plain vertex, lit, vertex fog", kXYZ | kNormal | kTex1, true, 1, 1, false},
        {"plain vertex, two lights, longer fog", kXYZ | kNormal | kTex1, true, 2, 2, false},
        {"plain vertex, unlit", kXYZ | kNormal | kTex1, false, 1, 0, false},
        {"lit, no lights, fog start = end", kXYZ | kNormal | kTex1, true, 0, 3, false},
        {"lit, a light without direction", kXYZ | kNormal | kTex1, true, 3, 1, false},
        {"coloured vertex", kXYZ | kReserved | kDiffuse | kSpecular | kTex1, true, 1, 1, false},
        {"coloured vertex, longer fog", kXYZ | kReserved | kDiffuse | kSpecular | kTex1, false, 0, 2, false},
        {"position and colour", kXYZ | kDiffuse, true, 1, 0, true},
        {"position only", kXYZ, true, 1, 1, false},
        {"normal, colour, two textures", kXYZ | kNormal | kDiffuse | kTex2, true, 2, 1, true},
    };
    const uint32_t kCount = 37;
    FloatModeGuard guard;
    for (const Case& c : cases) {
        for (bool bPlain : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bPlain ? ", without AVX" : ""));
            GeometryState g = MakeState(c);
            // Set before Begin, which is given the whole state.
            g.bPlainSimd = bPlain;
            VertexProcessor proc;
            proc.Begin(g);
            ASSERT_TRUE(proc.CanBatch());
            std::vector<uint8_t> bytes = MakeVertices(c.fvf, kCount);
            VertexStreams streams;
            ASSERT_TRUE(VertexStreams::FromFVF(c.fvf, bytes.data(), &streams));
            // A scrambled order with repeats, and a count that leaves spare lanes.
            std::vector<uint32_t> order;
            // 11 and 37 share no factor, so this visits each index once: 0, 11, 22, 33, 7 and so
            // on. The two entries added after it repeat vertices 2 and 0, making 39: nine groups
            // of four and three left over.
            for (uint32_t i = 0; i < kCount; ++i) order.push_back((i * 11) % kCount);
            order.push_back(2);
            order.push_back(0);
            const uint32_t n = uint32_t(order.size());
            std::vector<ClipVertex> clip(n);
            std::vector<ScreenVertex> screen(n);
            // With a null destination list, result k goes to slot k, whatever vertex it came from.
            proc.ProcessMany(streams, order.data(), nullptr, n, c.bLight, clip.data(), screen.data());
            // And scattered to the vertices' own places, as a draw does.
            std::vector<ClipVertex> clipAt(kCount);
            std::vector<ScreenVertex> screenAt(kCount);
            // The order list serves as source and destination, so vertex order[k] lands in slot
            // order[k]. Only the first 37 entries are used: they hold no repeats, so each slot is
            // written once, and one vertex is left after nine groups.
            proc.ProcessMany(streams, order.data(), order.data(), kCount, c.bLight, clipAt.data(), screenAt.data());
            for (uint32_t k = 0; k < n; ++k) {
                SourceVertex v;
                streams.Fetch(order[k], &v);
                ClipVertex want;
                proc.Process(v, c.bLight, &want);
                ScreenVertex wantScreen = proc.ToScreen(want);
                SCOPED_TRACE("vertex " + std::to_string(order[k]));
                EXPECT_EQ(clip[k].clip, want.clip);
                EXPECT_EQ(Diff(&clip[k].x, &want.x, 16), "");
                EXPECT_EQ(Diff(&screen[k].x, &wantScreen.x, 16), "");
                // The last two entries of the order were not part of the scattered call.
                if (k < kCount) {
                    EXPECT_EQ(clipAt[order[k]].clip, want.clip);
                    EXPECT_EQ(Diff(&clipAt[order[k]].x, &want.x, 16), "");
                    EXPECT_EQ(Diff(&screenAt[order[k]].x, &wantScreen.x, 16), "");
                }
            }
        }
    }
}

// A call without lighting, or of vertices without normals, is worked four at a time whatever
// lights shine (point lights, highlights): each lane gives the bits of the one-vertex path.
TEST(VertexBatch, UnlitVerticesUnderAnyLightGiveTheBitsOfOneAtATime)
{
    // Two ways for lighting to drop out of a call: the first two rows ask for it but have no
    // normals, and the last two don't ask for it.
    const struct {
        const char* name;
        uint32_t fvf;
        bool bLight;
        int nLightType;
        bool bHighlights;
    } kCases[] = {
        {"coloured vertex, lit, a point light", kXYZ | kReserved | kDiffuse | kSpecular | kTex1, true, LightPoint,
         false},
        {"coloured vertex, lit, a spot light and highlights", kXYZ | kReserved | kDiffuse | kSpecular | kTex1, true,
         LightSpot, true},
        {"coloured vertex, unlit, a point light", kXYZ | kReserved | kDiffuse | kSpecular | kTex1, false, LightPoint,
         false},
        {"plain vertex, unlit, a point light", kXYZ | kNormal | kTex1, false, LightPoint, false},
    };
    // Five groups of four and three left over.
    const uint32_t kCount = 23;
    FloatModeGuard guard;
    for (const auto& c : kCases) {
        for (bool bPlain : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (bPlain ? ", without AVX" : ""));
            // Starts from one directional light with vertex fog; the lines below change its type
            // and the highlights before Begin sees the state.
            GeometryState g = MakeState(Case{c.name, c.fvf, c.bLight, 1, 1, false});
            g.lights[0].nType = c.nLightType;
            g.bSpecular = c.bHighlights;
            g.bPlainSimd = bPlain;
            VertexProcessor proc;
            proc.Begin(g);
            // CanBatch answers for the state alone, without knowing the format or whether a call
            // is lit. It must be false here, or the case would not show that ProcessMany handles
            // unlit calls under such lights.
            ASSERT_FALSE(proc.CanBatch()) << "a lit call would take the one-vertex path";
            std::vector<uint8_t> bytes = MakeVertices(c.fvf, kCount);
            VertexStreams streams;
            ASSERT_TRUE(VertexStreams::FromFVF(c.fvf, bytes.data(), &streams));
            std::vector<uint32_t> order;
            for (uint32_t i = 0; i < kCount; ++i) order.push_back((i * 5) % kCount);
            std::vector<ClipVertex> clip(kCount);
            std::vector<ScreenVertex> screen(kCount);
            proc.ProcessMany(streams, order.data(), nullptr, kCount, c.bLight, clip.data(), screen.data());
            for (uint32_t k = 0; k < kCount; ++k) {
                SourceVertex v;
                streams.Fetch(order[k], &v);
                ClipVertex want;
                proc.Process(v, c.bLight, &want);
                const ScreenVertex wantScreen = proc.ToScreen(want);
                SCOPED_TRACE("vertex " + std::to_string(order[k]));
                EXPECT_EQ(clip[k].clip, want.clip);
                EXPECT_EQ(Diff(&clip[k].x, &want.x, 16), "");
                EXPECT_EQ(Diff(&screen[k].x, &wantScreen.x, 16), "");
            }
        }
    }
}

// Compares ScreenMany with Fetch and ScreenFromTL on vertices that arrive already in screen space,
// with and without colours and textures.
TEST(VertexBatch, ScreenVerticesStraightFromTheStreamsMatchTheGeneralPath)
{
    const uint32_t kXYZRHW = 0x004;
    const uint32_t formats[] = {kXYZRHW | kDiffuse | kSpecular | kTex1, kXYZRHW | kDiffuse | kTex1, kXYZRHW | kTex2,
                                kXYZRHW | kReserved | kSpecular, kXYZRHW};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FloatModeGuard guard;
    for (uint32_t fvf : formats) {
        SCOPED_TRACE("format " + std::to_string(fvf));
        // MakeState doesn't look at the format, so it need not match the one under test.
        Case c = {"", kXYZ, false, 0, 0, false};
        GeometryState g = MakeState(c);
        VertexProcessor proc;
        proc.Begin(g);
        const uint32_t kCount = 23, stride = FVFVertexSize(fvf);
        std::vector<uint8_t> bytes(size_t(stride) * kCount);
        TestSequence seq;
        for (uint32_t i = 0; i < kCount; ++i) {
            uint8_t* p = bytes.data() + size_t(i) * stride;
            float pos[4] = {seq.Next(-50, 700), seq.Next(-50, 500), seq.Next(-0.5f, 1.5f), seq.Next(0.001f, 2)};
            if (i == 0) pos[3] = 0;     // no depth to take back
            if (i == 1) pos[3] = nan;
            if (i == 2) pos[0] = nan, pos[2] = nan;
            if (i == 3) pos[3] = -1;
            std::memcpy(p, pos, 16);
            // Fills what follows the 16-byte position, four bytes at a time. Colours and the
            // reserved field take raw random bits; texture coordinates take floats from -3 to 3.
            // With both colours and one texture, offsets 16 and 20 are colours and 24 and 28 are
            // floats.
            for (uint32_t off = 16; off < stride; off += 4) {
                uint32_t bits = seq.Bits();
                if (off >= 16 + 4 * uint32_t((fvf & kReserved) != 0) + 4 * uint32_t((fvf & kDiffuse) != 0) +
                               4 * uint32_t((fvf & kSpecular) != 0)) {
                    float f = seq.Next(-3, 3);
                    std::memcpy(&bits, &f, 4);
                }
                std::memcpy(p + off, &bits, 4);
            }
        }
        VertexStreams streams;
        ASSERT_TRUE(VertexStreams::FromFVF(fvf, bytes.data(), &streams));
        // Starting at vertex 3 makes the first index differ from the first output slot, so got[k]
        // belongs to vertex k + 3. The 20 vertices make five full groups.
        std::vector<ScreenVertex> got(kCount - 3);
        proc.ScreenMany(streams, 3, kCount - 3, got.data());
        for (uint32_t k = 0; k + 3 < kCount; ++k) {
            SourceVertex v;
            streams.Fetch(k + 3, &v);
            ScreenVertex want;
            proc.ScreenFromTL(v, &want);
            SCOPED_TRACE("vertex " + std::to_string(k + 3));
            EXPECT_EQ(Diff(&got[k].x, &want.x, 16), "");
        }
        // A run shorter than four lanes, made of the vertices with zero or NaN values. The slots
        // still hold vertices 3 to 5, so a call that wrote nothing would show up as a difference.
        got.resize(3);
        proc.ScreenMany(streams, 0, 3, got.data());
        for (uint32_t k = 0; k < 3; ++k) {
            SourceVertex v;
            streams.Fetch(k, &v);
            ScreenVertex want;
            proc.ScreenFromTL(v, &want);
            EXPECT_EQ(Diff(&got[k].x, &want.x, 16), "");
        }
    }
}

// Guards the input of the comparison tests: Process alone is run over the 37 vertices and its clip
// codes are gathered.
TEST(VertexBatch, ClipCodesReachEveryPlane)
{
    // The table above is only worth something if its vertices leave the
    // volume on every side, and some stay inside.
    Case c = {"", kXYZ | kNormal | kTex1, true, 1, 1, false};
    GeometryState g = MakeState(c);
    VertexProcessor proc;
    FloatModeGuard guard;
    proc.Begin(g);
    std::vector<uint8_t> bytes = MakeVertices(c.fvf, 37);
    VertexStreams streams;
    ASSERT_TRUE(VertexStreams::FromFVF(c.fvf, bytes.data(), &streams));
    uint32_t seen = 0;
    int inside = 0;
    for (uint32_t i = 0; i < 37; ++i) {
        SourceVertex v;
        streams.Fetch(i, &v);
        ClipVertex out;
        proc.Process(v, true, &out);
        seen |= out.clip;
        inside += out.clip == 0;
    }
    // An exact match, so a missing plane fails and so does a bit outside these six.
    EXPECT_EQ(seen, uint32_t(ClipLeft | ClipRight | ClipTop | ClipBottom | ClipFront | ClipBack));
    EXPECT_GT(inside, 3);
}

// Checks CanBatch on one state changed step by step. The changes add up, so the order of the steps
// matters, and each needs a new Begin before the question is asked again.
TEST(VertexBatch, OtherLightsAndHighlightsTakeTheOneVertexPath)
{
    Case c = {"", kXYZ | kNormal | kTex1, true, 1, 0, false};
    GeometryState g = MakeState(c);
    VertexProcessor proc;
    proc.Begin(g);
    EXPECT_TRUE(proc.CanBatch());
    g.bSpecular = true; // the material has a power: highlights
    proc.Begin(g);
    EXPECT_FALSE(proc.CanBatch());
    // Highlights stay on in the state, but its only light gives none, so batching is allowed
    // again.
    g.lights[0].bNoSpecular = true;
    proc.Begin(g);
    EXPECT_TRUE(proc.CanBatch());
    // The light still gives no highlights, so its type alone rules out batching.
    g.lights[0].nType = LightPoint;
    proc.Begin(g);
    EXPECT_FALSE(proc.CanBatch());
}

} // namespace

namespace {

// Runs one long-lived processor beside a new one that has nothing kept from earlier calls; their
// results must agree bit for bit after each change.
TEST(VertexBatch, ANewMatrixIsTakenUpByTheNextCall)
{
    // The processor keeps the matrix products between calls with the same
    // matrices; any change to one of them must reach the vertices.
    Case c = {"", kXYZ | kNormal | kTex1, true, 1, 1, false};
    GeometryState g = MakeState(c);
    std::vector<uint8_t> bytes = MakeVertices(c.fvf, 8);
    VertexStreams streams;
    ASSERT_TRUE(VertexStreams::FromFVF(c.fvf, bytes.data(), &streams));
    // One full group, whose positions MakeVertices fixes to finite values, so no NaN can mask a
    // stale matrix.
    const uint32_t order[4] = {4, 5, 6, 7};
    FloatModeGuard guard;
    VertexProcessor kept;
    // Begun once before the loop so that the first round, which changes nothing, repeats Begin
    // with equal matrices.
    kept.Begin(g);
    for (int change = 0; change < 4; ++change) {
        SCOPED_TRACE(change);
        // One matrix changes per round and earlier changes stay. The view step flips only a sign,
        // 6 to -6, so a comparison that ignored signs would miss it.
        if (change == 1) g.world.m[3][0] += 1.0f;
        if (change == 2) g.view.m[3][2] = -g.view.m[3][2];
        if (change == 3) g.projection.m[0][0] *= 2.0f;
        kept.Begin(g);
        VertexProcessor fresh;
        fresh.Begin(g);
        ClipVertex a[4], b[4];
        ScreenVertex sa[4], sb[4];
        kept.ProcessMany(streams, order, nullptr, 4, true, a, sa);
        fresh.ProcessMany(streams, order, nullptr, 4, true, b, sb);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(Diff(&a[k].x, &b[k].x, 16), "");
            EXPECT_EQ(Diff(&sa[k].x, &sb[k].x, 16), "");
        }
    }
}

} // namespace
