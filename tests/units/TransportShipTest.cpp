// The transport ship on the strait: what it may carry, meeting units on a beach and taking
// them aboard with a splash, letting them out on the far coast one every two seconds, its
// losses when it goes down, and its record and checksum.
#include "TransportShipWorld.h"

#include "RecordBytes.h"
#include "match/Player.h"
#include "objects/ObjectRecord.h"
#include "units/CarriedUnit.h"
#include "units/ProjectileEffects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using TransportShipTest = TransportShipWorld;

// A record of one tank of player 0's tank kind.
CarriedUnit TankRecord(int nSpec, uint32_t dwHitPoints)
{
    CarriedUnit r;
    r.index = nSpec;
    r.m_dwHitPoints = dwHitPoints;
    r.m_lWeight = 10;
    return r;
}

void PutAboard(CTransportShip* pShip, const CarriedUnit& r)
{
    pShip->m_Carried.push_back(r);
    pShip->m_nCarrying = int32_t(pShip->m_Carried.size());
    pShip->m_lWeightInside += r.m_lWeight;
}

TEST_F(TransportShipTest, CarriesTheOwnersLandUnitsOnly)
{
    CTransportShip* pShip = Ship(0.0f, 0.0f);
    ASSERT_NE(pShip, nullptr);
    struct Case {
        int32_t nType;
        int nPlayer;
        bool bCarried;
    };
    const Case cases[] = {
        {0xAA01, 0, true},    // armed land vehicle (all bits of 0xAA00)
        {0xA01, 0, true},     // all bits of 0xA00
        {0xCA01, 0, true},    // infantry
        {0xCA06, 0, true},    // the engineer has the bits of 0xA00 too
        {0x202, 0, true},     // construction truck
        {0x203, 0, true},     // repair vehicle
        {0x201, 0, false},    // resource transporter
        {0x205, 0, false},    // mine layer
        {0x80A01, 0, false},  // a ship
        {0x18A03, 0, false},  // an aircraft, though it has the bits of 0xA00
        {0xAA01, 1, false},   // another player's
    };
    for (const Case& c : cases) {
        const int nSpec = AddSpec(c.nPlayer, c.nType, 10, 100);
        const Vec3 v(-250.0f, 0.0f, 100.0f);
        CGameObject* pUnit = GetGameObject(SpawnObject(nSpec, &v, c.nPlayer, 0.0f));
        ASSERT_NE(pUnit, nullptr) << std::hex << c.nType;
        EXPECT_EQ(pShip->CanCarry(pUnit), c.bCarried) << std::hex << c.nType << " of player " << c.nPlayer;
    }
    EXPECT_FALSE(pShip->CanCarry(nullptr));
}

TEST_F(TransportShipTest, AnotherShipWithUnitsAboardIsRefused)
{
    // A carrier is carried only empty: its record could not keep its passengers.
    CTransportShip* pShip = Ship(0.0f, 0.0f);
    CTransportShip* pOther = Ship(90.0f, 200.0f);
    ASSERT_NE(pOther, nullptr);
    pOther->Type = 0x1A01;  // a carrier by Type with the bits of 0xA00, as the ground transport
    EXPECT_TRUE(pShip->CanCarry(pOther));
    PutAboard(pOther, TankRecord(m_anTankSpec[0], 500));
    EXPECT_FALSE(pShip->CanCarry(pOther));
}

