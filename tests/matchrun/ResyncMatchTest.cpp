// The resynchronisation of a network match in one process: the runner's loopback of two human
// seats plays the corpus's fight (shells in the air from the first seconds), and after a slice
// that took object checksums this machine gets a resynchronisation dump (57) from the game
// host, as a guest does, and applies it. An object changed on this machine alone before the
// dump is repaired by it: its checksum is the undisturbed run's again, and the rest of the match
// is the undisturbed run's (which applied the same dump), slice by slice. Also: the host's
// comparison of the object checksum tables, a damaged dump refused with the world left as it
// was, and the clean-up of the tenth resynchronisation. The corpus's "resync", whose guest's
// machine drifts by the script: the host's own comparison finds it and repairs it, and the
// recording holds the repair in its slice.
#include "MatchRun.h"

#include "ai/AIEnemy.h"
#include "ai/AITask.h"
#include "ai/CompPlayer.h"
#include "landscape/Decorations.h"
#include "lobby/Packers.h"
#include "match/GameMessage.h"
#include "match/GameRand.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObservedChecksums.h"
#include "match/Player.h"
#include "match/Replay.h"
#include "match/ResyncDump.h"
#include "match/SavedGame.h"
#include "match/Slices.h"
#include "net/GameTransport.h"
#include "net/HostChange.h"
#include "net/NetSeams.h"
#include "net/Resync.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"
#include "units/Projectile.h"

#include "RecordBytes.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A slice that takes object checksums (every sixth in a network game); the slice after it.
constexpr int32_t kResyncSlice = 24;
// Seat 1's heavy tank, which this machine's change hits.
constexpr uint16_t kDivergedObject = 1030;
// Seat 0's tank far behind the armies, and one of seat 1's light tanks.
constexpr uint16_t kOtherObject = 8;
constexpr uint16_t kThirdObject = 1025;
constexpr uint32_t kGameTime = 12000;
// In a restore entry's object record: the owner after the unit record index and the index.
constexpr size_t kRecordOwnerOffset = 6;

MatchFile FightMatch()
{
    MatchFile match;
    std::string error;
    EXPECT_TRUE(ReadMatchFile(std::string(KV_CORPUS_DIR) + "/fight.match", &match, &error)) << error;
    return match;
}

RunResult RunFight(const std::function<void(int32_t)>& afterSlice)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    EXPECT_NE(pszGame, nullptr);
    RunnerOptions options;
    options.strSourceFolder = pszGame ? pszGame : "";
    options.dwGameTime = kGameTime;
    options.afterSlice = [&afterSlice](int32_t nSlice, const std::function<void()>&) { afterSlice(nSlice); };
    RunResult result = RunMatch(FightMatch(), options, nullptr);
    EXPECT_TRUE(result.strError.empty()) << result.strError;
    return result;
}

std::vector<uint8_t> Dump(const std::vector<uint16_t>& aDelete, const std::vector<uint16_t>& aResend)
{
    std::vector<uint8_t> dump;
    WriteResyncDump(dump, aDelete, aResend);
    return dump;
}

// Message 57 of a dump as the game host packs and sends it.
std::vector<uint8_t> ResyncMessage(const std::vector<uint8_t>& dump, int32_t dpidSender)
{
    std::vector<uint8_t> packed;
    const uint32_t dwWord = PackBlock(dump.data(), &packed, uint32_t(dump.size()), kPackCabinetFirst);
    EXPECT_NE(dwWord, 0u);
    std::vector<uint8_t> message(kResyncDataHeaderSize + packed.size(), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(message.data());
    pMessage->Init(CMD_RESYNC_DATA, int32_t(message.size()));
    pMessage->nSender = dpidSender;
    WriteMessageI32(message.data(), 12, int32_t(dwWord));
    std::memcpy(message.data() + kResyncDataHeaderSize, packed.data(), packed.size());
    return message;
}

// This machine applies a 57 as a guest does: the sender is the game host (seat 1's machine
// for the moment), the block is unpacked into "resync.dat" and the file applied.
void ApplyAsGuest(const std::vector<uint8_t>& dump)
{
    const int32_t dpidHost = g_dpidHost;
    g_dpidHost = g_dpidLocalPlayer + 1;
    const std::vector<uint8_t> message = ResyncMessage(dump, g_dpidHost);
    OnReceivedResyncData(reinterpret_cast<const CGameMessage*>(message.data()));
    g_dpidHost = dpidHost;
}

uint32_t Observed(uint16_t oi) { return g_apObjects[oi] ? ObservedChecksum(g_apObjects[oi]) : 0; }

std::map<uint16_t, uint32_t> WorldObjects()
{
    std::map<uint16_t, uint32_t> objects;
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (g_apObjects[oi]) objects[uint16_t(oi)] = ObservedChecksum(g_apObjects[oi]);
    return objects;
}

uint32_t StandingDecorations()
{
    std::vector<uint8_t> state;
    SaveDecorationState(state);
    return state.size() >= 4 ? GetU32(state.data()) : 0;
}

} // namespace

