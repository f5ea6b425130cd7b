// The computer player's picture of its enemies: sightings and blasts file enemy objects in
// targets by map square, strengths and priorities, key buildings, and the saved record.
#include "ArmyTestWorld.h"

#include "../objects/ArmedTestWorld.h"
#include "ai/AIRecordIO.h"
#include "match/MatchStart.h"
#include "match/Teams.h"
#include "movement/RouteGraph.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kGunboat = 0x80A01;     // armed ship
constexpr uint32_t kFighter = 0x18A01;     // armed aircraft

class AIArmyEnemyTest : public ::testing::Test {
protected:
    ArmedTestWorld world;
    ArmyPlayer me{kMe};
    ShellSpec shell;

    void SetUp() override { shell.nDamage = 7; }

    CArmed* Unit(int nPlayer, uint32_t nType, float x, float z, int nWeapons = 1)
    {
        CArmed* p = world.BirthArmed(nPlayer, int32_t(nType), x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        for (int i = 0; i < nWeapons; ++i) ArmedTestWorld::AddWeapon(p, 10, 10, &shell);
        return p;
    }
    CGameObject* Thing(int nPlayer, uint32_t nType, float x, float z)
    {
        CGameObject* p = world.BirthTarget(nPlayer, int32_t(nType), x, z);
        p->vWorldPos = Vec3(x, 0.0f, z);
        return p;
    }
    static void MoveTo(CGameObject* p, float x, float z)
    {
        UnlinkFromSquare(p, p->m_wSquare);
        p->vPos = p->vWorldPos = Vec3(x, 0.0f, z);
        p->m_wSquare = ComputeMapSquare(x, z);
        AppendToSquare(p, p->m_wSquare);
    }
    CAIEnemyInfo& Foe() { return me->m_aEnemy[kFoe]; }
};

TEST_F(AIArmyEnemyTest, ASightingFilesTheObjectInTheTargetOfItsSquare)
{
    g_dwGameTime = 4000;
    CArmed* pTank = Unit(kFoe, kTank, 450.0f, 450.0f, 2);
    me->OnEnemySpotted(pTank->m_oi, -1);
    ASSERT_EQ(Foe().m_nTargetCount, 1);
    CAITarget* t = Foe().m_pFirstTarget;
    EXPECT_EQ(t->m_wSquare, pTank->m_wSquare);
    EXPECT_EQ(t->m_nObserver, kMe);
    EXPECT_EQ(t->m_nEnemy, kFoe);
    ASSERT_EQ(t->m_nItemCount, 1);
    EXPECT_EQ(t->m_pFirstItem->m_nStrength, 14);   // two weapons of 7
    EXPECT_EQ(GetObjectTarget(pTank, kMe), t);
    EXPECT_EQ(Foe().m_bSeen, 1);
    EXPECT_EQ(Foe().m_dwLastSeen, 4000);
    EXPECT_EQ(me->m_dwLastEnemySighting, 4000);

    // Seen again where it stands: refreshed, not added twice.
    pTank->vWorldPos.x = 460.0f;
    me->OnEnemySpotted(pTank->m_oi, -1);
    EXPECT_EQ(t->m_nItemCount, 1);
    EXPECT_EQ(t->m_pFirstItem->m_bMoved, 1);
    EXPECT_EQ(t->m_pFirstItem->m_vLastPosition.x, 460.0f);

    // Into another square: the old target empties and stays in the chain.
    MoveTo(pTank, 1250.0f, 450.0f);
    me->OnEnemySpotted(pTank->m_oi, -1);
    ASSERT_EQ(Foe().m_nTargetCount, 2);
    EXPECT_EQ(t->m_nItemCount, 0);
    EXPECT_EQ(t->m_pFirstItem, nullptr);
    CAITarget* t2 = Foe().m_pLastTarget;
    EXPECT_EQ(t2->m_nItemCount, 1);
    EXPECT_EQ(GetObjectTarget(pTank, kMe), t2);
    EXPECT_EQ(Foe().GetSquareTarget(pTank->m_wSquare), t2);
}

TEST_F(AIArmyEnemyTest, OwnAlliedDestroyedAndUncountedObjectsStayOutOfThePicture)
{
    CArmed* pMine = Unit(kMe, kTank, 450.0f, 450.0f);
    CArmed* pDead = Unit(kFoe, kTank, 450.0f, 450.0f);
    pDead->State |= STATE_DESTROYED;
    CGameObject* pMarker = Thing(kFoe, 0x601, 450.0f, 450.0f);
    CArmed* pAlly = Unit(5, kTank, 450.0f, 450.0f);
    JoinTeamOf(5, kMe);
    for (CGameObject* p : {static_cast<CGameObject*>(pMine), static_cast<CGameObject*>(pDead), pMarker,
                           static_cast<CGameObject*>(pAlly)})
        me->OnEnemySpotted(p->m_oi, -1);
    me->OnAttacked(pMine, pAlly, 50);
    me->OnEnemySpotted(0xFFFF, -1);
    for (const CAIEnemyInfo& info : me->m_aEnemy) {
        EXPECT_EQ(info.m_nTargetCount, 0);
        EXPECT_EQ(info.m_bSeen, 0);
        EXPECT_EQ(info.m_bAttacked, 0);
    }
}

TEST_F(AIArmyEnemyTest, BuildingsGiveTheBaseAndTheKeyBuildings)
{
    CGameObject* pFactory = Thing(kFoe, 0x60102, 900.0f, 900.0f);
    CGameObject* pDoor = Thing(kFoe, 0x200102, 1500.0f, 1500.0f);
    CGameObject* pPlant = Thing(kFoe, 0x60101, 2100.0f, 2100.0f);
    me->OnEnemySpotted(pFactory->m_oi, -1);
    EXPECT_EQ(Foe().m_bBaseKnown, 1);
    EXPECT_EQ(Foe().m_vBasePosition.x, 900.0f);
    EXPECT_EQ(Foe().m_aoiKeyBuilding[AI_KEY_VEHICLE_FACTORY], pFactory->m_oi);
    me->OnEnemySpotted(pDoor->m_oi, -1);
    EXPECT_EQ(Foe().m_aoiKeyBuilding[AI_KEY_ENTRY_DOOR], pDoor->m_oi);
    EXPECT_EQ(Foe().m_vBasePosition.x, 1500.0f);
    me->OnEnemySpotted(pPlant->m_oi, -1);
    // A newly filed building moves the base position too; it is no key building.
    EXPECT_EQ(Foe().m_vBasePosition.x, 2100.0f);
    for (int nSlot : {AI_KEY_POWER_STATION, AI_KEY_UNUSED, AI_KEY_SHIPYARD, AI_KEY_HANGER})
        EXPECT_EQ(Foe().m_aoiKeyBuilding[nSlot], 0xFFFF);
    Foe().RemoveObject(pFactory->m_oi);
    EXPECT_EQ(Foe().m_aoiKeyBuilding[AI_KEY_VEHICLE_FACTORY], 0xFFFF);
}

TEST_F(AIArmyEnemyTest, ItemStrengthsByKind)
{
    struct Case {
        uint32_t nType;
        int nExpected;
    };
    const Case cases[] = {
        {0x60102, 40}, {0x60103, 40}, {0x60104, 40}, {0x60106, 45}, {0x200102, 10},
        {0x60101, 30}, {0x20101, 30}, {0x201, 50},   {0x204, 50},   {0x203, 5},
    };
    for (const Case& c : cases) EXPECT_EQ(GetItemStrength(Thing(kFoe, c.nType, 100.0f, 100.0f)), c.nExpected) << c.nType;
    // Armed: its weapons and those of its direct armed children.
    CArmed* pTank = Unit(kFoe, kTank, 100.0f, 100.0f, 1);
    CArmed* pTurret = ArmedTestWorld::AttachTurret(pTank, 0);
    ArmedTestWorld::AddWeapon(pTurret, 1, 1, &shell);
    ArmedTestWorld::AddWeapon(pTurret, 1, 1, &shell);
    EXPECT_EQ(GetItemStrength(pTank), 21);
    EXPECT_EQ(GetItemStrength(nullptr), 0);
}

TEST_F(AIArmyEnemyTest, BlastsRaiseThePriorityOfAnAttackerAlreadyKnown)
{
    g_dwGameTime = 10000;
    CGameObject* pDepot = Thing(kMe, 0x60107, 300.0f, 300.0f);
    CArmed* pHitUnit = Unit(kMe, kTank, 300.0f, 300.0f);
    CArmed* pTank = Unit(kFoe, kTank, 450.0f, 450.0f);
    // Never seen before: filed, but no priority.
    me->OnAttacked(pHitUnit, pTank, 30);
    EXPECT_EQ(Foe().m_bAttacked, 1);
    ASSERT_EQ(Foe().m_nTargetCount, 1);
    CAITarget* t = Foe().m_pFirstTarget;
    EXPECT_EQ(t->m_nItemCount, 1);
    EXPECT_EQ(t->m_nPriority, 0);
    // Known now: the damage counts, plus 10000 for a building hit.
    me->OnAttacked(pHitUnit, pTank, 30);
    EXPECT_EQ(t->m_nPriority, 30);
    g_dwGameTime = 12000;
    me->OnAttacked(pDepot, pTank, 5);
    EXPECT_EQ(t->m_nPriority, 10035);
    EXPECT_EQ(t->m_dwLastHitTime, 12000);
    me->OnAttacked(pDepot, nullptr, 5);
    EXPECT_EQ(t->m_nPriority, 10035);

    // Thirty seconds on the priority is kept; past that it is forgotten at the next refresh.
    g_dwGameTime = 42000;
    Foe().TotalStrength();
    EXPECT_EQ(t->m_nPriority, 10035);
    g_dwGameTime = 42001;
    Foe().TotalStrength();
    EXPECT_EQ(t->m_nPriority, 0);
}

TEST_F(AIArmyEnemyTest, StrengthsByDomainCentreAndTotals)
{
    me->m_vBasePosition = Vec3(0.0f, 0.0f, 0.0f);
    CArmed* pTank = Unit(kFoe, kTank, 400.0f, 500.0f, 1);
    CArmed* pBoat = Unit(kFoe, kGunboat, 500.0f, 400.0f, 2);
    CArmed* pPlane = Unit(kFoe, kFighter, 450.0f, 450.0f, 3);
    CGameObject* pLorry = Thing(kFoe, 0x201, 450.0f, 450.0f);
    for (CGameObject* p : {static_cast<CGameObject*>(pTank), static_cast<CGameObject*>(pBoat),
                           static_cast<CGameObject*>(pPlane), pLorry})
        me->OnEnemySpotted(p->m_oi, -1);
    ASSERT_EQ(Foe().m_nTargetCount, 1);
    Foe().TotalStrength();
    const CAITarget* t = Foe().m_pFirstTarget;
    EXPECT_EQ(t->m_anStrength[0], 7);
    EXPECT_EQ(t->m_anStrength[1], 14);
    EXPECT_EQ(t->m_anStrength[2], 21);
    EXPECT_EQ(Foe().GetTotalStrength(), 42);
    EXPECT_EQ(t->m_vCentre.x, 450.0f);
    EXPECT_EQ(t->m_vCentre.z, 450.0f);
    EXPECT_EQ(t->m_fBaseDistance, 675.0f);   // 450 + 450 - 225
    EXPECT_FALSE(Foe().HasTargetNearBase());
    me->m_vBasePosition = Vec3(300.0f, 0.0f, 300.0f);
    Foe().TotalStrength();
    EXPECT_TRUE(Foe().HasTargetNearBase());   // 150 + 150 - 75
    EXPECT_TRUE(t->NeedsForces(0));
    EXPECT_FALSE(t->NeedsForces(3));
}

// A target whose objects are all gone stays in the chain with its old distance; it no longer
// makes an enemy near the base (a raid long over kept a computer player from ever buying
// resources, which it does only with no enemy near).
TEST_F(AIArmyEnemyTest, AnEmptiedTargetBesideTheBaseIsNoEnemyNearIt)
{
    me->m_vBasePosition = Vec3(300.0f, 0.0f, 300.0f);
    CArmed* pTank = Unit(kFoe, kTank, 400.0f, 400.0f, 1);
    CArmed* pFar = Unit(kFoe, kTank, -400.0f, -400.0f, 2);
    me->OnEnemySpotted(pTank->m_oi, -1);
    me->OnEnemySpotted(pFar->m_oi, -1);
    Foe().TotalStrength();
    ASSERT_EQ(Foe().m_nTargetCount, 2);
    EXPECT_TRUE(Foe().HasTargetNearBase());
    Foe().RemoveObject(pTank->m_oi);
    Foe().TotalStrength();
    ASSERT_EQ(Foe().m_nTargetCount, 2);
    EXPECT_EQ(Foe().m_pFirstTarget->m_nItemCount, 0);
    EXPECT_LT(Foe().m_pFirstTarget->m_fBaseDistance, 300.0f);
    EXPECT_FALSE(Foe().HasTargetNearBase());
    EXPECT_FALSE(me->IsEnemyNearBase());
}

TEST_F(AIArmyEnemyTest, ASightingGivesTheSpottersTaskACandidateOnce)
{
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND, 4);
    CArmed* pTank = Unit(kFoe, kTank, 450.0f, 450.0f);
    me->OnEnemySpotted(pTank->m_oi, 4);
    me->OnEnemySpotted(pTank->m_oi, 4);
    me->OnEnemySpotted(pTank->m_oi, 99);    // no such task
    me->OnEnemySpotted(pTank->m_oi, 100);   // past the table
    ASSERT_EQ(pTask->m_Candidates.m_nCount, 1);
    EXPECT_EQ(pTask->m_Candidates.m_pFirst->m_pTarget, Foe().m_pFirstTarget);
}