TEST_F(TransportShipTest, MeetsTwoUnitsOnTheBeachAndTakesThemAboardWithASplash)
{
    // The ship waits in mid-channel; two tanks stand on the west beach.
    CTransportShip* pShip = Ship(0.0f, 150.0f);
    CMoveable* pFirst = Tank(-190.0f, 20.0f);
    CMoveable* pSecond = Tank(-200.0f, -60.0f);
    ASSERT_TRUE(pShip && pFirst && pSecond);
    ASSERT_TRUE(IsAshore(pFirst->vWorldPos));
    ASSERT_FALSE(IsAshore(pShip->vWorldPos));
    pFirst->Show();
    pSecond->Show();
    const uint16_t oiFirst = pFirst->m_oi, oiSecond = pSecond->m_oi;
    RunSlice();
    pShip->AddToPickUpList(oiFirst);
    pShip->AddToPickUpList(oiSecond);
    ASSERT_EQ(pShip->m_noiToPickUp, 2);

    // The ship goes to its own point nearest the first unit: the water node off the west
    // beach; both units walk to their point nearest the ship, on land.
    RunSlice();
    EXPECT_EQ(pShip->m_bMoved, 1);
    const Vec3 vShipGoal = pShip->Defence;
    EXPECT_FLOAT_EQ(vShipGoal.x, -90.0f);
    EXPECT_FLOAT_EQ(vShipGoal.z, 0.0f);
    ASSERT_GT(pFirst->m_Navigator.m_path.nSteps, 0);
    ASSERT_GT(pSecond->m_Navigator.m_path.nSteps, 0);
    const Vec3 vLand = pFirst->m_Navigator.m_path.pSteps[pFirst->m_Navigator.m_path.nSteps - 1].vPos;
    EXPECT_TRUE(IsAshore(vLand));
    EXPECT_EQ(pFirst->m_Navigator.m_whyMoving, kCarrierMoveSelf);
    EXPECT_EQ(pSecond->m_Navigator.m_whyMoving, kCarrierMoveSelf);

    // Both board, each with four splash effects, one after the other.
    ASSERT_TRUE(RunUntil(400, [&] { return pShip->m_nCarrying == 2; })) << "carrying " << pShip->m_nCarrying;
    EXPECT_EQ(m_Effects.size(), 8u);
    for (const EffectSpawnInfo& e : m_Effects) {
        EXPECT_EQ(e.adwWords[EW_FLAGS], 0x1000070Fu);
        EXPECT_EQ(e.adwWords[EW_KIND], 6u);
        EXPECT_EQ(e.adwWords[EW_COLOUR], 0xFF00FFu);
    }
    EXPECT_EQ(pShip->m_noiToPickUp, 0);
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(pShip->m_lWeightInside, 20);
    RunSlice();
    EXPECT_EQ(GetGameObject(oiFirst), nullptr);
    EXPECT_EQ(GetGameObject(oiSecond), nullptr);
}

TEST_F(TransportShipTest, APlayersMoveOrderDropsTheListAndTheMeeting)
{
    // Sent to meet its first unit, the ship is ordered elsewhere by its player: the list
    // goes, and so does the meeting, so that the next load starts by sending again.
    CTransportShip* pShip = Ship(0.0f, 150.0f);
    CMoveable* pTank = Tank(-230.0f, 20.0f);
    RunSlice();
    pShip->AddToPickUpList(pTank->m_oi);
    RunSlice();
    ASSERT_EQ(pShip->m_bMoved, 1);
    const Vec3 vAway(90.0f, 0.0f, 250.0f);
    pShip->m_Navigator.MoveTo(&vAway, 0.0f, 10.0f, kCarrierMovePlayer);
    EXPECT_EQ(pShip->m_noiToPickUp, 0);
    EXPECT_EQ(pShip->m_bMoved, 0);
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(pShip->m_Navigator.m_whyMoving, kCarrierMovePlayer);
}

