// libFuzzer entry: every input is an advert picture as the lobby server may send it (a packed
// bitmap, or anything else). The banner's picture window loads it and runs its animation over
// long and short steps: a picture it takes has frames, its shown frame stays among them, and no
// step hangs.
#include "lobby/AnimatedPicture.h"

#include "FuzzScratch.h"

#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder folder("qdlbfuzz");
    const std::string host = folder.Path("advert.qdl");
    std::ofstream(host, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const std::string path = PlatformGamePathOf(host);

    CAnimatedPicture picture(0, 0, 16, 16, 1999);
    const bool bLoaded = picture.Load(path.c_str());
    if (bLoaded != picture.HasPicture()) std::abort();
    if (!bLoaded) return 0;
    if (picture.FrameCount() < 1) std::abort();
    uint32_t dwTime = picture.m_dwLastUpdate;
    for (uint32_t dwStep : {1u, 7u, 100u, 65536u, 0x7FFFFFFFu, 3u}) {
        dwTime += dwStep;
        picture.CAnimController::Update(dwTime);
        if (picture.ShownFrame() < 0 || picture.ShownFrame() >= picture.FrameCount()) std::abort();
    }
    return 0;
}
