// Saved games on a small world of the slice tests: what the writer writes the reader
// restores and writes again byte for byte; given units and paratroopers come back as the
// file says; damaged files are refused with a reason.
#include "SliceTestWorld.h"

#include "effects/DayCycle.h"
#include "match/ComponentData.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/GameSetup.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
#include "match/SavedGame.h"
#include "match/CommandDispatch.h"
#include "match/LocalDelivery.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "economy/Trade.h"
#include "economy/Deposits.h"
#include "economy/TransportRequests.h"
#include "match/MatchStart.h"
#include "landscape/LandscapeFile.h"
#include "ai/CompPlayer.h"
#include "movement/Navigator.h"
#include "movement/RouteGraph.h"
#include "objects/Flag.h"
#include "units/FlightPlanner.h"
#include "units/Paratrooper.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace slicetest;

namespace {

constexpr int kSpecUnknown = 2;   // a type code no class is built for
constexpr size_t kHeadBeforeGrid = kGameSetupSize + 16;

class SavedGameTest : public SliceWorld {
protected:
    void SetUp() override
    {
        // No component record of another test's match (whose models are gone) stays behind:
        // a design's chassis brings its model along.
        ClearArmyData();
        SliceWorld::SetUp();
        for (int p = 0; p < kMaxPlayers; ++p) {
            g_aUnitSpecs[p][kSpecUnknown] = UnitSpec{};
            g_aUnitSpecs[p][kSpecUnknown].nIndex = kSpecUnknown;
            g_aUnitSpecs[p][kSpecUnknown].nTypeCode = 0x7777;
        }
        MakeLevelTables();
        g_GameSetup.Reset();
        g_GameSetup.m_nHumans = 2;
        g_GameSetup.m_nComputers = 0;
        // The players of the match have their records as the level load leaves them.
        for (int p = 0; p < 2; ++p) g_aPlayers[p].ResetForGame();
    }

    // Every player's unit records as the level load makes them: the three above, no design.
    static void MakeLevelTables()
    {
        for (int p = 0; p < kMaxPlayers; ++p) {
            g_anUnitSpecCount[p] = kSpecUnknown + 1;
            g_anDesignRecordCount[p] = 0;
        }
    }

    // A fresh, empty world as a match start leaves it, with the set-up kept.
    static void ClearWorld()
    {
        const CGameSetup setup = g_GameSetup;
        ResetAllGlobals();
        MakeLevelTables();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_GameSetup = setup;
    }

    static std::vector<uint8_t> Save()
    {
        std::vector<uint8_t> bytes;
        WriteSavedGame(bytes);
        return bytes;
    }

    // Restores the bytes into a cleared world; the reason of a refusal in *pstrError.
    static int Restore(const std::vector<uint8_t>& bytes, std::string* pstrError = nullptr)
    {
        ClearWorld();
        std::string why;
        const int n = BeginSavedGameFromBytes(bytes.data(), bytes.size(), false, &why);
        if (pstrError) *pstrError = why;
        return n;
    }

    // Where the added designs begin in a file written by Save (behind the trade state).
    static size_t DesignsOffset(const std::vector<uint8_t>& bytes)
    {
        const size_t cbGrid = CResourceDeposit::MeasureGrid(bytes.data() + kHeadBeforeGrid,
                                                            bytes.size() - kHeadBeforeGrid);
        const int32_t nOffers = int32_t(GetU32(bytes.data() + kHeadBeforeGrid + cbGrid + 12));
        return kHeadBeforeGrid + cbGrid + 16 + size_t(nOffers) * kOfferRecordSize + 52;
    }

    // Where the object list begins: behind each player's two counts and his design records.
    static size_t ObjectListOffset(const std::vector<uint8_t>& bytes)
    {
        size_t at = DesignsOffset(bytes);
        for (int p = 0; p < kMaxPlayers; ++p) at += 8 + size_t(GetU32(bytes.data() + at + 4)) * kDesignRecordBytes;
        return at;
    }
};

void PutI32At(std::vector<uint8_t>& bytes, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(uint32_t(v) >> (8 * i));
}

void PutU16At(std::vector<uint8_t>& bytes, size_t at, uint16_t v)
{
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
}

} // namespace

TEST_F(SavedGameTest, AWorldIsRestoredAndSavedAgainByteForByte)
{
    CGameObject* pArmed = Birth(1, 0, kSpecArmed, 400.0f, 500.0f);
    CGameObject* pVehicle = Birth(1025, 1, kSpecVehicle, 900.0f, 700.0f);
    ASSERT_TRUE(pArmed && pVehicle);
    pArmed->m_dwCurrentHitPoints = 37;
    g_nAISlice = 41;
    g_dwSliceGameStart = g_dwGameTime = 12000;
    g_nRandSeed = 12345;
    AddOffer(1.5f, 0.0f, 10, 20, 30);
    g_aPlayers[1].m_anStocks[2] = 777;
    const std::vector<uint8_t> first = Save();

    std::string why;
    ASSERT_EQ(Restore(first, &why), 1) << why;
    CGameObject* pBack = GetGameObject(1);
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_dwCurrentHitPoints, 37u);
    EXPECT_EQ(pBack->vWorldPos.x, 400.0f);
    ASSERT_NE(GetGameObject(1025), nullptr);
    EXPECT_EQ(GetGameObject(1025)->m_wPlayer, 1);
    // The match goes on with the slice that was next when it was saved.
    EXPECT_EQ(g_nAISlice, 41);
    EXPECT_EQ(g_dwGameTime, 12000u);
    EXPECT_EQ(g_nRandSeed, 12345u);
    EXPECT_EQ(g_OfferList.nCount, 1);
    EXPECT_EQ(g_aPlayers[1].m_anStocks[2], 777);
    // The chains of the players' objects are the game's own again.
    EXPECT_EQ(g_aPlayers[0].GetFirstObject(), pBack);

    EXPECT_EQ(Save(), first);
}

TEST_F(SavedGameTest, AnEmptyObjectListRestoresAMatchWithoutObjects)
{
    const std::vector<uint8_t> bytes = Save();
    EXPECT_EQ(GetU32(bytes.data() + ObjectListOffset(bytes)), uint32_t(kEndOfObjectList));
    Birth(1, 0, kSpecArmed);   // what the world held before is gone after the load
    ASSERT_EQ(Restore(bytes), 1);
    for (CGameObject* p : g_apObjects) EXPECT_EQ(p, nullptr);
}

