// Air tasks: aircraft short of fuel go home once, strikes on the enemy base, and our command
// 125 that marks aircraft as sent home.
#include "ArmyTestWorld.h"

#include "../objects/ArmedTestWorld.h"
#include "../units/AircraftTestWorld.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"

#include <gtest/gtest.h>

namespace {

// Tests how the computer player's air task turns its state into orders, and how the return-home
// command acts on aircraft. Each test builds aircraft and buildings in a small world, makes them
// members of a task, sets the enemy record and game time by hand, then calls Update, ChooseMission
// or StrikeEnemyBase. The results are read from the order log and from flags on the aircraft. The
// command test at the end instead builds message bytes and passes them to the handler and the
// validator.
class AIArmyAirTest : public ::testing::Test {
protected:
    AircraftTestWorld world;
    ArmyPlayer me{kMe};
    ArmyOrderLog log;
    ShellSpec shell;
    int nSpec = -1;

    // Plane builds from this spec, so it has to exist before a test creates its first aircraft.
    void SetUp() override { nSpec = world.AircraftSpec(kMe, TYPE_AIRCRAFT_GUNS); }

    // A flying aircraft of the computer player with rounds left.
    CAircraft* Plane(float x, float z)
    {
        CAircraft* p = world.Aircraft(kMe, nSpec, x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        p->m_PlaneState = PLANE_FLYING;
        ArmedTestWorld::AddWeapon(p, 5, 5, &shell);
        return p;
    }
    // Each call adds a spec of its own, so buildings of different types and owners can stand in
    // one test.
    CGameObject* Building(int nPlayer, uint32_t nType, float x, float z)
    {
        CGameObject* p = world.Birth(nPlayer, world.AddSpec(nPlayer, int32_t(nType), 1000), x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        return p;
    }
};

// One aircraft low on fuel takes the whole task home: pLow sets it off, pFull goes along with a
// full tank, and pHome is left out because it is already returning.
TEST_F(AIArmyAirTest, FlyingAircraftBelowAFifthOfTheirFuelAreSentHomeOnce)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    CAircraft* pLow = Plane(1000.0f, 1000.0f);
    CAircraft* pFull = Plane(1100.0f, 1000.0f);
    CAircraft* pHome = Plane(1200.0f, 1000.0f);
    pHome->m_bReturnHome = 1;
    pLow->m_fFuelGuzzled = 810.0f;   // 19 % left of 1000
    ArmyPlayer::SetMembers(pTask, {pLow->m_oi, pFull->m_oi, pHome->m_oi});
    me->m_oiHanger = world.AirfieldStandIn(kMe, 500.0f, 500.0f)->m_oi;
    // Despite its name this is true while all three members are flying, and false further down
    // once one of them stands on the ground.
    EXPECT_TRUE(pTask->AllAtAirfield());
    EXPECT_TRUE(pTask->AnyLowOnFuel());
    EXPECT_FALSE(pTask->AnyOutOfAmmo());

    g_dwGameTime = 2000;
    pTask->Update();
    ASSERT_EQ(log.Count(CMD_AI_RETURN_HOME), 1);
    ASSERT_EQ(log.Count(CMD_AIRFIELD_ASSIGN), 1);
    EXPECT_EQ(log.Orders().size(), 2u);
    // Index 1 relies on the return-home command being logged before the airfield assignment.
    const ArmyOrder& assign = log.Orders()[1];
    // Sixteen bytes up to and including the hangar id at 12 and the count at 14, then two bytes
    // for each of the two aircraft.
    ASSERT_EQ(assign.bytes.size(), 20u);
    EXPECT_EQ(ReadMessageU16(assign.bytes.data(), 12), me->m_oiHanger);
    EXPECT_EQ(ReadMessageU16(assign.bytes.data(), 14), 2);
    EXPECT_EQ(ReadMessageU16(assign.bytes.data(), 16), pLow->m_oi);
    EXPECT_EQ(ReadMessageU16(assign.bytes.data(), 18), pFull->m_oi);
    EXPECT_EQ(pLow->m_bReturnHome, 1);
    EXPECT_EQ(pFull->m_bReturnHome, 1);

    // The next update sends none of them again.
    log.Clear();
    // pLow still has only 190 of 1000 left, so the condition for going home holds; what has
    // changed is that every member is now marked as returning.
    g_dwGameTime = 4000;
    pTask->Update();
    EXPECT_EQ(log.Count(CMD_AIRFIELD_ASSIGN), 0);
    EXPECT_EQ(log.Count(CMD_AI_RETURN_HOME), 0);

    // At exactly a fifth the fuel is enough.
    pLow->m_fFuelGuzzled = 800.0f;
    // 1000 - 800 leaves 200, exactly a fifth: the comparison is strict.
    EXPECT_FALSE(pTask->AnyLowOnFuel());
    // On the ground an aircraft is not "all in": the task does not send anyone home.
    pLow->m_PlaneState = PLANE_ON_GROUND;
    EXPECT_FALSE(pTask->AllAtAirfield());
    pTask->m_Members.m_nCount = 0;
    // An empty task counts as false, not as trivially true.
    EXPECT_FALSE(pTask->AllAtAirfield());
}

// The aircraft has a tenth of its fuel left, but the player's hangar id is never set here. Without
// a destination there must be neither an order nor a return mark.
TEST_F(AIArmyAirTest, NoAirfieldNoReturn)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    CAircraft* pLow = Plane(1000.0f, 1000.0f);
    pLow->m_fFuelGuzzled = 900.0f;
    ArmyPlayer::SetMembers(pTask, {pLow->m_oi});
    g_dwGameTime = 2000;
    pTask->Update();
    EXPECT_EQ(log.Count(CMD_AIRFIELD_ASSIGN), 0);
    EXPECT_EQ(pLow->m_bReturnHome, 0);
    pTask->m_Members.m_nCount = 0;
}

// The enemy is chosen and its base known, so the lack of members is the only reason for silence.
// The update time is still recorded.
TEST_F(AIArmyAirTest, AnEmptyTaskChoosesNoMission)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    me->m_nCurrentEnemy = kFoe;
    me->m_aEnemy[kFoe].m_bBaseKnown = 1;
    g_dwGameTime = 2000;
    pTask->Update();
    EXPECT_TRUE(log.Orders().empty());
    EXPECT_EQ(pTask->m_dwLastUpdate, 2000u);
}

