// The attack behaviour: settings, starting and switching attacks, the steps of an
// engagement, ground attacks and the trips for ammunition.
#include "AttackTestWorld.h"
#include "match/GameRules.h"
#include "movement/Octagonal.h"

#include <gtest/gtest.h>

namespace {

// These tests put CArmed units into an AttackTestWorld, give them orders or call single steps of
// the attack behaviour, and read the outcome from the unit's fields: attack state, enemy list,
// focus id, reason, defence point and navigator. AttackObject fills the list and picks the focus,
// and the step methods then work on that entry, so tests of firing first order an attack and then
// write the target's geometry by hand into both the entry and m_TargetInfo. Game time, the AI
// slice and the play style are globals, set by the tests that depend on them.
constexpr int32_t kTank = 0xAA01;

// Copies the current settings, changes one field and writes the whole set back, so the other
// settings keep their values. The change is global; callers here make it after building their
// world and before giving the unit anything to do.
void SetPlayStyle(int nStyle)
{
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nPlayStyle = nStyle;
    g_GameRules.SetSettings(settings);
}

TEST(Attack, NamesOfModesAndStances)
{
    // Values outside the named range share the last id: mode -1 answers 989 just as mode 4 does,
    // and stance -2 below answers 993 just as stance 3 does.
    const std::pair<int, int> modes[] = {{0, 985}, {1, 986}, {2, 987}, {3, 988}, {4, 989}, {-1, 989}};
    for (auto [am, text] : modes)
        EXPECT_EQ(GetAttackModeTextId(am), text) << am;
    const std::pair<int, int> stances[] = {{0, 990}, {1, 991}, {2, 992}, {3, 993}, {-2, 993}};
    for (auto [s, text] : stances)
        EXPECT_EQ(GetStanceTextId(s), text) << s;
}

TEST(Attack, OwnIdDoesNothingAndALesserEnemyOnlyWaits)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    p->AttackObject(p->m_oi, WHY_ORDERED);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IDLE);
    EXPECT_EQ(p->NumEnemies, 0);

    CGameObject* a = world.BirthTarget(1, kTank, 560.0f, 500.0f);
    CGameObject* b = world.BirthTarget(1, kTank, 540.0f, 500.0f);
    p->AttackObject(a->m_oi, WHY_ORDERED);
    EXPECT_EQ(p->m_nAttackState, ATTACK_ENGAGING);
    EXPECT_EQ(p->foc, a->m_oi);
    EXPECT_EQ(p->why, WHY_ORDERED);
    // b is nearer than a, 40 against 60, so distance does not decide here. An enemy that was
    // merely seen does not displace an ordered one; it joins the list behind it at index 1.
    p->AttackObject(b->m_oi, WHY_SEEN);
    EXPECT_EQ(p->foc, a->m_oi);
    EXPECT_EQ(p->NumEnemies, 2);
    EXPECT_EQ(p->FindEnemy(b->m_oi), 1);
}

TEST(Attack, OrderedAttackBeyondRangeMovesTheDefencePosition)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    p->m_usMaxRange = 100;
    p->m_nStance = STANCE_FOLLOW_RETURN;
    CGameObject* t = world.BirthTarget(1, kTank, 800.0f, 500.0f);
    p->AttackObject(t->m_oi, WHY_ORDERED);
    // The target is 300 away along x and the range is 100, so the defence point lies on the line
    // to it, one range short: 800 - 100 = 700.
    EXPECT_EQ(p->Defence.x, 700.0f);
    EXPECT_EQ(p->Defence.y, 0.0f);
    EXPECT_EQ(p->Defence.z, 500.0f);
    // The order moves only the defence point. No drive has begun at this stage, and the unit still
    // counts as stopped.
    EXPECT_EQ(p->m_Navigator.m_whyMoving, 0);
    EXPECT_NE(p->State & STATE_STOPPED, 0u);

    // Within range a unit that follows holds where it stands.
    p->m_nStance = STANCE_FOLLOW;
    // This target is 50 away, inside the range of 100, so the defence point goes back from 700 to
    // the unit's own x of 500.
    CGameObject* u = world.BirthTarget(1, kTank, 550.0f, 500.0f);
    p->AttackObject(u->m_oi, 4);
    EXPECT_EQ(p->Defence.x, 500.0f);
}

