// The supply ship: the kinds it serves, its first-come candidates, the shipyard look-ups,
// docking one at a time at a real shipyard, restocking there, and its record.
#include "FactoryTestWorld.h"
#include "../support/ObjectRecordBytes.h"

#include "economy/SupplyShip.h"
#include "effects/EffectSeams.h"
#include "match/PlayerModels.h"
#include "objects/ObjectRecord.h"

#include <gtest/gtest.h>

namespace {

// Runs real supply ships against real shipyards in the factory world. Ships and other objects are
// built straight from birth messages and hung under m_Tile, and the tests then call Slice on ship
// and yard by hand, so that each state change can be checked between two steps. Wake calls land in
// the same g_FactoryRecorder as the factory world's own events.
class SupplyShipWorld : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        // Doors without an opening animation, whatever models an earlier test loaded: the
        // door lets units through at once.
        FreeDoorModels();
        // The rate works out as 8 x (1.5 x nSpecial), so 20 gives the 240 that
        // BornWithTheShipsFigures expects.
        m_Muzzle.nSpecial = 20;
        m_nSupplySpec = AddSpec(0, kTypeSupplyShip, "Supply ship");
        // A ship takes its rate from the second weapon slot when it is born, so the slot has to be
        // filled before BirthShip runs. The table holds a pointer to the fixture's own record.
        g_aUnitSpecs[0][m_nSupplySpec].apWeapons[1] = &m_Muzzle;
        SetOrderEffectListener(&m_Wake);
    }
    void TearDown() override
    {
        // The listener is a member of this fixture, so the global pointer to it has to go before
        // the fixture does.
        SetOrderEffectListener(nullptr);
        FactoryWorld::TearDown();
    }

    // The ship's wake, in the factory world's record.
    struct WakeRecorder : OrderEffectListener {
        void SetShipWake(CGameObject* p, bool bOn) override { Record(bOn ? "wake on" : "wake off", p->m_oi); }
    } m_Wake;

    CSupplyShip* BirthShip(float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(GetNextObjectId(0), 0, m_nSupplySpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CSupplyShip(&msg, &g_aUnitSpecs[0][m_nSupplySpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    // Builds a bare CGameObject whatever kind the spec names: the ship sees the type code and hit
    // points of a tank or boat, without that unit's own behaviour.
    CGameObject* BirthPlain(int nPlayer, int nSpec, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(GetNextObjectId(nPlayer), nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CGameObject(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    WeaponRecord m_Muzzle;
    int m_nSupplySpec = -1;
    C3DGroup m_Tile;
};

TEST_F(SupplyShipWorld, BornWithTheShipsFigures)
{
    CSupplyShip* p = BirthShip(100.0f, 100.0f);
    EXPECT_EQ(p->m_ReplenishRate, 240);
    EXPECT_EQ(p->m_nAmmoStocks, 30000);
    EXPECT_EQ(p->m_nAmmoCapacity, 30000);
    EXPECT_EQ(p->m_fFuelStocks, 1000.0f);
    EXPECT_EQ(p->m_ReplenishState, REPAIR_IDLE);
    EXPECT_EQ(p->m_oiShipYard, kNoObject);
    // The ship's words are the shared members.
    p->m_ReplenishState = REPAIR_REARM;
    // Both names must reach the same word: what is written through the ship's name is read back
    // through the repair vehicle's.
    EXPECT_EQ(p->m_RepairState, REPAIR_REARM);
}

TEST_F(SupplyShipWorld, KindsItServes)
{
    CSupplyShip* pShip = BirthShip(100.0f, 100.0f);
    struct Case {
        int32_t nType;
        bool bServed;
    };
    const Case cases[] = {
        {0x80A01, true}, {0x80202, true}, {kTypeShipYard, true}, {0xA01, false}, {0x60107, false},
    };
    for (const Case& c : cases) {
        CGameObject* p = BirthPlain(0, AddSpec(0, c.nType, "x"), 120.0f, 100.0f);
        // With one hit point left every case is in need, so a refusal can come only from the kind.
        p->m_dwCurrentHitPoints = 1;
        EXPECT_EQ(pShip->NeedsService(p->m_oi), c.bServed) << std::hex << c.nType;
    }
}

// Candidates are served in the order they were found, whatever their need; a unit the
// ship cannot serve may be listed but is dropped when its turn comes.
TEST_F(SupplyShipWorld, FirstComeFirstServed)
{
    CSupplyShip* pShip = BirthShip(100.0f, 100.0f);
    const int nShipSpec = AddSpec(0, 0x80A01, "Boat");
    CGameObject* pTank = BirthPlain(0, AddSpec(0, 0xA01, "Tank"), 110.0f, 100.0f);
    CGameObject* pSlight = BirthPlain(0, nShipSpec, 200.0f, 100.0f);
    // Worse off and nearer (20 units away against 100), yet listed last: a choice by need or
    // distance would take this one first.
    CGameObject* pBadly = BirthPlain(0, nShipSpec, 120.0f, 100.0f);
    pTank->m_dwCurrentHitPoints = 1;
    pSlight->m_dwCurrentHitPoints = 999;
    pBadly->m_dwCurrentHitPoints = 1;
    pShip->m_pAutoRepairList = {{pTank->m_oi, -1.0f}, {pSlight->m_oi, -1.0f}, {pBadly->m_oi, -1.0f}};
    // The count is kept apart from the vector and has to be set along with it.
    pShip->m_nAutoRepairList = 3;
    // A refused candidate uses up the whole call. The ship stays idle and the next entry waits for
    // the next call.
    pShip->ChooseNextTarget();  // the tank: refused
    EXPECT_EQ(pShip->m_oiReplenishing, kNoObject);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_IDLE);
    pShip->ChooseNextTarget();
    EXPECT_EQ(pShip->m_oiReplenishing, pSlight->m_oi);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_APPROACH);
    // Both the refused tank and the chosen boat have left the list, so one of three entries
    // remains.
    ASSERT_EQ(pShip->m_nAutoRepairList, 1);
    EXPECT_EQ(pShip->m_pAutoRepairList[0].oi, pBadly->m_oi);
}

TEST_F(SupplyShipWorld, ShipYardLookUps)
{
    CFactoryVariant* pFirst = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(500.0f, 0.0f, 500.0f));
    CFactoryVariant* pSecond = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(900.0f, 0.0f, 500.0f));
    ASSERT_TRUE(pFirst && pSecond);
    EXPECT_EQ(FindFirstShipYard(0), pFirst->m_oi);
    EXPECT_EQ(FindFirstShipYard(1), kNoObject);
    // Reserve 2 answers the ammunition question and reserve 8 the fuel question. Each yard holds
    // just one of them, so the look-up has to tell them apart.
    pFirst->m_anInputReserves[2] = 0;
    pFirst->m_anInputReserves[8] = 50;
    pSecond->m_anInputReserves[2] = 70;
    pSecond->m_anInputReserves[8] = 0;
    struct Case {
        bool bAmmo, bFuel;
        uint16_t oi;
    };
    // When both are asked for, a yard with either one will do and the first built wins: pFirst has
    // 50 fuel and no ammunition. When neither is asked for, no yard is returned, although both
    // hold something.
    const Case cases[] = {
        {true, false, pSecond->m_oi},
        {false, true, pFirst->m_oi},
        {true, true, pFirst->m_oi},
        {false, false, kNoObject},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindShipYardWithStock(0, c.bAmmo, c.bFuel), c.oi) << c.bAmmo << c.bFuel;
    pSecond->m_anInputReserves[2] = 0;
    EXPECT_EQ(FindShipYardWithStock(0, true, false), kNoObject);
}

// Two ships sign on at one shipyard; its door takes one at a time: the second is called
// only when the first has restocked and been let out.
TEST_F(SupplyShipWorld, ShipsDockOneAtATime)
{
    CFactoryVariant* pYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(500.0f, 0.0f, 500.0f));
    ASSERT_TRUE(pYard && pYard->GetDoor());
    MakeReady(pYard);
    // The yard's 400 rounds are far below a ship's capacity of 30000, so the restocking ends
    // because the yard runs dry and not because the ship is full.
    pYard->m_anInputReserves[2] = 400;
    pYard->m_anInputReserves[8] = 0;
    CDoor* pDoor = pYard->GetDoor();
    const Vec3 vWait = pDoor->GetPoint(DOOR_POINT_WAITING);
    CSupplyShip* pA = BirthShip(vWait.x, vWait.z);
    CSupplyShip* pB = BirthShip(vWait.x + 5.0f, vWait.z);
    for (CSupplyShip* p : {pA, pB}) {
        p->m_nAmmoStocks = 0;
        p->UpdateTransform(1);
    }
    // SetShipYard signs the ship on at once, so the order of these two calls is the order in the
    // visitor list.
    pA->SetShipYard(pYard->m_oi);
    pB->SetShipYard(pYard->m_oi);
    EXPECT_EQ(pA->m_ReplenishState, REPAIR_WAIT_ENTER);
    EXPECT_EQ(pYard->m_Visitors, (std::vector<uint16_t>{pA->m_oi, pB->m_oi}));

    Slice(pYard);
    EXPECT_EQ(pDoor->GetUnit(), pA->m_oi);
    Slice(pYard);
    EXPECT_EQ(pDoor->GetUnit(), pA->m_oi);  // the second waits
    // Stands in for the voyage through the door: the ship is put inside directly.
    pDoor->LetUnitIn(pA->m_oi);
    EXPECT_EQ(pA->m_oiContainedBy, pYard->m_oi);
    // This slice only notices that the ship is inside and changes the state; the first rounds move
    // in the next one.
    Slice(pA);
    EXPECT_EQ(pA->m_ReplenishState, REPAIR_RESTOCK);
    Slice(pA);  // 300 rounds' worth at work rate 1
    EXPECT_EQ(pA->m_nAmmoStocks, 300);
    EXPECT_EQ(pA->m_ReplenishState, REPAIR_RESTOCK);
    EXPECT_EQ(pDoor->GetUnit(), pA->m_oi);
    Slice(pA);  // the last 100
    EXPECT_EQ(pA->m_nAmmoStocks, 400);
    // Finding the yard empty takes a slice of its own. The ship still holds the door afterwards,
    // since leaving is not finished until it has passed the threshold.
    Slice(pA);  // nothing more: let out
    EXPECT_EQ(pA->m_ReplenishState, REPAIR_LEAVE_YARD);
    EXPECT_EQ(pDoor->GetUnit(), pA->m_oi);
    // It sails out past the threshold: the door lets it go and calls the next.
    const Vec3 vLeave = pDoor->GetPoint(DOOR_POINT_LEAVE);
    pA->SetState(STATE_MOVING);
    pA->SetPosition(vLeave);
    pA->UpdateTransform(1);
    // The yard may need several slices to see the ship gone and call the next. The limit of 4
    // turns a stuck door into a failed expectation below instead of an endless loop.
    for (int i = 0; i < 4 && pDoor->GetUnit() != pB->m_oi; ++i) Slice(pYard);
    EXPECT_EQ(pA->m_oiContainedBy, kNoObject);
    EXPECT_EQ(pDoor->GetUnit(), pB->m_oi);
    // The yard has let go already, but the ship learns of it only in its own slice, where it also
    // forgets the yard.
    Slice(pA);
    EXPECT_EQ(pA->m_ReplenishState, REPAIR_IDLE);
    EXPECT_EQ(pA->m_oiShipYard, kNoObject);
}

TEST_F(SupplyShipWorld, AFullShipAssignedToAYardDocksAndLeavesAtOnce)
{
    CFactoryVariant* pYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(500.0f, 0.0f, 500.0f));
    ASSERT_TRUE(pYard);
    CSupplyShip* pShip = BirthShip(300.0f, 300.0f);
    // The order to dock is obeyed without any shortage. Inside, the first slice starts the
    // restocking and the second finds nothing to take, so the ship is sent out again.
    pShip->SetShipYard(pYard->m_oi);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_WAIT_ENTER);
    pYard->GetDoor()->LetUnitIn(pShip->m_oi);
    Slice(pShip);
    Slice(pShip);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_LEAVE_YARD);
    // Not a shipyard: back to idle.
    CGameObject* pTank = BirthPlain(0, m_nTankSpec, 200.0f, 200.0f);
    pShip->SetShipYard(pTank->m_oi);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_IDLE);
}

