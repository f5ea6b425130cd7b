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
#include <cstring>
#include <memory>
#include <mutex>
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

// Rows [top, bottom) that changed: of the waiting rows against g_lastPicture (g_rawDirty),
// and of g_lastPicture since the window last took its rows (g_windowDirty).
struct RowRange {
    int top = 0, bottom = 0;
    void Add(int t, int b)
    {
        if (t >= b) return;
        if (top >= bottom) top = t, bottom = b;
        else top = std::min(top, t), bottom = std::max(bottom, b);
    }
    void All(int height) { top = 0, bottom = height; }
};
RowRange g_rawDirty, g_windowDirty;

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
        g_rawDirty = {};
        g_windowDirty.All(g_lastHeight);
        return;
    }
    if (!g_bRawPending) return;
    g_bRawPending = false;
    if (g_lastPicture.size() != size_t(g_lastWidth) * size_t(g_lastHeight)) {
        g_lastPicture.resize(size_t(g_lastWidth) * size_t(g_lastHeight));
        g_rawDirty.All(g_lastHeight);
    }
    const int top = g_rawDirty.top, bottom = std::min(g_rawDirty.bottom, g_lastHeight);
    if (top < bottom)
        KvConvertTo32(g_rawPicture.data() + size_t(top) * size_t(g_rawPitch), g_rawPitch, g_rawFormat,
                      g_bRawPalette ? g_rawPalette.data() : nullptr, DWORD(g_lastWidth), DWORD(bottom - top),
                      g_lastPicture.data() + size_t(top) * size_t(g_lastWidth), LONG(g_lastWidth));
    g_windowDirty.Add(top, bottom);
    g_rawDirty = {};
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

bool TakeChangedPictureRows(std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight, int* pTop, int* pBottom)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    ConvertPendingPicture();
    *pTop = *pBottom = 0;
    if (g_lastPicture.empty()) return false;
    *pWidth = g_lastWidth;
    *pHeight = g_lastHeight;
    if (pPixels->size() != g_lastPicture.size()) {
        *pPixels = g_lastPicture;
        *pBottom = g_lastHeight;
    } else if (g_windowDirty.top < g_windowDirty.bottom) {
        const size_t from = size_t(g_windowDirty.top) * size_t(g_lastWidth);
        const size_t to = size_t(std::min(g_windowDirty.bottom, g_lastHeight)) * size_t(g_lastWidth);
        std::copy(g_lastPicture.begin() + long(from), g_lastPicture.begin() + long(to), pPixels->begin() + long(from));
        *pTop = g_windowDirty.top;
        *pBottom = std::min(g_windowDirty.bottom, g_lastHeight);
    }
    g_windowDirty = {};
    return true;
}

bool PresentNeedsRows() { return Backend().ShowsPictures(); }

void PresentSurfaceLater(void* pSurface, SurfacePictureReader reader)
{
    // No lock: the presenting surface holds its own, which the reader takes after g_pictureLock.
    g_pfnLaterReader.store(reader, std::memory_order_release);
    g_pLaterSurface.store(pSurface, std::memory_order_release);
    g_nLaterPresents.fetch_add(1, std::memory_order_acq_rel);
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
            g_rawDirty.All(height);
        } else {
            for (int y = 0; y < height; ++y) {
                BYTE* pRow = g_rawPicture.data() + size_t(y) * size_t(pitch);
                const BYTE* pNew = bits + size_t(y) * size_t(pitch);
                if (std::memcmp(pRow, pNew, size_t(pitch)) != 0) {
                    std::memcpy(pRow, pNew, size_t(pitch));
                    g_rawDirty.Add(y, y + 1);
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
    Backend().PictureChanged();
}

void FillAudio(int16_t* frames, int frameCount)
{
    std::lock_guard<std::mutex> lock(g_audioLock);
    if (g_audioFill) g_audioFill(frames, frameCount, g_audioUser);
    else std::fill(frames, frames + size_t(frameCount) * 2, int16_t(0));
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
        g_rawDirty = {};
        g_windowDirty.All(height);
        ++g_pictureSerial;
    }
    Backend().PictureChanged();
}

void BackendWaitForVerticalBlank() { Backend().WaitForVerticalBlank(); }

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
