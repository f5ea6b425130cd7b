// Weapon set-up, ammunition counts, loading and paying for rounds, the searches for stock
// yards and the re-arming step inside one.
#include "../support/OneNodeRouteGraph.h"
#include "AttackTestWorld.h"
#include "match/CommandDispatch.h"
#include "match/Player.h"
#include "objects/ArmedWeapons.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Apart from the table of default figures, these tests birth an armed unit in a fresh world and
// read its weapons, masks and ranges directly, or put it inside a stock yard and drive the supply
// calls. Birth turns the shells of a spec's weapon slots into weapons, on the unit itself or on
// its turrets, and sets their rounds and capacity. Inside a yard, CountAffordableRounds draws on
// the yard's reserve, LoadRounds and Rearm fill the weapons in order, and RearmStep moves the
// attack state on. The yard searches are asked once a one-node route graph exists, and during the
// objects' update they answer from finds kept between calls.
constexpr int32_t kRearmTank = 0xAA01;

TEST(Rearm, RoundsFromTheBirthMessage)
{
    struct Case {
        int nRounds;
        uint16_t wRounds, wCapacity;
        int bOut, bFull;
    };
    // The birth count sets both the rounds and the capacity. A unit born with 0 is therefore out
    // of ammunition and full at once, since nothing is missing from a capacity of 0, and -1
    // becomes 0xFFFF in the 16-bit fields.
    const Case cases[] = {
        {0, 0, 0, 1, 1},            // no rounds: out from the start
        {-1, 0xFFFF, 0xFFFF, 0, 1}, // unlimited
        {7, 7, 7, 0, 1},
    };
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 100.0f, 100.0f, c.nRounds);
        ASSERT_EQ(p->m_nWeapons, 1);
        EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, c.wRounds) << c.nRounds;
        EXPECT_EQ(p->m_apWeapons[0]->m_nMaxRounds, c.wCapacity) << c.nRounds;
        EXPECT_EQ(p->IsOutOfAmmo(), c.bOut) << c.nRounds;
        EXPECT_EQ(p->HasFullAmmo(), c.bFull) << c.nRounds;
    }
}

TEST(Rearm, DefaultFiguresByType)
{
    struct Case {
        uint32_t dwType;
        float s;
        int32_t nReload, nRange, nFigure;
    };
    // The last figure grows with the scale s: types 0xCA01, 0xCA05 and 0xAA01 share a base of 150,
    // so 1.0 gives 150, 2.0 gives 300 and 1.9 gives 285. Reload and range of these rows are whole
    // figures of the type.
    const Case cases[] = {
        {0xCA01, 1.0f, 1700, 270, 150}, {0xCA05, 2.0f, 1700, 270, 300}, {0xCA02, 1.5f, 15000, 280, 78},
        {0xCA03, 1.0f, 2500, 150, 30},  {0xCA04, 1.0f, 2500, 330, 250}, {0xCA06, 3.0f, 15000, 450, 100},
        {0xAA01, 1.9f, 2500, 100, 285},
    };
    for (const Case& c : cases) {
        const DefaultWeaponFigures f = GetDefaultWeaponFigures(c.dwType, c.s);
        EXPECT_EQ(f.nReload, c.nReload) << std::hex << c.dwType;
        EXPECT_EQ(f.nRange, c.nRange) << std::hex << c.dwType;
        EXPECT_EQ(f.nProjectileFigure, c.nFigure) << std::hex << c.dwType;
    }
}

// The spec carries no part record, so the weapon's figures match the 0xCA04 row of the table
// above: reload 2500, range 330 and projectile figure 250, which arrives as the unit's shot speed.
// The unit's minimum range of 5 equals the weapon's aim tolerance.
TEST(Rearm, WeaponsWithoutPartRecordTakeTheDefaults)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, 0xCA04, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 3);
    const CWeapon* w = p->m_apWeapons[0];
    EXPECT_EQ(w->m_nRange, 330);
    EXPECT_EQ(w->m_dwReload, 2500u);
    EXPECT_EQ(w->m_dwReloadSpread, 400u);
    EXPECT_EQ(w->m_nAimTolerance, 5);
    EXPECT_EQ(p->m_usMaxRange, 330);
    EXPECT_EQ(p->m_usMinRange, 5);
    EXPECT_EQ(p->m_fShotSpeed, 250.0f);
    EXPECT_EQ(p->m_nWeapons, 1);
}

