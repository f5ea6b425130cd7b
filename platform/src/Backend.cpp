// The backend seam: keeps the last picture, the sound source and the input sink,
// and hands the rest to the backend in force (SDL window or headless).
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/platform.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace kv;

namespace {

std::mutex g_pictureLock;
std::vector<uint32_t> g_lastPicture;
int g_lastWidth = 0, g_lastHeight = 0;
uint64_t g_pictureSerial = 0;
// A surface's rows presented but not read yet: g_lastPicture is made from them on the first read.
std::vector<BYTE> g_rawPicture;
LONG g_rawPitch = 0;
DDPIXELFORMAT g_rawFormat = {};
std::array<PALETTEENTRY, 256> g_rawPalette = {};
bool g_bRawPalette = false;
bool g_bRawPending = false;
// The surface presented last without its rows (headless), read when the picture is asked for.
std::atomic<void*> g_pLaterSurface{nullptr};
std::atomic<SurfacePictureReader> g_pfnLaterReader{nullptr};
std::atomic<uint64_t> g_nLaterPresents{0}; // presents of it since the picture was last read
// Every present so far, whichever way it came.
std::atomic<uint64_t> g_nPresents{0};

// The rows that changed: of the waiting rows against g_lastPicture (g_rawDirty), and of
// g_lastPicture since the window last took its rows (g_windowDirty).
struct ChangedRows {
    std::vector<uint8_t> rows; // 1 for a row that changed
    bool bAll = false;         // every row, whatever the height
    void Add(int y)
    {
        if (y >= int(rows.size())) rows.resize(size_t(y) + 1, 0);
        rows[size_t(y)] = 1;
    }
    void Add(const std::vector<kv::RowSpan>& spans)
    {
        for (const kv::RowSpan& span : spans)
            for (int y = span.top; y < span.bottom; ++y) Add(y);
    }
    void All() { bAll = true; }
    void Clear()
    {
        rows.clear();
        bAll = false;
    }
    // The changed rows below height as spans, top first.
    std::vector<kv::RowSpan> Spans(int height) const
    {
        std::vector<kv::RowSpan> spans;
        if (bAll) {
            if (height > 0) spans.push_back({0, height});
            return spans;
        }
        for (int y = 0; y < std::min(height, int(rows.size())); ++y) {
            if (!rows[size_t(y)]) continue;
            if (!spans.empty() && spans.back().bottom == y) ++spans.back().bottom;
            else spans.push_back({y, y + 1});
        }
        return spans;
    }
};
ChangedRows g_rawDirty, g_windowDirty;

// Turns the rows waiting into the 32-bit picture; g_pictureLock held. Only the rows that
// changed since the last conversion are converted again.
void ConvertPendingPicture()
{
    if (void* pSurface = g_pLaterSurface.load(std::memory_order_acquire)) {
        // The surface stays while g_pictureLock is held (ForgetPresentedSurface takes it).
        g_pfnLaterReader.load(std::memory_order_acquire)(pSurface, &g_lastPicture, &g_lastWidth, &g_lastHeight);
        g_pictureSerial += g_nLaterPresents.exchange(0, std::memory_order_acq_rel);
        g_bRawPending = false;
        // The rows kept are no longer the picture's: the next present takes them all.
        g_rawPicture.clear();
        g_rawDirty.Clear();
        g_windowDirty.All();
        return;
    }
    if (!g_bRawPending) return;
    g_bRawPending = false;
    if (g_lastPicture.size() != size_t(g_lastWidth) * size_t(g_lastHeight)) {
        g_lastPicture.resize(size_t(g_lastWidth) * size_t(g_lastHeight));
        g_rawDirty.All();
    }
    const std::vector<RowSpan> spans = g_rawDirty.Spans(g_lastHeight);
    for (const RowSpan& span : spans)
        KvConvertTo32(g_rawPicture.data() + size_t(span.top) * size_t(g_rawPitch), g_rawPitch, g_rawFormat,
                      g_bRawPalette ? g_rawPalette.data() : nullptr, DWORD(g_lastWidth), DWORD(span.bottom - span.top),
                      g_lastPicture.data() + size_t(span.top) * size_t(g_lastWidth), LONG(g_lastWidth));
    if (g_rawDirty.bAll) g_windowDirty.All();
    else g_windowDirty.Add(spans);
    g_rawDirty.Clear();
}

std::mutex g_audioLock;
BackendAudioFill g_audioFill = nullptr;
void* g_audioUser = nullptr;

std::mutex g_sinkLock;
BackendInputSink g_inputSink = nullptr;
void* g_inputUser = nullptr;

std::recursive_mutex g_backendLock;
std::unique_ptr<BackendImpl> g_backend;
std::string g_soundOut;

} // namespace

