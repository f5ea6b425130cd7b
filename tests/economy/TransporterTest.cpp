// The resource transporter: route picking by class, trips through the states, the pile at
// "rm", orders to a building and the saved record.
#include "../support/InterfaceStandIn.h"
#include "TransportTestWorld.h"

#include "Model.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "campaign/Career.h"
#include "match/PlayerModels.h"
#include "objects/Door.h"
#include "objects/ObjectInfo.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Fixture whose world places mines, plants, lorries and tankers for each test. Most tests skip the
// driving: TransportTestWorld::Enter puts a truck inside a building, and each UpdateSlice call
// then moves the trip on by one step. Radio messages collect in world.m_Radio, where the route
// tests count them.
class TransporterTest : public ::testing::Test {
protected:
    TransportTestWorld world;

    // Searches the building's queue for the unit by object index alone. An object that AsBuilding
    // does not accept as a building counts as having no queue.
    bool Waiting(CGameObject* pBuilding, const CGameObject* pUnit)
    {
        const CBuilding* p = AsBuilding(pBuilding);
        return p && std::any_of(p->m_Waiting.begin(), p->m_Waiting.end(),
                                [pUnit](const OiKey& k) { return k.oi == pUnit->m_oi; });
    }
};

// A kamikaze blast adds ten times the load of a fuel transporter; a resource lorry's
// load adds nothing.
TEST_F(TransporterTest, AKamikazeTankersLoadFeedsTheBlast)
{
    struct Case {
        const char* what;
        bool bTanker;
        int32_t nLoad;
        int nMore;   // blast strength over the empty truck's: 0.4 of ten times the load
    };
    const Case cases[] = {
        {"tanker, 250 of fuel", true, 250, 1000},
        {"tanker, empty", true, 0, 0},
        {"lorry, 250 of steel", false, 250, 0},
    };
    for (const Case& c : cases) {
        CResourceTransporter* p = c.bTanker ? world.Tanker() : world.Lorry();
        // The empty strength is taken from the same truck before it gets its load, so the
        // difference leaves out what the truck itself adds. For 250 of fuel that is 0.4 * 10 * 250
        // = 1000; the tolerance of 1 allows for rounding.
        const int nEmpty = p->GetKamikazeBlastStrength();
        p->m_lCurrentLoad = c.nLoad;
        EXPECT_NEAR(p->GetKamikazeBlastStrength() - nEmpty, c.nMore, 1) << c.what;
    }
}

TEST_F(TransporterTest, ProductsFallIntoFourRouteClasses)
{
    // Indexed by resource kind: 4, 5, 8 and 9 are class 1, 2 and 3 are class 2, 1 alone is class
    // 3, and 0, 6, 7 and 10 are class 4. If the number of kinds grows, the new entries here are
    // zero, a class this table does not use.
    const int anClass[kTransportResourceKinds] = {4, 3, 2, 2, 1, 1, 4, 4, 1, 1, 4};
    for (int k = 0; k < kTransportResourceKinds; ++k)
        EXPECT_EQ(GetRouteClass(k), anClass[k]) << "kind " << k;
}

TEST_F(TransporterTest, RouteClassesDecideWhichWayARouteRuns)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CExtractor* pIron = world.Mine(world.m_anIronMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    // A second steel works is needed for the pair in which both ends make the same product and
    // neither uses it.
    CProcessingPlant* pSteel2 = world.Plant(world.m_anSteelWorks[0]);
    CProcessingPlant* pAmmo = world.Plant(world.m_anAmmoWorks[0]);
    CProcessingPlant* pPower = world.Plant(world.m_anPowerStation[0]);
    CProcessingPlant* pRefinery = world.Plant(world.m_anRefinery[0]);
    // Each row gives two buildings in the order picked and the route expected from them. Coal mine
    // and steel works stand in both orders, as do steel and ammunition works, because the goods
    // must run from maker to user whichever was picked first.
    const struct {
        const char* pszName;
        CGameObject* pFirst;
        CGameObject* pSecond;
        CGameObject* pProducer;   // null: refused
        CGameObject* pConsumer;
        int nKind;
    } rows[] = {
        {"two raw products", pCoal, pIron, nullptr, nullptr, 0},
        {"two raw products, fuel", pRefinery, pCoal, nullptr, nullptr, 0},
        {"the same building", pCoal, pCoal, nullptr, nullptr, 0},
        {"made, then raw that it uses", pSteel, pCoal, pCoal, pSteel, RESOURCE_COAL},
        {"raw, then made that uses it", pCoal, pSteel, pCoal, pSteel, RESOURCE_COAL},
        {"raw, then made that uses it (ore)", pIron, pSteel, pIron, pSteel, RESOURCE_IRON_ORE},
        {"made and made, second uses first", pSteel, pAmmo, pSteel, pAmmo, RESOURCE_STEEL},
        {"made and made, first uses second", pAmmo, pSteel, pSteel, pAmmo, RESOURCE_STEEL},
        {"made and made, neither uses", pSteel, pSteel2, nullptr, nullptr, 0},
        {"raw to a power station", pCoal, pPower, pCoal, pPower, RESOURCE_COAL},
        {"raw a power station does not use", pIron, pPower, nullptr, nullptr, 0},
        {"power station first", pPower, pCoal, pCoal, pPower, RESOURCE_COAL},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        // The results start at values no accepted row expects, so an answer that
        // ChooseDedicatedRoute fails to write cannot pass by accident or be left over from the row
        // before.
        uint16_t oiProducer = kNoObject, oiConsumer = kNoObject;
        int nKind = -1;
        const bool bRoute = ChooseDedicatedRoute(row.pFirst, row.pSecond, &oiProducer, &oiConsumer, &nKind);
        // This has to be an ASSERT: if a refused pair were accepted, the checks below would read
        // through the row's null pProducer.
        ASSERT_EQ(bRoute, row.pProducer != nullptr);
        if (!bRoute)
            continue;
        EXPECT_EQ(oiProducer, row.pProducer->m_oi);
        EXPECT_EQ(oiConsumer, row.pConsumer->m_oi);
        EXPECT_EQ(nKind, row.nKind);
    }
}

