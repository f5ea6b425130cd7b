// A frame's rasteriser work recorded for benchmarks (see RasterCapture.h).
#include "RasterCapture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kvd3d {

namespace {

// Records the triangles and clears one thread draws, saves them to a file and replays them into
// plain memory. BeginRasterCapture ties a new recorder to the calling thread, CaptureTriangle and
// CaptureClear add ops to the list of the current target, and EndRasterCapture hands out the
// longest list. Textures and states are pooled across targets and named by index, so a capture can
// pass through WriteRasterCapture and ReadRasterCapture to DrawRasterCapture without the program's
// texture pointers. The recorder is reached only under g_captureLock.
struct Recorder {
    std::thread::id thread;
    RasterCapture capture; // textures and states; the ops are kept by target
    // Keyed by address and format: the same memory seen under two formats becomes two textures.
    std::map<std::pair<const uint8_t*, int>, int32_t> textureOf;
    struct Target {
        PixelBuffer pixels;
        std::vector<RasterCapture::Op> ops;
    };
    std::map<const uint8_t*, Target> targets;
};

std::atomic<bool> g_bCapturing{false};
std::mutex g_captureLock;
std::unique_ptr<Recorder> g_pRecorder;
// Per thread, so a thread drawing held work is kept out of the capture without affecting the
// others.
thread_local bool t_bDrawingHeld = false;

// Gives -1 for no texture. The texels, colour key and palette are copied when an address and
// format are first met; later calls with that pair return the same index.
int32_t TextureIndex(Recorder& rec, const TextureView* pView)
{
    if (!pView || !pView->pixels.IsValid()) return -1;
    const auto key = std::make_pair(static_cast<const uint8_t*>(pView->pixels.pBits), int(pView->pixels.format));
    if (auto it = rec.textureOf.find(key); it != rec.textureOf.end()) return it->second;
    RasterCapture::Texture t;
    t.format = pView->pixels.format;
    t.nWidth = pView->pixels.nWidth;
    t.nHeight = pView->pixels.nHeight;
    t.nPitch = pView->pixels.nPitch;
    t.bytes.assign(pView->pixels.pBits, pView->pixels.pBits + size_t(t.nPitch) * size_t(t.nHeight));
    t.bColorKey = pView->bColorKey;
    t.dwKeyLow = pView->dwKeyLow;
    t.dwKeyHigh = pView->dwKeyHigh;
    if (pView->pPalette) t.palette.assign(pView->pPalette, pView->pPalette + 256);
    rec.capture.textures.push_back(std::move(t));
    const int32_t n = int32_t(rec.capture.textures.size() - 1);
    rec.textureOf[key] = n;
    return n;
}

// The state index of what r draws with now (the last one again when it is the same).
uint32_t StateIndex(Recorder& rec, const Rasterizer& r)
{
    RasterCapture::State s;
    s.state = r.State();
    for (int i = 0; i < 2; ++i) {
        s.tex[i] = TextureIndex(rec, s.state.pTexture[i]);
        // The index now stands for the texture. Clearing the pointer, after TextureIndex has used
        // it, keeps addresses out of both the comparison and the file.
        s.state.pTexture[i] = nullptr;
    }
    s.bDepth = r.Depth() != nullptr;
    std::vector<RasterCapture::State>& states = rec.capture.states;
    if (!states.empty()) {
        const RasterCapture::State& last = states.back();
        if (last.state == s.state && last.tex[0] == s.tex[0] && last.tex[1] == s.tex[1] && last.bDepth == s.bDepth)
            return uint32_t(states.size() - 1);
    }
    states.push_back(s);
    return uint32_t(states.size() - 1);
}

// The caller must hold g_captureLock. Null means the op is not to be recorded: no capture is
// running, this is another thread, or it is drawing held work.
Recorder* RecorderHere()
{
    if (t_bDrawingHeld || !g_pRecorder || g_pRecorder->thread != std::this_thread::get_id()) return nullptr;
    return g_pRecorder.get();
}

// Copies raw bytes, so T must be trivially copyable, and its deduced type fixes the size in the
// file; hence the uint32_t casts on counts.
template <class T> void Put(std::FILE* f, const T& v) { std::fwrite(&v, sizeof v, 1, f); }
template <class T> bool Get(std::FILE* f, T* v) { return std::fread(v, sizeof *v, 1, f) == 1; }

constexpr char kMagic[8] = {'K', 'V', 'R', 'C', 'A', 'P', '0', '1'};

} // namespace

