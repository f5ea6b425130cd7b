// The shipyard: its door, the supply ships it calls in one at a time, its record.
#include "FactoryTestWorld.h"

namespace {

class ShipyardTest : public FactoryWorld {
protected:
    static constexpr int32_t kTypeSupplyShip = 0x80201;

    void SetUp() override
    {
        FactoryWorld::SetUp();
        m_nSupplySpec = AddSpec(0, kTypeSupplyShip, "Supply ship");
        m_pYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(1000.0f, 0.0f, 1000.0f));
        ASSERT_NE(m_pYard, nullptr);
        MakeReady(m_pYard);
    }

    CGameObject* Ship(const Vec3& vPos)
    {
        CGameObject* p = GetGameObject(SpawnObject(m_nSupplySpec, &vPos, 0, 0.0f));
        EXPECT_NE(p, nullptr);
        return p;
    }

    const Vec3& Outside() const { return m_pYard->GetDoor()->GetPoint(DOOR_POINT_WAITING); }

    int m_nSupplySpec = -1;
    CFactoryVariant* m_pYard = nullptr;
};

TEST_F(ShipyardTest, TheDoorFacesTheOtherWayAndTheRallyFollowsIt)
{
    CDoor* pDoor = m_pYard->GetDoor();
    EXPECT_FLOAT_EQ(pDoor->m_fAngle, 180.0f);
    EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_WAITING).x, 1000.0f);
    EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_WAITING).z, 965.0f);
    EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_THRESHOLD).z, 995.0f);
    EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_INSIDE).z, 1009.0f);
    // Turned, the shipyard takes its door's outside point as its rally point again, also
    // when the owner had set another.
    m_pYard->m_bMoveToDest = 1;
    m_pYard->SetRallyPoint(Vec3(100.0f, 0.0f, 100.0f));
    m_pYard->SetRotation(0.0f, 1.5707964f, 0.0f);
    m_pYard->UpdateTransform(0);
    m_pYard->PlaceDoorPoints();
    EXPECT_FLOAT_EQ(m_pYard->m_vAutoMoveDest.x, pDoor->GetPoint(DOOR_POINT_WAITING).x);
    EXPECT_FLOAT_EQ(m_pYard->m_vAutoMoveDest.z, pDoor->GetPoint(DOOR_POINT_WAITING).z);
    EXPECT_NE(pDoor->GetPoint(DOOR_POINT_WAITING).z, 965.0f);
}

TEST_F(ShipyardTest, TwoShipsAreCalledInOneAtATime)
{
    CGameObject* pFirst = Ship(Outside());
    CGameObject* pSecond = Ship(Vec3(1400.0f, 0.0f, 600.0f));
    m_pYard->AddDockingShip(pFirst->m_oi);
    m_pYard->AddDockingShip(pSecond->m_oi);
    ASSERT_EQ(Slice(m_pYard), 1);
    EXPECT_EQ(m_pYard->GetDoor()->GetUnit(), pFirst->m_oi);
    // The second was sent to the outside point (radius 10, on its own account).
    const FactoryRecorder::Event* pMove = nullptr;
    for (const FactoryRecorder::Event& e : g_FactoryRecorder.events)
        if (e.strWhat == "moveto" && e.a == pSecond->m_oi) pMove = &e;
    ASSERT_NE(pMove, nullptr);
    EXPECT_EQ(pMove->b, int32_t(Outside().x));
    EXPECT_EQ(pMove->c, 102);

    // On its way it is left alone; once the first is inside it leaves the list.
    g_FactoryRecorder = FactoryRecorder{};
    pSecond->SetState(STATE_MOVING);
    pFirst->m_oiContainedBy = m_pYard->m_oi;
    ASSERT_EQ(Slice(m_pYard), 1);
    EXPECT_EQ(m_pYard->m_Visitors, (std::vector<uint16_t>{pSecond->m_oi}));
    EXPECT_EQ(g_FactoryRecorder.Count("moveto"), 0);

    // Let out, the first frees the door for the second.
    m_pYard->ReleaseShip(pSecond->m_oi);   // not the one in the door: nothing
    EXPECT_EQ(m_pYard->GetDoor()->GetState() == DOOR_LEAVING, false);
    m_pYard->ReleaseShip(pFirst->m_oi);
    EXPECT_EQ(m_pYard->GetDoor()->GetState(), DOOR_LEAVING);
}

