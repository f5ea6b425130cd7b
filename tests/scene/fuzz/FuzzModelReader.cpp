// libFuzzer entry: every input is read as a model file; what reads is tidied again,
// merged, copied and written, and the written bytes must read back.
#include "ModelData.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    C3DModelData model;
    CMemoryModelSource source(data, size);
    if (!model.Read(&source))
        return 0;
    const std::vector<uint8_t> bytes = model.Write();
    C3DModelData again;
    CMemoryModelSource written(bytes.data(), bytes.size());
    if (!again.Read(&written))
        std::abort();
    C3DModelData copy;
    model.CopyTo(copy);
    copy.MergeChildren();
    copy.Weld();
    return 0;
}
