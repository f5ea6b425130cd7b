// The aircraft class: what a new aircraft is, the heights and targets its weapons give it,
// its sounds and cursor, its home airfield, the cancel order in the air and its record.
#include "AircraftTestWorld.h"

#include "Euler.h"
#include "landscape/TerrainCamera.h"
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "match/MovementOrders.h"
#include "movement/PathPlanner.h"
#include "objects/ObjectRecord.h"
#include "objects/SpawnPlacement.h"
#include "units/Paratrooper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

class AircraftTest : public ::testing::Test, public AircraftTestWorld {};

TEST_F(AircraftTest, ANewAircraftStandsOnTheGroundWithoutAHome)
{
    CAircraft* p = Aircraft();
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_ON_GROUND));
    EXPECT_FALSE(p->IsAirborne());
    EXPECT_EQ(p->eRot.m_nOrder, CEuler::ORDER_513);
    EXPECT_EQ(p->m_oiParent, kNoObject);
    EXPECT_NE(p->dwFlags & NODE_TAKEOFF_PENDING, 0u);
    EXPECT_EQ(p->m_oiTargetOnGround, kNoObject);
    EXPECT_EQ(p->m_fMaxFlyHeight, 300.0f);
    EXPECT_GT(p->m_fMax_turn_per_sec, 0.0f);
    EXPECT_EQ(p->m_fMax_climb_per_sec, p->m_fMax_turn_per_sec);
    // The turn radius is the one of the air (4.8 bounding radii).
    EXPECT_EQ(p->m_fFlyTurnRadius, p->fRadius * 4.8f);
}

TEST_F(AircraftTest, WeaponsDecideHeightsAndTargets)
{
    struct Case {
        const char* what;
        int32_t nType;
        std::vector<int32_t> shells;
        float fMin, fFly;
        uint32_t dwFirstPreferred;
        bool bExcludesAircraft;
    };
    const Case cases[] = {
        {"no weapons", int32_t(TYPE_AIRCRAFT_GUNS), {}, 80.0f, 100.0f, 0x100, false},
        {"bombs", int32_t(TYPE_AIRCRAFT_BOMBS), {0x60A}, 120.0f, 200.0f, 0x100, true},
        {"bombs and guns", int32_t(TYPE_AIRCRAFT_BOMBS), {0x604, 0x60A}, 120.0f, 200.0f, 0x100, true},
        // The gun itself keeps it from flying aircraft (the weapon set-up).
        {"guns", int32_t(TYPE_AIRCRAFT_GUNS), {0x604}, 80.0f, 110.0f, 0x100, true},
        {"machine guns only", int32_t(TYPE_AIRCRAFT_GUNS), {0x607}, 80.0f, 100.0f, 0x100, false},
        {"para-drop plane", int32_t(TYPE_PARA_DROP_PLANE), {}, 120.0f, 200.0f, 0x100, false},
        {"heavy kind", int32_t(TYPE_AIRCRAFT_HEAVY), {}, 80.0f, 180.0f, 0x100200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int nSpec = AircraftSpec(0, c.nType);
        UnitWeaponSlot& slot = g_aUnitSpecs[0][nSpec].aWeaponSlots[0];
        for (int32_t k : c.shells) {
            m_Shells.emplace_back();
            m_Shells.back().nTypeCode = k;
            slot.apShells[slot.nShells++] = &m_Shells.back();
        }
        g_aUnitSpecs[0][nSpec].nMountCount = c.shells.empty() ? 0 : 1;
        CAircraft* p = Aircraft(0, nSpec);
        EXPECT_EQ(p->m_fMinFlyHeight, c.fMin);
        EXPECT_EQ(p->m_fFlyHeight, c.fFly);
        EXPECT_EQ(p->m_fMaxFlyHeight, 300.0f);
        EXPECT_EQ(p->m_aTargetPrefs[0], c.dwFirstPreferred);
        bool bExcludes = false;
        for (uint32_t m : p->m_aAirTargets)
            bExcludes = bExcludes || m == 0x10200;
        EXPECT_EQ(bExcludes, c.bExcludesAircraft);
    }
}

TEST_F(AircraftTest, EngineSoundsByKind)
{
    struct Case {
        int32_t nType;
        int nEvent;
        int nSound;
    };
    const Case cases[] = {
        {int32_t(TYPE_AIRCRAFT_GUNS), 0, -1},   // no looping sound until it moves
        {int32_t(TYPE_AIRCRAFT_GUNS), 2, 76},
        {int32_t(TYPE_AIRCRAFT_GUNS_B), 1, 76},
        {int32_t(TYPE_AIRCRAFT_BOMBS), 2, 17},
        {int32_t(TYPE_AIRCRAFT_HEAVY), 3, 17},
        {int32_t(TYPE_PARA_DROP_PLANE), 2, 17},
        {int32_t(TYPE_AIRCRAFT_GUNS), 7, 33},
        {int32_t(TYPE_AIRCRAFT_GUNS), 4, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nType) + " event " + std::to_string(c.nEvent));
        EXPECT_EQ(Aircraft(c.nType)->GetSoundId(c.nEvent), c.nSound);
    }
}

