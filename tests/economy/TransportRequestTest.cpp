// The players' transport request queues: priority, refusal when full, ageing, the sort and
// the compacting removal.
#include "ResourceTestWorld.h"

#include "economy/TransportRequests.h"
#include "match/GameRand.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Seeds after which GameRand gives the number named.
constexpr int32_t kSeedRand0 = -212929147;
// 16383 and 16384 lie on either side of half the draw's range, so the two seeds straddle the point
// where the random offset changes sign.
constexpr int32_t kSeedRand16383 = 33158533;
constexpr int32_t kSeedRand16384 = 860812677;
constexpr int32_t kSeedRand32767 = 1106900357;

// The request queues are global and outlive a test, so the fixture empties them before and after
// each one. The destructor body runs before world is destroyed, so the queues are cleared while
// the test's buildings still exist.
class TransportRequestTest : public ::testing::Test {
protected:
    TransportRequestTest()
    {
        ResetDeliveryQueues();
        nSpec = world.AddSpec(0, 0x60102, 6);
        world.AddSpec(1, 0x60102, 6);
    }
    ~TransportRequestTest() override { ResetDeliveryQueues(); }

    // Gives pointers to the queue's own entries, in queue order. A later request or removal can
    // move other contents into those slots, so fetch the list again after changing the queue.
    std::vector<TransportRequest*> Requests(int nPlayer = 0)
    {
        std::vector<TransportRequest*> out;
        GetTransportRequests(nPlayer, out);
        return out;
    }
    // Searches player 0's queue only and gives the first match in queue order, or null when none
    // matches.
    TransportRequest* Find(uint16_t oi, int nKind)
    {
        for (TransportRequest* p : Requests())
            if (p->oiBuilding == oi && p->nKind == nKind) return p;
        return nullptr;
    }

    ResourceTestWorld world;
    int nSpec = 0;
};

// The expected values follow priority + 8 * draw / 32767 - 4, cut toward zero. For priority 55 and
// draw 16383 that is 55 + 3.99988 - 4 = 54.99988, hence 54. The -3 row tells truncation from
// rounding down, which would give -4.
TEST_F(TransportRequestTest, PriorityLiesWithinFourOfThePlayersPriority)
{
    CGameObject* pBuilding = world.Birth(0, nSpec);
    const struct {
        int32_t nPlayerPriority;
        int32_t nSeed;
        int32_t nPriority;
    } rows[] = {
        {10, kSeedRand0, 6},
        {10, kSeedRand32767, 14},
        {55, kSeedRand0, 51},
        {55, kSeedRand16383, 54},   // 54.99988 truncated
        {55, kSeedRand16384, 55},   // 55.00012
        {55, kSeedRand32767, 59},
        {-3, kSeedRand16383, -3},   // -3.00012 truncated toward zero
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nSeed);
        // Without the reset the rows would pile up in one queue, and entry 0 need not be the row's
        // own request.
        ResetDeliveryQueues();
        g_aPlayers[0].m_anPriorities[RESOURCE_STEEL] = row.nPlayerPriority;
        SeedGameRand(row.nSeed);
        ASSERT_EQ(RequestTransport(RESOURCE_STEEL, pBuilding), 1);
        const TransportRequest* p = Requests().at(0);
        EXPECT_EQ(p->nPriority, row.nPriority);
        EXPECT_EQ(p->oiBuilding, pBuilding->m_oi);
        EXPECT_EQ(p->wTransporter, 0xFFFF);
        EXPECT_EQ(p->nKind, RESOURCE_STEEL);
    }
}

