// The software Direct3D device at 640x480 16-bit: a 64x64-tile textured, lit
// and fogged landscape with 200 small textured models, a full-screen
// alpha-blended overlay, and the thin blended ribbons of vapour trails (rows of
// one to a few pixels, whose rows and triangles cost as much to set up as their
// pixels to draw). Reports frames and pixels per second, and beside them the
// bound that memory bandwidth alone would set: the bytes the frame writes
// (colour, depth and clears) at the speed of memcpy. range(0): drawing threads.
// With KOLVANE_BENCH_CAPTURE=FOLDER each workload's frame is written there for
// bench_peer. The ...AgainstOne series draw each workload with range(0) threads
// and with one in turns and report their ratio.
#include "BenchPicture.h"

#include "win/d3d.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Builds one 3D scene in memory, draws it through the device in several workloads and reports how
// fast the pixels come out. TheScene creates the Scene on first use, and the benchmarks share it,
// so render states one pass leaves behind are still set for the next. Scene's constructor prepares
// the device, textures and geometry; its drawing methods then only issue device calls. TimeFrames
// sets the thread count, runs a workload frame by frame and hands the growth of the device's pixel
// counter to Report. AgainstOne passes the same workloads to TimeThreadsAgainstOne instead.
constexpr DWORD kW = 640, kH = 480;

D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// Reads both matrices as 16 consecutive floats in row order. Direct3D multiplies row vectors from
// the left, so the product applies a first and b second; swapping the arguments changes the
// transform.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r = {};
    const float* A = &a._11;
    const float* B = &b._11;
    float* R = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += A[i * 4 + k] * B[k * 4 + j];
            R[i * 4 + j] = s;
        }
    return r;
}

// State setters take a DWORD, so a float must travel as its bit pattern and not be converted to an
// integer: 300.0f goes as 0x43960000, where a cast would give 300.
DWORD Bits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

// Bytes per second of a large memcpy, the best of a few tries.
double MemcpyBandwidth()
{
    // Measured once, on the first call, and kept, so that the bounds of one run rest on the same
    // speed and can be compared.
    static double s_bw = 0;
    if (s_bw > 0) return s_bw;
    const size_t bytes = 32u << 20;
    // Both buffers are filled on construction, so their pages are already touched when the first
    // copy is timed.
    std::vector<char> a(bytes, 1), b(bytes);
    for (int i = 0; i < 5; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Counts the bytes copied once, not read plus written. The fastest try is kept because
        // interruptions can only make a copy slower.
        s_bw = std::max(s_bw, double(bytes) / s);
    }
    return s_bw;
}

// Has no destructor: TheScene never deletes its instance, so the interfaces held here stay
// referenced until the process ends.
struct Scene {
    IDirectDraw* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirect3DDevice3* dev = nullptr;
    IDirectDrawSurface* target = nullptr;
    IDirect3DViewport3* viewport = nullptr;
    IDirect3DTexture2* ground = nullptr;
    IDirect3DTexture2* skin = nullptr;
    D3DMATERIALHANDLE hMaterial = 0;
    std::vector<D3DVERTEX> landVertices;
    // Copied from landVertices by the constructor; chunkIndices has the matching entry at the same
    // position, and Landscape walks the two in step.
    std::vector<std::vector<D3DVERTEX>> chunkVertices; // 64 chunks of 8x8 tiles
    std::vector<std::vector<WORD>> chunkIndices;
    IDirect3DVertexBuffer* modelSource = nullptr;
    IDirect3DVertexBuffer* modelDest = nullptr;
    std::vector<WORD> modelIndices;
    std::vector<D3DMATRIX> modelWorlds;