TEST_F(AircraftTest, TheSendToAirfieldCursorOnlyOverAnOwnAirfieldInFlight)
{
    CAircraft* p = Aircraft();
    CGameObject* pOwn = AirfieldStandIn(0, 300.0f, 300.0f);
    CGameObject* pOther = AirfieldStandIn(1, 600.0f, 300.0f);
    const int nPlain = p->CGameObject::GetCursorIdFor(pOwn);
    ASSERT_NE(nPlain, 12);
    EXPECT_EQ(p->GetCursorIdFor(pOwn), nPlain);   // on the ground
    p->SetPlaneState(PLANE_FLYING);
    EXPECT_EQ(p->GetCursorIdFor(pOwn), 12);
    EXPECT_EQ(p->GetCursorIdFor(pOther), p->CGameObject::GetCursorIdFor(pOther));
    p->SetPlaneState(PLANE_LANDING);
    EXPECT_NE(p->GetCursorIdFor(pOwn), 12);
}

TEST_F(AircraftTest, PlaneStatesSetTheirRotationOrders)
{
    CAircraft* p = Aircraft();
    p->SetPlaneState(PLANE_FLYING);
    EXPECT_EQ(p->eRot.m_nOrder, CEuler::ORDER_258);
    EXPECT_TRUE(p->IsAirborne());
    p->SetPlaneState(PLANE_ON_GROUND);
    EXPECT_EQ(p->eRot.m_nOrder, CEuler::ORDER_513);
    // Hovering is stored only.
    p->SetPlaneState(PLANE_HOVERING);
    EXPECT_EQ(p->eRot.m_nOrder, CEuler::ORDER_513);
    EXPECT_TRUE(p->IsAirborne());
}

TEST_F(AircraftTest, ARemovedHomeLeavesTheAircraftHomelessAndTheNearestIsFoundWithoutStoringIt)
{
    CAircraft* p = Aircraft(0, AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS)), 1000.0f, 1000.0f);
    CGameObject* pHome = AirfieldStandIn(0, 2500.0f, 2500.0f);
    CGameObject* pNear = AirfieldStandIn(0, 1200.0f, 1000.0f);
    AirfieldStandIn(0, 200.0f, 200.0f);
    p->m_oiParent = pHome->m_oi;
    EXPECT_EQ(p->GetHomeAirfield(), pHome);
    p->OnObjectRemoved(pHome);
    EXPECT_EQ(p->m_oiParent, kNoObject);
    EXPECT_EQ(p->GetHomeAirfield(), pNear);
    EXPECT_EQ(p->m_oiParent, kNoObject);
}

TEST_F(AircraftTest, NeedsFuelAbove65PercentOnlyWithAnAirfield)
{
    CAircraft* p = Aircraft();
    p->m_fFuelGuzzled = 660.0f;
    EXPECT_EQ(p->NeedsFuel(), 0);   // no airfield anywhere
    AirfieldStandIn(0, 300.0f, 300.0f);
    EXPECT_EQ(p->NeedsFuel(), 1);
    p->m_fFuelGuzzled = 650.0f;
    EXPECT_EQ(p->NeedsFuel(), 0);
}

TEST_F(AircraftTest, CancelInTheAirWithoutAirfieldFliesToTheBaseCentre)
{
    CAircraft* p = Aircraft();
    p->SetPlaneState(PLANE_FLYING);
    const Vec3 vCentre = GetPlayerBaseCentre(0);
    p->m_Navigator.AcceptsStopOrder();
    ASSERT_GE(p->m_Navigator.m_path.nSteps, 1);
    const Vec3 vGoal = p->m_Navigator.m_path.pSteps[p->m_Navigator.m_path.nSteps - 1].vPos;
    EXPECT_EQ(vGoal.x, vCentre.x);
    EXPECT_EQ(vGoal.z, vCentre.z);
    EXPECT_EQ(p->m_bOwnReturnOrder, 0);
    EXPECT_EQ(p->m_bSentHome, 0);
}