TEST_F(AIArmyAirTest, AStrikeLeavesAnAircraftGoingHomeToLand)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    CAIEnemyInfo& foe = me->m_aEnemy[kFoe];
    foe.m_bBaseKnown = 1;
    foe.m_vBasePosition = Vec3(2000.0f, 10.0f, 2000.0f);
    me->m_nCurrentEnemy = kFoe;
    // Far from the base: each would be sent there.
    CAircraft* pFree = Plane(500.0f, 500.0f);
    CAircraft* pForFuel = Plane(600.0f, 500.0f);
    CAircraft* pSent = Plane(700.0f, 500.0f);
    // The two marks are separate fields, and either one alone must keep an aircraft out of the
    // strike.
    pForFuel->m_bReturnHome = 1;   // turned home by itself or by the task
    pSent->m_bSentHome = 1;        // sent home by an order
    ArmyPlayer::SetMembers(pTask, {pFree->m_oi, pForFuel->m_oi, pSent->m_oi});
    pTask->StrikeEnemyBase();
    // A count of one together with the find below shows that neither of the other two was ordered.
    EXPECT_EQ(log.Count(CMD_MOVE_TO), 1);
    EXPECT_NE(log.Find(CMD_MOVE_TO, pFree->m_oi), nullptr);
}

TEST_F(AIArmyAirTest, StrikeAttacksTheFirstKeyBuildingStandingWithin500)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    CAIEnemyInfo& foe = me->m_aEnemy[kFoe];
    foe.m_bBaseKnown = 1;
    foe.m_vBasePosition = Vec3(2000.0f, 10.0f, 2000.0f);
    CGameObject* pFactory = Building(kFoe, 0x60102, 2100.0f, 2000.0f);
    CGameObject* pDoor = Building(kFoe, 0x200102, 2000.0f, 2100.0f);
    // An id with no object behind it, so the search has to pass over this slot and go on to the
    // factory.
    foe.m_aoiKeyBuilding[AI_KEY_POWER_STATION] = 3000;   // gone
    foe.m_aoiKeyBuilding[AI_KEY_VEHICLE_FACTORY] = pFactory->m_oi;
    foe.m_aoiKeyBuilding[AI_KEY_ENTRY_DOOR] = pDoor->m_oi;
    me->m_nCurrentEnemy = kFoe;
    // The limit is inclusive: 2000 - 1500 is exactly 500 and attacks, while the next aircraft at
    // 500.1 is still sent to the base.
    CAircraft* pAt500 = Plane(1500.0f, 2000.0f);
    CAircraft* pBeyond = Plane(1499.9f, 2000.0f);
    ArmyPlayer::SetMembers(pTask, {pAt500->m_oi, pBeyond->m_oi});
    pTask->ChooseMission();
    ASSERT_EQ(log.Orders().size(), 2u);
    const ArmyOrder* pAttack = log.Find(CMD_ATTACK, pAt500->m_oi);
    ASSERT_NE(pAttack, nullptr);
    // The door is nearer to this aircraft, about 510 against 600, so the choice follows the key
    // building slots and not distance.
    EXPECT_EQ(pAttack->oiTarget, pFactory->m_oi);
    const ArmyOrder* pMove = log.Find(CMD_MOVE_TO, pBeyond->m_oi);
    ASSERT_NE(pMove, nullptr);
    EXPECT_EQ(pMove->vTo.y, 10.0f);   // the base position as stored

    // No key building standing: they wait there without an attack order.
    log.Clear();
    foe.m_aoiKeyBuilding[AI_KEY_VEHICLE_FACTORY] = 0xFFFF;
    foe.m_aoiKeyBuilding[AI_KEY_ENTRY_DOOR] = 0xFFFF;
    // Called directly, because ChooseMission would turn away from a base with no key building
    // standing. pAt500 is close enough to get no order; pBeyond still gets its move.
    pTask->StrikeEnemyBase();
    EXPECT_EQ(log.Count(CMD_ATTACK), 0);
    EXPECT_EQ(log.Count(CMD_MOVE_TO), 1);

    // Without a current enemy the task patrols (no scout point here: no order).
    log.Clear();
    me->m_nCurrentEnemy = -1;
    pTask->ChooseMission();
    EXPECT_TRUE(log.Orders().empty());
    pTask->m_Members.m_nCount = 0;
}