TEST_F(SavedGameTest, TheSetUpsSavedGameFlagIsSetWhateverTheFileSays)
{
    std::vector<uint8_t> bytes = Save();
    PutI32At(bytes, kGameSettingsSize, 0);
    ResealSavedGame(bytes);
    CGameSetup setup;
    std::string why;
    ASSERT_TRUE(CheckSavedGameHead(bytes.data(), bytes.size(), &setup, &why)) << why;
    EXPECT_EQ(setup.m_bSavedGame, 1);
}

TEST_F(SavedGameTest, AGivenUnitIsBornForItsFirstOwnerAndPassedOn)
{
    // A unit of player 0's kind that player 1 holds under his own index.
    CGameObject* pUnit = Birth(1030, 1, kSpecVehicle);
    ASSERT_NE(pUnit, nullptr);
    pUnit->m_pSpec = &g_aUnitSpecs[0][kSpecVehicle];
    pUnit->m_bGivenUnit = 1;
    pUnit->m_nOriginalOwner = 0;
    std::vector<uint8_t> record;
    WriteObjectRecord(record, pUnit);
    ClearWorld();

    CRecordReader in(record.data() + 4, record.size() - 4);
    bool bFailed = true;
    std::string why;
    CGameObject* pBack = ReadObjectRecord(in, int32_t(GetU32(record.data())), &bFailed, &why);
    ASSERT_NE(pBack, nullptr) << why;
    EXPECT_FALSE(bFailed);
    EXPECT_EQ(pBack->m_oi, 1030);
    EXPECT_EQ(pBack->m_wPlayer, 1);
    EXPECT_EQ(pBack->m_pSpec, &g_aUnitSpecs[0][kSpecVehicle]);
    EXPECT_EQ(pBack->m_bGivenUnit, 1);
    EXPECT_EQ(pBack->m_nOriginalOwner, 0);
    EXPECT_EQ(g_aPlayers[0].m_nGiftBalance, -1);
    EXPECT_EQ(g_aPlayers[1].m_nGiftBalance, 1);
    EXPECT_EQ(g_aPlayers[1].GetFirstObject(), pBack);
    EXPECT_EQ(g_aPlayers[0].GetFirstObject(), nullptr);
}

TEST_F(SavedGameTest, AParatrooperFlagBuildsAParatrooperWhateverTheKind)
{
    CGameObject* pUnit = Birth(2, 0, kSpecArmed);
    ASSERT_NE(pUnit, nullptr);
    std::vector<uint8_t> record;
    WriteObjectRecord(record, pUnit);
    PutI32At(record, 4 + 2 + 2 + 12 + 16 + 4 + 4, 1);
    ClearWorld();
    CRecordReader in(record.data() + 4, record.size() - 4);
    bool bFailed = true;
    CGameObject* pBack = ReadObjectRecord(in, kSpecArmed, &bFailed, nullptr);
    EXPECT_NE(dynamic_cast<CParatrooper*>(pBack), nullptr);
}

TEST_F(SavedGameTest, AProjectileRecordBuildsNothingAndEndsAtItsFlag)
{
    std::vector<uint8_t> record;
    PutU16(record, 3);
    PutU16(record, 0);
    for (int i = 0; i < 6; ++i) PutF32(record, 0.0f);
    for (uint32_t v : {513u, 0u, 0u, 0u, 1u}) PutU32(record, v);
    PutU32(record, 0xABCDEF);   // the next record's unit record index: not read
    CRecordReader in(record.data(), record.size());
    bool bFailed = true;
    EXPECT_EQ(ReadObjectRecord(in, kSpecArmed, &bFailed, nullptr), nullptr);
    EXPECT_FALSE(bFailed);
    EXPECT_EQ(in.Left(), 4u);
    EXPECT_EQ(g_apObjects[3], nullptr);
}