TEST_F(AircraftTest, CancelInTheAirWithAnAirfieldSendsItHome)
{
    CAircraft* p = Aircraft();
    CAirfield* pHome = Field(300.0f, 300.0f);
    p->SetPlaneState(PLANE_FLYING);
    p->m_Navigator.AcceptsStopOrder();
    // The airfield's return order: the aircraft is its own now and flies to its approach.
    EXPECT_EQ(p->m_bSentHome, 1);
    EXPECT_EQ(p->m_oiParent, pHome->m_oi);
    ASSERT_GE(p->m_Navigator.m_path.nSteps, 1);
    const Vec3 vGoal = p->m_Navigator.m_path.pSteps[p->m_Navigator.m_path.nSteps - 1].vPos;
    EXPECT_EQ(vGoal.x, pHome->m_vApproach.x);
    EXPECT_EQ(vGoal.z, pHome->m_vApproach.z);
}

// A unit out of fuel takes no move order; the one it is given by its own cancel in the air,
// which sends it home, is the exception.
TEST_F(AircraftTest, OutOfFuelOnlyItsOwnReturnOrderMovesIt)
{
    const struct Case {
        const char* what;
        bool bDry;
        bool bOwnCancel;
        bool bMoves;
    } cases[] = {
        {"fuelled, a player's move order", false, false, true},
        {"dry, a player's move order", true, false, false},
        {"dry, its own cancel", true, true, true},
    };
    const int nStyle = g_GameRules.GetSettings().m_nPlayStyle;
    SetPlayStyle(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAircraft* p = Aircraft();
        p->SetPlaneState(PLANE_FLYING);
        p->m_bOutOfFuel = c.bDry ? 1 : 0;
        Vec3 vGoal(1500.0f, 0.0f, 400.0f);
        if (c.bOwnCancel) {
            vGoal = GetPlayerBaseCentre(0);
            p->m_Navigator.AcceptsStopOrder();
        } else {
            uint8_t message[32] = {};
            auto* pMessage = reinterpret_cast<CGameMessage*>(message);
            pMessage->Clear(CMD_MOVE_TO, int32_t(sizeof message));
            WriteMessageF32(message, 12, vGoal.x);
            WriteMessageF32(message, 16, vGoal.y);
            WriteMessageF32(message, 20, vGoal.z);
            WriteMessageU16(message, 28, 1);
            WriteMessageU16(message, 30, p->m_oi);
            OnCommandMoveTo(pMessage);
        }
        const CPath& path = p->m_Navigator.m_path;
        const bool bMoves = path.nSteps >= 1 && path.pSteps[path.nSteps - 1].vPos.x == vGoal.x &&
                            path.pSteps[path.nSteps - 1].vPos.z == vGoal.z;
        EXPECT_EQ(bMoves, c.bMoves);
        EXPECT_EQ(p->m_bOwnReturnOrder, 0);
    }
    SetPlayStyle(nStyle);
}

TEST_F(AircraftTest, SeamsAnswerForAircraftOnly)
{
    CAircraft* p = Aircraft();
    CGameObject* pPlain = AirfieldStandIn(0, 300.0f, 300.0f);
    p->m_oiTargetOnGround = 77;
    p->m_deltay = 0.25f;
    EXPECT_NE(AircraftBusyWord(p), 0);
    EXPECT_EQ(AircraftBusyWord(pPlain), 0);
    EXPECT_EQ(AircraftGroundTarget(p), 77);
    EXPECT_EQ(AircraftPlaneState(p) & PLANE_AIRBORNE, 0u);
    EXPECT_FALSE(IsAirborneAircraft(p->m_oi));
    SetAircraftFlightState(p, PLANE_FLYING);
    EXPECT_NE(AircraftPlaneState(p) & PLANE_AIRBORNE, 0u);
    EXPECT_TRUE(IsAirborneAircraft(p->m_oi));
    EXPECT_FALSE(IsAirborneAircraft(-1));
    EXPECT_FALSE(IsAirborneAircraft(kMaxObjects));
}

