// libFuzzer entry: every input is read as a data library, a glyph font and a
// resource-root stream.
#include "EngineFuzzBody.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// The library reader reads files: each input goes through one scratch file, removed at exit.
struct ScratchFile {
    std::string path = "/tmp/kvenginefuzz-" + std::to_string(getpid()) + ".qbl";
    ~ScratchFile() { std::remove(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ScratchFile s_scratch;
    enginefuzz::ExerciseBytes(data, size, s_scratch.path.c_str());
    return 0;
}
