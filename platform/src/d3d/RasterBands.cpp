// Drawing on several threads: triangles are held with the state they were
// drawn in and handed to the threads in chunks while the caller goes on
// transforming the next ones. The target's rows are split into bands, and the
// bands into sets; one thread at a time draws a set, the triangles that reach
// it in the order they were drawn, cut to its rows. A pixel lies in one band
// only and sees the same triangles in the same order as on one thread, and a
// triangle's pixels do not depend on the rows it is cut to, so the picture is
// the same for every thread count.
#include "RasterBands.h"

#include "win/ddlayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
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

    // Starts fn(slot) for the slots 1 .. nSlots - 1 on the pool's threads;
    // the caller takes slot 0 itself and then calls Wait.
    void Start(int nSlots, const std::function<void(int)>* pFn)
    {
        m_runLock.lock(); // one run at a time, until Wait
        while (int(m_threads.size()) < nSlots - 1) {
            // A new thread waits for the next run, not the last.
            const int slot = int(m_threads.size()) + 1;
            const uint64_t seen = m_nRun.load(std::memory_order_relaxed);
            m_threads.emplace_back([this, slot, seen] { Work(slot, seen); });
        }
        m_pJob = pFn;
        m_nBusy.store(nSlots - 1, std::memory_order_relaxed);
        {
            // The run's number and its slot count in one word, read at once.
            std::lock_guard<std::mutex> lock(m_lock);
            const uint64_t next = ((m_nRun.load(std::memory_order_relaxed) >> 16) + 1) << 16;
            m_nRun.store(next | uint64_t(nSlots), std::memory_order_release);
        }
        m_wake.notify_all();
    }

    // Returns when the pool's threads are done with the run.
    void Wait()
    {
        // The last pool thread to finish wakes the caller.
        for (int n = m_nBusy.load(std::memory_order_acquire); n != 0; n = m_nBusy.load(std::memory_order_acquire))
            m_nBusy.wait(n, std::memory_order_acquire);
        m_pJob = nullptr;
        m_runLock.unlock();
    }

