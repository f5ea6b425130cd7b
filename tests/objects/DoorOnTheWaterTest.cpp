// A door whose points lie on the water (a shipyard's): the navigators' door driver leads a
// ground unit to the first cell on the way in that it may drive on, and leaves ships, and
// points on land, as they are.
#include "FactoryTestWorld.h"
#include "movement/GridCell.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/Door.h"
#include "objects/ObjectFactory.h"

namespace {

// A map of 1000 x 1000 on cells of 4: land up to z = 500, water beyond it.
class DoorOnTheWater : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        SetWorld(0.0f, 0.0f, 1000.0f, 1000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 4.0f);
        for (float z = 2.0f; z < 1000.0f; z += 4.0f)
            for (float x = 2.0f; x < 1000.0f; x += 4.0f)
                g_pObjectGrid->CellAt(x, z)->dwFlags = z < 500.0f ? uint32_t(CELL_LAND) : uint32_t(CELL_WATER);
    }
    void TearDown() override
    {
        ResetObjectGrid();
        FactoryWorld::TearDown();
    }
    static CGameObject* Birth(int32_t nType, float x, float z)
    {
        const int nSpec = AddSpec(0, nType);
        ObjectBirthMessage m = MakeBirthMessage(GetNextObjectId(0), 0, nSpec, Vec3(x, 0.0f, z), 0.0f);
        return BirthObject(&m);
    }
};

TEST_F(DoorOnTheWater, AGroundUnitIsLedToTheShoreAndAShipToTheWater)
{
    CGameObject* pLorry = Birth(0x201, 500.0f, 400.0f);
    CGameObject* pShip = Birth(0x80A01, 500.0f, 700.0f);
    ASSERT_NE(pLorry, nullptr);
    ASSERT_NE(pShip, nullptr);
    ASSERT_NE(GetNavigator(pLorry), nullptr);
    ASSERT_NE(GetNavigator(pLorry)->m_pPlanner, nullptr);
    const Vec3 vDoor(500.0f, 0.0f, 480.0f);
    const Vec3 vDoorOnTheWater(500.0f, 0.0f, 520.0f);
    const struct {
        const char* pszName;
        CGameObject* pUnit;
        Vec3 vPoint, vToward, vThen;
        float fWantZLow, fWantZHigh;  // the z of the answer lies within these
    } rows[] = {
        {"lorry, point on the water", pLorry, Vec3(500.0f, 0.0f, 540.0f), vDoor, vDoor, 496.0f, 500.0f},
        {"lorry, point on land", pLorry, Vec3(500.0f, 0.0f, 450.0f), vDoor, vDoor, 450.0f, 450.0f},
        {"ship, point on the water", pShip, Vec3(500.0f, 0.0f, 540.0f), vDoor, vDoor, 540.0f, 540.0f},
        // A door that opens onto the water: the way goes on from the door to the inside point.
        {"lorry, point and door on the water, inside on land", pLorry, Vec3(500.0f, 0.0f, 540.0f), vDoorOnTheWater,
         Vec3(500.0f, 0.0f, 490.0f), 496.0f, 500.0f},
        {"lorry, all three on the water", pLorry, Vec3(500.0f, 0.0f, 540.0f), vDoorOnTheWater,
         Vec3(500.0f, 0.0f, 510.0f), 540.0f, 540.0f},
        {"ship, door on the water, inside on land", pShip, Vec3(500.0f, 0.0f, 540.0f), vDoorOnTheWater,
         Vec3(500.0f, 0.0f, 490.0f), 540.0f, 540.0f},
    };
    for (const auto& r : rows) {
        const Vec3 v = NavigatorDoorDriver().DrivablePointToward(r.pUnit, r.vPoint, r.vToward, r.vThen);
        EXPECT_EQ(v.x, 500.0f) << r.pszName;
        EXPECT_GE(v.z, r.fWantZLow) << r.pszName;
        EXPECT_LE(v.z, r.fWantZHigh) << r.pszName;
    }
    // All water up to the point it is drawn towards: nothing better than the point itself.
    const Vec3 v = NavigatorDoorDriver().DrivablePointToward(pLorry, Vec3(500.0f, 0.0f, 900.0f),
                                                             Vec3(500.0f, 0.0f, 600.0f), Vec3(500.0f, 0.0f, 600.0f));
    EXPECT_EQ(v.z, 900.0f);
}

} // namespace