TEST(ResyncMatch, TheDumpRepairsAnObjectChangedOnOneMachineAndTheMatchGoesOnAsTheUndisturbedOne)
{
    uint32_t dwTrue = 0, dwChanged = 0, dwRepaired = 0;
    bool bShellsBefore = false, bShellsAfter = true;
    uint32_t dwSeedAfter = 0;
    int32_t nCountAfter = 0;
    const RunResult undisturbed = RunFight([&](int32_t nSlice) {
        if (nSlice != kResyncSlice) return;
        ASSERT_NE(g_apObjects[kDivergedObject], nullptr);
        dwTrue = Observed(kDivergedObject);
        bShellsBefore = !g_ProjectileList.empty();
        ApplyAsGuest(Dump({}, {kDivergedObject, kOtherObject}));
        bShellsAfter = !g_ProjectileList.empty();
        dwSeedAfter = g_nRandSeed;
        nCountAfter = g_nResyncCount;
    });
    ASSERT_FALSE(undisturbed.slices.empty());
    // The dump of an object that nobody changed gives it back as it was; every machine then
    // starts the generator afresh and lets go of the shells in the air.
    EXPECT_NE(dwTrue, 0u);
    EXPECT_TRUE(bShellsBefore);
    EXPECT_FALSE(bShellsAfter);
    EXPECT_EQ(dwSeedAfter, uint32_t(kResyncSeed));
    EXPECT_EQ(nCountAfter, 1);

    // The host's dump, written before this machine's change: the true state.
    const RunResult repaired = RunFight([&](int32_t nSlice) {
        if (nSlice != kResyncSlice) return;
        const std::vector<uint8_t> dump = Dump({}, {kDivergedObject, kOtherObject});
        g_apObjects[kDivergedObject]->ScaleHitPoints(0.5f);
        dwChanged = Observed(kDivergedObject);
        ApplyAsGuest(dump);
        dwRepaired = Observed(kDivergedObject);
    });
    EXPECT_NE(dwChanged, dwTrue);
    EXPECT_EQ(dwRepaired, dwTrue);
    EXPECT_EQ(CompareRuns(undisturbed, repaired), "");

    // A dump without the changed object leaves the change in the world: the runs part.
    const RunResult unrepaired = RunFight([&](int32_t nSlice) {
        if (nSlice != kResyncSlice) return;
        const std::vector<uint8_t> dump = Dump({}, {kOtherObject});
        g_apObjects[kDivergedObject]->ScaleHitPoints(0.5f);
        ApplyAsGuest(dump);
    });
    EXPECT_NE(CompareRuns(undisturbed, unrepaired), "");
}

