// Drawing on several threads: triangles are held with the state they were
// drawn in and handed to the threads in chunks while the caller goes on
// transforming the next ones. The target's rows are split into bands, and the
// bands into sets; one thread at a time draws a set, the triangles that reach
// it in the order they were drawn, cut to its rows. A pixel lies in one band
// only and sees the same triangles in the same order as on one thread, and a
// triangle's pixels do not depend on the rows it is cut to, so the picture is
// the same for every thread count.
#include "RasterBands.h"

#include "DrawQueue.h"
#include "RasterCapture.h"

#include "win/ddlayer.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <time.h>
#include <xmmintrin.h>

namespace kvd3d {

namespace {

std::atomic<int> g_nRenderThreads{1};
std::atomic<bool> g_bJudged{true}; // whether devices' judges may keep frames from the threads

// Rasterisers and devices' queues holding triangles back, each with the
// thread that holds into it, and their count (read without the lock: nothing
// to draw is the common case). A holder belongs to its thread: only that
// thread goes on holding into it, so only that thread draws what it holds.
// Another thread that finishes drawing (the mouse thread blitting the cursor
// onto the screen) leaves it alone; its surfaces are not those the holder's
// calls draw into, or it could not draw beside them on one drawing thread.
template <class T> struct Held {
    T* p;
    std::thread::id owner;
};
std::mutex g_heldLock;
std::vector<Held<Rasterizer>> g_held;
std::vector<Held<DrawQueue>> g_heldQueues;
std::atomic<int> g_nHeld{0};

// The last holder of the calling thread in the list, or null.
template <class T> T* LastOwn(const std::vector<Held<T>>& list)
{
    const std::thread::id self = std::this_thread::get_id();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->owner == self) return it->p;
    return nullptr;
}

template <class T> void Forget(std::vector<Held<T>>& list, const T* p)
{
    list.erase(std::remove_if(list.begin(), list.end(), [p](const Held<T>& h) { return h.p == p; }), list.end());
}

// Threads that wait for work: slot 0 of a run is the caller, the others are
// taken by the pool's threads as they come. A thread sleeps on a condition
// variable between runs and never spins. A run is open until its caller has
// done its own part: a thread that wakes only later stays out, so a frame
// never waits for a thread that has not found a core. Nor does the caller
// wait for the threads to leave the run: each holder's RunGate keeps those
// still drawing, and a thread that leaves late takes no slot of a later run
// meanwhile. The pool lives until the process ends, so that held triangles
// can still be drawn while statics are destroyed.
class BandPool {
public:
    static BandPool& Get()
    {
        static BandPool* s_pPool = new BandPool;
        return *s_pPool;
    }

    // Opens a run of fn(slot, run) for the slots 1 .. nSlots - 1, each taken by a
    // pool thread that is free; the caller takes slot 0 itself and then calls
    // Close. The gate is opened for the run before any thread takes a slot.
    void Start(int nSlots, const std::function<void(int, uint64_t)>* pFn, RunGate* pGate)
    {
        m_runLock.lock(); // one run at a time, until Wait
        {
            std::lock_guard<std::mutex> lock(m_lock);
            while (int(m_threads.size()) < nSlots - 1) {
                // A new thread waits for the next run, not the last.
                const uint64_t seen = m_nRun;
                m_threads.emplace_back([this, seen] { Work(seen); });
            }
            m_pJob = pFn;
            m_nSlots = nSlots;
            m_nNextSlot = 1;
            m_bOpen = true;
            pGate->Open(++m_nRun);
        }
        // As many threads as the run has slots for (a thread that finds them taken sleeps on).
        if (nSlots - 1 >= int(m_threads.size())) m_wake.notify_all();
        else
            for (int i = 1; i < nSlots; ++i) m_wake.notify_one();
    }

    // Closes the run: no thread takes a slot of it any more. Its holder has
    // closed its gate, so the threads that took one draw nothing more.
    void Close()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bOpen = false;
            m_pJob = nullptr;
        }
        m_runLock.unlock();
    }

    // Returns when no thread is in a job any more (before a holder goes).
    void WaitIdle()
    {
        std::lock_guard<std::mutex> run(m_runLock);
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [&] { return m_nInside == 0; });
    }

private:
    void Work(uint64_t seen)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [&] { return m_nRun != seen; });
            seen = m_nRun;
            if (!m_bOpen || m_nNextSlot >= m_nSlots) continue;
            const int slot = m_nNextSlot++;
            const std::function<void(int, uint64_t)>* pJob = m_pJob;
            ++m_nInside;
            lock.unlock();
            (*pJob)(slot, seen);
            lock.lock();
            if (--m_nInside == 0) m_done.notify_all();
        }
    }

    std::mutex m_runLock; // one run at a time
    std::mutex m_lock;    // everything below
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    uint64_t m_nRun = 0;  // runs opened
    int m_nSlots = 0, m_nNextSlot = 0;
    bool m_bOpen = false; // threads may still take slots of the run
    int m_nInside = 0;    // pool threads in a job, of this run or one closed
    const std::function<void(int, uint64_t)>* m_pJob = nullptr;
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