TEST_F(TransporterTest, PickingTwoBuildingsSetsTheRouteAndTellsTheOwner)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CExtractor* pIron = world.Mine(world.m_anIronMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();

    // The first pick only stores the building in m_oiTransferFrom and raises m_bGotFirstDedicated.
    // The second pick decides the route and lowers that flag again.
    pTruck->AssignToBuilding(pCoal->m_oi);
    EXPECT_EQ(pTruck->m_bGotFirstDedicated, 1);
    EXPECT_EQ(pTruck->m_oiTransferFrom, pCoal->m_oi);
    pTruck->AssignToBuilding(pSteel->m_oi);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 1);
    EXPECT_EQ(pTruck->m_bGotFirstDedicated, 0);
    EXPECT_EQ(pTruck->m_oiTransferFrom, pCoal->m_oi);
    EXPECT_EQ(pTruck->m_oiTransferTo, pSteel->m_oi);
    EXPECT_EQ(pTruck->m_resourceToTransfer, RESOURCE_COAL);
    // Exactly one message after two picks shows that the first pick is silent. The message carries
    // the two buildings along with its kind.
    ASSERT_EQ(world.m_Radio.size(), 1u);
    EXPECT_EQ(world.m_Radio[0], std::make_tuple(kRadioRouteSet, pCoal->m_oi, pSteel->m_oi));

    // A refused pair clears the route and says so.
    pTruck->AssignToBuilding(pCoal->m_oi);
    pTruck->AssignToBuilding(pIron->m_oi);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 0);
    EXPECT_EQ(pTruck->m_oiTransferFrom, kNoObject);
    ASSERT_EQ(world.m_Radio.size(), 2u);
    EXPECT_EQ(world.m_Radio[1], std::make_tuple(kRadioRouteRefused, pCoal->m_oi, pIron->m_oi));

    // Another player's truck tells this machine nothing.
    CResourceTransporter* pOther = world.Lorry(100.0f, 100.0f, 1);
    CExtractor* pOtherCoal = world.Mine(world.m_anCoalMine[1], 9000, 500.0f, 500.0f, 1);
    CProcessingPlant* pOtherSteel = world.Plant(world.m_anSteelWorks[1], 1500.0f, 1500.0f, 1);
    pOther->AssignToBuilding(pOtherCoal->m_oi);
    pOther->AssignToBuilding(pOtherSteel->m_oi);
    EXPECT_EQ(pOther->m_bOnDedicatedPath, 1);
    EXPECT_EQ(world.m_Radio.size(), 2u);
}

TEST_F(TransporterTest, APickedBuildingThatIsGoneClearsTheRouteSilently)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->AssignToBuilding(pCoal->m_oi);
    // Only the state bit changes; the object remains and the truck still holds its index. The
    // second pick must therefore look at the state of the first building, not just at whether the
    // index is set.
    pCoal->State |= STATE_DESTROYED;
    pTruck->AssignToBuilding(pSteel->m_oi);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 0);
    EXPECT_EQ(pTruck->m_bGotFirstDedicated, 0);
    EXPECT_TRUE(world.m_Radio.empty());
}