// Relaxed is enough because the flag guards no data: the capture functions look for the recorder
// again under the lock.
bool RasterCaptureOn() { return g_bCapturing.load(std::memory_order_relaxed); }
void SetDrawingHeldWork(bool bHeld) { t_bDrawingHeld = bHeld; }

void BeginRasterCapture()
{
    // Comes before the lock because std::mutex is not recursive: a capture call from this thread
    // while holding it would deadlock.
    FinishDrawing();
    std::lock_guard<std::mutex> lock(g_captureLock);
    g_pRecorder = std::make_unique<Recorder>();
    g_pRecorder->thread = std::this_thread::get_id();
    g_bCapturing.store(true, std::memory_order_relaxed);
}

// Returns false and leaves *pCapture alone when no capture was begun or nothing was recorded. The
// recorder is gone afterwards in either case.
bool EndRasterCapture(RasterCapture* pCapture)
{
    FinishDrawing();
    std::lock_guard<std::mutex> lock(g_captureLock);
    g_bCapturing.store(false, std::memory_order_relaxed);
    std::unique_ptr<Recorder> rec = std::move(g_pRecorder);
    if (!rec || rec->targets.empty()) return false;
    auto best = rec->targets.begin();
    // Strictly greater, so on a tie the first target in address order wins: lists of 3, 10 and 10
    // ops give the second.
    for (auto it = rec->targets.begin(); it != rec->targets.end(); ++it)
        if (it->second.ops.size() > best->second.ops.size()) best = it;
    *pCapture = std::move(rec->capture);
    pCapture->nWidth = best->second.pixels.nWidth;
    pCapture->nHeight = best->second.pixels.nHeight;
    pCapture->targetFormat = best->second.pixels.format;
    pCapture->ops = std::move(best->second.ops);
    return true;
}

void CaptureTriangle(const Rasterizer& r, const ScreenVertex* const pv[3])
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    Recorder* rec = RecorderHere();
    if (!rec) return;
    RasterCapture::Op op;
    op.kind = RasterCapture::Triangle;
    op.nState = StateIndex(*rec, r);
    // Vertices are kept by value, as the caller's may change after the call.
    for (int i = 0; i < 3; ++i) op.v[i] = *pv[i];
    Recorder::Target& t = rec->targets[r.Target().pBits];
    // Overwritten at each op, so the size and format reported are those of the last op on this
    // address.
    t.pixels = r.Target();
    t.ops.push_back(op);
}

void CaptureClear(const Rasterizer& r, bool bColour, int32_t left, int32_t top, int32_t right, int32_t bottom,
                  uint32_t dwValue, float z)
{
    std::lock_guard<std::mutex> lock(g_captureLock);
    Recorder* rec = RecorderHere();
    if (!rec) return;
    RasterCapture::Op op;
    op.kind = bColour ? RasterCapture::ClearColour : RasterCapture::ClearZ;
    // Clears need a state too, since replay learns from it whether a depth buffer is attached.
    op.nState = StateIndex(*rec, r);
    op.rect[0] = left;
    op.rect[1] = top;
    op.rect[2] = right;
    op.rect[3] = bottom;
    op.dwValue = dwValue;
    op.z = z;
    Recorder::Target& t = rec->targets[r.Target().pBits];
    t.pixels = r.Target();
    t.ops.push_back(op);
}