TEST_F(TransportShipTest, UnloadsOnTheFarCoastOneUnitEveryTwoSeconds)
{
    // Off the west beach, well south of the world's origin (where a ship in state 5 lets
    // units out as it passes, see below).
    CTransportShip* pShip = Ship(-90.0f, -250.0f);
    ASSERT_NE(pShip, nullptr);
    PutAboard(pShip, TankRecord(m_anTankSpec[0], 321));
    PutAboard(pShip, TankRecord(m_anTankSpec[0], 123));
    RunSlice();

    // Ordered to unload on the east shore: it heads for its point nearest the unload point.
    const Vec3 vUnload(200.0f, 0.0f, -230.0f);
    ASSERT_TRUE(IsAshore(vUnload));
    pShip->UnloadAt(&vUnload);
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_SETTING_OUT);
    RunSlice();
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_UNLOADING);
    EXPECT_FLOAT_EQ(pShip->Defence.x, 90.0f);
    EXPECT_FLOAT_EQ(pShip->Defence.z, -250.0f);

    // Nobody comes out while the ship is under way.
    std::vector<uint32_t> times;
    std::vector<uint16_t> ids;
    std::vector<Vec3> shipAt;
    ASSERT_TRUE(RunUntil(400, [&] {
        for (uint16_t oi = uint16_t(pShip->m_oi + 1); oi < pShip->m_oi + 3; ++oi)
            if (GetGameObject(oi) && std::find(ids.begin(), ids.end(), oi) == ids.end()) {
                ids.push_back(oi);
                times.push_back(g_dwGameTime);
                shipAt.push_back(pShip->vWorldPos);
                EXPECT_NE(pShip->State & STATE_STOPPED, 0u);
            }
        return ids.size() == 2;
    }));
    EXPECT_EQ(pShip->m_nCarrying, 0);
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_COLLECTING);
    EXPECT_EQ(pShip->m_lWeightInside, 0);
    EXPECT_GT(times[1] - times[0], 2000u);
    EXPECT_LE(times[1] - times[0], 2400u);
    // Each came out with its own hit points, on its own grid's point nearest the ship (the
    // shore between the ship and the unload point), and walks to the point 15 beyond the
    // unload point in z.
    const uint32_t adwHitPoints[2] = {321, 123};
    for (size_t i = 0; i < 2; ++i) {
        CMoveable* p = AsMoveable(GetGameObject(ids[i]));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetHitPoints(), adwHitPoints[i]);
        ASSERT_GT(p->m_Navigator.m_path.nSteps, 0);
        const Vec3 vGoal = p->m_Navigator.m_path.pSteps[p->m_Navigator.m_path.nSteps - 1].vPos;
        EXPECT_FLOAT_EQ(vGoal.x, vUnload.x);
        EXPECT_FLOAT_EQ(vGoal.z, vUnload.z + 15.0f);
    }
}

TEST_F(TransportShipTest, LetsAUnitOutWhileMovingNearTheWorldOrigin)
{
    // m_vShipMoveTo stays at the origin: a ship in state 5 within sqrt(10) of it lets a
    // unit out although it is moving.
    CTransportShip* pShip = Ship(1.0f, 1.0f);
    pShip->SetRotation(0.0f, 0.7f, 0.0f);
    pShip->UpdateTransform(0);
    PutAboard(pShip, TankRecord(m_anTankSpec[0], 200));
    PutAboard(pShip, TankRecord(m_anTankSpec[0], 200));
    pShip->m_vUnLoad = Vec3(-200.0f, 0.0f, 0.0f);
    pShip->m_CarrierState = CARRIER_UNLOADING;
    pShip->State = STATE_MOVING;
    pShip->UnloadNext();
    EXPECT_EQ(pShip->m_nCarrying, 1);
    // The unit let out faces the way the ship faces.
    CGameObject* pUnit = GetGameObject(uint16_t(pShip->m_oi + 1));
    ASSERT_NE(pUnit, nullptr);
    EXPECT_NEAR(pUnit->eRot.y, 0.7f, 0.01f);

    // Farther away and moving, nothing.
    pShip->SetPosition(3.0f, 0.0f, 2.0f);
    pShip->UpdateTransform(0);
    pShip->UnloadNext();
    EXPECT_EQ(pShip->m_nCarrying, 1);
}

TEST_F(TransportShipTest, AUnitThatCannotBeBornStaysAboardForTheNextInterval)
{
    CTransportShip* pShip = Ship(-90.0f, 0.0f);
    CarriedUnit r = TankRecord(m_anTankSpec[0], 200);
    r.index = 150;  // no such unit record
    PutAboard(pShip, r);
    pShip->m_vUnLoad = Vec3(-200.0f, 0.0f, 0.0f);
    pShip->m_CarrierState = CARRIER_UNLOADING;
    g_dwGameTime = 7000;
    pShip->UnloadNext();
    EXPECT_EQ(pShip->m_nCarrying, 1);
    EXPECT_EQ(pShip->m_lWeightInside, 10);
    EXPECT_EQ(pShip->m_dwLastUnload, 7000u);
    EXPECT_EQ(pShip->m_bUnLoading, 0);
    EXPECT_EQ(pShip->m_CarrierState, CARRIER_UNLOADING);
}

