// Battle plans: the timeline edits, spreading percent by length, the schedule and the ".PLN"
// files. No route graph is loaded here: a leg keeps the length the test gives it.
#include "plans/BattlePlan.h"

#include "match/GameMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct Moment {
    float fArrival, fDeparture;
};

// An item with waypoints at (100 i, 0) and the given moments; legs of the given lengths.
std::unique_ptr<CPlanItem> Item(const std::vector<Moment>& moments, const std::vector<float>& lengths = {})
{
    auto item = std::make_unique<CPlanItem>();
    for (size_t i = 0; i < moments.size(); ++i) {
        auto* w = new CPlanWaypoint;
        w->x = 100.0f * float(i);
        item->AppendWaypoint(w);
        w->fArrival = moments[i].fArrival;
        w->fDeparture = moments[i].fDeparture;
        if (w->pLeg && i - 1 < lengths.size()) w->pLeg->fLength = lengths[i - 1];
    }
    return item;
}

std::vector<Moment> Moments(const CPlanItem& item)
{
    std::vector<Moment> out;
    for (const CPlanWaypoint* w = item.pFirst; w; w = w->pNext)
        out.push_back({w->fArrival, w->fDeparture});
    return out;
}

CPlanWaypoint* At(CPlanItem& item, int n)
{
    CPlanWaypoint* w = item.pFirst;
    while (n-- > 0)
        w = w->pNext;
    return w;
}