// Seconds of the steady clock.
double WallSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The rows of a run's bands: each thread gets about four of the target's rows,
// and a band has at least 16 rows. A triangle is set up once for each band it
// reaches, so fewer threads draw with fewer, taller bands.
int32_t BandRowsFor(int32_t nTargetRows, int nThreads)
{
    const int32_t nBands = int32_t(nThreads) * 4;
    return std::max(int32_t(16), int32_t((int64_t(nTargetRows) + nBands - 1) / nBands));
}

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
    while (g_nHeld.load(std::memory_order_acquire) > 0) {
        Rasterizer* p = nullptr;
        DrawQueue* q = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_heldLock);
            q = LastOwn(g_heldQueues);
            if (!q) p = LastOwn(g_held);
            if (!q && !p) return; // what is left belongs to other threads
        }
        // Each takes itself off its list.
        if (q) q->Flush();
        else p->Flush();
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
    job = [this](int slot, uint64_t nRun) {
        // A thread that comes after the run was closed touches nothing.
        if (slot > 0 && !gate.Enter(nRun)) return;
        // Every thread rounds as the caller did.
        const uint32_t saved = _mm_getcsr();
        _mm_setcsr(csr);
        SetDrawingHeldWork(true);
        Consume(slot, nRun);
        SetDrawingHeldWork(false);
        _mm_setcsr(saved);
    };
}

Rasterizer::Pending::~Pending()
{
    // No thread may still look at the gate or sleep on the generation.
    if (bEverStarted) BandPool::Get().WaitIdle();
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
    if (bFinish) bFinishing.store(true, std::memory_order_seq_cst);
    Wake();
}

void Rasterizer::Pending::Wake()
{
    generation.fetch_add(1, std::memory_order_seq_cst);
    if (nSleepers.load(std::memory_order_seq_cst) > 0) generation.notify_all();
}