TEST_F(TransportRequestTest, EachRequestDrawsOneNumber)
{
    CGameObject* pBuilding = world.Birth(0, nSpec);
    SeedGameRand(7);
    GameRand();
    GameRand();
    // Two requests must use up exactly the two numbers drawn before this one, so the next draw
    // after them has to match it.
    const int nThird = GameRand();
    SeedGameRand(7);
    RequestTransport(RESOURCE_COAL, pBuilding);
    RequestTransport(RESOURCE_COAL, pBuilding);
    EXPECT_EQ(GameRand(), nThird);
    // Refused before the draw: no building, a kind that does not exist.
    SeedGameRand(7);
    EXPECT_EQ(RequestTransport(RESOURCE_COAL, nullptr), 0);
    // Valid kinds run from 0 to 10, so 11 and -1 are the nearest values outside on each side.
    EXPECT_EQ(RequestTransport(11, pBuilding), 0);
    EXPECT_EQ(RequestTransport(-1, pBuilding), 0);
    SeedGameRand(7);
    const int nFirst = GameRand();
    SeedGameRand(7);
    EXPECT_EQ(GameRand(), nFirst);
}

TEST_F(TransportRequestTest, TheHundredAndTwentyNinthRequestIsRefused)
{
    CGameObject* pBuilding = world.Birth(0, nSpec);
    CGameObject* pOther = world.Birth(1, 0);
    // The kinds repeat after eleven requests, so the same building asks for the same kind many
    // times. Such duplicates are accepted and each takes a slot.
    for (int i = 0; i < kTransportRequestSlots; ++i) ASSERT_EQ(RequestTransport(i % 11, pBuilding), 1);
    EXPECT_EQ(GetTransportRequestQueue(0)->nCount, 128);
    // With 128 entries from slot 0 the next free slot wraps to 0, the same value as in an empty
    // queue. Only nCount tells full from empty.
    EXPECT_EQ(GetTransportRequestQueue(0)->nNext, 0);
    EXPECT_EQ(RequestTransport(RESOURCE_STEEL, pBuilding), 0);
    EXPECT_EQ(GetTransportRequestQueue(0)->nCount, 128);
    // Each player has a queue of his own.
    EXPECT_EQ(RequestTransport(RESOURCE_STEEL, pOther), 1);
    EXPECT_EQ(Requests(1).size(), 1u);
    // After a removal there is room again.
    RemoveTransportRequest(0, Requests().back());
    EXPECT_EQ(RequestTransport(RESOURCE_STEEL, pBuilding), 1);
    EXPECT_EQ(GetTransportRequestQueue(0)->nCount, 128);
}

TEST_F(TransportRequestTest, WaitingRequestsGainOneEveryTwentySeconds)
{
    CGameObject* pOld = world.Birth(0, nSpec);
    CGameObject* pNew = world.Birth(0, nSpec);
    g_aPlayers[0].m_anPriorities[RESOURCE_COAL] = 50;
    g_dwGameTime = 0;
    RequestTransport(RESOURCE_COAL, pOld);
    // The draw is not seeded here, so the starting priority may be anything from 46 to 54. The
    // rows therefore check the gain over this value.
    const int32_t nStart = Find(pOld->m_oi, RESOURCE_COAL)->nPriority;
    // The wait must exceed 20000, and the stamp then moves to the current time, not by a fixed
    // 20000. After the step at 20001 the next one comes at 40002.
    const struct {
        uint32_t dwTime;
        int32_t nGain;
        uint32_t dwStamp;
    } rows[] = {
        {20000, 0, 0},           // not more than 20 s yet
        {20001, 1, 20001},
        {40001, 1, 20001},       // 20 s after the last step: not yet
        {40002, 2, 40002},
        {40003, 2, 40002},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.dwTime);
        g_dwGameTime = row.dwTime;
        // The new request differs in building and kind, so the search for the coal request still
        // finds the old one.
        RequestTransport(RESOURCE_STEEL, pNew);
        const TransportRequest* p = Find(pOld->m_oi, RESOURCE_COAL);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nPriority, nStart + row.nGain);
        EXPECT_EQ(p->dwTime, row.dwStamp);
    }
}

