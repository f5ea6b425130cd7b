// The deployable unit: it holds its position, packs up one step a full slice into a
// construction truck that keeps the rounds of its guns and its share of hit points, is set
// up again with those rounds, and leaves the base plan (and the computer player's count)
// when it goes.
#include "../objects/ArmedTestWorld.h"

#include "Model.h"

#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
#include "objects/ArmedWeapons.h"
#include "objects/Attack.h"
#include "objects/ConstructionTruck.h"
#include "objects/ObjectRecord.h"
#include "objects/Vehicle.h"
#include "shell/Shell.h"
#include "units/DeployableUnit.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <memory>
#include <string>
#include <vector>

namespace {

// Drives a deployable unit through its whole round: born as a structure, packed up slice by slice
// into a construction truck, and set up again by that truck. The fixture supplies an armed world
// with one truck kind and one deployable kind for player 0, and its helpers birth units with
// chosen rounds and run the packing to its end. Cases in a loop share fixed ids and the global
// player state, so each one removes what it made before the next begins. The last tests save, load
// and damage the unit's record.
constexpr uint16_t kUnit = 40;

class DeployableTest : public ::testing::Test {
protected:
    // The world is a member, so it already stands when the kinds are added. The truck's 1000 and
    // the unit's 800 hit points are the figures the share of hit points is worked out from later.
    void SetUp() override
    {
        // The rounding mode belongs to the thread, not to the test: it is kept here and put back
        // in TearDown, or later tests would calculate under rounding toward zero.
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetHooks();
        m_nTruck = m_World.AddSpec(0, 0x202, 1000);
        m_nDeployable = m_World.AddSpec(0, 0x8801, 800);
        for (int p = 0; p < 2; ++p)
            g_aPlayers[p].ResetForGame();
    }
    // Runs before the members are destroyed, so the globals are reset while m_World still exists.
    void TearDown() override
    {
        ResetAllGlobals();
        ResetHooks();
        std::fesetround(m_nRounding);
    }
    static void ResetHooks()
    {
    }

    // A set-up unit of player 0 at (x, z) with an armed child per round count, each child's
    // first weapon holding that many rounds.
    CDeployableUnit* Unit(const std::vector<uint16_t>& rounds, float x = 300.0f, float z = 400.0f, uint16_t oi = kUnit)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, m_nDeployable, Vec3(x, 0.0f, z), 0.0f);
        // BirthStructure is needed here: BirthObject given the same message makes a construction
        // truck carrying the unit instead.
        CGameObject* pObject = BirthStructure(&msg, 0);
        CDeployableUnit* pUnit = AsDeployableUnit(pObject);
        if (!pUnit)
            return nullptr;
        m_World.m_Tile.Attach(pUnit, 0);
        // One turret child for each entry, so {12, 8} gives two guns and an empty list gives a
        // unit with no armed child.
        for (uint16_t n : rounds)
            ArmedTestWorld::AddWeapon(ArmedTestWorld::AttachTurret(pUnit, 0), n, 10, &m_Shell);
        return pUnit;
    }

    // Full slices until the unit has gone; the modes it went through.
    static std::vector<int32_t> PackUp(CDeployableUnit* pUnit)
    {
        std::vector<int32_t> modes;
        pUnit->StartPackUp();
        // The mode is noted before its slice runs, so a complete packing reads 1, 2, 3, 4, 5.
        // UpdateSlice returns 0 on the slice in which the unit goes, and pUnit is not to be used
        // after that. The bound of 20 ends the loop if the unit never goes.
        for (int n = 0; n < 20; ++n) {
            modes.push_back(pUnit->m_nPackUpMode);
            g_dwGameTime += 300;
            if (pUnit->UpdateSlice(1) == 0)
                break;
        }
        return modes;
    }
    static ConstructionTruck* TheTruck() { return g_aPlayers[0].GetFirstConstructionTruck(); }

    ArmedTestWorld m_World;
    ShellSpec m_Shell;
    MountRecord m_Mount;
    UnitPartRecord m_Part;
    int m_nTruck = 0;
    int m_nDeployable = 0;

private:
    int m_nRounding = 0;
};