namespace kv {

BackendImpl& Backend()
{
    std::lock_guard<std::recursive_mutex> lock(g_backendLock);
    if (!g_backend) {
        g_backend.reset(CreateHeadlessBackend(g_soundOut));
        g_backend->Start();
    }
    return *g_backend;
}

bool CopyLastPicture(std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight, uint64_t* pSerial)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    ConvertPendingPicture();
    if (g_lastPicture.empty()) return false;
    *pPixels = g_lastPicture;
    *pWidth = g_lastWidth;
    *pHeight = g_lastHeight;
    if (pSerial) *pSerial = g_pictureSerial;
    return true;
}

bool TakeChangedPictureRows(std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight, std::vector<RowSpan>* pSpans)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    ConvertPendingPicture();
    pSpans->clear();
    if (g_lastPicture.empty()) return false;
    *pWidth = g_lastWidth;
    *pHeight = g_lastHeight;
    if (pPixels->size() != g_lastPicture.size()) {
        *pPixels = g_lastPicture;
        pSpans->push_back({0, g_lastHeight});
    } else {
        *pSpans = g_windowDirty.Spans(g_lastHeight);
        for (const RowSpan& span : *pSpans)
            std::copy(g_lastPicture.begin() + long(size_t(span.top) * size_t(g_lastWidth)),
                      g_lastPicture.begin() + long(size_t(span.bottom) * size_t(g_lastWidth)),
                      pPixels->begin() + long(size_t(span.top) * size_t(g_lastWidth)));
    }
    g_windowDirty.Clear();
    return true;
}

bool CopyChangedPictureRows(uint32_t* pDest, int destPitchInPixels, int width, int height, bool bAll,
                            std::vector<RowSpan>* pSpans)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    ConvertPendingPicture();
    pSpans->clear();
    if (g_lastPicture.empty() || g_lastWidth != width || g_lastHeight != height || destPitchInPixels < width)
        return false;
    if (bAll) pSpans->push_back({0, height});
    else *pSpans = g_windowDirty.Spans(height);
    for (const RowSpan& span : *pSpans)
        for (int y = span.top; y < span.bottom; ++y)
            std::memcpy(pDest + size_t(y) * size_t(destPitchInPixels), g_lastPicture.data() + size_t(y) * size_t(width),
                        size_t(width) * sizeof(uint32_t));
    g_windowDirty.Clear();
    return true;
}

bool PresentNeedsRows() { return Backend().ShowsPictures(); }

void PresentSurfaceLater(void* pSurface, SurfacePictureReader reader)
{
    // No lock: the presenting surface holds its own, which the reader takes after g_pictureLock.
    g_pfnLaterReader.store(reader, std::memory_order_release);
    g_pLaterSurface.store(pSurface, std::memory_order_release);
    g_nLaterPresents.fetch_add(1, std::memory_order_acq_rel);
    g_nPresents.fetch_add(1, std::memory_order_acq_rel);
}