    // Each optional field is announced in dwFlags only when it is given: colour surfaces pass a
    // pixel format, while the depth buffer passes null and a depth in bits instead. The caller
    // owns the one reference returned.
    IDirectDrawSurface* Surface(DWORD w, DWORD h, DWORD caps, const DDPIXELFORMAT* pf, DWORD zbits = 0)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | (pf ? DDSD_PIXELFORMAT : 0) |
                    (zbits ? DDSD_ZBUFFERBITDEPTH : 0);
        d.dwWidth = w;
        d.dwHeight = h;
        d.dwZBufferBitDepth = zbits;
        d.ddsCaps.dwCaps = caps;
        if (pf) d.ddpfPixelFormat = *pf;
        IDirectDrawSurface* s = nullptr;
        dd->CreateSurface(&d, &s, nullptr);
        return s;
    }

    // Makes a 64x64 texture by calling texel(x, y) for each pixel. The function must return values
    // already packed in the layout of pf, since they are stored as they are.
    IDirect3DTexture2* Texture(uint16_t (*texel)(int, int), const DDPIXELFORMAT& pf = KvPixelFormat565())
    {
        IDirectDrawSurface* s = Surface(64, 64, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, &pf);
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t v = texel(x, y);
                // Rows are lPitch bytes apart, which may be more than the 128 bytes that 64 texels
                // take.
                std::memcpy(m.pBits + y * m.lPitch + x * 2, &v, 2);
            }
        IDirect3DTexture2* t = nullptr;
        s->QueryInterface(IID_IDirect3DTexture2, (void**)&t);
        // The query added a reference of its own, so dropping this one leaves the texture pointer
        // as the caller's single hold on the surface.
        s->Release();
        return t;
    }

    // The order matters: the depth buffer is attached before the device is created on the target,
    // and the viewport joins the device before it is configured and made current.
    Scene()
    {
        DirectDrawCreate(nullptr, &dd, nullptr);
        dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        dd->QueryInterface(IID_IDirect3D3, (void**)&d3d);
        DDPIXELFORMAT pf = KvPixelFormat565();
        target = Surface(kW, kH, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE, &pf);
        IDirectDrawSurface* z = Surface(kW, kH, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, nullptr, 16);
        target->AddAttachedSurface(z);
        // The target holds its own reference to the attached depth buffer, so the local one can
        // go.
        z->Release();
        d3d->CreateDevice(IID_IDirect3DHALDevice, target, &dev, nullptr);
        d3d->CreateViewport(&viewport, nullptr);
        dev->AddViewport(viewport);
        D3DVIEWPORT2 vp = {sizeof vp, 0, 0, kW, kH, -1, 1, 2, 2, 0, 1};
        viewport->SetViewport2(&vp);
        dev->SetCurrentViewport(viewport);

        // The engine's projection (w = z / n) and a camera over the landscape.
        float n = 1.0f, f = 2000.0f;
        // With row vectors this gives depth z * f / (n * (f - n)) - f / (f - n) and w = z / n. At
        // z = 1 the depth is 0; at z = 2000 both depth and w are 2000, so the divided depth runs
        // from 0 to 1 between the planes.
        D3DMATRIX proj = {};
        proj._11 = 2.0f;
        proj._22 = 2.0f;
        proj._33 = f / (n * (f - n));
        proj._34 = 1.0f / n;
        proj._43 = -f / (f - n);
        dev->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
        // The camera stands at (0, 260, -40) and looks down by 0.75 radians, about 43 degrees, so
        // its axis meets height 0 near z = 239, well inside the landscape.
        float a = 0.75f, c = std::cos(a), s = std::sin(a);
        D3DMATRIX t = Identity(), r = Identity();
        t._42 = -260.0f;
        t._43 = 40.0f;
        r._22 = c;
        r._23 = -s;
        r._32 = s;
        r._33 = c;
        // The translation comes first, moving the camera to the origin, so that the rotation then
        // turns the world about the camera.
        D3DMATRIX view = Multiply(t, r);
        dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);

        IDirect3DLight* light = nullptr;
        d3d->CreateLight(&light, nullptr);
        D3DLIGHT2 l = {};
        l.dwSize = sizeof l;
        l.dltType = D3DLIGHT_DIRECTIONAL;
        l.dcvColor = {0.8f, 0.8f, 0.8f, 0.5f};
        l.dvDirection = {0.0f, -1.0f, 0.2f};
        l.dwFlags = D3DLIGHT_ACTIVE | D3DLIGHT_NO_SPECULAR;
        light->SetLight(&l);
        viewport->AddLight(light);
        light->Release();
        IDirect3DMaterial3* mat = nullptr;
        d3d->CreateMaterial(&mat, nullptr);
        D3DMATERIAL md = {};
        md.dwSize = sizeof md;
        md.diffuse = {1, 1, 1, 1};
        md.ambient = {1, 1, 1, 1};
        mat->SetMaterial(&md);
        mat->GetHandle(dev, &hMaterial);
        // (the material lives as long as the process)
        dev->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00404040u);
        // Linear fog is absent up to 300, covers half at 500 and is complete from 700 on.
        float fogStart = 300.0f, fogEnd = 700.0f;
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x80C8C8FFu);
        dev->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
        dev->SetLightState(D3DLIGHTSTATE_FOGSTART, Bits(fogStart));
        dev->SetLightState(D3DLIGHTSTATE_FOGEND, Bits(fogEnd));
        dev->SetRenderState(D3DRENDERSTATE_ZBIAS, 2);

        // Packs 5-6-5 texels: red from x ^ y, green from the slanted sum, blue from the row. Texel
        // (1, 2) is 13 << 6 | 3 << 11 | 2, or 0x1B42. The masks keep each part within its own
        // bits.
        ground = Texture([](int x, int y) -> uint16_t {
            return uint16_t(((x * 3 + y * 5) & 31) << 6 | ((x ^ y) & 15) << 11 | (y & 31));
        });
        // A checker of 8x8 texel squares in red and cyan.
        skin = Texture([](int x, int y) -> uint16_t { return uint16_t(((x / 8 + y / 8) & 1) ? 0xF800 : 0x07FF); });

        // 65 x 65 vertices 10 units apart, gentle hills.
        const int N = 64;
        // Both bounds are inclusive, as 64 tiles need 65 vertices a side. The land spans x from
        // -320 to 320 and z from 0 to 640, stored row by row, so vertex (i, j) is at j * 65 + i.
        // Normals point straight up despite the hills, and the texture repeats every 4 tiles.
        for (int j = 0; j <= N; ++j)
            for (int i = 0; i <= N; ++i) {
                float x = float(i - N / 2) * 10.0f, zz = float(j) * 10.0f;
                float h = 12.0f * std::sin(x * 0.02f) * std::cos(zz * 0.015f);
                landVertices.push_back({x, h, zz, 0.0f, 1.0f, 0.0f, float(i) * 0.25f, float(j) * 0.25f});
            }
        // Each chunk of 8 x 8 tiles has its own 81 vertices, as a landscape tile mesh does.
        for (int cj = 0; cj < 8; ++cj)
            for (int ci = 0; ci < 8; ++ci) {
                std::vector<D3DVERTEX> verts;
                // The inclusive ends copy border vertices into both neighbouring chunks: the first
                // chunk takes columns 0 to 8 and the next 8 to 16. Their positions match exactly,
                // so no cracks open between chunks.
                for (int j = cj * 8; j <= cj * 8 + 8; ++j)
                    for (int i = ci * 8; i <= ci * 8 + 8; ++i) verts.push_back(landVertices[size_t(j * (N + 1) + i)]);
                std::vector<WORD> idx;
                for (int j = 0; j < 8; ++j)
                    for (int i = 0; i < 8; ++i) {
                        // Indices count within the chunk, whose rows hold 9 vertices. For i = 2, j
                        // = 1 the corners are 11, 12, 20 and 21, giving triangles 11, 20, 12 and
                        // 12, 20, 21. A chunk has 384 indices, far within the range of a WORD.
                        WORD p = WORD(j * 9 + i), q = WORD(p + 1), u = WORD(p + 9), v = WORD(u + 1);
                        idx.insert(idx.end(), {p, u, q, q, u, v});
                    }
                chunkVertices.push_back(verts);
                chunkIndices.push_back(idx);
            }

        // A small textured box, 12 triangles, 24 vertices.
        D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, 24}, dd2 = {sizeof dd2, 0, D3DFVF_TLVERTEX, 24};
        // The source keeps untransformed vertices with normals; the destination receives the
        // screen-space, lit vertices that Models draws from.
        d3d->CreateVertexBuffer(&sd, &modelSource, 0, nullptr);
        d3d->CreateVertexBuffer(&dd2, &modelDest, 0, nullptr);
        void* p = nullptr;
        modelSource->Lock(0, &p, nullptr);
        D3DVERTEX* bv = static_cast<D3DVERTEX*>(p);
        // One normal per face. Corners are not shared between faces, because each face needs its
        // own normal and texture coordinates; hence 6 x 4 vertices.
        const float nrm[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
        for (int fc = 0; fc < 6; ++fc) {
            float nx = nrm[fc][0], ny = nrm[fc][1], nz = nrm[fc][2];
            // Two axes across the face.
            float ux = ny != 0 ? 1.0f : -nz, uy = 0, uz = ny != 0 ? 0.0f : nx;
            float vx = ny * 0, vy = ny != 0 ? 0.0f : 1.0f, vz = ny != 0 ? -ny : 0.0f;
            // Bit 0 of k picks the side along the u axis and bit 1 the side along v. Corner 0 of
            // the first face, with normal (0, 0, -1), lands at (-4, 8, -4) with texture
            // coordinates (0, 0). The added 4 lifts the box so that its base lies at height 0.
            for (int k = 0; k < 4; ++k) {
                float su = (k & 1) ? 1.0f : -1.0f, sv = (k & 2) ? -1.0f : 1.0f;
                bv[fc * 4 + k] = {4 * (nx + su * ux + sv * vx), 4 * (ny + su * uy + sv * vy) + 4,
                                  4 * (nz + su * uz + sv * vz), nx, ny, nz, (k & 1) ? 1.0f : 0.0f,
                                  (k & 2) ? 1.0f : 0.0f};
            }
            WORD b = WORD(fc * 4);
            modelIndices.insert(modelIndices.end(), {b, WORD(b + 1), WORD(b + 2), WORD(b + 1), WORD(b + 3), WORD(b + 2)});
        }
        modelSource->Unlock();
        // Multiplying i and taking the remainder scatters the boxes without random numbers, so
        // each run draws the same picture. Box 1 stands at x = 70, z = 550. The ranges, x from
        // -300 to 290 and z from 20 to 610, stay on the land.
        for (int i = 0; i < 200; ++i) {
            D3DMATRIX w = Identity();
            w._41 = float((i * 37) % 60 - 30) * 10.0f;
            w._43 = float((i * 53) % 60 + 2) * 10.0f;
            // The same height formula as for the land vertices; change both together or the boxes
            // float or sink.
            w._42 = 12.0f * std::sin(w._41 * 0.02f) * std::cos(w._43 * 0.015f);
            modelWorlds.push_back(w);
        }
    }

    // The vertices are already in world coordinates, so the world matrix is the identity. The
    // material selected here stays in force for the passes that follow.
    void Landscape()
    {
        D3DMATRIX w = Identity();
        dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &w);
        dev->SetLightState(D3DLIGHTSTATE_MATERIAL, hMaterial);
        dev->SetTexture(0, ground);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        for (size_t c = 0; c < chunkIndices.size(); ++c) {
            std::vector<D3DVERTEX>& verts = chunkVertices[c];
            std::vector<WORD>& idx = chunkIndices[c];
            // The extents start inside out, minimum 2000 and maximum -2000, so that the first
            // vertex replaces them. They are reset for each chunk and read back after its draw,
            // which puts that bookkeeping into the measured time.
            D3DCLIPSTATUS cs = {D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2, D3DSTATUS_DEFAULT, 2000, -2000, 2000,
                                -2000, 0, 0};
            dev->SetClipStatus(&cs);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, verts.data(), DWORD(verts.size()), idx.data(),
                                      DWORD(idx.size()), 0);
            dev->GetClipStatus(&cs);
        }
    }

    void Models()
    {
        dev->SetTexture(0, skin);
        // A higher bias than the landscape's 2 lets a box win over ground at nearly the same
        // depth. The value is put back at the end, because Landscape does not set it.
        dev->SetRenderState(D3DRENDERSTATE_ZBIAS, 6);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        for (D3DMATRIX& w : modelWorlds) {
            dev->SetTransform(D3DTRANSFORMSTATE_WORLD, &w);
            // All boxes go through the one destination buffer, so each must be drawn before the
            // next is processed over it.
            modelDest->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_EXTENTS | D3DVOP_LIGHT, 0, 24,
                                       modelSource, 0, dev, 0);
            dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, modelDest, modelIndices.data(), DWORD(modelIndices.size()),
                                        0);
        }
        dev->SetRenderState(D3DRENDERSTATE_ZBIAS, 2);
    }

    // Vapour trails as the trail pass hands them over: 50 ribbons climbing the screen at a
    // lean, each 24 segments of two crossed fins, one seen almost edge on (a pixel or so wide)
    // and one a few pixels wide, so most rows hold one to a few pixels; textured 4-4-4-4,
    // modulated with a fading alpha, blended by the inverse source alpha both ways, depth
    // tested and not written.
    void Trails()
    {
        // Alpha sits in the top four bits, 8 or 12 of 15 in a checker, and the grey falls by one
        // step per row: x = 0, y = 3 gives 0x8CCC. Being static, the texture is made on the first
        // call only.
        static IDirect3DTexture2* s_pFin = Texture(
            [](int x, int y) -> uint16_t { return uint16_t(((x ^ y) & 8 ? 0xC000 : 0x8000) | (0x0FFF - (y & 15) * 0x111)); },
            KvPixelFormat4444());
        static std::vector<D3DTLVERTEX> s_Vertices;
        // Filled on the first call and reused, so later frames pay for drawing alone: 50 ribbons x
        // 24 segments x 2 fins x 6 vertices make 14400.
        if (s_Vertices.empty()) {
            constexpr int kRibbons = 50, kSegments = 24;
            for (int i = 0; i < kRibbons; ++i) {
                // Ribbons start 12 pixels apart, plus 0, 0.37 or 0.74 so that their edges fall at
                // different places within a pixel. The lean is at most 2.5 pixels a segment, to
                // either side.
                const float x0 = 20.0f + 12.0f * float(i) + 0.37f * float(i % 3), lean = 2.5f * std::sin(float(i));
                for (int k = 0; k < kSegments; ++k) {
                    const float ya = 460.0f - 18.3f * float(k), yb = ya - 18.3f;
                    const float xa = x0 + lean * float(k), xb = xa + lean;
                    // The end alpha of one segment equals the start alpha of the next, so the fade
                    // has no steps. The last segment goes from 25 to 15; beyond 25 segments the
                    // subtraction would fall below zero and wrap to a nearly opaque alpha.
                    const DWORD ca = DWORD(255 - 10 * k) << 24 | 0x00E0E8F0u, cb = DWORD(245 - 10 * k) << 24 | 0x00E0E8F0u;
                    const float va = float(k) * 0.25f, vb = va + 0.25f;
                    // These are half widths: 0.7 to 1.0 for the narrow fin and 3.2 to 4.4 for the
                    // wide one, varied from ribbon to ribbon.
                    for (const float w : {0.7f + 0.05f * float(i % 7), 3.2f + 0.3f * float(i % 5)}) {
                        const D3DTLVERTEX q[4] = {{xa - w, ya, 0.5f, 1.0f, ca, 0, 0.0f, va},
                                                  {xa + w, ya, 0.5f, 1.0f, ca, 0, 1.0f, va},
                                                  {xb + w, yb, 0.5f, 1.0f, cb, 0, 1.0f, vb},
                                                  {xb - w, yb, 0.5f, 1.0f, cb, 0, 0.0f, vb}};
                        for (const int j : {0, 1, 2, 0, 2, 3}) s_Vertices.push_back(q[j]);
                    }
                }
            }
        }
        dev->SetTexture(0, s_pFin);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        // The result is (source + destination) * (1 - alpha), so a high alpha darkens the picture
        // and a low one lets both through.
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
        dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, s_Vertices.data(), DWORD(s_Vertices.size()), 0);
        // Puts back what the other passes take for granted: plain modulation, no blending, depth
        // writes and fog.
        dev->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }

    void Clear()
    {
        D3DRECT r = {0, 0, LONG(kW), LONG(kH)};
        // The clear colour has the same red, green and blue as the fog, so the far land fades into
        // the background. Colour and depth at 2 bytes each make 1228800 bytes, the clearBytes
        // passed for workloads that clear.
        viewport->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFC8C8FFu, 1.0f, 0);
    }

    void Overlay()
    {
        // Without a texture the vertex colours alone decide the picture: a vertical gradient at an
        // alpha of 128 out of 255.
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // With the depth test off nothing is read from or written to the depth buffer, so
        // BM_AlphaOverlay counts only 2 bytes a pixel.
        dev->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        D3DTLVERTEX q[4] = {{0, 0, 0, 1, 0x80203040u, 0, 0, 0}, {float(kW), 0, 0, 1, 0x80203040u, 0, 0, 0},
                            {float(kW), float(kH), 0, 1, 0x80402010u, 0, 0, 0},
                            {0, float(kH), 0, 1, 0x80402010u, 0, 0, 0}};
        dev->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, q, 4, 0);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        dev->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }
};