TEST_F(DeployableTest, ItIsBornHoldingItsPosition)
{
    CDeployableUnit* pUnit = Unit({});
    ASSERT_NE(pUnit, nullptr);
    // The kind was added with type code 0x8801, but the object's Type lacks the 0x8000 bit.
    EXPECT_EQ(pUnit->Type, 0x801u);
    EXPECT_EQ(pUnit->m_nStance, STANCE_HOLD);
    EXPECT_EQ(pUnit->AM, ATTACK_MODE_ALL);
    EXPECT_EQ(pUnit->Defence.x, 300.0f);
    EXPECT_EQ(pUnit->Defence.z, 400.0f);
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_SET_UP);
    // A unit record of that type is never built directly: a truck carries it.
    const ObjectBirthMessage msg = MakeBirthMessage(41, 0, m_nDeployable, Vec3(10.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_NE(dynamic_cast<ConstructionTruck*>(BirthObject(&msg)), nullptr);
}

TEST_F(DeployableTest, PackingUpTakesOneStepAFullSliceAndASecondOrderDoesNotRestartIt)
{
    CDeployableUnit* pUnit = Unit({5});
    pUnit->SetRenderCallback();
    pUnit->StartPackUp();
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_COLLECT_ROUNDS);
    EXPECT_FALSE(pUnit->HasRenderCallback());
    EXPECT_EQ(pUnit->UpdateSlice(0), 1);   // not a full slice: no step
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_COLLECT_ROUNDS);
    // Two full slices take the mode from 1 to 3, the folding step, so a restart by the second
    // order would show as a fall back to 1.
    EXPECT_EQ(pUnit->UpdateSlice(1), 1);
    EXPECT_EQ(pUnit->UpdateSlice(1), 1);
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_FOLDING);
    pUnit->SetRenderCallback();
    pUnit->StartPackUp();
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_FOLDING);
    EXPECT_FALSE(pUnit->HasRenderCallback());   // cleared all the same
    // Set back by hand so that PackUp's own order starts the sequence from its first step; left at
    // folding, the list would begin with 3.
    pUnit->m_nPackUpMode = DEPLOY_SET_UP;
    EXPECT_EQ(PackUp(pUnit), (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(GetGameObject(kUnit), nullptr);
    ASSERT_NE(TheTruck(), nullptr);
}

TEST_F(DeployableTest, WhilePackingItNoLongerFights)
{
    CDeployableUnit* pUnit = Unit({5});
    // The time of the last merit calculation serves as the trace of fighting: a full slice at 5000
    // stamps it, and the slice at 10000, run while packing, must leave the old stamp.
    g_dwGameTime = 5000;
    pUnit->UpdateSlice(1);
    EXPECT_EQ(pUnit->m_dwLastTimeCalculatedMerit, 5000u);
    pUnit->StartPackUp();
    g_dwGameTime = 10000;
    pUnit->UpdateSlice(1);
    EXPECT_EQ(pUnit->m_dwLastTimeCalculatedMerit, 5000u);
}

TEST_F(DeployableTest, TheTruckKeepsTheRoundsAndTheShareOfHitPoints)
{
    // The truck gets the same share of its 1000 hit points as the unit has of its 800: 400 gives
    // 500, and 200 gives 250. Zero is the exception and gives the full 1000. The rounds are summed
    // over the guns, 12 + 8 = 20.
    struct Case {
        const char* what;
        std::vector<uint16_t> rounds;   // first weapon of each armed child
        uint32_t dwHitPoints;           // of 800
        int32_t nTruckAmmo;
        uint32_t dwTruckHitPoints;      // of 1000
    } const kCases[] = {
        {"two guns of 12 and 8", {12, 8}, 800, 20, 1000},
        {"half its hit points", {3}, 400, 3, 500},
        {"at 0 counts as whole", {3}, 0, 3, 1000},
        {"no armed child", {}, 200, 0, 250},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        CDeployableUnit* pUnit = Unit(c.rounds, 630.0f, 660.0f);
        pUnit->m_dwCurrentHitPoints = c.dwHitPoints;
        PackUp(pUnit);
        EXPECT_EQ(GetGameObject(kUnit), nullptr);
        ConstructionTruck* pTruck = TheTruck();
        ASSERT_NE(pTruck, nullptr);
        EXPECT_EQ(pTruck->m_pBuildingSpec, &g_aUnitSpecs[0][m_nDeployable]);
        EXPECT_EQ(pTruck->m_bBeenPacked, 1);
        EXPECT_EQ(pTruck->m_nAmmo, c.nTruckAmmo);
        EXPECT_EQ(pTruck->m_dwCurrentHitPoints, c.dwTruckHitPoints);
        EXPECT_EQ(pTruck->vWorldPos.x, 630.0f);
        EXPECT_EQ(pTruck->vWorldPos.z, 660.0f);
        // TheTruck returns the player's first truck, so one left over from this case would be
        // examined in the next.
        RemoveObjectById(pTruck->m_oi);
    }
}

TEST_F(DeployableTest, TheRoundsLeaveTheGunsAndTheGunsAreHidden)
{
    // A gun is stepped with its carrier while it packs: with rounds left it would fire on,
    // spending rounds the truck keeps as well.
    CDeployableUnit* pUnit = Unit({12, 8});
    CArmed* pFirst = pUnit->GetFirstArmedChild();
    ArmedTestWorld::AddWeapon(pFirst, 5, 10, &m_Shell);   // a second weapon: not kept
    pUnit->StartPackUp();
    pUnit->UpdateSlice(1);
    // The sum is 12 + 8; the 5 rounds of the second weapon would make it 25 if they were counted.
    EXPECT_EQ(pUnit->m_nAmmo, 20);
    int nGuns = 0;
    for (CArmed* c = pFirst; c; c = CArmed::GetNextArmedSibling(c), ++nGuns) {
        EXPECT_FALSE(c->IsVisible());
        EXPECT_TRUE(c->IsOutOfAmmo());
    }
    // Without this count the checks in the loop would also pass if the walk over the siblings
    // found one gun or none.
    EXPECT_EQ(nGuns, 2);
}

TEST_F(DeployableTest, ItFoldsOnTheTrucksModelOrWithoutATruckKindOnItsOwn)
{
    C3DModel own, truck, fold;
    g_aUnitSpecs[0][m_nDeployable].pModel = &own;
    // The folded model is chosen in order: the truck kind's second model, else its ordinary one,
    // else the unit's own. Type code 0x203 in the third case leaves the player without a 0x202
    // kind, so the models set in that record must not be used.
    struct Case {
        const char* what;
        int32_t nTruckType;
        C3DModel* pTruckFold;   // the truck kind's second model
        const C3DModel* pFolded;
        bool bTruck;
    } const kCases[] = {
        {"the truck's second model", 0x202, &fold, &fold, true},
        {"a truck kind without a second model", 0x202, nullptr, &truck, true},
        {"no truck kind", 0x203, &fold, &own, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // The one truck record is rewritten for each case, before the unit is born and starts to
        // pack.
        UnitSpec& t = g_aUnitSpecs[0][m_nTruck];
        t.nTypeCode = c.nTruckType;
        t.pModel = &truck;
        t.pConstructionModel = c.pTruckFold;
        CDeployableUnit* pUnit = Unit({4});
        ASSERT_EQ(pUnit->pModel, &own);
        pUnit->StartPackUp();
        pUnit->UpdateSlice(1);
        pUnit->UpdateSlice(1);
        EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_FOLDING);
        EXPECT_EQ(pUnit->pModel, c.pFolded);
        // Without a model controller the fold is over at once; without a truck kind no
        // truck comes, and the unit goes all the same.
        EXPECT_EQ(PackUp(pUnit), (std::vector<int32_t>{3, 4, 5}));
        EXPECT_EQ(GetGameObject(kUnit), nullptr);
        EXPECT_EQ(TheTruck() != nullptr, c.bTruck);
        if (TheTruck())
            RemoveObjectById(TheTruck()->m_oi);
    }
    // The models are locals of this test, while the records are global and are still there in
    // TearDown; the pointers have to go before the models do.
    g_aUnitSpecs[0][m_nTruck] = UnitSpec{};
    g_aUnitSpecs[0][m_nDeployable].pModel = nullptr;
}

TEST_F(DeployableTest, WithoutAFreeIndexTheUnitStillGoes)
{
    CDeployableUnit* pUnit = Unit({4});
    // Takes every free id of player 0 from 1 up, while the unit holds its own slot. The fillers
    // are born from the truck kind, yet the null from TheTruck below shows that they do not count
    // as construction trucks.
    for (int i = 1; i < kObjectIdsPerPlayer; ++i)
        if (!g_apObjects[i])
            m_World.Birth(0, m_nTruck, 0.0f, 0.0f, uint16_t(i));
    PackUp(pUnit);
    EXPECT_EQ(GetGameObject(kUnit), nullptr);
    EXPECT_EQ(TheTruck(), nullptr);
}

TEST_F(DeployableTest, TheTruckSetsItUpAgainWithItsRounds)
{
    // The unit record: one turret with one gun, empty.
    m_Part.nTurretCount = 1;
    m_Part.apMounts[0] = &m_Mount;
    UnitSpec& spec = g_aUnitSpecs[0][m_nDeployable];
    spec.nDesignKind = 5;
    spec.pPartRecord = &m_Part;
    spec.aWeaponSlots[0].apShells[0] = &m_Shell;
    spec.aWeaponSlots[0].nShells = 1;
    // Rounds come back only if the truck was packed from a unit: with the flag at 0 its 20 are
    // ignored and the gun stays empty. A weapon counts its rounds in 16 bits, so 70000 is held at
    // 65535; plain truncation would leave 4464.
    struct Case {
        int32_t bPacked;
        int32_t nAmmo;
        uint16_t nRounds;
    } const kCases[] = {{1, 20, 20}, {0, 20, 0}, {1, 70000, 65535}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nAmmo);
        const ObjectBirthMessage msg = MakeBirthMessage(50, 0, m_nDeployable, Vec3(500.0f, 0.0f, 500.0f), 0.0f);
        ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(BirthObject(&msg));
        ASSERT_NE(pTruck, nullptr);
        pTruck->m_bBeenPacked = c.bPacked;
        pTruck->m_nAmmo = c.nAmmo;
        // The id is copied first because the truck is gone once CreateBuilding succeeds, and
        // pTruck can no longer be read.
        const uint16_t oiTruck = pTruck->m_oi;
        ASSERT_TRUE(pTruck->CreateBuilding());
        EXPECT_EQ(GetGameObject(oiTruck), nullptr);
        // The new unit's id is not known here, so the ids of player 0 are searched for the first
        // deployable unit. This finds the right one only because each case removes its unit at the
        // end.
        CDeployableUnit* pUnit = nullptr;
        for (uint16_t oi = 1; oi < kObjectIdsPerPlayer && !pUnit; ++oi)
            pUnit = AsDeployableUnit(GetGameObject(oi));
        ASSERT_NE(pUnit, nullptr);
        EXPECT_EQ(pUnit->GetFirstArmedChild()->m_apWeapons[0]->m_nRounds, c.nRounds);
        RemoveObjectById(pUnit->m_oi);
    }
}

