// The transport dispatcher: which requests are dropped, which transporter and source each
// request gets, its ties, the crowd limit, the route cost cache and the candidates' sort.
#include "TransportTestWorld.h"

#include "landscape/Landscape.h"
#include "match/MatchStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Plays out the transport dispatch on a small made-up world and checks who is sent where. The
// fixture puts up the landscape, the player counts and the dispatcher table; a test then births
// mines, plants and lorries, writes route costs straight into a dispatcher's cache, fills a
// player's queue and runs a pass. The outcome is read from the lorries' trip fields and from what
// is left in the queue. Some tests call Evaluate with one truck and one request instead, to see
// the score itself, and the last two sort bare candidate lists.
class DispatchTest : public ::testing::Test {
protected:
    // The player counts must be set before the table is set up, since set-up decides from them
    // which slots are enabled: one human and one computer player enable slots 0 and 1.
    DispatchTest()
    {
        m_Land.aBox[0] = Vec3(0.0f, 0.0f, 0.0f);
        m_Land.aBox[7] = Vec3(2000.0f, 0.0f, 2000.0f);   // range 1000
        g_pLandscape = &m_Land;
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 1;
        SetUpTransportDispatchers();
    }
    // Puts the globals back so that no later test sees this one's players or a pointer to m_Land,
    // which is destroyed right after this body.
    ~DispatchTest() override
    {
        g_pLandscape = nullptr;
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
    }

    CTransportDispatcher& Dispatcher(int nPlayer = 0) { return *g_aTransportDispatchers[size_t(nPlayer)]; }
    // The route cost of a pair, as if the route graph had found it.
    void Cost(CGameObject* pSource, CGameObject* pTarget, float fCost, int nPlayer = 0)
    {
        // The key holds the source's id in the upper 16 bits and the target's in the lower, so a
        // cost counts in one direction only: source 3 and target 5 give 3 * 65536 + 5 = 196613.
        // The entry belongs to the present table, so it must be written after the dispatchers are
        // set up.
        Dispatcher(nPlayer).m_RouteCosts[uint32_t(pSource->m_oi) << 16 | pTarget->m_oi] = fCost;
    }
    // A request at the end of the player's queue (in queue order, whatever the priority).
    static void Request(CGameObject* pTarget, int nKind, int nPlayer = 0)
    {
        // A null target becomes a request for kNoObject.
        Request(pTarget ? pTarget->m_oi : kNoObject, nKind, nPlayer);
    }
    static void Request(uint16_t oiTarget, int nKind, int nPlayer = 0)
    {
        TransportRequestQueue& q = *GetTransportRequestQueue(nPlayer);
        TransportRequest& r = q.aEntries[q.nCount];
        r = TransportRequest{};
        r.oiBuilding = oiTarget;
        r.nKind = nKind;
        // Priorities fall as the queue grows (100, 99, 98 and so on), so ordering by priority,
        // highest first, gives the same order as the calls.
        r.nPriority = 100 - q.nCount;
        ++q.nCount;
        q.nNext = q.nCount;
    }
    // Gives the waiting requests as pairs of target id and resource kind. The values are copied
    // out, so a test can compare them with a plain list without holding pointers into the queue.
    static std::vector<std::pair<uint16_t, int>> Queue(int nPlayer = 0)
    {
        std::vector<TransportRequest*> list;
        GetTransportRequests(nPlayer, list);
        std::vector<std::pair<uint16_t, int>> out;
        for (const TransportRequest* p : list)
            out.push_back({p->oiBuilding, p->nKind});
        return out;
    }

    TransportTestWorld world;
    CLandscape m_Land;
};

// The power request goes as well, though its target exists. The coal request stays because it is a
// valid one that merely has no mine and no lorry to serve it yet.
TEST_F(DispatchTest, RequestsForOilOrForAMissingTargetAreDroppedAtOnce)
{
    CProcessingPlant* pRefinery = world.Plant(world.m_anRefinery[0]);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0]);
    Request(pRefinery, RESOURCE_7);
    Request(uint16_t(777), RESOURCE_COAL);
    Request(pSteel, RESOURCE_COAL);
    Request(pSteel, RESOURCE_POWER);
    RunTransportDispatch();
    EXPECT_EQ(Queue(), (std::vector<std::pair<uint16_t, int>>{{pSteel->m_oi, RESOURCE_COAL}}));
}

