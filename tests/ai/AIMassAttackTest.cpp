// The mass attack counts the ready armed units of the land and sea tasks of roles 0 to 5:
// 25 are too few, 26 are enough; units out of ammunition, air tasks and roles above 5 do
// not count. For an enemy no ground route reaches, only the sea tasks can go, and they
// alone must number the 26.
#include "../objects/ArmedTestWorld.h"
#include "ai/CompPlayer.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "movement/RouteGraph.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AIMassAttackTest : public ::testing::Test {
protected:
    void SetUp() override { m_Shell = ShellSpec(); }
    void TearDown() override
    {
        for (auto& chains : m_Comp.m_aChains)
            for (CAITaskChain& chain : chains) chain.m_pFirst = chain.m_pLast = nullptr;
        for (CAITask* p : m_Tasks) delete p;
        for (CArmed* p : m_Units) ArmedTestWorld::Delete(p);
    }
    // A task of the chain (role, domain) holding n armed units with rounds (or none).
    void AddTask(int nRole, int nDomain, int n, bool bRounds = true, int32_t nType = 0xA01)
    {
        auto* pTask = new CAITask(&m_Comp, nDomain, nRole, 3);
        m_Tasks.push_back(pTask);
        CAITaskChain& chain = m_Comp.m_aChains[nRole][nDomain];
        pTask->m_pNext = chain.m_pFirst;
        chain.m_pFirst = pTask;
        for (int i = 0; i < n; ++i) {
            CArmed* pUnit = m_World.BirthArmed(1, nType, 100.0f + float(m_Units.size()), 100.0f);
            ArmedTestWorld::AddWeapon(pUnit, bRounds ? 5 : 0, 5, &m_Shell);
            m_Units.push_back(pUnit);
            pTask->m_Members.m_aoiMembers[pTask->m_Members.m_nCount++] = pUnit->m_oi;
        }
    }
    ArmedTestWorld m_World;
    CCompPlayer m_Comp{1};
    ShellSpec m_Shell;
    std::vector<CAITask*> m_Tasks;
    std::vector<CArmed*> m_Units;
};

TEST_F(AIMassAttackTest, CountsReadyLandAndSeaUnitsOfTheFirstSixRoles)
{
    AddTask(0, 0, 10);
    AddTask(5, 1, 15);
    EXPECT_EQ(m_Comp.CountAttackUnits(), 25);
    AddTask(6, 0, 3);                   // role 6 does not count
    AddTask(2, 2, 3);                   // nor air tasks
    AddTask(3, 0, 4, false);            // nor units without rounds
    AddTask(1, 0, 2, true, 0x10A01);    // nor kinds with all bits 0x10200
    EXPECT_EQ(m_Comp.CountAttackUnits(), 25);
    AddTask(1, 0, 1);
    EXPECT_EQ(m_Comp.CountAttackUnits(), 26);
    // A member that names nothing is passed over.
    m_Tasks.back()->m_Members.m_aoiMembers[m_Tasks.back()->m_Members.m_nCount++] = 4000;
    EXPECT_EQ(m_Comp.CountAttackUnits(), 26);
}

// Watches the mass attacks sent: the enemy and the count told for the last one.
class SentMassAttacks final : public CMassAttackWatcher {
public:
    SentMassAttacks() { SetMassAttackWatcher(this); }
    ~SentMassAttacks() override { SetMassAttackWatcher(nullptr); }
    void OnMassAttack(int, int nEnemy, int nReadyUnits) override
    {
        ++m_nSent;
        m_nEnemy = nEnemy;
        m_nReady = nReadyUnits;
    }
    int m_nSent = 0, m_nEnemy = -1, m_nReady = 0;
};

TEST_F(AIMassAttackTest, AnEnemyAcrossTheWaterIsAttackedOnlyOnceTheSeaTasksAloneAreReady)
{
    struct Case {
        const char* pszWhat;
        int nLand, nSea;
        bool bGroundRoute;
        int nReadyTold;   // 0: no attack
    } cases[] = {
        {"a ground route: land and sea count together", 20, 6, true, 26},
        {"a ground route, one short", 20, 5, true, 0},
        {"across the water: the land army does not count", 20, 6, false, 0},
        {"across the water: a land army alone never sets off", 40, 0, false, 0},
        {"across the water: 26 ships go", 30, 26, false, 26},
        {"across the water: 25 ships do not", 30, 25, false, 0},
    };
    // A watched match of computer players, each his own team; the enemy is player 3, whose
    // base is known where the army stands (so nobody is ordered to move).
    g_nHumanPlayers = 0;
    for (int p = 0; p < 4; ++p) {
        g_aPlayers[p].m_bComputer = 1;
        g_GameRules.CreateTeam(nullptr, p);
    }
    m_Comp.m_aEnemy[3].m_bBaseKnown = 1;
    m_Comp.m_aEnemy[3].m_vBasePosition = Vec3{120.0f, 0.0f, 100.0f};
    RoutePoint route{120.0f, 100.0f, nullptr};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        TearDown();
        m_Tasks.clear();
        m_Units.clear();
        AddTask(0, 0, c.nLand);
        AddTask(2, 1, c.nSea);
        m_Comp.m_apGroundRoute[3] = c.bGroundRoute ? &route : nullptr;
        m_Comp.m_dwLastMassAttackCheck = 0;
        g_dwGameTime = 12000;   // the first check, 12 s in
        SentMassAttacks sent;
        m_Comp.CheckMassAttack();
        EXPECT_EQ(sent.m_nSent, c.nReadyTold ? 1 : 0);
        EXPECT_EQ(sent.m_nReady, c.nReadyTold);
        if (c.nReadyTold) {
            EXPECT_EQ(sent.m_nEnemy, 3);
        }
    }
    m_Comp.m_apGroundRoute[3] = nullptr;
}

} // namespace