// The truck's unit, set up, is filed in its computer owner's ground pool; a human owner's, or
// any while the demonstration runs, is not.
TEST_F(DeployableTest, ASetUpUnitJoinsItsComputerOwnersPool)
{
    struct Case {
        const char* what;
        int32_t bComputer;
        int32_t bDemo;
        bool bFiled;
    } const kCases[] = {
        {"a human's", 0, 0, false},
        {"a computer's", 1, 0, true},
        {"a computer's in the demonstration", 1, 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // A computer player is attached in every case, the human one too, so the outcome hangs on
        // m_bComputer and the demonstration flag and not on a null pointer.
        auto pComputer = std::make_unique<CCompPlayer>(0);
        // The unit's kind is entered as a ground turret kind before the truck is born; the check
        // below looks for the unit's id in pool 0, where a negative Find means it is not filed.
        pComputer->m_anGroundTurretSpec[0] = m_nDeployable;
        g_aPlayers[0].m_pCompPlayer = pComputer.get();
        g_aPlayers[0].m_bComputer = c.bComputer;
        g_bDemoMode = c.bDemo;
        const ObjectBirthMessage msg = MakeBirthMessage(50, 0, m_nDeployable, Vec3(500.0f, 0.0f, 500.0f), 0.0f);
        ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(BirthObject(&msg));
        ASSERT_NE(pTruck, nullptr);
        ASSERT_TRUE(pTruck->CreateBuilding());
        CDeployableUnit* pUnit = nullptr;
        for (uint16_t oi = 1; oi < kObjectIdsPerPlayer && !pUnit; ++oi)
            pUnit = AsDeployableUnit(GetGameObject(oi));
        ASSERT_NE(pUnit, nullptr);
        EXPECT_EQ(pComputer->m_aPool[0].m_Members.Find(pUnit->m_oi) >= 0, c.bFiled);
        // The unit is removed while its player still has the computer player attached. The raw
        // pointer is then cleared, since pComputer frees the object at the end of the loop body.
        RemoveObjectById(pUnit->m_oi);
        g_aPlayers[0].m_pCompPlayer = nullptr;
        pComputer->FreeData();
    }
    g_bDemoMode = 0;
    g_aPlayers[0].m_bComputer = 0;
}

TEST_F(DeployableTest, CommandSeventeenPacksItUp)
{
    // Command 17 with one object: its id at +14 after a u16 count of 1 at +12.
    const auto haltWork = [](uint16_t oi) {
        // Sixteen bytes just hold the message: the last field, the object's id, takes bytes 14 and
        // 15.
        uint8_t ab[16] = {};
        WriteMessageI32(ab, 0, CMD_HALT_WORK);
        WriteMessageI32(ab, 4, int32_t(sizeof ab));
        WriteMessageU16(ab, 12, 1);
        WriteMessageU16(ab, 14, oi);
        OnCommandHaltWork(reinterpret_cast<const CGameMessage*>(ab));
    };
    CDeployableUnit* pUnit = Unit({});
    haltWork(pUnit->m_oi);
    EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_COLLECT_ROUNDS);
    // An object of another class with the same Type word is left alone.
    CGameObject* pOther = m_World.Birth(0, m_nTruck, 10.0f, 10.0f);
    pOther->Type = CDeployableUnit::kType;
    haltWork(pOther->m_oi);
    EXPECT_EQ(GetGameObject(pOther->m_oi), pOther);
}