TEST_F(SavedGameTest, DamagedFilesAreRefusedWithAReason)
{
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    Birth(1025, 1, kSpecVehicle, 600.0f, 600.0f);
    const std::vector<uint8_t> good = Save();
    const size_t at = ObjectListOffset(good);
    // The first object record: unit record index, index, owner, ...
    const size_t atSpec = at, atIndex = at + 4, atOwner = at + 6;
    struct Case {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* pszReason;
    };
    const Case cases[] = {
        {"another version", [](auto& b) { PutI32At(b, kGameSetupSize, kSavedGameVersion + 1); }, "version"},
        {"nine players", [](auto& b) { PutI32At(b, kGameSettingsSize + 4, 9); }, "set-up"},
        {"21 offers", [&](auto& b) { PutI32At(b, DesignsOffset(b) - 56, 21); }, "offer count"},
        {"a negative offer count", [&](auto& b) { PutI32At(b, DesignsOffset(b) - 56, -1); }, "offer count"},
        {"a unit record index past the table", [&](auto& b) { PutI32At(b, atSpec, kSpecUnknown + 1); }, "unit record index"},
        {"a negative unit record index", [&](auto& b) { PutI32At(b, atSpec, -2); }, "unit record index"},
        {"an unknown type code", [&](auto& b) { PutI32At(b, atSpec, kSpecUnknown); }, "type code"},
        {"an index of the other player's range", [&](auto& b) { PutU16At(b, atIndex, 1026); }, "range"},
        {"an index past the table", [&](auto& b) { PutU16At(b, atIndex, 9000); }, "range"},
        {"an owner who is no player", [&](auto& b) { PutU16At(b, atOwner, 9); }, "no player"},
        {"bytes after the last part", [](auto& b) { b.push_back(0); }, "follow the last part"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ResealSavedGame(bytes);
        std::string why;
        EXPECT_EQ(Restore(bytes, &why), 0) << c.pszName;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
    }

}

TEST_F(SavedGameTest, AnIndexUsedTwiceIsRefused)
{
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    Birth(2, 0, kSpecVehicle, 600.0f, 600.0f);
    std::vector<uint8_t> bytes = Save();
    // Object 2's record: unit record index 1, index 2, owner 0; it takes object 1's index.
    const uint8_t abRecord[] = {1, 0, 0, 0, 2, 0, 0, 0};
    const auto it = std::search(bytes.begin() + std::ptrdiff_t(ObjectListOffset(bytes)), bytes.end(),
                                std::begin(abRecord), std::end(abRecord));
    ASSERT_NE(it, bytes.end());
    PutU16At(bytes, size_t(it - bytes.begin()) + 4, 1);
    ResealSavedGame(bytes);
    std::string why;
    EXPECT_EQ(Restore(bytes, &why), 0);
    EXPECT_NE(why.find("used twice"), std::string::npos) << why;
}

TEST_F(SavedGameTest, TheLinkListNamesOnlyObjectsAndItemsThatExist)
{
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    const std::vector<uint8_t> good = Save();
    // The link list's one entry: object 1 without a tunnel item, then the list's end.
    const uint8_t abEntry[] = {1, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    const auto it = std::search(good.begin() + std::ptrdiff_t(ObjectListOffset(good)), good.end(),
                                std::begin(abEntry), std::end(abEntry));
    ASSERT_NE(it, good.end());
    const size_t at = size_t(it - good.begin());
    struct Case {
        const char* pszName;
        std::vector<uint8_t> entry;
        const char* pszReason;
    };
    const Case cases[] = {
        {"an object that is none", {2, 0, 0, 0, 0, 0}, "which is none"},
        {"an item that is none", {1, 0, 1, 0, 0, 0, 77, 0, 0, 0}, "names no item"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(good.begin(), good.begin() + std::ptrdiff_t(at));
        bytes.insert(bytes.end(), c.entry.begin(), c.entry.end());
        bytes.insert(bytes.end(), good.begin() + std::ptrdiff_t(at + 6), good.end());
        ResealSavedGame(bytes);
        std::string why;
        EXPECT_EQ(Restore(bytes, &why), 0) << c.pszName;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
    }
}

TEST_F(SavedGameTest, AFileCutAnywhereIsRefused)
{
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    Birth(1025, 1, kSpecVehicle, 600.0f, 600.0f);
    AddOffer(1.0f, 0.0f, 1, 2, 3);
    const std::vector<uint8_t> good = Save();
    for (size_t n = 0; n < good.size(); ++n) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        std::string why;
        ASSERT_EQ(Restore(cut, &why), 0) << "cut at " << n;
        ASSERT_FALSE(why.empty()) << "cut at " << n;
    }
    EXPECT_EQ(Restore(good), 1);
}

// The match-wide values come back: the aircraft's turn-around side counter, a player's object
// index cursor past a removed object (the next birth takes the same index as in the match that
// was saved) and a queued transport request; a cursor outside its player's range is refused.
TEST_F(SavedGameTest, TheMatchWideValuesComeBack)
{
    CGameObject* pFirst = Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    Birth(2, 0, kSpecVehicle, 400.0f, 300.0f);
    ASSERT_NE(pFirst, nullptr);
    SetTurnSideCount(7);
    g_awObjectIdCurrent[0] = 5;
    ASSERT_EQ(RequestTransport(3, pFirst), 1);
    const TransportRequest queued = GetTransportRequestQueue(0)->aEntries[0];
    const std::vector<uint8_t> first = Save();

    ASSERT_EQ(Restore(first), 1);
    EXPECT_EQ(GetTurnSideCount(), 7u);
    EXPECT_EQ(g_awObjectIdCurrent[0], 5);
    ASSERT_EQ(GetTransportRequestQueue(0)->nCount, 1);
    EXPECT_EQ(GetTransportRequestQueue(0)->aEntries[0].oiBuilding, queued.oiBuilding);
    EXPECT_EQ(GetTransportRequestQueue(0)->aEntries[0].nPriority, queued.nPriority);
    EXPECT_EQ(Save(), first);

    // The cursor is the first value of the part after the last automatic sale.
    std::vector<uint8_t> bad = first;
    bool bFound = false;
    for (size_t at = 0; at + 6 <= bad.size() && !bFound; ++at)
        if (GetU32(bad.data() + at) == 7u && bad[at + 4] == 5 && bad[at + 5] == 0) {
            PutU16At(bad, at + 4, 2000);
            bFound = true;
        }
    ASSERT_TRUE(bFound);
    ResealSavedGame(bad);
    std::string why;
    EXPECT_EQ(Restore(bad, &why), 0);
    EXPECT_NE(why.find("cursor"), std::string::npos) << why;
}

namespace {

// Player 1's design of a moving unarmed unit, "Mule" (the body of command 16).
DesignBytes MuleDesign()
{
    DesignBytes d{};
    const auto put = [&d](size_t at, int32_t v) {
        for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
    };
    put(0, 1);          // player
    put(12, 40);        // armour thickness
    put(16, 3);         // engine
    put(20, 0x408201);  // type code
    put(24, 5);         // chassis
    put(28, 1);         // armour
    put(32, 300);       // fuel
    d[36] = 5;          // built from parts
    put(44, 900);       // cost
    put(48, 700);       // hit points
    put(52, 22);        // speed
    put(56, 1000);      // weight
    std::memcpy(d.data() + 140, "Mule", 5);
    return d;
}

} // namespace

// A unit of a design added in the match: the design's unit record follows the level's in the
// file, so the unit's record index names it again after a load, and the file is written again
// byte for byte. A damaged design part is refused before any object is read.
TEST_F(SavedGameTest, AUnitOfADesignAddedInTheMatchComesBack)
{
    ASSERT_TRUE(AddDesignedUnitSpec(MuleDesign().data()));
    const int nMule = kSpecUnknown + 1;
    ASSERT_EQ(g_anUnitSpecCount[1], nMule + 1);
    CGameObject* pMule = Birth(1025, 1, nMule, 700.0f, 800.0f);
    ASSERT_NE(pMule, nullptr);
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    const std::vector<uint8_t> first = Save();

    ASSERT_EQ(Restore(first), 1);
    ASSERT_EQ(g_anUnitSpecCount[1], nMule + 1);
    EXPECT_EQ(g_anUnitSpecCount[0], kSpecUnknown + 1);
    EXPECT_STREQ(g_aUnitSpecs[1][nMule].pszName, "Mule");
    EXPECT_EQ(g_aUnitSpecs[1][nMule].nHitPoints, 700);
    EXPECT_EQ(g_aUnitSpecs[1][nMule].pDesign, &g_aDesignRecords[1][0]);
    ASSERT_NE(GetGameObject(1025), nullptr);
    EXPECT_EQ(GetGameObject(1025)->m_pSpec, &g_aUnitSpecs[1][nMule]);
    EXPECT_EQ(Save(), first);

    // Player 1's counts: records before his designs, designs; then the design record.
    const size_t atPlayer1 = DesignsOffset(first) + 8;
    ASSERT_EQ(GetU32(first.data() + atPlayer1), uint32_t(nMule));
    ASSERT_EQ(GetU32(first.data() + atPlayer1 + 4), 1u);
    const size_t atMule = atPlayer1 + 8;
    struct Case {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* pszReason;
    };
    const Case cases[] = {
        {"more designs than the table holds", [&](auto& b) { PutI32At(b, atPlayer1 + 4, kMaxUnitSpecs); }, "do not fit"},
        {"a negative design count", [&](auto& b) { PutI32At(b, atPlayer1 + 4, -1); }, "do not fit"},
        {"records before them past the table", [&](auto& b) { PutI32At(b, atPlayer1, kMaxUnitSpecs + 1); }, "do not fit"},
        {"a file that ends in a design", [&](auto& b) { b.resize(atMule + 100); }, "the file ends in"},
        {"another number of records before them", [&](auto& b) { PutI32At(b, atPlayer1, nMule - 1); }, "the level made"},
        {"a design of another player", [&](auto& b) { PutI32At(b, atMule, 0); }, "names another player"},
        {"a chassis past its table", [&](auto& b) { PutI32At(b, atMule + 24, kChassisRecords); }, "not a sound design"},
        {"a speed past its bound", [&](auto& b) { PutI32At(b, atMule + 52, kMaxDesignSpeed + 1); }, "not a sound design"},
        {"no hit points", [&](auto& b) { PutI32At(b, atMule + 48, 0); }, "not a sound design"},
        {"six weapons", [&](auto& b) { PutI32At(b, atMule + 40, 6); }, "not a sound design"},
        {"a name without its end", [&](auto& b) { std::fill(b.begin() + std::ptrdiff_t(atMule + 140),
                                                            b.begin() + std::ptrdiff_t(atMule + 204), 'x'); },
         "not a sound design"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = first;
        c.damage(bytes);
        ResealSavedGame(bytes);
        std::string why;
        EXPECT_EQ(Restore(bytes, &why), 0) << c.pszName;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
        EXPECT_NE(why.find("player 1"), std::string::npos) << c.pszName << ": " << why;
    }
}

// Damaged saved games are refused with a clear error. Damage that the CRC-32 finds (a
// flipped bit anywhere, a cut anywhere) is refused before anything is read, and the world
// the load was tried in stays as it was. Damage sealed with a fresh CRC-32 (a file made on
// purpose) is refused where it lies: an own record that makes a unit a gift of no player
// (the first owner past the players or below them), or of a player whose table has no such
// unit record, would build an object that a second read of the file refuses.
TEST_F(SavedGameTest, DamagedSavedGamesAreRefusedWithAClearError)
{
    ASSERT_TRUE(AddDesignedUnitSpec(MuleDesign().data()));
    const int nMule = kSpecUnknown + 1;
    ASSERT_NE(Birth(1, 0, kSpecArmed, 300.0f, 300.0f), nullptr);
    ASSERT_NE(Birth(1025, 1, nMule, 700.0f, 800.0f), nullptr);
    AddOffer(1.0f, 0.0f, 1, 2, 3);
    const std::vector<uint8_t> good = Save();

    // Where each object's own record keeps its gift flag and first owner: behind the object
    // record (52 bytes for these units) and the scene node's record.
    const auto ownRecordBase = [&](uint16_t oi) {
        size_t at = ObjectListOffset(good);
        for (;;) {
            const size_t atBase = at + 52 + MeasureNodeRecord(CRecordReader(good.data() + at + 52, good.size() - at - 52));
            const uint16_t oiHere = uint16_t(good[at + 4] | good[at + 5] << 8);
            if (oiHere == oi) return atBase;
            CGameObject* p = GetGameObject(oiHere);
            std::vector<uint8_t> own;
            p->Save(own);
            p->SaveRest(own);
            at += 52 + own.size();
        }
    };
    const size_t atMule = ownRecordBase(1025), atFirst = ownRecordBase(1);

    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        const char* pszReason;
    };
    std::vector<Case> found;
    for (size_t i = 0; i < 50; ++i) {
        std::vector<uint8_t> b = good;
        const size_t at = i * (good.size() - 1) / 49;
        b[at] ^= uint8_t(1u << (i % 8));
        found.push_back({"bit " + std::to_string(i % 8) + " of byte " + std::to_string(at) + " flipped", b, "CRC-32"});
    }
    for (size_t n : {good.size() - 1, good.size() - kSavedGameCrcBytes, good.size() / 2, kGameSetupSize + 8})
        found.push_back({"cut to " + std::to_string(n) + " bytes", {good.begin(), good.begin() + std::ptrdiff_t(n)}, "CRC-32"});
    found.push_back({"cut inside the set-up", {good.begin(), good.begin() + 100}, "shorter than a game set-up"});
    for (const Case& c : found) {
        std::string why;
        EXPECT_EQ(BeginSavedGameFromBytes(c.bytes.data(), c.bytes.size(), false, &why), 0) << c.name;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.name << ": " << why;
        ASSERT_EQ(Save(), good) << c.name << ": the world changed";
    }

    // Sealed again: the own record makes its unit a gift.
    struct Gift {
        const char* pszName;
        size_t atBase;
        int32_t nFirstOwner;
    };
    const Gift gifts[] = {
        {"a gift of first owner 4863", atFirst, 4863},
        {"a gift of first owner -55297", atFirst, -55297},
        // The Mule is player 1's design: player 0's table has no unit record of its index.
        {"a unit record index outside the first owner's table", atMule, 0},
    };
    for (const Gift& g : gifts) {
        std::vector<uint8_t> bytes = good;
        PutI32At(bytes, g.atBase + 68, 1);
        PutI32At(bytes, g.atBase + 72, g.nFirstOwner);
        ResealSavedGame(bytes);
        std::string why;
        EXPECT_EQ(Restore(bytes, &why), 0) << g.pszName;
        EXPECT_NE(why.find("its own record gives another"), std::string::npos) << g.pszName << ": " << why;
    }
}

// A saved game holds no number that is not finite: the CRC-32 does not find one the writer
// wrote (a file of a world that held one), so the reader refuses the whole file, with the
// reason, at every float the file holds. The world: an armed unit driving (its record, its path
// and the keys of its track), a vehicle, a computer player (its record's positions), an offer
// and the trade rates, the deposits' heights, the obstacle pass's working set. Each float is
// made NaN, +infinity or -infinity in turn and the file sealed again.
TEST_F(SavedGameTest, ANumberThatIsNotFiniteAnywhereRefusesTheFile)
{
    g_GameSetup.m_nComputers = 1;
    g_GameSetup.m_nHumans = 1;
    g_aPlayers[1].ResetForGame();
    g_aPlayers[1].StartGame(1);
    ASSERT_NE(g_aPlayers[1].m_pCompPlayer, nullptr);
    g_aPlayers[1].m_pCompPlayer->m_vBasePosition = Vec3(900.0f, 0.0f, 700.0f);
    CGameObject* pArmed = Birth(1, 0, kSpecArmed, 400.0f, 500.0f);
    ASSERT_NE(Birth(1025, 1, kSpecVehicle, 900.0f, 700.0f), nullptr);
    ASSERT_NE(pArmed, nullptr);
    CNavigator* pNav = GetNavigator(pArmed);
    ASSERT_NE(pNav, nullptr);
    // On its way: a step of its path and a track of three keys.
    const Vec3 vTo(700.0f, 0.0f, 900.0f);
    pNav->AddPathPoint(&vTo, 10.0f, 1);
    for (uint32_t t : {0u, 100u, 200u}) {
        const Vec3 vAt(400.0f + float(t), 0.0f, 500.0f + float(t));
        const CEuler eRot = pArmed->eRot;
        pNav->m_Spline.AddKey(t, &vAt, &eRot, -1);
    }
    pNav->m_Spline.Start(g_dwGameTime);
    AddOffer(1.5f, 0.0f, 10, 20, 30);

    std::vector<WrittenFloat> floats;
    std::vector<uint8_t> good;
    WrittenFloatsList() = &floats;
    WriteSavedGame(good);
    WrittenFloatsList() = nullptr;
    std::vector<size_t> offsets;
    for (const WrittenFloat& f : floats)
        if (f.pOut == &good) offsets.push_back(f.nAt);
    // The track of the driving unit has keys, each with its position and angles.
    ASSERT_GT(pNav->m_Spline.GetKeyCount(), 1);
    ASSERT_GT(offsets.size(), 200u);
    std::string why;
    ASSERT_EQ(Restore(good, &why), 1) << why;

    const uint32_t adwNotFinite[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u};
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::vector<uint8_t> bytes = good;
        for (int k = 0; k < 4; ++k) bytes[offsets[i] + size_t(k)] = uint8_t(adwNotFinite[i % 3] >> (8 * k));
        ResealSavedGame(bytes);
        ASSERT_EQ(Restore(bytes, &why), 0) << "the float at byte " << offsets[i];
        ASSERT_NE(why.find("not finite (NaN or infinite)"), std::string::npos) << offsets[i] << ": " << why;
    }
}

// Each kind of object writes a record of its own behind its object record: a world of one
// object of the kind, as it is born, restores, and every float the file holds, made NaN,
// +infinity or -infinity in turn, refuses the whole file with the reason (a reader that took
// one of its record's floats as it stood would restore the object with it).
TEST_F(SavedGameTest, ANumberThatIsNotFiniteInTheRecordOfAnyKindOfObjectRefusesTheFile)
{
    // The unit record's type code, the name, and the object's own type where it differs.
    struct Kind {
        uint32_t dwType;
        const char* pszName;
        uint32_t dwObjectType = 0;
    };
    const Kind kinds[] = {
        {0x201, "resource transporter"}, {0x202, "construction truck"},  {0x203, "repair vehicle"},
        {0x204, "fuel truck"},           {0x205, "mine layer"},          {0x206, "mine sweeper"},
        {0xA01, "armed vehicle"},        {0x100A04, "armed vehicle B"},  {0x80A01, "armed ship"},
        {0x80A02, "armed detector"},     {0x80202, "detector vehicle"},  {0x80201, "supply ship"},
        {0x81A01, "transport ship"},     {0x1A01, "ground transport"},   {0xCA01, "infantry"},
        {0x1CA01, "parachutist"},        {0x18A01, "aircraft"},          {0x18A05, "aircraft (extended)"},
        {0x19A01, "transport aircraft"}, {0x19A02, "para-drop plane"},   {0x408201, "burrower"},
        {0x80C201, "worker"},            {0x2000201, "land mine"},       {0x8801, "deployable unit", 0x801},
        {0x102, "recreation building"},  {0x20101, "extractor"},         {0x60101, "processing plant"},
        {0x60105, "oil refinery"},       {0x60106, "power station"},     {0x60107, "stock yard"},
        {0x60102, "vehicle factory"},    {0x60104, "shipyard"},          {0x60103, "airfield"},
        {0x200101, "tunnel entrance"},   {0x200102, "official entry door"},
    };
    const uint32_t adwNotFinite[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.pszName);
        ClearWorld();
        for (int p = 0; p < 2; ++p) g_aPlayers[p].ResetForGame();
        for (int p = 0; p < kMaxPlayers; ++p) g_aUnitSpecs[p][kSpecUnknown].nTypeCode = int32_t(kind.dwType);
        const ObjectBirthMessage msg = MakeBirthMessage(1, 0, kSpecUnknown, Vec3{400.0f, 0.0f, 500.0f}, 0.0f);
        CGameObject* pObject = (kind.dwType & 0x100) || kind.dwType == 0x8801 ? BirthStructure(&msg, 0) : BirthObject(&msg);
        ASSERT_NE(pObject, nullptr);
        ASSERT_EQ(pObject->Type, kind.dwObjectType ? kind.dwObjectType : kind.dwType);

        std::vector<WrittenFloat> floats;
        std::vector<uint8_t> good;
        WrittenFloatsList() = &floats;
        WriteSavedGame(good);
        WrittenFloatsList() = nullptr;
        std::string why;
        ASSERT_EQ(Restore(good, &why), 1) << why;
        int nDamaged = 0;
        for (const WrittenFloat& f : floats) {
            if (f.pOut != &good) continue;
            std::vector<uint8_t> bytes = good;
            for (int k = 0; k < 4; ++k) bytes[f.nAt + size_t(k)] = uint8_t(adwNotFinite[nDamaged % 3] >> (8 * k));
            ++nDamaged;
            ResealSavedGame(bytes);
            ASSERT_EQ(Restore(bytes, &why), 0) << "the float at byte " << f.nAt;
            ASSERT_NE(why.find("not finite (NaN or infinite)"), std::string::npos) << f.nAt << ": " << why;
        }
        EXPECT_GT(nDamaged, 200);
    }
}

