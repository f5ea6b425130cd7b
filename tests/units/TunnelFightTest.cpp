// Fighting inside tunnels: looking ahead for an enemy, answering an attacker, holding fire,
// weapons that are not ready, turrets lighting the target's section, allies fighting.
#include "TunnelDoorTestWorld.h"

#include "match/Teams.h"

#include <gtest/gtest.h>

namespace {

// A straight tunnel of 8 sections of 50 along +x from (0, 0, 1000), without doors.
class TunnelFight : public ::testing::Test, public TunnelDoorTestWorld {
protected:
    // Section k runs from x = 50k to 50k + 50, so the eighth ends at 400. Each length is set by
    // hand to match the spacing of the end points.
    TunnelFight()
    {
        m_pTunnel = new CTunnel();
        g_TunnelObjects.Add(m_pTunnel);
        m_pTunnel->m_vOrigin = Vec3(0.0f, 0.0f, 1000.0f);
        for (int i = 0; i < 8; ++i) {
            CTunnelSection* s = m_pTunnel->AppendSection(Vec3(50.0f * float(i + 1), 0.0f, 1000.0f));
            s->m_fLength = 50.0f;
            m_apSections.push_back(s);
        }
        // A clock well above zero lets the reload test step back to g_dwGameTime - 1 without
        // wrapping.
        g_dwGameTime = 10000;
    }
    // An armed unit's item travelling in the section (forward unless told), at its middle.
    CTunnel_Item* Put(int nPlayer, int nSection, bool bForward = true, int nAttackMode = 0, uint16_t nRounds = 10)
    {
        // nRounds loads the unit's weapon; 0 gives a unit that can pick a target but not shoot.
        CArmed* pUnit = Armed(nPlayer, m_anTank[nPlayer], 0.0f, 0.0f, nRounds);
        pUnit->AM = nAttackMode;
        auto* p = new CTunnel_Item(pUnit, nullptr, m_pTunnel, -1, 0);
        p->Hide();
        // The state, position and direction are set directly, so a fight can be staged in one call
        // without stepping the item in from a door. Section 6, for example, puts it at x = 325.
        p->m_State = TRANSIT_TRAVELLING;
        p->m_vVirtualPos = Vec3(50.0f * float(nSection) + 25.0f, 0.0f, 1000.0f);
        if (bForward) p->m_dwState |= ITEM_FORWARD;
        p->EnterSection(m_apSections[size_t(nSection)]);
        return p;
    }
    static uint32_t HitPoints(CTunnel_Item* p) { return p->Unit()->m_dwCurrentHitPoints; }

    CTunnel* m_pTunnel = nullptr;
    std::vector<CTunnelSection*> m_apSections;
};

// Seeker and enemy stand at x = 25 and x = 325, exactly six sections apart. Of the four attack
// modes only 2 leaves the attack unanswered.
TEST_F(TunnelFight, AnEnemyUpToSixSectionsAheadIsTargetedAndAnsweredByModeNotHoldFire)
{
    struct Case {
        int nMode;
        bool bAnswers;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, true}}) {
        CTunnel_Item* pSeeker = Put(0, 0, true);
        CTunnel_Item* pEnemy = Put(1, 6, false, c.nMode);
        // The first call finds a target and returns false; a shot needs a further call. Choosing
        // the target also enters the seeker among the enemy's attackers, which is what the answer
        // relies on.
        EXPECT_FALSE(Fight(pSeeker));
        ASSERT_EQ(pEnemy, pSeeker->m_pTarget) << c.nMode;
        EXPECT_TRUE(pEnemy->m_Attackers.Contains(pSeeker));
        // The next step shoots; the attacked one answers unless it holds fire.
        const uint32_t dwBefore = HitPoints(pSeeker);
        EXPECT_TRUE(Fight(pSeeker));
        EXPECT_EQ(HitPoints(pEnemy), 100u - 7u);
        // The enemy also takes two calls, one to choose and one to shoot, so the seeker loses
        // exactly one hit of 7 by the end.
        Fight(pEnemy);
        EXPECT_EQ(c.bAnswers ? pSeeker : nullptr, pEnemy->m_pTarget) << c.nMode;
        Fight(pEnemy);
        EXPECT_EQ(c.bAnswers ? dwBefore - 7u : dwBefore, HitPoints(pSeeker)) << c.nMode;
        // Both items go before the next case, or the new seeker could find the old enemy in
        // section 6.
        pSeeker->Kill();
        delete pSeeker;
        pEnemy->Kill();
        delete pEnemy;
    }
}