TEST(BattlePlanTest, TimelineEditsKeepTheRouteInOrder)
{
    enum Edit { ARRIVAL, DEPARTURE, MOVE };
    struct Case {
        const char* name;
        std::vector<Moment> before;
        int nWaypoint;
        Edit edit;
        float x;
        std::vector<Moment> after;
    };
    const std::vector<Moment> three = {{0, 30}, {35, 40}, {50, 60}};
    const Case cases[] = {
        {"an early arrival pushes the others back", three, 2, ARRIVAL, 10, {{0, 10}, {10, 10}, {10, 10}}},
        {"an arrival past 100 stops there", three, 1, ARRIVAL, 150, {{0, 30}, {100, 100}, {100, 100}}},
        {"an arrival below 0 stops there", three, 1, ARRIVAL, -20, {{0, 0}, {0, 40}, {50, 60}}},
        {"a first waypoint never waits", three, 0, ARRIVAL, 20, {{20, 20}, {35, 40}, {50, 60}}},
        {"a last waypoint never waits", three, 2, ARRIVAL, 70, {{0, 30}, {35, 40}, {70, 70}}},
        {"a later departure pushes the next arrival", three, 1, DEPARTURE, 55, {{0, 30}, {35, 55}, {55, 60}}},
        {"moving keeps the waiting span", three, 1, MOVE, 45, {{0, 30}, {45, 50}, {50, 60}}},
        // The waypoint before keeps its own span too, so the move stops at its departure.
        {"moving earlier keeps it too", three, 1, MOVE, 20, {{0, 30}, {30, 35}, {50, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto item = Item(c.before);
        CPlanWaypoint* w = At(*item, c.nWaypoint);
        if (c.edit == ARRIVAL) w->SetArrival(c.x);
        else if (c.edit == DEPARTURE) w->SetDeparture(c.x);
        else w->Move(c.x);
        const std::vector<Moment> got = Moments(*item);
        ASSERT_EQ(got.size(), c.after.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].fArrival, c.after[i].fArrival) << i;
            EXPECT_EQ(got[i].fDeparture, c.after[i].fDeparture) << i;
        }
    }
}

TEST(BattlePlanTest, APushRunsAlongALongRouteWithoutRunningTheStackOut)
{
    // A route of a damaged or hostile file can be very long: every waypoint moves with the push.
    auto item = Item(std::vector<Moment>(200000, Moment{50, 50}));
    item->pLast->SetArrival(0.0f);
    EXPECT_EQ(item->pFirst->fArrival, 0.0f);
    EXPECT_EQ(item->pFirst->pNext->fDeparture, 0.0f);
    item->pFirst->SetDeparture(100.0f);
    EXPECT_EQ(item->pLast->fArrival, 100.0f);
}

TEST(BattlePlanTest, PercentIsSpreadByLength)
{
    auto item = Item({{0, 0}, {0, 0}, {0, 0}}, {100.0f, 300.0f});
    item->DistributeTimes(nullptr);
    EXPECT_EQ(At(*item, 1)->fArrival, 25.0f);
    EXPECT_EQ(At(*item, 1)->fDeparture, 25.0f);
    EXPECT_EQ(At(*item, 2)->fArrival, 100.0f);
    EXPECT_EQ(At(*item, 1)->fNominalArrival, 25.0f);
    // Legs that are all of no length share the timeline evenly (no division by zero).
    auto flat = Item({{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0.0f, 0.0f, 0.0f});
    flat->DistributeTimes(nullptr);
    for (const Moment& m : Moments(*flat)) {
        EXPECT_TRUE(std::isfinite(m.fArrival));
        EXPECT_TRUE(std::isfinite(m.fDeparture));
    }
    EXPECT_NEAR(At(*flat, 1)->fArrival, 100.0f / 3.0f, 1e-4f);
    EXPECT_EQ(At(*flat, 3)->fArrival, 100.0f);
}

TEST(BattlePlanTest, TheScheduleTurnsPercentIntoTimes)
{
    // No squad: the item goes at 16.666666. 500 units of path over 50 % of the timeline.
    CBattlePlan plan;
    auto* item = Item({{0, 0}, {50, 50}, {100, 100}}, {500.0f, 500.0f}).release();
    plan.AddItem(item);
    float fSeconds = 0.0f;
    ASSERT_TRUE(item->TimePerPlan(1.0f, &fSeconds));
    EXPECT_NEAR(fSeconds, 1000.0f / 16.666666f, 1e-2f);
    // Only items with squads decide the duration; scheduled with duration 0 the legs still
    // get their speed and their times follow each other.
    EXPECT_EQ(plan.ComputeSchedule(1000), 0u);
    EXPECT_EQ(At(*item, 1)->pLeg->fSpeed, kPlanDefaultSpeed);
    EXPECT_EQ(At(*item, 0)->dwDeparture, 1000u);
    EXPECT_EQ(At(*item, 1)->dwArrival, 1000u + uint32_t(500.0f / 16.666666f * 1000.0f));
    // A factor below 1 never shortens a leg, one above lengthens it.
    EXPECT_EQ(At(*item, 1)->pLeg->TravelTime(10.0f, 0.5f), 50.0f);
    EXPECT_EQ(At(*item, 1)->pLeg->TravelTime(10.0f, 1.5f), 75.0f);
    EXPECT_EQ(At(*item, 1)->pLeg->TravelTime(0.0f, 1.0f), 0.0f);
    // A single waypoint gives no time per plan.
    auto single = Item({{0, 0}});
    EXPECT_FALSE(single->TimePerPlan(1.0f, &fSeconds));
}

std::vector<uint8_t> TwoItemPlanBytes()
{
    CBattlePlan plan;
    auto* a = Item({{0, 0}, {40, 60}, {100, 100}}).release();
    auto* b = Item({{0, 0}, {100, 100}}).release();
    a->nId = 0;
    b->nId = 1;
    b->pLinked = a;
    std::strcpy(At(*a, 1)->pLeg->szFormation, "Wedge");
    At(*a, 1)->pLeg->nFireOrder = 2;
    At(*a, 2)->pLeg->bSpeed = 0;
    At(*a, 1)->nFireOrder = 3;
    At(*b, 1)->z = 2000.0f;
    plan.AddItem(a);
    plan.AddItem(b);
    plan.nNextId = 2;
    return plan.Bytes(4096.0f);
}

TEST(BattlePlanTest, AnEmptyPlanIs16Bytes)
{
    CBattlePlan plan;
    plan.nNextId = 7;
    const std::vector<uint8_t> bytes = plan.Bytes(2048.0f);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 0), 40299);
    EXPECT_EQ(ReadMessageF32(bytes.data(), 4), 2048.0f);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 8), 0);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 12), 7);
}