// The dropped requests stand first and third, so the kept ones move up in the queue. A place
// remembered from before the dropping would then name the wrong request. The first lorry scores
// 100 + 100 = 200 and the second 200 + 100 = 300 for either target, so pA, asking first, gets the
// first lorry.
TEST_F(DispatchTest, DroppingRequestsKeepsTheOthersWhoTheyAre)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CProcessingPlant* pA = world.Plant(world.m_anSteelWorks[0], 600.0f, 600.0f);
    CProcessingPlant* pB = world.Plant(world.m_anPowerStation[0], 700.0f, 700.0f);
    CResourceTransporter* pT1 = world.Lorry(500.0f, 400.0f);
    CResourceTransporter* pT2 = world.Lorry(500.0f, 300.0f);
    Cost(pCoal, pA, 100.0f);
    Cost(pCoal, pB, 100.0f);
    Request(uint16_t(777), RESOURCE_COAL);
    Request(pA, RESOURCE_COAL);
    Request(pA, RESOURCE_7);
    Request(pB, RESOURCE_COAL);
    RunTransportDispatch();
    EXPECT_TRUE(Queue().empty());
    EXPECT_EQ(pT1->m_oiDestination, pA->m_oi);
    EXPECT_EQ(pT2->m_oiDestination, pB->m_oi);
    EXPECT_EQ(pT1->m_nState, TRIP_TO_SUPPLIER);
    EXPECT_EQ(pT1->m_oiSource, pCoal->m_oi);
}

// Queue order beats the score: the truck is 100 from the mine, so the first target scores 100 +
// 400 = 500 and the second only 100 + 50 = 150, yet the first gets it.
TEST_F(DispatchTest, TheEarlierRequestGetsTheTransporterTheLaterOneWaits)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CProcessingPlant* pFirst = world.Plant(world.m_anSteelWorks[0], 900.0f, 900.0f);
    CProcessingPlant* pSecond = world.Plant(world.m_anSteelWorks[0], 600.0f, 600.0f);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 400.0f);
    Cost(pCoal, pFirst, 400.0f);
    Cost(pCoal, pSecond, 50.0f);
    Request(pFirst, RESOURCE_COAL);
    Request(pSecond, RESOURCE_COAL);
    RunTransportDispatch();
    EXPECT_EQ(pTruck->m_oiDestination, pFirst->m_oi);
    EXPECT_EQ(Queue(), (std::vector<std::pair<uint16_t, int>>{{pSecond->m_oi, RESOURCE_COAL}}));

    // A busy or dedicated truck is not free; a second free one serves the waiting request.
    CResourceTransporter* pRouted = world.Lorry(500.0f, 450.0f);
    // This lorry stands 50 from the mine, nearer than the free one born later at 200, so only its
    // dedicated path keeps it from being chosen.
    pRouted->m_bOnDedicatedPath = 1;
    RunTransportDispatch();
    // A request nobody can serve stays in the queue for the next pass instead of being dropped.
    EXPECT_EQ(Queue().size(), 1u);
    CResourceTransporter* pFree = world.Lorry(500.0f, 300.0f);
    RunTransportDispatch();
    EXPECT_EQ(pFree->m_oiDestination, pSecond->m_oi);
    EXPECT_TRUE(Queue().empty());
}