TEST_F(TransporterTest, ADirectMoveDropsTheRouteAndAHalfPick)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    const Vec3 vTo(300.0f, 0.0f, 300.0f);

    pTruck->SetDedicatedRoute(pCoal->m_oi, pSteel->m_oi, RESOURCE_COAL, 1);
    // The two MoveTo calls differ only in the last argument: with 2 the route stays, with 1 it is
    // dropped. Whoever adds a move for the economy has to pass the value that keeps the route.
    pTruck->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 2);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 1) << "the economy's own moves keep the route";
    pTruck->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 1);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 0);
    EXPECT_EQ(pTruck->m_oiTransferFrom, kNoObject);

    // A first pick without its second is pending state too. A direct move must clear it, or the
    // next building picked would be paired with one chosen before the move.
    pTruck->AssignToBuilding(pCoal->m_oi);
    ASSERT_EQ(pTruck->m_bGotFirstDedicated, 1);
    pTruck->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 1);
    EXPECT_EQ(pTruck->m_bGotFirstDedicated, 0);
    EXPECT_EQ(pTruck->m_oiTransferFrom, kNoObject);
}

TEST_F(TransporterTest, ATripLoadsSliceBySliceAndUnloadsAtOnce)
{
    C3DModel truckModel;
    // The flag goes with the hand-made point list, so that the model counts as one that has named
    // points.
    truckModel.m_dwFlags |= MODELF_POINTS;
    CNamedPoint rm = {};
    std::snprintf(rm.m_szName, sizeof rm.m_szName, "rm");
    rm.m_vPosition = Vec3(0.0f, 4.0f, -3.0f);
    truckModel.m_Points.push_back(rm);
    // The spec gets the model before world.Lorry makes the truck from that spec.
    g_aUnitSpecs[0][world.m_anLorry[0]].pModel = &truckModel;
    // The pile slot holds the program's own model once a level was loaded: the test's model
    // stands in for it, and it comes back however the test ends.
    struct KeptPile {
        C3DModel* pModel = g_ResourcePileModels[RESOURCE_COAL];
        ~KeptPile() { g_ResourcePileModels[RESOURCE_COAL] = pModel; }
    } keptPile;
    C3DModel pileModel;
    g_ResourcePileModels[RESOURCE_COAL] = &pileModel;

    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 10000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    // These two numbers set the length of loading below: 500 at 50 a slice takes ten slices.
    EXPECT_EQ(pTruck->m_lCapacity, 500);
    EXPECT_EQ(pTruck->m_lExtractionRatePerSync, 50);

    // The arguments are the kind, then the consumer, then the supplier, so the building visited
    // first comes last. Accepting the job also puts the truck in the supplier's queue.
    ASSERT_EQ(pTruck->AssignJob(RESOURCE_COAL, pSteel, pCoal), 1);
    EXPECT_EQ(pTruck->AssignJob(RESOURCE_COAL, pSteel, pCoal), 0) << "only an idle truck takes a job";
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_SUPPLIER);
    EXPECT_TRUE(Waiting(pCoal, pTruck));

    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_SUPPLIER) << "outside the supplier it waits";
    TransportTestWorld::Enter(pTruck, pCoal);
    // In, through state 2, loading in the same slice.
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_LOADING);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 50);
    // One slice has loaded 50 and eight more bring 8 * 50, which makes 450. The truck is still
    // short of its capacity, so no pile may show yet.
    for (int i = 0; i < 8; ++i)
        pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 450);
    EXPECT_EQ(pTruck->GetLoadModel(), nullptr);
    // The tenth slice fills the truck to 500. In that same slice it turns to the consumer and gets
    // its pile, and the mine is left with 10000 - 500 = 9500.
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 500);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
    EXPECT_EQ(pCoal->Remaining, 9500);

    // The pile rides at "rm".
    C3DObject* pPile = pTruck->GetLoadModel();
    ASSERT_NE(pPile, nullptr);
    EXPECT_EQ(pPile->pParent, pTruck);
    EXPECT_EQ(pPile->pModel, &pileModel);
    // The pile's position equals the point's own coordinates because it is relative to the truck,
    // its parent.
    EXPECT_FLOAT_EQ(pPile->vPos.y, 4.0f);
    EXPECT_FLOAT_EQ(pPile->vPos.z, -3.0f);

    // No door takes part in this test, so the truck is taken out of the mine by hand before it is
    // put into the steel works.
    pTruck->m_oiContainedBy = kNoObject;
    TransportTestWorld::Enter(pTruck, pSteel);
    // Unloading has no rate: a single slice hands over all 500, removes the pile and leaves the
    // truck idle.
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 0);
    EXPECT_EQ(pSteel->GetInputReserve(RESOURCE_COAL), 500);
    EXPECT_EQ(pTruck->GetLoadModel(), nullptr);
    // truckModel is a local of this test, so the spec table must let go of it before it is
    // destroyed.
    g_aUnitSpecs[0][world.m_anLorry[0]].pModel = nullptr;
}