TEST(ResyncMatch, TheHostComparesTheTablesAndListsWhatToDeleteAndResend)
{
    bool bRan = false;
    RunFight([&](int32_t nSlice) {
        if (nSlice == kResyncSlice + 1) {
            // A slice that took no checksums: whatever arrives is accepted.
            ResetResyncState();
            ObjectChecksumList table;
            table.nSlice = g_nAISlice + 7;
            EXPECT_TRUE(CompareObjectChecksums(&table, 1));
            return;
        }
        if (nSlice != kResyncSlice) return;
        bRan = true;
        ASSERT_TRUE(ChecksumsTaken());
        ASSERT_TRUE(IsGameHost());
        const ObjectChecksumList own = g_ObjectChecksums;
        ASSERT_GT(own.entries.size(), 6u);
        struct Case {
            const char* pszName;
            std::function<void(ObjectChecksumList&)> change;
            bool bAgrees;
            std::vector<uint16_t> deletes, resends;
        };
        const uint16_t oi3 = own.entries[3].nObject, oi5 = own.entries[5].nObject;
        const std::vector<Case> cases = {
            {"the same table", [](ObjectChecksumList&) {}, true, {}, {}},
            {"one checksum differs at position 5", [](ObjectChecksumList& t) { t.entries[5].nChecksum ^= 1; }, false,
             {}, {oi5}},
            {"a peer's object the host lacks, the host's the peer lacks",
             [](ObjectChecksumList& t) { t.entries[3] = {8000, t.entries[3].nChecksum + 1}; }, false, {8000}, {oi3}},
            {"one object fewer", [](ObjectChecksumList& t) { t.entries.erase(t.entries.begin() + 3); }, false, {},
             {oi3}},
        };
        for (const Case& c : cases) {
            ResetResyncState();
            for (CPlayer& p : g_aPlayers) p.m_bResyncPending = 0;
            ObjectChecksumList table = own;
            table.nSlice = g_nAISlice;
            c.change(table);
            EXPECT_EQ(CompareObjectChecksums(&table, 1), c.bAgrees) << c.pszName;
            EXPECT_EQ(g_ResyncDeleteList, c.deletes) << c.pszName;
            EXPECT_EQ(g_ResyncResendList, c.resends) << c.pszName;
            EXPECT_EQ(g_bResyncing, !c.bAgrees) << c.pszName;
            EXPECT_TRUE(g_bAllChecksumsIn) << c.pszName;
            EXPECT_TRUE(table.entries.empty()) << c.pszName;
        }
        // A table of another frame is no answer to this request.
        ResetResyncState();
        for (CPlayer& p : g_aPlayers) p.m_bResyncPending = 0;
        ObjectChecksumList late = own;
        late.nSlice = g_nAISlice - 1;
        EXPECT_FALSE(CompareObjectChecksums(&late, 1));
        EXPECT_FALSE(g_bResyncing);

        // Through the message: the table travels whole; a second one from the same player
        // is not looked at.
        std::vector<uint8_t> message = BuildObjectChecksums();
        ObjectChecksumList read;
        ASSERT_TRUE(ReadObjectChecksums(reinterpret_cast<const CGameMessage*>(message.data()), &read));
        EXPECT_EQ(read.entries.size(), own.entries.size());
        std::string why;
        reinterpret_cast<CGameMessage*>(message.data())->nSender = g_dpidLocalPlayer + 1;
        EXPECT_TRUE(CheckReceivedMessage(message.data(), message.size(), DPID(g_dpidLocalPlayer + 1), &why)) << why;
        WriteMessageI32(message.data(), kObjectChecksumsHeaderSize + 5 * kObjectChecksumEntryBytes + 2,
                        own.entries[5].nChecksum ^ 1);
        OnReceivedObjectChecksums(reinterpret_cast<const CGameMessage*>(message.data()));
        EXPECT_EQ(g_ResyncResendList, std::vector<uint16_t>{oi5});
        WriteMessageI32(message.data(), kObjectChecksumsHeaderSize + 3 * kObjectChecksumEntryBytes + 2,
                        own.entries[3].nChecksum ^ 1);
        OnReceivedObjectChecksums(reinterpret_cast<const CGameMessage*>(message.data()));
        EXPECT_EQ(g_ResyncResendList, std::vector<uint16_t>{oi5});
        // A count that does not explain the size is refused.
        WriteMessageU16(message.data(), 20, uint16_t(own.entries.size() + 1));
        EXPECT_FALSE(ReadObjectChecksums(reinterpret_cast<const CGameMessage*>(message.data()), &read));
        ResetResyncState();
        for (CPlayer& p : g_aPlayers) p.m_bResyncPending = 0;
    });
    EXPECT_TRUE(bRan);
}