TEST_F(ShipyardTest, AShipLostWhileSignedOnLeavesTheList)
{
    CGameObject* pFirst = Ship(Vec3(1400.0f, 0.0f, 600.0f));
    CGameObject* pSecond = Ship(Vec3(1500.0f, 0.0f, 600.0f));
    m_pYard->AddDockingShip(pFirst->m_oi);
    m_pYard->AddDockingShip(pSecond->m_oi);
    m_pYard->AddDockingShip(pFirst->m_oi);
    m_pYard->OnObjectRemoved(pFirst);
    EXPECT_EQ(m_pYard->m_Visitors, (std::vector<uint16_t>{pSecond->m_oi, pFirst->m_oi}));
    // Dying, it is passed over; the notice of its removal takes it off.
    pSecond->SetState(STATE_DESTROYED);
    g_FactoryRecorder = FactoryRecorder{};
    ASSERT_EQ(Slice(m_pYard), 1);
    EXPECT_EQ(g_FactoryRecorder.Count("moveto"), 1);
    EXPECT_EQ(g_FactoryRecorder.Last("moveto")->a, pFirst->m_oi);
    m_pYard->OnObjectRemoved(pSecond);
    EXPECT_EQ(m_pYard->m_Visitors, (std::vector<uint16_t>{pFirst->m_oi}));
}

TEST_F(ShipyardTest, RecordWithVisitorsSavesLoadsAndSavesAgainTheSame)
{
    CGameObject* pShip = Ship(Vec3(1400.0f, 0.0f, 600.0f));
    m_pYard->AddDockingShip(pShip->m_oi);
    m_pYard->AddDockingShip(0x0123);
    m_pYard->AppendOrder(m_nShipSpec, 4);
    std::vector<uint8_t> first;
    m_pYard->Save(first);
    CFactoryVariant* q = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(3000.0f, 0.0f, 3000.0f));
    ASSERT_TRUE(q->Load(first.data(), int(first.size())));
    EXPECT_EQ(q->m_Visitors, m_pYard->m_Visitors);
    std::vector<uint8_t> second;
    q->Save(second);
    std::vector<uint8_t> plant;
    m_pYard->CProcessingPlant::Save(plant);
    const std::vector<uint8_t> firstPart(first.begin() + std::ptrdiff_t(plant.size()), first.end());
    q->CProcessingPlant::Save(plant = {});
    const std::vector<uint8_t> secondPart(second.begin() + std::ptrdiff_t(plant.size()), second.end());
    EXPECT_EQ(firstPart, secondPart);

    // A visitor count that does not fit is refused, and the shipyard keeps its list.
    std::vector<uint8_t> bad = first;
    const size_t nCountAt = first.size() - 4 - 2 * 2;
    bad[nCountAt + 3] = 0x40;
    EXPECT_FALSE(q->Load(bad.data(), int(bad.size())));
    EXPECT_EQ(q->m_Visitors.size(), 2u);
    bad = std::vector<uint8_t>(first.begin(), first.end() - 1);
    EXPECT_FALSE(q->Load(bad.data(), int(bad.size())));
}

TEST_F(ShipyardTest, ShipsAreBornInsideTheShipyard)
{
    g_bFastBuild = 1;
    ASSERT_EQ(m_pYard->OrderUnit(m_nShipSpec, 3, 0), 3);
    RunPending();
    while (m_pYard->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(m_pYard), 1);
    CGameObject* pShip = GetGameObject(m_pYard->m_oiNewVehicleInside);
    ASSERT_NE(pShip, nullptr);
    EXPECT_EQ(pShip->m_pSpec->nIndex, m_nShipSpec);
    EXPECT_EQ(m_pYard->GetDoor()->GetUnit(), pShip->m_oi);
}

} // namespace