TEST_F(TransporterTest, TheSuppliersDoorWalksTheTruckInAndOutAgain)
{
    // With only 5 left in the mine the truck is done after one slice of loading, so nearly all of
    // the time goes into the drive and the door.
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 5);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 620.0f);
    ASSERT_EQ(pTruck->AssignJob(RESOURCE_COAL, pSteel, pCoal), 1);
    int nSlice = 0;
    // The truck drives by itself here, without Enter. The mine needs its slices as well, since its
    // door does the letting in, and game time has to advance with them. The limit of 200 makes a
    // stuck truck fail the checks below instead of hanging the test.
    for (; nSlice < 200 && pTruck->m_nState == TRIP_TO_SUPPLIER; ++nSlice) {
        g_dwGameTime += 300;
        pCoal->UpdateSlice(1);
        pTruck->UpdateSlice(1);
    }
    EXPECT_GT(nSlice, 2) << "it drives to the door first";
    EXPECT_EQ(pTruck->m_oiContainedBy, pCoal->m_oi) << "let in after " << nSlice << " slices";
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER) << "loaded at once from an almost empty mine";
    // Loaded, the door lets the truck out again.
    for (int i = 0; i < 200 && pTruck->m_oiContainedBy != kNoObject; ++i) {
        g_dwGameTime += 300;
        pCoal->UpdateSlice(1);
        pTruck->UpdateSlice(1);
    }
    EXPECT_EQ(pTruck->m_oiContainedBy, kNoObject);
    // The door must also forget the truck; if it still held this one, it would not be free for the
    // next in the queue.
    EXPECT_EQ(pCoal->GetDoor()->GetUnit(), kNoObject);
    EXPECT_TRUE(std::any_of(pSteel->m_Waiting.begin(), pSteel->m_Waiting.end(),
                            [pTruck](const OiKey& k) { return k.oi == pTruck->m_oi; }))
        << "on its way it queues at the consumer";
}

TEST_F(TransporterTest, ASupplierAboutEmptyGivesFifteenAndTheTruckLeaves)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 5);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->AssignJob(RESOURCE_COAL, pSteel, pCoal);
    TransportTestWorld::Enter(pTruck, pCoal);
    pTruck->UpdateSlice(1);
    // The last slice from a supplier that is running out is a fixed 15, even though only 5 were
    // left, and Remaining stops at 0 instead of going negative. The truck does not stay for a full
    // load.
    EXPECT_EQ(pTruck->m_lCurrentLoad, 15);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
    EXPECT_EQ(pCoal->Remaining, 0);
}

TEST_F(TransporterTest, AnEmptyFactoryKeepsTheTruckFiveSlicesThenItGivesUp)
{
    CProcessingPlant* pFactory = world.Plant(world.m_anFactory[0]);
    CProcessingPlant* pAmmo = world.Plant(world.m_anAmmoWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->AssignJob(RESOURCE_STEEL, pAmmo, pFactory);
    TransportTestWorld::Enter(pTruck, pFactory);
    // The count of waiting slices reaches 0 in the fifth slice, but the truck is still in the
    // loading state then. It gives up in the sixth, when it finds the count already used up.
    for (int i = 0; i < 5; ++i)
        pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_LOADING);
    EXPECT_EQ(pTruck->m_nSyncsToWait, 0);
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
    // Giving up must also take the truck out of the factory's queue, or the door would go on
    // counting on a truck that has no job there.
    EXPECT_FALSE(Waiting(pFactory, pTruck));
    EXPECT_EQ(GetTransportRequestQueue(0)->nCount, 0) << "a factory supplier files no request again";
}

TEST_F(TransporterTest, UnloadingAtAConsumerThatDiedDeliversToAnotherAtOnce)
{
    CProcessingPlant* pGone = world.Plant(world.m_anSteelWorks[0]);
    CProcessingPlant* pOther = world.Plant(world.m_anSteelWorks[0], 2500.0f, 2500.0f);
    CResourceTransporter* pTruck = world.Lorry();
    // The trip is set up by hand at its last step, with the destination destroyed just before the
    // slice that would unload.
    pTruck->m_resourceCurrentLoad = RESOURCE_COAL;
    pTruck->m_lCurrentLoad = 100;
    pTruck->m_oiDestination = pGone->m_oi;
    pTruck->m_nState = TRIP_UNLOADING;
    pGone->State |= STATE_DESTROYED;
    pTruck->UpdateSlice(1);
    // The other steel works stands far off at 2500, 2500, yet has the coal after one slice: the
    // load is handed over without a second drive.
    EXPECT_EQ(pOther->GetInputReserve(RESOURCE_COAL), 100);
    EXPECT_EQ(pGone->GetInputReserve(RESOURCE_COAL), 0);
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 0);
}

