// libFuzzer entry: every input is a movie file, opened and decoded frame by frame as the
// intro player does before it draws anything. The player's source is compiled in here so
// that its decoder is in reach.
#include "MoviePlayer.cpp"

#include "FuzzScratch.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvmoviefuzz");
    static const std::string s_path = s_folder.Path("movie.avi");
    av_log_set_level(AV_LOG_QUIET);
    fuzzscratch::WriteFile(s_path, data, size);
    Decoder decoder;
    if (!decoder.Open(s_path)) return 0;
    for (int frame = 0; frame < 16 && decoder.NextFrame(); ++frame) decoder.FrameTimeMs();
    return 0;
}