// A base whose key buildings have all fallen holds nothing to strike: the task fights what is
// left of that side instead of waiting over the ruins (its aircraft elsewhere lived on, and
// the match never ended).
TEST_F(AIArmyAirTest, ARazedBaseIsStruckNoMoreTheTaskGoesForTheSidesTargets)
{
    CAIAirTask* pTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR);
    CAIEnemyInfo& foe = me->m_aEnemy[kFoe];
    foe.m_bBaseKnown = 1;
    foe.m_vBasePosition = Vec3(2000.0f, 10.0f, 2000.0f);
    foe.m_aoiKeyBuilding[AI_KEY_POWER_STATION] = 3000;   // gone
    me->m_nCurrentEnemy = kFoe;
    CAircraft* pFoePlane = world.Aircraft(kFoe, world.AircraftSpec(kFoe, TYPE_AIRCRAFT_GUNS), 800.0f, 500.0f);
    pFoePlane->vWorldPos = Vec3(800.0f, 0.0f, 500.0f);
    ArmedTestWorld::AddWeapon(pFoePlane, 5, 5, &shell);
    me->OnEnemySpotted(pFoePlane->m_oi, -1);
    CAITarget* pTarget = GetObjectTarget(pFoePlane, kMe);
    ASSERT_NE(pTarget, nullptr);
    ASSERT_NE(pTarget->m_pFirstItem, nullptr);
    // Set by hand so that the result does not depend on the shell's damage, which this fixture
    // leaves at its default. TotalStrength must run afterwards to carry the value into the sums.
    pTarget->m_pFirstItem->m_nStrength = 10;
    foe.TotalStrength();
    ASSERT_GT(foe.m_anStrength[2], 0);
    CAircraft* pPlane = Plane(500.0f, 500.0f);
    ArmyPlayer::SetMembers(pTask, {pPlane->m_oi});
    g_dwGameTime = 5000;
    pTask->ChooseMission();
    EXPECT_EQ(pTask->m_pTarget, pTarget);
    // Other moves are allowed, since going after the target may need them; only the razed base's x
    // coordinate is ruled out.
    for (const ArmyOrder& o : log.Orders()) EXPECT_FALSE(o.nType == CMD_MOVE_TO && o.vTo.x == 2000.0f) << "sent to the ruins";
    pTask->m_Members.m_nCount = 0;
}