private:
    void Work(int slot, uint64_t seen)
    {
        for (;;) {
            uint64_t g = m_nRun.load(std::memory_order_acquire);
            for (int spin = 0; g == seen && spin < 2000; ++spin) {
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

// Processor cores this process may run on.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return std::min(n, 256);
    }
    return int(std::max(1u, std::min(256u, std::thread::hardware_concurrency())));
}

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
    static const int s_nCores = UsableCores();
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


Rasterizer::Pending::Pending() : chunks(std::make_unique<std::unique_ptr<Chunk>[]>(kMaxChunks))
{
    job = [this](int slot) {
        // Every thread rounds as the caller did.
        const uint32_t saved = _mm_getcsr();
        _mm_setcsr(csr);
        Consume(slot);
        _mm_setcsr(saved);
    };
}

ScreenVertex* Rasterizer::Pending::Vertices(uint32_t n)
{
    if (nBlock > 0 && blocks[nBlock - 1].nSize - nInBlock >= n) {
        ScreenVertex* p = blocks[nBlock - 1].p.get() + nInBlock;
        nInBlock += n;
        return p;
    }
    // The blocks after those in use hold no triangle's vertices.
    const uint32_t size = std::max<uint32_t>(n, 1u << 14);
    if (nBlock == blocks.size()) blocks.emplace_back();
    Block& b = blocks[nBlock++];
    if (b.nSize < size) {
        b.p.reset(new ScreenVertex[size]);
        b.nSize = size;
    }
    nInBlock = n;
    return b.p.get();
}

void Rasterizer::Pending::Publish(bool bFinish)
{
    const uint32_t n = nTriangles;
    if (n > nPublished) {
        if (n % kChunk != 0) chunks[n / kChunk]->slots.store(chunkSlots, std::memory_order_relaxed); // the last, partly filled
        for (uint64_t d = dirtySlots; d; d &= d - 1) {
            const int s = __builtin_ctzll(d);
            slots[s].wanted.store(lastFor[s], std::memory_order_release);
        }
        dirtySlots = 0;
        nPublished = n;
    }
    if (bFinish) bFinishing.store(true, std::memory_order_release);
    generation.fetch_add(1, std::memory_order_seq_cst);
    if (nSleepers.load(std::memory_order_seq_cst) > 0) generation.notify_all();
}

void Rasterizer::Pending::DrawSlot(Helper& h, int s, uint32_t from, uint32_t to)
{
    const int32_t rows = bandRows;
    for (uint32_t c = from / kChunk; c <= (to - 1) / kChunk; ++c) {
        const Chunk& chunk = *chunks[c];
        if (!(chunk.slots.load(std::memory_order_relaxed) >> s & 1)) continue;
        const uint32_t k0 = std::max(from, c * kChunk) - c * kChunk, k1 = std::min(to, (c + 1) * kChunk) - c * kChunk;
        for (uint32_t k = k0; k < k1; ++k) {
            const Triangle& t = chunk.t[k];
            const int32_t b0 = t.top / rows, b1 = t.bottom / rows;
            // The first band of the set at or below the triangle's top.
            int32_t b = b0 + ((s - b0) & (kSlots - 1));
            if (b > b1) continue;
            if (t.pBatch != h.pBatch) {
                h.pBatch = t.pBatch;
                h.r.SetTarget(t.pBatch->target, t.pBatch->bDepth ? &t.pBatch->depth : nullptr);
                h.r.SetState(t.pBatch->state);
            }
            const ScreenVertex* pv[3] = {t.v[0], t.v[1], t.v[2]};
            if (t.x >= 0) {
                SnappedVertex sv[3];
                for (int i = 0; i < 3; ++i) SnapVertices(pv[i], 1, &sv[i]);
                const SnappedVertex* ps[3] = {&sv[0], &sv[1], &sv[2]};
                h.r.DrawOnePixelAlone(pv, ps, t.x, t.top);
                continue;
            }
            for (; b <= b1; b += kSlots) h.r.DrawRows(pv, b * rows, (b + 1) * rows);
        }
    }
}

void Rasterizer::Pending::Consume(int slot)
{
    Helper& h = *helpers[size_t(slot)];
    const int start = slot * kSlots / nThreads;
    int nIdle = 0; // rounds in a row that found only sets another thread draws
    for (;;) {
        const uint32_t gen = generation.load(std::memory_order_acquire);
        const bool bLast = bFinishing.load(std::memory_order_acquire);
        bool bWorked = false, bPending = false;
        for (int i = 0; i < kSlots; ++i) {
            const int s = (start + i) & (kSlots - 1);
            Slot& sl = slots[s];
            if (sl.done.load(std::memory_order_relaxed) >= sl.wanted.load(std::memory_order_acquire)) continue;
            bPending = true;
            if (sl.bBusy.load(std::memory_order_relaxed) || sl.bBusy.exchange(true, std::memory_order_acquire))
                continue;
            const uint32_t from = sl.done.load(std::memory_order_relaxed);
            const uint32_t to = sl.wanted.load(std::memory_order_acquire);
            if (from < to) {
                DrawSlot(h, s, from, to);
                sl.done.store(to, std::memory_order_relaxed);
                bWorked = true;
            }
            sl.bBusy.store(false, std::memory_order_release);
        }
        if (bWorked) {
            nIdle = 0;
            continue;
        }
        if (bPending) {
            // Another thread draws what is left; it may have lost its core.
            if (++nIdle % 16 == 0) std::this_thread::yield();
            else _mm_pause();
            continue;
        }
        if (bLast) return;
        // Nothing to draw until the next hand-over: spin a while, then sleep.
        for (int spin = 0; generation.load(std::memory_order_acquire) == gen;) {
            if (++spin < 300) {
                _mm_pause();
                continue;
            }
            nSleepers.fetch_add(1, std::memory_order_seq_cst);
            generation.wait(gen, std::memory_order_seq_cst);
            nSleepers.fetch_sub(1, std::memory_order_seq_cst);
        }
    }
}

void Rasterizer::Hold(const ScreenVertex* const pv[3], int32_t top, int32_t bottom, int32_t x)
{
    if (!m_pPending) m_pPending = std::make_unique<Pending>();
    Pending& p = *m_pPending;
    // As many as are held at most: those go first.
    if (p.bRunning && p.nTriangles == Pending::kMaxChunks * Pending::kChunk) Flush();
    if (p.bStale && p.bRunning) {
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
    if (!p.bRunning) {
        // One rasteriser holds triangles at a time: what others hold comes
        // first (they may draw into this target or its textures).
        FinishDrawing();
        p.nBatches = 0;
        p.bStale = true;
        p.nThreads = std::max(2, ThreadCount());
        while (int(p.helpers.size()) < p.nThreads) {
            p.helpers.push_back(std::make_unique<Pending::Helper>());
            p.helpers.back()->r.m_nThreads = 1;
        }
        // Round to nearest, as Flush does (the threads start now).
        p.csr = _mm_getcsr() & ~0x6000u;
        {
            std::lock_guard<std::mutex> lock(g_heldLock);
            g_held.push_back(this);
        }
        p.bRunning = true; // the threads start with the first hand-over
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
        // Draws in a row mostly share their state: one batch serves them (no
        // triangle handed over points to the new one yet).
        if (p.nBatches > 1 && Pending::SameDrawing(*p.batches[p.nBatches - 2], b)) --p.nBatches;
        p.bStale = false;
    }
    const uint32_t k = p.nTriangles;
    std::unique_ptr<Pending::Chunk>& chunk = p.chunks[k / Pending::kChunk];
    if (!chunk) chunk = std::make_unique<Pending::Chunk>();
    Pending::Triangle& t = chunk->t[k % Pending::kChunk];
    for (int i = 0; i < 3; ++i) {
        if (m_pArray && pv[i] >= m_pArray && pv[i] < m_pArray + m_nArray) {
            if (!p.pArrayCopy) {
                ScreenVertex* pCopy = p.Vertices(m_nArray);
                std::copy_n(m_pArray, m_nArray, pCopy);
                p.pArrayCopy = pCopy;
            }
            t.v[i] = p.pArrayCopy + (pv[i] - m_pArray);
        } else {
            ScreenVertex* pOne = p.Vertices(1);
            *pOne = *pv[i];
            t.v[i] = pOne;
        }
    }
    t.pBatch = p.batches[p.nBatches - 1].get();
    t.top = top;
    t.bottom = bottom;
    t.x = x;
    // The sets of bands it reaches.
    const int32_t b0 = top / p.bandRows, b1 = bottom / p.bandRows;
    if (b1 - b0 >= Pending::kSlots - 1) {
        p.chunkSlots = p.dirtySlots = ~uint64_t(0);
        std::fill_n(p.lastFor, Pending::kSlots, k + 1);
    } else {
        for (int32_t b = b0; b <= b1; ++b) {
            const int s = b & (Pending::kSlots - 1);
            p.chunkSlots |= uint64_t(1) << s;
            p.dirtySlots |= uint64_t(1) << s;
            p.lastFor[s] = k + 1;
        }
    }
    p.nTriangles = k + 1;
    if (p.nTriangles % Pending::kChunk == 0) {
        chunk->slots.store(p.chunkSlots, std::memory_order_relaxed); // seen with the next hand-over
        p.chunkSlots = 0;
    }
    if (p.nTriangles % Pending::kHandOver == 0 || p.nTriangles == Pending::kFirstHandOver) {
        p.Publish(false);
        if (!p.bStarted) {
            p.bStarted = true;
            BandPool::Get().Start(p.nThreads, &p.job);
        }
    }
}

void Rasterizer::Flush()
{
    if (!m_pPending || !m_pPending->bRunning) return;
    Pending& p = *m_pPending;
    // Held triangles are drawn whenever their pixels are needed, from code
    // that may round otherwise: they round as when they were drawn.
    FloatModeGuard guard;
    {
        std::lock_guard<std::mutex> lock(g_heldLock);
        g_held.erase(std::remove(g_held.begin(), g_held.end(), this), g_held.end());
    }
    // A few dozen triangles: the caller draws them alone.
    p.Publish(true);
    p.job(0);
    if (p.bStarted) BandPool::Get().Wait();
    p.bStarted = false;
    for (const std::unique_ptr<Pending::Helper>& h : p.helpers) {
        m_nPixelsWritten += h->r.m_nPixelsWritten;
        h->r.m_nPixelsWritten = 0;
        h->pBatch = nullptr; // the batches are filled anew
    }
    p.nTriangles = p.nPublished = 0;
    p.chunkSlots = p.dirtySlots = 0;
    std::fill_n(p.lastFor, Pending::kSlots, 0u);
    for (Pending::Slot& s : p.slots) {
        s.wanted.store(0, std::memory_order_relaxed);
        s.done.store(0, std::memory_order_relaxed);
    }
    p.bFinishing.store(false, std::memory_order_relaxed);
    p.nBlock = 0;
    p.nInBlock = 0;
    p.pArrayCopy = nullptr;
    p.nBatches = 0;
    p.bStale = true;
    p.bRunning = false;
}

void Rasterizer::SetVertexArray(const ScreenVertex* pVertices, uint32_t nVertices)
{
    m_pArray = pVertices;
    m_nArray = pVertices ? nVertices : 0;
    if (m_pPending) m_pPending->pArrayCopy = nullptr; // its contents may be new
}

} // namespace kvd3d