TEST(ResyncMatch, ADamagedDumpIsRefusedWholeAndTheWorldStaysAsItWas)
{
    bool bRan = false;
    RunFight([&](int32_t nSlice) {
        if (nSlice != kResyncSlice) return;
        bRan = true;
        const std::vector<uint8_t> good = Dump({kThirdObject}, {kDivergedObject, kOtherObject});
        // Offsets: the delete count and index, the restore count, the first entry's index.
        const size_t atRestoreCount = 4 + 2, atFirstEntry = atRestoreCount + 4;
        std::vector<uint8_t> twice = Dump({}, {kDivergedObject, kDivergedObject});
        // Found before anything changed, or found in the links, when the objects taken out
        // are put back as they were written, with what referred to them (a target, an enemy
        // list), which let go of them when they were taken out.
        struct Case {
            const char* pszName;
            std::function<void(std::vector<uint8_t>&)> damage;
        };
        const std::vector<Case> cases = {
            {"a delete count above the table", [](std::vector<uint8_t>& d) { std::memcpy(d.data(), "\x01\x20\x00\x00", 4); }},
            {"a delete count past the end", [](std::vector<uint8_t>& d) { d.resize(5); }},
            {"a record naming another owner",
             [&](std::vector<uint8_t>& d) { d[atFirstEntry + 2 + kRecordOwnerOffset] = 9; }},
            {"a negative restore count",
             [&](std::vector<uint8_t>& d) { std::memcpy(d.data() + atRestoreCount, "\xff\xff\xff\xff", 4); }},
            {"an entry whose index is not its record's",
             [&](std::vector<uint8_t>& d) { d[atFirstEntry] ^= 1; }},
            {"cut 200 bytes short", [&](std::vector<uint8_t>& d) { d.resize(d.size() - 200); }},
            {"a link entry naming another object",
             [&](std::vector<uint8_t>& d) {
                 // The last link entry is the other object's: it names the changed one instead.
                 std::vector<uint8_t> link;
                 g_apObjects[kOtherObject]->WriteTunnelItemRef(link);
                 const size_t at = d.size() - link.size() - 2;
                 d[at] = uint8_t(kDivergedObject & 0xFF);
                 d[at + 1] = uint8_t(kDivergedObject >> 8);
             }},
            {"bytes after the last link", [](std::vector<uint8_t>& d) { d.push_back(0); }},
            {"an object restored twice", [&](std::vector<uint8_t>& d) { d = twice; }},
        };
        for (const Case& c : cases) {
            const std::map<uint16_t, uint32_t> before = WorldObjects();
            std::vector<uint8_t> damaged = good;
            c.damage(damaged);
            std::string why;
            EXPECT_FALSE(ApplyResyncDump(damaged.data(), damaged.size(), g_nLocalPlayer, &why)) << c.pszName;
            EXPECT_FALSE(why.empty()) << c.pszName;
            RebuildObjectChain();
            EXPECT_EQ(WorldObjects(), before) << c.pszName << ": " << why;
        }
        // The sound one is taken: the third object goes, the others stay as they were.
        const std::map<uint16_t, uint32_t> before = WorldObjects();
        std::string why;
        EXPECT_TRUE(ApplyResyncDump(good.data(), good.size(), g_nLocalPlayer, &why)) << why;
        RebuildObjectChain();
        const std::map<uint16_t, uint32_t> after = WorldObjects();
        EXPECT_EQ(after.count(kThirdObject), 0u);
        EXPECT_EQ(after.size(), before.size() - 1);
        EXPECT_EQ(after.at(kDivergedObject), before.at(kDivergedObject));
    });
    EXPECT_TRUE(bRan);
}

