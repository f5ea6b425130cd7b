// The repair vehicle at a real stock yard: it queues at the building, is called in through
// its door, restocks from the yard's reserves at the yard's work rate and is let out when
// the yard runs dry.
#include "FactoryTestWorld.h"

#include "economy/RepairVehicle.h"
#include "economy/StockYard.h"
#include "match/PlayerModels.h"

#include <gtest/gtest.h>

namespace {

class RepairYardWorld : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        FreeDoorModels();  // doors without an opening animation let units through at once
        m_Muzzle.nSpecial = 20;
        m_nYardSpec = AddSpec(0, 0x60107, "Stock yard");
        m_nVehicleSpec = AddSpec(0, kTypeRepairVehicle, "Repair vehicle");
        g_aUnitSpecs[0][m_nVehicleSpec].apWeapons[1] = &m_Muzzle;
    }

    CRepairVehicle* BirthVehicle(const Vec3& v)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(GetNextObjectId(0), 0, m_nVehicleSpec, v, 0.0f);
        auto* p = new CRepairVehicle(&msg, &g_aUnitSpecs[0][m_nVehicleSpec]);
        m_Tile.Attach(p, 0);
        p->UpdateTransform(1);
        return p;
    }

    WeaponRecord m_Muzzle;
    int m_nYardSpec = -1;
    int m_nVehicleSpec = -1;
    C3DGroup m_Tile;
};

TEST_F(RepairYardWorld, RestocksAtARealYardUntilItRunsDry)
{
    CPlantVariant* pYard = Build<CPlantVariant>(0, m_nYardSpec, Vec3(1000.0f, 0.0f, 1000.0f));
    ASSERT_TRUE(pYard && pYard->GetDoor());
    pYard->m_bFullPower = 1;
    pYard->m_fWorkRate = 2.0f;
    pYard->m_anInputReserves[2] = 300;
    pYard->m_anInputReserves[8] = 30;
    CDoor* pDoor = pYard->GetDoor();
    CRepairVehicle* pVehicle = BirthVehicle(pDoor->GetPoint(DOOR_POINT_WAITING));
    pVehicle->m_nAmmoStocks = 0;
    pVehicle->m_fFuelStocks = 900.0f;

    Slice(pVehicle);
    ASSERT_EQ(pVehicle->m_RepairState, REPAIR_SEEK_YARD);
    Slice(pVehicle);
    ASSERT_EQ(pVehicle->m_RepairState, REPAIR_WAIT_ENTER);
    EXPECT_EQ(pVehicle->m_oiStockYard, pYard->m_oi);
    ASSERT_EQ(pYard->m_Waiting.size(), 1u);
    EXPECT_EQ(pYard->m_Waiting[0].oi, pVehicle->m_oi);

    pDoor->LetUnitIn(pVehicle->m_oi);
    Slice(pVehicle);
    ASSERT_EQ(pVehicle->m_RepairState, REPAIR_RESTOCK);
    struct Row {
        int32_t nAmmo;
        float fFuel;
        int32_t nState;
    };
    // Work rate 2: up to 240 rounds' worth and 40 fuel a slice.
    const Row rows[] = {
        {240, 930.0f, REPAIR_RESTOCK},
        {300, 930.0f, REPAIR_RESTOCK},
        {300, 930.0f, REPAIR_LEAVE_YARD},
    };
    for (const Row& r : rows) {
        Slice(pVehicle);
        EXPECT_EQ(pVehicle->m_nAmmoStocks, r.nAmmo);
        EXPECT_EQ(pVehicle->m_fFuelStocks, r.fFuel);
        EXPECT_EQ(pVehicle->m_RepairState, r.nState);
    }
    EXPECT_TRUE(pYard->m_Waiting.empty());
    EXPECT_EQ(pDoor->GetState(), DOOR_LEAVING);
}

} // namespace
