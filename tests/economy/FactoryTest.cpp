// The vehicle factory: costs, the material steps and the idle-factory bonus, the 40-slice
// tank, birth and release, the record.
#include "../support/InterfaceStandIn.h"
#include "FactoryTestWorld.h"
#include "ai/CompPlayer.h"

#include "match/ObjectRemoval.h"
#include "objects/Armed.h"
#include "objects/ArmedVehicle.h"
#include "objects/Vehicle.h"
#include "campaign/Career.h"

#include "Model.h"

#include <filesystem>
#include <string>

namespace {

class FactoryTest : public FactoryWorld {
protected:
    const Vec3 kRally = Vec3(800.0f, 0.0f, 900.0f);

    void TearDown() override
    {
        ClearDivisionOverride();
        FactoryWorld::TearDown();
    }

    // The length of the door's record.
    static size_t DoorBytes(CFactory* p)
    {
        std::vector<uint8_t> door;
        p->GetDoor()->SaveRecord(door);
        return door.size();
    }

    // The bytes of a record after the plant's part.
    static std::vector<uint8_t> FactoryPart(CFactory* p, const std::vector<uint8_t>& record)
    {
        std::vector<uint8_t> plant;
        p->CProcessingPlant::Save(plant);
        return std::vector<uint8_t>(record.begin() + std::ptrdiff_t(plant.size()), record.end());
    }

    static void SetDivision(int n)
    {
        ASSERT_TRUE(SetDivisionOverride(n));
        ResetDivisionCache();
    }