TEST_F(SupplyShipWorld, EmptyStocksSeekAYardHoldingWhatIsMissing)
{
    CFactoryVariant* pFuelYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(500.0f, 0.0f, 500.0f));
    CFactoryVariant* pAmmoYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(900.0f, 0.0f, 500.0f));
    pFuelYard->m_anInputReserves[8] = 10;
    pAmmoYard->m_anInputReserves[2] = 10;
    CSupplyShip* pShip = BirthShip(300.0f, 300.0f);
    // Ammunition is still full, so only the yard with fuel suits, and pAmmoYard must be passed
    // over.
    pShip->m_fFuelStocks = 0.0f;
    // Noticing the empty tank and choosing the yard are two steps: the first slice sets
    // REPAIR_SEEK_YARD, the second picks a yard and signs on.
    Slice(pShip);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_SEEK_YARD);
    Slice(pShip);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_WAIT_ENTER);
    EXPECT_EQ(pShip->m_oiShipYard, pFuelYard->m_oi);
    // The yard goes: the ship chooses anew at once.
    pShip->OnObjectRemoved(pFuelYard);
    EXPECT_EQ(pShip->m_oiShipYard, kNoObject);
    EXPECT_EQ(pShip->m_ReplenishState, REPAIR_SEEK_YARD);
}