TEST(Rearm, MasksByWeaponKind)
{
    struct Case {
        int32_t nKind;
        uint32_t air0, air1, pref0, pref1;
    };
    // Kinds 0x60B and 0x60D have no air mask and carry 0x10200 as their preference instead. Only
    // 0x605 fills the second air word, and 0x60F keeps the common ground preference without any
    // air mask.
    const Case cases[] = {
        {0x601, 0x10200, 0, 0xAA00, 0x800}, {0x605, 0x1CA01, 0x10200, 0xAA00, 0x800},
        {0x608, 0x10200, 0, 0xAA00, 0x800}, {0x60A, 0x10200, 0, 0xAA00, 0x800},
        {0x60B, 0, 0, 0x10200, 0},          {0x60D, 0, 0, 0x10200, 0},
        {0x60F, 0, 0, 0xAA00, 0x800},
    };
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(c.nKind)});
        CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 1);
        EXPECT_EQ(p->m_aAirTargets[0], c.air0) << std::hex << c.nKind;
        EXPECT_EQ(p->m_aAirTargets[1], c.air1) << std::hex << c.nKind;
        EXPECT_EQ(p->m_aTargetPrefs[0], c.pref0) << std::hex << c.nKind;
        EXPECT_EQ(p->m_aTargetPrefs[1], c.pref1) << std::hex << c.nKind;
    }
}

TEST(Rearm, MoreThanFiveShellsKeepTheFirstFive)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
    // The slot claims nine shells while only entries 0 to 4 are filled, the first by AddArmedSpec
    // and the rest by the loop below. Birth has to stop at five weapons rather than trust the
    // count.
    g_aUnitSpecs[0][nSpec].aWeaponSlots[0].nShells = 9;
    for (int i = 1; i < 5; ++i)
        g_aUnitSpecs[0][nSpec].aWeaponSlots[0].apShells[i] = world.AddShell(0x601);
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 1);
    EXPECT_EQ(p->m_nWeapons, 5);
}

TEST(Rearm, ALaterMountReplacesTheWeaponsOfAnEarlierOne)
{
    // Two mounts without turrets: the second list remains; the first list's weapons are
    // freed (the sanitizer build would report them otherwise).
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601), world.AddShell(0x601)});
    UnitSpec& spec = g_aUnitSpecs[0][nSpec];
    // With a second mount but no part record there are no turrets to carry the weapons, so both
    // lists are meant for the unit itself and the later one has to displace the earlier.
    spec.nMountCount = 2;
    spec.aWeaponSlots[1].apShells[0] = world.AddShell(0x60F);
    spec.aWeaponSlots[1].nShells = 1;
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 4);
    ASSERT_EQ(p->m_nWeapons, 1);
    EXPECT_EQ(p->m_apWeapons[0]->m_pShellSpec->nTypeCode, 0x60F);
    // The first list had two weapons and the second has one, so entry 1 would still point at a
    // freed weapon if the replacement did not clear it.
    EXPECT_EQ(p->m_apWeapons[1], nullptr);
}