TEST(BattlePlanTest, APlanReadsBackAndHalvesOnAHalfWideLandscape)
{
    const std::vector<uint8_t> bytes = TwoItemPlanBytes();
    // 12 header + items (16 + 44 + 3 x ... ) + 4: every record as laid out.
    EXPECT_EQ(bytes.size(), 12u + (12 + 44 + 2 * (44 + 72)) + (16 + 44 + 44 + 72) + 4);
    CBattlePlan plan;
    float fSaved = 0.0f;
    ASSERT_TRUE(plan.Parse(bytes, &fSaved, nullptr));
    EXPECT_EQ(fSaved, 4096.0f);
    ASSERT_EQ(plan.nItems, 2);
    EXPECT_EQ(plan.nNextId, 2);
    EXPECT_EQ(plan.pLast->pLinked, plan.pFirst);
    EXPECT_EQ(plan.pFirst->pLinked, nullptr);
    const CPlanWaypoint* w = At(*plan.pFirst, 1);
    EXPECT_STREQ(w->pLeg->szFormation, "Wedge");
    EXPECT_EQ(w->pLeg->nFireOrder, 2);
    EXPECT_EQ(w->nFireOrder, 3);
    EXPECT_EQ(w->bSpeed, 1);   // the waypoint's own flag is not kept
    EXPECT_EQ(At(*plan.pFirst, 2)->pLeg->bSpeed, 0);
    EXPECT_EQ(w->fArrival, 40.0f);
    EXPECT_EQ(w->fDeparture, 60.0f);
    EXPECT_EQ(plan.pFirst->pFirst->pLeg, nullptr);
    plan.RescaleToLandscape(fSaved, 2048.0f);
    EXPECT_EQ(At(*plan.pFirst, 2)->x, 100.0f);
    EXPECT_EQ(At(*plan.pLast, 1)->z, 1000.0f);
    // A saved width of 0 (or a factor that is not finite) changes nothing.
    plan.RescaleToLandscape(0.0f, 2048.0f);
    plan.RescaleToLandscape(1e-45f, 1e38f);
    EXPECT_EQ(At(*plan.pLast, 1)->z, 1000.0f);
}

TEST(BattlePlanTest, DamagedPlansAreRefusedWhole)
{
    const std::vector<uint8_t> good = TwoItemPlanBytes();
    // Offsets in the good file: the first item at 12, its first waypoint at 24.
    const size_t kFirstWaypoint = 24, kSecondWaypoint = 24 + 44;
    struct Case {
        const char* name;
        size_t nAt;      // where the value goes (SIZE_MAX: the file is cut by nValue bytes)
        int32_t nValue;
        bool bFloat;
        float fValue;
    };
    const Case cases[] = {
        {"cut by a byte", SIZE_MAX, 1, false, 0},
        {"cut by a leg", SIZE_MAX, 80, false, 0},
        {"a wrong magic", 0, 40298, false, 0},
        {"a huge item count", 8, 0x7FFFFFF0, false, 0},
        {"a negative item count", 8, -3, false, 0},
        {"a huge waypoint count", 20, 1 << 28, false, 0},
        {"a link flag of 2", 16, 2, false, 0},
        {"a leg on a first waypoint", kFirstWaypoint + 40, 1, false, 0},
        {"a fire order of 4", kFirstWaypoint + 36, 4, false, 0},
        {"a leg's fire order of -1", kSecondWaypoint + 44, -1, false, 0},
        {"an arrival that is no number", kSecondWaypoint + 20, 0, true, NAN},
        {"an endless position", kSecondWaypoint + 12, 0, true, INFINITY},
        {"an arrival after the departure", kSecondWaypoint + 20, 0, true, 80.0f},
        {"an endless saved width", 4, 0, true, INFINITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.nAt == SIZE_MAX) bytes.resize(bytes.size() - size_t(c.nValue));
        else if (c.bFloat) WriteMessageF32(bytes.data(), c.nAt, c.fValue);
        else WriteMessageI32(bytes.data(), c.nAt, c.nValue);
        CBattlePlan plan;
        std::string strError;
        EXPECT_FALSE(plan.Parse(bytes, nullptr, &strError));
        EXPECT_FALSE(strError.empty());
        EXPECT_EQ(plan.nItems, 0);
        EXPECT_EQ(plan.pFirst, nullptr);
    }
    // A formation name that does not end in its field.
    std::vector<uint8_t> open = good;
    std::memset(open.data() + kSecondWaypoint + 52, 'x', 64);
    CBattlePlan plan;
    EXPECT_FALSE(plan.Parse(open, nullptr, nullptr));
    // Percentages beyond 0..100 are held to it.
    std::vector<uint8_t> wide = good;
    WriteMessageF32(wide.data(), kSecondWaypoint + 24, 250.0f);
    ASSERT_TRUE(plan.Parse(wide, nullptr, nullptr));
    EXPECT_EQ(At(*plan.pFirst, 1)->fDeparture, 100.0f);
}

TEST(BattlePlanTest, ALinkToNoItemLoadsAsNoLink)
{
    std::vector<uint8_t> bytes = TwoItemPlanBytes();
    // The second item's link id follows its id and link flag.
    const size_t kSecondItem = 12 + 12 + 44 + 2 * (44 + 72);
    ASSERT_EQ(ReadMessageI32(bytes.data(), kSecondItem + 4), 1);
    WriteMessageI32(bytes.data(), kSecondItem + 8, 99);
    CBattlePlan plan;
    ASSERT_TRUE(plan.Parse(bytes, nullptr, nullptr));
    EXPECT_EQ(plan.pLast->pLinked, nullptr);
}

}  // namespace
