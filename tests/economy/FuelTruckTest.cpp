// The fuel truck: refuelling a unit at 0.1 per slice, what ends it, and the refuel command.
#include "TransportTestWorld.h"

#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/Teams.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The tests place a tanker and a tank in the same small world, start a refuelling through Refuel
// or the command, and step the truck by hand with UpdateSlice. The constructor prepares the tank
// specs of players 0 and 1, the two players whose tanks Tank() builds.
class FuelTruckTest : public ::testing::Test {
protected:
    FuelTruckTest()
    {
        m_nTank = world.m_anTank[0];
        // The pointer leads to a plain int member, so it is non-null but has no UnitPartRecord
        // fields behind it. A test that makes the code read such a field needs a real record here.
        g_aUnitSpecs[0][m_nTank].pPartRecord = reinterpret_cast<UnitPartRecord*>(&m_PartRecordStandIn);
        g_aUnitSpecs[1][world.m_anTank[1]].pPartRecord = reinterpret_cast<UnitPartRecord*>(&m_PartRecordStandIn);
    }

    // fUsed is fuel already burnt, not fuel left: 5.0 means the tank can take 5.0, and pouring
    // brings the figure down towards 0.
    CVehicle* Tank(float fUsed, int nPlayer = 0)
    {
        auto* p = world.Make<CVehicle>(nPlayer, world.m_anTank[nPlayer], 150.0f, 150.0f);
        p->m_fFuelGuzzled = fUsed;
        return p;
    }
    // Runs slices until the refuelling is over; the number of slices poured.
    static int PourToTheEnd(CFuelTransporter* pTruck)
    {
        int nPoured = 0;
        // The limit of 1000 slices ends the loop even if the refuelling never does. The state is
        // read before each update, so the slice that turns driving into pouring is not counted,
        // while the slice in which the pouring ends is.
        for (int i = 0; i < 1000 && pTruck->m_nRefuelState != REFUEL_NONE; ++i) {
            if (pTruck->m_nRefuelState == REFUEL_POURING)
                ++nPoured;
            pTruck->UpdateSlice(1);
        }
        return nPoured;
    }

    TransportTestWorld world;
    int m_nTank = 0;
    int m_PartRecordStandIn = 0;
};

TEST_F(FuelTruckTest, TenStepsOfATenthMakeJustUnderOne)
{
    // Our rounding toward zero: the pouring below is pinned on this sum.
    volatile float fStep = 0.1f;
    // Volatile makes every sum go through a stored float, so neither a wider register nor folding
    // at build time can change the result. With rounding to nearest the same ten additions would
    // give 1.0000001 instead.
    volatile float f = 0.0f;
    for (int i = 0; i < 10; ++i)
        f = f + fStep;
    EXPECT_EQ(f, 0.99999982f);
}

// The load ends this refuelling, not the tank's need: 5.0 is asked for, three units give 33 pours,
// and about 1.7 of used fuel remains on the tank.
TEST_F(FuelTruckTest, ThreeUnitsAskedToPourFiveGiveThreePointThree)
{
    CFuelTransporter* pTruck = world.Tanker();
    pTruck->m_lCurrentLoad = 3;
    CVehicle* pTank = Tank(5.0f);
    ASSERT_TRUE(pTruck->Refuel(pTank->m_oi, 5.0f));
    EXPECT_EQ(pTruck->m_nState, TRIP_REFUELLING);
    EXPECT_EQ(pTruck->m_nRefuelState, REFUEL_DRIVING);
    pTruck->m_Navigator.Stop();   // arrived
    const int nPoured = PourToTheEnd(pTruck);
    // A unit of load lasts eleven pours of 0.1 (ten make 0.99999982), so the three units
    // pour 3.3 where exact tenths would pour 3.0.
    EXPECT_EQ(nPoured, 33);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 0);
    EXPECT_NEAR(5.0f - pTank->m_fFuelGuzzled, 3.3f, 0.0001f);
    EXPECT_EQ(pTruck->m_fFuelAdded, 0.0f);
    EXPECT_EQ(pTruck->m_oiRefueling, kNoObject);
    // An empty truck is free for the next job.
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
}

TEST_F(FuelTruckTest, APartPourKeepsTheLoadAndResumesTheTrip)
{
    CFuelTransporter* pTruck = world.Tanker();
    pTruck->m_lCurrentLoad = 3;
    CVehicle* pTank = Tank(0.3f);
    ASSERT_TRUE(pTruck->Refuel(pTank->m_oi, 0.3f));
    pTruck->m_Navigator.Stop();
    pTruck->UpdateSlice(1);   // arrived: pouring from the next slice
    // The slice before this loop changed the state without pouring, so these three slices account
    // for the whole 0.3.
    for (int i = 0; i < 3; ++i)
        pTruck->UpdateSlice(1);
    // A unit leaves the load when the poured fraction has passed a whole one, which takes eleven
    // pours. Three pours leave the load at 3 and the 0.3 waiting in m_fFuelAdded; ending there
    // drops the fraction without charging a unit.
    EXPECT_EQ(pTruck->m_lCurrentLoad, 3);
    EXPECT_NEAR(pTruck->m_fFuelAdded, 0.3f, 0.0001f);
    EXPECT_EQ(pTank->m_fFuelGuzzled, 0.0f);
    // The fraction is lost at the end; the truck goes on to its consumer.
    PourToTheEnd(pTruck);
    EXPECT_EQ(pTruck->m_fFuelAdded, 0.0f);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 3);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
}