TEST_F(TransporterTest, WithoutAnyConsumerTheLoadIsLostAndNothingIsDelivered)
{
    CProcessingPlant* pGone = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->m_resourceCurrentLoad = RESOURCE_COAL;
    pTruck->m_lCurrentLoad = 100;
    pTruck->m_oiDestination = pGone->m_oi;
    pTruck->m_nState = TRIP_UNLOADING;
    pGone->State |= STATE_DESTROYED;
    // The start is the same as in the test before, but no other steel works exists. The truck must
    // still end idle, empty and without a destination, so that it can take a new job.
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pGone->GetInputReserve(RESOURCE_COAL), 0);
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 0);
    EXPECT_EQ(pTruck->m_oiDestination, kNoObject);
}

TEST_F(TransporterTest, ALoadedTruckIsSentOnlyToAConsumerOfItsLoad)
{
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CProcessingPlant* pAmmo = world.Plant(world.m_anAmmoWorks[0]);
    CProcessingPlant* pPower = world.Plant(world.m_anPowerStation[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->m_resourceCurrentLoad = RESOURCE_COAL;
    pTruck->m_lCurrentLoad = 100;
    pTruck->m_oiDestination = pSteel->m_oi;
    pTruck->m_nState = TRIP_TO_CONSUMER;
    // Set by hand, as for a truck already on its way, so that the redirect below has a flag to
    // clear.
    pSteel->m_abWaitingForDelivery[RESOURCE_COAL] = 1;

    // The ammunition works does not use coal, so the order is ignored as a whole: neither the
    // destination nor the steel works' flag changes.
    pTruck->AssignToBuilding(pAmmo->m_oi);
    EXPECT_EQ(pTruck->m_oiDestination, pSteel->m_oi);
    EXPECT_EQ(pSteel->m_abWaitingForDelivery[RESOURCE_COAL], 1);

    // The power station burns coal, so the order is taken. The old consumer's flag must fall along
    // with the change of destination, otherwise it would go on waiting for a load that is going
    // elsewhere.
    pTruck->AssignToBuilding(pPower->m_oi);
    EXPECT_EQ(pTruck->m_oiDestination, pPower->m_oi);
    EXPECT_EQ(pSteel->m_abWaitingForDelivery[RESOURCE_COAL], 0);
    EXPECT_TRUE(Waiting(pPower, pTruck));
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
}

TEST_F(TransporterTest, ADedicatedRouteStartsItsTripsByItself)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->SetDedicatedRoute(pCoal->m_oi, pSteel->m_oi, RESOURCE_COAL, 1);
    // No AssignJob call is made: an idle truck on a route starts its own trip in its next slice.
    pTruck->UpdateSlice(1);
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_SUPPLIER);
    EXPECT_EQ(pTruck->m_oiSource, pCoal->m_oi);
    EXPECT_EQ(pTruck->m_oiDestination, pSteel->m_oi);

    // A full consumer starts no trip; an end that is gone ends the route.
    CResourceTransporter* pSecond = world.Lorry();
    // A reserve of 1000 coal counts as full here, so the second truck keeps its route but stays
    // idle.
    pSteel->SetInputReserve(RESOURCE_COAL, 1000);
    pSecond->SetDedicatedRoute(pCoal->m_oi, pSteel->m_oi, RESOURCE_COAL, 1);
    pSecond->UpdateSlice(1);
    EXPECT_EQ(pSecond->m_nState, TRIP_IDLE);
    // While it waits, the truck stands beside the producer's door, where a truck leaving the
    // door is sent: on the point the door calls its queue to, it would keep every other
    // truck of that door out for as long as the consumer stays full.
    pSecond->SetState(STATE_STOPPED);
    pSecond->UpdateSlice(1);
    const Vec3* pTarget = pSecond->m_Navigator.GetCurrentTarget();
    ASSERT_NE(pTarget, nullptr);
    const Vec3 vBeside = pCoal->GetDoor()->GetPoint(DOOR_POINT_LEAVE);
    const Vec3 vQueue = pCoal->GetDoor()->GetPoint(DOOR_POINT_WAITING);
    EXPECT_FLOAT_EQ(pTarget->x, vBeside.x);
    EXPECT_FLOAT_EQ(pTarget->z, vBeside.z);
    // Guards the two checks above: if the door's two points were the same, they would pass even
    // for a truck blocking the queue.
    EXPECT_FALSE(pTarget->x == vQueue.x && pTarget->z == vQueue.z);
    pCoal->State |= STATE_DESTROYED;
    pSecond->UpdateSlice(1);
    EXPECT_EQ(pSecond->m_bOnDedicatedPath, 0);
}