// A saved game keeps the players' commands queued for the next slice and the computer
// players' orders waiting for it as they came. Each command type that carries floats, as its
// handler reads them (the points, offsets, rates, speeds and angles of its layout): a good
// one restores, queued and waiting alike, and is written again as it was read; each of its
// floats made NaN, +infinity or -infinity in turn refuses the whole file with the reason (it
// would have been refused only when it ran, slices later).
TEST_F(SavedGameTest, ANumberThatIsNotFiniteInAQueuedCommandRefusesTheFile)
{
    struct Count {
        int32_t nAt = -1;
        int32_t nBytes = 2;
        int32_t nValue = 0;
    };
    struct Case {
        int32_t nType;
        int32_t nSize;
        std::vector<int32_t> floats;   // the byte offsets of the floats it carries
        Count count;                   // an id count (one id 1 behind it) or an entry count
        int32_t nIds = -1;             // where that id stands
    };
    const Case cases[] = {
        {CMD_BIRTH_OBJECT, 52, {20, 24, 28, 32, 36, 40}, {}, -1},
        {CMD_BUY_RESOURCES, 70, {18, 22, 26, 30, 34, 38}, {}, -1},
        {CMD_SELL_RESOURCES, 70, {18, 22, 26, 30, 34, 38}, {}, -1},
        // Two followers: the point, then the offsets (x, z) behind room for 220 ids.
        {CMD_FOLLOW_FORMATION, 482, {12, 16, 20, 466, 470, 474, 478}, {24, 2, 2}, 26},
        {CMD_SET_SPEED_LIMIT, 20, {12}, {16, 2, 1}, 18},
        {CMD_MOVE_TO, 32, {12, 16, 20}, {28, 2, 1}, 30},
        {CMD_GOTO_OR_UNLOAD, 28, {12, 16, 20}, {24, 2, 1}, 26},
        {CMD_ADD_WAYPOINT, 32, {12, 16, 20}, {28, 2, 1}, 30},
        {CMD_PLAN_ROUTE, 100, {12, 16, 20, 92}, {96, 2, 1}, 98},
        {CMD_SLICE_TIMING, 16, {12}, {}, -1},
        // Flags 4 and 8: the camera's position and its height.
        {CMD_CAMERA_RECORD, 32, {16, 20, 24, 28}, {12, 4, 12}, -1},
        {CMD_BUY_UNIT, 68, {34, 38, 42}, {}, -1},
        {CMD_MINE_LAYER_PLACE, 28, {12, 16, 20}, {24, 2, 1}, 26},
        {CMD_BUY_UNIT_AI, 34, {18, 22, 26}, {}, -1},
        {CMD_ROTATE_BUILDING, 30, {14, 18, 22}, {}, -1},
        {CMD_TRUCK_ORDER, 42, {14, 18, 22, 26, 30, 34}, {}, -1},
        // Two units: their places behind room for 300 kinds.
        {CMD_INITIAL_UNITS, 4820, {1220, 1224, 1228, 1232, 1236, 1240}, {16, 4, 2}, -1},
        {CMD_GROUP_ORDER, 30, {16, 20, 24}, {12, 2, 1}, 28},
        {CMD_BUY_UNIT_B, 64, {24, 28, 32, 36, 40, 44, 48, 52, 56}, {}, -1},
        {CMD_AI_SET_DEFENCE_POSITION, 28, {16, 20, 24}, {}, -1},
        {CMD_AI_BIND_DEPOSIT, 26, {14, 18, 22}, {}, -1},
    };
    ASSERT_NE(Birth(1, 0, kSpecArmed, 400.0f, 500.0f), nullptr);
    const uint32_t adwNotFinite[] = {0x7FC00000u, 0x7F800000u, 0xFF800000u};
    int nDamaged = 0;
    for (const Case& c : cases) {
        std::vector<uint8_t> message(size_t(c.nSize), 0);
        PutI32At(message, 0, c.nType);
        PutI32At(message, 4, c.nSize);
        for (size_t i = 0; i < c.floats.size(); ++i) {
            const float f = 100.0f + float(i);
            uint32_t dw;
            std::memcpy(&dw, &f, 4);
            PutI32At(message, size_t(c.floats[i]), int32_t(dw));
        }
        if (c.count.nAt >= 0 && c.count.nBytes == 2) PutU16At(message, size_t(c.count.nAt), uint16_t(c.count.nValue));
        if (c.count.nAt >= 0 && c.count.nBytes == 4) PutI32At(message, size_t(c.count.nAt), c.count.nValue);
        if (c.nIds >= 0) PutU16At(message, size_t(c.nIds), 1);
        // Queued for the next slice; waiting, where the type is one a computer player's order runs.
        for (const bool bWaiting : {false, true}) {
            SCOPED_TRACE(std::to_string(c.nType) + (bWaiting ? " waiting" : " queued"));
            if (bWaiting && !IsRunnableComputerOrder(message)) continue;
            ResetLocalDelivery();
            ForgetWaitingComputerOrders();
            if (bWaiting)
                PutBackWaitingComputerOrders({message});
            else
                ASSERT_TRUE(AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(message.data()), message.size()));
            const std::vector<uint8_t> good = Save();
            std::string why;
            ASSERT_EQ(Restore(good, &why), 1) << why;
            ASSERT_EQ(bWaiting ? WaitingComputerOrders() : QueuedCommands(), std::vector<std::vector<uint8_t>>{message});
            EXPECT_EQ(Save(), good);
            const auto found = std::search(good.begin(), good.end(), message.begin(), message.end());
            ASSERT_NE(found, good.end());
            const size_t atMessage = size_t(found - good.begin());
            for (const int32_t nFloat : c.floats) {
                std::vector<uint8_t> bytes = good;
                PutI32At(bytes, atMessage + size_t(nFloat), int32_t(adwNotFinite[nDamaged++ % 3]));
                ResealSavedGame(bytes);
                ASSERT_EQ(Restore(bytes, &why), 0) << "the float at byte " << nFloat;
                EXPECT_NE(why.find("not finite (NaN or infinite)"), std::string::npos) << nFloat << ": " << why;
                EXPECT_NE(why.find(bWaiting ? "order waiting for the next slice" : "queued for the next slice"),
                          std::string::npos)
                    << nFloat << ": " << why;
            }
        }
    }
    ResetLocalDelivery();
    ForgetWaitingComputerOrders();
}

