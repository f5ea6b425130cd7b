// The backend seam: keeps the last picture, the sound source and the input sink,
// and hands the rest to the backend in force (SDL window or headless).
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "win/backend.h"
#include "win/platform.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

using namespace kv;

namespace {

std::mutex g_pictureLock;
std::vector<uint32_t> g_lastPicture;
int g_lastWidth = 0, g_lastHeight = 0;
uint64_t g_pictureSerial = 0;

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
    if (g_lastPicture.empty()) return false;
    *pPixels = g_lastPicture;
    *pWidth = g_lastWidth;
    *pHeight = g_lastHeight;
    if (pSerial) *pSerial = g_pictureSerial;
    return true;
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
        g_lastPicture.resize(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y)
            std::copy(pixels + size_t(y) * size_t(pitchInPixels), pixels + size_t(y) * size_t(pitchInPixels) + width,
                      g_lastPicture.begin() + long(size_t(y) * size_t(width)));
        g_lastWidth = width;
        g_lastHeight = height;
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