bool WriteRasterCapture(const RasterCapture& c, const std::string& path, std::string* pError)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *pError = "cannot write " + path;
        return false;
    }
    std::fwrite(kMagic, 1, sizeof kMagic, f);
    // Structs are written as they lie in memory; the reader compares these two sizes to refuse a
    // file with another layout.
    Put(f, uint32_t(sizeof(RasterState)));
    Put(f, uint32_t(sizeof(ScreenVertex)));
    Put(f, c.nWidth);
    Put(f, c.nHeight);
    Put(f, c.targetFormat);
    Put(f, uint32_t(c.textures.size()));
    for (const RasterCapture::Texture& t : c.textures) {
        Put(f, t.format);
        Put(f, t.nWidth);
        Put(f, t.nHeight);
        Put(f, t.nPitch);
        Put(f, t.bColorKey);
        Put(f, t.dwKeyLow);
        Put(f, t.dwKeyHigh);
        Put(f, uint32_t(t.palette.size()));
        std::fwrite(t.palette.data(), sizeof(uint32_t), t.palette.size(), f);
        // No byte count is stored: the reader works it out as nPitch * nHeight, so bytes must have
        // exactly that size.
        std::fwrite(t.bytes.data(), 1, t.bytes.size(), f);
    }
    Put(f, uint32_t(c.states.size()));
    for (const RasterCapture::State& s : c.states) Put(f, s);
    Put(f, uint32_t(c.ops.size()));
    for (const RasterCapture::Op& op : c.ops) Put(f, op);
    const bool bOk = std::fclose(f) == 0;
    if (!bOk) *pError = "cannot write " + path;
    return bOk;
}

// Reads fields in the order WriteRasterCapture puts them. The first failed read or check turns bOk
// false and stops the rest, and *pCapture is assigned only after everything has passed.
bool ReadRasterCapture(const std::string& path, RasterCapture* pCapture, std::string* pError)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *pError = "cannot read " + path;
        return false;
    }
    RasterCapture c;
    char magic[sizeof kMagic] = {};
    uint32_t nStateSize = 0, nVertexSize = 0, n = 0;
    bool bOk = std::fread(magic, 1, sizeof magic, f) == sizeof magic && std::memcmp(magic, kMagic, sizeof magic) == 0 &&
               Get(f, &nStateSize) && nStateSize == sizeof(RasterState) && Get(f, &nVertexSize) &&
               nVertexSize == sizeof(ScreenVertex) && Get(f, &c.nWidth) && Get(f, &c.nHeight) &&
               Get(f, &c.targetFormat) && c.nWidth > 0 && c.nHeight > 0 && c.nWidth <= 8192 && c.nHeight <= 8192 &&
               Get(f, &n) && n < 65536;
    for (uint32_t i = 0; bOk && i < n; ++i) {
        RasterCapture::Texture t;
        uint32_t nPalette = 0;
        // The product is taken in 64 bits: 65536 * 65536 would overflow an int. With a pitch of
        // 131072, height 2048 just reaches the 2^28 limit and 2049 fails.
        bOk = Get(f, &t.format) && Get(f, &t.nWidth) && Get(f, &t.nHeight) && Get(f, &t.nPitch) &&
              Get(f, &t.bColorKey) && Get(f, &t.dwKeyLow) && Get(f, &t.dwKeyHigh) && Get(f, &nPalette) &&
              (nPalette == 0 || nPalette == 256) && t.nWidth > 0 && t.nHeight > 0 && t.nPitch > 0 &&
              t.nWidth <= 65536 && t.nHeight <= 65536 && int64_t(t.nPitch) * t.nHeight <= (int64_t(1) << 28);
        if (!bOk) break;
        t.palette.resize(nPalette);
        t.bytes.resize(size_t(t.nPitch) * size_t(t.nHeight));
        bOk = std::fread(t.palette.data(), sizeof(uint32_t), nPalette, f) == nPalette &&
              std::fread(t.bytes.data(), 1, t.bytes.size(), f) == t.bytes.size();
        c.textures.push_back(std::move(t));
    }
    bOk = bOk && Get(f, &n) && n < (1u << 24);
    for (uint32_t i = 0; bOk && i < n; ++i) {
        RasterCapture::State s;
        // Negative indices pass, as they mean no texture.
        bOk = Get(f, &s) && s.tex[0] < int32_t(c.textures.size()) && s.tex[1] < int32_t(c.textures.size());
        s.state.pTexture[0] = s.state.pTexture[1] = nullptr;
        c.states.push_back(s);
    }
    bOk = bOk && Get(f, &n) && n < (1u << 26);
    for (uint32_t i = 0; bOk && i < n; ++i) {
        RasterCapture::Op op;
        // Checked here because replay indexes states without a test. A kind added after ClearZ
        // would be refused until this bound moves.
        bOk = Get(f, &op) && op.nState < c.states.size() && op.kind <= RasterCapture::ClearZ;
        c.ops.push_back(op);
    }
    std::fclose(f);
    if (!bOk) {
        *pError = path + " is not a capture of this build";
        return false;
    }
    *pCapture = std::move(c);
    return true;
}