void ForgetPresentedSurface(void* pSurface)
{
    if (g_pLaterSurface.load(std::memory_order_acquire) != pSurface) return;
    std::lock_guard<std::mutex> lock(g_pictureLock);
    if (g_pLaterSurface.load(std::memory_order_acquire) != pSurface) return;
    ConvertPendingPicture(); // its picture stays the last one presented
    g_pLaterSurface.store(nullptr, std::memory_order_release);
}

void PresentSurfacePicture(const BYTE* bits, LONG pitch, const DDPIXELFORMAT& format, const PALETTEENTRY* palette,
                           int width, int height)
{
    if (!bits || width <= 0 || height <= 0 || pitch <= 0) return;
    {
        std::lock_guard<std::mutex> lock(g_pictureLock);
        // A picture read from a surface since, or one of another shape or colours, is new
        // in every row; else only the rows whose bytes differ from the last are.
        const bool bSame = !g_pLaterSurface.load(std::memory_order_acquire) && !g_lastPicture.empty() &&
                           g_rawPicture.size() == size_t(pitch) * size_t(height) && g_rawPitch == pitch &&
                           g_lastWidth == width && g_lastHeight == height &&
                           std::memcmp(&g_rawFormat, &format, sizeof format) == 0 &&
                           g_bRawPalette == (palette != nullptr) &&
                           (!palette || std::equal(palette, palette + g_rawPalette.size(), g_rawPalette.begin(),
                                                   [](const PALETTEENTRY& a, const PALETTEENTRY& b) {
                                                       return std::memcmp(&a, &b, sizeof a) == 0;
                                                   }));
        g_pLaterSurface.store(nullptr, std::memory_order_release);
        if (!bSame) {
            g_rawPicture.resize(size_t(pitch) * size_t(height));
            std::memcpy(g_rawPicture.data(), bits, g_rawPicture.size());
            g_rawDirty.All();
        } else {
            for (int y = 0; y < height; ++y) {
                BYTE* pRow = g_rawPicture.data() + size_t(y) * size_t(pitch);
                const BYTE* pNew = bits + size_t(y) * size_t(pitch);
                if (std::memcmp(pRow, pNew, size_t(pitch)) != 0) {
                    std::memcpy(pRow, pNew, size_t(pitch));
                    g_rawDirty.Add(y);
                }
            }
        }
        g_rawPitch = pitch;
        g_rawFormat = format;
        g_bRawPalette = palette != nullptr;
        if (palette) std::copy(palette, palette + g_rawPalette.size(), g_rawPalette.begin());
        g_lastWidth = width;
        g_lastHeight = height;
        g_bRawPending = true;
        ++g_pictureSerial;
    }
    g_nPresents.fetch_add(1, std::memory_order_acq_rel);
    Backend().PictureChanged();
}

void FillAudio(int16_t* frames, int frameCount)
{
    std::lock_guard<std::mutex> lock(g_audioLock);
    if (g_audioFill) g_audioFill(frames, frameCount, g_audioUser);
    else if (frames) std::fill(frames, frames + size_t(frameCount) * 2, int16_t(0));
}

bool HasAudioSource()
{
    std::lock_guard<std::mutex> lock(g_audioLock);
    return g_audioFill != nullptr;
}

void FeedInputSink(const BackendInputEvent& event)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    if (g_inputSink) g_inputSink(event, g_inputUser);
}

} // namespace kv

void BackendPresent(const uint32_t* pixels, int width, int height, int pitchInPixels)
{
    if (!pixels || width <= 0 || height <= 0 || pitchInPixels < width) return;
    {
        std::lock_guard<std::mutex> lock(g_pictureLock);
        g_pLaterSurface.store(nullptr, std::memory_order_release);
        g_lastPicture.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::copy(pixels + size_t(y) * size_t(pitchInPixels), pixels + size_t(y) * size_t(pitchInPixels) + width,
                      g_lastPicture.begin() + long(size_t(y) * size_t(width)));
        g_lastWidth = width;
        g_lastHeight = height;
        g_bRawPending = false;
        // The rows kept are no longer the picture's: the next present takes them all.
        g_rawPicture.clear();
        g_rawDirty.Clear();
        g_windowDirty.All();
        ++g_pictureSerial;
    }
    g_nPresents.fetch_add(1, std::memory_order_acq_rel);
    Backend().PictureChanged();
}