// Each pass weighs its own requests afresh: the next pass's first request, for another
// target, neither takes the last pass's sources and route costs nor its candidates.
TEST_F(DispatchTest, APassWeighsItsRequestsAfreshNotAsTheLastPassDid)
{
    // The lorry stands equally far from both mines (about 100.5), so the route costs alone pick
    // the source: 50 against 800 for pA, and the other way round for pB.
    CExtractor* pNear = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CExtractor* pFar = world.Mine(world.m_anCoalMine[0], 9000, 520.0f, 500.0f);
    CProcessingPlant* pA = world.Plant(world.m_anSteelWorks[0], 600.0f, 600.0f);
    CProcessingPlant* pB = world.Plant(world.m_anPowerStation[0], 700.0f, 700.0f);
    CResourceTransporter* pFirst = world.Lorry(510.0f, 400.0f);
    Cost(pNear, pA, 50.0f);
    Cost(pFar, pA, 800.0f);
    Cost(pNear, pB, 800.0f);
    Cost(pFar, pB, 50.0f);
    Request(pA, RESOURCE_COAL);
    RunTransportDispatch();
    ASSERT_EQ(pFirst->m_oiDestination, pA->m_oi);
    EXPECT_EQ(pFirst->m_oiSource, pNear->m_oi);

    // Stands where the first lorry stood, so nothing but the target differs between the passes.
    // With pA's costs still in use, pB would be served from pNear at a cost of 800.
    CResourceTransporter* pSecond = world.Lorry(510.0f, 400.0f);
    Request(pB, RESOURCE_COAL);
    RunTransportDispatch();
    EXPECT_EQ(pSecond->m_oiDestination, pB->m_oi);
    EXPECT_EQ(pSecond->m_oiSource, pFar->m_oi);
    // The first lorry is on its trip by now, and the second pass must leave that trip alone.
    EXPECT_EQ(pFirst->m_oiDestination, pA->m_oi);
    EXPECT_EQ(pFirst->m_oiSource, pNear->m_oi);
    EXPECT_TRUE(Queue().empty());
}

TEST_F(DispatchTest, ATargetWithMoreThanThreeWaitingGetsNoTransporter)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CProcessingPlant* pCrowded = world.Plant(world.m_anSteelWorks[0], 600.0f, 600.0f);
    CProcessingPlant* pBusy = world.Plant(world.m_anSteelWorks[0], 650.0f, 650.0f);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 400.0f);
    for (int i = 0; i < 4; ++i) {
        // These lorries are under way to a consumer, so none is free to serve the requests, and
        // they only make up the crowd.
        CResourceTransporter* pQueued = world.Lorry(1900.0f, 1900.0f);
        pQueued->m_nState = TRIP_TO_CONSUMER;
        pCrowded->m_Waiting.push_back(OiKey{pQueued->m_oi, 100 + i});
        // Three waiting is the most a target may have and still be served. The fourth goes to the
        // crowded plant alone, so the two plants stand on either side of the limit.
        if (i < 3)
            pBusy->m_Waiting.push_back(OiKey{pQueued->m_oi, 100 + i});
    }
    Cost(pCoal, pCrowded, 100.0f);
    Cost(pCoal, pBusy, 100.0f);
    Request(pCrowded, RESOURCE_COAL);
    Request(pBusy, RESOURCE_COAL);
    RunTransportDispatch();
    // The crowded target keeps its request and does not take the truck from the next one.
    EXPECT_EQ(pTruck->m_oiDestination, pBusy->m_oi);
    EXPECT_EQ(Queue(), (std::vector<std::pair<uint16_t, int>>{{pCrowded->m_oi, RESOURCE_COAL}}));
}

TEST_F(DispatchTest, ASmallStoreWeighsAFifthSoItsScoreIsFiveTimesItsCost)
{
    CExtractor* pBig = world.Mine(world.m_anCoalMine[0], 30000, 500.0f, 500.0f);
    CExtractor* pSmall = world.Mine(world.m_anCoalMine[0], 5001, 500.0f, 500.0f);
    // With no distance to drive, the score is the route cost divided by the store's weight alone.
    CResourceTransporter* pTruck = world.Lorry(500.0f, 500.0f);
    // The truck stands at both sources; only the route costs differ.
    const struct {
        float fBigCost;
        float fSmallCost;
        bool bSmallWins;
    } rows[] = {
        {500.0f, 150.0f, false},   // 150 / 0.2 = 750 > 500
        {500.0f, 90.0f, true},     // 90 / 0.2 = 450 < 500
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fSmallCost);
        CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0], 900.0f, 900.0f);
        Cost(pBig, pSteel, row.fBigCost);
        Cost(pSmall, pSteel, row.fSmallCost);
        TransportCandidate c;
        TransportRequest r;
        r.oiBuilding = pSteel->m_oi;
        r.nKind = RESOURCE_COAL;
        // Evaluate is asked directly, without a queue, because a pass shows only which source won
        // and not the score it won with.
        ASSERT_TRUE(Dispatcher().Evaluate(pTruck, r, &c));
        EXPECT_EQ(c.oiSource, row.bSmallWins ? pSmall->m_oi : pBig->m_oi);
        EXPECT_FLOAT_EQ(c.fScore, row.bSmallWins ? row.fSmallCost / 0.2f : row.fBigCost);
    }
}