// An aircraft destroyed in the air crashes: its pilot bails out as a parachutist; on the
// ground, or when its owner has resigned, nobody does.
TEST_F(AircraftTest, AnAircraftDestroyedInTheAirLosesItsPilot)
{
    AddSpec(0, 0xCA01, 60);
    struct Case {
        const char* what;
        bool bAirborne;
        bool bResigned;
        bool bPilot;
    };
    const Case cases[] = {
        {"in the air", true, false, true},
        {"on the ground", false, false, false},
        {"its owner resigned", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAircraft* p = Aircraft();
        p->fRadiusXZ = 5.0f;
        if (c.bAirborne) {
            p->SetPlaneState(PLANE_FLYING);
            p->SetPosition(1000.0f, 200.0f, 1000.0f);
        }
        g_aPlayers[0].m_bQuit = c.bResigned ? 1 : 0;
        const uint16_t oiPilot = GetNextObjectId(0);
        p->Destroy();
        EXPECT_EQ(p->UpdateSlice(1), 0);
        EXPECT_EQ(dynamic_cast<CParatrooper*>(GetGameObject(oiPilot)) != nullptr, c.bPilot);
        g_aPlayers[0].m_bQuit = 0;
    }
}

TEST_F(AircraftTest, TheSupplyStepSendsOnlyAnAirborneAircraftNotYetGoingHome)
{
    CAircraft* p = Aircraft();
    CGameObject* pHome = AirfieldStandIn(0, 300.0f, 300.0f);
    EXPECT_EQ(StartServiceReturnHome(p), kNoObject);   // on the ground
    p->SetPlaneState(PLANE_FLYING);
    EXPECT_EQ(StartServiceReturnHome(p), pHome->m_oi);
    EXPECT_EQ(p->m_bReturnHome, 1);
    EXPECT_EQ(StartServiceReturnHome(p), kNoObject);   // already going home
}

// A damaged aircraft in the air below its service threshold is sent home by its own service
// step: queued for its airfield, which takes it, once.
TEST_F(AircraftTest, ADamagedAircraftInTheAirGoesHomeForService)
{
    CAircraft* p = Aircraft();
    CAirfield* pHome = Field(300.0f, 300.0f);
    p->SetPlaneState(PLANE_FLYING);
    p->m_nServiceThreshold = 50;
    p->m_dwCurrentHitPoints = p->m_dwMaxHitPoints / 4;
    p->UpdateService();
    EXPECT_EQ(p->m_nServiceState, SERVICE_QUEUED);
    EXPECT_EQ(p->m_oiServiceTarget, pHome->m_oi);
    EXPECT_EQ(p->m_bAskedForAirfield, 1);
    EXPECT_EQ(p->m_bReturnHome, 1);
    EXPECT_EQ(p->m_bSentHome, 1);
    EXPECT_EQ(p->m_oiParent, pHome->m_oi);
}

// Sent home by the supply step, the aircraft comes back after its service to where it was
// then, as when it decides so itself: not to a point left over from an earlier trip.
TEST_F(AircraftTest, TheSupplyStepRecordsWhereTheAircraftTurnedHome)
{
    CAircraft* p = Aircraft();
    AirfieldStandIn(0, 300.0f, 300.0f);
    p->SetPlaneState(PLANE_FLYING);
    p->m_vReturnPosition = Vec3(5.0f, 6.0f, 7.0f);   // an earlier trip's
    p->SetPosition(1200.0f, 150.0f, 900.0f);
    p->UpdateTransform(0);
    p->vWorldPos = p->vPos;
    ASSERT_NE(StartServiceReturnHome(p), kNoObject);
    EXPECT_EQ(p->m_vReturnPosition.x, 1200.0f);
    EXPECT_EQ(p->m_vReturnPosition.y, 150.0f);
    EXPECT_EQ(p->m_vReturnPosition.z, 900.0f);
}

TEST_F(AircraftTest, SelectionEndLaunchesEveryAircraftWhereItStands)
{
    CAircraft* p = Aircraft();
    LaunchAircraftAtSelectionEnd(p);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_FLYING));
    EXPECT_EQ(p->m_Navigator.m_pPlanner->m_dwFlags & 1u, 0u);
}

// ---- Record -------------------------------------------------------------------------------------

void Fill(CAircraft* p)
{
    p->m_deltay = 0.125f;
    p->m_vActualObjective = Vec3(10.5f, 20.25f, 30.75f);
    p->m_fMinFlyHeight = 120.0f;
    p->m_fFlyHeight = 200.0f;
    p->m_PlaneState = PLANE_FLYING;
    p->m_bReturnHome = 1;
    p->m_bEjected = 1;
    p->m_whyOnGround = 3;
    p->m_oiTargetOnGround = 1234;
    p->m_bReturnToPosition = 1;
    p->m_vReturnPosition = Vec3(-5.0f, 6.0f, 7.0f);
    p->m_bAboutToFinish = 1;
    p->m_bSentHome = 1;
    p->m_bOwnReturnOrder = 1;
    p->m_bKamikazeDiving = 1;
}

