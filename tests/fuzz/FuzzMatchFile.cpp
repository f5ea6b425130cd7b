// libFuzzer entry: every input is a match file of the match runner. What the reader
// accepts must make a set-up the start message can carry, and script messages whose
// sizes say what they hold.
#include "MatchFile.h"

#include "match/GameMessage.h"
#include "match/MatchStart.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(text, &match, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // Script messages whose sizes say what they hold, each for a human's seat.
    const auto checkScript = [&match](int nSeats) {
        for (const ScriptCommand& c : match.script) {
            if (c.message.size() < kGameMessageHeaderSize || c.message.size() > kNetworkBundleCapacity) std::abort();
            if (ReadMessageI32(c.message.data(), 4) != int32_t(c.message.size())) std::abort();
            if (c.nSeat < 0 || c.nSeat >= nSeats) std::abort();
        }
    };
    // A match played from a set-up file takes its seats and settings from that file, read
    // after the match file: only its script is the match file's, and its human sits in seat 0.
    if (!match.strSetupFile.empty()) {
        if (!IsPlainName(match.strSetupFile, 255)) std::abort();
        checkScript(1);
        return 0;
    }
    // A spectator's match has no human but at least two computer players.
    if (match.bSpectator ? (match.nHumans != 0 || match.nComputers < 2) : match.nHumans < 1) std::abort();
    if (match.nHumans + match.nComputers > kSetupSlots) std::abort();
    if (!IsPlainName(match.strLevel, 63)) std::abort();
    checkScript(match.nHumans);
    CGameSetup setup;
    match.FillSetup(&setup, 10000);
    // The set-up goes out in the start message: what is written must read back.
    std::vector<uint8_t> bytes(kGameSetupSize);
    setup.Write(bytes.data());
    CGameSetup back;
    if (!back.Read(bytes.data(), bytes.size(), &error)) std::abort();
    return 0;
}