TEST(Attack, TripsForAmmunitionAndOrders)
{
    struct Case {
        int nState, nWhy, nRounds;
        int nStateAfter;
        bool bLeftQueue;
    };
    // A unit already in the yard or just rearmed finishes its visit even when ordered to attack.
    // One still on its way breaks off only if the attack is an order and it has rounds to fight
    // with, which is the last row.
    const Case cases[] = {
        {ATTACK_IN_STOCK_YARD, WHY_ORDERED, 5, ATTACK_IN_STOCK_YARD, false},
        {ATTACK_REARMED, WHY_ORDERED, 5, ATTACK_REARMED, false},
        {ATTACK_TO_STOCK_YARD, WHY_SEEN, 5, ATTACK_TO_STOCK_YARD, false},
        {ATTACK_TO_STOCK_YARD, WHY_ORDERED, 0, ATTACK_TO_STOCK_YARD, false},
        {ATTACK_TO_STOCK_YARD, WHY_ORDERED, 5, ATTACK_ENGAGING, true},
    };
    for (const Case& c : cases) {
        AttackTestWorld world;
        SetPlayStyle(1);
        const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
        p->m_apWeapons[0]->m_nRounds = uint16_t(c.nRounds);
        CPlantVariant* pYard = world.AddStockYard(0, 900.0f, 900.0f, 100);
        // The trip is set up by hand in its three parts, the place in the yard's queue, the attack
        // state and the yard as focus, so that each row can start from any stage of it.
        pYard->AddWaiting(p->m_oi);
        p->SetAttackState(c.nState);
        p->foc = pYard->m_oi;
        CGameObject* t = world.BirthTarget(1, kTank, 560.0f, 500.0f);
        p->AttackObject(t->m_oi, c.nWhy);
        EXPECT_EQ(p->m_nAttackState, c.nStateAfter) << c.nState << " " << c.nWhy << " " << c.nRounds;
        // The queue must change together with the state: a unit that turns to fight gives up its
        // place, and one that keeps to its trip also stays in the queue.
        EXPECT_EQ(pYard->m_Waiting.empty(), c.bLeftQueue) << c.nState << " " << c.nWhy;
    }
}

TEST(Attack, MinimumRangeHoldsFireAndBacksOff)
{
    struct Case {
        uint16_t wMinRange;
        int nShots;
    };
    const Case cases[] = {{50, 0}, {30, 1}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        g_dwGameTime = 5000;
        const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
        CGameObject* t = world.BirthTarget(1, kTank, 500.0f, 540.0f);
        p->AttackObject(t->m_oi, WHY_ORDERED);
        // The enemy is 40 away in both rows. A minimum of 50 forbids the shot and a minimum of 30
        // allows it, with the maximum of 200 never in question.
        p->m_usMinRange = c.wMinRange;
        p->m_usMaxRange = 200;
        // FireStep is called without an update before it, so the geometry it judges by is written
        // here, first into the current entry and then into the unit's own copy.
        EnemyInfo& e = p->m_aEnemies[p->CurrEnemy];
        e.ti.XZ = 40.0f;
        e.ti.A = 0.0f;
        e.ti.f = TARGET_VISIBLE | TARGET_IN_RANGE;
        p->m_TargetInfo = e.ti;
        p->FireStep();
        EXPECT_EQ(p->m_num_shots_fired, c.nShots) << c.wMinRange;
        if (c.nShots == 0) {
            // Backing off 15 (10 too close plus 5) straight away from the aim point.
            const Vec3* pTo = p->m_Navigator.GetCurrentTarget();
            // The target stands at z 540, so straight away from it means towards smaller z: 500 -
            // 15 = 485, with x unchanged.
            EXPECT_NEAR(pTo->x, 500.0f, 0.01f);
            EXPECT_NEAR(pTo->z, 485.0f, 0.01f);
        }
    }
}

