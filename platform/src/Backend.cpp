// Placeholder backend until the window and headless backends exist: keeps the
// last picture and the sinks, and shows nothing.
#include "win/backend.h"

#include <mutex>
#include <vector>

namespace {
std::mutex g_backendLock;
std::vector<uint32_t> g_lastPicture;
int g_lastWidth = 0, g_lastHeight = 0;
BackendAudioFill g_audioFill = nullptr;
void* g_audioUser = nullptr;
BackendInputSink g_inputSink = nullptr;
void* g_inputUser = nullptr;
} // namespace

void BackendPresent(const uint32_t* pixels, int width, int height, int pitchInPixels)
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_lastPicture.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) g_lastPicture[size_t(y) * width + x] = pixels[size_t(y) * pitchInPixels + x];
    g_lastWidth = width;
    g_lastHeight = height;
}

bool BackendSaveScreenshot(const char*) { return false; }

void BackendSetAudioSource(BackendAudioFill fill, void* user)
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_audioFill = fill;
    g_audioUser = user;
}

void BackendSetInputSink(BackendInputSink sink, void* user)
{
    std::lock_guard<std::mutex> lock(g_backendLock);
    g_inputSink = sink;
    g_inputUser = user;
}