TEST_F(TransporterTest, ASupplierThatPacksUpLetsItsTruckGoAsLoadedAndLeavesTheRoutes)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    CResourceTransporter* pRouted = world.Lorry();
    // This truck never goes near the mine. It shows that packing up also ends the routes of trucks
    // that merely name the mine as an end.
    pRouted->SetDedicatedRoute(pCoal->m_oi, pSteel->m_oi, RESOURCE_COAL, 1);
    pTruck->AssignJob(RESOURCE_COAL, pSteel, pCoal);
    TransportTestWorld::Enter(pTruck, pCoal);
    pTruck->UpdateSlice(1);
    ASSERT_EQ(pTruck->m_nState, TRIP_LOADING);
    // Enter placed the truck inside without telling the door. The door has to know its unit before
    // it can send it out.
    pCoal->GetDoor()->LetUnitIn(pTruck->m_oi);   // the door holds it
    pTruck->SetState(STATE_STOPPED);              // standing inside
    // No slice runs after this call, so the checks below show what StartPackUp does by itself: the
    // truck leaves loading with its 50 of 500, and the door begins to let it out.
    pCoal->StartPackUp();
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_CONSUMER);
    EXPECT_EQ(pTruck->m_lCurrentLoad, 50) << "what it had loaded goes on to the consumer";
    EXPECT_EQ(pCoal->GetDoor()->GetState(), DOOR_LEAVING);
    EXPECT_EQ(pRouted->m_bOnDedicatedPath, 0);
    EXPECT_EQ(pRouted->m_oiTransferFrom, kNoObject);
}

TEST_F(TransporterTest, AComputerPlayerInTheHardestDivisionLoadsTwiceAsFast)
{
    g_aPlayers[1].m_bComputer = 1;
    ASSERT_TRUE(SetDivisionOverride(1));
    // Made only after the player and the division are set, because the rate is checked on the new
    // truck without any slice in between. The ordinary rate is 50.
    CResourceTransporter* pTruck = world.Lorry(100.0f, 100.0f, 1);
    EXPECT_EQ(pTruck->m_lExtractionRatePerSync, 100);
    ClearDivisionOverride();
    g_aPlayers[1].m_bComputer = 0;
}

// The panel callbacks below capture nothing and reach the test's list of rows through this
// pointer. It points at a local, so the test sets it back to null at the end.
std::vector<std::string>* g_pRows = nullptr;

TEST_F(TransporterTest, TheInformationRowsTellTheLoadAndTheTrip)
{
    // Short texts under the numbers that ShowInfo looks up, so that the expected rows do not
    // depend on the game's own texts.
    const std::pair<int, const char*> texts[] = {{790, "Job"},      {791, "idle"},    {810, "to"},
                                                 {811, "loading"},  {813, "unloading"}, {397, "Route"},
                                                 {128, "coal"}};
    for (auto [n, psz] : texts)
        SetGameText(n, psz);
    std::vector<std::string> rows;
    g_pRows = &rows;
    InterfaceStandIn panel;
    panel.bPanelShown = true;
    panel.onText = [](const char* pszLabel, const char* pszText) {
        g_pRows->push_back(std::string(pszLabel) + ": " + pszText);
    };
    // A bar becomes one string of label, value and maximum, such as "coal 120/500"; the last two
    // arguments are not recorded.
    panel.onBar = [](const char* pszLabel, int nValue, int nMax, int, int) {
        g_pRows->push_back(std::string(pszLabel) + " " + std::to_string(nValue) + "/" + std::to_string(nMax));
    };
    g_aUnitSpecs[0][world.m_anCoalMine[0]].pszName = "Coal mine";
    g_aUnitSpecs[0][world.m_anSteelWorks[0]].pszName = "Steel works";
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->m_resourceCurrentLoad = RESOURCE_COAL;
    pTruck->m_lCurrentLoad = 120;
    pTruck->m_oiSource = pCoal->m_oi;
    pTruck->m_oiDestination = pSteel->m_oi;
    const struct {
        int nState;
        const char* pszRow;
    } states[] = {
        {TRIP_IDLE, "Job: idle"},           {TRIP_TO_SUPPLIER, "Job: to Coal mine"},
        {TRIP_INSIDE_SUPPLIER, "Job: loading coal"}, {TRIP_LOADING, "Job: loading coal"},
        {TRIP_TO_CONSUMER, "Job: to Steel works"},   {TRIP_UNLOADING, "Job: unloading coal"},
    };
    for (const auto& row : states) {
        SCOPED_TRACE(row.nState);
        rows.clear();
        pTruck->m_nState = row.nState;
        pTruck->ShowInfo();
        // Other rows may come first, so only the last two are compared. The size is asserted
        // because size() - 2 would wrap around to a huge index on a shorter list.
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[rows.size() - 2], "coal 120/500");
        EXPECT_EQ(rows.back(), row.pszRow);
    }
    rows.clear();
    // The truck is still in the unloading state from the loop, yet the route row now comes last.
    pTruck->SetDedicatedRoute(pCoal->m_oi, pSteel->m_oi, RESOURCE_COAL, 1);
    pTruck->ShowInfo();
    EXPECT_EQ(rows.back(), "Route: Coal mine - Steel works");
    // Another player sees none of it.
    rows.clear();
    // The truck belongs to player 0, so looking as player 1 must hide the route. Only rows that
    // begin with "Route" are searched for; others may still be shown.
    g_nLocalPlayer = 1;
    pTruck->ShowInfo();
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const std::string& r) { return r.rfind("Route", 0) == 0; }));
    g_nLocalPlayer = 0;
    g_aUnitSpecs[0][world.m_anCoalMine[0]].pszName = nullptr;
    g_aUnitSpecs[0][world.m_anSteelWorks[0]].pszName = nullptr;
    g_pRows = nullptr;
    FreeGameText();
}

