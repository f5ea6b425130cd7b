// A small world for the tests of the unit and player orders: the slice test world with
// the real unit classes (armed vehicles, plain vehicles), the scouting period over, and
// recording listeners for the interface, the effects and the panels. Commands run
// through the dispatcher, with its checks, as a slice runs them.
#pragma once

#include "SliceTestWorld.h"

#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "match/CommandValidator.h"
#include "match/GameRules.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/ArmedVehicle.h"
#include "objects/Moveable.h"
#include "objects/Vehicle.h"

#include <limits>
#include <string>
#include <vector>

namespace fieldordertest {

using namespace slicetest;

// The values a hostile peer puts in a command's float fields.
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

struct Feedback {
    std::vector<std::pair<int, uint16_t>> radio;     // event, unit
    std::vector<int> radioPairs;                     // events
    std::vector<int> markers;                        // kinds
    std::vector<std::string> chat;
    std::vector<std::pair<int32_t, int>> buttons;    // kind, product the panels dropped
};

inline Feedback* g_pFeedback = nullptr;

// What the orders ask of the interface and the effects, written into the feedback.
struct FeedbackListener : OrderInterfaceListener, OrderEffectListener, ObjectInterfaceListener {
    void PostRadioEvent(int nEvent, uint16_t oi) override { g_pFeedback->radio.push_back({nEvent, oi}); }
    void PostRadioEventPair(int nEvent, uint16_t, uint16_t) override { g_pFeedback->radioPairs.push_back(nEvent); }
    void PostChatLine(const char* psz) override { g_pFeedback->chat.emplace_back(psz); }
    void UpdateUnitButtonInfo(int, int32_t nKind, int nProduct) override
    {
        g_pFeedback->buttons.push_back({nKind, nProduct});
    }
    void SpawnEffectAt(int nKind, const Vec3*) override { g_pFeedback->markers.push_back(nKind); }
};

class FieldOrderWorld : public SliceWorld {
protected:
    void SetUp() override
    {
        SliceWorld::SetUp();
        StartWorld();
        g_pFeedback = &m_Feedback;
        SetOrderInterfaceListener(&m_Listener);
        SetOrderEffectListener(&m_Listener);
        SetObjectInterfaceListener(&m_Listener);
    }

    void TearDown() override
    {
        SetOrderInterfaceListener(nullptr);
        SetObjectInterfaceListener(nullptr);
        SetOrderEffectListener(nullptr);
        g_pFeedback = nullptr;
        SliceWorld::TearDown();
    }

    // Every player on a team of his own (players without teams count as allies), the
    // scouting and peace periods over.
    static void StartWorld()
    {
        for (int p = 0; p < kPlayerCount; ++p) {
            g_GameRules.CreateTeam(nullptr, p);
            g_GameRules.m_adwPlayerState[p] |= PSTATE_SCOUTED | PSTATE_ATTACK;
        }
    }

    // A unit record of every player's table with the type; returns its index.
    static int AddKind(int32_t nType, int32_t nHitPoints = 100)
    {
        int i = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            i = g_anUnitSpecCount[p]++;
            g_aUnitSpecs[p][i] = UnitSpec{};
            g_aUnitSpecs[p][i].nIndex = i;
            g_aUnitSpecs[p][i].nTypeCode = nType;
            g_aUnitSpecs[p][i].nHitPoints = nHitPoints;
            g_aUnitSpecs[p][i].ground.wSpeed = 30;
        }
        return i;
    }

    // The player's next unit of the record at (x, z).
    CGameObject* Unit(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        CGameObject* p = Birth(oi, nPlayer, nSpec, x, z);
        EXPECT_NE(p, nullptr);
        return p;
    }
    CMoveable* Mover(int nPlayer, float x, float z)
    {
        return AsMoveable(Unit(nPlayer, kSpecVehicle, x, z));
    }
    CArmed* Tank(int nPlayer, float x, float z) { return AsArmed(Unit(nPlayer, kSpecArmed, x, z)); }

    // Runs the command through the dispatcher, as from the player (a network game stamps
    // the sender; without one the local player sends everything).
    static void Run(const std::vector<uint8_t>& bytes)
    {
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
    }

    // A network game in which player p's commands carry the id 100 + p.
    void PlayNetworkGame()
    {
        g_bNetworkGame = 1;
        SetNetIds([](int32_t nId) { return nId >= 100 && nId < 108 ? nId - 100 : -1; });
    }
    static std::vector<uint8_t> From(int nPlayer, std::vector<uint8_t> bytes)
    {
        WriteMessageI32(bytes.data(), 8, 100 + nPlayer);
        return bytes;
    }

    static Vec3 Target(CMoveable* p) { return *p->m_Navigator.GetCurrentTarget(); }

    Feedback m_Feedback;

private:
    FeedbackListener m_Listener;
    int m_anNext[kMaxPlayers] = {};
};

// ---- Message builders -------------------------------------------------------------------

// A message whose id list (u16 count at nCountOffset, ids from nIdsOffset) ends it.
inline std::vector<uint8_t> IdMessage(int32_t nType, size_t nCountOffset, size_t nIdsOffset,
                                      const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> bytes = Message(nType, int32_t(nIdsOffset + 2 * ids.size()));
    WriteMessageU16(bytes.data(), nCountOffset, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) WriteMessageU16(bytes.data(), nIdsOffset + 2 * i, ids[i]);
    return bytes;
}

inline void WritePoint(std::vector<uint8_t>& bytes, size_t nOffset, const Vec3& v)
{
    WriteMessageF32(bytes.data(), nOffset, v.x);
    WriteMessageF32(bytes.data(), nOffset + 4, v.y);
    WriteMessageF32(bytes.data(), nOffset + 8, v.z);
}

inline std::vector<uint8_t> MoveBytes(const Vec3& v, int32_t nSpread, const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> bytes = IdMessage(CMD_MOVE_TO, 28, 30, ids);
    WritePoint(bytes, 12, v);
    WriteMessageI32(bytes.data(), 24, nSpread);
    return bytes;
}

struct FollowEntry {
    uint16_t oi;
    float dx, dz;
};
inline std::vector<uint8_t> FollowBytes(const Vec3& v, const std::vector<FollowEntry>& entries)
{
    std::vector<uint8_t> bytes = Message(CMD_FOLLOW_FORMATION, 466 + 8 * int32_t(entries.size()));
    WritePoint(bytes, 12, v);
    WriteMessageU16(bytes.data(), 24, uint16_t(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        WriteMessageU16(bytes.data(), 26 + 2 * i, entries[i].oi);
        WriteMessageF32(bytes.data(), 466 + 8 * i, entries[i].dx);
        WriteMessageF32(bytes.data(), 470 + 8 * i, entries[i].dz);
    }
    return bytes;
}

inline std::vector<uint8_t> ValueBytes(int32_t nType, int32_t nValue, const std::vector<uint16_t>& ids)
{
    std::vector<uint8_t> bytes = IdMessage(nType, 16, 18, ids);
    WriteMessageI32(bytes.data(), 12, nValue);
    return bytes;
}

inline std::vector<uint8_t> PlayerBytes(int32_t nType, int32_t nPlayer)
{
    std::vector<uint8_t> bytes = Message(nType, 16);
    WriteMessageI32(bytes.data(), 12, nPlayer);
    return bytes;
}

} // namespace fieldordertest