// Construction happens on the first call, which the benchmarks make before their timing starts.
Scene& TheScene()
{
    static Scene* s = new Scene();
    return *s;
}

// bytesPerPixel: 2 of colour, and 2 of depth where the depth is written.
void Report(benchmark::State& state, uint64_t pixels, double clearBytes, double bytesPerPixel)
{
    // Here pixels is the total over the run, so it is divided by the frames for the bytes of one
    // frame, while the rate counters divide by elapsed time. An overlay of 307200 pixels at 2
    // bytes with no clear is 614400 bytes a frame.
    double frames = double(state.iterations());
    double pixelsPerFrame = double(pixels) / frames;
    double bytesPerFrame = pixelsPerFrame * bytesPerPixel + clearBytes;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["pixels/s"] = benchmark::Counter(double(pixels), benchmark::Counter::kIsRate);
    state.counters["bytes/frame"] = bytesPerFrame;
    state.counters["bound_fps"] = MemcpyBandwidth() / bytesPerFrame;
}

// KOLVANE_BENCH_SHOT=file.raw writes the landscape frame (640x480, 5-6-5) for a look.
bool WriteShot()
{
    const char* path = std::getenv("KOLVANE_BENCH_SHOT");
    if (!path) return false;
    Scene& s = TheScene();
    s.Clear();
    s.Landscape();
    s.Models();
    KvSurfaceMemory m;
    KvGetSurfaceMemory(s.target, &m);
    if (FILE* f = std::fopen(path, "wb")) {
        // Writes row by row to leave out any padding, so the file is exactly 640 x 480 x 2 =
        // 614400 bytes.
        for (DWORD y = 0; y < kH; ++y) std::fwrite(m.pBits + y * m.lPitch, 2, kW, f);
        std::fclose(f);
    }
    return true;
}

