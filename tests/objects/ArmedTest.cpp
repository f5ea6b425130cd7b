// The armed unit: birth defaults, turrets, the defence position, the saved record and the
// refusal of damaged records.
#include "ArmedTestWorld.h"
#include "RecordBytes.h"
#include "match/MapSquares.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The CArmed part of a whole record: everything after the moving unit's record.
size_t ArmedPartOffset(const CArmed& unit)
{
    std::vector<uint8_t> base;
    // The qualified call bypasses CArmed's own Save and writes the base class part alone, so its
    // length is where the armed part begins. Use the unit in the same state as when the full
    // record was saved.
    unit.CMoveable::Save(base);
    return base.size();
}

TEST(Armed, BirthDefaults)
{
    ArmedTestWorld world;
    // The clock is set before the birth because the unit copies it then, both as its creation time
    // and as the time of its first enemy refresh.
    g_dwGameTime = 4200;
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 450.0f, 750.0f);
    EXPECT_EQ(pUnit->foc, kNoObject);
    EXPECT_EQ(pUnit->NumEnemies, 0);
    // Goes through every slot and not just those below NumEnemies, so unused slots are known to
    // hold no object either.
    for (const EnemyInfo& e : pUnit->m_aEnemies)
        EXPECT_EQ(e.oi, kNoObject);
    EXPECT_EQ(pUnit->Defence.x, pUnit->vWorldPos.x);
    EXPECT_EQ(pUnit->Defence.z, pUnit->vWorldPos.z);
    EXPECT_EQ(pUnit->Defence.x, 450.0f);
    EXPECT_EQ(pUnit->reacttime, 4200u);
    EXPECT_EQ(pUnit->m_time_created, 4200u);
    const uint32_t prefs[5] = {0xAA00, 0x800, 0x100, 0x200, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pUnit->m_aTargetPrefs[i], prefs[i]) << i;
    EXPECT_EQ(pUnit->m_fShotSpeed, 1.0f);
    EXPECT_EQ(pUnit->m_aAirTargets[0], 0u);
    ArmedTestWorld::Delete(pUnit);
}

TEST(Armed, DueForAFullUpdateWhenItsEnemyListIsNextRefreshed)
{
    ArmedTestWorld world;
    g_dwGameTime = 4200;
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 450.0f, 750.0f);
    pUnit->reacttime = 6000;
    // The limit is inclusive: with reacttime at 6000 the unit is not due at 5999 but is at 6000,
    // and it stays due at 6300 until the refresh moves the time on.
    struct Case {
        uint32_t dwNow;
        bool bDue;
    } cases[] = {{5999, false}, {6000, true}, {6300, true}};
    for (const Case& c : cases) {
        g_dwGameTime = c.dwNow;
        EXPECT_EQ(IsObjectDue(pUnit), c.bDue) << c.dwNow;
    }
}

TEST(Armed, TurretsWithoutBirthMessage)
{
    struct Case {
        int kind;
        uint32_t type;
        uint32_t firstAirTarget;
    };
    // All start from type 0x801. Kind 2 adds the bit 0x8000 and gives 0x8801, kind 4 is the one
    // with an air target, and 0x10007 comes out the same as kind 7.
    const Case cases[] = {
        {7, 0x801, 0}, {1, 0x801, 0}, {8, 0x801, 0}, {4, 0x801, 0x10200}, {2, 0x8801, 0}, {0x10007, 0x801, 0},
    };
    for (const Case& c : cases) {
        ArmedTestWorld world;
        UnitSpec spec;
        spec.nTypeCode = 0x801;
        // A turret is built here without a birth message, so the constructor has to take
        // everything from the specification and the kind. Declared after the world, it is also
        // destroyed before it.
        CArmed turret(nullptr, &spec, c.kind);
        EXPECT_EQ(turret.Type, c.type) << c.kind;
        EXPECT_TRUE(turret.HasNavigator()) << c.kind;
        EXPECT_EQ(turret.m_aAirTargets[0], c.firstAirTarget) << c.kind;
    }
}

