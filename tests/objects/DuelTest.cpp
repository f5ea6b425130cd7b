// A scripted duel through the match's slice loop: two small armies are born by commands,
// see each other, aim and fire (reloads drawn from the match's generator), shells fly,
// blasts kill and merit grows; a unit that runs out of ammunition joins the queue of a
// stock yard, is taken in (the test walks it through the door), re-arms and drives back. Run twice, the duel
// gives the same objects with the same checksums in every slice.
#include "RivalsRules.h"
#include "../match/SliceTestWorld.h"
#include "AttackTestWorld.h"
#include "match/GameRand.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "economy/StockYard.h"
#include "objects/ArmedVehicle.h"
#include "objects/Merit.h"
#include "objects/Vehicle.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace slicetest;

namespace {

constexpr int kDuelPerArmy = 4;
constexpr int kDuelSlices = 400;
constexpr int kSpecYard = 2;

struct DuelOutcome {
    std::vector<std::vector<std::pair<int, uint32_t>>> sums;
    int nAlive[2] = {};
    int64_t nShots = 0;
    size_t nMostInFlight = 0;
    float fBestMerit = 0.0f;
    bool bRearmed = false;
    bool bLeftTheYard = false;
};

class Duel : public SliceWorld {
protected:
    void SetUp() override
    {
        SliceWorld::SetUp();
        StartRivalsRules();
    }
    void TearDown() override
    {
        DropAllProjectiles();
        delete g_pObjectGrid;
        g_pObjectGrid = nullptr;
        SliceWorld::TearDown();
    }

    DuelOutcome Fight()
    {
        ResetAllGlobals();
        StartRivalsRules();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        delete g_pObjectGrid;
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        SeedGameRand(2024);
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = 1;  // ammunition counts
        settings.m_nUnitFlags = UNITFLAG_VETERANCY;
        settings.m_nUnitIncrease = 10;
        g_GameRules.SetSettings(settings);

        m_Shell = ShellSpec();
        m_Shell.nTypeCode = 0x601;
        m_Shell.nDamage = 30;
        m_Shell.nRadius = 4;
        m_Shell.wCost = 1;
        for (int p = 0; p < 2; ++p) {
            g_GameRules.m_adwPlayerState[p] |= 0x4;
            UnitSpec& spec = g_aUnitSpecs[p][kSpecArmed];
            spec.nHitPoints = 60;
            spec.ground.wSpeed = 30;
            spec.nMountCount = 1;
            spec.aWeaponSlots[0].apShells[0] = &m_Shell;
            spec.aWeaponSlots[0].nShells = 1;
            g_aUnitSpecs[p][kSpecYard] = UnitSpec{};
            g_aUnitSpecs[p][kSpecYard].nIndex = kSpecYard;
            g_aUnitSpecs[p][kSpecYard].nTypeCode = int32_t(TYPE_STOCK_YARD);
            g_aUnitSpecs[p][kSpecYard].nHitPoints = 1000;
            g_aUnitSpecs[p][kSpecYard].anTables[SPEC_CAPACITY][kResourceAmmunition] = 1000;
            g_anUnitSpecCount[p] = kSpecYard + 1;
        }
        // The stock yard stands as a level object would; the armies are born as a level places
        // them (births are never commands).
        const ObjectBirthMessage yardMsg = MakeBirthMessage(901, 0, kSpecYard, Vec3{1300.0f, 0.0f, 1000.0f}, 0.0f);
        auto* pYard = new CPlantVariant(&yardMsg, &g_aUnitSpecs[0][kSpecYard]);
        pYard->Time_Last_AI = 1;
        pYard->m_fWorkRate = 1.0f;
        pYard->SetInputReserve(kResourceAmmunition, 1000);
        for (int i = 0; i < kDuelPerArmy; ++i) {
            const float x = 1400.0f + 40.0f * float(i);
            ObjectBirthMessage own = MakeBirthMessage(uint16_t(1 + i), 0, kSpecArmed, Vec3{x, 0.0f, 1400.0f}, 0.0f);
            // Rounds: the first unit carries only two.
            own.nExtra = i == 0 ? 2 : 40;
            BirthObject(&own);
            ObjectBirthMessage msg = MakeBirthMessage(uint16_t(kObjectIdsPerPlayer + 1 + i), 1, kSpecArmed,
                                                      Vec3{x, 0.0f, 1560.0f}, 3.1415927f);
            msg.nExtra = 40;
            BirthObject(&msg);
        }

        DuelOutcome out;
        for (int s = 0; s < kDuelSlices; ++s) {
            RunOneSlice();
            LetTheQueueThroughTheDoor(pYard);
            if (s == 0) {
                // The unit short of rounds is made to outlast the fight.
                if (CGameObject* pShort = GetGameObject(1)) pShort->m_dwMaxHitPoints = pShort->m_dwCurrentHitPoints = 100000;
            }
            // Units have run an update once born: let them be seen.
            for (int i = 0; i < kMaxObjects; ++i)
                if (CGameObject* p = g_apObjects[i]) p->Time_Last_AI = 1;
            out.sums.push_back(WorldChecksums());
            out.nMostInFlight = std::max(out.nMostInFlight, g_ProjectileList.size());
            if (CArmed* pShort = AsArmed(GetGameObject(1))) {
                if (pShort->m_nAttackState == ATTACK_IN_STOCK_YARD && pShort->m_apWeapons[0]->m_nRounds > 0)
                    out.bRearmed = true;
                if (out.bRearmed && pShort->m_oiContainedBy == kNoObject) out.bLeftTheYard = true;
            }
        }
        for (int i = 0; i < kMaxObjects; ++i)
            if (CArmed* p = AsArmed(g_apObjects[i])) {
                if (!(p->State & STATE_DESTROYED)) ++out.nAlive[p->m_wPlayer];
                out.nShots += p->m_num_shots_fired;
                out.fBestMerit = std::max(out.fBestMerit, p->merit);
            }
        return out;
    }

    // The stand-in for the door's walk: a unit queued at the yard is taken in, and a unit
    // inside that the yard has let go of leaves.
    static void LetTheQueueThroughTheDoor(CBuilding* pYard)
    {
        for (int i = 0; i < kMaxObjects; ++i) {
            CGameObject* p = g_apObjects[i];
            if (!p || p == pYard) continue;
            const bool bQueued = pYard->IsWaiting(p->m_oi);
            if (bQueued && p->m_oiContainedBy != pYard->m_oi) p->m_oiContainedBy = pYard->m_oi;
            if (!bQueued && p->m_oiContainedBy == pYard->m_oi) p->m_oiContainedBy = kNoObject;
        }
    }

    ShellSpec m_Shell;
};

TEST_F(Duel, ArmiesFightAndTheSameStartGivesTheSameWorld)
{
    const DuelOutcome a = Fight();
    EXPECT_GT(a.nShots, 0);
    EXPECT_GT(a.nMostInFlight, 0u);
    EXPECT_LT(a.nAlive[0] + a.nAlive[1], 2 * kDuelPerArmy) << "blasts kill";
    EXPECT_GT(a.fBestMerit, 0.0f);
    EXPECT_TRUE(a.bRearmed);
    EXPECT_TRUE(a.bLeftTheYard);

    const DuelOutcome b = Fight();
    ASSERT_EQ(a.sums.size(), b.sums.size());
    for (size_t s = 0; s < a.sums.size(); ++s)
        ASSERT_EQ(a.sums[s], b.sums[s]) << "slice " << s;
}

} // namespace
