// Drawing on several threads, each a band of rows, against drawing on one:
// a few hundred overlapping triangles of every size in changing states (the
// specialised rows and the general code, blending, table fog, a second
// target), with lines and clears between them, give the same pixels, depths
// and pixel counts for every thread count.
#include "SoftRaster.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace kvd3d;

namespace {

constexpr int32_t kW = 160, kH = 123; // rows that no band count divides evenly

struct Picture {
    std::vector<uint16_t> target, depth, second;
    uint64_t written = 0;
};

// nRows: the target's height; its bands are as tall as the thread count makes them.
Picture Draw(int nThreads, int32_t nRows = kH)
{
    static uint16_t texels[32 * 32];
    for (int i = 0; i < 32 * 32; ++i) texels[i] = uint16_t(i * 2654435761u >> 16);
    TextureView tex;
    tex.pixels = PixelBuffer{reinterpret_cast<uint8_t*>(texels), 64, 32, 32, PixelFormat::R5G6B5};

    Picture pic;
    pic.target.assign(size_t(kW) * nRows, 0x1234);
    pic.depth.assign(size_t(kW) * nRows, 0xFFFF);
    pic.second.assign(size_t(kW) * nRows, 0);
    PixelBuffer target{reinterpret_cast<uint8_t*>(pic.target.data()), kW * 2, kW, nRows, PixelFormat::R5G6B5};
    PixelBuffer second{reinterpret_cast<uint8_t*>(pic.second.data()), kW * 2, kW, nRows, PixelFormat::R5G6B5};
    PixelBuffer zb{reinterpret_cast<uint8_t*>(pic.depth.data()), kW * 2, kW, nRows, PixelFormat::Depth16};

    Rasterizer r;
    r.SetThreads(nThreads);
    r.SetTarget(target, &zb);
    TestSequence seq;
    for (int round = 0; round < 6; ++round) {
        RasterState s;
        s.pTexture[0] = (round % 3 != 1) ? &tex : nullptr;
        s.bFog = round != 2;
        s.dwFogColor = 0x00408060u;
        s.bTableFog = round == 3 || round == 5;
        s.fogTableStart = 1.2f;
        s.fogTableEnd = 3.5f;
        s.projZW = 1.0f;
        s.bAlphaBlend = round == 4;
        s.srcBlend = BlendSrcAlpha;
        s.destBlend = BlendInvSrcAlpha;
        s.bAlphaTest = round == 5; // the general code
        s.alphaFunc = CmpGreater;
        s.alphaRef = 60;
        s.bLinearMag = round == 0;
        s.clipTop = round == 1 ? 7 : 0;
        r.SetState(s);
        // A second target for a while: its triangles keep to it.
        r.SetTarget(round == 2 ? second : target, &zb);
        for (int i = 0; i < 60; ++i) {
            const float size = i % 10 == 0 ? 90.0f : (i % 3 == 0 ? 12.0f : 2.5f);
            const float cx = seq.Next(-10.0f, float(kW) + 10.0f), cy = seq.Next(-10.0f, float(nRows) + 10.0f);
            ScreenVertex v[3];
            for (int k = 0; k < 3; ++k) {
                ScreenVertex& q = v[k];
                q = ScreenVertex{};
                q.x = cx + seq.Next(-size, size);
                q.y = cy + seq.Next(-size, size);
                q.z = seq.Next(0.1f, 0.9f);
                q.rhw = 1.0f / seq.Next(1.0f, 4.0f);
                q.r = seq.Next(0, 255);
                q.g = seq.Next(0, 255);
                q.b = seq.Next(0, 255);
                q.a = seq.Next(0, 255);
                q.fog = seq.Next(0, 255);
                q.u0 = seq.Next(-2, 2);
                q.v0 = seq.Next(-2, 2);
            }
            r.DrawTriangle(v[0], v[1], v[2]);
            if (i == 30 && round == 1) {
                // Drawn over the triangles before it and under those after.
                ScreenVertex a = v[0], b = v[1];
                a.x = 0, a.y = 5, b.x = float(kW), b.y = float(nRows) - 5;
                r.DrawLine(a, b);
            }
        }
        if (round == 3) r.ClearDepth(0, 0, kW, nRows / 2, 1.0f);
    }
    r.Flush();
    pic.written = r.m_nPixelsWritten;
    return pic;
}

} // namespace