void CBlankClock::WaitForNext(int hz)
{
    if (hz <= 0 || hz > 1000) hz = kDefaultRefreshHz;
    using Clock = std::chrono::steady_clock;
    const Clock::duration period = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / hz;
    const Clock::time_point now = Clock::now();
    if (m_next == Clock::time_point{}) m_next = now + period;
    else if (m_next <= now) m_next += ((now - m_next) / period + 1) * period;
    std::this_thread::sleep_until(m_next);
}

void BackendWaitForVerticalBlank() { Backend().WaitForVerticalBlank(); }
bool BackendPacesFrames() { return Backend().PacesFrames(); }
namespace {
// -1: the backend says; 0 or 1: a test's choice.
std::atomic<int> g_framePacingForTest{-1};
} // namespace

bool PlatformPacesFrames()
{
    const int forced = g_framePacingForTest.load();
    return forced < 0 ? BackendPacesFrames() : forced != 0;
}

namespace {
// Paced frames that nobody sees: headless on the real clock.
bool FramesUnseen() { return PlatformPacesFrames() && !Backend().ShowsPictures(); }

std::atomic<bool> g_bEveryPictureForTest{false};
std::atomic<bool> g_bScriptedPicturesForTest{false};

// Frames that nobody sees on the virtual clock, drawn only for the input script's events (a
// program started on it, unless KOLVANE_SCRIPTED_FRAMES=0 asks for every frame, or a test that
// asks for it): the only pictures read are those of the script's events (a screenshot takes the
// picture presented last before it; a key may save the screen or open a loop that draws
// nothing), and their times are known ahead. The frames left undrawn go on as drawn ones do
// besides drawing (see CLoopDriver::UndrawnFramesGoOn), so that the pictures are those drawn
// with every frame.
bool UnseenFramesOnVirtualClock()
{
    static const bool s_bScriptedFrames = [] {
        const char* scripted = std::getenv("KOLVANE_SCRIPTED_FRAMES");
        return !scripted || !*scripted || std::strcmp(scripted, "0") != 0;
    }();
    return ClockIsVirtual() && !PlatformPacesFrames() && !Backend().ShowsPictures() &&
           ((s_bScriptedFrames && GetPlatformOptions().virtualClock) || g_bScriptedPicturesForTest.load());
}

// How far ahead of a scripted event the frames are drawn, in passes of the virtual clock and
// in milliseconds besides: the event plays at the first look at the script whose clock has come
// to its time, which is the pass after the frame drawn for it, unless a Sleep on the way moves
// the clock on. A frame drawn too many is only the same picture a step earlier.
constexpr uint32_t kScriptedFramePasses = 4;
constexpr uint32_t kScriptedFrameMs = 100;

// The count of presents when a frame was last left undrawn on the virtual clock.
std::atomic<uint64_t> g_nPresentsAtUndrawn{~uint64_t(0)};
} // namespace

bool PlatformDrawsOnlyWantedFrames()
{
    return !g_bEveryPictureForTest.load() && (FramesUnseen() || UnseenFramesOnVirtualClock());
}

bool PlatformDrawsOnlyScriptedFrames() { return !g_bEveryPictureForTest.load() && UnseenFramesOnVirtualClock(); }

void PlatformRestBetweenUnseenFrames()
{
    if (ClockIsVirtual() || !FramesUnseen()) return;
    // The main loop's rest.
    static CBlankClock s_blanks;
    s_blanks.WaitForNext(CBlankClock::kDefaultRefreshHz);
}

bool PlatformShowsPictures() { return Backend().ShowsPictures(); }