TEST_F(TransportShipTest, ABlastThatSinksTheShipCountsEveryoneAboardLost)
{
    CTransportShip* pShip = Ship(0.0f, 0.0f);
    for (int i = 0; i < 3; ++i) PutAboard(pShip, TankRecord(m_anTankSpec[0], 200));
    pShip->m_dwCurrentHitPoints = 40;
    const int nObjects = g_nObjects;
    BlastInfo b;
    b.nDamage = 1000;
    b.vCentre = pShip->vWorldPos;
    b.wRadius = 20;
    b.nPlayer = 1;
    ApplyBlastDamage(&b);
    ASSERT_TRUE(pShip->State & STATE_DESTROYED);
    // The ship and the three aboard; nobody came out.
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_LOSSES], 1 + 3);
    EXPECT_EQ(g_aPlayers[1].m_anPeriod[STAT_KILLS], 1 + 3);
    EXPECT_EQ(g_nObjects, nObjects);
}

TEST_F(TransportShipTest, TheSplashIsOnlyForAVisibleUnit)
{
    CMoveable* pTank = Tank(-190.0f, 20.0f);
    pTank->Hide();
    CTransportShip::ShowBoardingSplash(pTank);
    CTransportShip::ShowBoardingSplash(nullptr);
    EXPECT_TRUE(m_Effects.empty());
    pTank->Show();
    pTank->fRadius = 4.0f;
    pTank->fRadiusXZ = 6.0f;
    CTransportShip::ShowBoardingSplash(pTank);
    ASSERT_EQ(m_Effects.size(), 4u);
    const Vec3 p = pTank->vWorldPos;
    for (const EffectSpawnInfo& e : m_Effects) {
        EXPECT_FLOAT_EQ(e.GetFloat(EW_POS + 1), p.y + 4.0f + 5.0f);
        // The second point lies within the spread: a and c within 6, b within 4.
        EXPECT_LE(std::fabs(e.GetFloat(EW_END) - p.x), 6.0f);
        EXPECT_LE(std::fabs(e.GetFloat(EW_END + 2) - p.z), 6.0f);
        const float b = e.GetFloat(EW_POS + 1) - e.GetFloat(EW_END + 1);
        EXPECT_GE(b, 0.0f);
        EXPECT_LE(b, 4.0f);
        EXPECT_EQ(e.adwWords[EW_FIRST_FRAME], 1u);
        EXPECT_EQ(e.adwWords[EW_LAST_FRAME], 500u);
        EXPECT_FLOAT_EQ(e.GetFloat(EW_LIGHT), 6.0f);
        EXPECT_FLOAT_EQ(e.GetFloat(EW_LIGHT2), 18.0f);
    }
}

// ---- Record and checksum ----------------------------------------------------------------------

class TransportShipRecordTest : public TransportShipWorld {
protected:
    CTransportShip* LoadedShip()
    {
        CTransportShip* pShip = Ship(-90.0f, 0.0f);
        PutAboard(pShip, TankRecord(m_anTankSpec[0], 321));
        PutAboard(pShip, TankRecord(m_anTankSpec[0], 123));
        pShip->m_Carried[1].ingroup[3] = 1;
        pShip->m_PickUp.push_back(PickUpEntry{77, 12});
        pShip->m_noiToPickUp = 1;
        pShip->m_bMoved = 1;
        pShip->m_bMoveToOnUnLoad = 1;
        pShip->m_vShipMoveTo = Vec3(1.5f, 2.5f, 3.5f);
        pShip->m_vUnLoad = Vec3(200.0f, 20.0f, 40.0f);
        pShip->m_nUnloadAmount = 2;
        return pShip;
    }
};