TEST(RasterBands, EveryThreadCountDrawsTheSamePixels)
{
    // A target of 123 rows (bands of 16 for every count) and one of 401 (bands of 51 rows
    // for 2 threads, 34 for 3, 16 for 8 and 31).
    for (int32_t rows : {kH, 401}) {
        const Picture one = Draw(1, rows);
        ASSERT_GT(one.written, 10000u);
        for (int n : {2, 3, 8, 31}) {
            const Picture many = Draw(n, rows);
            EXPECT_TRUE(many.target == one.target) << n << " threads, " << rows << " rows";
            EXPECT_TRUE(many.second == one.second) << n << " threads, " << rows << " rows";
            EXPECT_TRUE(many.depth == one.depth) << n << " threads, " << rows << " rows";
            EXPECT_EQ(many.written, one.written) << n << " threads, " << rows << " rows";
        }
    }
}

TEST(RasterBands, HeldTrianglesAreDrawnWhenTheRasteriserGoes)
{
    std::vector<uint16_t> pixels(size_t(kW) * kH, 0);
    PixelBuffer target{reinterpret_cast<uint8_t*>(pixels.data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
    {
        Rasterizer r;
        r.SetThreads(4);
        r.SetTarget(target, nullptr);
        RasterState s;
        s.bZEnable = false;
        r.SetState(s);
        ScreenVertex v[3] = {};
        v[0].x = 0, v[0].y = 0, v[1].x = 100, v[1].y = 0, v[2].x = 0, v[2].y = 100;
        for (ScreenVertex& q : v) q.r = 255, q.rhw = 1;
        r.DrawTriangle(v[0], v[1], v[2]);
    }
    EXPECT_EQ(pixels[size_t(10) * kW + 10], 0xF800u);
}

namespace {

// A kW x kH picture filled with colour, its depth far, and r drawing into it on nThreads.
void StartPicture(Picture& pic, uint16_t colour, int nThreads, Rasterizer& r)
{
    pic.target.assign(size_t(kW) * kH, colour);
    pic.depth.assign(size_t(kW) * kH, 0xFFFF);
    const PixelBuffer target{reinterpret_cast<uint8_t*>(pic.target.data()), kW * 2, kW, kH, PixelFormat::R5G6B5};
    const PixelBuffer zb{reinterpret_cast<uint8_t*>(pic.depth.data()), kW * 2, kW, kH, PixelFormat::Depth16};
    r.SetThreads(nThreads);
    r.SetTarget(target, &zb);
}

// Thousands of small triangles, as a frame of small models draws them: those
// found to cover one pixel through DrawOnePixel, the others whole, in three
// states, so that the threads take many hand-overs while triangles still come.
Picture DrawSmall(int nThreads)
{
    Picture pic;
    Rasterizer r;
    StartPicture(pic, 0x0841, nThreads, r);
    TestSequence seq;
    int nOnePixel = 0;
    for (int round = 0; round < 3; ++round) {
        RasterState s;
        s.bFog = round != 1;
        s.dwFogColor = 0x00204060u;
        s.zFunc = round == 2 ? uint8_t(CmpGreaterEqual) : uint8_t(CmpLessEqual);
        s.clipBottom = round == 1 ? kH - 9 : 1 << 30;
        r.SetState(s);
        Rasterizer::Clip window{};
        const bool bWindow = r.DropWindow(&window);
        for (int i = 0; i < 6000; ++i) {
            const float size = i % 50 == 0 ? 14.0f : 1.1f;
            const float cx = seq.Next(-2.0f, float(kW) + 2.0f), cy = seq.Next(-2.0f, float(kH) + 2.0f);
            ScreenVertex v[3];
            for (ScreenVertex& q : v) {
                q = ScreenVertex{};
                q.x = cx + seq.Next(-size, size);
                q.y = cy + seq.Next(-size, size);
                q.z = seq.Next(0.1f, 0.9f);
                q.rhw = 1.0f;
                q.r = seq.Next(0, 255);
                q.g = seq.Next(0, 255);
                q.b = seq.Next(0, 255);
                q.fog = seq.Next(0, 255);
            }
            Rasterizer::SnappedVertex sv[3];
            Rasterizer::SnapVertices(v, 3, sv);
            const uint32_t idx[8][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2},
                                        {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}};
            const Rasterizer::EightSmall e = Rasterizer::ClassifyEight(sv, idx, window);
            if (bWindow && (e.onePixel & 1) && r.DrawsOnePixelAlone()) {
                const ScreenVertex* const pv[3] = {&v[0], &v[1], &v[2]};
                const Rasterizer::SnappedVertex* const ps[3] = {&sv[0], &sv[1], &sv[2]};
                r.DrawOnePixel(pv, ps, e.x[0], e.y[0]);
                ++nOnePixel;
            } else {
                r.DrawTriangle(v[0], v[1], v[2]);
            }
        }
    }
    r.Flush();
    EXPECT_GT(nOnePixel, 1000);
    pic.written = r.m_nPixelsWritten;
    return pic;
}

} // namespace

TEST(RasterBands, ManySmallTrianglesDrawTheSamePixelsOnEveryThreadCount)
{
    const Picture one = DrawSmall(1);
    ASSERT_GT(one.written, 3000u);
    for (int n : {2, 3, 4, 8}) {
        const Picture many = DrawSmall(n);
        EXPECT_TRUE(many.target == one.target) << n << " threads";
        EXPECT_TRUE(many.depth == one.depth) << n << " threads";
        EXPECT_EQ(many.written, one.written) << n << " threads";
    }
}

namespace {

// Narrow triangles of two or three rows across the edges of 16-row bands (rows 15-16, 31-33,
// 47-48) over a backdrop, drawn while the pixels are counted by state: on several threads
// each band's row of them is a triangle of one pixel, drawn whole it is a row of the rows.
Picture DrawAtBandEdges(int nThreads, uint64_t* pCounted)
{
    Picture pic;
    Rasterizer r;
    StartPicture(pic, 0, nThreads, r);
    r.SetState(RasterState{});
    auto vertex = [](float x, float y, float z, float red) {
        ScreenVertex v{};
        v.x = x, v.y = y, v.z = z, v.rhw = 1.0f, v.r = red, v.g = 200.0f, v.b = 40.0f;
        return v;
    };
    CountRasterStates(true);
    // Enough backdrop for the threads to start (each a little nearer, so each is drawn).
    for (int i = 0; i < 80; ++i) {
        const float z = 0.9f - 0.001f * float(i);
        r.DrawTriangle(vertex(0, 0, z, 3.0f * float(i)), vertex(2.0f * kW, 0, z, 0), vertex(0, 2.0f * kH, z, 0));
    }
    const float needles[][3][2] = {
        {{10.2f, 14.8f}, {10.9f, 14.9f}, {10.6f, 17.3f}}, // rows 15 and 16, one column
        {{40.1f, 30.9f}, {40.8f, 31.0f}, {40.7f, 33.9f}}, // rows 31 .. 33
        {{70.3f, 46.6f}, {71.9f, 46.7f}, {70.6f, 48.4f}}, // rows 47 and 48, two columns at the top
    };
    for (const auto& n : needles)
        r.DrawTriangle(vertex(n[0][0], n[0][1], 0.3f, 250.0f), vertex(n[1][0], n[1][1], 0.4f, 90.0f),
                       vertex(n[2][0], n[2][1], 0.5f, 10.0f));
    r.Flush();
    CountRasterStates(false);
    *pCounted = 0;
    for (const RasterStateCount& c : RasterStateCounts()) *pCounted += c.nPixels;
    pic.written = r.m_nPixelsWritten;
    return pic;
}

} // namespace

TEST(RasterBands, TrianglesAcrossBandEdgesAreDrawnAndCountedAsOnOneThread)
{
    uint64_t nCountedOne = 0;
    const Picture one = DrawAtBandEdges(1, &nCountedOne);
    ASSERT_EQ(nCountedOne, one.written);
    // The needles' own pixels, drawn over the backdrop.
    EXPECT_NE(one.target[size_t(16) * kW + 10], one.target[size_t(16) * kW + 11]);
    EXPECT_NE(one.target[size_t(32) * kW + 40], one.target[size_t(32) * kW + 42]);
    for (int n : {2, 8}) {
        uint64_t nCounted = 0;
        const Picture many = DrawAtBandEdges(n, &nCounted);
        EXPECT_TRUE(many.target == one.target) << n << " threads";
        EXPECT_TRUE(many.depth == one.depth) << n << " threads";
        EXPECT_EQ(many.written, one.written) << n << " threads";
        EXPECT_EQ(nCounted, nCountedOne) << n << " threads";
    }
}
