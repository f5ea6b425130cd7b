// Ground and sea tasks: attacking at half strength, target choice, safe spots, roaming,
// patrols to scout points and the Capture-the-Flag claims.
#include "ArmyTestWorld.h"

#include "../objects/ArmedTestWorld.h"
#include "match/GameRules.h"
#include "movement/RouteGraph.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

namespace {


class AIArmyTaskTest : public ::testing::Test {
protected:
    ArmedTestWorld world;
    ArmyPlayer me{kMe};
    ArmyOrderLog log;
    ShellSpec shell;

    void SetUp() override
    {
        shell.nDamage = 10;
        g_GameRules.m_nPlayerCount = 8;
        SetPlayStyle(1);   // not Skirmish
    }
    void TearDown() override
    {
        for (RoutePoint*& p : me->m_apGroundRoute) {
            FreeRoutePoints(p);
            p = nullptr;
        }
    }
    static void SetPlayStyle(int nStyle)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = nStyle;
        settings.m_nPlayerCount = 8;
        g_GameRules.SetSettings(settings);
    }
    CArmed* Unit(int nPlayer, float x, float z, uint16_t wRange = 200, uint32_t nType = kTank)
    {
        CArmed* p = world.BirthArmed(nPlayer, int32_t(nType), x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        p->m_usMaxRange = wRange;
        ArmedTestWorld::AddWeapon(p, 10, 10, &shell);
        return p;
    }
    CGameObject* Thing(int nPlayer, uint32_t nType, float x, float z)
    {
        CGameObject* p = world.BirthTarget(nPlayer, int32_t(nType), x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        return p;
    }
    // A target of the foe in the square of (x, z), with one item and the strengths given.
    CAITarget* Target(float x, float z, int nLand, int nSea = 0, int nPriority = 0)
    {
        CArmed* p = Unit(kFoe, x, z);
        me->OnEnemySpotted(p->m_oi, -1);
        CAITarget* t = GetObjectTarget(p, kMe);
        t->m_anStrength[0] = nLand;
        t->m_anStrength[1] = nSea;
        t->m_nPriority = nPriority;
        // The foe's totals count it, as their refresh would.
        me->m_aEnemy[kFoe].m_anStrength[0] += nLand;
        me->m_aEnemy[kFoe].m_anStrength[1] += nSea;
        return t;
    }
};

TEST_F(AIArmyTaskTest, HalfStrengthUsesIntegerDivision)
{
    struct Case {
        int nWanted, nMembers;
        bool bHalf;
    };
    const Case cases[] = {{5, 2, true}, {5, 1, false}, {4, 2, true}, {4, 1, false}, {1, 0, true}, {0, 0, true}};
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND);
    for (const Case& c : cases) {
        pTask->m_nWantedSize = c.nWanted;
        pTask->m_Members.m_nCount = c.nMembers;
        EXPECT_EQ(pTask->IsHalfStrength(), c.bHalf) << c.nWanted << " " << c.nMembers;
    }
    pTask->m_Members.m_nCount = 0;
}

TEST_F(AIArmyTaskTest, ATaskOfFiveAttacksWithTwoAndRegroupsWithOne)
{
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND, 4);
    pTask->m_nWantedSize = 5;
    CArmed* pNear = Unit(kMe, 500.0f, 500.0f, 200);
    CArmed* pFar = Unit(kMe, 2500.0f, 2500.0f, 200);
    // The strong tank is filed first, so it is the later item of the target's list.
    CArmed* pStrong = Unit(kFoe, 550.0f, 550.0f);
    ArmedTestWorld::AddWeapon(pStrong, 10, 10, &shell);
    CArmed* pWeak = Unit(kFoe, 560.0f, 560.0f);
    me->OnEnemySpotted(pStrong->m_oi, 4);
    me->OnEnemySpotted(pWeak->m_oi, 4);
    me->m_aEnemy[kFoe].TotalStrength();

    ArmyPlayer::SetMembers(pTask, {pNear->m_oi});
    g_dwGameTime = 5000;
    pTask->Update();
    EXPECT_EQ(log.Count(CMD_ATTACK), 0);
    EXPECT_EQ(pTask->m_dwLastUpdate, 5000u);

