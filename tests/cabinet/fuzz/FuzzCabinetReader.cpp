// libFuzzer entry: every input is opened as a cabinet and each file it lists is expanded
// in memory.
#include "win/cabinet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cab::CCabinetReader reader;
    if (!reader.OpenMemory(data, size)) return 0;
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < reader.Files().size() && i < 16; ++i) {
        (void)cab::IsPlainFileName(reader.Files()[i].strName);
        reader.ExtractToMemory(i, &bytes, 64u * 1024u * 1024u);
    }
    return 0;
}
