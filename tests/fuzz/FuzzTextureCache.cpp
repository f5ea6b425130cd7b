// libFuzzer entry: every input is a texture cache file, loaded onto a texture of a
// headless 640x480x16 display. The display format the cache folder belongs to is the one
// the file's header names when it is one of the texture formats, so that well-formed
// inputs reach the surface; others go to the 5-6-5 folder and are refused.
#include "EngineConfig.h"
#include "FuzzScratch.h"
#include "ShellServices.h"
#include "Texture.h"
#include "TextureCache.h"
#include "directx.h"

#include "win/devicedesc.h"
#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Builds the value from bytes, lowest first, so the fuzz input needs no alignment. Each byte is
// widened before its shift, which keeps p[3] << 24 out of signed overflow.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

DDSURFACEDESC DescOf(const DDPIXELFORMAT& pf)
{
    // The fields not set below stay zero rather than holding stack contents.
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = 1;
    d.dwHeight = 1;
    d.ddpfPixelFormat = pf;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    return d;
}

// Bit count, green mask and alpha mask together tell the candidates apart: 5-6-5 and 5-5-5 both
// have 16 bits but differ in green (0x7E0 against 0x3E0), while 5-5-5 and 1-5-5-5 differ only in
// alpha.
DDPIXELFORMAT FormatOf(const uint8_t* data, size_t size)
{
    const DDPIXELFORMAT formats[] = {KvPixelFormat565(), KvPixelFormat555(), KvPixelFormat1555(), KvPixelFormat4444(),
                                     KvPixelFormat888(), KvPixelFormat8888(), KvPixelFormatPalette8(),
                                     KvPixelFormatPalette4()};
    // The header's size is checked before the reads, which reach byte 103; a shorter input falls
    // through to 5-6-5.
    if (size >= kTextureCacheHeaderSize) {
        const uint32_t bits = Get32(data + 84), green = Get32(data + 92), alpha = Get32(data + 100);
        for (const DDPIXELFORMAT& pf : formats)
            if (pf.dwRGBBitCount == bits && pf.dwGBitMask == green && pf.dwRGBAlphaBitMask == alpha) return pf;
    }
    return formats[0];
}

// Returns true or aborts, so its result serves only to initialise the caller's static.
bool StartDisplay(const fuzzscratch::Folder& folder)
{
    std::filesystem::create_directories(folder.Path("game/data"));
    std::filesystem::create_directories(folder.Path("user"));
    PlatformSetFoldersForTest(folder.Path("game"), folder.Path("user"));
    PlatformUseBackend(PlatformBackend::Headless);
    g_EngineConfig = CEngineConfig();
    g_EngineConfig.Device = 3;
    g_EngineConfig.Width = 640;
    g_EngineConfig.Height = 480;
    g_EngineConfig.BitDepth = 16;
    g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
    g_bFullScreen = 1;
    int index = 0;
    // The calls run left to right and stop at the first failure; FindDisplayMode fills the index
    // that SetModeByIndex takes.
    if (!(InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &index) && SetModeByIndex(index))) {
        std::fprintf(stderr, "texture cache fuzz target: the headless display does not start\n");
        std::abort();
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvtexcachefuzz");
    // Runs once per process, on the first input, and needs s_folder constructed before it.
    static const bool s_bStarted = StartDisplay(s_folder);
    (void)s_bStarted;
    const DDSURFACEDESC desc = DescOf(FormatOf(data, size));
    std::string path, host;
    // A failure here lies in the set-up, not in the input's content, hence the abort.
    if (!GetTextureCachePath("tiles\\fuzz.bmp", desc, &path) || !CreateTextureCacheFolders(path) ||
        !PlatformMapPath(path.c_str(), &host))
        std::abort();
    fuzzscratch::WriteFile(host, data, size);
    CTexture texture;
    // A refused file is an ordinary outcome; a loaded texture is released before the next input.
    if (texture.LoadFromCache("fuzz.bmp", desc, 1, nullptr)) texture.Release();
    return 0;
}