    // Puts the tank on order through the production command, as the panel does.
    void OrderTank(CFactory* p)
    {
        ASSERT_EQ(p->OrderUnit(m_nTankSpec, 7, 0), 7);
        ASSERT_EQ(RunPending(), 1);
        ASSERT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    }
};

TEST_F(FactoryTest, BuildCostsByOwnerAndSwitch)
{
    struct Case {
        const char* pszName;
        bool bComputer;
        int nDivision;
        int32_t bFast;
        int32_t nSteel, nAmmo, nFuel;
    } const cases[] = {
        {"human", false, 1, 0, 8000, 2000, 200},
        {"fast build", false, 1, 1, 100, 0, 0},
        // v - (v / 40) x (5 - division): ten percent less in division 1.
        {"computer, division 1", true, 1, 0, 7200, 1800, 180},
        {"computer, division 4", true, 4, 0, 7800, 1950, 195},
        {"computer, division 5", true, 5, 0, 8000, 2000, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_aPlayers[0].m_bComputer = c.bComputer;
        SetDivision(c.nDivision);
        g_bFastBuild = c.bFast;
        CFactory* p = Build(0, m_nFactorySpec);
        p->m_nVehicleOnOrder = m_nTankSpec;
        p->SetBuildCosts();
        EXPECT_EQ(p->m_lWeightChassisNeeded, c.nSteel);
        EXPECT_EQ(p->m_lWeightAmmoNeeded, c.nAmmo);
        EXPECT_EQ(p->m_lWeightFuelNeeded, c.nFuel);
        EXPECT_EQ(p->m_lAmtSteelForBuild, c.nSteel);
        EXPECT_EQ(p->m_lAmtAmmoForBuild, c.nAmmo);
        EXPECT_EQ(p->m_lAmtFuelForBuild, c.nFuel);
    }
}

TEST_F(FactoryTest, MaterialStepsByPowerOwnerAndIdleFactories)
{
    struct Case {
        const char* pszName;
        bool bComputer;
        int32_t bFullPower;
        int nIdleOthers;
        int32_t nSteel, nAmmo, nFuel;
    } const cases[] = {
        {"human, full power", false, 1, 0, 400, 370, 5},
        {"human, quarter power", false, 0, 0, 1, 1, 1},
        // Division 1: 400 - 8 + 40, 370 - 6 + 30, 5 + 10 - 1; without power 8 - 1, 6 - 1.
        {"computer, full power", true, 1, 0, 432, 394, 14},
        {"computer, quarter power", true, 0, 0, 7, 5, 5},
        // One further idle factory doubles every step; two of them triple it.
        {"one idle factory", false, 1, 1, 800, 740, 10},
        {"two idle factories", false, 1, 2, 1200, 1110, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        Clear();
        SetUp();
        g_aPlayers[0].m_bComputer = c.bComputer;
        SetDivision(1);
        CFactory* p = BuildReadyFactory();
        for (int i = 0; i < c.nIdleOthers; ++i)
            Build(0, m_nFactorySpec, Vec3(2000.0f + 200.0f * float(i), 0.0f, 1000.0f));
        p->m_nVehicleOnOrder = m_nTankSpec;
        p->SetBuildCosts();
        p->m_bFullPower = c.bFullPower;
        const int32_t nSteel = p->m_anInputReserves[3], nAmmo = p->m_anInputReserves[2];
        const int32_t nFuel = p->m_anInputReserves[8];
        ASSERT_EQ(Slice(p), 1);
        EXPECT_EQ(nSteel - p->m_anInputReserves[3], c.nSteel);
        EXPECT_EQ(nAmmo - p->m_anInputReserves[2], c.nAmmo);
        EXPECT_EQ(nFuel - p->m_anInputReserves[8], c.nFuel);
    }
}

TEST_F(FactoryTest, BonusWithoutBusyFactoryLeavesTheStep)
{
    EXPECT_EQ(FactoryBonusStep(400, 1, 0), 400);
    EXPECT_EQ(FactoryBonusStep(400, 3, -2), 400);
    EXPECT_EQ(FactoryBonusStep(400, 1, 2), 600);
    EXPECT_EQ(FactoryBonusStep(5, 1, 3), 6);
}

// 8000 steel at 400, 2000 ammunition at 370 and 200 fuel at 5 a slice: the fuel takes 40
// slices; the tank is born in the slice after.
TEST_F(FactoryTest, TheFortySliceTank)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    for (int i = 1; i <= 39; ++i) {
        ASSERT_EQ(Slice(p), 1);
        ASSERT_EQ(p->m_ConstructionState, FACTORY_BUILDING) << "slice " << i;
        ASSERT_LT(p->m_nProgressShown, 100);
    }
    EXPECT_EQ(p->m_lAmtSteelForBuild, 0);
    EXPECT_EQ(p->m_lAmtAmmoForBuild, 0);
    EXPECT_EQ(p->m_lAmtFuelForBuild, 5);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_COMPLETE);
    EXPECT_EQ(p->m_oiNewVehicleInside, kNoObject);
    EXPECT_EQ(g_FactoryRecorder.Last("progress")->b, -1);

    const int nBefore = CountPlayerObjects(0);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_LEAVING);
    ASSERT_NE(p->m_oiNewVehicleInside, kNoObject);
    CGameObject* pTank = GetGameObject(p->m_oiNewVehicleInside);
    ASSERT_NE(pTank, nullptr);
    EXPECT_EQ(pTank->m_wPlayer, 0);
    EXPECT_EQ(pTank->m_pSpec->nIndex, m_nTankSpec);
    EXPECT_EQ(CountPlayerObjects(0), nBefore + 1);
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_UNITS_PRODUCED], 1);
    EXPECT_EQ(p->GetDoor()->GetUnit(), pTank->m_oi);
    ASSERT_NE(g_FactoryRecorder.Last("radio"), nullptr);
    EXPECT_EQ(g_FactoryRecorder.Last("radio")->a, 7);
    EXPECT_EQ(g_FactoryRecorder.Last("radio")->b, pTank->m_oi);
    EXPECT_EQ(g_FactoryRecorder.Last("update")->a, 7);
}