TEST_F(TransportRequestTest, QueueIsSortedHighestFirst)
{
    // Player priorities 9 apart keep the kinds apart whatever the draws.
    for (int k = 0; k < 11; ++k) g_aPlayers[0].m_anPriorities[k] = 9 * ((k * 7) % 11);
    std::vector<CGameObject*> buildings;
    for (int i = 0; i < 14; ++i) buildings.push_back(world.Birth(0, nSpec));
    SeedGameRand(99);
    // Fourteen requests over eleven kinds give kinds 0, 1 and 2 two requests each. Within such a
    // pair the draws alone decide the order.
    for (int i = 0; i < 14; ++i) RequestTransport(i % 11, buildings[size_t(i)]);
    const std::vector<TransportRequest*> requests = Requests();
    ASSERT_EQ(requests.size(), 14u);
    for (size_t i = 1; i < requests.size(); ++i) EXPECT_GE(requests[i - 1]->nPriority, requests[i]->nPriority);
    // Kind 3 is requested once and lies between 86 and 94, while the next kind, at 81, reaches 85
    // at most.
    EXPECT_EQ(requests.front()->nKind, 3);   // 9 x (21 % 11) = 90
}

TEST_F(TransportRequestTest, EqualPrioritiesKeepTheirQueueOrderInAShortQueue)
{
    // With the player's priority at 0 and the draw at 16383 every request gets priority 0.
    std::vector<CGameObject*> buildings;
    for (int i = 0; i < 5; ++i) buildings.push_back(world.Birth(0, nSpec));
    g_aPlayers[0].m_anPriorities[RESOURCE_FUEL] = 0;
    g_aPlayers[0].m_anPriorities[RESOURCE_AMMO] = 20;
    for (CGameObject* p : buildings) {
        SeedGameRand(kSeedRand16383);
        RequestTransport(RESOURCE_FUEL, p);
    }
    SeedGameRand(kSeedRand16383);
    // Posted last, at 20 - 0.00012 cut to 19, this request must pass five entries of priority 0
    // without disturbing their order.
    RequestTransport(RESOURCE_AMMO, buildings[4]);
    const std::vector<TransportRequest*> requests = Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0]->nKind, RESOURCE_AMMO);
    for (size_t i = 1; i < 6; ++i) {
        EXPECT_EQ(requests[i]->nPriority, 0);
        EXPECT_EQ(requests[i]->oiBuilding, buildings[i - 1]->m_oi);
    }
}

TEST_F(TransportRequestTest, RemovalCompactsTheQueue)
{
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(IsTransportRequested(0, RESOURCE_STEEL, 1));
    std::vector<CGameObject*> buildings;
    for (int i = 0; i < 3; ++i) {
        buildings.push_back(world.Birth(0, nSpec));
        // Steps of 20 exceed the spread of four either way, so the sorted order is the order of
        // posting and slot i holds building i.
        g_aPlayers[0].m_anPriorities[i] = 100 - 20 * i;
        RequestTransport(i, buildings.back());
    }
    EXPECT_TRUE(IsTransportRequested(0, 1, buildings[1]->m_oi));
    EXPECT_FALSE(IsTransportRequested(0, 2, buildings[1]->m_oi));
    EXPECT_FALSE(IsTransportRequested(1, 1, buildings[1]->m_oi));

    TransportRequestQueue* pQueue = GetTransportRequestQueue(0);
    RemoveTransportRequest(0, &pQueue->aEntries[0]);
    ASSERT_EQ(pQueue->nCount, 2);
    EXPECT_EQ(pQueue->nFirst, 0);
    EXPECT_EQ(pQueue->nNext, 2);
    EXPECT_EQ(pQueue->aEntries[0].oiBuilding, buildings[1]->m_oi);
    EXPECT_EQ(pQueue->aEntries[1].oiBuilding, buildings[2]->m_oi);
    EXPECT_FALSE(IsTransportRequested(0, 0, buildings[0]->m_oi));

    // An entry that is not one of the queue's changes nothing.
    TransportRequest stray;
    // An entry is recognised by its address within the queue, not by its contents.
    RemoveTransportRequest(0, &stray);
    RemoveTransportRequest(0, &pQueue->aEntries[2]);   // past the count
    RemoveTransportRequest(1, &pQueue->aEntries[0]);   // another player's queue
    RemoveTransportRequest(9, &pQueue->aEntries[0]);
    EXPECT_EQ(pQueue->nCount, 2);

    // Several, from the last to the first, as the dispatcher removes them.
    std::vector<TransportRequest*> requests = Requests();
    // Going backwards matters because a removal slides later entries down. Taking slot 0 first
    // would move the second request into it, and the pointer to slot 1 would then lie past the
    // count and be ignored.
    for (auto it = requests.rbegin(); it != requests.rend(); ++it) RemoveTransportRequest(0, *it);
    EXPECT_EQ(pQueue->nCount, 0);
    EXPECT_EQ(pQueue->nNext, 0);
}