TEST_F(DeployableTest, DestroyedItLeavesTheBasePlanAndTheComputerPlayersCount)
{
    struct Case {
        const char* what;
        bool bComputer;
        bool bReplay;
        bool bCounted;
    } const kCases[] = {
        {"a human's", false, false, false},
        {"a computer's", true, false, true},
        {"a computer's in a replay", true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        auto pComputer = std::make_unique<CCompPlayer>(0);
        // Starting from 1, a counted loss reads 0. The other two cases must leave the 1 although a
        // computer player is attached there as well.
        pComputer->m_nTurretsBought = 1;
        g_aPlayers[0].m_pCompPlayer = pComputer.get();
        g_aPlayers[0].m_bComputer = c.bComputer;
        g_bPlayingReplay = c.bReplay;
        CDeployableUnit* pUnit = Unit({});
        // The entry is handed to the base plan, and the test does not delete it.
        auto* pEntry = new CBasePlanEntry();
        pEntry->m_oi = kUnit;
        g_aPlayers[0].m_pBasePlan->AddBuilding(pEntry, 0);
        // Destroy marks the unit but leaves the object in place, so its State can still be read
        // below; RemoveObjectById then takes it out and frees kUnit for the next case.
        pUnit->Destroy();
        EXPECT_EQ(g_aPlayers[0].m_pBasePlan->FindEntryByObject(kUnit), nullptr);
        EXPECT_EQ(pComputer->m_nTurretsBought, c.bCounted ? 0 : 1);
        EXPECT_NE(pUnit->State & STATE_DESTROYED, 0u);
        RemoveObjectById(kUnit);
        g_aPlayers[0].m_pCompPlayer = nullptr;
    }
    g_bPlayingReplay = 0;
    g_aPlayers[0].m_bComputer = 0;
}

TEST_F(DeployableTest, RecordSavesLoadsAndSavesAgainTheSame)
{
    CDeployableUnit* pUnit = Unit({});
    // Folding and 17 rounds differ from what a fresh unit holds, so a field that LoadRecord
    // skipped would show in the copy.
    pUnit->m_nPackUpMode = DEPLOY_FOLDING;
    pUnit->m_nAmmo = 17;
    std::vector<uint8_t> first;
    pUnit->Save(first);
    pUnit->ComputeChecksum();
    const uint32_t dwChecksum = pUnit->Checksum;

    // Both units exist at once, so the copy needs an id of its own; it stands at the same place,
    // and the two saved records can be compared byte by byte.
    CDeployableUnit* pCopy = Unit({}, 300.0f, 400.0f, kUnit + 1);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(pCopy->m_nPackUpMode, DEPLOY_FOLDING);
    EXPECT_EQ(pCopy->m_nAmmo, 17);
    std::vector<uint8_t> second;
    pCopy->Save(second);
    EXPECT_EQ(first, second);
    // Both fields count in the checksum.
    pCopy->m_oi = pUnit->m_oi;
    pCopy->ComputeChecksum();
    EXPECT_EQ(pCopy->Checksum, dwChecksum);
    pCopy->m_nAmmo = 18;
    pCopy->ComputeChecksum();
    EXPECT_NE(pCopy->Checksum, dwChecksum);
    // The rounds are put right before the mode is changed, so each difference comes from one field
    // alone.
    pCopy->m_nAmmo = 17;
    pCopy->m_nPackUpMode = DEPLOY_FOLDED;
    pCopy->ComputeChecksum();
    EXPECT_NE(pCopy->Checksum, dwChecksum);
    // The copy sits in the table under kUnit + 1, so its own id is restored before TearDown clears
    // up.
    pCopy->m_oi = kUnit + 1;
}

TEST_F(DeployableTest, DamagedRecordsAreRefusedWithTheUnitUnchanged)
{
    CDeployableUnit* pUnit = Unit({});
    std::vector<uint8_t> good;
    pUnit->Save(good);
    // The unit's own fields are the last kRecordBytes of the record: the mode in the first four
    // bytes, the rounds in the four after them.
    const size_t nAt = good.size() - CDeployableUnit::kRecordBytes;
    // The first three cases put one value out of range in a record of full length; mode 6 is one
    // past the last step of packing. The two short ones carry valid values, so their length alone
    // must get them refused.
    struct Case {
        const char* what;
        int32_t nMode;
        int32_t nAmmo;
        size_t nCut;   // bytes cut off the end
    } const kCases[] = {
        {"mode 6", 6, 0, 0},
        {"negative mode", -1, 0, 0},
        {"negative rounds", 0, -5, 0},
        {"rounds cut off", 1, 3, 4},
        {"short by one byte", 1, 3, 1},
    };
    for (const Case& c : kCases) {
        std::vector<uint8_t> bad = good;
        // Both values are written low byte first, so -5 becomes FB FF FF FF.
        for (int i = 0; i < 4; ++i) {
            bad[nAt + size_t(i)] = uint8_t(uint32_t(c.nMode) >> (8 * i));
            bad[nAt + 4 + size_t(i)] = uint8_t(uint32_t(c.nAmmo) >> (8 * i));
        }
        bad.resize(bad.size() - c.nCut);
        // No case holds 9 rounds, so a 9 afterwards shows that nothing was stored, not even the
        // rounds read before a later check failed.
        pUnit->m_nAmmo = 9;
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pUnit->LoadRecord(in, 1)) << c.what;
        // A refused record also leaves the reader at its start, with no bytes used up.
        EXPECT_EQ(in.Offset(), 0u) << c.what;
        EXPECT_EQ(pUnit->m_nPackUpMode, DEPLOY_SET_UP) << c.what;
        EXPECT_EQ(pUnit->m_nAmmo, 9) << c.what;
    }
}

} // namespace