TEST_F(FactoryTest, ProgressGoesUpAndNeverShowsAHundredBeforeTheEnd)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    int nLast = -1;
    while (p->m_ConstructionState == FACTORY_BUILDING) {
        ASSERT_EQ(Slice(p), 1);
        if (p->m_ConstructionState != FACTORY_BUILDING) break;
        EXPECT_GE(p->m_nProgressShown, nLast);
        EXPECT_LT(p->m_nProgressShown, 100);
        nLast = p->m_nProgressShown;
    }
    // 5 fuel of 10200 still needed: 100 - 6 / 10200 x 100 truncated.
    EXPECT_EQ(nLast, 99);
}

TEST_F(FactoryTest, AMissingMaterialHoldsOnlyItselfAndTellsTheOwner)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    p->m_anInputReserves[3] = 399;   // below one steel step
    ASSERT_EQ(Slice(p), 1);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_lAmtSteelForBuild, 8000);
    EXPECT_EQ(p->m_lAmtAmmoForBuild, 2000 - 740);
    EXPECT_EQ(p->m_lAmtFuelForBuild, 190);
    EXPECT_EQ(g_FactoryRecorder.Count("radio"), 2);
    EXPECT_EQ(g_FactoryRecorder.Last("radio")->a, 27);
    EXPECT_EQ(g_FactoryRecorder.Last("radio")->b, p->m_oi);
    EXPECT_EQ(g_FactoryRecorder.Last("radio")->c, m_nTankSpec);

    // Another player's factory tells nobody here.
    g_FactoryRecorder = FactoryRecorder{};
    g_nLocalPlayer = 1;
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(g_FactoryRecorder.Count("radio"), 0);
}

TEST_F(FactoryTest, AReserveBelowAStepFinishesWhatLittleIsStillNeeded)
{
    // 2000 ammunition in steps of 370: after five the rest is 150, and 200 remain in the
    // reserve: the sixth takes the 150.
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    p->m_anInputReserves[2] = 5 * 370 + 200;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Slice(p), 1);
    ASSERT_EQ(p->m_lAmtAmmoForBuild, 150);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_lAmtAmmoForBuild, 0);
    EXPECT_EQ(p->m_anInputReserves[2], 50);
}

TEST_F(FactoryTest, AFullDoorDelaysTheBirth)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    while (p->m_ConstructionState == FACTORY_BUILDING) ASSERT_EQ(Slice(p), 1);
    CGameObject* pOther = GetGameObject(SpawnObject(m_nTankSpec, &p->vWorldPos, 0, 0.0f));
    ASSERT_NE(pOther, nullptr);
    p->GetDoor()->LetUnitIn(pOther->m_oi);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_COMPLETE);
    EXPECT_EQ(p->m_oiNewVehicleInside, kNoObject);
    // The unit in the door is lost: the door is free again.
    p->OnObjectRemoved(pOther);
    EXPECT_EQ(p->GetDoor()->GetUnit(), kNoObject);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_LEAVING);
}

TEST_F(FactoryTest, ReleaseJoinsTheGroupClearsTheOrderAndStartsTheNext)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    p->m_bJoinGroup = 1;
    p->m_nGroupNumber = 3;
    EXPECT_EQ(p->OrderUnit(m_nTankSpec, 8, 0), 8);
    ASSERT_EQ(p->m_Queue.size(), 1u);
    while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
    const uint16_t oiTank = p->m_oiNewVehicleInside;
    // The vehicle walks out: past the threshold the door lets it go.
    CGameObject* pTank = GetGameObject(oiTank);
    pTank->SetState(STATE_MOVING);
    pTank->SetPosition(p->GetDoor()->GetPoint(DOOR_POINT_WAITING));
    pTank->vWorldPos = p->GetDoor()->GetPoint(DOOR_POINT_WAITING);
    for (int i = 0; i < 3 && p->m_ConstructionState == FACTORY_LEAVING; ++i) ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_BUILDING);
    EXPECT_EQ(p->m_nVehicleOnOrder, -1);
    EXPECT_EQ(p->m_oiNewVehicleInside, kNoObject);
    ASSERT_NE(g_FactoryRecorder.Last("group"), nullptr);
    EXPECT_EQ(g_FactoryRecorder.Last("group")->a, oiTank);
    EXPECT_EQ(g_FactoryRecorder.Last("group")->b, 3);
    EXPECT_GE(g_FactoryRecorder.Count("refresh"), 1);
    // The queued order became the next production command.
    EXPECT_TRUE(p->m_Queue.empty());
    EXPECT_EQ(RunPending(), 1);
    EXPECT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    EXPECT_EQ(p->m_nPanelKey, 8);
}