uint64_t DrawRasterCapture(const RasterCapture& c, Rasterizer& r, std::vector<uint16_t>* pColour,
                           std::vector<uint16_t>* pDepth)
{
    FloatModeGuard guard;
    pColour->assign(size_t(c.nWidth) * size_t(c.nHeight), 0);
    pDepth->assign(size_t(c.nWidth) * size_t(c.nHeight), 0xFFFF);
    // Two bytes a pixel whatever the target format says, so a width of 640 gives a pitch of 1280.
    const PixelBuffer target{reinterpret_cast<uint8_t*>(pColour->data()), c.nWidth * 2, c.nWidth, c.nHeight,
                             c.targetFormat};
    const PixelBuffer depth{reinterpret_cast<uint8_t*>(pDepth->data()), c.nWidth * 2, c.nWidth, c.nHeight,
                            PixelFormat::Depth16};
    // Sized once and never grown, because the states given to r point into it.
    std::vector<TextureView> views(c.textures.size());
    for (size_t i = 0; i < c.textures.size(); ++i) {
        const RasterCapture::Texture& t = c.textures[i];
        views[i].pixels = {const_cast<uint8_t*>(t.bytes.data()), t.nPitch, t.nWidth, t.nHeight, t.format};
        views[i].bColorKey = t.bColorKey;
        views[i].dwKeyLow = t.dwKeyLow;
        views[i].dwKeyHigh = t.dwKeyHigh;
        views[i].pPalette = t.palette.empty() ? nullptr : t.palette.data();
    }
    // Work held from before must not count towards this replay's pixels.
    r.Flush();
    const uint64_t nBefore = r.m_nPixelsWritten;
    // Matches no real index, so the first op sets the target and state.
    uint32_t nState = UINT32_MAX;
    for (const RasterCapture::Op& op : c.ops) {
        if (op.nState != nState) {
            nState = op.nState;
            const RasterCapture::State& s = c.states[nState];
            RasterState st = s.state;
            for (int i = 0; i < 2; ++i) st.pTexture[i] = s.tex[i] >= 0 ? &views[size_t(s.tex[i])] : nullptr;
            // Setting the target only on a state change suffices, since bDepth is part of the
            // state.
            r.SetTarget(target, s.bDepth ? &depth : nullptr);
            r.SetState(st);
        }
        switch (op.kind) {
        case RasterCapture::Triangle: r.DrawTriangle(op.v[0], op.v[1], op.v[2]); break;
        case RasterCapture::ClearColour: r.ClearTarget(op.rect[0], op.rect[1], op.rect[2], op.rect[3], op.dwValue); break;
        default: r.ClearDepth(op.rect[0], op.rect[1], op.rect[2], op.rect[3], op.z); break;
        }
    }
    // Held triangles must be drawn before the counter is read and before views goes away.
    r.Flush();
    return r.m_nPixelsWritten - nBefore;
}

} // namespace kvd3d
