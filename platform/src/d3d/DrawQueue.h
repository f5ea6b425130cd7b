// Draw calls of one device held back for the drawing threads (see RasterBands.cpp).
#pragma once

#include "DeviceCore.h"
#include "SoftRaster.h"

#include <cstdint>
#include <memory>

namespace kvd3d {

// Whether a device's drawing threads pay for the calls between one clear and
// the next (a part of a frame: the landscape after its viewport's clear, the
// models after theirs). A part is known again next frame by its clear: the
// viewport and target, and how many clears of them came just before it in a
// row with nothing drawn between. First by what the part drew last time:
// little work (pixels, and primitives put together), or little a call (a far
// landscape of many small tiles), costs the threads more in hand-over than
// they save, and the caller draws it alone whatever the clock says. A part
// worth the threads is drawn the way in force (the threads at first) and now
// and then once the other way: that trial is timed against the times of the
// way in force just before it, and the median of a few trials decides. A
// trial is one time in many, so one that loses costs little and a time
// another process slowed decides nothing alone. Who draws a pixel does not
// change it.
class FrameJudge {
public:
    // A clear at fNow seconds, with nThreads drawing threads in force; nPixels, nCalls
    // and nPrims count the pixels, calls and primitives the device has drawn so far.
    void Clears(double fNow, int nThreads, uintptr_t key, uint64_t nPixels, uint64_t nCalls, uint64_t nPrims);
    // Whether the caller draws the calls since the last clear alone.
    bool Alone() const;

    // A part's work: its pixels, and for each primitive (culled, clipped, set up) as many more.
    static constexpr uint64_t kPrimitivePixels = 16;
    static constexpr uint64_t kMinWork = 131072;     // a part with less is drawn alone ...
    static constexpr uint64_t kMinWorkPerCall = 1024; // ... and one of less a call
    static constexpr uint32_t kRecent = 3;             // times of the way in force a trial is timed against
    static constexpr uint32_t kFirstTrialEvery = 8;    // a trial every so many times ...
    static constexpr uint32_t kMostTrialEvery = 64;    // ... twice as far apart each time the way in force wins
    static constexpr uint32_t kTrials = 3;             // trials that decide (their median)
    static constexpr double kMargin = 0.9;             // the threads take over only when this much faster
    static constexpr int kParts = 8;                   // parts of a frame known

private:
    struct Part {
        uintptr_t key = 0;
        uint32_t nRepeat = 0;      // clears of the key just before it in a row, nothing drawn between
        bool bUsed = false;
        bool bWorth = true;        // its last time was worth the threads
        bool bThreadsWay = true;   // the way in force
        bool bTrial = false;       // this time is a trial of the other way
        double fRecent[kRecent] = {};
        uint32_t nRecent = 0;      // times of the way in force since its last trial
        uint32_t nSince = 0;       // times since its last trial
        uint32_t nEvery = kFirstTrialEvery;
        double fRatios[kTrials] = {}; // trials against the way in force
        uint32_t nRatios = 0;
        uint32_t nLastUse = 0;

        void Ends(double fTime, bool bWorthNow);
        void Begins();
    };
    Part m_parts[kParts];
    int m_nThreads = 0;
    Part* m_pPart = nullptr;   // the part being drawn, if any
    double m_fFrom = 0.0;      // its start
    uint64_t m_nPixelsFrom = 0, m_nCallsFrom = 0, m_nPrimsFrom = 0;
    uint32_t m_nClears = 0;
};

class DrawQueue {
public:
    // Pixels drawn for the held calls are added to *pPixelsWritten when they are drawn.
    explicit DrawQueue(uint64_t* pPixelsWritten);
    ~DrawQueue(); // draws what is held
    DrawQueue(const DrawQueue&) = delete;
    DrawQueue& operator=(const DrawQueue&) = delete;

    // Holds a call of triangles: its state, target and textures as the
    // rasteriser has them now, the assembly's modes and viewport, and its
    // indices (copied). The vertices are copied, or with pReads read where
    // they are: the processed vertices of that buffer, which the caller keeps
    // unchanged until the call is drawn (Flush, or FinishDrawing).
    void Hold(const Rasterizer& raster, const Assembly& assembly, uint32_t primType, uint32_t nVertices,
              const uint16_t* pIndices, uint32_t nIndices, const ClipVertex* clip, const ScreenVertex* screen,
              const uint8_t* pUseClip, bool bUseClip, const VertexBufferData* pReads);
    // A vertex buffer whose vertices a held call or held vertex work reads or
    // writes: it is marked held (VertexBufferData::bHeld) until then.
    void HoldBuffer(const VertexBufferData& vb);
    // Vertex work: the caller fills the one NextVertices gives, then holds it
    // with HoldVertices, which returns its number. The next call held does it
    // first, on a drawing thread (and calls after that one reading the same
    // buffer wait for it); work that no call follows is done in Flush.
    HeldVertices& NextVertices();
    uint32_t HoldVertices();
    // Draws every call held, in order.
    void Flush();
    // Whether the device holds its next call (or vertex work): always while calls are held.
    // After a few runs in a row too short to start the threads (a vertex buffer processed
    // anew for each draw), the device draws the next calls itself, which costs less.
    // nPrims: the primitives of the call asked about (counted for the judge).
    bool Holds(uint32_t nPrims = 0) const;
    // The device's next calls are held again: a clear begins a part of a frame (the calls
    // held before are drawn first), which the judge knows by the clear's viewport and target (key).
    void HoldAgain(uintptr_t key);
    // Whether the judge may keep frames from the threads, and the threads are no more than
    // the cores the process may run on (true; tests of the threads' pixels turn it off so
    // that every frame is drawn with as many threads as asked).
    static void SetJudged(bool bJudged);

    struct Impl;

private:
    std::unique_ptr<Impl> m_p;
};

} // namespace kvd3d