TEST(Armed, DefencePositionKeptOnTheWayToAStockYard)
{
    ArmedTestWorld world;
    CArmed* pCarrier = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    CArmed* pTurret = ArmedTestWorld::AttachTurret(pCarrier, 7);
    ASSERT_EQ(pCarrier->GetFirstArmedChild(), pTurret);
    EXPECT_EQ(pTurret->GetArmedParent(), pCarrier);

    const Vec3 vFirst(10.0f, 0.0f, 20.0f);
    // The carrier hands its position on to its turret, which is why the turret's z is checked and
    // not the carrier's.
    pCarrier->SetDefencePosition(&vFirst);
    EXPECT_EQ(pTurret->Defence.z, 20.0f);

    // In this state a new defence position is refused as a whole: the carrier keeps x = 10, and
    // the 500 does not reach the turret either.
    pCarrier->m_nAttackState = 1;
    const Vec3 vSecond(500.0f, 0.0f, 600.0f);
    pCarrier->SetDefencePosition(&vSecond);
    EXPECT_EQ(pCarrier->Defence.x, 10.0f);
    EXPECT_EQ(pTurret->Defence.x, 10.0f);
    ArmedTestWorld::Delete(pCarrier);  // deletes the turret with it
}

TEST(Armed, RecordWithoutEnemiesHasNoListBytes)
{
    ArmedTestWorld world;
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    pUnit->merit = 1234.5f;
    pUnit->why = 7;
    std::vector<uint8_t> record;
    pUnit->Save(record);
    const size_t nPart = ArmedPartOffset(*pUnit);
    ASSERT_EQ(record.size() - nPart, size_t(CArmed::RECORD_FIXED_BYTES));
    // Without weapons the merit lies 84 bytes into the armed part. Each weapon moves it on by 4
    // bytes, so the test with two weapons finds it at 92.
    EXPECT_EQ(GetF32(record.data() + nPart + 84), 1234.5f);

    // Loading it back leaves the list and why as they are.
    CArmed* pOther = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    // Both values differ from anything the record could bring (the saved unit's why was 7), so a
    // load that touched them would show.
    pOther->why = 3;
    pOther->m_aEnemies[0].oi = 77;
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(pOther->LoadRecord(in, 1));
    // Nothing may be left over: a reader that stops early would hand the remaining bytes to
    // whatever is read next.
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(pOther->why, 3);
    EXPECT_EQ(pOther->m_aEnemies[0].oi, 77);
    EXPECT_EQ(pOther->merit, 1234.5f);
    ArmedTestWorld::Delete(pUnit);
    ArmedTestWorld::Delete(pOther);
}

TEST(Armed, RecordCarriesRoundsAndCapacitiesPerWeapon)
{
    ArmedTestWorld world;
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    ArmedTestWorld::AddWeapon(pUnit, 0, 20, nullptr);
    ArmedTestWorld::AddWeapon(pUnit, 0xFFFF, 0xFFFF, nullptr);
    pUnit->merit = 321.0f;
    std::vector<uint8_t> record;
    pUnit->Save(record);
    const size_t nPart = ArmedPartOffset(*pUnit);
    // Two weapons add 8 bytes, 4 for each: its rounds and its capacity, 16 bits apiece.
    ASSERT_EQ(record.size() - nPart, size_t(CArmed::RECORD_FIXED_BYTES + 8));
    const uint8_t* p = record.data() + nPart;
    EXPECT_EQ(GetF32(p + 92), 321.0f);
    // Rounds are in the low half and capacity in the high half. 0 rounds of 20 give 0x00140000,
    // and the second weapon, with 0xFFFF in both halves, gives all bits set.
    EXPECT_EQ(GetU32(p + 30), 20u << 16);
    EXPECT_EQ(GetU32(p + 34), 0xFFFFFFFFu);

    // The weapons of the unit that reads it take the rounds over.
    CArmed* pCopy = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    // The reading unit has its own weapons before the load, and the record fills them in order.
    // They start at 7 of 7 so that values taken over can be told from old ones.
    CWeapon* pFirst = ArmedTestWorld::AddWeapon(pCopy, 7, 7, nullptr);
    CWeapon* pSecond = ArmedTestWorld::AddWeapon(pCopy, 7, 7, nullptr);
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(pFirst->m_nRounds, 0);
    EXPECT_EQ(pFirst->m_nMaxRounds, 20);
    EXPECT_EQ(pSecond->m_nRounds, 0xFFFF);
    EXPECT_EQ(pCopy->merit, 321.0f);
    ArmedTestWorld::Delete(pUnit);
    ArmedTestWorld::Delete(pCopy);
}