// A queued command comes from the file: one whose size does not fit its type, or whose count
// says more entries than it holds, is refused at the load with the reason, as is a bundle in
// the queue with such a command inside.
TEST_F(SavedGameTest, AQueuedCommandWhoseSizeDoesNotFitItsTypeRefusesTheFile)
{
    ASSERT_NE(Birth(1, 0, kSpecArmed, 400.0f, 500.0f), nullptr);
    // A move order of one unit, the tail of its id list written over by each case.
    std::vector<uint8_t> move(32, 0);
    PutI32At(move, 0, CMD_MOVE_TO);
    PutI32At(move, 4, 32);
    PutU16At(move, 28, 1);
    PutU16At(move, 30, 1);
    // Two followers: the point, their ids and their offsets.
    std::vector<uint8_t> follow(482, 0);
    PutI32At(follow, 0, CMD_FOLLOW_FORMATION);
    PutI32At(follow, 4, 482);
    PutU16At(follow, 24, 2);
    std::vector<uint8_t> units(4820, 0);
    PutI32At(units, 0, CMD_INITIAL_UNITS);
    PutI32At(units, 4, 4820);
    const auto bundleOf = [](const std::vector<uint8_t>& inner) {
        std::vector<uint8_t> bundle(24, 0);
        PutI32At(bundle, 0, CMD_SLICE_BUNDLE);
        PutI32At(bundle, 4, int32_t(24 + inner.size()));
        PutU16At(bundle, 16, 1);
        bundle.insert(bundle.end(), inner.begin(), inner.end());
        return bundle;
    };
    struct Case {
        const char* pszName;
        std::vector<uint8_t> message;
        std::function<void(std::vector<uint8_t>&)> damage;   // the saved command, in place
        const char* pszReason;
    };
    const Case cases[] = {
        {"a move order that counts two ids in room for one", move, [](auto& m) { PutU16At(m, 28, 2); }, "size"},
        {"a follow order of 2 that counts 9", follow, [](auto& m) { PutU16At(m, 24, 9); }, "past its size"},
        {"initial units of 2 that count 301", units, [](auto& m) { PutI32At(m, 16, 301); }, "past its size"},
        {"initial units that count -1", units, [](auto& m) { PutI32At(m, 16, -1); }, "negative"},
        {"a bundle whose move order counts two", bundleOf(move), [](auto& m) { PutU16At(m, 24 + 28, 2); }, "size"},
        {"a bundle that counts two messages", bundleOf(move), [](auto& m) { PutU16At(m, 16, 2); }, "past its end"},
    };
    for (const Case& c : cases) {
        ResetLocalDelivery();
        ASSERT_TRUE(AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(c.message.data()), c.message.size()))
            << c.pszName;
        const std::vector<uint8_t> good = Save();
        std::string why;
        ASSERT_EQ(Restore(good, &why), 1) << c.pszName << ": " << why;
        const auto found = std::search(good.begin(), good.end(), c.message.begin(), c.message.end());
        ASSERT_NE(found, good.end()) << c.pszName;
        std::vector<uint8_t> saved = c.message;
        c.damage(saved);
        std::vector<uint8_t> bytes = good;
        std::copy(saved.begin(), saved.end(), bytes.begin() + (found - good.begin()));
        ResealSavedGame(bytes);
        EXPECT_EQ(Restore(bytes, &why), 0) << c.pszName;
        EXPECT_NE(why.find("a command queued for the next slice is damaged"), std::string::npos) << c.pszName << ": " << why;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
    }
    ResetLocalDelivery();
}

