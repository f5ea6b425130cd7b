// Network matches on 127.0.0.1 for the tests: one match runner process per human seat on the
// real clock, the host with --net-host and every other seat with --net-join, all on one match
// file of tests/net/matches.
#pragma once

#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

inline std::string NetMatchPath(const char* pszName) { return std::string(KV_NET_MATCHES_DIR) + "/" + pszName; }

// Plays the match with one process per seat, each with its own game time to play and further
// words before the match file (extra may be shorter than gameMs); the runs in seat order.
inline std::vector<ProgramRun> PlaySessionMatch(const std::string& match, const std::vector<int>& gameMs,
                                                const std::vector<std::vector<std::string>>& extra = {},
                                                const std::function<void(uint16_t)>& afterHost = {},
                                                uint16_t port = FreeUdpPort())
{
    std::vector<ProgramRun> runs(gameMs.size());
    std::vector<std::thread> threads;
    for (size_t nSeat = 0; nSeat < gameMs.size(); ++nSeat) {
        ProgramRunOptions options;
        options.program = "matchrun";
        options.virtualStepMs = 0;   // the real clock: the machines wait for each other
        options.timeoutSeconds = 240;
        options.env["KOLVANE_TRACE"] = "1";
        options.args = {"--time=" + std::to_string(gameMs[nSeat])};
        if (nSeat < extra.size()) options.args.insert(options.args.end(), extra[nSeat].begin(), extra[nSeat].end());
        if (nSeat == 0) options.args.push_back("--net-host=" + std::to_string(port));
        else options.args.insert(options.args.end(), {"--net-join=127.0.0.1:" + std::to_string(port),
                                                      "--seat=" + std::to_string(nSeat)});
        options.args.push_back(match);
        threads.emplace_back([&runs, nSeat, options] { runs[nSeat] = RunProgram(options); });
        // The host's session is there before the others look for it (they would wait for it too).
        if (nSeat == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Something the test does once the host is up (an intruder joining, say).
        if (nSeat == 0 && afterHost) afterHost(port);
    }
    for (std::thread& t : threads) t.join();
    return runs;
}

// The slice lines of a run's output or a slice log, in their order.
inline std::vector<std::string> SliceLinesOnly(const std::string& out)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("slice ", 0) == 0) lines.push_back(line);
    return lines;
}
