// Drawing on several threads: triangles are held back with the state they
// were drawn in, and when their pixels are needed every thread takes bands of
// the target's rows in turn and draws, in order, the held triangles that reach
// its band. A pixel lies in one band only and sees the same triangles in the
// same order as on one thread, and a triangle's pixels do not depend on the
// rows it is cut to, so the picture is the same for every thread count.
#include "RasterBands.h"

#include "win/ddlayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <xmmintrin.h>

namespace kvd3d {

namespace {

std::atomic<int> g_nRenderThreads{1};

// Rasterisers holding triangles back.
std::mutex g_heldLock;
std::vector<Rasterizer*> g_held;

// Threads that wait for work: slot 0 of a run is the caller, the others are
// the pool's. They spin a little between runs (a frame's draws follow each
// other closely) and then sleep. The pool lives until the process ends, so
// that held triangles can still be drawn while statics are destroyed.
class BandPool {
public:
    static BandPool& Get()
    {
        static BandPool* s_pPool = new BandPool;
        return *s_pPool;
    }

    // fn(slot) for the slots 0 .. nSlots - 1, all at once; returns when all are done.
    void Run(int nSlots, const std::function<void(int)>& fn)
    {
        std::lock_guard<std::mutex> run(m_runLock);
        while (int(m_threads.size()) < nSlots - 1) {
            // A new thread waits for the next run, not the last.
            const int slot = int(m_threads.size()) + 1;
            const uint64_t seen = m_nRun.load(std::memory_order_relaxed);
            m_threads.emplace_back([this, slot, seen] { Work(slot, seen); });
        }
        m_pJob = &fn;
        m_nBusy.store(nSlots - 1, std::memory_order_relaxed);
        {
            // The run's number and its slot count in one word, read at once.
            std::lock_guard<std::mutex> lock(m_lock);
            const uint64_t next = ((m_nRun.load(std::memory_order_relaxed) >> 16) + 1) << 16;
            m_nRun.store(next | uint64_t(nSlots), std::memory_order_release);
        }
        m_wake.notify_all();
        fn(0);
        // The last pool thread to finish wakes the caller.
        for (int n = m_nBusy.load(std::memory_order_acquire); n != 0; n = m_nBusy.load(std::memory_order_acquire))
            m_nBusy.wait(n, std::memory_order_acquire);
        m_pJob = nullptr;
    }

private:
    void Work(int slot, uint64_t seen)
    {
        for (;;) {
            uint64_t g = m_nRun.load(std::memory_order_acquire);
            for (int spin = 0; g == seen && spin < 20000; ++spin) {
                _mm_pause();
                g = m_nRun.load(std::memory_order_acquire);
            }
            if (g == seen) {
                std::unique_lock<std::mutex> lock(m_lock);
                m_wake.wait(lock, [&] { return m_nRun.load(std::memory_order_acquire) != seen; });
                g = m_nRun.load(std::memory_order_acquire);
            }
            seen = g;
            if (slot < int(g & 0xFFFF)) {
                (*m_pJob)(slot);
                if (m_nBusy.fetch_sub(1, std::memory_order_release) == 1) m_nBusy.notify_one();
            }
        }
    }

    std::mutex m_runLock;  // one run at a time
    std::mutex m_lock;     // the sleepers' side of m_wake
    std::condition_variable m_wake;
    std::vector<std::thread> m_threads;
    std::atomic<uint64_t> m_nRun{0}; // the run's number << 16 | its slot count
    std::atomic<int> m_nBusy{0};      // pool threads of the run still working
    const std::function<void(int)>* m_pJob = nullptr;
};

void FinishForSurfaces() { FinishDrawing(); }

bool SamePixels(const PixelBuffer& a, const PixelBuffer& b)
{
    return a.pBits == b.pBits && a.nPitch == b.nPitch && a.nWidth == b.nWidth && a.nHeight == b.nHeight &&
           a.format == b.format;
}

bool SameTexture(const TextureView& a, const TextureView& b)
{
    if (!SamePixels(a.pixels, b.pixels) || a.bColorKey != b.bColorKey || a.dwKeyLow != b.dwKeyLow ||
        a.dwKeyHigh != b.dwKeyHigh || (a.pPalette == nullptr) != (b.pPalette == nullptr))
        return false;
    return !a.pPalette || std::equal(a.pPalette, a.pPalette + 256, b.pPalette);
}

} // namespace

void SetRenderThreads(int nThreads)
{
    FinishDrawing();
    g_nRenderThreads.store(std::clamp(nThreads, 0, 256), std::memory_order_relaxed);
    // Surfaces wait for held triangles before their memory is touched.
    KvSetDrawingFinisher(&FinishForSurfaces);
}

int RenderThreads()
{
    const int n = g_nRenderThreads.load(std::memory_order_relaxed);
    if (n > 0) return n;
    static const int s_nCores = int(std::max(1u, std::min(256u, std::thread::hardware_concurrency())));
    return s_nCores;
}

void FinishDrawing()
{
    for (;;) {
        Rasterizer* p = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_heldLock);
            if (g_held.empty()) return;
            p = g_held.back();
        }
        p->Flush(); // takes it off the list
    }
}