    ArmyPlayer::SetMembers(pTask, {pNear->m_oi, pFar->m_oi});
    g_dwGameTime = 5500;   // within the interval: nothing
    pTask->Update();
    EXPECT_EQ(log.Count(CMD_ATTACK), 0);
    g_dwGameTime = 6001;
    log.Clear();
    pTask->Update();
    ASSERT_EQ(log.Count(CMD_ATTACK), 1);
    const ArmyOrder* pAttack = log.Find(CMD_ATTACK, pNear->m_oi);
    ASSERT_NE(pAttack, nullptr);
    EXPECT_EQ(pAttack->oiTarget, pStrong->m_oi);
    EXPECT_EQ(pAttack->bytes.size(), 22u);
    // The far one has no route graph to follow: straight to the item.
    const ArmyOrder* pMove = log.Find(CMD_MOVE_TO, pFar->m_oi);
    ASSERT_NE(pMove, nullptr);
    EXPECT_EQ(pMove->vTo.x, 550.0f);
    EXPECT_EQ(pMove->bytes.size(), 32u);
    EXPECT_EQ(pTask->m_pTarget, me->m_aEnemy[kFoe].m_pFirstTarget);

    // Without the attack permission it regroups instead.
    me->m_bAttackAllowed = 0;
    g_dwGameTime = 8000;
    log.Clear();
    pTask->Update();
    EXPECT_EQ(log.Count(CMD_ATTACK), 0);
    pTask->m_Members.m_nCount = 0;
}

TEST_F(AIArmyTaskTest, DefenceIgnoresTargetsAThousandFromTheBase)
{
    CAITask* pTask = me.Task(0, 1, AI_TASK_GROUND);
    CAITarget* pAt1000 = Target(450.0f, 450.0f, 5, 0, 10);
    CAITarget* pAt999 = Target(1450.0f, 450.0f, 5, 0, 1);
    pAt1000->m_fBaseDistance = 1000.0f;
    pAt999->m_fBaseDistance = 999.9f;
    pTask->ChooseNearTarget();
    EXPECT_EQ(pTask->m_pTarget, pAt999);
    pTask->ChooseTarget();
    EXPECT_EQ(pTask->m_pTarget, pAt1000);   // the higher priority, wherever it is
}

TEST_F(AIArmyTaskTest, TargetChoiceByDomainAndTies)
{
    CAITarget* pGround = Target(450.0f, 450.0f, 5, 0);
    CAITarget* pSea = Target(1450.0f, 450.0f, 0, 5);
    CAITask* pGroundTask = me.Task(0, 3, AI_TASK_GROUND, 1);
    CAITask* pSeaTask = me.Task<CAISeaTask>(1, 3, AI_TASK_SEA, 2);
    CAITask* pAirTask = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR, 3);
    // Equal priorities: the later target of the chain wins, when the task can fight it.
    pGroundTask->ChooseTarget();
    EXPECT_EQ(pGroundTask->m_pTarget, pGround);
    pSeaTask->ChooseTarget();
    EXPECT_EQ(pSeaTask->m_pTarget, pSea);
    pAirTask->ChooseTarget();
    EXPECT_EQ(pAirTask->m_pTarget, pSea);
    // A sea task may take a target of ground strength only; a ground task never a sea one.
    pSea->m_anStrength[1] = 0;
    pSeaTask->ChooseTarget();
    EXPECT_EQ(pSeaTask->m_pTarget, pGround);
    pGround->m_anStrength[0] = 0;
    pSea->m_anStrength[1] = 5;
    pGroundTask->ChooseTarget();
    EXPECT_EQ(pGroundTask->m_pTarget, nullptr);
    // An empty target and a negative priority never qualify.
    pSea->m_nPriority = -1;
    pSeaTask->ChooseTarget();
    EXPECT_EQ(pSeaTask->m_pTarget, nullptr);
}

TEST_F(AIArmyTaskTest, TheLaterCandidateWinsATie)
{
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND);
    CAITarget* pA = Target(450.0f, 450.0f, 5);
    CAITarget* pB = Target(1450.0f, 450.0f, 5);
    pTask->m_Candidates.Add(pA);   // candidates go first: the list is B, A
    pTask->m_Candidates.Add(pB);
    ArmyPlayer::SetMembers(pTask, {Unit(kMe, 100.0f, 100.0f)->m_oi});
    pTask->Attack();
    EXPECT_EQ(pTask->m_pTarget, pA);
    pTask->m_Members.m_nCount = 0;
}