// A removal from a queue that starts at slot 0 or wraps past the last slot (as a saved
// game may leave it) keeps the others in queue order from slot 0; the slots past the count
// keep what they held.
TEST_F(TransportRequestTest, RemovalKeepsQueueOrderWhereverTheQueueStarts)
{
    struct Case {
        int nFirst;
        int nRemoved;   // place in queue order
    };
    // Starting at 126, the five entries fill slots 126, 127, 0, 1 and 2. Moving them to slot 0 one
    // by one in place would overwrite entries not yet read.
    const Case cases[] = {{0, 0}, {0, 2}, {0, 4}, {126, 0}, {126, 1}, {126, 3}, {126, 4}, {3, 2}};
    constexpr int kCount = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.nFirst << ", removed " << c.nRemoved);
        TransportRequestQueue& q = *GetTransportRequestQueue(0);
        for (int i = 0; i < kTransportRequestSlots; ++i) {
            q.aEntries[i] = TransportRequest{};
            q.aEntries[i].nPriority = 1000 + i;   // marks the slot
        }
        for (int i = 0; i < kCount; ++i)
            q.aEntries[(c.nFirst + i) % kTransportRequestSlots].oiBuilding = uint16_t(10 + i);
        q.nFirst = c.nFirst;
        q.nCount = kCount;
        q.nNext = (c.nFirst + kCount) % kTransportRequestSlots;
        // A full copy, since the removal rewrites the queue in place and the slots past the count
        // are compared with it below.
        TransportRequestQueue before = q;
        RemoveTransportRequest(0, &q.aEntries[(c.nFirst + c.nRemoved) % kTransportRequestSlots]);

        std::vector<uint16_t> want;
        for (int i = 0; i < kCount; ++i)
            if (i != c.nRemoved) want.push_back(uint16_t(10 + i));
        std::vector<uint16_t> got;
        // The marks rise with the slot number, so this order holds only because reading the queue
        // does not sort it; sorting happens when a request is posted.
        for (TransportRequest* p : Requests()) got.push_back(p->oiBuilding);
        EXPECT_EQ(got, want);
        EXPECT_EQ(q.nFirst, 0);
        EXPECT_EQ(q.nNext, kCount - 1);
        for (int i = kCount - 1; i < kTransportRequestSlots; ++i)
            EXPECT_EQ(q.aEntries[i].nPriority, before.aEntries[i].nPriority) << "slot " << i;
    }
}

TEST_F(TransportRequestTest, ResetEmptiesEveryQueue)
{
    RequestTransport(RESOURCE_STEEL, world.Birth(0, nSpec));
    RequestTransport(RESOURCE_STEEL, world.Birth(1, 0));
    ResetDeliveryQueues();
    for (int p = 0; p < kPlayerCount; ++p) {
        EXPECT_TRUE(Requests(p).empty());
        EXPECT_EQ(GetTransportRequestQueue(p)->nNext, 0);
    }
    EXPECT_EQ(GetTransportRequestQueue(8), nullptr);
    EXPECT_EQ(GetTransportRequestQueue(-1), nullptr);
    // The match reset empties them too.
    RequestTransport(RESOURCE_STEEL, world.Birth(0, nSpec));
    ResetAllGlobals();
    EXPECT_TRUE(Requests(0).empty());
}

} // namespace