TEST(Rearm, TurretsMountedFromThePartRecord)
{
    AttackTestWorld world;
    MountRecord mounts[2];
    mounts[0].spec.nDamage = 1;
    mounts[0].spec.wRange = 300;
    mounts[0].spec.wAimTolerance = 40;
    mounts[0].nKind = 2;
    mounts[0].nSlotValue = 3;
    mounts[1].spec.nDamage = 1;
    mounts[1].spec.wRange = 120;
    mounts[1].spec.wAimTolerance = 15;
    mounts[1].nKind = 2;
    mounts[1].nSlotValue = 4;
    UnitPartRecord part;
    part.nTurretCount = 2;
    part.apMounts[0] = &mounts[0];
    part.apMounts[1] = &mounts[1];
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
    UnitSpec& spec = g_aUnitSpecs[0][nSpec];
    spec.nDesignKind = 5;
    spec.pPartRecord = &part;
    spec.aWeaponSlots[1].apShells[0] = world.AddShell(0x60B);
    spec.aWeaponSlots[1].nShells = 1;
    // The unit is born with 0 rounds below, yet its turrets hold 6 and 2: with turrets, the rounds
    // come from the spec's ammunition figures, one entry for each mount.
    spec.anAmmunition[0] = 6;
    spec.anAmmunition[1] = 2;
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 0);

    CArmed* t0 = p->GetFirstArmedChild();
    ASSERT_NE(t0, nullptr);
    CArmed* t1 = CArmed::GetNextArmedSibling(t0);
    ASSERT_NE(t1, nullptr);
    // The weapons belong to the turrets, so the carrier has none of its own and whoever wants its
    // rounds must go through the armed children.
    EXPECT_EQ(p->m_nWeapons, 0);
    EXPECT_EQ(t0->m_apWeapons[0]->m_nRounds, 6);
    EXPECT_EQ(t1->m_apWeapons[0]->m_nRounds, 2);
    EXPECT_EQ(t0->m_apWeapons[0]->m_nSlot, 3);
    // The second turret fires the 0x60B shell and so takes that kind's preference, while the first
    // keeps the one of 0x601. Masks are set for each turret apart, not once for the carrier.
    EXPECT_EQ(t1->m_aTargetPrefs[0], 0x10200u);
    EXPECT_EQ(t0->m_aTargetPrefs[0], 0xAA00u);
    // The carrier takes the smallest minimum and the largest maximum of its turrets.
    EXPECT_EQ(p->m_usMinRange, 15);
    EXPECT_EQ(p->m_usMaxRange, 300);
    EXPECT_EQ(mounts[0].nHitPoints, 100);
    EXPECT_EQ(p->GetFirepower(), 200);
    // The carrier has no weapon itself, but it still counts as supplied because its turrets hold
    // rounds.
    EXPECT_EQ(p->IsOutOfAmmo(), 0);
}

TEST(Rearm, LoadRoundsFillsInOrder)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601), world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 10);
    p->m_apWeapons[0]->m_nRounds = 8;  // missing 2
    p->m_apWeapons[1]->m_nRounds = 5;  // missing 5
    // The first weapon takes the 2 it misses, and the third round goes on to the second weapon,
    // raising it from 5 to 6.
    EXPECT_EQ(p->LoadRounds(3), 3);
    EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, 10);
    EXPECT_EQ(p->m_apWeapons[1]->m_nRounds, 6);
    EXPECT_EQ(p->LoadRounds(0), 0);
    // A negative count loads nothing and takes no rounds out of the weapons.
    EXPECT_EQ(p->LoadRounds(-4), 0);
    EXPECT_EQ(p->LoadRounds(100), 4);  // never above the capacity
    EXPECT_EQ(p->m_apWeapons[1]->m_nRounds, 10);
    p->m_apWeapons[0]->m_nRounds = 9;
    // Rearm answers with the cost of what it loaded, whereas LoadRounds answers with the number of
    // rounds. Five are offered here, but only one is missing.
    EXPECT_EQ(p->Rearm(5), 10);  // one round of cost 10
}

