// A small match world for the tests of the commands and the slices: the match state reset,
// squares over a 3000-unit world, unit unit records built in memory, a clock the test moves and
// the trace collected.
#pragma once

#include "match/GameClock.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "net/NetSeams.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace slicetest {

// Unit record indices of every player's table.
constexpr int kSpecArmed = 0;      // type 0xA01: armed and moving
constexpr int kSpecVehicle = 1;    // type 0x408201: moving, unarmed
constexpr int kSpecCount = 2;

// The real clock the match reads runs virtual: the test sets it.
inline void SetClock(uint32_t dwNow) { PlatformSetVirtualTime(dwNow); }
inline uint32_t Clock() { return timeGetTime(); }

// The network session of a network game on this one machine: the human players' network ids
// map to their numbers as the test says.
class CTestNetwork : public CNetworkStandIn {
public:
    int (*pfnPlayer)(int32_t) = nullptr;
    int PlayerFromNetId(int32_t nId) override { return pfnPlayer ? pfnPlayer(nId) : -1; }
};

inline std::vector<std::string>& Traces()
{
    static std::vector<std::string> traces;
    return traces;
}
inline void CollectTrace(const char* pszLine) { Traces().emplace_back(pszLine); }

inline bool Traced(const std::string& part)
{
    return std::any_of(Traces().begin(), Traces().end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

// Every live object's checksum by index.
inline std::vector<std::pair<int, uint32_t>> WorldChecksums()
{
    std::vector<std::pair<int, uint32_t>> sums;
    for (int i = 0; i < kMaxObjects; ++i) {
        if (CGameObject* p = g_apObjects[i]) {
            p->ComputeChecksum();
            sums.emplace_back(i, p->Checksum);
        }
    }
    return sums;
}

class SliceWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        Traces().clear();
        m_pfnOldSink = GetEngineTraceSink();
        SetEngineTraceSink(CollectTrace);
        ResetAllGlobals();
        PlatformSetVirtualClock(1);
        SetClock(0);
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        g_nReplaySpeed = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            g_aUnitSpecs[p][kSpecArmed] = UnitSpec{};
            g_aUnitSpecs[p][kSpecArmed].nIndex = kSpecArmed;
            g_aUnitSpecs[p][kSpecArmed].nTypeCode = 0xA01;
            g_aUnitSpecs[p][kSpecArmed].nHitPoints = 100;
            g_aUnitSpecs[p][kSpecVehicle] = UnitSpec{};
            g_aUnitSpecs[p][kSpecVehicle].nIndex = kSpecVehicle;
            g_aUnitSpecs[p][kSpecVehicle].nTypeCode = 0x408201;
            g_aUnitSpecs[p][kSpecVehicle].nHitPoints = 50;
            g_anUnitSpecCount[p] = kSpecCount;
        }
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    }

    void TearDown() override
    {
        ResetAllGlobals();
        // A test that played a network game leaves none behind: the next test's commands would
        // be judged by their network senders.
        g_bNetworkGame = 0;
        SetNetworkStandIn(nullptr);
        PlatformSetVirtualClock(0);
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        SetEngineTraceSink(m_pfnOldSink);
    }

    // A birth message of the player's next id in bytes.
    static std::vector<uint8_t> BirthBytes(uint16_t oi, int nPlayer, int nSpec, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3{x, 0.0f, z}, 0.0f);
        std::vector<uint8_t> bytes(kBirthMessageSize);
        WriteBirthMessage(msg, bytes.data());
        return bytes;
    }

    // Births an object at once (the way the level load does), returning it.
    static CGameObject* Birth(uint16_t oi, int nPlayer, int nSpec, float x = 150.0f, float z = 150.0f)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3{x, 0.0f, z}, 0.0f);
        return BirthObject(&msg);
    }

    // Queues a command built from bytes for the next slice.
    static void Send(const std::vector<uint8_t>& bytes)
    {
        SendGameMessage(reinterpret_cast<const CGameMessage*>(bytes.data()));
    }

    // Moves the clock on by a whole slice and runs the frame.
    static bool RunOneSlice()
    {
        SetClock(Clock() + uint32_t(g_nSliceLength));
        return RunSimulation();
    }

    // A network game whose commands carry network ids that map to players as pfnPlayer says.
    void SetNetIds(int (*pfnPlayer)(int32_t))
    {
        m_Network.pfnPlayer = pfnPlayer;
        SetNetworkStandIn(&m_Network);
    }

    EngineTraceSink m_pfnOldSink = nullptr;
    CTestNetwork m_Network;
};

// A message of the type with a zeroed body of the size.
inline std::vector<uint8_t> Message(int32_t nType, int32_t nSize)
{
    std::vector<uint8_t> bytes(size_t(std::max(nSize, 12)), 0);
    WriteMessageI32(bytes.data(), 0, nType);
    WriteMessageI32(bytes.data(), 4, nSize);
    return bytes;
}

// Command 97 with the byte and the ids; nCount overrides the count field when not -1.
inline std::vector<uint8_t> SetGroupBytes(uint8_t nGroup, std::vector<uint16_t> ids, int nCount = -1,
                                          int nExtraBytes = 0)
{
    const int32_t nSize = int32_t(15 + 2 * ids.size()) + nExtraBytes;
    std::vector<uint8_t> bytes = Message(CMD_SET_GROUP, nSize);
    bytes[12] = nGroup;
    WriteMessageU16(bytes.data(), 13, uint16_t(nCount < 0 ? int(ids.size()) : nCount));
    for (size_t i = 0; i < ids.size(); ++i) WriteMessageU16(bytes.data(), 15 + 2 * i, ids[i]);
    return bytes;
}

// A type-53 bundle holding the messages.
inline std::vector<uint8_t> BundleBytes(const std::vector<std::vector<uint8_t>>& messages)
{
    std::vector<uint8_t> bytes(kBundleHeaderSize, 0);
    for (const auto& m : messages) bytes.insert(bytes.end(), m.begin(), m.end());
    WriteMessageI32(bytes.data(), 0, CMD_SLICE_BUNDLE);
    WriteMessageI32(bytes.data(), 4, int32_t(bytes.size()));
    WriteMessageU16(bytes.data(), 16, uint16_t(messages.size()));
    WriteMessageU16(bytes.data(), 18, uint16_t(bytes.size() - kBundleHeaderSize));
    return bytes;
}

inline std::vector<uint8_t> SliceLengthBytes(int32_t nLength, int32_t nInterval)
{
    std::vector<uint8_t> bytes = Message(CMD_SET_SLICE_LENGTH, 20);
    WriteMessageI32(bytes.data(), 12, nLength);
    WriteMessageI32(bytes.data(), 16, nInterval);
    return bytes;
}

inline std::vector<uint8_t> SpeedBytes(float fSpeed)
{
    std::vector<uint8_t> bytes = Message(CMD_SLICE_TIMING, 16);
    WriteMessageF32(bytes.data(), 12, fSpeed);
    return bytes;
}

} // namespace slicetest
