// libFuzzer entry: every input is a packed block from another machine. An input that starts
// like a cabinet goes to the cabinet unpacker, any other to the own unpacker. What comes out
// never passes its limit, and every input the own packer carries packs and unpacks to itself.
#include "lobby/Packers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kPackedCountMask) return 0;
    std::vector<uint8_t> block;
    if (size >= 4 && std::memcmp(data, "MSCF", 4) == 0) {
        const uint32_t cb = UnpackBlock(data, &block, uint32_t(size) | kPackedCabinet);
        if (cb != block.size() || cb > kMaxCabinetOutputBytes) std::abort();
        return 0;
    }
    std::vector<uint8_t> work(kPackWorkBytes);
    const uint32_t cb = size <= kOwnMaxInput + 1 ? UnpackBuffer(data, work.data(), uint32_t(size)) : 0;
    if (cb > kPackWorkBytes) std::abort();
    const uint32_t cbBlock = UnpackBlock(data, &block, uint32_t(size) | kPackedOwn);
    // An empty block has no data pointer to compare.
    if (cbBlock != cb || block.size() != cb || (cb && std::memcmp(block.data(), work.data(), cb) != 0)) std::abort();

    if (size <= kOwnMaxInput) {
        std::vector<uint8_t> packed(size + kPackSlackBytes);
        const uint32_t cbPacked = PackBuffer(data, packed.data(), uint32_t(size));
        if (cbPacked > size + 1) std::abort();
        const uint32_t cbBack = UnpackBuffer(packed.data(), work.data(), cbPacked);
        if (cbBack != size || (size && std::memcmp(work.data(), data, size) != 0)) std::abort();
    }
    return 0;
}