// A side whose base was seen and whose armed units and buildings are all gone, as far as this
// player knows, is kept in the match by what is left of it: lorries and unarmed units, targets of no strength in any
// domain. Once nothing with strength is left to fight a task goes for them, the higher priority
// first; a ground task only when its ground route leads to that side, and the defence at home
// never. While a building of that side stands the mass attack goes for it, and no task does.
TEST_F(AIArmyTaskTest, ARemnantIsTakenOnlyWhenNothingHasStrengthAndTheGroundRouteLeadsThere)
{
    constexpr int kOther = 3;
    constexpr uint32_t kFallen = 0x40000000;
    CGameObject* pLorry = Thing(kFoe, 0x201, 450.0f, 450.0f);
    CGameObject* pTanker = Thing(kFoe, 0x204, 1450.0f, 450.0f);
    CGameObject* pHanger = Thing(kFoe, 0x60103, 450.0f, 1450.0f);
    for (CGameObject* p : {pLorry, pTanker, pHanger}) me->OnEnemySpotted(p->m_oi, -1);
    CAIEnemyInfo& foe = me->m_aEnemy[kFoe];
    foe.TotalStrength();
    // Lorries and buildings count for nothing in any domain.
    EXPECT_EQ(foe.GetTotalStrength(), 0);
    CAITarget* pLorryTarget = GetObjectTarget(pLorry, kMe);
    ASSERT_NE(pLorryTarget, nullptr);
    ASSERT_NE(GetObjectTarget(pTanker, kMe), pLorryTarget);
    pLorryTarget->m_nPriority = 3;
    // Another side's tank: strength, or none while its side still has strength elsewhere.
    CArmed* pTank = Unit(kOther, 2450.0f, 450.0f);
    me->OnEnemySpotted(pTank->m_oi, -1);
    CAITarget* pTankTarget = GetObjectTarget(pTank, kMe);
    ASSERT_NE(pTankTarget, nullptr);
    me->m_aEnemy[kOther].m_anStrength[0] = 5;

    CAITask* pGround = me.Task(0, 3, AI_TASK_GROUND, 1);
    CAITask* pDefence = me.Task(0, 1, AI_TASK_GROUND, 2);
    CAITask* pSea = me.Task<CAISeaTask>(1, 3, AI_TASK_SEA, 3);
    CAITask* pAir = me.Task<CAIAirTask>(2, 3, AI_TASK_AIR, 4);
    struct Case {
        const char* pszWhat;
        CAITask* pTask;
        bool bRoute;       // a ground route to the foe's start
        int nTankLand;     // the other side's tank target's land strength
        int nFoeAir;       // the foe's known air strength
        bool bHangerUp;    // the foe's hanger still stands
        const CAITarget* pExpected;
        bool bBaseKnown = true;   // the foe's base was seen
        int nFoeSea = 0;          // the foe's known sea strength
    };
    const Case cases[] = {
        {"beaten foe on the route", pGround, true, 0, 0, false, pLorryTarget},
        {"no ground route to him", pGround, false, 0, 0, false, nullptr},
        {"a target with strength first", pGround, true, 5, 0, false, pTankTarget},
        // His aircraft keep his lorries safe only from the air task, which fights them: ground
        // and sea tasks cannot hurt aircraft in the air. His ships keep them safe from all.
        {"his aircraft do not stop a ground task", pGround, true, 0, 5, false, pLorryTarget},
        {"his ships do", pGround, true, 0, 0, false, nullptr, true, 5},
        {"his aircraft stop an air task", pAir, false, 0, 5, false, nullptr},
        {"but not a sea task", pSea, false, 0, 5, false, pLorryTarget},
        {"his ships stop a sea task", pSea, false, 0, 0, false, nullptr, true, 5},
        {"a building of the foe stands", pGround, true, 0, 0, true, nullptr},
        {"his base was never seen", pGround, true, 0, 0, false, nullptr, false},
        {"the defence stays home", pDefence, true, 0, 0, false, nullptr},
        {"a sea task needs no ground route", pSea, false, 0, 0, false, pLorryTarget},
        {"an air task needs no ground route", pAir, false, 0, 0, false, pLorryTarget},
    };
    for (const Case& c : cases) {
        if (c.bRoute && !me->m_apGroundRoute[kFoe]) me->m_apGroundRoute[kFoe] = new RoutePoint{450.0f, 450.0f, nullptr};
        if (!c.bRoute) {
            FreeRoutePoints(me->m_apGroundRoute[kFoe]);
            me->m_apGroundRoute[kFoe] = nullptr;
        }
        pTankTarget->m_anStrength[0] = c.nTankLand;
        foe.m_anStrength[2] = c.nFoeAir;
        foe.m_anStrength[1] = c.nFoeSea;
        foe.m_bBaseKnown = c.bBaseKnown ? 1 : 0;
        pHanger->State = c.bHangerUp ? (pHanger->State & ~kFallen) : (pHanger->State | kFallen);
        if (c.pTask->m_nRole == 1) c.pTask->ChooseNearTarget();
        else c.pTask->ChooseTarget();
        EXPECT_EQ(c.pTask->m_pTarget, c.pExpected) << c.pszWhat;
    }

    // In the attack's candidate choice likewise: a current target with strength is kept; once it
    // has none, the remnant among the candidates is taken, but never without the ground route.
    foe.m_anStrength[2] = foe.m_anStrength[1] = 0;
    me->m_apGroundRoute[kFoe] = new RoutePoint{450.0f, 450.0f, nullptr};
    pTankTarget->m_anStrength[0] = 5;
    pGround->m_Candidates.Add(pLorryTarget);
    pGround->AttachTarget(pTankTarget);
    pGround->Attack();
    EXPECT_EQ(pGround->m_pTarget, pTankTarget);
    pTankTarget->m_anStrength[0] = 0;
    pGround->Attack();
    EXPECT_EQ(pGround->m_pTarget, pLorryTarget);
    FreeRoutePoints(me->m_apGroundRoute[kFoe]);
    me->m_apGroundRoute[kFoe] = nullptr;
    pGround->DetachTarget();
    pGround->Attack();
    EXPECT_EQ(pGround->m_pTarget, nullptr) << "no ground route to the remnant";
}

