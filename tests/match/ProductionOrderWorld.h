// The small world of the production and worker order tests: the slice world with the real
// classes of a base (factory, official entry door, stock yard, worker, truck, carriers,
// tunnel entrance, service units, recreation building), a recording listener for the
// interface, and message builders.
#pragma once

#include "SliceTestWorld.h"

#include "economy/Factory.h"
#include "economy/RecreationBuilding.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "economy/StockYard.h"
#include "interface/InterfaceSeams.h"
#include "match/CommandValidator.h"
#include "match/GameRules.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "objects/Worker.h"
#include "units/OfficialEntryDoor.h"
#include "units/ParaDropPlane.h"
#include "units/TransportVehicle.h"
#include "units/Tunnel.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ordertest {

using namespace slicetest;

enum : int {
    kSpecFactory = kSpecCount,   // 0x60102
    kSpecDoor,                   // 0x200102, the official entry door
    kSpecYard,                   // 0x60107, a structure of category 6
    kSpecWorker,                 // 0x80C201
    kSpecTruck,                  // 0x202
    kSpecCarrier,                // 0x1A01, a transport vehicle
    kSpecPlane,                  // 0x19A02, a para-drop plane
    kSpecTunnel,                 // 0x200101
    kSpecTransporter,            // 0x201
    kSpecRepair,                 // 0x203
    kSpecInfantry,               // 0xCA01
    kSpecRecreation,             // 0x102
    kOrderSpecCount
};

constexpr int32_t kUnitPrice = 300;

// What the stand-ins and the interface listener were asked to do, in order.
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void Call(const std::string& s) { Calls().push_back(s); }
inline std::string Id(const CGameObject* p) { return std::to_string(p ? int(p->m_oi) : -1); }

// The radio messages the orders post for the local player.
struct RadioRecorder : OrderInterfaceListener {
    void PostRadioEventPair(int nEvent, uint16_t oi, uint16_t oiSecond) override
    {
        Call("radio " + std::to_string(nEvent) + " " + std::to_string(oi) + " " + std::to_string(oiSecond));
    }
};

inline uint16_t DoorOf(int nPlayer) { return uint16_t(nPlayer * kObjectIdsPerPlayer + 2); }

class OrderWorld : public SliceWorld {
protected:
    void SetUp() override
    {
        SliceWorld::SetUp();
        Calls().clear();
        ResetOffers();
        const std::pair<int, int32_t> kinds[] = {
            {kSpecFactory, 0x60102}, {kSpecDoor, 0x200102},  {kSpecYard, 0x60107},       {kSpecWorker, 0x80C201},
            {kSpecTruck, 0x202},     {kSpecCarrier, 0x1A01}, {kSpecPlane, 0x19A02},      {kSpecTunnel, 0x200101},
            {kSpecTransporter, 0x201}, {kSpecRepair, 0x203}, {kSpecInfantry, 0xCA01},
            {kSpecRecreation, 0x102},
        };
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (const auto& [nIndex, nType] : kinds) {
                UnitSpec& spec = g_aUnitSpecs[p][nIndex];
                spec = UnitSpec{};
                spec.nIndex = nIndex;
                spec.nTypeCode = nType;
                spec.nHitPoints = 100;
                spec.nPrice = kUnitPrice;
                spec.nCategory = (nType & TYPE_STRUCTURE) ? 6 : 1;
            }
            g_aUnitSpecs[p][kSpecArmed].nPrice = kUnitPrice;
            g_anUnitSpecCount[p] = kOrderSpecCount;
            g_aPlayers[p].m_anStocks[STOCK_CREDITS] = 1000;
            g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
        }
        SetOrderInterfaceListener(&m_Radio);
    }

    void TearDown() override
    {
        SetOrderInterfaceListener(nullptr);
        ResetOffers();
        SliceWorld::TearDown();
    }

    // The door's waiting units, each as "transit door unit order-value refund held".
    static std::vector<std::string> Transits(int nPlayer)
    {
        std::vector<std::string> out;
        const auto* pDoor = dynamic_cast<const COfficial_Entry_Door*>(GetGameObject(DoorOf(nPlayer)));
        if (!pDoor) return out;
        for (CTunnel_Item* p = pDoor->GetExitQueue().m_pFirst; p; p = CTunnelItemQueue::Next(p))
            out.push_back("transit " + Id(pDoor) + " " + std::to_string(p->m_oiUnit) + " " +
                          std::to_string(p->m_nOrderValue) + " " + std::to_string(p->m_nRefund) + " " +
                          (p->m_State == TRANSIT_HELD ? "1" : "0"));
        return out;
    }

    // A structure raised at once (not carried by a truck).
    static CGameObject* Raise(uint16_t oi, int nPlayer, int nSpec, float x = 300.0f, float z = 300.0f)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3{x, 0.0f, z}, 0.0f);
        return BirthStructure(&msg, 0);
    }

    static int32_t Credits(int nPlayer) { return g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS]; }

    static void Run(const std::vector<uint8_t>& bytes)
    {
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
    }

    RadioRecorder m_Radio;

    static CommandVerdict Verdict(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> out;
        return ValidateCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), out);
    }
};

// Field writers over a message built with Message().
inline void W16(std::vector<uint8_t>& b, size_t n, uint16_t v) { WriteMessageU16(b.data(), n, v); }
inline void W32(std::vector<uint8_t>& b, size_t n, int32_t v) { WriteMessageI32(b.data(), n, v); }
inline void WF(std::vector<uint8_t>& b, size_t n, float v) { WriteMessageF32(b.data(), n, v); }

// A command with a u16 id list: the count at nCountOffset and the ids after it.
inline std::vector<uint8_t> IdListBytes(int32_t nType, size_t nCountOffset, std::vector<uint16_t> ids)
{
    const size_t nIds = nCountOffset + 2;
    std::vector<uint8_t> b = Message(nType, int32_t(nIds + 2 * ids.size()));
    W16(b, nCountOffset, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) W16(b, nIds + 2 * i, ids[i]);
    return b;
}

// A command with one u16 object id at +12 and nothing else.
inline std::vector<uint8_t> ObjectBytes(int32_t nType, uint16_t oi, int32_t nSize = 14)
{
    std::vector<uint8_t> b = Message(nType, std::max(nSize, 14));
    W16(b, 12, oi);
    b.resize(size_t(nSize));
    W32(b, 4, nSize);
    return b;
}

// A command with a u16 building at +12 and an i32 counted list of i32 values from nValues.
inline std::vector<uint8_t> CountedBytes(int32_t nType, uint16_t oi, size_t nValues, std::vector<int32_t> values)
{
    std::vector<uint8_t> b = Message(nType, int32_t(nValues + 4 * values.size()));
    W16(b, 12, oi);
    W32(b, 14, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) W32(b, nValues + 4 * i, values[i]);
    return b;
}

} // namespace ordertest