TEST(Rearm, AffordableRoundsCarryTheRemainderOver)
{
    struct Case {
        int32_t nStock;
        int nRounds;
        int32_t nLeft;
    };
    // 2 rounds missing at 10 ask for 20, 1 missing at 5 for 5. Of 15, the 20 asked take
    // all: one round at 10, and the 5 left over pay for the round at 5. Of 100, exactly
    // what the rounds cost is taken.
    const Case cases[] = {{15, 2, 0}, {100, 3, 75}, {0, 0, 0}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601, 10), world.AddShell(0x601, 5)});
        // Both weapons are born with a capacity of 4. Lowering m_nRounds afterwards creates the
        // shortage without touching that capacity.
        CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 4);
        p->m_apWeapons[0]->m_nRounds = 2;  // 2 missing at 10
        p->m_apWeapons[1]->m_nRounds = 3;  // 1 missing at 5
        CPlantVariant* pYard = world.AddStockYard(0, 50.0f, 50.0f, c.nStock);
        AttackTestWorld::PutInside(p, pYard);
        // This is no mere query: it takes the ammunition it counts out of the yard's reserve, as
        // the next line checks. Asking twice would therefore charge the yard twice.
        EXPECT_EQ(p->CountAffordableRounds(), c.nRounds) << c.nStock;
        EXPECT_EQ(pYard->GetInputReserve(kResourceAmmunition), c.nLeft) << c.nStock;
        // Without a container there is no reserve to draw on, so the answer is 0 although rounds
        // are still missing.
        p->m_oiContainedBy = kNoObject;
        EXPECT_EQ(p->CountAffordableRounds(), 0);
    }
}

TEST(Rearm, StockYardQueueLimits)
{
    struct Case {
        int nWaiting;
        bool bStockYard, bServiceYard;
    };
    // The two searches have different limits: a yard with 12 waiting is already too full for
    // FindNearestStockYard but still accepted by FindNearestServiceYard, which gives up at 13.
    const Case cases[] = {{11, true, true}, {12, false, true}, {13, false, false}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 0);
        CGameObject* pYard = world.AddStockYard(0, 200.0f, 0.0f, 100, c.nWaiting);
        BuildOneNodeRouteGraph(0.0f, 0.0f);
        const Vec3 from(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(FindNearestStockYard(&from, 0) == pYard->m_oi, c.bStockYard) << c.nWaiting;
        uint16_t oi = 0;
        float fCost = 0.0f;
        FindNearestServiceYard(p, 0, &from, &oi, &fCost, 1);
        EXPECT_EQ(oi == pYard->m_oi, c.bServiceYard) << c.nWaiting;
        // The cost of a find is here the straight distance of 200 from the start point. When no
        // yard qualifies, the cost is left at 100000000, so a caller comparing costs sees it as
        // worse than any real yard.
        EXPECT_EQ(fCost, c.bServiceYard ? 200.0f : 100000000.0f) << c.nWaiting;
    }
}

TEST(Rearm, SearchesPassOverEmptyAndFarYards)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 0);
    CGameObject* pEmpty = world.AddStockYard(0, 100.0f, 0.0f, 0);
    CGameObject* pFar = world.AddStockYard(0, 900.0f, 0.0f, 50);
    world.AddStockYard(1, 50.0f, 0.0f, 50);  // another player's
    BuildOneNodeRouteGraph(0.0f, 0.0f);
    const Vec3 from(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(FindNearestStockYard(&from, 0), pFar->m_oi);
    uint16_t oi = 0;
    float fCost = 0.0f;
    // The last argument decides about empty yards. With 1 the search passes the empty yard at 100
    // and goes on to the one at 900; with 0, below, the empty one is good enough.
    FindNearestServiceYard(p, 0, &from, &oi, &fCost, 1);
    EXPECT_EQ(oi, pFar->m_oi);
    FindNearestServiceYard(p, 0, &from, &oi, &fCost, 0);
    EXPECT_EQ(oi, pEmpty->m_oi);
    // The 7 is a marker no search would produce here, so finding it unchanged proves that the call
    // left the output alone.
    oi = 7;
    FindNearestServiceYard(nullptr, 0, &from, &oi, &fCost, 0);
    EXPECT_EQ(oi, 7);  // nothing written without a unit
}

