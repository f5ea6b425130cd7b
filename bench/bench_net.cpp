// The packers on the data the network carries: a resynchronisation file's worth of object
// records. The own packer packs and unpacks its largest block, 32,767 bytes (32 KB; from
// 32,768 bytes on it stores), in a single pass: the goal is both together in under 1 ms. The
// cabinet packer goes through a private folder on disk and is shown beside it for scale.
//
// The resynchronisation of a world of 500 units: the game host writes the dump of every one
// of them and packs the file (as it does before sending the 57), and a guest unpacks the block
// and applies the dump to its world of the same 500 units. The goal is the guest's part within
// one slice, whose shortest length is 300 ms.
//
// Eight players over three processes: the match runner plays the network match of three humans
// and five computer players on 127.0.0.1, one process a machine, on the real clock. The goal is
// that they keep real time (the game time the host plays over the wall-clock time it takes, at
// least 1.0: `real_time` from the tenth slice on, `real_time_all` from the first) with one slice
// of latency: every machine runs each slice within one slice length of the first machine that
// ran it (`spread_slices`, the most over the match, at most 1). A network game's clock counts a
// frame that comes early as time gone by, so the game time may run ahead of the wall clock.
#include "BenchWorld.h"
#include "FreeUdpPort.h"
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

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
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

// ---- Eight players over three processes ----------------------------------------------------

constexpr int kMachines = 3;
constexpr int kNetGameMs = 30000;
constexpr int kNetSliceMs = 300;
constexpr int kNetWaitSeconds = 180;

double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A slice line of a machine as it came: the slice, its game time and checksum, when it came.
struct SeenSlice {
    int32_t nSlice = 0;
    uint32_t dwTime = 0;
    std::string strChecksum;
    double fAt = 0.0;
};

struct Machine {
    pid_t pid = -1;
    int fdOut = -1;
    std::vector<SeenSlice> slices;
    int nStatus = -1;
};

// Starts the runner for one machine, its standard output into a pipe (the error output is
// thrown away; the match plays headless on the real clock).
bool StartMachine(Machine* pMachine, const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int fdNull = open("/dev/null", O_WRONLY);
        if (fdNull >= 0) dup2(fdNull, STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    pMachine->pid = pid;
    pMachine->fdOut = fds[0];
    return true;
}

// Reads a machine's slice lines as they come, each with the moment it came.
void ReadSlices(Machine* pMachine)
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pMachine->fdOut, buffer, sizeof buffer);
        if (n <= 0) break;
        const double fAt = SteadySeconds();
        pending.append(buffer, size_t(n));
        for (size_t nEnd; (nEnd = pending.find('\n')) != std::string::npos; pending.erase(0, nEnd + 1)) {
            SeenSlice seen;
            char szChecksum[16] = {};
            unsigned dwTime = 0;
            if (std::sscanf(pending.c_str(), "slice %d time %u checksum %15s", &seen.nSlice, &dwTime, szChecksum) == 3) {
                seen.dwTime = dwTime;
                seen.strChecksum = szChecksum;
                seen.fAt = fAt;
                pMachine->slices.push_back(seen);
            }
        }
    }
    close(pMachine->fdOut);
}

void BM_EightPlayersOverThreeProcesses(benchmark::State& state)
{
    for (auto _ : state) {
        const std::string port = std::to_string(FreeUdpPort());
        Machine machines[kMachines];
        std::vector<std::thread> readers;
        bool bStarted = true;
        for (int i = 0; i < kMachines && bStarted; ++i) {
            std::vector<std::string> args = {KV_MATCHRUN, "--headless", "--time=" + std::to_string(kNetGameMs)};
            if (i == 0) args.push_back("--net-host=" + port);
            else args.insert(args.end(), {"--net-join=127.0.0.1:" + port, "--seat=" + std::to_string(i)});
            args.push_back(KV_NET_MATCH);
            bStarted = StartMachine(&machines[i], args);
            if (bStarted) readers.emplace_back(ReadSlices, &machines[i]);
            // The host's session is there before the others look for it.
            if (i == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        // The machines end with the match; one that hangs is ended after a generous wait.
        const double fGiveUp = SteadySeconds() + kNetWaitSeconds;
        for (Machine& m : machines) {
            if (m.pid < 0) continue;
            int nStatus = 0;
            while (waitpid(m.pid, &nStatus, WNOHANG) == 0) {
                if (SteadySeconds() > fGiveUp) {
                    kill(m.pid, SIGKILL);
                    waitpid(m.pid, &nStatus, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            m.nStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
        }
        for (std::thread& t : readers) t.join();
        if (!bStarted) {
            state.SkipWithError("a machine could not be started");
            return;
        }
        for (const Machine& m : machines)
            if (m.nStatus != 0 || m.slices.size() < 10) {
                state.SkipWithError("a machine did not play the match to its end");
                return;
            }

        // The slices every machine ran, by number: one world, and when each machine ran it.
        std::map<int32_t, std::vector<const SeenSlice*>> bySlice;
        for (const Machine& m : machines)
            for (const SeenSlice& seen : m.slices) bySlice[seen.nSlice].push_back(&seen);
        double fSpread = 0.0, fSpreadSum = 0.0;
        int nCompared = 0;
        for (const auto& [nSlice, seen] : bySlice) {
            if (seen.size() != size_t(kMachines)) continue;
            double fFirst = seen[0]->fAt, fLast = seen[0]->fAt;
            for (const SeenSlice* p : seen) {
                if (p->strChecksum != seen[0]->strChecksum || p->dwTime != seen[0]->dwTime) {
                    state.SkipWithError("the machines' worlds differ");
                    return;
                }
                fFirst = std::min(fFirst, p->fAt);
                fLast = std::max(fLast, p->fAt);
            }
            fSpread = std::max(fSpread, fLast - fFirst);
            fSpreadSum += fLast - fFirst;
            ++nCompared;
        }
        // Real time from the tenth slice on: the first slices catch up with the clock after the
        // election's wait.
        const std::vector<SeenSlice>& host = machines[0].slices;
        const SeenSlice& from = host[std::min<size_t>(10, host.size() - 2)];
        const double fWall = host.back().fAt - from.fAt;
        const double fGame = double(host.back().dwTime - from.dwTime) / 1000.0;
        state.SetIterationTime(fWall);
        state.counters["slices"] = double(nCompared);
        state.counters["real_time"] = fWall > 0.0 ? fGame / fWall : 0.0;
        const double fWallAll = host.back().fAt - host.front().fAt;
        state.counters["real_time_all"] =
            fWallAll > 0.0 ? double(host.back().dwTime - host.front().dwTime) / 1000.0 / fWallAll : 0.0;
        state.counters["spread_ms"] = fSpread * 1000.0;
        state.counters["spread_mean_ms"] = nCompared ? fSpreadSum * 1000.0 / nCompared : 0.0;
        state.counters["spread_slices"] = fSpread * 1000.0 / kNetSliceMs;
    }
}
BENCHMARK(BM_EightPlayersOverThreeProcesses)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