// A tank of the real armed classes leaves with attack mode 0 for the rally point, which it
// keeps as its defence position.
TEST_F(FactoryTest, ReleaseSendsAnArmedVehicleToTheRallyPoint)
{
    g_bFastBuild = 1;
    CFactory* p = BuildReadyFactory();
    p->m_bAutoMove = 1;
    ASSERT_TRUE(p->TakeRallyPoint(kRally));
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, 7, 0), 7);
    RunPending();
    while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
    CGameObject* pTank = GetGameObject(p->m_oiNewVehicleInside);
    CArmed* pArmed = pTank ? pTank->AsArmedObject() : nullptr;
    ASSERT_NE(pArmed, nullptr);
    pArmed->AM = 2;
    p->GetDoor()->Reset();
    ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(p->m_ConstructionState, FACTORY_BUILDING);
    EXPECT_EQ(pArmed->AM, 0);
    EXPECT_FLOAT_EQ(pArmed->Defence.x, kRally.x);
    EXPECT_FLOAT_EQ(pArmed->Defence.z, kRally.z);
    EXPECT_EQ(g_FactoryRecorder.Count("group"), 0);
}

// Under shared control a fighting vehicle is born for the partner who commands the units;
// a lorry, a kind of the base, stays the factory owner's.
TEST_F(FactoryTest, UnderSharedControlTheUnitControllerGetsTheFightingVehicle)
{
    g_GameRules.AddControllerPair(0, 1);
    const int nLorry = AddSpec(0, 0x201, "Lorry");
    AddSpec(1, 0x60107, "Depot");
    AddSpec(1, 0x60107, "Depot");
    AddSpec(1, 0x201, "Lorry");
    g_bFastBuild = 1;
    CFactory* p = BuildReadyFactory();
    struct Case {
        const char* pszName;
        int nSpec;
        int nOwner;
    } const cases[] = {{"tank", m_nTankSpec, 1}, {"lorry", nLorry, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        p->m_nVehicleOnOrder = c.nSpec;
        p->SetBuildCosts();
        while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
        CGameObject* pVehicle = GetGameObject(p->m_oiNewVehicleInside);
        ASSERT_NE(pVehicle, nullptr);
        EXPECT_EQ(pVehicle->m_wPlayer, c.nOwner);
        EXPECT_EQ(g_aPlayers[c.nOwner].m_anPeriod[STAT_UNITS_PRODUCED], 1);
        p->GetDoor()->Reset();
        ASSERT_EQ(Slice(p), 1);
        ASSERT_EQ(p->m_ConstructionState, FACTORY_BUILDING);
    }
}

TEST_F(FactoryTest, AComputerOwnersVehicleIsFiledOnTheNextSlice)
{
    g_aPlayers[0].m_bComputer = 1;
    // The player record owns the computer data; the world's clean-up frees it.
    CCompPlayer* pComputer = g_aPlayers[0].m_pCompPlayer = CreateCompPlayer(0);
    g_bFastBuild = 1;
    CFactory* p = BuildReadyFactory();
    // A computer owner's order runs at once on every machine: nothing waits for the host.
    ASSERT_EQ(p->OrderUnit(m_nTankSpec, -1, 0), -1);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    ASSERT_EQ(p->m_nVehicleOnOrder, m_nTankSpec);
    while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
    const uint16_t oi = p->m_oiNewVehicleInside;
    // The tank joins the computer player's ground pool in the slice after it was built.
    EXPECT_EQ(pComputer->m_aPool[0].m_Members.Find(oi), -1);
    ASSERT_EQ(Slice(p), 1);
    EXPECT_GE(pComputer->m_aPool[0].m_Members.Find(oi), 0);
    EXPECT_EQ(p->m_oiComputerNewVehicle, kNoObject);
}

TEST_F(FactoryTest, AnAircraftKnowsItsFactory)
{
    g_bFastBuild = 1;
    CFactory* p = BuildReadyFactory();
    p->m_nVehicleOnOrder = m_nPlaneSpec;
    p->SetBuildCosts();
    while (p->m_ConstructionState != FACTORY_LEAVING) ASSERT_EQ(Slice(p), 1);
    EXPECT_EQ(GetGameObject(p->m_oiNewVehicleInside)->m_oiParent, p->m_oi);
}

TEST_F(FactoryTest, HaltedFactoryBuildsNothing)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    ASSERT_EQ(Slice(p), 1);
    p->Halt();
    EXPECT_EQ(p->m_bHalted, 1);
    EXPECT_EQ(p->m_nVehicleOnOrder, -1);
    const int32_t nSteel = p->m_anInputReserves[3];
    EXPECT_EQ(Slice(p), 0);
    EXPECT_EQ(p->m_anInputReserves[3], nSteel);
    // A production command for a halted factory is refused.
    EXPECT_FALSE(p->SetOrder(m_nTankSpec));
}

