// libFuzzer entry: the saved-game reader. With bit 0 of byte 0 clear, the rest of the input
// is the file. With it set, the rest is a damage done to a sound saved game of a small
// world (three units, one of a design added in the match, an offer, a move order queued for the
// next slice): bytes 1-2 give the offset where the remaining bytes are
// XORed over the file, and bits 1-7 of byte 0 cut that many bytes off its end; a damaged file
// whose version word still asks for a CRC-32 gets a fresh one, so that the damage reaches the
// parts behind the check (a raw file keeps the one it has).
//
// Nothing may crash or be reported by the sanitizers; a file the reader takes is written
// again and read again without a refusal. The day cycle's light block (its reader is compiled
// in) is among what the damage reaches: a time of day outside the day or a number that is not
// finite there is refused.
#include "FuzzDamage.h"
#include "FuzzWorld.h"
#include "match/GameMessage.h"
#include "match/GameSetup.h"
#include "match/LocalDelivery.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ComponentData.h"
#include "match/Offers.h"
#include "match/ProductionOrders.h"
#include "match/SavedGame.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "3derr.h"
#include "RecordBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void NoTrace(const char*) {}

void FreshWorld()
{
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    GiveEveryPlayerTwoUnitRecords();
    for (int p = 0; p < kMaxPlayers; ++p) g_anDesignRecordCount[p] = 0;
    g_GameSetup.Reset();
    g_GameSetup.m_nHumans = 2;
}

// Player 1's design of a moving unarmed unit (the body of command 16).
DesignBytes Design()
{
    DesignBytes d{};
    const auto put = [&d](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(0, 1);
    put(12, 40);
    put(16, 3);
    put(20, 0x408201);
    put(24, 5);
    put(28, 1);
    put(32, 300);
    d[36] = 5;
    put(44, 900);
    put(48, 700);
    put(52, 22);
    put(56, 1000);
    std::memcpy(d.data() + 140, "Mule", 5);
    return d;
}

const std::vector<uint8_t>& SoundFile()
{
    static const std::vector<uint8_t> s_file = [] {
        FreshWorld();
        const ObjectBirthMessage a = MakeBirthMessage(1, 0, 0, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
        const ObjectBirthMessage b = MakeBirthMessage(1025, 1, 1, Vec3(900.0f, 0.0f, 600.0f), 1.0f);
        BirthObject(&a);
        BirthObject(&b);
        if (!AddDesignedUnitSpec(Design().data())) std::abort();
        const ObjectBirthMessage c = MakeBirthMessage(1026, 1, 2, Vec3(1200.0f, 0.0f, 900.0f), 0.0f);
        BirthObject(&c);
        AddOffer(1.0f, 0.0f, 10, 20, 30);
        // Unit 1 sent to a point: its three floats and its id list.
        uint8_t abMove[32] = {};
        reinterpret_cast<CGameMessage*>(abMove)->Init(CMD_MOVE_TO, int32_t(sizeof abMove));
        WriteMessageF32(abMove, 12, 600.0f);
        WriteMessageF32(abMove, 20, 500.0f);
        WriteMessageU16(abMove, 28, 1);
        WriteMessageU16(abMove, 30, 1);
        if (!AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(abMove), sizeof abMove)) std::abort();
        std::vector<uint8_t> bytes;
        WriteSavedGame(bytes);
        return bytes;
    }();
    return s_file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bInit = [] {
        SetEngineTraceSink(NoTrace);
        return true;
    }();
    (void)s_bInit;
    std::vector<uint8_t> file;
    if (!DamagedOrRaw(pData, nSize, SoundFile(), &file)) return 0;
    if ((pData[0] & 1) && file.size() >= kGameSetupSize + 4 + kSavedGameCrcBytes &&
        int32_t(GetU32(file.data() + kGameSetupSize)) >= kFirstCheckedSavedGameVersion)
        ResealSavedGame(file);
    FreshWorld();
    std::string why;
    if (BeginSavedGameFromBytes(file.data(), file.size(), false, &why)) {
        std::vector<uint8_t> again;
        WriteSavedGame(again);
        FreshWorld();
        if (!BeginSavedGameFromBytes(again.data(), again.size(), false, &why)) std::abort();
    }
    ResetAllGlobals();
    return 0;
}