TEST_F(AIArmyEnemyTest, AnObjectLeavingTheGameLeavesItsTarget)
{
    CArmed* pTank = Unit(kFoe, kTank, 450.0f, 450.0f);
    me->OnEnemySpotted(pTank->m_oi, -1);
    CAITarget* t = Foe().m_pFirstTarget;
    AITargetObjectGone(pTank->m_apAITask[kMe], pTank->m_oi);
    EXPECT_EQ(t->m_nItemCount, 0);
    EXPECT_EQ(pTank->m_apAITask[kMe], nullptr);
    AITargetObjectGone(nullptr, pTank->m_oi);   // nothing to do
}

// A match among computer players: the mass attack goes for the lowest enemy whose seen
// building still stands, to the standing building nearest his known base; a base razed to
// stray units (say helicopters hovering where no tank reaches) is the target only when no
// other enemy is known to stand. A human enemy keeps the known base position as it is.
TEST_F(AIArmyEnemyTest, AMassAttackAmongComputersGoesForABaseStillStanding)
{
    constexpr int kOther = 3;
    const int nHumans = g_nHumanPlayers;
    g_nHumanPlayers = 0;
    g_aPlayers[kFoe].m_bComputer = g_aPlayers[kOther].m_bComputer = 1;
    CAIEnemyInfo& other = me->m_aEnemy[kOther];

    CGameObject* pDoor = Thing(kFoe, 0x200102, 900.0f, 900.0f);
    CGameObject* pPlant = Thing(kFoe, 0x60101, 1200.0f, 900.0f);
    CGameObject* pFar = Thing(kFoe, 0x60101, 2400.0f, 900.0f);
    CGameObject* pOtherDoor = Thing(kOther, 0x200102, 2100.0f, 2100.0f);
    for (CGameObject* p : {pPlant, pFar, pDoor, pOtherDoor}) me->OnEnemySpotted(p->m_oi, -1);
    ASSERT_EQ(Foe().m_vBasePosition.x, 900.0f);   // the door moves the base to it

    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);
    EXPECT_EQ(me->MassAttackPoint(kFoe).x, 900.0f);
    // The door falls: the standing building nearest it is the target.
    AITargetObjectGone(pDoor->m_apAITask[kMe], pDoor->m_oi);
    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);
    EXPECT_EQ(me->MassAttackPoint(kFoe).x, 1200.0f);
    // Destroyed but not yet gone counts as fallen too.
    pPlant->State |= STATE_DESTROYED;
    EXPECT_EQ(me->MassAttackPoint(kFoe).x, 2400.0f);
    // His last building falls: the next enemy with a base standing is the target.
    AITargetObjectGone(pFar->m_apAITask[kMe], pFar->m_oi);
    EXPECT_EQ(me->ChooseMassAttackTarget(), kOther);
    EXPECT_EQ(me->MassAttackPoint(kOther).x, 2100.0f);
    // Nobody known to stand: the lowest enemy whose base is known, at that base.
    AITargetObjectGone(pOtherDoor->m_apAITask[kMe], pOtherDoor->m_oi);
    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);
    EXPECT_EQ(me->MassAttackPoint(kFoe).x, 900.0f);
    EXPECT_EQ(other.m_bBaseKnown, 1);

    // A human enemy is attacked at his known base whatever stands of it.
    g_aPlayers[kFoe].m_bComputer = 0;
    g_nHumanPlayers = kFoe + 1;
    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);
    EXPECT_EQ(me->MassAttackPoint(kFoe).x, 900.0f);

    g_nHumanPlayers = nHumans;
    g_aPlayers[kFoe].m_bComputer = g_aPlayers[kOther].m_bComputer = 0;
}