TEST_F(AIArmyTaskTest, FindSafeSpotInTheCornerSeesTwoByTwoSquares)
{
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND);
    ArmyPlayer::SetMembers(pTask, {Unit(kMe, 100.0f, 100.0f)->m_oi});
    // Squares (column, row): (0, 0) 50, (0, 1) 20, (1, 0) 20, (1, 1) 30; (2, 2) outside, 0.
    Target(100.0f, 100.0f, 50);
    Target(100.0f, 400.0f, 20);
    Target(400.0f, 100.0f, 20);
    Target(400.0f, 400.0f, 30);
    Target(700.0f, 700.0f, 0);
    Vec3 v = pTask->FindSafeSpot();
    // Columns outside, rows inside: (0, 1) is met before (1, 0).
    EXPECT_EQ(v.x, 150.0f);
    EXPECT_EQ(v.z, 450.0f);
    EXPECT_EQ(v.y, 0.0f);

    // Every square held at 999999 or more: the first member's position stays.
    for (CAITarget* t = me->m_aEnemy[kFoe].m_pFirstTarget; t; t = t->m_pNext) t->m_anStrength[0] = 999999;
    v = pTask->FindSafeSpot();
    EXPECT_EQ(v.x, 100.0f);
    EXPECT_EQ(v.z, 100.0f);

    pTask->m_Members.m_nCount = 0;
    v = pTask->FindSafeSpot();
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST_F(AIArmyTaskTest, RoamingWithOnlyItsOwnRouteHoldsTheDefenceSite)
{
    CAITask* pTask = me.Task(0, 2, AI_TASK_GROUND);
    CArmed* pUnit = Unit(kMe, 100.0f, 100.0f);
    ArmyPlayer::SetMembers(pTask, {pUnit->m_oi});
    me->m_apGroundRoute[3] = new RoutePoint{2000.0f, 2500.0f, nullptr};
    me->m_anDefenceSiteCount[0] = 1;
    me->m_avDefenceSite[0][0] = Vec3(700.0f, 0.0f, 800.0f);
    pTask->m_nRoamRoute = 3;

    g_dwGameTime = 90000;   // not past last roam + 90000 yet
    pTask->Regroup();
    EXPECT_TRUE(log.Orders().empty());
    g_dwGameTime = 90001;
    pTask->Regroup();
    ASSERT_EQ(log.Orders().size(), 1u);
    EXPECT_EQ(log.Orders()[0].vTo.x, 700.0f);
    EXPECT_EQ(log.Orders()[0].vTo.z, 800.0f);
    EXPECT_EQ(pTask->m_nRoamRoute, 3);

    // A second route: the roam goes on to it (wrapping past 7).
    log.Clear();
    me->m_apGroundRoute[1] = new RoutePoint{400.0f, 500.0f, new RoutePoint{1200.0f, 1300.0f, nullptr}};
    pTask->Regroup();
    ASSERT_EQ(log.Orders().size(), 1u);
    EXPECT_EQ(log.Orders()[0].vTo.x, 1200.0f);
    EXPECT_EQ(log.Orders()[0].vTo.z, 1300.0f);
    EXPECT_EQ(pTask->m_nRoamRoute, 1);
    EXPECT_EQ(pTask->m_dwLastRoamTime, 90001);

    // Role 5 without a third defence site goes home.
    log.Clear();
    pTask->m_nRole = 5;
    pTask->m_dwLastRoamTime = 0;
    pTask->m_nRoamRoute = 1;
    FreeRoutePoints(me->m_apGroundRoute[3]);
    me->m_apGroundRoute[3] = nullptr;
    me->m_vBasePosition = Vec3(50.0f, 0.0f, 60.0f);
    g_dwGameTime = 110001;
    pTask->Regroup();
    ASSERT_EQ(log.Orders().size(), 1u);
    EXPECT_EQ(log.Orders()[0].vTo.x, 50.0f);
    pTask->m_Members.m_nCount = 0;
}

