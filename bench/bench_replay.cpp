// Replays of a match the headless runner plays on the starter data: eight armies, one of
// them scripted, for five game minutes, recorded through the game's own recording. The
// playback's "speed" counter is game time over real time (the goal is 200 or more; run it on
// one core: taskset -c 0), and "same_end" is 1 when the playback's last slice has the
// recorded match's checksum. The recording's "share" counter is the time one slice's records
// take to write over the real time of a recorded slice (the goal is under 0.02).
#include "MatchRun.h"
#include "EightArmies.h"

#include "match/GameMessage.h"
#include "match/GameSetup.h"
#include "match/Replay.h"
#include "shell/Shell.h"

#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kMinutes = 5;

RunnerOptions Options()
{
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    return options;
}

// The recorded match: its file, its slices and the real time its run took.
struct Recording {
    std::string strPath;
    std::string strError;
    int32_t nSlices = 0;
    uint32_t dwGameTime = 0;
    uint32_t dwLastChecksum = 0;
    double fRealSeconds = 0.0;
};

const Recording& RecordedMatch()
{
    static const Recording s_Recording = [] {
        Recording r;
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(300);
        r.strPath = "/tmp/kvbenchreplay-" + std::to_string(getpid()) + ".dat";
        static const std::string s_strPath = r.strPath;
        std::atexit([] { std::remove(s_strPath.c_str()); });
        MatchFile match;
        if (!ParseMatchFile(EightArmiesMatch(1, kMinutes, true), &match, &r.strError)) return r;
        RunnerOptions options = Options();
        options.strRecordFile = r.strPath;
        const auto start = std::chrono::steady_clock::now();
        const RunResult result = RunMatch(match, options, nullptr);
        r.fRealSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!result.strError.empty() || result.slices.empty()) {
            r.strError = result.strError.empty() ? "no slices" : result.strError;
            return r;
        }
        r.nSlices = result.slices.back().nSlice + 1;
        r.dwGameTime = result.slices.back().dwGameTime;
        r.dwLastChecksum = result.slices.back().dwChecksum;
        r.fRealSeconds -= result.fStartSeconds;
        return r;
    }();
    return s_Recording;
}

double CpuSeconds()
{
    timespec ts {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

std::vector<uint8_t> ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_PlaybackSpeed(benchmark::State& state)
{
    const Recording& r = RecordedMatch();
    if (!r.strError.empty()) {
        state.SkipWithError(r.strError.c_str());
        return;
    }
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(EightArmiesMatch(1, kMinutes, false), &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The runner plays the replay back to the slice count of its trailer.
    RunnerOptions options = Options();
    options.strPlayFile = r.strPath;
    // The clocks start at the first slice played back: the level load is left out of both.
    std::chrono::steady_clock::time_point first;
    double fCpuFirst = 0.0;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>&) {
        if (nSlice != 0) return;
        first = std::chrono::steady_clock::now();
        fCpuFirst = CpuSeconds();
    };
    double fGameSeconds = 0.0, fRealSeconds = 0.0, fCpuSeconds = 0.0;
    bool bSame = true;
    for (auto _ : state) {
        const RunResult result = RunMatch(match, options, nullptr);
        fCpuSeconds += CpuSeconds() - fCpuFirst;
        fRealSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
        if (!result.strError.empty() || result.slices.empty()) {
            state.SkipWithError(result.strError.empty() ? "no slices" : result.strError.c_str());
            return;
        }
        fGameSeconds += double(result.slices.back().dwGameTime - result.slices.front().dwGameTime) / 1000.0;
        bSame = bSame && result.slices.back().nSlice + 1 == r.nSlices &&
                result.slices.back().dwChecksum == r.dwLastChecksum;
    }
    // The speed is that of the slices played back.
    state.counters["speed"] = fRealSeconds > 0.0 ? fGameSeconds / fRealSeconds : 0.0;
    state.counters["cpu_speed"] = fCpuSeconds > 0.0 ? fGameSeconds / fCpuSeconds : 0.0;
    state.counters["slices"] = double(r.nSlices);
    state.counters["same_end"] = bSame ? 1.0 : 0.0;
}
BENCHMARK(BM_PlaybackSpeed)->Unit(benchmark::kSecond)->Iterations(1);

// One slice's worth of the recorded match's records (its records over its slices, in their
// sizes) written through the recording.
void BM_RecordingShareOfASlice(benchmark::State& state)
{
    const Recording& r = RecordedMatch();
    if (!r.strError.empty() || r.nSlices <= 0) {
        state.SkipWithError(r.strError.empty() ? "no slices" : r.strError.c_str());
        return;
    }
    const std::vector<uint8_t> bytes = ReadAll(r.strPath);
    ReplayIndex index;
    std::string error;
    if (!CheckReplayBytes(bytes.data(), bytes.size(), &index, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<const CGameMessage*> records;
    for (size_t pos = kReplayRecordsOffset; pos < index.cbNotesOffset;) {
        const CGameMessage* pMessage = reinterpret_cast<const CGameMessage*>(bytes.data() + pos + 4);
        records.push_back(pMessage);
        pos += 4 + size_t(pMessage->nSize);
    }
    const size_t nPerSlice = std::max<size_t>(1, records.size() / size_t(r.nSlices));
    const std::string strPath = "/tmp/kvbenchrecord-" + std::to_string(getpid()) + ".dat";
    if (!BeginReplayRecording(strPath, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    CGameSetup setup;
    setup.m_nHumans = 1;
    WriteReplayHeader(&setup, 1, 0, 1, 0);
    size_t next = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (size_t i = 0; i < nPerSlice; ++i) {
            WriteReplayRecord(1, records[next]);
            next = (next + 1) % records.size();
        }
    }
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DiscardReplay();
    g_bRecordReplay = 0;
    const double fSliceSeconds = r.fRealSeconds / double(r.nSlices);
    state.counters["records"] = double(nPerSlice);
    state.counters["share"] = fSeconds / double(state.iterations()) / fSliceSeconds;
}
BENCHMARK(BM_RecordingShareOfASlice);

} // namespace
