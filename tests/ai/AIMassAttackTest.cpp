// The mass attack counts the ready armed units of the land and sea tasks of roles 0 to 5:
// 25 are too few, 26 are enough; units out of ammunition, air tasks and roles above 5 do
// not count.
#include "../objects/ArmedTestWorld.h"
#include "ai/CompPlayer.h"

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

} // namespace
