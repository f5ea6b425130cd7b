// A call's triangles put together and drawn: dense clusters of tiny triangles
// (most of them covering one pixel or none) among larger ones over the same
// pixels, drawn with the shortcuts for small triangles (the one-pixel ones'
// values worked out ahead where the processor has AVX2, and one at a time
// without it) against the general code: every pixel, depth and count must be
// the same.
#include "DeviceCore.h"
#include "Pipeline.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kvd3d;

// A namespace of its own: the unity build puts this file beside others with the same short names.
namespace callassembly {
namespace {

constexpr int32_t kW = 40, kH = 28;

struct CallCase {
    const char* name;
    uint32_t cull; // 1 none, 2 clockwise, 3 counter-clockwise
    bool fog, flat, depth, zWrite;
    uint32_t prim; // an indexed list, or a strip without indices
};

const CallCase kCases[] = {
    {"fogged, depth written", 1, true, false, true, true, PrimTriangleList},
    {"clockwise culled", 2, true, false, true, true, PrimTriangleList},
    {"counter-clockwise culled", 3, false, false, true, true, PrimTriangleList},
    {"flat, fogged", 1, true, true, true, true, PrimTriangleList},
    {"depth not written (the last drawn wins)", 1, true, false, true, false, PrimTriangleList},
    {"no depth buffer", 1, false, false, false, false, PrimTriangleList},
    {"strip without indices", 1, true, false, true, true, PrimTriangleStrip},
};

struct Result {
    std::vector<uint16_t> target, depth;
    uint64_t written = 0;
    bool bAhead = false; // the one-pixel values were worked out ahead
};

// pass 0: the general code; 1: the shortcuts without AVX2; 2: as the processor allows.
Result Draw(const CallCase& cc, int pass)
{
    Result res;
    res.target.assign(size_t(kW) * kH, 0x1234);
    res.depth.assign(size_t(kW) * kH, 0xF000);
    PixelBuffer target{reinterpret_cast<uint8_t*>(res.target.data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
    PixelBuffer zb{reinterpret_cast<uint8_t*>(res.depth.data()), kW * 2, kW, kH, PixelFormat::Depth16};
    Rasterizer r;
    r.SetTarget(target, cc.depth ? &zb : nullptr);
    RasterState s;
    s.bForceGeneric = pass == 0;
    s.bPlainSimd = pass == 1;
    s.bFog = cc.fog;
    s.bFlat = cc.flat;
    s.dwFogColor = 0x00A06020u;
    s.bZWrite = cc.zWrite;
    s.nZBias = 1;
    s.clipLeft = 1;
    s.clipTop = 1;
    s.clipRight = kW - 2;
    s.clipBottom = kH - 1;
    r.SetState(s);
    res.bAhead = r.WorksOutOnePixels();

    // Clusters of vertices a pixel or so across, so that most triangles
    // between them cover one pixel or none; every sixth triangle reaches to
    // a vertex of another cluster and covers several pixels over them.
    TestSequence seq;
    std::vector<ScreenVertex> screen;
    for (int c = 0; c < 480; ++c) {
        // Over a box of fewer pixels than the strip has triangles, as small models are.
        const float cx = seq.Next(4.0f, 34.0f), cy = seq.Next(4.0f, 24.0f);
        for (int i = 0; i < 6; ++i) {
            ScreenVertex v{};
            v.x = cx + seq.Next(-0.6f, 0.6f);
            v.y = cy + seq.Next(-0.6f, 0.6f);
            v.z = seq.Next(0.2f, 0.9f);
            v.rhw = 1.0f;
            v.r = seq.Next(-20.0f, 280.0f);
            v.g = seq.Next(0.0f, 255.0f);
            v.b = seq.Next(0.0f, 255.0f);
            v.a = 255.0f;
            v.fog = seq.Next(0.0f, 255.0f);
            screen.push_back(v);
        }
    }
    const uint32_t nVertices = uint32_t(screen.size());
    std::vector<uint16_t> indices;
    for (int t = 0; t < 12000; ++t) {
        const uint32_t c = seq.Next() % 480u;
        const uint32_t far = (t % 6 == 5) ? seq.Next() % nVertices : c * 6 + seq.Next() % 6u;
        indices.push_back(uint16_t(c * 6 + seq.Next() % 6u));
        indices.push_back(uint16_t(c * 6 + seq.Next() % 6u));
        indices.push_back(uint16_t(far));
    }
    // The strip walks the vertices as they are: neighbours in a cluster, and
    // from one cluster to the next.
    std::vector<ClipVertex> clip(nVertices, ClipVertex{});
    ViewportParams vp;
    vp.width = kW;
    vp.height = kH;
    ScreenMapping mapping;
    mapping.vp = vp;
    Assembly a;
    a.pRaster = &r;
    a.dwCull = cc.cull;
    a.dwFill = 3;
    a.pViewport = &vp;
    a.pMapping = &mapping;
    const bool bIndexed = cc.prim == PrimTriangleList;
    const Status st = a.Run(cc.prim, nVertices, bIndexed ? indices.data() : nullptr,
                            bIndexed ? uint32_t(indices.size()) : 0, clip.data(), screen.data(), nullptr, false);
    EXPECT_EQ(st, Status::Ok) << cc.name;
    r.Flush();
    res.written = r.m_nPixelsWritten;
    return res;
}

} // namespace

TEST(CallAssembly, TinyTrianglesMatchTheGeneralCodeWithOnePixelValuesWorkedOutAhead)
{
    for (const CallCase& cc : kCases) {
        const Result ref = Draw(cc, 0);
        ASSERT_GT(ref.written, 500u) << cc.name;
        EXPECT_FALSE(ref.bAhead) << cc.name;
        for (int pass = 1; pass < 3; ++pass) {
            const Result got = Draw(cc, pass);
            EXPECT_TRUE(got.target == ref.target) << cc.name << " pass " << pass;
            EXPECT_TRUE(got.depth == ref.depth) << cc.name << " pass " << pass;
            EXPECT_EQ(got.written, ref.written) << cc.name << " pass " << pass;
            if (pass == 1) EXPECT_FALSE(got.bAhead) << cc.name;
            if (pass == 2 && __builtin_cpu_supports("avx2")) EXPECT_TRUE(got.bAhead) << cc.name;
        }
    }
}

} // namespace callassembly