// The tank is marked destroyed while the truck is still driving to it, so no slice pours. With 2
// units still loaded the truck goes on to its consumer, where an emptied one would become idle.
TEST_F(FuelTruckTest, AUnitThatGoesEndsTheRefuelling)
{
    CFuelTransporter* pTruck = world.Tanker();
    pTruck->m_lCurrentLoad = 2;
    CVehicle* pTank = Tank(4.0f);
    ASSERT_TRUE(pTruck->Refuel(pTank->m_oi, 4.0f));
    pTank->State |= STATE_DESTROYED;
    EXPECT_EQ(PourToTheEnd(pTruck), 0);
    EXPECT_EQ(pTruck->m_nRefuelState, REFUEL_NONE);
    EXPECT_EQ(pTruck->m_oiRefueling, kNoObject);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 2);
}

TEST_F(FuelTruckTest, RefuellingIsRefusedEmptyOrInsideADoor)
{
    CVehicle* pTank = Tank(4.0f);
    CFuelTransporter* pEmpty = world.Tanker();
    EXPECT_FALSE(pEmpty->Refuel(pTank->m_oi, 4.0f));
    EXPECT_EQ(pEmpty->m_nState, TRIP_IDLE);

    CProcessingPlant* pRefinery = world.Plant(world.m_anRefinery[0]);
    CProcessingPlant* pFactory = world.Plant(world.m_anFactory[0]);
    CFuelTransporter* pInside = world.Tanker();
    // The load rules out the first reason for refusal, so what remains is the truck's place inside
    // the refinery. The refusal must also leave the trip to the supplier as it was.
    pInside->m_lCurrentLoad = 2;
    ASSERT_EQ(pInside->AssignJob(RESOURCE_FUEL, pFactory, pRefinery), 1);
    TransportTestWorld::Enter(pInside, pRefinery);
    EXPECT_FALSE(pInside->Refuel(pTank->m_oi, 4.0f));
    EXPECT_EQ(pInside->m_nState, TRIP_TO_SUPPLIER);
    EXPECT_EQ(pInside->m_nRefuelState, REFUEL_NONE);
}

// ---- The command ------------------------------------------------------------------------------

std::vector<uint8_t> RefuelMessage(uint16_t oiTruck, uint16_t oiUnit, int32_t nSize = 16)
{
    // The buffer starts with at least 16 bytes so that both ids can be written at 12 and 14 even
    // for a short message. The resize then cuts it: a size of 15 loses the second byte of the
    // unit's id, and 20 keeps four zero bytes at the end.
    std::vector<uint8_t> bytes(size_t(std::max(nSize, 16)), 0);
    reinterpret_cast<CGameMessage*>(bytes.data())->Init(CMD_REFUEL, nSize);
    std::memcpy(&bytes[12], &oiTruck, 2);
    std::memcpy(&bytes[14], &oiUnit, 2);
    bytes.resize(size_t(nSize));
    return bytes;
}

// Each dropped row departs from the valid first one. The foreign truck is paired with a tank of
// its own player, so sharing an owner with the unit is not enough. The enemy row runs unchanged
// once the two players are allied, which is why JoinTeamOf comes after the loop.
TEST_F(FuelTruckTest, TheRefuelCommandTakesTheOwnersOrAnAllysUnits)
{
    CFuelTransporter* pTruck = world.Tanker();
    pTruck->m_lCurrentLoad = 5;
    CFuelTransporter* pForeignTruck = world.Tanker(100.0f, 100.0f, 1);
    pForeignTruck->m_lCurrentLoad = 5;
    CVehicle* pOwn = Tank(2.0f);
    CVehicle* pEnemy = Tank(2.0f, 1);
    CResourceTransporter* pLorry = world.Lorry();
    const struct {
        const char* pszName;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
    } rows[] = {
        {"own truck, own unit", RefuelMessage(pTruck->m_oi, pOwn->m_oi), CommandVerdict::Run},
        {"short", RefuelMessage(pTruck->m_oi, pOwn->m_oi, 15), CommandVerdict::Drop},
        {"long", RefuelMessage(pTruck->m_oi, pOwn->m_oi, 20), CommandVerdict::Drop},
        {"another player's truck", RefuelMessage(pForeignTruck->m_oi, pEnemy->m_oi), CommandVerdict::Drop},
        {"an enemy's unit", RefuelMessage(pTruck->m_oi, pEnemy->m_oi), CommandVerdict::Drop},
        {"a lorry", RefuelMessage(pLorry->m_oi, pOwn->m_oi), CommandVerdict::Drop},
        {"no unit", RefuelMessage(pTruck->m_oi, 4000), CommandVerdict::Drop},
        {"no truck", RefuelMessage(8191, pOwn->m_oi), CommandVerdict::Drop},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        std::vector<uint8_t> out;
        EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(row.bytes.data()), out), row.verdict);
    }

    // An ally's unit may be served.
    JoinTeamOf(1, 0);
    std::vector<uint8_t> out;
    const std::vector<uint8_t> ally = RefuelMessage(pTruck->m_oi, pEnemy->m_oi);
    EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(ally.data()), out), CommandVerdict::Run);

    // The handler starts the refuelling with the unit's used fuel.
    const std::vector<uint8_t> own = RefuelMessage(pTruck->m_oi, pOwn->m_oi);
    // The handler is called without the validator. The message holds just the two ids, so the
    // amount of 2.0 has to come from the tank's m_fFuelGuzzled.
    GetCommandEntry(CMD_REFUEL).pfnHandler(reinterpret_cast<const CGameMessage*>(own.data()));
    EXPECT_EQ(pTruck->m_nState, TRIP_REFUELLING);
    EXPECT_EQ(pTruck->m_oiRefueling, pOwn->m_oi);
    EXPECT_EQ(pTruck->m_fRefuelAmount, 2.0f);
}

} // namespace