TEST_F(SupplyShipWorld, WakeFollowsTheMovingBits)
{
    CSupplyShip* pShip = BirthShip(300.0f, 300.0f);
    // Drops whatever was recorded before, so that exactly two events can be expected.
    g_FactoryRecorder = FactoryRecorder{};
    pShip->SetState(STATE_MOVING);
    pShip->SetState(STATE_STOPPED);
    ASSERT_EQ(g_FactoryRecorder.events.size(), 2u);
    EXPECT_EQ(g_FactoryRecorder.events[0].strWhat, "wake on");
    EXPECT_EQ(g_FactoryRecorder.events[1].strWhat, "wake off");
}

TEST_F(SupplyShipWorld, RecordRoundTripAndDamagedRecords)
{
    CSupplyShip* pShip = BirthShip(300.0f, 300.0f);
    pShip->m_vRepairRadius = Vec3(1.5f, 2.5f, 3.5f);
    pShip->m_ReplenishState = REPAIR_REFUEL;
    pShip->m_oiReplenishing = 55;
    pShip->m_nAmmoStocks = 1234;
    pShip->m_fFuelStocks = 9.5f;
    pShip->m_oiShipYard = 66;
    pShip->m_bSetArmedStates = 1;
    pShip->m_pAutoRepairList = {{7, -1.0f}, {8, -1.0f}};
    pShip->m_nAutoRepairList = 2;
    const std::vector<uint8_t> bytes = SaveOf(pShip);
    // Born at another place with full stocks, so equal bytes after loading show that the values
    // came from the record.
    CSupplyShip* pCopy = BirthShip(10.0f, 10.0f);
    {
        CRecordReader in(bytes.data(), bytes.size());
        ASSERT_TRUE(pCopy->LoadRecord(in, 1));
        EXPECT_EQ(in.Left(), 0u);
    }
    EXPECT_EQ(SaveOf(pCopy), bytes);
    EXPECT_EQ(pCopy->m_pAutoRepairList[1].oi, 8);

    // The list count sits before the four settings and the two entries; state 11 is the
    // repair vehicle's only.
    const size_t nCountAt = bytes.size() - 4 - 16 - 4;
    // Counting back from the end, two entries of 2 bytes, four settings of 4 and the count itself
    // put the count at size - 24. The fields between state and count take another 24 bytes, so the
    // state sits at size - 48.
    const size_t nStateAt = nCountAt - 2 - 4 - 4 - 4 - 4 - 2 - 4;
    // Returns a copy of the good record with one 32-bit value replaced, lowest byte first.
    const auto with = [&](size_t nAt, int32_t nValue) {
        std::vector<uint8_t> b = bytes;
        for (int i = 0; i < 4; ++i) b[nAt + size_t(i)] = uint8_t(uint32_t(nValue) >> (8 * i));
        return b;
    };
    // Two entries follow the count, so 6 and 3 both promise more than the record holds. The last
    // case is cut one byte short.
    const std::vector<std::vector<uint8_t>> bad = {with(nCountAt, 6), with(nCountAt, 3), with(nStateAt, 11),
                                                   std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)};
    const std::vector<uint8_t> before = SaveOf(pCopy);
    for (size_t i = 0; i < bad.size(); ++i) {
        CRecordReader in(bad[i].data(), bad[i].size());
        // A refusal may show as a failed load or as bytes left over. Either way the ship must keep
        // the state it had, which the second check compares byte for byte.
        EXPECT_FALSE(pCopy->LoadRecord(in, 1) && in.Left() == 0) << i;
        EXPECT_EQ(SaveOf(pCopy), before) << i;
    }
}

} // namespace