// During the objects' update the searches keep the yards they found in the player's chain: each
// step asks, changes the chain or a yard and asks again inside the same update, then asks outside
// it, where the whole chain is walked. All must name the same yard.
TEST(Rearm, SearchesDuringTheObjectsUpdateFollowTheChain)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 0);
    BuildOneNodeRouteGraph(0.0f, 0.0f);
    const Vec3 from(0.0f, 0.0f, 0.0f);
    CGameObject* pFar = nullptr;
    CGameObject* pNear = nullptr;
    CGameObject* pOther = nullptr;
    // Both functions capture the yard pointers by reference, because the yards are born only as
    // the steps run. The expected yard must therefore be asked for after the change has been made.
    struct Step {
        const char* szWhat;
        std::function<void()> change;
        std::function<CGameObject*()> expected;
    };
    // The steps build on each other in one world. By the last one the near yard has left the chain
    // and the far one is destroyed, which leaves the yard taken over from player 1 as the only
    // candidate.
    const Step steps[] = {
        {"no yard", [] {}, [] { return nullptr; }},
        {"a yard born", [&] { pNear = world.AddStockYard(0, 300.0f, 0.0f, 50); }, [&] { return pNear; }},
        {"a farther one born", [&] { pFar = world.AddStockYard(0, 900.0f, 0.0f, 50); }, [&] { return pNear; }},
        {"another player's, nearer still", [&] { pOther = world.AddStockYard(1, 50.0f, 0.0f, 50); },
         [&] { return pNear; }},
        // Behind the chain's head: the head stays as it was.
        {"the nearer one leaves the chain (as its removal takes it out)",
         [&] { g_aPlayers[0].RemoveObject(pNear); }, [&] { return pFar; }},
        {"the far one destroyed", [&] { pFar->State |= STATE_DESTROYED; }, [] { return nullptr; }},
        {"the other player's yard changes owner",
         [&] {
             // The yard leaves player 1's chain while it still carries his number, and joins
             // player 0's only after m_wPlayer has changed, so chain and owner agree at each call.
             g_aPlayers[1].RemoveObject(pOther);
             pOther->m_wPlayer = 0;
             g_aPlayers[0].AddObject(pOther);
         },
         [&] { return pOther; }},
    };
    for (const Step& s : steps) {
        SetObjectsPhase(true);
        uint16_t oiBefore = 0;
        float fCost = 0.0f;
        // This search makes the update keep its finds before anything changes. Without it the
        // searches below would start afresh, and a stale find could not show.
        FindNearestServiceYard(p, 0, &from, &oiBefore, &fCost, 0);
        s.change();
        const CGameObject* pExpected = s.expected();
        const uint16_t oiExpected = pExpected ? pExpected->m_oi : kNoObject;
        // The searches after the change, in the same update as the one before it; the second
        // is answered from the same kept finds as the first.
        uint16_t aInside[2] = {};
        FindNearestServiceYard(p, 0, &from, &aInside[0], &fCost, 0);
        FindNearestServiceYard(p, 0, &from, &aInside[1], &fCost, 0);
        const uint16_t oiStock = FindNearestStockYard(&from, 0);
        // Ending the phase makes the next search walk the whole chain, which gives an answer
        // independent of the kept finds.
        SetObjectsPhase(false);
        uint16_t oiOutside = 0;
        FindNearestServiceYard(p, 0, &from, &oiOutside, &fCost, 0);
        EXPECT_EQ(aInside[0], oiExpected) << s.szWhat;
        EXPECT_EQ(aInside[1], oiExpected) << s.szWhat;
        EXPECT_EQ(oiStock, oiExpected) << s.szWhat;
        EXPECT_EQ(oiOutside, oiExpected) << s.szWhat;
    }
    g_aPlayers[0].AddObject(pNear);  // the world's end removes it
}

// A Type set by hand between two updates (as fixtures do) is seen by the next update's search.
TEST(Rearm, ANewUpdateSeesATypeSetBetweenUpdates)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 0);
    CGameObject* pYard = world.AddStockYard(0, 300.0f, 0.0f, 50);
    // A Type other than the stock yard's hides the yard, so the first update's search finds
    // nothing and writes kNoObject over the initial 0.
    pYard->Type = 0x100;
    BuildOneNodeRouteGraph(0.0f, 0.0f);
    const Vec3 from(0.0f, 0.0f, 0.0f);
    uint16_t oi = 0;
    float fCost = 0.0f;
    SetObjectsPhase(true);
    FindNearestServiceYard(p, 0, &from, &oi, &fCost, 0);
    SetObjectsPhase(false);
    EXPECT_EQ(oi, kNoObject);
    pYard->Type = TYPE_STOCK_YARD;
    // Type is a plain field, so writing it tells the search nothing. Only the start of a new
    // update makes it look at the yard again.
    SetObjectsPhase(true);
    FindNearestServiceYard(p, 0, &from, &oi, &fCost, 0);
    SetObjectsPhase(false);
    EXPECT_EQ(oi, pYard->m_oi);
}