TEST_F(AIArmyTaskTest, AnAircraftReachesAScoutPointAt299AGroundUnitNeedsUnder50)
{
    CScoutPoint point;
    point.m_vPosition = Vec3(1000.0f, 0.0f, 1000.0f);
    CGameObject* pPlane = Thing(kMe, 0x10201, 1299.0f, 1000.0f);
    CGameObject* pJeep = Thing(kMe, 0x201, 1299.0f, 1000.0f);
    CAITask* pAir = me.Task<CAIAirTask>(2, 6, AI_TASK_AIR, 1);
    CAITask* pGround = me.Task(0, 6, AI_TASK_GROUND, 2);
    ArmyPlayer::SetMembers(pAir, {pPlane->m_oi});
    ArmyPlayer::SetMembers(pGround, {pJeep->m_oi});
    g_dwGameTime = 3000;

    pGround->m_pScoutPoint = &point;
    pGround->Patrol(180000);
    EXPECT_EQ(point.m_nLastVisit, 0);
    ASSERT_NE(log.Find(CMD_MOVE_TO, pJeep->m_oi), nullptr);
    EXPECT_EQ(log.Find(CMD_MOVE_TO, pJeep->m_oi)->vTo.x, 1000.0f);

    log.Clear();
    pAir->m_pScoutPoint = &point;
    pAir->Patrol(180000);
    EXPECT_EQ(point.m_nLastVisit, 3000);
    EXPECT_EQ(log.Find(CMD_MOVE_TO, pPlane->m_oi), nullptr);

    pJeep->vWorldPos.x = 1049.0f;
    pGround->Patrol(180000);
    EXPECT_EQ(log.Find(CMD_MOVE_TO, pJeep->m_oi), nullptr);
    pAir->m_pScoutPoint = pGround->m_pScoutPoint = nullptr;
    pAir->m_Members.m_nCount = pGround->m_Members.m_nCount = 0;
}

TEST_F(AIArmyTaskTest, FlagClaimsGoNearestFirstAndIndexZeroLeavesTheFlagFree)
{
    CFlagClaimList list;
    list.Build(1, Vec3(0.0f, 0.0f, 0.0f));
    CGameObject* pFar1 = Thing(0, 0x601, 300.0f, 0.0f);
    CGameObject* pNear = Thing(0, 0x601, 100.0f, 0.0f);
    CGameObject* pFar2 = Thing(0, 0x601, 0.0f, 300.0f);
    for (CGameObject* p : {pFar1, pNear, pFar2}) list.Add(p);
    ASSERT_EQ(list.m_nCount, 3);
    EXPECT_EQ(list.m_pFirst->m_pFlag, pNear);
    EXPECT_EQ(list.m_pFirst->m_pNext->m_pFlag, pFar1);   // equal distances keep their order
    EXPECT_EQ(list.m_pLast->m_pFlag, pFar2);

    CAITask* pZero = me.Task(0, 3, AI_TASK_GROUND, 0);
    CAITask* pTwo = me.Task(0, 3, AI_TASK_GROUND, 2);
    CAITask* pThree = me.Task(0, 3, AI_TASK_GROUND, 3);
    EXPECT_EQ(list.Claim(pZero), pNear);
    EXPECT_EQ(list.Claim(pTwo), pNear);
    EXPECT_EQ(list.Claim(pThree), pFar1);
    EXPECT_EQ(list.Claim(pTwo), pNear);   // its own claim again
    CAITask* pFour = me.Task(0, 3, AI_TASK_GROUND, 4);
    CAITask* pFive = me.Task(0, 3, AI_TASK_GROUND, 5);
    EXPECT_EQ(list.Claim(pFour), pFar2);
    EXPECT_EQ(list.Claim(pFive), nullptr);
}

} // namespace