TEST_F(FactoryTest, DoorPointsFollowTheModelPointsAndTheRally)
{
    CFactory* p = Build(0, m_nFactorySpec, Vec3(500.0f, 0.0f, 700.0f));
    // Without "v" and "d" the door stands at the building's centre.
    EXPECT_FLOAT_EQ(p->GetDoor()->GetPoint(DOOR_POINT_DOOR).x, 500.0f);
    EXPECT_FLOAT_EQ(p->GetDoor()->GetPoint(DOOR_POINT_WAITING).x, 465.0f);
    EXPECT_FLOAT_EQ(p->GetDoor()->GetPoint(DOOR_POINT_THRESHOLD).x, 495.0f);
    EXPECT_FLOAT_EQ(p->m_vAutoMoveDest.x, 465.0f);
    EXPECT_FLOAT_EQ(p->m_vAutoMoveDest.z, 700.0f);
    EXPECT_FLOAT_EQ(p->GetDoor()->m_fAngle, 90.0f);
    ASSERT_NE(p->m_pRallyMarker, nullptr);
    EXPECT_EQ(p->m_pRallyMarker->m_oiMarkedObject, p->m_oi);

    // The rally point set by the owner stays when the door is set up again.
    p->m_bAutoMove = 1;
    const Vec3 vRally(800.0f, 0.0f, 900.0f);
    ASSERT_TRUE(p->TakeRallyPoint(vRally));
    EXPECT_EQ(p->m_bMoveToDest, 1);
    EXPECT_EQ(p->m_bAutoMove, 0);
    EXPECT_FALSE(p->TakeRallyPoint(vRally));
    p->PlaceDoorPoints();
    EXPECT_FLOAT_EQ(p->m_vAutoMoveDest.x, 800.0f);

    // Another player's factory has no marker here.
    CFactory* pOther = Build(1, 0);
    EXPECT_EQ(pOther->m_pRallyMarker, nullptr);
}