TEST(Rearm, StepLoadsRepairsAndEndsWhenNothingIsTaken)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601, 10)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 5);
    p->m_apWeapons[0]->m_nRounds = 0;
    p->m_dwCurrentHitPoints = 40;
    p->State |= STATE_DAMAGE_SMOKE;
    // Five missing rounds at 10 would cost 50. The stock of 25 pays for two, and what is left is
    // below the price of a third.
    CPlantVariant* pYard = world.AddStockYard(0, 0.0f, 0.0f, 25);
    pYard->AddWaiting(p->m_oi);
    AttackTestWorld::PutInside(p, pYard);
    p->SetAttackState(ATTACK_IN_STOCK_YARD);

    p->RearmStep();
    EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, 2);
    // Repair is complete after a single step and also clears the smoke flag, however short the
    // ammunition was.
    EXPECT_EQ(p->m_dwCurrentHitPoints, p->m_dwMaxHitPoints);
    EXPECT_EQ(p->State & STATE_DAMAGE_SMOKE, 0u);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IN_STOCK_YARD);

    // Nothing more can be paid for: the step ends although the unit is not full.
    p->RearmStep();
    EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, 2);
    // The step ends on what it could take, not on the unit being full; otherwise a unit in an
    // exhausted yard would stay there for good. Ending also takes the unit off the yard's waiting
    // list.
    EXPECT_EQ(p->m_nAttackState, ATTACK_REARMED);
    EXPECT_TRUE(pYard->m_Waiting.empty());

    // The yard gone: back to idle.
    p->SetAttackState(ATTACK_IN_STOCK_YARD);
    // No object was born under this id, so the container can no longer be looked up. The step then
    // has to clear the stale id and return to idle by itself.
    p->m_oiContainedBy = 0x1234;
    p->RearmStep();
    EXPECT_EQ(p->m_oiContainedBy, kNoObject);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IDLE);
}

TEST(Rearm, FuelFromTheYard)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kRearmTank, {world.AddShell(0x601, 10)});
    CArmed* p = world.BirthUnit(0, nSpec, 0.0f, 0.0f, 5);
    // The yard has no ammunition and the unit is born with all its 5 rounds, so fuel is the only
    // thing the step below can take.
    CPlantVariant* pYard = world.AddStockYard(0, 0.0f, 0.0f, 0);
    pYard->SetInputReserve(kResourceFuel, 100);
    pYard->m_fWorkRate = 2.5f;
    AttackTestWorld::PutInside(p, pYard);
    p->m_fFuelGuzzled = 20.0f;
    EXPECT_EQ(p->TakeFuelFromContainer(), 7.0f);  // 3 x 2.5 truncated
    EXPECT_EQ(pYard->GetInputReserve(kResourceFuel), 93);
    pYard->m_fWorkRate = 0.0f;
    // A work rate of 0 would give 0 units, so the amount is raised to 1 and a slow yard still
    // refuels.
    EXPECT_EQ(p->TakeFuelFromContainer(), 1.0f);  // at least 1
    p->SetAttackState(ATTACK_IN_STOCK_YARD);
    p->RearmStep();
    // Taking fuel does not itself lower m_fFuelGuzzled: it is still 20 after the two direct calls.
    // The step takes 1 more and subtracts it, and having taken something it keeps the unit in the
    // yard.
    EXPECT_EQ(p->m_fFuelGuzzled, 19.0f);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IN_STOCK_YARD);
}

} // namespace