// The file ends with the squares of the objects' children that are not their parents' (none
// in this world: the count 0 before the CRC-32). A count the file does not hold is refused
// with the reason. (The squares themselves: SavedGameScenario's seven computer players.)
TEST_F(SavedGameTest, AChildrensSquaresListThatIsNotThereIsRefused)
{
    ASSERT_NE(Birth(1, 0, kSpecArmed, 300.0f, 300.0f), nullptr);
    const std::vector<uint8_t> good = Save();
    const size_t atCount = good.size() - kSavedGameCrcBytes - 4;
    ASSERT_EQ(GetU32(good.data() + atCount), 0u);
    for (const int32_t n : {1, 0x7FFFFFFF, -1}) {
        std::vector<uint8_t> bytes = good;
        PutI32At(bytes, atCount, n);
        ResealSavedGame(bytes);
        std::string why;
        EXPECT_EQ(Restore(bytes, &why), 0) << n;
        EXPECT_NE(why.find("the children's squares"), std::string::npos) << n << ": " << why;
    }
}

// Files of the older versions still load. The version 4 file is one this program wrote of
// this world (an armed unit of player 0) when it wrote version 4, its records without the rest
// of the objects' state; a version 3 file is the version 4 file without the CRC-32, a version 2
// file the version 3 file without the designs. Saved again, each is the file of version 5 of
// the same world.
TEST_F(SavedGameTest, OlderFilesStillLoad)
{
    std::ifstream file(std::string(KV_MATCH_TEST_DIR) + "/savedgames/world-v4.sav", std::ios::binary);
    const std::vector<uint8_t> v4((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(v4.size(), kHeadBeforeGrid);
    ASSERT_EQ(GetU32(v4.data() + kGameSetupSize), 4u);
    // The same world, with the clock and the random state that file has.
    Birth(1, 0, kSpecArmed, 300.0f, 300.0f);
    g_dwSliceGameStart = GetU32(v4.data() + kGameSetupSize + 4);
    g_nAISlice = int32_t(GetU32(v4.data() + kGameSetupSize + 8)) + 1;
    g_nRandSeed = GetU32(v4.data() + kGameSetupSize + 12);
    // And the day it has: its light block is all zeros (the program kept no day then), a day
    // of no length, which a file saved again keeps.
    const std::vector<uint8_t> noDay(kLightStateBytes, 0);
    ASSERT_TRUE(g_DayCycle.ReadState(noDay.data(), noDay.size(), nullptr));
    const std::vector<uint8_t> v5 = Save();
    std::vector<uint8_t> v3(v4.begin(), v4.end() - std::ptrdiff_t(kSavedGameCrcBytes));
    PutI32At(v3, kGameSetupSize, 3);
    const size_t at = DesignsOffset(v3);
    std::vector<uint8_t> v2(v3.begin(), v3.begin() + std::ptrdiff_t(at));
    v2.insert(v2.end(), v3.begin() + std::ptrdiff_t(at + 8 * kMaxPlayers), v3.end());
    PutI32At(v2, kGameSetupSize, 2);
    for (const std::vector<uint8_t>* pOld : std::vector<const std::vector<uint8_t>*>{&v4, &v3, &v2}) {
        std::string why;
        ASSERT_EQ(Restore(*pOld, &why), 1) << why;
        ASSERT_NE(GetGameObject(1), nullptr);
        EXPECT_EQ(Save(), v5);
    }
}

// The game rules' state comes back: the players' state words, the phases passed, the hunt's
// schedule and target, the turn, the end countdown, the phase limits the match has moved and
// the flags with their holders and times (standing where the saved match had them, wherever
// the restored match put them). A hunt target or flag holder that is no player and flags
// that are not the match's are refused.
TEST_F(SavedGameTest, TheGameRulesStateComesBack)
{
    const auto makeFlags = [](uint32_t dwSeed) {
        g_WorldBounds[0] = g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = g_WorldBounds[3] = 3000.0f;
        std::vector<LndRouteNode> nodes;
        for (int i = 0; i < 40; ++i)
            nodes.push_back({i + 1, 0, 37.0f + float(i % 8) * 150.0f, 0.0f, 50.0f + float(i / 8) * 610.0f, 0, nullptr});
        g_pRouteGraph = new RouteGraph;
        g_pRouteGraph->Load(9, int(nodes.size()), nodes.data());
        SeedGameRand(dwSeed);
        g_GameRules.m_Settings.m_nStyle = 2;
        g_GameRules.m_Settings.m_nFlagNum = 2;
        g_GameRules.CreateFlags();
    };
    makeFlags(5);
    ASSERT_EQ(g_GameRules.m_apFlags.size(), 2u);
    CGameRules& r = g_GameRules;
    r.m_adwPlayerState[1] = PSTATE_ATTACK | PSTATE_SCOUTED;
    r.m_dwPassed = PHASE_HUNT_RUNNING | PHASE_TOTAL;
    r.m_dwWarned = PHASE_MINE;
    r.m_nHuntStart = 4;
    r.m_nHuntEnd = 5;
    r.m_nHunted = 1;
    r.m_nTurnPlayer = 1;
    r.m_nTurnDeadline = 250;
    r.m_nEndDeadline = 77;
    r.m_nNextSnapshotMinute = 3;
    r.m_Settings.m_nTimeTotal = 9;
    r.m_apFlags[1]->m_nHolder = 0;
    r.m_apFlags[1]->m_adwTimeHeld[0] = 4200;
    r.m_apFlags[1]->m_dwLastUpdate = 11700;
    const Vec3 vSecond = r.m_apFlags[1]->vPos;
    const std::vector<uint8_t> first = Save();

    const auto restore = [&](const std::vector<uint8_t>& bytes, std::string* pstrWhy) {
        ClearWorld();
        makeFlags(6);
        return BeginSavedGameFromBytes(bytes.data(), bytes.size(), false, pstrWhy);
    };
    std::string why;
    ASSERT_EQ(restore(first, &why), 1) << why;
    EXPECT_EQ(r.m_adwPlayerState[1], PSTATE_ATTACK | PSTATE_SCOUTED);
    EXPECT_EQ(r.m_dwPassed, PHASE_HUNT_RUNNING | PHASE_TOTAL);
    EXPECT_EQ(r.m_nHunted, 1);
    EXPECT_EQ(r.m_nHuntEnd, 5);
    EXPECT_EQ(r.m_nTurnPlayer, 1);
    EXPECT_EQ(r.m_nEndDeadline, 77);
    EXPECT_EQ(r.GetSettings().m_nTimeTotal, 9);
    ASSERT_EQ(r.m_apFlags.size(), 2u);
    EXPECT_EQ(r.m_apFlags[1]->m_nHolder, 0);
    EXPECT_EQ(r.m_apFlags[1]->m_adwTimeHeld[0], 4200u);
    EXPECT_EQ(r.m_apFlags[1]->m_dwLastUpdate, 11700u);
    EXPECT_EQ(r.m_apFlags[1]->vPos.x, vSecond.x);
    EXPECT_EQ(r.m_apFlags[1]->vPos.z, vSecond.z);
    EXPECT_EQ(r.m_apFlags[1]->m_wSquare, ComputeMapSquare(vSecond.x, vSecond.z));
    EXPECT_EQ(Save(), first);

    // The rules' state ends the file before the computer players' two shared draws, the counts
    // of the commands queued for the next slice, of the computer players' orders waiting for
    // it and of the children's squares (none of any) and the CRC-32: the flags' count, then
    // their 14 words each; before the count the five phase limits, and six words before those
    // the hunt's target.
    const size_t atFlags = first.size() - kSavedGameCrcBytes - 4 - 4 - 4 - 2 * 4 - 4 - 2 * 14 * 4;
    const size_t atHunted = atFlags - 5 * 4 - 6 * 4;
    ASSERT_EQ(GetU32(first.data() + atHunted), 1u);
    struct Case {
        const char* pszName;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* pszReason;
    };
    const Case cases[] = {
        {"a hunt target that is no player", [&](auto& b) { PutI32At(b, atHunted, 8); }, "hunt"},
        {"a flag holder that is no player", [&](auto& b) { PutI32At(b, atFlags + 4 + 14 * 4 + 12 * 4, 9); }, "flag"},
        {"another number of flags", [&](auto& b) { PutI32At(b, atFlags, 3); }, "flags"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = first;
        c.damage(bytes);
        ResealSavedGame(bytes);
        EXPECT_EQ(restore(bytes, &why), 0) << c.pszName;
        EXPECT_NE(why.find(c.pszReason), std::string::npos) << c.pszName << ": " << why;
    }
    ClearWorld();
}

TEST(SavedGameNames, OnlyPlainNamesMakeAPath)
{
    struct Case {
        const char* pszName;
        bool bPlain;
    };
    const Case cases[] = {
        {"battle", true}, {"", false}, {"../battle", false}, {"a/b", false}, {"a\\b", false}, {"c:battle", false},
        {"..", false},
    };
    for (const Case& c : cases) {
        std::string path;
        EXPECT_EQ(MakeSavedGamePath(c.pszName, &path), c.bPlain) << c.pszName;
        if (c.bPlain) {
            EXPECT_EQ(path.substr(path.size() - 10), "battle.sav");
        }
    }
}