TEST_F(TransportShipRecordTest, SavesLoadsAndSavesAgainByteForByte)
{
    CTransportShip* pShip = LoadedShip();
    std::vector<uint8_t> first;
    pShip->Save(first);

    CTransportShip* pCopy = Ship(90.0f, 0.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(pCopy->LoadRecord(in, 1));
    EXPECT_EQ(in.Left(), 0u);
    EXPECT_EQ(pCopy->m_bMoved, 1);
    EXPECT_EQ(pCopy->m_bMoveToOnUnLoad, 1);
    EXPECT_FLOAT_EQ(pCopy->m_vShipMoveTo.y, 2.5f);
    EXPECT_EQ(pCopy->m_nCarrying, 2);
    EXPECT_EQ(pCopy->m_nUnloadAmount, 2);
    std::vector<uint8_t> second;
    pCopy->Save(second);
    // The copy is a unit of its own (its id and place differ): compare the carrier's part,
    // which ends the record.
    ASSERT_EQ(first.size(), second.size());
    const size_t nCarrier = 4 * 4 + 2 * kCarriedUnitRecordBytes + 4 + 6 + 7 * 4 + 12 + 4 + 20 + 4;
    EXPECT_TRUE(std::equal(first.end() - long(nCarrier), first.end(), second.end() - long(nCarrier)));

    // The ship's own fields follow the weight aboard and come before the unload amount.
    const uint8_t* pTail = first.data() + first.size() - 24;
    EXPECT_EQ(GetU32(pTail), 1u);      // m_bMoved
    EXPECT_EQ(GetU32(pTail + 4), 1u);  // m_bMoveToOnUnLoad
    EXPECT_FLOAT_EQ(GetF32(pTail + 8), 1.5f);
    EXPECT_FLOAT_EQ(GetF32(pTail + 16), 3.5f);
    EXPECT_EQ(GetU32(pTail + 20), 2u);  // m_nUnloadAmount
}

TEST_F(TransportShipRecordTest, ADamagedRecordIsRefusedAndChangesNothing)
{
    std::vector<uint8_t> good;
    LoadedShip()->Save(good);
    const size_t nShipMoveTo = good.size() - 4 - 12;

    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> shortRecord(good.begin(), good.end() - 3);
    std::vector<uint8_t> notANumber = good;
    const float fNaN = std::nanf("");
    uint32_t dwNaN;
    std::memcpy(&dwNaN, &fNaN, 4);
    for (int i = 0; i < 4; ++i) notANumber[nShipMoveTo + size_t(i)] = uint8_t(dwNaN >> (8 * i));
    const Case cases[] = {{"cut short", shortRecord}, {"no position to move to", notANumber}};
    for (const Case& c : cases) {
        CTransportShip* pShip = Ship(90.0f, 100.0f);
        std::vector<uint8_t> before;
        pShip->Save(before);
        CRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(pShip->LoadRecord(in, 1)) << c.pszWhat;
        EXPECT_EQ(in.Offset(), 0u) << c.pszWhat;
        std::vector<uint8_t> after;
        pShip->Save(after);
        EXPECT_EQ(before, after) << c.pszWhat;
    }
}

TEST_F(TransportShipRecordTest, TheChecksumTakesTheShipsFieldsButNotTheHeightToMoveTo)
{
    CTransportShip* pShip = LoadedShip();
    struct Case {
        const char* pszField;
        void (*pfnChange)(CTransportShip*);
        bool bCounts;
    };
    const Case cases[] = {
        {"m_bMoved", [](CTransportShip* p) { p->m_bMoved = 0; }, true},
        {"m_bMoveToOnUnLoad", [](CTransportShip* p) { p->m_bMoveToOnUnLoad = 0; }, true},
        {"m_vShipMoveTo.x", [](CTransportShip* p) { p->m_vShipMoveTo.x = 9.0f; }, true},
        {"m_vShipMoveTo.y", [](CTransportShip* p) { p->m_vShipMoveTo.y = 9.0f; }, false},
        {"m_vShipMoveTo.z", [](CTransportShip* p) { p->m_vShipMoveTo.z = 9.0f; }, true},
        {"m_bChoosingUnloadPoint", [](CTransportShip* p) { p->m_bChoosingUnloadPoint = 1; }, true},
        {"ingroup", [](CTransportShip* p) { p->m_Carried[0].ingroup[5] = 1; }, false},
    };
    for (const Case& c : cases) {
        pShip->ComputeChecksum();
        const uint32_t dwBefore = pShip->Checksum;
        c.pfnChange(pShip);
        pShip->ComputeChecksum();
        EXPECT_EQ(pShip->Checksum != dwBefore, c.bCounts) << c.pszField;
    }
}

}  // namespace