TEST(Attack, InRangeAUnitOnAMoveOfItsOwnStopsToAimAndFire)
{
    constexpr int32_t kTruckGun = 0xA01;  // an armed vehicle that does not turn on the spot
    struct Case {
        const char* pszName;
        int32_t nType;
        int nWhyMoving;    // of the move running when the enemy is in range (0: standing)
        float fToZ;        // where that move goes: (500, fToZ); the enemy stands at (500, 590)
        float fAngle;      // of the aim point off the unit's heading
        bool bStops;
        int nShots;
    };
    const Case cases[] = {
        // Driving on towards a point 20 short of the enemy, as an approach does.
        {"its own approach, aimed", kTank, WHY_MOVE_SELF, 570.0f, 0.0f, true, 1},
        // A kind that turns on the spot turns to any aim.
        {"its own approach, far off its aim", kTank, WHY_MOVE_SELF, 570.0f, 1.2f, true, 0},
        // One that does not drives to turn: the aiming move replaces the approach.
        {"its own approach, far off its aim, no turning on the spot", kTruckGun, WHY_MOVE_SELF, 570.0f, 1.2f, false, 0},
        // So does a trip of its own: it stands to fire.
        {"its own trip elsewhere", kTank, WHY_MOVE_SELF, 300.0f, 0.0f, true, 1},
        {"a player's move", kTank, WHY_MOVE_PLAYER, 570.0f, 0.0f, false, 1},
        {"standing", kTank, 0, 0.0f, 0.0f, false, 1},
    };
    for (const Case& c : cases) {
        AttackTestWorld world;
        g_dwGameTime = 5000;
        const int nSpec = world.AddArmedSpec(0, c.nType, {world.AddShell(0x601)});
        g_aUnitSpecs[0][nSpec].ground.wSpeed = 30;
        CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
        CGameObject* t = world.BirthTarget(1, kTank, 500.0f, 590.0f);
        p->AttackObject(t->m_oi, WHY_ORDERED);
        // The enemy is 90 away, so a range of 100 covers it in each row. With the spread set to
        // 1.0, the rows whose aim is 1.2 off do not fire, while those aimed dead ahead do.
        p->m_usMaxRange = 100;
        p->m_fAimSpread = 1.0f;
        // The move is started after the attack order, so that it is still running when FireStep
        // finds the enemy in range. The assertion makes sure the row really tests a moving unit.
        if (c.nWhyMoving) {
            const Vec3 vTo(500.0f, 0.0f, c.fToZ);
            p->m_Navigator.MoveToPoint(&vTo, 0.0f, 10.0f, c.nWhyMoving);
            ASSERT_NE(p->State & STATE_MOVING, 0u) << c.pszName;
        }
        EnemyInfo& e = p->m_aEnemies[p->CurrEnemy];
        e.ti.vAim = t->vWorldPos;
        e.ti.XZ = 90.0f;
        e.ti.A = c.fAngle;
        e.ti.f = TARGET_VISIBLE | TARGET_IN_RANGE;
        p->m_TargetInfo = e.ti;
        p->FireStep();
        const CNavigator& nav = p->m_Navigator;
        EXPECT_EQ(p->m_num_shots_fired, c.nShots) << c.pszName;
        if (c.bStops) {
            // It stands where it was and only turns to its aim.
            EXPECT_EQ(nav.m_whyMoving, 0) << c.pszName;
            EXPECT_EQ(nav.m_path.nSteps, 0) << c.pszName;
            EXPECT_EQ(p->State & STATE_MOVING_KEPT, 0u) << c.pszName;
            Vec3 vEnd;
            // The spline may still turn the unit, but its end has to be the very point where the
            // unit stands, or it would go on driving.
            nav.m_Spline.GetEndPosition(&vEnd);
            EXPECT_EQ(vEnd.x, p->vPos.x) << c.pszName;
            EXPECT_EQ(vEnd.z, p->vPos.z) << c.pszName;
        } else if (c.nWhyMoving) {
            // The aiming move carries the same reason as the approach it replaces, so this check
            // alone cannot tell the two apart; the stopping distance checked below does.
            EXPECT_EQ(nav.m_whyMoving, c.nWhyMoving) << c.pszName;
            ASSERT_GT(nav.m_path.nSteps, 0) << c.pszName;
        }
        if (c.nType == kTruckGun) {
            // The aiming move stops 8 nearer the enemy than the unit stands.
            const int i = nav.m_path.FirstPending();
            // A negative index means that no step is pending, so it is ruled out before it is used
            // to index the steps.
            ASSERT_GE(i, 0);
            // The enemy is 90 away and the move gains 8, so it ends 90 - 8 = 82 short of the aim
            // point. The approach was started with other distances, so 82 shows that its step has
            // been replaced.
            EXPECT_EQ(nav.m_path.pSteps[i].fLessAmountToMove, 82.0f);
        }
    }
}

TEST(Attack, OutOfAmmunitionEngagesOnlyInSkirmish)
{
    struct Case {
        int nPlayStyle;
        int nWhyAfter;
    };
    // The engagement takes the entry's why; a unit that only scans keeps its own.
    const Case cases[] = {{0, WHY_ORDERED}, {1, 99}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        SetPlayStyle(c.nPlayStyle);
        g_dwGameTime = 5000;
        const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 0);
        p->m_usMaxRange = 200;
        CGameObject* t = world.BirthTarget(1, kTank, 500.0f, 560.0f);
        p->AttackObject(t->m_oi, WHY_ORDERED);
        ASSERT_EQ(p->m_nAttackState, ATTACK_ENGAGING);
        // 99 is a marker that no order here sets. If the update engages, it copies the entry's
        // reason over it and WHY_ORDERED comes back; if the unit only scans, 99 is left.
        p->why = 99;
        p->UpdateSlice(1);
        EXPECT_EQ(p->why, c.nWhyAfter) << c.nPlayStyle;
    }
}

