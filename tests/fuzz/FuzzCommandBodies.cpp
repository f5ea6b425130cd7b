// libFuzzer entry: every input is a run of game commands of any type with bodies as they
// might arrive from another machine, each handed to the dispatcher (its checks, then its
// handler) in a small world: a base and a few units for each of two players, born as their
// real classes (factory, official entry door, stock yard, carriers, tunnel entrance,
// transporter, repair vehicle, worker, recreation building), with stand-ins for the worker
// counts and products of the buildings. Nothing may crash, read outside a command or be
// reported by the sanitizers.
//
// An input is a list of records: a byte choosing the type (1..the last command type), a
// byte choosing the sender (bit 7: a network game, bits 0-2 the sending player), a byte of
// body length, then that many body bytes (fewer at the end of the input). A new unit design
// (command 16) starts from a sound sheet of the sender's player whose figures add up, with
// the body bytes laid over it (exclusive or): forged players, indices, names and figures.
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "net/NetSeams.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void NoTrace(const char*) {}

// The kinds of every player's table.
constexpr int32_t kKinds[] = {0xA01, 0x408201, 0x60102, 0x200102, 0x60107, 0x80C201, 0x202,
                              0x1A01, 0x19A02, 0x200101, 0x201, 0x203, 0xCA01, 0x801, 0x102};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

void InstallStandIns()
{
    // The players' network ids are their numbers.
    static struct Network : CNetworkStandIn {
        int PlayerFromNetId(int32_t nId) override { return nId >= 0 && nId < 8 ? int(nId) : -1; }
    } s_Network;
    SetNetworkStandIn(&s_Network);
}

void BuildWorld()
{
    ResetAllGlobals();
    ResetOffers();
    InstallStandIns();
    g_nLocalPlayer = 0;
    for (int p = 0; p < kMaxPlayers; ++p) {
        for (int k = 0; k < kKindCount; ++k) {
            UnitSpec& spec = g_aUnitSpecs[p][k];
            spec = UnitSpec{};
            spec.nIndex = k;
            spec.nTypeCode = kKinds[k];
            spec.nHitPoints = 100;
            spec.nPrice = 200;
            spec.nCategory = (kKinds[k] & TYPE_STRUCTURE) ? 6 : 1;
        }
        g_anUnitSpecCount[p] = uint16_t(kKindCount);
        g_aPlayers[p].m_anStocks[STOCK_CREDITS] = 1000;
        g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
    }
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    for (int p = 0; p < 2; ++p) {
        const uint16_t base = uint16_t(p * kObjectIdsPerPlayer);
        for (int k = 0; k < kKindCount; ++k) {
            const ObjectBirthMessage msg =
                MakeBirthMessage(uint16_t(base + 1 + k), p, k, Vec3{150.0f + 40.0f * float(k), 0.0f, 150.0f}, 0.0f);
            if (kKinds[k] & TYPE_STRUCTURE)
                BirthStructure(&msg, 0);
            else
                BirthObject(&msg);
        }
    }
    AddOffer(0.5f, 0.0f, 1, 2, 3);
    AddOffer(0.7f, 0.0f, 4, 5, 6);
}

// A design of the sender's player that command 16's checks take: a land chassis, one weapon,
// the figures its parts give.
void SoundDesignBody(int nPlayer, uint8_t* pBody)
{
    DesignSheet sheet;
    sheet.nPlayer = nPlayer;
    sheet.nCategory = kDesignLand;
    sheet.nEngine = 4;
    sheet.nTypeCode = 0xAA01;
    sheet.nChassis = 10;
    sheet.nArmour = 1;
    sheet.nThickness = 20;
    sheet.nFuel = 200;
    sheet.nKind = kDesignedUnitKind;
    sheet.nWeaponCount = 1;
    sheet.aShells[0] = {27, 6, 0};
    sheet.aWeapons[0].nWeapon = 10;
    std::memcpy(sheet.aWeapons[0].szMount, "t1", 3);
    std::memcpy(sheet.szName, "Forged", 7);
    sheet.nHitPoints = CalcDesignHitPoints(g_aArmour[nPlayer][1].nPercent, 20, 10);
    RecalcDesignSheet(&sheet);
    WriteDesignSheet(sheet, pBody);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bQuiet = [] {
        SetEngineTraceSink(NoTrace);
        return true;
    }();
    (void)s_bQuiet;
    BuildWorld();
    std::vector<uint8_t> message;
    size_t n = 0;
    while (n + 3 <= size) {
        const int32_t nType = 1 + int32_t(data[n] % uint8_t(kLastCommandType));
        const uint8_t bSender = data[n + 1];
        const size_t nBody = std::min(size_t(data[n + 2]) * 2, size - (n + 3));
        if (nType == CMD_ADD_DESIGN) {
            message.assign(kGameMessageHeaderSize + kDesignSheetBytes, 0);
            SoundDesignBody(bSender & 7, message.data() + kGameMessageHeaderSize);
            for (size_t i = 0; i < nBody && i < kDesignSheetBytes; ++i) message[kGameMessageHeaderSize + i] ^= data[n + 3 + i];
        } else {
            message.assign(kGameMessageHeaderSize + nBody, 0);
            if (nBody) std::memcpy(message.data() + kGameMessageHeaderSize, data + n + 3, nBody);
        }
        WriteMessageI32(message.data(), 0, nType);
        WriteMessageI32(message.data(), 4, int32_t(message.size()));
        WriteMessageI32(message.data(), 8, bSender & 7);
        g_bNetworkGame = (bSender & 0x80) ? 1 : 0;
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(message.data()), false);
        n += 3 + nBody;
    }
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (g_aPlayers[p].m_anStocks[STOCK_CREDITS] < 0) std::abort();
        // A design a player's table took has no negative weight, armour or price.
        for (int k = kKindCount; k < g_anUnitSpecCount[p]; ++k) {
            const UnitSpec& spec = g_aUnitSpecs[p][k];
            if (spec.nWeight < 0 || spec.nBaseValue < 0 || spec.nPrice < 0) std::abort();
        }
    }
    return 0;
}