void Rasterizer::Pending::Sleep(uint32_t gen)
{
    nSleepers.fetch_add(1, std::memory_order_seq_cst);
    generation.wait(gen, std::memory_order_seq_cst);
    nSleepers.fetch_sub(1, std::memory_order_seq_cst);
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

void Rasterizer::Pending::Consume(int slot, uint64_t nRun)
{
    Helper& h = *helpers[size_t(slot)];
    const int start = slot * kSlots / nThreads;
    for (;;) {
        const uint32_t gen = generation.load(std::memory_order_acquire);
        const bool bLast = bFinishing.load(std::memory_order_acquire);
        bool bWorked = false, bPending = false;
        for (int i = 0; i < kSlots; ++i) {
            const int s = (start + i) & (kSlots - 1);
            Slot& sl = slots[s];
            if (sl.done.load(std::memory_order_seq_cst) >= sl.wanted.load(std::memory_order_acquire)) continue;
            bPending = true;
            if (sl.bBusy.load(std::memory_order_relaxed) || sl.bBusy.exchange(true, std::memory_order_acquire))
                continue;
            const uint32_t from = sl.done.load(std::memory_order_relaxed);
            const uint32_t to = sl.wanted.load(std::memory_order_acquire);
            if (from < to) {
                DrawSlot(h, s, from, to);
                sl.done.store(to, std::memory_order_seq_cst);
                bWorked = true;
            }
            sl.bBusy.store(false, std::memory_order_seq_cst);
            // Threads that wait for the last sets to be drawn.
            if (bWorked && bFinishing.load(std::memory_order_seq_cst)) Wake();
        }
        if (bWorked) continue;
        if (bLast && !bPending) {
            if (slot > 0) gate.Leave();
            return;
        }
        // Nothing to draw until the next hand-over, or until the thread that
        // draws what is left is done with it (it wakes the sleepers then). A
        // sleeping thread is outside the run: the caller does not wait for it.
        if (slot > 0) gate.Leave();
        Sleep(gen);
        if (slot > 0 && !gate.Enter(nRun)) return;
    }
}

bool Rasterizer::DrawsAlone()
{
    if (!m_pPending || m_pPending->nAloneLeft == 0) return false;
    --m_pPending->nAloneLeft;
    return true;
}

void Rasterizer::Hold(const ScreenVertex* const pv[3], int32_t top, int32_t bottom, int32_t x, int64_t nArea)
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
        p.bandRows = BandRowsFor(int32_t(m_target.nHeight), p.nThreads);
        while (int(p.helpers.size()) < p.nThreads) {
            p.helpers.push_back(std::make_unique<Pending::Helper>());
            p.helpers.back()->r.m_nThreads = 1;
        }
        // Round to nearest, as Flush does (the threads start now).
        p.csr = _mm_getcsr() & ~0x6000u;
        {
            std::lock_guard<std::mutex> lock(g_heldLock);
            g_held.push_back({this, std::this_thread::get_id()});
            g_nHeld.fetch_add(1, std::memory_order_release);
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
    p.nAreaSum += nArea;
    if (p.nTriangles == Pending::kFirstHandOver && !p.bStarted &&
        p.nAreaSum < int64_t(Pending::kFirstHandOver) * Pending::kSmallArea) {
        // Small triangles: the threads would cost more than they draw. The caller
        // draws these (Flush starts no thread before the first hand-over) and the
        // next ones itself.
        p.nAloneLeft = Pending::kAloneFor;
        Flush();
        return;
    }
    if (p.nTriangles % Pending::kChunk == 0) {
        chunk->slots.store(p.chunkSlots, std::memory_order_relaxed); // seen with the next hand-over
        p.chunkSlots = 0;
    }
    if (p.nTriangles % Pending::kHandOver == 0 || p.nTriangles == Pending::kFirstHandOver) {
        p.Publish(false);
        if (!p.bStarted) {
            p.bStarted = p.bEverStarted = true;
            BandPool::Get().Start(p.nThreads, &p.job, &p.gate);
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
        Forget(g_held, this);
        g_nHeld.fetch_sub(1, std::memory_order_release);
    }
    // A few dozen triangles: the caller draws them alone.
    p.Publish(true);
    p.job(0, 0);
    if (p.bStarted) {
        // Every pixel is drawn: the threads still inside only look for work.
        p.gate.Close();
        p.Wake(); // sleepers leave
        BandPool::Get().Close();
    }
    p.bStarted = false;
    for (const std::unique_ptr<Pending::Helper>& h : p.helpers) {
        m_nPixelsWritten += h->r.m_nPixelsWritten;
        h->r.m_nPixelsWritten = 0;
        h->pBatch = nullptr; // the batches are filled anew
    }
    p.nTriangles = p.nPublished = 0;
    p.nAreaSum = 0;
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

// ---- Draw calls held back ------------------------------------------------------------------------
//
// A device with several drawing threads holds its calls of triangles rather
// than drawing them: each call keeps its state, target, textures, vertices and
// indices. The threads take whole calls in turn and put their triangles
// together (culling, clipping, the shortcuts for triangles of one pixel or
// none) into the call's own lists, one per set of bands of rows. Once the
// calls before it are put together too, a call's triangles are drawn: one
// thread at a time draws a set, the calls in their order and each call's
// triangles in theirs, cut to the set's rows. So every pixel sees the same
// triangles in the same order as on one thread. The caller only transforms
// the vertices and goes on; it draws with the threads when the pixels are
// needed. Of vertices processed into a buffer the caller works out the
// positions alone (the clip status needs them at once): their colours are
// vertex work held with the next call, which the thread that puts that call
// together does first. Later calls reading the same buffer wait for it.

struct DrawQueue::Impl {
    static constexpr int kSets = 64;              // row y is in set (y / bandRows) % kSets
    // Bands are as tall as BandRowsFor gives for the first target's rows.
    static constexpr uint32_t kClaimCalls = 8;    // calls of a set a thread draws before it gives the set back
    static constexpr uint32_t kMaxCalls = 8192;   // held at most (then drawn at once)
    static constexpr uint32_t kBehind = 8;        // calls a set waits for before another thread takes it
    static constexpr uint32_t kWakeEvery = 8;     // calls held or put together between wakes of sleeping threads
    static constexpr uint32_t kStartAfter = 4;    // calls held when the threads start ...
    static constexpr uint32_t kStartPrims = 256;  // ... and primitives (about) held at least
    static constexpr uint32_t kShortRuns = 4;     // runs in a row without the threads ...
    static constexpr uint32_t kAloneFor = 256;    // ... and the calls the device then draws itself

    // The state, target and textures of held calls, as they were.
    struct Batch {
        RasterState state;
        TextureView tex[2];
        uint32_t palette[2][256];
        PixelBuffer target, depth;
        bool bDepth = false;
    };
    struct Triangle {
        uint32_t v[3]; // into the call's vertices, then its extra ones
        int32_t top, bottom; // rows it may reach, both included
        int32_t x;           // >= 0: it covers the one pixel (x, top) alone
    };
    struct Call final : TriangleSink {
        const Batch* pBatch = nullptr;
        Assembly assembly; // its viewport and mapping point to vp and map below
        ViewportParams vp;
        ScreenMapping map;
        uint32_t primType = 0, nVertices = 0, nIndices = 0;
        bool bIndexed = false;
        std::vector<uint16_t> indices;
        const ClipVertex* clip = nullptr;
        const ScreenVertex* screen = nullptr;
        const uint8_t* pUseClip = nullptr;
        bool bUseClip = false;
        std::vector<ClipVertex> ownClip;
        std::vector<ScreenVertex> ownScreen;
        std::vector<uint8_t> ownUseClip;
        // What putting it together gave.
        std::vector<ScreenVertex> extra; // vertices made by clipping
        std::vector<Triangle> triangles;
        uint32_t setStart[kSets + 1] = {};
        std::vector<uint32_t> setList; // triangles of set s: setList[setStart[s] .. setStart[s + 1])
        std::atomic<bool> bReady{false};
        // The vertex work held since the call before, done first by the
        // thread that puts the call together: works[workFrom .. workTo).
        uint32_t workFrom = 0, workTo = 0;
        // Vertex work held for earlier calls that this one reads: those
        // before workFrom are done first (0: none).
        uint32_t nWaitWork = 0;

        void Put(const ScreenVertex* const pv[3], int32_t top, int32_t bottom, int32_t x) override
        {
            Triangle t;
            for (int i = 0; i < 3; ++i) {
                if (pv[i] >= screen && pv[i] < screen + nVertices) {
                    t.v[i] = uint32_t(pv[i] - screen);
                } else {
                    t.v[i] = nVertices + uint32_t(extra.size());
                    extra.push_back(*pv[i]);
                }
            }
            t.top = top;
            t.bottom = bottom;
            t.x = x;
            triangles.push_back(t);
        }
        const ScreenVertex* Vertex(uint32_t i) const { return i < nVertices ? screen + i : &extra[i - nVertices]; }
    };
    // A thread's own rasterisers, apart from the others' cache lines: one
    // puts calls together, one draws.
    struct alignas(64) Helper {
        Rasterizer build, draw;
        const Batch* pBuild = nullptr;
        const Batch* pDraw = nullptr;
        uint64_t nPixels = 0;
        char pad[64];
    };
    struct alignas(64) Set {
        std::atomic<uint32_t> done{0}; // calls drawn for it
        std::atomic<bool> bBusy{false}; // a thread draws it
    };

    explicit Impl(uint64_t* pCounter)
        : pPixelsWritten(pCounter), calls(std::make_unique<std::unique_ptr<Call>[]>(kMaxCalls)),
          works(std::make_unique<std::unique_ptr<HeldVertices>[]>(kMaxCalls)),
          workDone(std::make_unique<std::atomic<bool>[]>(kMaxCalls))
    {
        job = [this](int slot, uint64_t nRun) {
            // A thread that comes after the run was closed touches nothing.
            if (slot > 0 && !gate.Enter(nRun)) return;
            // Every thread rounds as the caller did.
            const uint32_t saved = _mm_getcsr();
            _mm_setcsr(csr);
            SetDrawingHeldWork(true);
            Work(slot, nRun);
            SetDrawingHeldWork(false);
            _mm_setcsr(saved);
        };
    }

    void Begin();
    Call& Next();
    void Publish(uint32_t k);
    void Build(Helper& h, uint32_t c);
    void DrawSet(Helper& h, int s, uint32_t from, uint32_t to);
    void Work(int slot, uint64_t nRun);
    void Wake()
    {
        generation.fetch_add(1, std::memory_order_seq_cst);
        if (nSleepers.load(std::memory_order_seq_cst) > 0) generation.notify_all();
    }
    // The threads a run draws with: no more than the cores the process may run on, where
    // the judge may keep frames from the threads (a thread more than the cores only waits
    // for one, and the caller for it). Tests of the threads' pixels draw with as many as asked.
    int Threads() const
    {
        const int n = RenderThreads();
        return g_bJudged.load(std::memory_order_relaxed) ? std::min(n, nCores) : n;
    }

    // The caller's side.
    uint64_t* pPixelsWritten;
    DrawQueue* pOwner = nullptr;
    std::vector<std::unique_ptr<Batch>> batches; // the first nBatches are in use
    size_t nBatches = 0;
    std::unique_ptr<std::unique_ptr<Call>[]> calls;
    std::vector<const VertexBufferData*> heldBuffers;
    std::unique_ptr<std::unique_ptr<HeldVertices>[]> works; // vertex work held, the first nWork
    uint32_t nWork = 0;
    uint32_t nWorkTaken = 0; // of them, given to held calls to do
    std::unique_ptr<std::atomic<bool>[]> workDone; // of each vertex work held, whether it is done
    bool bRunning = false;
    bool bStarted = false; // the pool's threads draw with the caller
    bool bEverStarted = false; // they have been given a run
    int32_t bandRows = 16; // of the run, fixed by its first call
    uint32_t nShortRuns = 0; // runs in a row that never started the threads
    mutable uint32_t nAloneLeft = 0; // calls the device still draws itself
    uint32_t nPrims = 0;     // primitives (about) of the calls held
    FrameJudge judge;        // whether the threads pay at all
    mutable uint64_t nFramePrims = 0; // primitives (about) of the calls the device was asked to hold or not
    mutable uint64_t nFrameCalls = 0; // and of them, calls
    int nThreads = 1;
    int nCores = UsableCores(); // the process may run on, as of the last clear
    uint32_t csr = 0;
    std::function<void(int, uint64_t)> job; // slot, the pool's run
    std::vector<std::unique_ptr<Helper>> helpers; // one per thread

    // Shared with the threads.
    RunGate gate;
    alignas(64) std::atomic<uint32_t> nQueued{0}; // calls held
    alignas(64) std::atomic<uint32_t> nTaken{0};  // calls a thread has taken to put together
    alignas(64) std::atomic<uint32_t> nReady{0};  // calls put together, with all before them
    alignas(64) std::atomic<uint32_t> nWorkDone{0}; // vertex work done, with all before it
    std::mutex readyLock;
    alignas(64) std::atomic<uint32_t> generation{0}; // moves on when there is new work
    std::atomic<bool> bFinishing{false};             // no more calls come
    std::atomic<int> nSleepers{0};
    Set sets[kSets];
};

void DrawQueue::Impl::Build(Helper& h, uint32_t c)
{
    Call& call = *calls[c];
    call.extra.clear();
    call.triangles.clear();
    // Vertex work held for earlier calls that it reads: those calls were
    // taken before this one, so threads are doing it.
    for (uint32_t w = nWorkDone.load(std::memory_order_acquire); w < call.nWaitWork;
         w = nWorkDone.load(std::memory_order_acquire))
        nWorkDone.wait(w, std::memory_order_acquire);
    if (call.workFrom < call.workTo) {
        for (uint32_t w = call.workFrom; w < call.workTo; ++w) works[w]->Run();
        for (uint32_t w = call.workFrom; w < call.workTo; ++w) workDone[w].store(true, std::memory_order_release);
        std::lock_guard<std::mutex> lock(readyLock);
        uint32_t w = nWorkDone.load(std::memory_order_relaxed);
        while (w < kMaxCalls && workDone[w].load(std::memory_order_acquire)) ++w;
        nWorkDone.store(w, std::memory_order_release);
        nWorkDone.notify_all();
    }
    if (call.pBatch != h.pBuild) {
        h.pBuild = call.pBatch;
        h.build.SetTarget(call.pBatch->target, call.pBatch->bDepth ? &call.pBatch->depth : nullptr);
        h.build.SetState(call.pBatch->state);
    }
    call.assembly.pRaster = &h.build;
    h.build.SetSink(&call);
    call.assembly.Run(call.primType, call.nVertices, call.bIndexed ? call.indices.data() : nullptr, call.nIndices,
                      call.clip, call.screen, call.pUseClip, call.bUseClip);
    h.build.SetSink(nullptr);
    // The triangles by sets of bands (counted, then placed).
    uint32_t count[kSets] = {};
    const int32_t rows = bandRows;
    auto eachSet = [rows](const Triangle& t, auto&& fn) {
        const int32_t b0 = t.top / rows, b1 = t.bottom / rows;
        if (b1 - b0 >= kSets - 1) {
            for (int s = 0; s < kSets; ++s) fn(s);
        } else {
            for (int32_t b = b0; b <= b1; ++b) fn(int(b & (kSets - 1)));
        }
    };
    for (const Triangle& t : call.triangles) eachSet(t, [&](int s) { ++count[s]; });
    call.setStart[0] = 0;
    for (int s = 0; s < kSets; ++s) call.setStart[s + 1] = call.setStart[s] + count[s];
    call.setList.resize(call.setStart[kSets]);
    uint32_t at[kSets];
    std::copy_n(call.setStart, kSets, at);
    for (uint32_t k = 0; k < uint32_t(call.triangles.size()); ++k)
        eachSet(call.triangles[k], [&](int s) { call.setList[at[s]++] = k; });
    call.bReady.store(true, std::memory_order_release);
    // The calls put together with all before them may now be drawn.
    bool bWake = false;
    {
        std::lock_guard<std::mutex> lock(readyLock);
        const uint32_t r0 = nReady.load(std::memory_order_relaxed);
        uint32_t r = r0;
        const uint32_t n = nTaken.load(std::memory_order_acquire);
        while (r < n && calls[r]->bReady.load(std::memory_order_acquire)) ++r;
        // A full fence between this store and the look at bFinishing below: the finisher stores
        // bFinishing and then reads nReady, so one of the two sides always sees the other's
        // store and the last calls are never left without a wake.
        nReady.store(r, std::memory_order_seq_cst);
        // Sleeping threads are woken for a few calls at a time (each wake costs a system
        // call), and at once when no more calls come.
        bWake = r != r0 && (r / kWakeEvery != r0 / kWakeEvery || bFinishing.load(std::memory_order_seq_cst));
    }
    if (bWake) Wake();
}

void DrawQueue::Impl::Begin()
{
    if (bRunning) return;
    // One holder at a time: what others hold comes first (it may draw
    // into this target or its textures).
    FinishDrawing();
    nBatches = 0;
    nThreads = std::max(2, Threads());
    while (int(helpers.size()) < nThreads) {
        helpers.push_back(std::make_unique<Helper>());
        helpers.back()->build.SetThreads(1);
        helpers.back()->draw.SetThreads(1);
    }
    // Round to nearest, as the draws do.
    csr = _mm_getcsr() & ~0x6000u;
    {
        std::lock_guard<std::mutex> lock(g_heldLock);
        g_heldQueues.push_back({pOwner, std::this_thread::get_id()});
        g_nHeld.fetch_add(1, std::memory_order_release);
    }
    bRunning = true;
}

DrawQueue::Impl::Call& DrawQueue::Impl::Next()
{
    const uint32_t k = nQueued.load(std::memory_order_relaxed);
    std::unique_ptr<Call>& pCall = calls[k];
    if (!pCall) pCall = std::make_unique<Call>();
    return *pCall;
}

void DrawQueue::Impl::Publish(uint32_t k)
{
    nQueued.store(k + 1, std::memory_order_release);
    // A few calls and a few hundred primitives held before the threads start: a
    // run of one or two calls (a buffer of vertices processed anew for each), or
    // of a few markers, is drawn by the caller alone, waking nobody (on a busy
    // machine each thread woken may keep the caller waiting for a core).
    if (!bStarted && k + 1 >= kStartAfter && nPrims >= kStartPrims) {
        bStarted = bEverStarted = true;
        BandPool::Get().Start(nThreads, &job, &gate);
    } else if (bStarted && (k + 1) % kWakeEvery == 0) {
        Wake(); // a few calls at a time; Flush wakes for the rest
    }
}

void DrawQueue::Impl::DrawSet(Helper& h, int s, uint32_t from, uint32_t to)
{
    const int32_t rows = bandRows;
    for (uint32_t c = from; c < to; ++c) {
        const Call& call = *calls[c];
        const uint32_t k0 = call.setStart[s], k1 = call.setStart[s + 1];
        if (k0 == k1) continue;
        if (call.pBatch != h.pDraw) {
            h.pDraw = call.pBatch;
            h.draw.SetTarget(call.pBatch->target, call.pBatch->bDepth ? &call.pBatch->depth : nullptr);
            h.draw.SetState(call.pBatch->state);
        }
        for (uint32_t k = k0; k < k1; ++k) {
            const Triangle& t = call.triangles[call.setList[k]];
            const ScreenVertex* pv[3] = {call.Vertex(t.v[0]), call.Vertex(t.v[1]), call.Vertex(t.v[2])};
            if (t.x >= 0) {
                Rasterizer::SnappedVertex sv[3];
                for (int i = 0; i < 3; ++i) Rasterizer::SnapVertices(pv[i], 1, &sv[i]);
                const Rasterizer::SnappedVertex* ps[3] = {&sv[0], &sv[1], &sv[2]};
                h.draw.DrawOnePixelAlone(pv, ps, t.x, t.top);
                continue;
            }
            // The bands of the set that the triangle reaches.
            const int32_t b0 = t.top / rows, b1 = t.bottom / rows;
            for (int32_t b = b0 + ((s - b0) & (kSets - 1)); b <= b1; b += kSets)
                h.draw.DrawRows(pv, b * rows, (b + 1) * rows);
        }
    }
}

void DrawQueue::Impl::Work(int slot, uint64_t nRun)
{
    Helper& h = *helpers[size_t(slot)];
    const int start = slot * kSets / nThreads;
    // While calls come each set has its own pool thread, so that its rows stay
    // in one processor's cache; another takes it only when it falls behind.
    // The last calls go to whoever is free.
    const int nPool = nThreads - 1;
    for (;;) {
        const uint32_t gen = generation.load(std::memory_order_acquire);
        const bool bLast = bFinishing.load(std::memory_order_acquire);
        // Calls to put together come first: the sets wait for them.
        const uint32_t nQ = nQueued.load(std::memory_order_acquire);
        uint32_t c = nTaken.load(std::memory_order_relaxed);
        bool bTook = false;
        while (c < nQ)
            if (nTaken.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
                bTook = true;
                break;
            }
        if (bTook) {
            Build(h, c);
            continue;
        }
        const uint32_t ready = nReady.load(std::memory_order_acquire);
        bool bWorked = false, bPending = false;
        for (int i = 0; i < kSets; ++i) {
            const int s = (start + i) & (kSets - 1);
            Set& st = sets[s];
            const uint32_t done = st.done.load(std::memory_order_seq_cst);
            if (done >= ready) continue;
            if (!bLast && 1 + s % nPool != slot && ready - done < kBehind) continue;
            bPending = true;
            if (st.bBusy.load(std::memory_order_relaxed) || st.bBusy.exchange(true, std::memory_order_acquire))
                continue;
            // A few calls at a time: a thread that loses its core holds up only
            // those, and whoever is free goes on with the rest.
            const uint32_t from = st.done.load(std::memory_order_relaxed);
            if (from < ready) {
                const uint32_t to = std::min(ready, from + kClaimCalls);
                DrawSet(h, s, from, to);
                st.done.store(to, std::memory_order_seq_cst);
                bWorked = true;
            }
            st.bBusy.store(false, std::memory_order_seq_cst);
            // Threads that wait for the last sets to be drawn.
            if (bWorked && bFinishing.load(std::memory_order_seq_cst)) Wake();
        }
        if (bWorked) continue;
        if (bLast && !bPending && ready == nQ) { // every call put together and drawn
            if (slot > 0) gate.Leave();
            return;
        }
        // Nothing to do until new work comes, a call is put together, or the
        // thread that draws what is left is done with it. A sleeping thread is
        // outside the run: the caller does not wait for it.
        if (slot > 0) gate.Leave();
        nSleepers.fetch_add(1, std::memory_order_seq_cst);
        generation.wait(gen, std::memory_order_seq_cst);
        nSleepers.fetch_sub(1, std::memory_order_seq_cst);
        if (slot > 0 && !gate.Enter(nRun)) return;
    }
}

DrawQueue::DrawQueue(uint64_t* pPixelsWritten) : m_p(std::make_unique<Impl>(pPixelsWritten)) { m_p->pOwner = this; }

DrawQueue::~DrawQueue()
{
    Flush();
    // No thread may still look at the gate or sleep on the generation.
    if (m_p->bEverStarted) BandPool::Get().WaitIdle();
}

void DrawQueue::Hold(const Rasterizer& raster, const Assembly& assembly, uint32_t primType, uint32_t nVertices,
                     const uint16_t* pIndices, uint32_t nIndices, const ClipVertex* clip, const ScreenVertex* screen,
                     const uint8_t* pUseClip, bool bUseClip, const VertexBufferData* pReads)
{
    if (pIndices && nIndices == 0) return; // no primitive (and no indices to point to)
    Impl& p = *m_p;
    if (p.bRunning && p.nQueued.load(std::memory_order_relaxed) == Impl::kMaxCalls) Flush();
    const RasterState& state = raster.State();
    if (p.bRunning) {
        // A texture that held calls draw into, or a target that they read:
        // those are drawn first (the rows of one surface are not those of the other).
        bool bShared = false;
        for (size_t i = 0; i < p.nBatches && !bShared; ++i) {
            const Impl::Batch& b = *p.batches[i];
            for (int k = 0; k < 2; ++k) {
                if (state.pTexture[k] && state.pTexture[k]->pixels.pBits == b.target.pBits) bShared = true;
                if (b.state.pTexture[k] && b.tex[k].pixels.pBits == raster.Target().pBits) bShared = true;
            }
        }
        if (bShared) Flush();
    }
    p.Begin();
    // The call's state, shared with the call before when they draw alike.
    if (p.nBatches == p.batches.size()) p.batches.push_back(std::make_unique<Impl::Batch>());
    Impl::Batch& b = *p.batches[p.nBatches++];
    b.state = state;
    for (int i = 0; i < 2; ++i) {
        if (!state.pTexture[i]) continue;
        b.tex[i] = *state.pTexture[i];
        if (b.tex[i].pPalette) {
            std::copy_n(b.tex[i].pPalette, 256, b.palette[i]);
            b.tex[i].pPalette = b.palette[i];
        }
        b.state.pTexture[i] = &b.tex[i];
    }
    b.target = raster.Target();
    b.bDepth = raster.Depth() != nullptr;
    b.depth = b.bDepth ? *raster.Depth() : PixelBuffer{};
    if (p.nBatches > 1) {
        const Impl::Batch& a = *p.batches[p.nBatches - 2];
        RasterState sa = a.state, sb = b.state;
        bool bSame = true;
        for (int i = 0; i < 2; ++i) {
            if ((sa.pTexture[i] == nullptr) != (sb.pTexture[i] == nullptr)) bSame = false;
            else if (sa.pTexture[i] && !SameTexture(a.tex[i], b.tex[i])) bSame = false;
            sa.pTexture[i] = sb.pTexture[i] = nullptr;
        }
        if (bSame && sa == sb && SamePixels(a.target, b.target) && a.bDepth == b.bDepth &&
            (!a.bDepth || SamePixels(a.depth, b.depth)))
            --p.nBatches;
    }

    const uint32_t k = p.nQueued.load(std::memory_order_relaxed);
    if (k == 0) {
        // The threads read it only for calls published after this.
        p.bandRows = BandRowsFor(int32_t(raster.Target().nHeight), p.nThreads);
    }
    Impl::Call& call = p.Next();
    call.workFrom = p.nWorkTaken;
    call.workTo = p.nWorkTaken = p.nWork;
    // A buffer of processed vertices read where it is waits for the vertex
    // work of earlier calls on it.
    call.nWaitWork = pReads && pReads->nWorkFrom != pReads->nWorkTo && pReads->nFirstWork < call.workFrom
                         ? call.workFrom
                         : 0;
    call.pBatch = p.batches[p.nBatches - 1].get();
    call.vp = *assembly.pViewport;
    call.map = *assembly.pMapping;
    call.assembly = assembly;
    call.assembly.pViewport = &call.vp;
    call.assembly.pMapping = &call.map;
    call.primType = primType;
    call.nVertices = nVertices;
    call.nIndices = nIndices;
    call.bIndexed = pIndices != nullptr;
    if (pIndices) call.indices.assign(pIndices, pIndices + nIndices);
    call.bUseClip = bUseClip;
    if (!pReads) {
        call.ownScreen.assign(screen, screen + nVertices);
        call.screen = call.ownScreen.data();
        // Clip-space vertices are read only where they are valid.
        const bool bClip = bUseClip || pUseClip;
        if (bClip) call.ownClip.assign(clip, clip + nVertices);
        call.clip = bClip ? call.ownClip.data() : clip;
        if (pUseClip) call.ownUseClip.assign(pUseClip, pUseClip + nVertices);
        call.pUseClip = pUseClip ? call.ownUseClip.data() : nullptr;
    } else {
        call.screen = screen;
        call.clip = clip;
        call.pUseClip = pUseClip;
    }
    call.bReady.store(false, std::memory_order_relaxed);
    p.nPrims += (pIndices ? nIndices : nVertices) / 3;
    p.Publish(k);
}

void DrawQueue::SetJudged(bool bJudged) { g_bJudged.store(bJudged, std::memory_order_relaxed); }

bool DrawQueue::Holds(uint32_t nPrims) const
{
    m_p->nFramePrims += nPrims;
    m_p->nFrameCalls += nPrims ? 1 : 0;
    if (m_p->bRunning) return true;
    // One core: the caller draws alone (the device asks only with several threads in force).
    if (m_p->Threads() < 2) return false;
    if (m_p->judge.Alone() && g_bJudged.load(std::memory_order_relaxed)) return false;
    if (m_p->nAloneLeft == 0) return true;
    --m_p->nAloneLeft;
    return false;
}

void DrawQueue::HoldAgain(uintptr_t key)
{
    // The calls before are drawn (the clear would wait for them anyway): the judge
    // counts their pixels.
    Flush();
    m_p->nAloneLeft = 0;
    m_p->nShortRuns = 0;
    m_p->nCores = UsableCores(); // the process may be moved to other cores
    m_p->judge.Clears(WallSeconds(), m_p->Threads(), key, *m_p->pPixelsWritten, m_p->nFrameCalls, m_p->nFramePrims);
}

HeldVertices& DrawQueue::NextVertices()
{
    Impl& p = *m_p;
    if (p.bRunning && p.nWork == Impl::kMaxCalls) Flush();
    p.Begin();
    std::unique_ptr<HeldVertices>& pWork = p.works[p.nWork];
    if (!pWork) pWork = std::make_unique<HeldVertices>();
    return *pWork;
}

uint32_t DrawQueue::HoldVertices() { return m_p->nWork++; }

void DrawQueue::HoldBuffer(const VertexBufferData& vb)
{
    if (vb.bHeld) return;
    vb.bHeld = true;
    m_p->heldBuffers.push_back(&vb);
}

void DrawQueue::Flush()
{
    Impl& p = *m_p;
    if (!p.bRunning) return;
    FloatModeGuard guard;
    {
        std::lock_guard<std::mutex> lock(g_heldLock);
        Forget(g_heldQueues, this);
        g_nHeld.fetch_sub(1, std::memory_order_release);
    }
    // Vertex work no held call does: the caller does it while the threads draw.
    for (uint32_t w = p.nWorkTaken; w < p.nWork; ++w) p.works[w]->Run();
    p.bFinishing.store(true, std::memory_order_seq_cst);
    p.Wake();
    p.job(0, 0);
    if (p.bStarted) {
        // Every pixel is drawn: the threads still inside only look for work.
        p.gate.Close();
        p.Wake(); // sleepers leave
        BandPool::Get().Close();
    }
    p.nShortRuns = p.bStarted ? 0 : p.nShortRuns + 1;
    if (p.nShortRuns >= Impl::kShortRuns) {
        p.nShortRuns = 0;
        p.nAloneLeft = Impl::kAloneFor;
    }
    p.bStarted = false;
    for (const std::unique_ptr<Impl::Helper>& h : p.helpers) {
        *p.pPixelsWritten += h->draw.m_nPixelsWritten + h->build.m_nPixelsWritten;
        h->draw.m_nPixelsWritten = h->build.m_nPixelsWritten = 0;
        h->pBuild = h->pDraw = nullptr; // the batches are filled anew
    }
    for (const VertexBufferData* vb : p.heldBuffers) {
        vb->bHeld = vb->bDrawHeld = false;
        vb->nWorkFrom = vb->nWorkTo = 0;
    }
    p.heldBuffers.clear();
    for (uint32_t i = 0; i < p.nWork; ++i) p.workDone[i].store(false, std::memory_order_relaxed);
    p.nWork = p.nWorkTaken = 0;
    p.nWorkDone.store(0, std::memory_order_relaxed);
    p.nQueued.store(0, std::memory_order_relaxed);
    p.nTaken.store(0, std::memory_order_relaxed);
    p.nReady.store(0, std::memory_order_relaxed);
    for (Impl::Set& s : p.sets) s.done.store(0, std::memory_order_relaxed);
    p.bFinishing.store(false, std::memory_order_relaxed);
    p.nBatches = 0;
    p.nPrims = 0;
    p.bRunning = false;
}

void FrameJudge::Part::Ends(double fTime, bool bWorthNow)
{
    if (bWorthNow != bWorth || !bWorthNow) {
        // Drawn alone anyway, or of another kind now: its times say nothing of the next.
        const uintptr_t k = key;
        const uint32_t n = nRepeat, nUse = nLastUse;
        *this = Part();
        key = k;
        nRepeat = n;
        nLastUse = nUse;
        bUsed = true;
        bWorth = bWorthNow;
        return;
    }
    if (!bTrial) {
        fRecent[nRecent++ % kRecent] = fTime;
        return;
    }
    double r[kRecent];
    std::copy_n(fRecent, kRecent, r);
    std::nth_element(r, r + kRecent / 2, r + kRecent);
    fRatios[nRatios++] = fTime / std::max(r[kRecent / 2], 1e-9);
    nRecent = 0;
    if (nRatios < kTrials) return;
    nRatios = 0;
    std::nth_element(fRatios, fRatios + kTrials / 2, fRatios + kTrials);
    const double fRatio = fRatios[kTrials / 2];
    // The threads give way as soon as the caller alone is faster; they take over
    // again only where they are faster by the margin.
    if (bThreadsWay ? fRatio < 1.0 : fRatio < kMargin) {
        bThreadsWay = !bThreadsWay;
        nEvery = kFirstTrialEvery;
    } else {
        nEvery = std::min(nEvery * 2, kMostTrialEvery);
    }
}

void FrameJudge::Part::Begins()
{
    // A trial once enough times of the way in force are known.
    bTrial = bWorth && ++nSince >= nEvery && nRecent >= kRecent;
    if (bTrial) nSince = 0;
}

void FrameJudge::Clears(double fNow, int nThreads, uintptr_t key, uint64_t nPixels, uint64_t nCalls, uint64_t nPrims)
{
    if (nThreads != m_nThreads) {
        // Drawing threads set anew: judged afresh, the threads first.
        *this = FrameJudge();
        m_nThreads = nThreads;
    }
    uint32_t nRepeat = 0;
    if (m_pPart) {
        // The part drawn since the last clear.
        const uint64_t nP = nPixels - m_nPixelsFrom, nC = nCalls - m_nCallsFrom, nPr = nPrims - m_nPrimsFrom;
        const uint64_t nWork = nP + kPrimitivePixels * nPr;
        m_pPart->Ends(fNow - m_fFrom, nWork >= kMinWork && nWork >= kMinWorkPerCall * nC);
        // A clear of the same viewport and target again with nothing drawn since
        // (the depth cleared once more) starts a part of its own.
        if (m_pPart->key == key && nC == 0) nRepeat = m_pPart->nRepeat + 1;
    }
    // The part that starts: known, or in place of the one least recently seen.
    Part* pPart = nullptr;
    for (Part& p : m_parts)
        if (p.bUsed && p.key == key && p.nRepeat == nRepeat) pPart = &p;
    if (!pPart) {
        pPart = &m_parts[0];
        for (Part& p : m_parts)
            if (!p.bUsed || p.nLastUse < pPart->nLastUse) pPart = &p;
        *pPart = Part();
        pPart->key = key;
        pPart->nRepeat = nRepeat;
        pPart->bUsed = true;
    }
    pPart->nLastUse = ++m_nClears;
    pPart->Begins();
    m_pPart = pPart;
    m_fFrom = fNow;
    m_nPixelsFrom = nPixels;
    m_nCallsFrom = nCalls;
    m_nPrimsFrom = nPrims;
}

bool FrameJudge::Alone() const
{
    if (m_nThreads <= 1 || !m_pPart) return false;
    if (!m_pPart->bWorth) return true;
    return m_pPart->bThreadsWay == m_pPart->bTrial;
}

} // namespace kvd3d