// The second small mine has the cheaper route, but both scores are cut to 999 before they are
// compared. An equal score does not replace the one already held, so the mine met first stays. The
// large mine's route of 1000 equals the range, which already counts as out of it.
TEST_F(DispatchTest, ScoresCutToRangeLessOneTieAndTheFirstSourceWins)
{
    CExtractor* pFar = world.Mine(world.m_anCoalMine[0], 100000, 500.0f, 500.0f);
    CExtractor* pFirst = world.Mine(world.m_anCoalMine[0], 6000, 500.0f, 500.0f);
    CExtractor* pSecond = world.Mine(world.m_anCoalMine[0], 6000, 500.0f, 500.0f);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0], 900.0f, 900.0f);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 500.0f);
    Cost(pFar, pSteel, 1000.0f);     // out of range
    Cost(pFirst, pSteel, 400.0f);    // 2000, cut to 999
    Cost(pSecond, pSteel, 300.0f);   // 1500, cut to 999
    TransportCandidate c;
    TransportRequest r;
    r.oiBuilding = pSteel->m_oi;
    r.nKind = RESOURCE_COAL;
    ASSERT_TRUE(Dispatcher().Evaluate(pTruck, r, &c));
    EXPECT_EQ(c.oiSource, pFirst->m_oi);
    EXPECT_FLOAT_EQ(c.fScore, 999.0f);
    EXPECT_FLOAT_EQ(Dispatcher().GetRange(), 1000.0f);
}

TEST_F(DispatchTest, TheRangeBoundsEachLegOfTheTripNotTheirSum)
{
    // A truck that unloaded at the target stands there, about as far from the source as the
    // route is long: both legs within the range serve, though their sum is beyond it.
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0], 500.0f, 1500.0f);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 500.0f);
    const struct {
        float fToSource;   // straight from the truck to the source
        float fRoute;      // from the source to the target
        bool bServes;
        float fScore;
    } rows[] = {
        {600.0f, 600.0f, true, 999.0f},   // 1200 in all, cut to range - 1
        {300.0f, 400.0f, true, 700.0f},
        {999.0f, 999.0f, true, 999.0f},
        {1000.0f, 100.0f, false, 0.0f},   // the drive to the source is out of range
        {100.0f, 1000.0f, false, 0.0f},   // the route to the target is
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.fToSource << " + " << row.fRoute);
        // Only x changes, so the straight distance to the mine at x 500 is exactly fToSource: for
        // the first row x is 1100 and the distance 600.
        pTruck->vWorldPos = Vec3(500.0f + row.fToSource, 0.0f, 500.0f);
        Cost(pCoal, pSteel, row.fRoute);
        TransportCandidate c;
        TransportRequest r;
        r.oiBuilding = pSteel->m_oi;
        r.nKind = RESOURCE_COAL;
        ASSERT_EQ(Dispatcher().Evaluate(pTruck, r, &c), row.bServes);
        // A row that does not serve has no score to check, so its 0 in the table is only a filler.
        if (row.bServes) {
            EXPECT_EQ(c.oiSource, pCoal->m_oi);
            EXPECT_FLOAT_EQ(c.fScore, row.fScore);
        }
    }
    // The pass sends the truck of the first row.
    pTruck->vWorldPos = Vec3(1100.0f, 0.0f, 500.0f);
    // The last row left the route at 1000, which is out of range, so the cost has to be put back
    // before the pass.
    Cost(pCoal, pSteel, 600.0f);
    Request(pSteel, RESOURCE_COAL);
    RunTransportDispatch();
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_SUPPLIER);
    EXPECT_EQ(pTruck->m_oiDestination, pSteel->m_oi);
    EXPECT_TRUE(Queue().empty());
}