TEST_F(TransporterTest, TheCarryTestGoesByType)
{
    for (int k = 0; k < kTransportResourceKinds; ++k) {
        // The two types share no kind: 0x201 takes 2, 3, 4, 5 and 9, and 0x204 takes 7 and 8.
        // Kinds 0, 1, 6 and 10 fit neither, and 0x203 carries nothing at all.
        const bool bLorry = k == 2 || k == 3 || k == 4 || k == 5 || k == 9;
        EXPECT_EQ(CResourceTransporter::CanCarry(0x201, k), bLorry) << k;
        EXPECT_EQ(CResourceTransporter::CanCarry(0x204, k), k == 7 || k == 8) << k;
        EXPECT_FALSE(CResourceTransporter::CanCarry(0x203, k)) << k;
    }
}

// ---- The route command ---------------------------------------------------------------------

TEST_F(TransporterTest, TheRouteCommandSetsKindAndProducerOfTheSendersTruck)
{
    CResourceTransporter* pTruck = world.Lorry();
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000);
    CExtractor* pForeign = world.Mine(world.m_anCoalMine[1], 9000, 500.0f, 500.0f, 1);
    auto message = [](uint16_t oiTruck, uint16_t oiProducer, int32_t nKind) {
        // The message is 20 bytes long: the header written by Init, then the truck at 12, the
        // producer at 14 and the kind at 16. memcpy puts the fields into the byte buffer without
        // any question of alignment.
        std::vector<uint8_t> bytes(20, 0);
        reinterpret_cast<CGameMessage*>(bytes.data())->Init(CMD_TRANSPORTER_SET, 20);
        std::memcpy(&bytes[12], &oiTruck, 2);
        std::memcpy(&bytes[14], &oiProducer, 2);
        std::memcpy(&bytes[16], &nKind, 4);
        return bytes;
    };
    // The first row is good and the others each spoil one thing. Kinds run from 0 to 10, so 11 and
    // -1 are the nearest values outside. The last row names a mine of the sender where the truck
    // should be.
    const struct {
        const char* pszName;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
    } rows[] = {
        {"good", message(pTruck->m_oi, pCoal->m_oi, RESOURCE_COAL), CommandVerdict::Run},
        {"kind 11", message(pTruck->m_oi, pCoal->m_oi, 11), CommandVerdict::Drop},
        {"kind -1", message(pTruck->m_oi, pCoal->m_oi, -1), CommandVerdict::Drop},
        {"another player's producer", message(pTruck->m_oi, pForeign->m_oi, RESOURCE_COAL), CommandVerdict::Drop},
        {"no producer", message(pTruck->m_oi, 4000, RESOURCE_COAL), CommandVerdict::Drop},
        {"not a transporter", message(pCoal->m_oi, pCoal->m_oi, RESOURCE_COAL), CommandVerdict::Drop},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        std::vector<uint8_t> out;
        EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(row.bytes.data()), out), row.verdict);
    }
    const std::vector<uint8_t> good = message(pTruck->m_oi, pCoal->m_oi, RESOURCE_COAL);
    // The handler is called directly, without the validator in front. The command carries no
    // consumer, so it sets the kind and the producer but does not put the truck on a route.
    GetCommandEntry(CMD_TRANSPORTER_SET).pfnHandler(reinterpret_cast<const CGameMessage*>(good.data()));
    EXPECT_EQ(pTruck->m_resourceToTransfer, RESOURCE_COAL);
    EXPECT_EQ(pTruck->m_oiTransferFrom, pCoal->m_oi);
    EXPECT_EQ(pTruck->m_bOnDedicatedPath, 0);
}

// ---- Records ---------------------------------------------------------------------------------

void FillTruck(CResourceTransporter* p)
{
    p->m_resourceToTransfer = RESOURCE_IRON_ORE;
    p->m_oiTransferFrom = 321;
    p->m_resourceCurrentLoad = RESOURCE_COAL;
    p->m_lCurrentLoad = 77;
    p->m_oiSource = 12;
    p->m_oiDestination = 34;
    p->m_nState = TRIP_TO_CONSUMER;
    p->m_nSyncsToWait = 3;
    p->m_bReversingSoundON = 1;
    p->m_bOnDedicatedPath = 1;
    p->m_oiTransferTo = 654;
    p->m_bGotFirstDedicated = 0;
}