TEST(Attack, GroundAttackClearsTheListOnUnitAndTurrets)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 2);
    // This turret is made without Init, so the bit that marks it as a game object is set by hand
    // before it is attached.
    pTurret->dwKind |= NODE_KIND_GAME_OBJECT;
    p->Attach(pTurret, 0);
    CGameObject* t = world.BirthTarget(1, kTank, 560.0f, 500.0f);
    p->AttackObject(t->m_oi, WHY_ORDERED);
    p->StartGroundAttack(600.0f, 3.0f, 700.0f);
    // The order is given to the carrier alone, so finding the same result on the turret shows that
    // it is passed on to attached units.
    for (CArmed* u : {p, pTurret}) {
        EXPECT_EQ(u->m_nAttackState, ATTACK_GROUND);
        EXPECT_EQ(u->NumEnemies, 0);
        EXPECT_EQ(u->foc, kNoObject);
        // Each entry loses its id and flags, but entry 0 is then reused to hold the ground point.
        // A ground attack therefore has an aim in entry 0 while the enemy count stays 0.
        for (const EnemyInfo& e : u->m_aEnemies) {
            EXPECT_EQ(e.oi, kNoObject);
            EXPECT_EQ(e.ti.f, 0u);
        }
        EXPECT_EQ(u->m_aEnemies[0].ti.vAim.x, 600.0f);
        EXPECT_EQ(u->m_aEnemies[0].ti.vAim.z, 700.0f);
    }
    // Out of range: the unit drives to 10 inside its range of the point.
    p->m_usMaxRange = 100;
    p->GroundAttackStep();
    // From (500, 500) to (600, 700) the offsets are 100 and 200. The stored distance is the
    // octagonal estimate and not the true 223.6, so the expected value comes from the same
    // function.
    EXPECT_EQ(p->m_aEnemies[0].ti.XZ, OctagonalLength(100.0f, 200.0f));
    EXPECT_EQ(p->m_aEnemies[0].ti.Rad, 50.0f);
    EXPECT_EQ(p->m_TargetInfo.XZ, p->m_aEnemies[0].ti.XZ);
    EXPECT_GT(p->m_Navigator.m_path.nSteps, 0);
}

TEST(Attack, StanceAndModeSettings)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    CGameObject* t = world.BirthTarget(1, kTank, 560.0f, 500.0f);
    p->AttackObject(t->m_oi, WHY_ORDERED);
    // The defence point is moved away from the unit first, so that the 500 read back below can
    // only have come from SetStance.
    p->Defence = Vec3(0.0f, 0.0f, 0.0f);
    p->SetStance(STANCE_HOLD);
    EXPECT_EQ(p->m_nStance, STANCE_HOLD);
    EXPECT_EQ(p->Defence.x, 500.0f);
    EXPECT_EQ(p->NumEnemies, 0);

    // The change of stance emptied the list, so the target is ordered again; otherwise the change
    // of mode would have nothing to clear and the check would prove nothing.
    p->AttackObject(t->m_oi, WHY_ORDERED);
    ASSERT_EQ(p->NumEnemies, 1);
    // Even a target given by order is dropped when the mode changes to ordered only: the unit goes
    // idle and waits for a new order.
    p->SetAttackMode(ATTACK_MODE_ORDERED_ONLY);
    EXPECT_EQ(p->AM, ATTACK_MODE_ORDERED_ONLY);
    EXPECT_EQ(p->NumEnemies, 0);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IDLE);
}

