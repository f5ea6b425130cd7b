// Draw calls of one device held back for the drawing threads (see RasterBands.cpp).
#pragma once

#include "DeviceCore.h"
#include "SoftRaster.h"

#include <cstdint>
#include <memory>

namespace kvd3d {

// Whether a device's drawing threads pay on this machine as it is loaded now:
// by turns a few frames are drawn with them and a few by the caller alone,
// then for a while as the faster of the two did. On a busy machine the
// threads can make frames slower than one thread: each thread woken waits for
// a core, and the caller for them. Who draws a pixel does not change it.
class FrameJudge {
public:
    // A clear at fNow seconds, with nThreads drawing threads in force. Frames are
    // counted by the clears of one viewport and target (key): the first one seen,
    // until kOtherClears of other keys come in a row.
    void FrameStarts(double fNow, int nThreads, uintptr_t key);
    // Whether the caller draws the frame's calls alone.
    bool Alone() const;

    static constexpr uint32_t kFrames = 8;      // a window has more frames than this ...
    static constexpr double kSeconds = 0.02;    // ... and lasts as long at least
    static constexpr uint32_t kTrials = 6;      // windows judged, every other one alone
    static constexpr uint32_t kKeep = 12;       // windows the winner then draws ...
    static constexpr uint32_t kMostStreak = 3;  // ... twice as many for each time it won again in a row
    static constexpr double kMargin = 0.9;      // the threads win only when this much faster (a busy machine is noisy)
    static constexpr uint32_t kOtherClears = 64; // clears of other keys in a row before they count frames

private:
    int m_nThreads = 0;
    uintptr_t m_key = 0;    // of the clears that count frames
    bool m_bKeyed = false;
    uint32_t m_nOther = 0;  // clears of other keys since its last
    uint32_t m_nFrames = 0; // frames started in the window
    double m_fFrom = 0.0;   // the window's start
    uint32_t m_nWindow = 0; // windows since the trials began
    static constexpr double kUnjudged = 1e30;
    double m_fAlone = kUnjudged, m_fThreads = kUnjudged; // seconds a frame of the fastest trial window of each
    bool m_bThreadsWon = true;
    uint32_t m_nStreak = 0;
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
    bool Holds() const;
    // The device's next calls are held again (a clear begins a frame, and the judge counts
    // the clears of one viewport and target, key).
    void HoldAgain(uintptr_t key);

    struct Impl;

private:
    std::unique_ptr<Impl> m_p;
};

} // namespace kvd3d