// Among computer enemies one whose start a ground route reaches goes first (the land tasks
// go only there): before one across water with its base standing, and even when only his
// stray units are left. Without a ground route to anyone the standing base goes first again.
TEST_F(AIArmyEnemyTest, AMassAttackAmongComputersGoesForAnEnemyTheLandArmyReaches)
{
    constexpr int kOther = 3;
    const int nHumans = g_nHumanPlayers;
    g_nHumanPlayers = 0;
    g_aPlayers[kFoe].m_bComputer = g_aPlayers[kOther].m_bComputer = 1;
    CGameObject* pFoeDoor = Thing(kFoe, 0x200102, 900.0f, 900.0f);
    CGameObject* pOtherDoor = Thing(kOther, 0x200102, 2100.0f, 2100.0f);
    for (CGameObject* p : {pFoeDoor, pOtherDoor}) me->OnEnemySpotted(p->m_oi, -1);
    ASSERT_LT(kFoe, kOther);

    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);   // no routes: the lowest standing base
    me->m_apGroundRoute[kOther] = new RoutePoint{2100.0f, 2100.0f, nullptr};
    EXPECT_EQ(me->ChooseMassAttackTarget(), kOther);
    AITargetObjectGone(pOtherDoor->m_apAITask[kMe], pOtherDoor->m_oi);
    EXPECT_EQ(me->ChooseMassAttackTarget(), kOther);   // razed, but the army gets there
    me->m_apGroundRoute[kFoe] = new RoutePoint{900.0f, 900.0f, nullptr};
    EXPECT_EQ(me->ChooseMassAttackTarget(), kFoe);     // both reached: the standing base

    for (int e : {kFoe, kOther}) {
        FreeRoutePoints(me->m_apGroundRoute[e]);
        me->m_apGroundRoute[e] = nullptr;
    }
    g_nHumanPlayers = nHumans;
    g_aPlayers[kFoe].m_bComputer = g_aPlayers[kOther].m_bComputer = 0;
}