// A unit without turrets takes its rounds from the birth message. One born without any (a
// level's or a match file's own unit) starts empty but keeps the magazine of its kind, so
// that a service can fill it; with unlimited ammunition every weapon is full and endless.
TEST(Armed, UnturretedWeaponsKeepTheKindsMagazineWhenBornEmpty)
{
    // Zero rounds at birth give 0 of the 16 set in the specification. Any other number becomes
    // both rounds and capacity, as with 5 of 5, and play style 0 overrides both with 0xFFFF.
    const struct Case {
        const char* what;
        int nPlayStyle;
        int32_t nExtra;
        uint16_t nRounds, nMaxRounds;
    } cases[] = {
        {"born empty", 1, 0, 0, 16},
        {"born with rounds", 1, 5, 5, 5},
        {"born by a factory", 1, 2000, 2000, 2000},
        {"unlimited ammunition", 0, 0, 0xFFFF, 0xFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArmedTestWorld world;
        // The rules are global, so the settings are saved before the play style is changed and put
        // back after each case.
        const CGameSettings saved = g_GameRules.GetSettings();
        CGameSettings settings = saved;
        settings.m_nPlayStyle = c.nPlayStyle;
        g_GameRules.SetSettings(settings);
        ShellSpec shell;
        shell.nTypeCode = 0x604;
        const int nSpec = world.AddSpec(0, kArmedVehicle, 100);
        // A reference into the global table, not a copy: the slot and the ammunition set below
        // have to be in place when the constructor reads the specification.
        UnitSpec& spec = g_aUnitSpecs[0][nSpec];
        spec.nMountCount = 1;
        spec.aWeaponSlots[0].apShells[0] = &shell;
        spec.aWeaponSlots[0].nShells = 1;
        spec.anAmmunition[0] = 16;
        ObjectBirthMessage msg = MakeBirthMessage(600, 0, nSpec, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        msg.nExtra = c.nExtra;
        // Built directly from the message and not with BirthArmed, so that the number of rounds in
        // nExtra can be set for each case.
        auto* pUnit = new CArmed(&msg, &spec, 0);
        ASSERT_EQ(pUnit->m_nWeapons, 1);
        EXPECT_EQ(pUnit->m_apWeapons[0]->m_nRounds, c.nRounds);
        EXPECT_EQ(pUnit->m_apWeapons[0]->m_nMaxRounds, c.nMaxRounds);
        delete pUnit;
        g_GameRules.SetSettings(saved);
    }
}

// A unit with a full record: two listed enemies, the current one the second.
CArmed* UnitWithList(ArmedTestWorld& world)
{
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    pUnit->reacttime = 9000;
    pUnit->foc = 1030;
    pUnit->AM = 2;
    pUnit->m_nStance = 1;
    pUnit->m_nAttackState = 4;
    pUnit->m_TargetInfo.XZ = 55.5f;
    pUnit->m_TargetInfo.f = 3;
    pUnit->NumEnemies = 2;
    // Index 1 is the enemy 1030, the same object as foc. The two entries have different whys, 3
    // and 1, so a load that takes why from the wrong slot is noticed.
    pUnit->CurrEnemy = 1;
    pUnit->m_aEnemies[0].oi = 1029;
    pUnit->m_aEnemies[0].why = 3;
    pUnit->m_aEnemies[1].oi = 1030;
    pUnit->m_aEnemies[1].why = 1;
    // Fractions such as -0.25 and 55.5 are exact in binary, so they can be compared for equality
    // after the round trip.
    pUnit->m_aEnemies[1].ti.A = -0.25f;
    pUnit->m_aEnemies[1].ti.cff = 0;
    pUnit->merit = 780.0f;
    pUnit->enemy_dammage = 300;
    pUnit->num_friendly_kills = 1;
    pUnit->m_num_shots_fired = 12;
    return pUnit;
}

TEST(Armed, RecordSavesLoadsAndSavesAgainTheSame)
{
    ArmedTestWorld world;
    CArmed* pUnit = UnitWithList(world);
    std::vector<uint8_t> first;
    pUnit->Save(first);
    const size_t nPart = ArmedPartOffset(*pUnit);
    // The list adds a block of fixed size, whether it holds one enemy or two.
    ASSERT_EQ(first.size() - nPart, size_t(CArmed::RECORD_FIXED_BYTES + CArmed::RECORD_LIST_BYTES));

    CArmed* pCopy = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(pCopy->why, 1);  // the why of the current entry
    EXPECT_EQ(pCopy->m_aEnemies[1].ti.A, -0.25f);
    EXPECT_EQ(pCopy->foc, 1030);
    EXPECT_EQ(pCopy->m_num_shots_fired, 12);
    std::vector<uint8_t> second;
    pCopy->Save(second);
    // Comparing the bytes of both records covers fields that are not checked one by one: a value
    // lost in loading would give a different second record.
    EXPECT_EQ(first, second);
    ArmedTestWorld::Delete(pUnit);
    ArmedTestWorld::Delete(pCopy);
}

TEST(Armed, DamagedRecordsAreRefusedWithTheUnitUnchanged)
{
    ArmedTestWorld world;
    CArmed* pUnit = UnitWithList(world);
    std::vector<uint8_t> good;
    pUnit->Save(good);
    const size_t nPart = ArmedPartOffset(*pUnit);
    // The count follows the 30 leading bytes and the target record, with the current index 4 bytes
    // after it. This holds for a unit without weapons; their entries would come in between.
    const size_t nCounts = nPart + 30 + TargetInfo::RECORD_BYTES;

    struct Case {
        const char* what;
        int32_t nEnemies;
        int32_t nCurrent;
        size_t nCut;  // bytes cut off the end
    };
    // The first six damage the count or the index in a record of full length, and the last three
    // shorten it with valid numbers. The last cut leaves 40 bytes of the armed part, which ends 10
    // bytes into the target record.
    const Case cases[] = {
        {"negative count", -1, 0, 0},
        {"four entries", 4, 0, 0},
        {"huge count", 0x7FFFFFFF, 0, 0},
        {"current beyond the four slots", 2, 4, 0},
        {"huge current", 1, 0x40000000, 0},
        {"negative current", 2, -1, 0},
        {"short by one byte", 2, 1, 1},
        {"list cut off", 2, 1, 40},
        {"cut inside the target record", 2, 1, good.size() - nPart - 40},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i) {
            // Writes both numbers byte by byte, lowest first: a count of 4 becomes 04 00 00 00,
            // and -1 becomes four bytes of FF.
            bad[nCounts + i] = uint8_t(uint32_t(c.nEnemies) >> (8 * i));
            bad[nCounts + 4 + i] = uint8_t(uint32_t(c.nCurrent) >> (8 * i));
        }
        // Cut after the numbers are written, since a shortened record may no longer reach as far
        // as their place.
        bad.resize(bad.size() - c.nCut);
        CArmed* pTarget = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
        // A value that the record does not hold (its foc is 1030), so a load that fills in fields
        // before it finds the damage is caught.
        pTarget->foc = 42;
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pTarget->LoadRecord(in, 1)) << c.what;
        // A refused record also leaves the reader where it began, not somewhere inside the damaged
        // data.
        EXPECT_EQ(in.Offset(), 0u) << c.what;
        EXPECT_EQ(pTarget->foc, 42) << c.what;
        EXPECT_EQ(pTarget->NumEnemies, 0) << c.what;
        ArmedTestWorld::Delete(pTarget);
    }
    ArmedTestWorld::Delete(pUnit);
}