// Each of the three others breaks a single condition, so a target of null shows that all three
// rules hold.
TEST_F(TunnelFight, LookAheadStopsAfterSixSectionsAndSkipsTheOwnSectionAndOwnUnits)
{
    CTunnel_Item* pSeeker = Put(0, 0, true);
    Put(1, 7, false);   // seven sections ahead
    Put(1, 0, false);   // the same section
    Put(0, 2, false);   // a unit of its own player
    SeekEnemy(pSeeker);
    EXPECT_EQ(nullptr, pSeeker->m_pTarget);
}

TEST_F(TunnelFight, TheNearestCandidateOfTheFirstSectionThatHasOneWins)
{
    CTunnel_Item* pSeeker = Put(0, 0, true);
    CTunnel_Item* pFar = Put(1, 3, false);
    CTunnel_Item* pNearer = Put(1, 3, false);
    // Moved from x = 175 to 165, it is 140 from the seeker instead of 150 and still lies within
    // section 3, so distance has to decide between the two.
    pNearer->m_vVirtualPos.x -= 10.0f;
    Put(1, 4, false);
    SeekEnemy(pSeeker);
    EXPECT_EQ(pNearer, pSeeker->m_pTarget);
    (void)pFar;
}

TEST_F(TunnelFight, AlliesFightInsideTunnels)
{
    JoinTeamOf(1, 0);
    // Without this check the test could pass merely because the two players were still enemies.
    ASSERT_TRUE(ArePlayersAllied(0, 1));
    CTunnel_Item* pSeeker = Put(0, 0, true);
    CTunnel_Item* pAlly = Put(1, 1, false);
    SeekEnemy(pSeeker);
    EXPECT_EQ(pAlly, pSeeker->m_pTarget);
}

TEST_F(TunnelFight, LookingBackAnArrivedItemIsChosenButNeverFiredAt)
{
    CTunnel_Item* pSeeker = Put(0, 5, false);
    CTunnel_Item* pArrived = Put(1, 3, false);
    pArrived->m_State = TRANSIT_ARRIVED;
    EXPECT_FALSE(Fight(pSeeker));
    EXPECT_EQ(pArrived, pSeeker->m_pTarget);
    // The second call is the one that would shoot at a travelling target, so false here shows that
    // the arrived state holds the fire.
    EXPECT_FALSE(Fight(pSeeker));
    EXPECT_EQ(100u, HitPoints(pArrived));
    // Looking forward an arrived item is no candidate.
    CTunnel_Item* pForward = Put(0, 1, true);
    // The arrived item is two sections ahead and well within reach, so its state is what rules it
    // out.
    SeekEnemy(pForward);
    EXPECT_NE(pArrived, pForward->m_pTarget);
}