// The one mine within range gives 300 / 0.2 = 1500 before any driving is added, so both lorries
// are cut to 999. Birth order and distance would both favour 900, so sending 800 shows that the id
// settles the tie.
TEST_F(DispatchTest, TwoTransportersCutToTheSameScoreGoByAscendingId)
{
    CExtractor* pFar = world.Mine(world.m_anCoalMine[0], 100000, 500.0f, 500.0f);
    CExtractor* pSmall = world.Mine(world.m_anCoalMine[0], 6000, 500.0f, 500.0f);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0], 900.0f, 900.0f);
    // The higher id is born first and stands nearer.
    CResourceTransporter* pHigh = world.MakeWithId<CResourceTransporter>(900, 0, world.m_anLorry[0], 500.0f, 500.0f);
    CResourceTransporter* pLow = world.MakeWithId<CResourceTransporter>(800, 0, world.m_anLorry[0], 500.0f, 100.0f);
    Cost(pFar, pSteel, 1000.0f);
    Cost(pSmall, pSteel, 300.0f);
    Request(pSteel, RESOURCE_COAL);
    RunTransportDispatch();
    EXPECT_EQ(pLow->m_oiDestination, pSteel->m_oi);
    EXPECT_EQ(pHigh->m_nState, TRIP_IDLE);
}

TEST_F(DispatchTest, SlotsBeyondThePlayersAreNeverDispatched)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[1], 9000, 500.0f, 500.0f, 1);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[1], 600.0f, 600.0f, 1);
    CResourceTransporter* pTruck = world.Lorry(500.0f, 400.0f, 1);
    Cost(pCoal, pSteel, 100.0f, 1);
    // The request is made before either of the two set-ups below and is still there after both:
    // the queues are kept apart from the dispatcher table.
    Request(pSteel, RESOURCE_COAL, 1);
    g_nComputerPlayers = 0;
    // The enabled flag is settled at set-up, so the table is set up again after each change of the
    // player counts.
    SetUpTransportDispatchers();
    // Entered again after each set-up, so that the test does not count on a new table keeping the
    // old one's costs.
    Cost(pCoal, pSteel, 100.0f, 1);
    EXPECT_EQ(Dispatcher(1).m_bEnabled, 0);
    RunTransportDispatch();
    EXPECT_EQ(pTruck->m_nState, TRIP_IDLE);
    EXPECT_EQ(Queue(1).size(), 1u);
    g_nComputerPlayers = 1;
    SetUpTransportDispatchers();
    Cost(pCoal, pSteel, 100.0f, 1);
    RunTransportDispatch();
    EXPECT_EQ(pTruck->m_nState, TRIP_TO_SUPPLIER);
}

TEST_F(DispatchTest, RouteCostsAreCachedPerPairUntilABuildingGoes)
{
    CExtractor* pCoal = world.Mine(world.m_anCoalMine[0], 9000, 500.0f, 500.0f);
    CProcessingPlant* pSteel = world.Plant(world.m_anSteelWorks[0], 600.0f, 600.0f);
    CProcessingPlant* pPower = world.Plant(world.m_anPowerStation[0], 700.0f, 700.0f);
    CTransportDispatcher& d = Dispatcher();
    // Without a route graph no pair is reachable; the answer stays cached.
    EXPECT_EQ(d.GetRouteCost(pCoal->m_oi, pSteel->m_oi), kLargestRouteCost);
    // An unreachable pair takes up an entry like any other.
    EXPECT_EQ(d.m_RouteCosts.size(), 1u);
    EXPECT_EQ(GetObjectRouteCost(pCoal->m_oi, 4000), kLargestRouteCost);
    Cost(pCoal, pPower, 12.0f);
    Cost(pSteel, pPower, 13.0f);
    EXPECT_EQ(d.GetRouteCost(pCoal->m_oi, pPower->m_oi), 12.0f);
    // Three pairs are cached here: coal to steel, coal to power and steel to power. Forgetting the
    // coal mine takes the two it is the source of and leaves the third.
    d.ForgetObject(pCoal->m_oi);
    EXPECT_EQ(d.m_RouteCosts.size(), 1u);
    // A building's deletion tells its owner's dispatcher.
    world.m_Tile.Detach(pPower, 0);
    delete pPower;
    // The pair that was left had the power station as its target, so an entry goes when either of
    // its ends does.
    EXPECT_TRUE(d.m_RouteCosts.empty());
}