TEST(ResyncMatch, TheTenthResynchronisationAlsoClearsTheTreesAndNoOtherDoes)
{
    std::vector<uint32_t> standing;
    std::vector<int32_t> counts;
    RunFight([&](int32_t nSlice) {
        if (nSlice < kResyncSlice || nSlice > kResyncSlice + 2) return;
        // The 11th, the 9th, then the 10th of the match.
        const int32_t anBefore[3] = {10, 8, 9};
        g_nResyncCount = anBefore[nSlice - kResyncSlice];
        standing.push_back(StandingDecorations());
        ApplyAsGuest(Dump({}, {kOtherObject}));
        counts.push_back(g_nResyncCount);
        standing.push_back(StandingDecorations());
    });
    ASSERT_EQ(standing.size(), 6u);
    EXPECT_EQ(counts, (std::vector<int32_t>{11, 9, 10}));
    EXPECT_GT(standing[0], 0u);
    EXPECT_EQ(standing[1], standing[0]);
    EXPECT_EQ(standing[3], standing[2]);
    EXPECT_LT(standing[5], standing[4]);
}

namespace {

// The slice length announcements and resynchronisations a recording takes, by the slice that
// runs them (a network game's records stand one slice later).
struct HostRecord {
    int32_t nSlice = 0;
    int32_t nType = 0;
    int32_t anWords[2] = {};
};

class CHostRecords : public CReplayRecordWatcher {
public:
    CHostRecords() { SetReplayRecordWatcher(this); }
    ~CHostRecords() override { SetReplayRecordWatcher(nullptr); }
    void OnRecord(int32_t nSlice, const CGameMessage* pMessage) override
    {
        if (pMessage->nType != CMD_SET_SLICE_LENGTH && pMessage->nType != CMD_RESYNC_DATA) return;
        HostRecord r;
        r.nSlice = nSlice - 1;
        r.nType = pMessage->nType;
        if (pMessage->nType == CMD_SET_SLICE_LENGTH && pMessage->nSize >= 20)
            r.anWords[0] = ReadMessageI32(pMessage, 12), r.anWords[1] = ReadMessageI32(pMessage, 16);
        records.push_back(r);
    }
    std::vector<HostRecord> records;
};

RunResult RunCorpusResync(bool bDrifts, std::vector<int32_t>* pCounts)
{
    MatchFile match;
    std::string error;
    EXPECT_TRUE(ReadMatchFile(std::string(KV_CORPUS_DIR) + "/resync.match", &match, &error)) << error;
    if (!bDrifts)
        match.script.erase(std::remove_if(match.script.begin(), match.script.end(),
                                          [](const ScriptCommand& c) { return c.bDrift; }),
                           match.script.end());
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    RunnerOptions options;
    options.strSourceFolder = pszGame ? pszGame : "";
    options.dwGameTime = 15000;
    options.afterSlice = [pCounts](int32_t, const std::function<void()>&) {
        if (pCounts) pCounts->push_back(g_nResyncCount);
    };
    RunResult result = RunMatch(match, options, nullptr);
    EXPECT_TRUE(result.strError.empty()) << result.strError;
    return result;
}

} // namespace

TEST(ResyncMatch, TheCorpusGuestsDriftIsFoundRepairedAndRecordedInItsSlice)
{
    std::vector<int32_t> counts;
    RunResult drifted;
    std::vector<HostRecord> records;
    {
        CHostRecords watcher;
        drifted = RunCorpusResync(true, &counts);
        records = watcher.records;
    }
    const RunResult undisturbed = RunCorpusResync(false, nullptr);
    ASSERT_EQ(drifted.slices.size(), 50u);
    ASSERT_EQ(undisturbed.slices.size(), 50u);
    // The host announces 300 ms slices reviewed every 10 in the first slice; slice 12, the first
    // to take object checksums after the drift before slice 10, finds it and the repair runs
    // before slice 13; the drift before slice 40 is found by slice 42 and repaired before 43.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].nType, CMD_SET_SLICE_LENGTH);
    EXPECT_EQ(records[0].nSlice, 0);
    EXPECT_EQ(records[0].anWords[0], 300);
    EXPECT_EQ(records[0].anWords[1], 10);
    EXPECT_EQ(records[1].nType, CMD_RESYNC_DATA);
    EXPECT_EQ(records[1].nSlice, 13);
    EXPECT_EQ(records[2].nType, CMD_RESYNC_DATA);
    EXPECT_EQ(records[2].nSlice, 43);
    // The count after each slice: the repaired machine agrees, nothing else is repaired.
    ASSERT_EQ(counts.size(), 50u);
    EXPECT_EQ(counts[12], 0);
    EXPECT_EQ(counts[13], 1);
    EXPECT_EQ(counts[42], 1);
    EXPECT_EQ(counts[43], 2);
    EXPECT_EQ(counts.back(), 2);
    // A drift changes nothing of the host's world; the repair starts the generator afresh and
    // lets go of the shells in the air, so the match goes on otherwise from slice 13.
    for (size_t i = 0; i <= 12; ++i) EXPECT_EQ(drifted.slices[i].dwChecksum, undisturbed.slices[i].dwChecksum) << i;
    EXPECT_NE(drifted.slices[13].dwChecksum, undisturbed.slices[13].dwChecksum);
}