// The current enemy is the seen player with the most strength, the lower number on a tie; a
// player who is out (eliminated or resigned) is never it, even when everyone left shows no
// strength: the air tasks go for the current enemy.
TEST_F(AIArmyEnemyTest, TheStrongestEnemyIsOneStillInTheMatch)
{
    constexpr int kLow = 0, kHigh = 3;
    for (CGameObject* p : {Thing(kLow, 0x201, 600.0f, 600.0f), Thing(kHigh, 0x201, 2100.0f, 2100.0f)})
        me->OnEnemySpotted(p->m_oi, -1);
    me->OnEnemySpotted(Unit(kFoe, kTank, 1200.0f, 1200.0f)->m_oi, -1);
    struct Case {
        const char* pszWhat;
        uint8_t abGone[4];
        uint8_t abQuit[4];
        int nEnemy;
    } cases[] = {
        {"the strongest", {}, {}, kFoe},
        {"the strongest out: of those with none the lower number", {0, 0, 1, 0}, {}, kLow},
        {"never one who is out", {1, 0, 1, 0}, {}, kHigh},
        {"nor one who resigned", {0, 0, 1, 0}, {1, 0, 0, 0}, kHigh},
        {"everyone out: none", {1, 0, 1, 1}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        for (int p = 0; p < 4; ++p) {
            g_aPlayers[p].m_bGone = c.abGone[p];
            g_aPlayers[p].m_bQuit = c.abQuit[p];
        }
        me->FindStrongestEnemy();
        EXPECT_EQ(me->m_nCurrentEnemy, c.nEnemy);
    }
    ASSERT_GT(Foe().GetTotalStrength(), 0);
    for (int p = 0; p < 4; ++p) g_aPlayers[p].m_bGone = g_aPlayers[p].m_bQuit = 0;
}

// ---- The saved record ----------------------------------------------------------------------

std::vector<uint8_t> SaveInfo(const CAIEnemyInfo& info)
{
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    info.Save(out);
    info.SaveLinks(out);
    return bytes;
}

TEST_F(AIArmyEnemyTest, SaveLoadSaveGivesTheSameBytes)
{
    g_dwGameTime = 7000;
    me->OnEnemySpotted(Unit(kFoe, kTank, 450.0f, 450.0f)->m_oi, -1);
    me->OnEnemySpotted(Unit(kFoe, kGunboat, 460.0f, 470.0f)->m_oi, -1);
    me->OnEnemySpotted(Thing(kFoe, 0x60106, 1450.0f, 2450.0f)->m_oi, -1);
    me->OnAttacked(Thing(kMe, 0x60107, 300.0f, 300.0f), g_apObjects[Foe().m_pFirstTarget->m_pFirstItem->m_oiObject], 9);
    Foe().TotalStrength();
    const std::vector<uint8_t> first = SaveInfo(Foe());

    CAIEnemyInfo copy;
    CAIRecordReader in(first.data(), first.size());
    ASSERT_TRUE(copy.Load(in)) << in.Error();
    ASSERT_TRUE(copy.LoadLinks(in)) << in.Error();
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(copy.m_nTargetCount, 2);
    EXPECT_EQ(copy.m_pFirstTarget->m_nItemCount, 2);
    EXPECT_EQ(copy.GetSquareTarget(copy.m_pLastTarget->m_wSquare), copy.m_pLastTarget);
    EXPECT_EQ(SaveInfo(copy), first);
    // The loaded copy now names the objects; give them back to the live record before both go.
    copy.FreeTargets();
}

TEST_F(AIArmyEnemyTest, CandidateTargetsComeBackByTheirSquare)
{
    CAITask* pTask = me.Task(0, 3, AI_TASK_GROUND, 4);
    me->OnEnemySpotted(Unit(kFoe, kTank, 450.0f, 450.0f)->m_oi, 4);
    me->OnEnemySpotted(Unit(kFoe, kTank, 1450.0f, 450.0f)->m_oi, 4);
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    pTask->m_Candidates.Save(out);
    pTask->m_Candidates.SaveLinks(out);

    CAITaskCandidates copy;
    CAIRecordReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(copy.Load(in));
    ASSERT_TRUE(copy.LoadLinks(in)) << in.Error();
    ASSERT_EQ(copy.m_nCount, 2);
    EXPECT_EQ(copy.m_pFirst->m_pTarget, pTask->m_Candidates.m_pFirst->m_pTarget);
    EXPECT_EQ(copy.m_pLast->m_pTarget, pTask->m_Candidates.m_pLast->m_pTarget);

    // A link naming a square without a target is refused.
    std::vector<uint8_t> bad = bytes;
    PutBytesI32(bad, 12, 77);
    CAITaskCandidates refused;
    CAIRecordReader badIn(bad.data(), bad.size());
    ASSERT_TRUE(refused.Load(badIn));
    EXPECT_FALSE(refused.LoadLinks(badIn));
    EXPECT_FALSE(badIn.Error().empty());
}

TEST_F(AIArmyEnemyTest, DamagedRecordsAreRefused)
{
    me->OnEnemySpotted(Unit(kFoe, kTank, 450.0f, 450.0f)->m_oi, -1);
    me->OnEnemySpotted(Unit(kFoe, kTank, 1450.0f, 450.0f)->m_oi, -1);
    const std::vector<uint8_t> good = SaveInfo(Foe());
    // Offsets: the head is 60 bytes (own player 0, enemy 4, target count 56); the first target
    // starts at 60 (observer +4, enemy +8), its item count at +52, its one item at +56 (id
    // first), its square at +82.
    constexpr size_t T = 60;
    struct Case {
        const char* pszWhat;
        size_t nOffset;
        int32_t nValue;
        bool bU16;
    };
    const Case cases[] = {
        {"own player past 7", 0, 8, false},
        {"another player's record", 0, 3, false},
        {"enemy negative", 4, -1, false},
        {"target count negative", 56, -1, false},
        {"target count past the record", 56, 1000, false},
        {"target of another observer", T + 4, 4, false},
        {"target enemy past 7", T + 8, 9, false},
        {"item count past the record", T + 52, 5000, false},
        {"item object id past the table", T + 56, 9000, true},
        {"square past the grid", T + 82, 100, false},
        {"square negative", T + 82, -2, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.bU16) {
            bytes[c.nOffset] = uint8_t(c.nValue);
            bytes[c.nOffset + 1] = uint8_t(c.nValue >> 8);
        } else {
            PutBytesI32(bytes, c.nOffset, c.nValue);
        }
        CAIEnemyInfo info;
        info.m_nPlayer = kMe;
        info.m_nEnemy = kFoe;
        CAIRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(info.Load(in) && info.LoadLinks(in)) << c.pszWhat;
        EXPECT_FALSE(in.Error().empty()) << c.pszWhat;
    }
    // Two targets in one square.
    {
        std::vector<uint8_t> first;
        CAIRecordWriter out(first);
        Foe().m_pFirstTarget->Save(out);
        std::vector<uint8_t> bytes = good;
        const size_t nSecond = T + first.size();
        std::copy(bytes.begin() + long(T + 82), bytes.begin() + long(T + 86), bytes.begin() + long(nSecond + 82));
        CAIEnemyInfo info;
        CAIRecordReader in(bytes.data(), bytes.size());
        EXPECT_FALSE(info.Load(in));
        EXPECT_FALSE(in.Error().empty());
    }
    // Every cut short.
    for (size_t n = 0; n < good.size(); ++n) {
        CAIEnemyInfo info;
        CAIRecordReader in(good.data(), n);
        EXPECT_FALSE(info.Load(in) && info.LoadLinks(in)) << n;
    }
}

} // namespace