TEST_F(DispatchTest, TheSliceRunsTheDispatchAndSetsTheTableUp)
{
    // The fixture has already set the table up, so it is cleared to make the pass start without
    // one.
    ClearTransportDispatchers();
    ASSERT_TRUE(g_aTransportDispatchers.empty());
    RunTransportDispatch();
    ASSERT_EQ(g_aTransportDispatchers.size(), size_t(kTransportDispatchers));
    // Slots exist for all possible players, but only the first two are enabled, for one human and
    // one computer player.
    for (int p = 0; p < kTransportDispatchers; ++p) {
        EXPECT_EQ(Dispatcher(p).m_nPlayer, p);
        EXPECT_EQ(Dispatcher(p).m_bEnabled, p < 2 ? 1 : 0);
    }
}

// ---- The candidates' sort --------------------------------------------------------------------

std::vector<TransportCandidate> Candidates(std::initializer_list<float> scores)
{
    std::vector<TransportCandidate> out;
    // Ids count up from 1 in list order, so after a sort they tell where each candidate stood
    // before it.
    uint16_t oi = 1;
    for (float f : scores)
        out.push_back(TransportCandidate{f, 0, oi++});
    return out;
}

// Sixteen is the longest list that keeps its ties in order; the next test shows seventeen losing
// it. Comparing neighbours is enough, because equal scores stand together once sorted: the two 1s,
// for example, must come out as ids 4 and 13.
TEST_F(DispatchTest, UpToSixteenCandidatesKeepTheOrderOfEqualScores)
{
    std::vector<TransportCandidate> c = Candidates({5, 3, 5, 1, 3, 5, 0, 5, 5, 2, 5, 5, 1, 5, 5, 5});
    SortTransportCandidates(c.data(), int(c.size()));
    for (size_t i = 1; i < c.size(); ++i) {
        EXPECT_LE(c[i - 1].fScore, c[i].fScore);
        if (c[i - 1].fScore == c[i].fScore) {
            EXPECT_LT(c[i - 1].oiTransporter, c[i].oiTransporter) << i;
        }
    }
}

TEST_F(DispatchTest, LongerListsAreSortedByPartitionThenInsertion)
{
    for (int n : {17, 40, 200}) {
        SCOPED_TRACE(n);
        std::vector<TransportCandidate> c;
        // A fixed start gives the same list on every run, and the unsigned product wraps round by
        // definition. The first x is 3554416254; its upper half, 54236, is 7 * 7748, so the first
        // score is 0. Scores run from 0 to 6, so even 17 candidates must have ties.
        uint32_t x = 12345;
        for (int i = 0; i < n; ++i) {
            x = x * 1103515245u + 12345u;
            c.push_back(TransportCandidate{float((x >> 16) % 7), 0, uint16_t(i + 1)});
        }
        SortTransportCandidates(c.data(), n);
        std::vector<int> ids;
        for (size_t i = 0; i < c.size(); ++i) {
            if (i) {
                EXPECT_LE(c[i - 1].fScore, c[i].fScore);
            }
            ids.push_back(c[i].oiTransporter);
        }
        // The ids put in order must be exactly 1 to n, which shows that the sort's swaps neither
        // lost a candidate nor doubled one.
        std::sort(ids.begin(), ids.end());
        std::vector<int> expected(static_cast<size_t>(n));
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(ids, expected);
    }
    // Seventeen equal scores: the partition swaps them, so their order is not kept.
    std::vector<TransportCandidate> same(17, TransportCandidate{1.0f, 0, 0});
    for (size_t i = 0; i < same.size(); ++i)
        same[i].oiTransporter = uint16_t(i + 1);
    SortTransportCandidates(same.data(), 17);
    // The ids went in ascending, so finding them still ascending would mean that ties were kept. A
    // stable sort put in place of this one would fail here.
    EXPECT_FALSE(std::is_sorted(same.begin(), same.end(), [](const TransportCandidate& a, const TransportCandidate& b) {
        return a.oiTransporter < b.oiTransporter;
    }));
}

} // namespace