namespace {

// The corpus's designs: player 0's first Raider (object 4), a designed unit, drives off from its
// door; in slice 152 its turret still stands on the square it gave it before (6), the unit on
// another (11), as a unit gives its children its square only when it updates them.
constexpr int32_t kTurretSlice = 152;
constexpr uint16_t kDesignsRaider = 4;

// The designs to slice nLastSlice, with a call after every slice.
RunResult RunDesignsTo(int32_t nLastSlice, const std::function<void(int32_t)>& afterSlice)
{
    MatchFile match;
    std::string error;
    EXPECT_TRUE(ReadMatchFile(std::string(KV_CORPUS_DIR) + "/designs.match", &match, &error)) << error;
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(300);
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    RunnerOptions options;
    options.strSourceFolder = pszGame ? pszGame : "";
    options.dwGameTime = 300 * nLastSlice;
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>&) { afterSlice(nSlice); };
    RunResult result = RunMatch(match, options, nullptr);
    EXPECT_TRUE(result.strError.empty()) << result.strError;
    return result;
}

RunResult RunDesigns(const std::function<void()>& atTurretSlice)
{
    // Three minutes of play after the slice.
    return RunDesignsTo(kTurretSlice + 600, [&](int32_t nSlice) {
        if (nSlice == kTurretSlice) atTurretSlice();
    });
}

// The squares of the object's children, depth first.
std::vector<uint16_t> ChildSquares(uint16_t oi)
{
    std::vector<uint16_t> squares;
    std::vector<CGameObject*> open;
    if (g_apObjects[oi]) open.push_back(g_apObjects[oi]);
    while (!open.empty()) {
        CGameObject* p = open.back();
        open.pop_back();
        for (CGameObject* c = p->GetFirstGameObjectChild(); c; c = CGameObject::NextGameObjectSibling(c)) {
            squares.push_back(c->m_wSquare);
            open.push_back(c);
        }
    }
    return squares;
}

} // namespace

