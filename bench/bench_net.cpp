// The packers on the data the network carries: a resynchronisation file's worth of object
// records. The own packer packs and unpacks its largest block, 32,767 bytes (32 KB; from
// 32,768 bytes on it stores), in a single pass: the goal is both together in under 1 ms. The
// cabinet packer goes through a private folder on disk and is shown beside it for scale.
#include "lobby/Packers.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Object records as they stand in a resynchronisation file: an index, a type, a position and
// a few counters, some of them changing from object to object.
std::vector<uint8_t> ObjectRecords(size_t n)
{
    std::mt19937 rng(1045);
    std::vector<uint8_t> b;
    for (uint32_t i = 0; b.size() < n; ++i) {
        uint8_t record[40] = {};
        std::memcpy(record, &i, 2);
        record[2] = uint8_t(1 + i % 23);
        const uint32_t x = 1000 + rng() % 4000, y = 1000 + rng() % 4000;
        std::memcpy(record + 4, &x, 4);
        std::memcpy(record + 8, &y, 4);
        record[16] = 100;
        record[20] = uint8_t(rng() % 4);
        b.insert(b.end(), record, record + sizeof record);
    }
    b.resize(n);
    return b;
}

void BM_OwnPack32K(benchmark::State& state)
{
    const std::vector<uint8_t> data = ObjectRecords(kOwnPackLimit - 1);
    std::vector<uint8_t> packed(data.size() + kPackSlackBytes), back(kPackWorkBytes);
    uint32_t cbPacked = 0;
    for (auto _ : state) {
        cbPacked = PackBuffer(data.data(), packed.data(), uint32_t(data.size()));
        const uint32_t cb = UnpackBuffer(packed.data(), back.data(), cbPacked);
        if (cb != data.size()) state.SkipWithError("the block did not come back");
        benchmark::DoNotOptimize(back.data());
    }
    state.counters["packed"] = double(cbPacked) / double(data.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_OwnPack32K)->Unit(benchmark::kMicrosecond);

void BM_CabinetPack32K(benchmark::State& state)
{
    const std::vector<uint8_t> data = ObjectRecords(32768);
    std::vector<uint8_t> block, back;
    uint32_t word = 0;
    for (auto _ : state) {
        word = PackBlock(data.data(), &block, uint32_t(data.size()), kPackCabinetFirst);
        if (UnpackBlock(block.data(), &back, word) != data.size()) state.SkipWithError("the block did not come back");
    }
    state.counters["packed"] = double(word & kPackedCountMask) / double(data.size());
}
BENCHMARK(BM_CabinetPack32K)->Unit(benchmark::kMicrosecond);

} // namespace