// Whether two batches draw alike: the same state, textures and target.
bool Rasterizer::Pending::SameDrawing(const Batch& a, const Batch& b)
{
    RasterState sa = a.state, sb = b.state;
    for (int i = 0; i < 2; ++i) {
        if ((sa.pTexture[i] == nullptr) != (sb.pTexture[i] == nullptr)) return false;
        if (sa.pTexture[i] && !SameTexture(a.tex[i], b.tex[i])) return false;
        sa.pTexture[i] = sb.pTexture[i] = nullptr;
    }
    return sa == sb && SamePixels(a.target, b.target) && a.bDepth == b.bDepth && (!a.bDepth || SamePixels(a.depth, b.depth));
}

void Rasterizer::SetThreads(int nThreads)
{
    Flush();
    m_nThreads = std::clamp(nThreads, 0, 256);
    if (m_nThreads > 1) KvSetDrawingFinisher(&FinishForSurfaces);
}

int Rasterizer::ThreadCount() const { return m_nThreads > 0 ? m_nThreads : RenderThreads(); }

void Rasterizer::Hold(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2)
{
    if (!m_pPending) m_pPending = std::make_unique<Pending>();
    Pending& p = *m_pPending;
    if (p.bStale && !p.triangles.empty()) {
        // A texture that held triangles draw into, or a target that they
        // read: those are drawn first (the bands of one surface are not those
        // of the other).
        bool bShared = false;
        for (size_t i = 0; i < p.nBatches && !bShared; ++i) {
            const Pending::Batch& b = *p.batches[i];
            for (int k = 0; k < 2; ++k) {
                if (m_state.pTexture[k] && m_state.pTexture[k]->pixels.pBits == b.target.pBits) bShared = true;
                if (b.state.pTexture[k] && b.tex[k].pixels.pBits == m_target.pBits) bShared = true;
            }
        }
        if (bShared) Flush();
    }
    if (p.triangles.empty()) {
        // One rasteriser holds triangles at a time: what others hold comes
        // first (they may draw into this target or its textures).
        FinishDrawing();
        p.nBatches = 0;
        p.bStale = true;
        std::lock_guard<std::mutex> lock(g_heldLock);
        g_held.push_back(this);
    }
    if (p.bStale) {
        if (p.nBatches == p.batches.size()) p.batches.push_back(std::make_unique<Pending::Batch>());
        Pending::Batch& b = *p.batches[p.nBatches++];
        b.state = m_state;
        for (int i = 0; i < 2; ++i) {
            if (!m_state.pTexture[i]) continue;
            b.tex[i] = *m_state.pTexture[i];
            if (b.tex[i].pPalette) {
                std::copy_n(b.tex[i].pPalette, 256, b.palette[i]);
                b.tex[i].pPalette = b.palette[i];
            }
            b.state.pTexture[i] = &b.tex[i];
        }
        b.target = m_target;
        b.bDepth = m_bHasDepth;
        b.depth = m_depth;
        // Draws in a row mostly share their state: one batch serves them.
        if (p.nBatches > 1 && Pending::SameDrawing(*p.batches[p.nBatches - 2], b)) --p.nBatches;
        p.bStale = false;
    }
    // Written in place: a triangle put together on the stack and then copied
    // is read back before its stores have landed, which stalls.
    Pending::Triangle& t = p.triangles.emplace_back();
    const ScreenVertex* pv[3] = {&v0, &v1, &v2};
    for (int i = 0; i < 3; ++i) {
        if (m_pArray && pv[i] >= m_pArray && pv[i] < m_pArray + m_nArray) {
            if (!p.bArrayKept) {
                p.nArrayAt = uint32_t(p.vertices.size());
                p.vertices.insert(p.vertices.end(), m_pArray, m_pArray + m_nArray);
                p.bArrayKept = true;
            }
            t.v[i] = p.nArrayAt + uint32_t(pv[i] - m_pArray);
        } else {
            t.v[i] = uint32_t(p.vertices.size());
            p.vertices.push_back(*pv[i]);
        }
    }
    t.nBatch = uint32_t(p.nBatches - 1);
    // Rows from the vertices' heights with a row to spare each way (they are
    // finite and within kMaxScreenCoord).
    const float yMin = std::min(v0.y, std::min(v1.y, v2.y)), yMax = std::max(v0.y, std::max(v1.y, v2.y));
    t.top = int32_t(yMin) - 2;
    t.bottom = int32_t(yMax) + 2;
}