TEST(Attack, PlayerMoveCancelsTheTripUnlessOutOfAmmunition)
{
    struct Case {
        int nRounds;
        int nStateAfter;
    };
    const Case cases[] = {{3, ATTACK_IDLE}, {0, ATTACK_TO_STOCK_YARD}};
    for (const Case& c : cases) {
        AttackTestWorld world;
        SetPlayStyle(1);
        const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
        CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
        p->m_apWeapons[0]->m_nRounds = uint16_t(c.nRounds);
        CPlantVariant* pYard = world.AddStockYard(0, 900.0f, 900.0f, 100);
        // Unlike the hand-made trips above, this one starts through the regular call, which is
        // expected to set the state and focus and to put the unit in the yard's queue.
        p->EnterForService(pYard->m_oi);
        ASSERT_EQ(p->m_nAttackState, ATTACK_TO_STOCK_YARD);
        ASSERT_EQ(p->foc, pYard->m_oi);
        const Vec3 to(700.0f, 0.0f, 500.0f);
        p->NavMoveTo(&to, 0.0f, 10.0f, WHY_MOVE_PLAYER);
        EXPECT_EQ(p->m_nAttackState, c.nStateAfter) << c.nRounds;
        // The player's move is carried out in both rows. What differs is whether the trip is
        // remembered: with 3 rounds it is dropped, with none the unit stays bound for the yard.
        EXPECT_EQ(p->m_Navigator.m_whyMoving, WHY_MOVE_PLAYER);
        // An idle unit must no longer be waiting at the yard, and one that keeps its trip must
        // still be in the queue.
        EXPECT_EQ(pYard->m_Waiting.empty(), c.nStateAfter == ATTACK_IDLE);
    }
}

TEST(Attack, FullUnitIsNotServiced)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    CGameObject* pYard = world.AddStockYard(0, 900.0f, 900.0f, 100);
    p->EnterForService(pYard->m_oi);
    EXPECT_EQ(p->m_nAttackState, ATTACK_IDLE);
    // Used fuel alone is reason enough for service, even though the rounds are still complete.
    p->m_fFuelGuzzled = 1.0f;
    p->EnterForService(pYard->m_oi);
    EXPECT_EQ(p->m_nAttackState, ATTACK_TO_STOCK_YARD);
    p->EnterForService(0x1FFF);  // no such object: nothing changes
    EXPECT_EQ(p->foc, pYard->m_oi);
}

TEST(Attack, OutOfAmmunitionSeeksAStockYardAndEntersIt)
{
    AttackTestWorld world;
    SetPlayStyle(1);
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 0);
    CPlantVariant* pYard = world.AddStockYard(0, 900.0f, 500.0f, 100);
    p->State = STATE_STOPPED;
    g_nAISlice = 10;
    p->SeekAmmunition();
    EXPECT_EQ(p->m_nAttackState, ATTACK_IDLE);  // not 20 slices after the last search
    // Slice 10 comes too soon for a search and slice 20 does not. The search then stores its own
    // slice, from which the next wait is counted.
    g_nAISlice = 20;
    p->SeekAmmunition();
    EXPECT_EQ(p->m_nAttackState, ATTACK_TO_STOCK_YARD);
    EXPECT_EQ(p->foc, pYard->m_oi);
    EXPECT_EQ(p->m_nAIOfLastGoForAmmoSearch, 20);
    EXPECT_EQ(AttackTestWorld::Queue(pYard), std::vector<uint16_t>{p->m_oi});

    // The unit has not reached the yard yet, so this step must leave it on its way.
    p->GoForAmmoStep();
    EXPECT_EQ(p->m_nAttackState, ATTACK_TO_STOCK_YARD);
    // Placing the unit in the yard by hand stands in for the drive. The next step notices it and
    // moves on to the state inside the yard, keeping the yard as focus.
    AttackTestWorld::PutInside(p, pYard);
    p->GoForAmmoStep();
    EXPECT_EQ(p->m_nAttackState, ATTACK_IN_STOCK_YARD);
    EXPECT_EQ(p->foc, pYard->m_oi);
}

TEST(Attack, TurretOfACarrierMayEngageOnlyFacingTheTarget)
{
    AttackTestWorld world;
    const int nSpec = world.AddArmedSpec(0, kTank, {world.AddShell(0x601)});
    CArmed* p = world.BirthUnit(0, nSpec, 500.0f, 500.0f, 5);
    UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 2);
    pTurret->dwKind |= NODE_KIND_GAME_OBJECT;
    p->Attach(pTurret, 0);
    EnemyInfo e;
    e.ti.XZ = 50.0f;
    // Not attacking: the carrier answers for any id.
    EXPECT_EQ(p->CanEngageEnemy(0x1234, pTurret, &e), !p->IsEnemyUnreachable(&e));
    // Once the carrier is attacking, the id matters: an unrelated one is refused outright, while
    // the carrier's own id gets through and is judged only by whether the enemy can be reached.
    p->m_nAttackState = ATTACK_ENGAGING;
    EXPECT_EQ(p->CanEngageEnemy(0x1234, pTurret, &e), 0);
    EXPECT_EQ(p->CanEngageEnemy(p->m_oi, pTurret, &e), !p->IsEnemyUnreachable(&e));
    // A moving carrier is not moved by its turrets.
    p->State = STATE_MOVING;
    EXPECT_EQ(pTurret->ShouldCarrierMove(&e), 0);
}

} // namespace
