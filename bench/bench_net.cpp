// The packers on the data the network carries: a resynchronisation file's worth of object
// records. The own packer packs and unpacks its largest block, 32,767 bytes (32 KB; from
// 32,768 bytes on it stores), in a single pass: the goal is both together in under 1 ms. The
// cabinet packer goes through a private folder on disk and is shown beside it for scale.
//
// The resynchronisation of a world of 500 units: the game host writes the dump of every one
// of them and packs the file (as it does before sending the 57), and a guest unpacks the block
// and applies the dump to its world of the same 500 units. The goal is the guest's part within
// one slice, whose shortest length is 300 ms.
#include "BenchWorld.h"
#include "lobby/Packers.h"
#include "match/GameSetup.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ResyncDump.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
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

constexpr int kResyncPlayers = 2;
constexpr int kResyncUnitsPerPlayer = 250;

void NoTrace(const char*) {}

// Two players of 250 moving units each; the index list of all of them.
std::vector<uint16_t> ResyncWorld()
{
    std::fesetround(FE_TOWARDZERO);
    SetEngineTraceSink(NoTrace);
    EmptyBenchWorld();
    g_GameSetup.m_nHumans = kResyncPlayers;
    std::vector<uint16_t> objects;
    for (int p = 0; p < kResyncPlayers; ++p)
        for (int i = 0; i < kResyncUnitsPerPlayer; ++i) {
            const float x = 200.0f + float(p) * 2000.0f + float(i % 20) * 30.0f;
            const float z = 200.0f + float(i / 20) * 30.0f;
            const uint16_t oi = uint16_t(p * kObjectIdsPerPlayer + 1 + i);
            const ObjectBirthMessage msg = MakeBirthMessage(oi, p, i % 2, Vec3(x, 0.0f, z), 0.5f);
            if (!BirthObject(&msg)) std::abort();
            objects.push_back(oi);
        }
    RebuildObjectChain();
    return objects;
}

// A private folder for the host's "resync.dat", removed at the end.
struct ResyncFolder {
    std::string path;
    ResyncFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kvbenchresync-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ResyncFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string File() const { return path + "/" + kResyncFileName; }
};

// The game host's part: the dump of every unit, written to the file and packed.
void BM_BuildResync500(benchmark::State& state)
{
    const std::vector<uint16_t> objects = ResyncWorld();
    const ResyncFolder folder;
    std::vector<uint8_t> dump, packed;
    uint32_t dwWord = 0;
    for (auto _ : state) {
        dump.clear();
        WriteResyncDump(dump, {}, objects);
        if (!WriteWholeFile(folder.File().c_str(), dump.data(), uint32_t(dump.size())))
            state.SkipWithError("the dump could not be written");
        dwWord = PackFile(folder.File().c_str(), &packed);
        if (dwWord == 0) state.SkipWithError("the dump could not be packed");
    }
    state.counters["dump_bytes"] = double(dump.size());
    state.counters["packed_bytes"] = double(packed.size());
    ResetAllGlobals();
}
BENCHMARK(BM_BuildResync500)->Unit(benchmark::kMillisecond);

// A guest's part: the block unpacked and the dump applied, replacing all 500 units.
void BM_ApplyResync500(benchmark::State& state)
{
    const std::vector<uint16_t> objects = ResyncWorld();
    std::vector<uint8_t> dump, packed, back;
    WriteResyncDump(dump, {}, objects);
    const uint32_t dwWord = PackBlock(dump.data(), &packed, uint32_t(dump.size()), kPackCabinetFirst);
    if (dwWord == 0) std::abort();
    for (auto _ : state) {
        if (UnpackBlock(packed.data(), &back, dwWord) != dump.size()) state.SkipWithError("the block did not come back");
        std::string why;
        if (!ApplyResyncDump(back.data(), back.size(), 0, &why)) state.SkipWithError(why.c_str());
        RebuildObjectChain();
    }
    state.counters["objects"] = double(objects.size());
    ResetAllGlobals();
}
BENCHMARK(BM_ApplyResync500)->Unit(benchmark::kMillisecond);

} // namespace