// The information panel: the vehicle on order and three bars of what is in it, for the
// owner only.
TEST_F(FactoryTest, InfoRowsShowTheVehicleOnOrder)
{
    struct Row {
        std::string strText;
        int nValue, nMax, nColour;
    };
    static std::vector<Row> s_Rows;
    s_Rows.clear();
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    panel.onText = [](const char*, const char* psz) { s_Rows.push_back({psz, 0, 0, 0}); };
    panel.onBar = [](const char*, int v, int m, int c, int) { s_Rows.push_back({"", v, m, c}); };
    CFactory* p = BuildReadyFactory();
    p->ShowInfo();
    const size_t nPlantRows = s_Rows.size();
    OrderTank(p);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(Slice(p), 1);
    s_Rows.clear();
    p->ShowInfo();
    ASSERT_EQ(s_Rows.size(), nPlantRows + 4);
    const Row* pRow = &s_Rows[nPlantRows];
    EXPECT_EQ(pRow[0].strText, "Tank");
    EXPECT_EQ(pRow[1].nValue, 740);
    EXPECT_EQ(pRow[1].nMax, 2000);
    EXPECT_EQ(pRow[1].nColour, int(Rcolors[2]));
    EXPECT_EQ(pRow[2].nValue, 800);
    EXPECT_EQ(pRow[2].nMax, 8000);
    EXPECT_EQ(pRow[2].nColour, int(Rcolors[3]));
    EXPECT_EQ(pRow[3].nValue, 10);
    EXPECT_EQ(pRow[3].nMax, 200);
    EXPECT_EQ(pRow[3].nColour, int(Rcolors[8]));
    g_nLocalPlayer = 3;
    s_Rows.clear();
    p->ShowInfo();
    EXPECT_LT(s_Rows.size(), nPlantRows + 4);
}

// Save, load into a fresh factory, save again: the factory's part of the record (after
// the plant's, which carries the node and the object's own fields) comes out the same.
TEST_F(FactoryTest, RecordSavesLoadsAndSavesAgainTheSame)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(Slice(p), 1);
    p->AppendOrder(m_nTankSpec, 11);
    p->AppendOrder(m_nTankSpec, 12);
    p->m_bJoinGroup = 1;
    p->m_nGroupNumber = 4;
    p->m_vAutoMoveDest = Vec3(1.5f, 2.5f, 3.5f);
    std::vector<uint8_t> first;
    p->Save(first);

    CFactory* q = Build(0, m_nFactorySpec, Vec3(3000.0f, 0.0f, 3000.0f));
    ASSERT_TRUE(q->Load(first.data(), int(first.size())));
    std::vector<uint8_t> second;
    q->Save(second);
    EXPECT_EQ(FactoryPart(p, first), FactoryPart(q, second));
    EXPECT_EQ(q->m_nVehicleOnOrder, m_nTankSpec);
    ASSERT_EQ(q->m_Queue.size(), 2u);
    EXPECT_EQ(q->m_Queue[1].nPanelKey, 12);
    EXPECT_EQ(q->m_lAmtSteelForBuild, p->m_lAmtSteelForBuild);
    EXPECT_EQ(q->m_nGroupNumber, 4);
}

TEST_F(FactoryTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CFactory* p = BuildReadyFactory();
    OrderTank(p);
    p->AppendOrder(m_nTankSpec, 11);
    std::vector<uint8_t> good;
    p->Save(good);
    CFactory* q = Build(0, m_nFactorySpec, Vec3(3000.0f, 0.0f, 3000.0f));
    std::vector<uint8_t> before;
    q->Save(before);

    // The queue count sits after the plant's part and the factory's first 30 bytes.
    std::vector<uint8_t> plant;
    p->CProcessingPlant::Save(plant);
    const size_t nQueueAt = plant.size() + 30;
    auto withField = [&](size_t nAt, uint32_t n) {
        std::vector<uint8_t> v = good;
        v[nAt] = uint8_t(n);
        v[nAt + 1] = uint8_t(n >> 8);
        v[nAt + 2] = uint8_t(n >> 16);
        v[nAt + 3] = uint8_t(n >> 24);
        return v;
    };
    auto withCount = [&](uint32_t n) { return withField(nQueueAt, n); };
    struct Case {
        const char* pszName;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"cut in the queue", std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(nQueueAt) + 8)},
        {"huge queue count", withCount(0x7FFFFFFFu)},
        {"negative queue count", withCount(0xFFFFFFFFu)},
        {"queue count past the record", withCount(200)},
        {"vehicle on order below -1", withField(plant.size(), 0xFFFFFFFEu)},
        {"vehicle on order past the unit records", withField(plant.size(), 155)},
        {"construction state 3", withField(good.size() - 12 - DoorBytes(p) - 4, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        EXPECT_FALSE(q->Load(c.bytes.data(), int(c.bytes.size())));
        std::vector<uint8_t> after;
        q->Save(after);
        EXPECT_EQ(after, before);
    }
}

} // namespace