namespace {
// A picture someone wants from frames nobody sees: 0 none, 1 asked (a screenshot is due),
// 2 taken up by the program (its next present is the picture). g_nAnswerPresents: the count
// of presents when the program took it up.
std::atomic<int> g_pictureWish{0};
std::atomic<uint64_t> g_nAnswerPresents{0};
} // namespace

bool PlatformPictureWanted()
{
    if (g_bEveryPictureForTest.load()) return true;
    if (UnseenFramesOnVirtualClock()) {
        const uint32_t now = ClockNow();
        if (ScriptedEventComesBy(now, now + ClockStep() * kScriptedFramePasses + kScriptedFrameMs)) return true;
        g_nPresentsAtUndrawn = g_nPresents.load();
        return false;
    }
    if (!FramesUnseen()) return true;
    int asked = 1;
    if (g_pictureWish.compare_exchange_strong(asked, 2)) {
        g_nAnswerPresents = g_nPresents.load();
        return true;
    }
    return asked == 2;
}

namespace kv {

bool AskForPicture()
{
    if (UnseenFramesOnVirtualClock() && !g_bEveryPictureForTest.load()) {
        // The frame before the screenshot was drawn for it, unless a frame since the last
        // present was left undrawn: a clock moved on further than the frames look ahead.
        if (g_nPresentsAtUndrawn.load() == g_nPresents.load())
            Note("a screenshot takes a picture older than the frame before it, which was not drawn");
        return true;
    }
    if (!FramesUnseen() || g_bEveryPictureForTest.load()) return true;
    int none = 0;
    if (g_pictureWish.compare_exchange_strong(none, 1)) return false;
    if (none == 2 && g_nPresents.load() != g_nAnswerPresents.load()) {
        g_pictureWish = 0;
        return true;
    }
    return false;
}

void ForgetPictureWish() { g_pictureWish = 0; }

} // namespace kv

void PlatformWantEveryPictureForTest(bool bEvery) { g_bEveryPictureForTest = bEvery; }

void PlatformDrawScriptedPicturesForTest(bool bOn) { g_bScriptedPicturesForTest = bOn; }

void PlatformSetFramePacingForTest(int paced) { g_framePacingForTest = paced < 0 ? -1 : (paced ? 1 : 0); }

bool BackendSaveScreenshot(const char* path)
{
    if (!path) return false;
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!CopyLastPicture(&pixels, &w, &h)) return false;
    std::string error;
    if (!WriteImageFile(path, pixels.data(), w, h, &error)) {
        Note("screenshot %s: %s", path, error.c_str());
        return false;
    }
    return true;
}

void BackendSetAudioSource(BackendAudioFill fill, void* user)
{
    {
        std::lock_guard<std::mutex> lock(g_audioLock);
        g_audioFill = fill;
        g_audioUser = user;
    }
    Backend().AudioSourceChanged();
}

void BackendSetInputSink(BackendInputSink sink, void* user)
{
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_inputSink = sink;
    g_inputUser = user;
}

void PlatformUseBackend(PlatformBackend backend)
{
    std::lock_guard<std::recursive_mutex> lock(g_backendLock);
    g_soundOut = GetPlatformOptions().soundOut;
    if (g_backend) {
        g_backend->Shutdown();
        g_backend.reset();
    }
    ForgetShownCursorShape();
    if (backend == PlatformBackend::Sdl) {
        g_backend.reset(CreateSdlBackend());
        if (g_backend->Start()) return;
        Note("no window can be opened here; running headless");
    }
    g_backend.reset(CreateHeadlessBackend(g_soundOut));
    g_backend->Start();
}

void PlatformPumpEvents()
{
    uint32_t now = ClockNow();
    Backend().Pump(now);
    PlayInputScript(now);
    if (ClockIsVirtual()) WaitForQuietThreads();
}

namespace kv {

void ShutDownBackend()
{
    std::lock_guard<std::recursive_mutex> lock(g_backendLock);
    if (g_backend) {
        g_backend->Shutdown();
        g_backend.reset();
    }
}

} // namespace kv