void Rasterizer::Flush()
{
    if (!m_pPending || m_pPending->triangles.empty()) return;
    Pending& p = *m_pPending;
    // Held triangles are drawn whenever their pixels are needed, from code
    // that may round otherwise: they round as when they were drawn.
    FloatModeGuard guard;
    {
        std::lock_guard<std::mutex> lock(g_heldLock);
        g_held.erase(std::remove(g_held.begin(), g_held.end(), this), g_held.end());
    }
    int32_t rows = 1;
    for (size_t i = 0; i < p.nBatches; ++i) rows = std::max(rows, p.batches[i]->target.nHeight);
    const int nSlots = std::max(1, ThreadCount());
    const int32_t nBands = std::max(1, std::min(rows, nSlots * 4));
    const int32_t bandRows = (rows + nBands - 1) / nBands;
    if (int32_t(p.bands.size()) < nBands) p.bands.resize(size_t(nBands));
    for (int32_t i = 0; i < nBands; ++i) p.bands[size_t(i)].clear();
    for (uint32_t k = 0; k < uint32_t(p.triangles.size()); ++k) {
        const Pending::Triangle& t = p.triangles[k];
        const int32_t b0 = std::max(t.top, 0) / bandRows;
        const int32_t b1 = std::min(std::max(t.bottom, 0), rows - 1) / bandRows;
        for (int32_t b = b0; b <= b1 && b < nBands; ++b) p.bands[size_t(b)].push_back(k);
    }
    // No more threads than bands with triangles, nor than the triangles
    // keep busy (a few dozen each at least).
    int32_t nBusyBands = 0;
    for (int32_t i = 0; i < nBands; ++i) nBusyBands += p.bands[size_t(i)].empty() ? 0 : 1;
    const int nUsed = std::max(1, std::min({nSlots, int(nBusyBands), int(p.triangles.size() / 32)}));
    while (int(p.helpers.size()) < nUsed) {
        p.helpers.push_back(std::make_unique<Rasterizer>());
        p.helpers.back()->m_nThreads = 1;
    }
    // Triangle k within rows [top, bottom), switching r to its batch's state
    // and target when they change.
    auto draw = [&p](Rasterizer& r, uint32_t k, uint32_t& nBatch, int32_t top, int32_t bottom) {
        const Pending::Triangle& t = p.triangles[k];
        if (t.nBatch != nBatch) {
            nBatch = t.nBatch;
            const Pending::Batch& b = *p.batches[nBatch];
            r.SetTarget(b.target, b.bDepth ? &b.depth : nullptr);
            r.SetState(b.state);
        }
        const ScreenVertex* pv[3] = {&p.vertices[t.v[0]], &p.vertices[t.v[1]], &p.vertices[t.v[2]]};
        r.DrawRows(pv, top, bottom);
    };
    if (nUsed == 1) {
        // One thread: every triangle once, whole.
        uint32_t nBatch = UINT32_MAX;
        for (uint32_t k = 0; k < uint32_t(p.triangles.size()); ++k)
            draw(*p.helpers[0], k, nBatch, INT32_MIN, INT32_MAX);
    } else {
        // Every thread rounds as the caller does.
        const uint32_t csr = _mm_getcsr();
        std::atomic<int32_t> nextBand{0};
        const std::function<void(int)> job = [&](int slot) {
            const uint32_t saved = _mm_getcsr();
            _mm_setcsr(csr);
            Rasterizer& r = *p.helpers[size_t(slot)];
            for (;;) {
                const int32_t band = nextBand.fetch_add(1, std::memory_order_relaxed);
                if (band >= nBands) break;
                uint32_t nBatch = UINT32_MAX;
                for (uint32_t k : p.bands[size_t(band)]) draw(r, k, nBatch, band * bandRows, (band + 1) * bandRows);
            }
            _mm_setcsr(saved);
        };
        BandPool::Get().Run(nUsed, job);
    }
    for (const std::unique_ptr<Rasterizer>& h : p.helpers) {
        m_nPixelsWritten += h->m_nPixelsWritten;
        h->m_nPixelsWritten = 0;
    }
    p.triangles.clear();
    p.vertices.clear();
    p.bArrayKept = false;
    p.nBatches = 0;
    p.bStale = true;
}

void Rasterizer::SetVertexArray(const ScreenVertex* pVertices, uint32_t nVertices)
{
    m_pArray = pVertices;
    m_nArray = pVertices ? nVertices : 0;
    if (m_pPending) m_pPending->bArrayKept = false; // its contents may be new
}

} // namespace kvd3d