TEST_F(TransporterTest, RecordsSaveLoadAndSaveAgainByteForByte)
{
    CResourceTransporter* pTruck = world.Lorry();
    FillTruck(pTruck);
    const std::vector<uint8_t> record = SaveOf(pTruck);
    std::vector<uint8_t> vehicle;
    // The qualified call saves only the vehicle part, so the difference in length is what the
    // transporter adds to the record.
    pTruck->CVehicle::Save(vehicle);
    EXPECT_EQ(record.size() - vehicle.size(), size_t(CResourceTransporter::RECORD_BYTES));

    CResourceTransporter* pCopy = world.Lorry();
    ASSERT_TRUE(LoadInto(pCopy, record));
    EXPECT_EQ(pCopy->m_lCurrentLoad, 77);
    EXPECT_EQ(pCopy->m_oiTransferTo, 654);
    // Saving the copy again compares every byte of the record, including fields that have no check
    // of their own here.
    EXPECT_EQ(SaveOf(pCopy), record);

    // The tanker's record is the transporter's plus its own fields, measured in the same way. The
    // fractions must come back bit for bit, since the two records are compared as bytes.
    CFuelTransporter* pTanker = world.Tanker();
    pTanker->m_lCurrentLoad = 3;
    pTanker->m_nState = TRIP_REFUELLING;
    pTanker->m_nRefuelState = REFUEL_POURING;
    pTanker->m_oiRefueling = 99;
    pTanker->m_fRefuelAmount = 1.7f;
    pTanker->m_fFuelAdded = 0.3f;
    const std::vector<uint8_t> tanker = SaveOf(pTanker);
    std::vector<uint8_t> transporter;
    pTanker->CResourceTransporter::Save(transporter);
    EXPECT_EQ(tanker.size() - transporter.size(), size_t(CFuelTransporter::RECORD_BYTES));
    CFuelTransporter* pTankerCopy = world.Tanker();
    ASSERT_TRUE(LoadInto(pTankerCopy, tanker));
    EXPECT_EQ(pTankerCopy->m_nRefuelState, REFUEL_POURING);
    EXPECT_EQ(SaveOf(pTankerCopy), tanker);
}

TEST_F(TransporterTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    CResourceTransporter* pTruck = world.Lorry();
    FillTruck(pTruck);
    const std::vector<uint8_t> good = SaveOf(pTruck);
    std::vector<uint8_t> vehicle;
    pTruck->CVehicle::Save(vehicle);
    const size_t nAt = vehicle.size();   // the transporter's fields start here
    // Copies the good record and overwrites four bytes of the transporter's part, lowest byte
    // first. withI32(10, -5) writes FB FF FF FF at nAt + 10, where the load is kept.
    auto withI32 = [&](size_t nOffset, int32_t v) {
        std::vector<uint8_t> bad = good;
        for (int i = 0; i < 4; ++i)
            bad[nAt + nOffset + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        return bad;
    };
    // Two rows are too short; the others put a single field out of its range and leave the rest
    // good, so a refusal can only come from the check on that field.
    const struct {
        const char* pszName;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"short by a byte", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"only the vehicle", vehicle},
        {"load kind 11", withI32(6, 11)},
        {"load kind -1", withI32(6, -1)},
        {"negative load", withI32(10, -5)},
        {"trip state 7", withI32(26, 7)},
        {"trip state -1", withI32(26, -1)},
        {"waiting slices 6", withI32(30, 6)},
        {"route kind 12", withI32(0, 12)},
    };
    CResourceTransporter* pTarget = world.Lorry();
    // One target takes all the bad records and must still save the same bytes after each. The
    // loader therefore has to check a record before it changes the truck, and that includes the
    // vehicle part, which is intact in these rows.
    const std::vector<uint8_t> before = SaveOf(pTarget);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pszName);
        EXPECT_FALSE(LoadInto(pTarget, row.bytes));
        EXPECT_EQ(SaveOf(pTarget), before);
    }
}

TEST_F(TransporterTest, TheChecksumFollowsTheRecordsFields)
{
    CResourceTransporter* pTruck = world.Lorry();
    pTruck->ComputeChecksum();
    const uint32_t dwBefore = pTruck->Checksum;
    pTruck->m_lCurrentLoad = 5;
    pTruck->ComputeChecksum();
    EXPECT_NE(pTruck->Checksum, dwBefore);
    // Back at the old load the old checksum must return. This holds only if ComputeChecksum starts
    // afresh each time instead of adding to the last result.
    pTruck->m_lCurrentLoad = 0;
    pTruck->ComputeChecksum();
    EXPECT_EQ(pTruck->Checksum, dwBefore);
}

} // namespace