TEST_F(AircraftTest, TheRecordSavesLoadsAndSavesAgainTheSame)
{
    const int nSpec = AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS));
    CAircraft* p = Aircraft(0, nSpec);
    Fill(p);
    const std::vector<uint8_t> first = SaveOf(p);
    CAircraft* q = Aircraft(0, nSpec, 100.0f, 100.0f);
    ASSERT_TRUE(LoadInto(q, first));
    const std::vector<uint8_t> second = SaveOf(q);
    // The aircraft's 82 bytes come back as they were; the node's moved flag may differ from
    // the first save, so the whole record is compared from the second save on.
    ASSERT_EQ(second.size(), first.size());
    EXPECT_TRUE(std::equal(first.end() - CAircraft::RECORD_BYTES, first.end(), second.end() - CAircraft::RECORD_BYTES));
    CAircraft* r = Aircraft(0, nSpec, 200.0f, 200.0f);
    ASSERT_TRUE(LoadInto(r, second));
    EXPECT_EQ(SaveOf(r), second);
    EXPECT_EQ(q->m_PlaneState, uint32_t(PLANE_FLYING));
    EXPECT_EQ(q->m_oiTargetOnGround, 1234);
    EXPECT_EQ(q->m_vReturnPosition.z, 7.0f);
    // The own return order is not saved (it lasts within one cancel); a dive that has begun
    // goes on after the load.
    EXPECT_EQ(q->m_bOwnReturnOrder, 0);
    EXPECT_EQ(q->m_bKamikazeDiving, 1);
}

// Saved games of version 2 end the aircraft's part before the dive flag: their records load,
// with the dive off, and a record of this program read as one of them leaves bytes over.
TEST_F(AircraftTest, AVersionTwoRecordHasNoDiveFlag)
{
    const int nSpec = AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS));
    CAircraft* p = Aircraft(0, nSpec);
    Fill(p);
    std::vector<uint8_t> record = SaveOf(p);
    record.resize(record.size() - (CAircraft::RECORD_BYTES - CAircraft::RECORD_BYTES_WITHOUT_DIVE));
    CAircraft* q = Aircraft(0, nSpec, 100.0f, 100.0f);
    CRecordReader in(record.data(), record.size());
    ASSERT_TRUE(q->LoadRecord(in, CAircraft::kVersionWithoutDive));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(q->m_bSentHome, 1);
    EXPECT_EQ(q->m_bKamikazeDiving, 0);
    // The current record refuses to end before the flag.
    CAircraft* r = Aircraft(0, nSpec, 200.0f, 200.0f);
    EXPECT_FALSE(LoadInto(r, record));
    EXPECT_EQ(r->m_bSentHome, 0);
}

TEST_F(AircraftTest, TheChecksumIgnoresTheHeightsOfTheTwoPoints)
{
    CAircraft* p = Aircraft();
    Fill(p);
    p->ComputeChecksum();
    const uint32_t dwSum = p->Checksum;
    p->m_vActualObjective.y += 50.0f;
    p->m_vReturnPosition.y += 50.0f;
    p->ComputeChecksum();
    EXPECT_EQ(p->Checksum, dwSum);
    p->m_vReturnPosition.x += 1.0f;
    p->ComputeChecksum();
    EXPECT_NE(p->Checksum, dwSum);
}

TEST_F(AircraftTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    const int nSpec = AircraftSpec(0, int32_t(TYPE_AIRCRAFT_GUNS));
    CAircraft* p = Aircraft(0, nSpec);
    Fill(p);
    const std::vector<uint8_t> good = SaveOf(p);
    const size_t nTail = good.size() - CAircraft::RECORD_BYTES;
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        size_t nCut;         // bytes taken off the end
        size_t nAt;          // offset in the aircraft's part to overwrite (SIZE_MAX: none)
        uint32_t dwValue;
    };
    uint32_t dwNaN = 0;
    std::memcpy(&dwNaN, &fNaN, 4);
    const Case cases[] = {
        {"cut in the aircraft part", 5, SIZE_MAX, 0},
        {"cut to the armed part", CAircraft::RECORD_BYTES, SIZE_MAX, 0},
        {"unknown plane state", 0, 40, 0x30001},
        {"NaN objective", 0, 12, dwNaN},
        {"NaN return point", 0, 62, dwNaN},
        {"dive flag neither 0 nor 1", 0, 82, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        if (c.nAt != SIZE_MAX)
            std::memcpy(&bad[nTail + c.nAt], &c.dwValue, 4);
        bad.resize(bad.size() - c.nCut);
        CAircraft* q = Aircraft(0, nSpec, 100.0f, 100.0f);
        const std::vector<uint8_t> before = SaveOf(q);
        EXPECT_FALSE(LoadInto(q, bad));
        EXPECT_EQ(SaveOf(q), before);
    }
}

} // namespace