// ---- Command 125 ----------------------------------------------------------------------------

TEST_F(AIArmyAirTest, ReturnHomeCommandGoodAndBadMessages)
{
    CAircraft* pA = Plane(1000.0f, 1000.0f);
    CAircraft* pB = Plane(1100.0f, 1000.0f);
    CGameObject* pHut = Building(kMe, 0x60107, 200.0f, 200.0f);
    // The building sits between the two aircraft on purpose: the handler must pass over it and
    // still reach pB.
    const uint16_t ids[] = {pA->m_oi, pHut->m_oi, pB->m_oi};

    std::vector<uint8_t> good;
    BuildAIReturnHome(1, ids, 3, &good);
    ASSERT_EQ(good.size(), 22u);
    EXPECT_EQ(ReadMessageI32(good.data(), 0), CMD_AI_RETURN_HOME);
    EXPECT_EQ(ReadMessageI32(good.data(), 4), 22);
    const CommandEntry entry = GetCommandEntry(CMD_AI_RETURN_HOME);
    ASSERT_EQ(entry.kind, CommandKind::Handled);
    ASSERT_EQ(entry.pfnHandler, &OnCommandAIReturnHome);
    entry.pfnHandler(reinterpret_cast<const CGameMessage*>(good.data()));
    EXPECT_EQ(pA->m_bReturnHome, 1);
    EXPECT_EQ(pB->m_bReturnHome, 1);
    std::vector<uint8_t> clear;
    // The count of 1 covers only pA, so pB has to keep its mark.
    BuildAIReturnHome(0, ids, 1, &clear);
    OnCommandAIReturnHome(reinterpret_cast<const CGameMessage*>(clear.data()));
    EXPECT_EQ(pA->m_bReturnHome, 0);
    EXPECT_EQ(pB->m_bReturnHome, 1);

    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        bool bRuns;
    };
    std::vector<uint8_t> badFlag = good;
    WriteMessageU16(badFlag.data(), 12, 2);
    std::vector<uint8_t> longCount = good;
    // Nine ids would need 16 + 18 = 34 bytes, but the message has 22.
    WriteMessageU16(longCount.data(), 14, 9);
    std::vector<uint8_t> shortBody(good.begin(), good.begin() + 14);
    // The size field is made to match the shortened bytes, so the message is refused for lacking
    // its count and not for a wrong size.
    WriteMessageI32(shortBody.data(), 4, 14);
    std::vector<uint8_t> badId = good;
    WriteMessageU16(badId.data(), 16, 9000);
    const Case cases[] = {
        {"good", good, true},
        {"flag 2", badFlag, false},
        {"count past the size", longCount, false},
        {"shorter than its header", shortBody, false},
        {"an id past the table", badId, false},
    };
    g_nLocalPlayer = kMe;
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        const CommandVerdict v = ValidateCommand(reinterpret_cast<const CGameMessage*>(c.bytes.data()), out);
        EXPECT_EQ(v == CommandVerdict::Run, c.bRuns) << c.pszWhat;
    }
    // The handler alone refuses what would read past the message or set another value.
    pA->m_bReturnHome = 0;
    // pA is the first id in both messages, so a handler that applied even part of one would show
    // up on it.
    for (const std::vector<uint8_t>* p : {&badFlag, &longCount}) {
        OnCommandAIReturnHome(reinterpret_cast<const CGameMessage*>(p->data()));
        EXPECT_EQ(pA->m_bReturnHome, 0);
    }
}

} // namespace