// The frames of a workload with range(0) drawing threads, each until its pixels are there.
template <class Frame>
void TimeFrames(benchmark::State& state, const char* pszName, double clearBytes, double bytesPerPixel, Frame frame)
{
    Scene& s = TheScene();
    // Comes before the counter is read, so pixels drawn for a capture are not credited to the
    // timed frames.
    CaptureFrameIfAsked(pszName, frame);
    PlatformSetRenderThreads(uint32_t(state.range(0)));
    uint64_t start = KvD3DPixelsWritten();
    // Each frame is timed until its pixels are there (a lock of the target waits for them).
    TimeEachFrame(state, [&] {
        frame();
        DDSURFACEDESC d = {};
        d.dwSize = sizeof(d);
        if (SUCCEEDED(s.target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) s.target->Unlock(nullptr);
    });
    Report(state, KvD3DPixelsWritten() - start, clearBytes, bytesPerPixel);
    state.counters["threads"] = double(state.range(0));
    // Back to one thread, so that the next benchmark's preparation does not inherit this count.
    PlatformSetRenderThreads(1);
}

void LandscapeFrame(Scene& s)
{
    s.Clear();
    s.dev->BeginScene();
    s.Landscape();
    s.Models();
    s.dev->EndScene();
}

void LandscapeOnly(Scene& s)
{
    s.Clear();
    s.Landscape();
}

void ModelsOnly(Scene& s)
{
    s.Clear();
    s.Models();
}

void BM_LandscapeFrame(benchmark::State& state)
{
    // A static initialiser runs once, so the shot is written on the first thread count only and
    // before any timing.
    static bool s_bShot = WriteShot();
    (void)s_bShot;
    Scene& s = TheScene();
    TimeFrames(state, "d3d_landscape_frame", double(kW * kH * 4), 4.0, [&s] { LandscapeFrame(s); });
}
// Wall-clock time is needed because the processor time of the calling thread would leave out the
// work of the other drawing threads.
BENCHMARK(BM_LandscapeFrame)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandscapeOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    TimeFrames(state, "d3d_landscape_only", double(kW * kH * 4), 4.0, [&s] { LandscapeOnly(s); });
}
BENCHMARK(BM_LandscapeOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ModelsOnly(benchmark::State& state)
{
    Scene& s = TheScene();
    TimeFrames(state, "d3d_models_only", double(kW * kH * 4), 4.0, [&s] { ModelsOnly(s); });
}
BENCHMARK(BM_ModelsOnly)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlphaOverlay(benchmark::State& state)
{
    Scene& s = TheScene();
    // No clear is made, so each frame blends over the result of the one before.
    TimeFrames(state, "d3d_alpha_overlay", 0.0, 2.0, [&s] { s.Overlay(); });
}
BENCHMARK(BM_AlphaOverlay)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TrailRibbons(benchmark::State& state)
{
    Scene& s = TheScene();
    // Depth is cleared but the ribbons do not write it, hence the full clear bytes but only 2
    // bytes a pixel.
    TimeFrames(state, "d3d_trail_ribbons", double(kW * kH * 4), 2.0, [&s] {
        s.Clear();
        s.dev->BeginScene();
        s.Trails();
        s.dev->EndScene();
    });
}
BENCHMARK(BM_TrailRibbons)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each workload with range(0) drawing threads against one thread, frames in turns
// (TimeThreadsAgainstOne): "ratio" above 1 is a workload the threads make slower; range(0) 1 shows how far the
// ratio strays with the machine alone.
template <class Frame> void AgainstOne(benchmark::State& state, Frame frame)
{
    Scene& s = TheScene();
    // The lock belongs to the timed frame here too; without it a frame could end while its pixels
    // are still being drawn.
    TimeThreadsAgainstOne(state, uint32_t(state.range(0)), [&] {
        frame(s);
        DDSURFACEDESC d = {};
        d.dwSize = sizeof(d);
        if (SUCCEEDED(s.target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) s.target->Unlock(nullptr);
    });
}
void BM_LandscapeFrameAgainstOne(benchmark::State& state) { AgainstOne(state, LandscapeFrame); }
void BM_LandscapeOnlyAgainstOne(benchmark::State& state) { AgainstOne(state, LandscapeOnly); }
void BM_ModelsOnlyAgainstOne(benchmark::State& state) { AgainstOne(state, ModelsOnly); }
void BM_AlphaOverlayAgainstOne(benchmark::State& state) { AgainstOne(state, [](Scene& s) { s.Overlay(); }); }
// The iteration count is fixed at 8, so the library does not search for one itself.
BENCHMARK(BM_LandscapeFrameAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LandscapeOnlyAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ModelsOnlyAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlphaOverlayAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