namespace {

// The starter data's models, from the folder the build lays them out in (beside the test
// programs' folder).
std::string StarterModel(const char* pszName)
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return (exe.parent_path().parent_path() / "starter" / "models" / pszName).string();
}

class FactoryModelTest : public FactoryWorld {
protected:
    void TearDown() override
    {
        for (int p = 0; p < kMaxPlayers; ++p)
            for (UnitSpec& s : g_aUnitSpecs[p]) s.pModel = nullptr;
        FactoryWorld::TearDown();
        for (C3DModel* pModel : m_Models) delete pModel;
    }

    C3DModel* Load(const char* pszName)
    {
        C3DModel* pModel = new C3DModel;
        m_Models.push_back(pModel);
        EXPECT_EQ(pModel->LoadFile(StarterModel(pszName).c_str()), 1) << pszName;
        return pModel;
    }

    std::vector<C3DModel*> m_Models;
};

// Every model set's factory and shipyard have the gate "v" and the bay "d": the points of
// the door follow them (the factory's gate faces west, the shipyard's south).
TEST_F(FactoryModelTest, StarterModelsPlaceTheDoors)
{
    for (int nSet = 1; nSet <= 4; ++nSet) {
        SCOPED_TRACE(nSet);
        const std::string strSet = std::to_string(nSet);
        g_aUnitSpecs[0][m_nFactorySpec].pModel = Load((strSet + "factory.a3d").c_str());
        g_aUnitSpecs[0][m_nShipyardSpec].pModel = Load((strSet + "shipyard.a3d").c_str());
        CFactory* pFactory = Build(0, m_nFactorySpec, Vec3(1000.0f, 0.0f, 1000.0f));
        CFactoryVariant* pYard = Build<CFactoryVariant>(0, m_nShipyardSpec, Vec3(3000.0f, 0.0f, 1000.0f));
        ASSERT_TRUE(pFactory && pYard);
        const CDoor* pDoor = pFactory->GetDoor();
        EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_DOOR).x, 982.0f);
        EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_WAITING).x, 947.0f);
        EXPECT_FLOAT_EQ(pDoor->GetPoint(DOOR_POINT_INSIDE).x, 1000.0f);
        EXPECT_FLOAT_EQ(pFactory->m_vInsidePoint.z, 1000.0f);
        const CDoor* pYardDoor = pYard->GetDoor();
        EXPECT_FLOAT_EQ(pYardDoor->GetPoint(DOOR_POINT_DOOR).z, 980.0f);
        EXPECT_FLOAT_EQ(pYardDoor->GetPoint(DOOR_POINT_WAITING).z, 945.0f);
        EXPECT_FLOAT_EQ(pYardDoor->GetPoint(DOOR_POINT_INSIDE).z, 989.0f);
        EXPECT_FLOAT_EQ(pYard->m_vAutoMoveDest.z, 945.0f);
        RemoveObjectById(pFactory->m_oi);
        RemoveObjectById(pYard->m_oi);
    }
}

} // namespace