// A designed unit's turrets keep their own squares through a repair: a dump without their
// squares restored them on the unit's square, and the repair of any object gave every child in
// the world its parent's square (the turrets' next updates then parted from the undisturbed
// match's). Every run applies a dump in the same slice (each starts the generator afresh and
// lets go of the shells in the air); the undisturbed one restores nothing. After the dump every
// object, the Raider included, is the undisturbed run's, and the match plays on as it. (The
// computer player's first object is an armed vehicle the Raider has among its enemies: taking
// it out for its repair made the Raider and its turrets forget it. A restored object of this
// machine's player was shown with its world transform worked out again, and every object read
// counted as a birth in the birth phase.)
TEST(ResyncMatch, ADesignedUnitsTurretsKeepTheirSquaresThroughARepair)
{
    std::vector<uint16_t> trueSquares;
    uint16_t wUnitSquare = 0;
    std::map<uint16_t, uint32_t> trueWorld;
    const RunResult undisturbed = RunDesigns([&] {
        ASSERT_NE(g_apObjects[kDesignsRaider], nullptr);
        trueSquares = ChildSquares(kDesignsRaider);
        wUnitSquare = g_apObjects[kDesignsRaider]->m_wSquare;
        ApplyAsGuest(Dump({}, {}));
        trueWorld = WorldObjects();
    });
    ASSERT_FALSE(trueSquares.empty());
    ASSERT_NE(std::find_if(trueSquares.begin(), trueSquares.end(), [&](uint16_t w) { return w != wUnitSquare; }),
              trueSquares.end())
        << "no child of the Raider stands off its square in slice " << kTurretSlice;

    struct Case {
        const char* pszName;
        bool bRaider;     // the dump restores the Raider, else the computer player's first object
        bool bDisturb;    // this machine's Raider and its turrets changed before the dump came
    };
    const Case cases[] = {
        {"the Raider restored as it was", true, false},
        {"the Raider repaired", true, true},
        {"another object restored", false, false},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> after;
        std::map<uint16_t, uint32_t> world;
        const RunResult repaired = RunDesigns([&] {
            uint16_t oiRestored = kDesignsRaider;
            for (int oi = g_awObjectIdFirst[1]; !c.bRaider && oi < kMaxObjects; ++oi)
                if (g_apObjects[oi] && !IsProjectileType(g_apObjects[oi]->Type)) {
                    oiRestored = uint16_t(oi);
                    break;
                }
            ASSERT_TRUE(c.bRaider || oiRestored != kDesignsRaider) << c.pszName;
            const std::vector<uint8_t> dump = Dump({}, {oiRestored});
            if (c.bDisturb) {
                g_apObjects[kDesignsRaider]->ScaleHitPoints(0.5f);
                GiveChildrenTheirParentsSquares({g_apObjects[kDesignsRaider]});
            }
            ApplyAsGuest(dump);
            after = ChildSquares(kDesignsRaider);
            world = WorldObjects();
        });
        EXPECT_EQ(after, trueSquares) << c.pszName;
        EXPECT_EQ(world, trueWorld) << c.pszName;
        EXPECT_EQ(CompareRuns(undisturbed, repaired), "") << c.pszName;
    }
}

namespace {

// The computer players' hold on the objects, as text: every task of every player with its
// members in their order, and every object's slots: the task of its own player it serves in,
// and for each other player the target it is listed under, with that target's items in order.
std::vector<std::string> ComputerPlayersHold()
{
    std::vector<std::string> hold;
    for (int p = 0; p < kMaxPlayers; ++p)
        for (int i = 0; i < kAIMaxTasksPerPlayer; ++i) {
            const CAITask* pTask = g_aAITasks[p][i];
            if (!pTask) continue;
            std::string line = "task " + std::to_string(p) + "." + std::to_string(i) + ":";
            for (int m = 0; m < pTask->m_Members.m_nCount && m < kAIGroupCapacity; ++m)
                line += " " + std::to_string(pTask->m_Members.m_aoiMembers[m]);
            hold.push_back(line);
        }
    for (int oi = 0; oi < kMaxObjects; ++oi) {
        const CGameObject* pObject = g_apObjects[oi];
        if (!pObject) continue;
        for (int n = 0; n < kAIPlayerSlots; ++n) {
            CAITask* pSlot = pObject->m_apAITask[n];
            if (!pSlot) continue;
            std::string line = "object " + std::to_string(oi) + " slot " + std::to_string(n) + ": ";
            if (n == int(pObject->m_wPlayer)) {
                line += "task " + std::to_string(pSlot->m_nPlayer) + "." + std::to_string(pSlot->m_nTableIndex);
            } else {
                const CAITarget* pTarget = GetObjectTarget(pObject, n);
                line += "target of " + std::to_string(pTarget->m_nObserver) + " on " + std::to_string(pTarget->m_nEnemy) + ":";
                for (const CAITargetItem* pItem = pTarget->m_pFirstItem; pItem; pItem = pItem->m_pNext)
                    line += " " + std::to_string(pItem->m_oiObject);
            }
            hold.push_back(line);
        }
    }
    return hold;
}

size_t CountSlots(const std::vector<std::string>& hold)
{
    return size_t(std::count_if(hold.begin(), hold.end(), [](const std::string& s) { return s.rfind("object ", 0) == 0; }));
}

} // namespace