TEST_F(TunnelFight, AWeaponWithoutRoundsOrNotReloadedDoesNotFire)
{
    CTunnel_Item* pEmpty = Put(0, 0, true, 0, 0);
    CTunnel_Item* pTarget = Put(1, 1, false, 2);
    SeekEnemy(pEmpty);
    // Rounds play no part in choosing a target; they are checked when firing.
    ASSERT_EQ(pTarget, pEmpty->m_pTarget);
    EXPECT_FALSE(FireAtTarget(pEmpty));
    CTunnel_Item* pLoaded = Put(0, 0, true);
    pLoaded->m_pTarget = pTarget;
    CArmed* pArmed = pLoaded->Unit()->AsArmedObject();
    pArmed->m_apWeapons[0]->m_dwNextShot = g_dwGameTime;  // ready only after now
    EXPECT_FALSE(FireAtTarget(pLoaded));
    // The comparison is strict: at time 10000 a next shot of 10000 must wait, while 9999 may fire.
    pArmed->m_apWeapons[0]->m_dwNextShot = g_dwGameTime - 1;
    EXPECT_TRUE(FireAtTarget(pLoaded));
    EXPECT_GT(pArmed->m_apWeapons[0]->m_dwNextShot, g_dwGameTime);
    // The target was set by hand without joining its attackers, so it is cleared by hand too.
    pLoaded->m_pTarget = nullptr;
}

TEST_F(TunnelFight, OnlyATurretsShotLightsTheTargetsSection)
{
    CTunnel_Item* pShooter = Put(0, 0, true);
    CTunnel_Item* pTarget = Put(1, 1, false, 2);
    SeekEnemy(pShooter);
    ASSERT_TRUE(FireAtTarget(pShooter));
    EXPECT_EQ(0, m_apSections[1]->m_nDisplayLevel);

    CArmed* pCarrier = pShooter->Unit()->AsArmedObject();
    // With the carrier's own weapon empty, the second shot can come only from the turret.
    pCarrier->m_apWeapons[0]->m_nRounds = 0;
    UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 0);
    pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
    pTurret->Type = TYPE_ARMED;
    pTurret->m_wPlayer = 0;
    pCarrier->Attach(pTurret, 0);
    auto* pGun = new CWeapon601;
    pGun->m_nRounds = 5;
    pGun->m_pShellSpec = &m_Shell;
    pGun->m_pCarrier = pTurret;
    pTurret->m_apWeapons[pTurret->m_nWeapons++] = pGun;
    EXPECT_TRUE(FireAtTarget(pShooter));
    EXPECT_EQ(kDisplayLevelHit, m_apSections[1]->m_nDisplayLevel);
    // Two hits of 7, one from the carrier and one from the turret, leave 86.
    EXPECT_EQ(100u - 14u, HitPoints(pTarget));
}

TEST_F(TunnelFight, AnAttackerIsAnsweredTheNearestFirst)
{
    CTunnel_Item* pVictim = Put(1, 4, false, 1);
    CTunnel_Item* pFar = Put(0, 0, true);
    CTunnel_Item* pNear = Put(0, 2, true);
    // Both attackers enter the victim's list through SeekEnemy, the far one first, at distances of
    // 200 and 100.
    SeekEnemy(pFar);
    SeekEnemy(pNear);
    ASSERT_EQ(2, pVictim->m_Attackers.m_nCount);
    TargetNearestAttacker(pVictim);
    EXPECT_EQ(pNear, pVictim->m_pTarget);
    EXPECT_TRUE(pNear->m_Attackers.Contains(pVictim));
    // Under hold fire it lets go of its target.
    pVictim->Unit()->AsArmedObject()->AM = 2;
    Fight(pVictim);
    EXPECT_EQ(nullptr, pVictim->m_pTarget);
    // Letting go has two sides: the victim's own pointer is cleared and its entry in the other's
    // attackers is removed.
    EXPECT_FALSE(pNear->m_Attackers.Contains(pVictim));
}

TEST_F(TunnelFight, AUnitWithoutHitPointsIsDead)
{
    CTunnel_Item* p = Put(0, 0, true);
    EXPECT_FALSE(IsDead(p));
    // The damage equals the full 100 hit points, so reaching exactly zero already counts as dead.
    DamageUnit(p, 100);
    EXPECT_TRUE(IsDead(p));
}

} // namespace