TEST(Armed, CurrentEntryMayLagBehindTheCount)
{
    // Forgetting the focus drops the last entry and leaves CurrEnemy where it was: such a
    // record still loads, and why is the why of that slot.
    ArmedTestWorld world;
    CArmed* pUnit = UnitWithList(world);
    pUnit->NumEnemies = 1;
    // The index equals the count here, so a check of index against count would wrongly refuse the
    // record. The limit is the four slots.
    pUnit->CurrEnemy = 1;
    std::vector<uint8_t> record;
    pUnit->Save(record);
    CArmed* pCopy = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(pCopy->NumEnemies, 1);
    EXPECT_EQ(pCopy->CurrEnemy, 1);
    // The why comes from slot 1 although the count is 1; slot 0 would have given 3. Slots beyond
    // the count must therefore be saved and loaded too.
    EXPECT_EQ(pCopy->why, 1);
    ArmedTestWorld::Delete(pUnit);
    ArmedTestWorld::Delete(pCopy);
}

TEST(Armed, ChecksumFollowsTheFightingState)
{
    ArmedTestWorld world;
    CArmed* pUnit = world.BirthArmed(0, kArmedVehicle, 100.0f, 100.0f);
    pUnit->ComputeChecksum();
    const uint32_t dwBefore = pUnit->Checksum;
    pUnit->Defence.y = 99.0f;  // heights do not count
    pUnit->ComputeChecksum();
    // An equal result also shows that each call computes the sum afresh and does not add to the
    // value of the call before.
    EXPECT_EQ(pUnit->Checksum, dwBefore);
    pUnit->foc = 5;
    pUnit->ComputeChecksum();
    EXPECT_NE(pUnit->Checksum, dwBefore);
    ArmedTestWorld::Delete(pUnit);
}

}  // namespace