// A repair takes the objects of its dump out of the world and reads them back, and with them
// the objects whose taking out disturbed; a refused dump reads back what it took. An object
// taken out lets go of its computer players' slots (the task it serves in, the targets that list
// it), which the dump does not carry: read back in place, it held none, and the computer players
// of the repaired machine went on without it among their enemies until they spotted it again.
// Read back in place, each keeps the slots it held: the computer players' hold on the objects is
// the undisturbed run's, right after the repair and a minute later. (In the corpus's designs the
// computer player lists the human's four units under one target at the repair.)
TEST(ResyncMatch, ObjectsReadBackInPlaceKeepTheirComputerPlayersSlots)
{
    constexpr int32_t kLaterSlice = kTurretSlice + 200;
    auto run = [](const std::function<void()>& atTurretSlice, std::vector<std::string>* pAfter,
                  std::vector<std::string>* pLater) {
        return RunDesignsTo(kLaterSlice + 1, [&](int32_t nSlice) {
            if (nSlice == kTurretSlice) {
                atTurretSlice();
                *pAfter = ComputerPlayersHold();
            }
            if (nSlice == kLaterSlice) *pLater = ComputerPlayersHold();
        });
    };
    std::vector<std::string> trueAfter, trueLater;
    const RunResult undisturbed = run([] { ApplyAsGuest(Dump({}, {})); }, &trueAfter, &trueLater);
    // The computer player has units in its tasks, and sees the human's objects.
    ASSERT_GT(CountSlots(trueAfter), 0u);

    // The objects of the dump: the units in the computer player's tasks, the objects its
    // targets list (the human's, which hold a slot of the computer player), or both.
    enum Slots { kOwnTask = 1, kListed = 2 };
    struct Case {
        const char* pszName;
        int nSlots;
        bool bRefused;   // the dump ends after its records: refused once they were read
    };
    const Case cases[] = {
        {"the objects its targets list restored", kListed, false},
        {"those and the units in its tasks restored", kOwnTask | kListed, false},
        {"a dump of both refused after reading them", kOwnTask | kListed, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> after, later;
        const RunResult repaired = run(
            [&] {
                std::vector<uint16_t> aResend;
                size_t cbRecords = 8;
                for (int oi = 0; oi < kMaxObjects; ++oi) {
                    const CGameObject* p = g_apObjects[oi];
                    if (!p || IsProjectileType(p->Type)) continue;
                    int nSlots = 0;
                    for (int n = 0; n < kAIPlayerSlots; ++n)
                        if (p->m_apAITask[n] && n != int(p->m_wPlayer)) nSlots |= kListed;
                    for (int i = 0; i < kAIMaxTasksPerPlayer && p->m_wPlayer < kMaxPlayers; ++i)
                        if (const CAITask* pTask = g_aAITasks[p->m_wPlayer][i]; pTask && pTask->m_Members.Find(uint16_t(oi)) >= 0)
                            nSlots |= kOwnTask;
                    if (!(nSlots & c.nSlots)) continue;
                    aResend.push_back(uint16_t(oi));
                    std::vector<uint8_t> record;
                    WriteWholeObject(record, p);
                    cbRecords += 2 + record.size();
                }
                EXPECT_FALSE(aResend.empty()) << c.pszName;
                std::vector<uint8_t> dump = Dump({}, aResend);
                const size_t nBefore = WorldObjects().size();
                if (c.bRefused) {
                    // Refused in its first link entry, then the empty dump of the undisturbed run.
                    dump.resize(cbRecords);
                    std::string why;
                    EXPECT_FALSE(ApplyResyncDump(dump.data(), dump.size(), g_nLocalPlayer, &why)) << c.pszName;
                    EXPECT_NE(why.find("link entry 0"), std::string::npos) << c.pszName << ": " << why;
                    dump = Dump({}, {});
                }
                ApplyAsGuest(dump);
                EXPECT_EQ(WorldObjects().size(), nBefore) << c.pszName;
            },
            &after, &later);
        EXPECT_EQ(after, trueAfter) << c.pszName;
        EXPECT_EQ(later, trueLater) << c.pszName;
        EXPECT_EQ(CompareRuns(undisturbed, repaired), "") << c.pszName;
    }
}
