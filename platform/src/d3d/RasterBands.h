// Triangles a rasteriser hands to its threads while it goes on (see RasterBands.cpp).
#pragma once

#include "SoftRaster.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kvd3d {

// Which of the pool's threads still work on a holder's run. A thread is
// inside only while it draws or looks for work, not while it sleeps, so the
// caller closes a run once its last pixels are drawn and never waits for a
// sleeping thread to get a core just to leave; a thread that wakes after
// that finds the run closed and touches nothing else.
struct RunGate {
    std::atomic<uint64_t> run{0}; // the pool's run being drawn, 0 once closed
    std::atomic<int> nInside{0};

    void Open(uint64_t nRun) { run.store(nRun, std::memory_order_seq_cst); }
    // False when the run has been closed (the thread is then outside).
    bool Enter(uint64_t nRun)
    {
        nInside.fetch_add(1, std::memory_order_seq_cst);
        if (run.load(std::memory_order_seq_cst) == nRun) return true;
        Leave();
        return false;
    }
    void Leave()
    {
        if (nInside.fetch_sub(1, std::memory_order_seq_cst) == 1 && run.load(std::memory_order_seq_cst) == 0)
            nInside.notify_all();
    }
    // Returns when no thread is inside any more.
    void Close()
    {
        run.store(0, std::memory_order_seq_cst);
        for (int n = nInside.load(std::memory_order_seq_cst); n != 0; n = nInside.load(std::memory_order_seq_cst))
            nInside.wait(n, std::memory_order_seq_cst);
    }
};

struct Rasterizer::Pending {
    // The state, target and textures of held triangles, as they were.
    struct Batch {
        RasterState state;
        TextureView tex[2];
        uint32_t palette[2][256];
        PixelBuffer target, depth;
        bool bDepth = false;
    };
    // Whether two batches draw alike: the same state, textures and target.
    static bool SameDrawing(const Batch& a, const Batch& b);
    struct Triangle {
        const ScreenVertex* v[3]; // in blocks
        const Batch* pBatch;
        int32_t top, bottom; // rows it may reach, both included
        int32_t x;           // >= 0: it covers the one pixel (x, top) alone
        int32_t unused;
    };
    // Rows go to kSlots sets of bands: row y to set (y / bandRows) % kSlots.
    // One thread at a time draws a set, its triangles in the order held.
    static constexpr int kSlots = 64;
    static constexpr uint32_t kChunk = 256;       // triangles a chunk
    static constexpr uint32_t kHandOver = 1024;   // triangles handed to the threads at once
    static constexpr uint32_t kFirstHandOver = 64; // the threads start with as many held
    static constexpr uint32_t kMaxChunks = 16384; // held at most (then drawn at once)
    // The first triangles held whose boxes average fewer pixels than this are
    // drawn by the caller, and so are the next kAloneFor.
    static constexpr int64_t kSmallArea = 32;
    static constexpr uint32_t kAloneFor = 4096;
    struct Chunk {
        std::atomic<uint64_t> slots{0}; // the sets its triangles reach
        Triangle t[kChunk];
    };
    struct alignas(64) Slot {
        std::atomic<uint32_t> wanted{0}; // triangles up to the last one reaching the set, published
        std::atomic<uint32_t> done{0};   // triangles drawn (or passed over) for it
        std::atomic<bool> bBusy{false};  // a thread draws it
    };
    // A drawing thread's own rasteriser, apart from the others' cache lines.
    struct alignas(64) Helper {
        Rasterizer r;
        const Batch* pBatch = nullptr;
        char pad[64];
    };
    // Vertices the triangles point into, in blocks that do not move while held.
    struct Block {
        std::unique_ptr<ScreenVertex[]> p;
        uint32_t nSize = 0;
    };
    ScreenVertex* Vertices(uint32_t n);

    Pending();
    ~Pending();

    // The caller's side.
    std::vector<Block> blocks;
    size_t nBlock = 0;  // the block in use
    uint32_t nInBlock = 0;
    const ScreenVertex* pArrayCopy = nullptr; // the rasteriser's vertex array as kept, or null
    std::vector<std::unique_ptr<Batch>> batches; // the first nBatches are in use
    size_t nBatches = 0;
    bool bStale = true; // the next triangle needs a new batch
    std::unique_ptr<std::unique_ptr<Chunk>[]> chunks;
    uint32_t nTriangles = 0;   // held since the threads started
    uint32_t nPublished = 0;   // of them, handed to the threads
    uint64_t chunkSlots = 0;   // the sets the triangles of the chunk being filled reach
    uint64_t dirtySlots = 0;   // sets reached since the last hand-over
    uint32_t lastFor[kSlots] = {}; // of each set, one past the last triangle reaching it
    int64_t nAreaSum = 0;      // pixels of the boxes of the triangles held
    uint32_t nAloneLeft = 0;   // triangles the caller still draws itself
    bool bRunning = false;     // triangles are held
    bool bStarted = false;     // the threads draw them
    bool bEverStarted = false; // the pool's threads have been given a run
    int nThreads = 1;
    int32_t bandRows = 16;     // of the run, fixed by the target of its first triangle
    uint32_t csr = 0;          // the caller's rounding, for the threads
    std::function<void(int, uint64_t)> job; // slot, the pool's run
    std::vector<std::unique_ptr<Helper>> helpers; // one per thread

    // Shared with the threads.
    alignas(64) std::atomic<uint32_t> generation{0}; // moves on at each hand-over
    std::atomic<bool> bFinishing{false};             // no more triangles come
    std::atomic<int> nSleepers{0};
    RunGate gate;
    alignas(64) Slot slots[kSlots];

    void Publish(bool bFinish);
    // Moves the generation on and wakes the threads that sleep on it; a
    // thread sleeps while the generation is still gen.
    void Wake();
    void Sleep(uint32_t gen);
    void Consume(int slot, uint64_t nRun);
    void DrawSlot(Helper& h, int s, uint32_t from, uint32_t to);
};

} // namespace kvd3d
