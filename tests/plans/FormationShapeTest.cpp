// Formation shapes and their slots: the prototypes, the walk along the outline that spreads
// the slots, the leader slot and rescaling.
#include "plans/Formation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

CFormation WithShapes(std::initializer_list<FormationShapeRecord> records)
{
    CFormation f;
    f.records = records;
    f.BuildShapes();
    return f;
}

FormationShapeRecord Shape(int32_t nKind, float x = 0.0f, float y = 0.0f)
{
    FormationShapeRecord r;
    r.nKind = nKind;
    r.x = x;
    r.y = y;
    return r;
}

TEST(FormationShapeTest, ThePrototypesHaveTheirPointCounts)
{
    struct Case {
        const char* pszName;
        int32_t nKind;
        size_t nPoints;
    };
    const Case cases[] = {
        {"Circle", SHAPE_CIRCLE, 360}, {"Crescent", SHAPE_CRESCENT, 180}, {"V", SHAPE_V, 102},
        {"Box", SHAPE_BOX, 204},       {"Line", SHAPE_LINE, 51},
    };
    ASSERT_EQ(GetShapePrototypes().size(), 5u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.pszName);
        const CFormationShape* p = FindPrototypeByName(c.pszName);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p, FindPrototypeByKind(c.nKind));
        EXPECT_EQ(p->points.size(), c.nPoints);
        EXPECT_EQ(GetShapePrototypes()[i].strName, c.pszName);  // Circle, Crescent, V, Box, Line
    }
    EXPECT_EQ(FindPrototypeByKind(5), nullptr);
    EXPECT_EQ(FindPrototypeByName("circle"), nullptr);
    // The circle starts at the bottom and runs through the left.
    const CFormationShape& circle = *FindPrototypeByKind(SHAPE_CIRCLE);
    EXPECT_EQ(circle.points[0].x, 0.0f);
    EXPECT_EQ(circle.points[0].y, 25.0f);
    EXPECT_NEAR(circle.points[90].x, -25.0f, 1e-5f);
    EXPECT_NEAR(circle.points[90].y, 0.0f, 1e-5f);
}

TEST(FormationShapeTest, ALineHasAPointPerUnitOfItsLongerExtent)
{
    const CFormationShape line = MakeLineShape(0.0f, 0.0f, 50.0f, 10.0f);
    ASSERT_EQ(line.points.size(), 51u);
    EXPECT_EQ(line.points.back().x, 50.0f);
    EXPECT_NEAR(line.points.back().y, 10.0f, 1e-4f);
    // A line of no length is its one point, never a division by zero.
    const CFormationShape dot = MakeLineShape(3.0f, 4.0f, 3.0f, 4.0f);
    ASSERT_EQ(dot.points.size(), 1u);
    EXPECT_EQ(dot.points[0].x, 3.0f);
}

TEST(FormationShapeTest, APlacedShapeIsScaledTurnedAndMoved)
{
    FormationShapeRecord r = Shape(SHAPE_LINE, 100.0f, 50.0f);
    r.fScaleX = 2.0f;
    r.fAngle = 90.0f;
    CFormation f = WithShapes({r});
    ASSERT_EQ(f.shapes.size(), 1u);
    // (-25, -25) scaled to (-50, -25), turned a quarter clockwise to (25, -50), then moved.
    EXPECT_NEAR(f.shapes[0].points[0].x, 125.0f, 1e-3f);
    EXPECT_NEAR(f.shapes[0].points[0].y, 0.0f, 1e-3f);
}

TEST(FormationShapeTest, SlotsAreSpreadAlongTheOutline)
{
    struct Case {
        const char* name;
        std::vector<FormationShapeRecord> shapes;
        int nUnits;
        std::vector<std::pair<float, float>> slots;   // empty: only the count is looked at
        size_t nSlots;
    };
    const Case cases[] = {
        // The first slot at the circle's first point, the others about a quarter on.
        {"a circle and 4 units", {Shape(SHAPE_CIRCLE)}, 4, {{0.0f, 25.0f}}, 4},
        {"a line and 2 units", {Shape(SHAPE_LINE)}, 2, {{-25.0f, -25.0f}, {25.0f, 25.0f}}, 2},
        // Two shapes: no slot at the start; the walk reaches the whole outline on the second
        // shape's last point, or runs off first and makes none.
        {"one unit on two lines", {Shape(SHAPE_LINE), Shape(SHAPE_LINE, 200.0f, 0.0f)}, 1, {}, 1},
        {"no units", {Shape(SHAPE_CIRCLE)}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFormation f;
        f.records = c.shapes;
        f.BuildShapes();
        f.ComputeSlots(c.nUnits);
        EXPECT_EQ(f.slots.size(), c.nSlots);
        for (size_t i = 0; i < c.slots.size() && i < f.slots.size(); ++i) {
            EXPECT_NEAR(f.slots[i].x, c.slots[i].first, 1e-4f);
            EXPECT_NEAR(f.slots[i].y, c.slots[i].second, 1e-4f);
        }
    }
}

TEST(FormationShapeTest, AShortOutlineMakesFewerSlotsThanUnits)
{
    // The circle's outline is about 157 long: for 400 units the spacing holds at 1, and the
    // walk runs off the end before every unit has a slot.
    CFormation f = WithShapes({Shape(SHAPE_CIRCLE)});
    f.ComputeSlots(400);
    EXPECT_GT(f.slots.size(), 100u);
    EXPECT_LT(f.slots.size(), 400u);
}

TEST(FormationShapeTest, TheCircleSlotsLieAQuarterApartLessAPointStep)
{
    CFormation f = WithShapes({Shape(SHAPE_CIRCLE)});
    f.ComputeSlots(4);
    ASSERT_EQ(f.slots.size(), 4u);
    const CFormationShape& s = f.shapes[0];
    // The walk from a slot recounts the segment that ends at it: the second slot lies at the
    // first point where a quarter of the length is reached, the others a point step sooner.
    const float fQuarter = s.fLength / 4.0f;
    float d = 0.0f;
    size_t i = 1;
    for (; i < s.points.size(); ++i) {
        d += std::fabs(s.points[i].x - s.points[i - 1].x) + std::fabs(s.points[i].y - s.points[i - 1].y) -
             std::min(std::fabs(s.points[i].x - s.points[i - 1].x), std::fabs(s.points[i].y - s.points[i - 1].y)) / 2;
        if (d >= fQuarter) break;
    }
    EXPECT_EQ(f.slots[1].x, s.points[i].x);
    EXPECT_EQ(f.slots[1].y, s.points[i].y);
    // With the default anchor (0, -500) the frontmost slot leads.
    ASSERT_GE(f.nLeaderSlot, 0);
    for (const FormationSlot& slot : f.slots)
        EXPECT_GE(slot.y, f.slots[size_t(f.nLeaderSlot)].y);
}

TEST(FormationShapeTest, EdgeCasesOfTheSlotsAndTheLeader)
{
    // Without shapes the slots stay as they were.
    CFormation empty;
    empty.slots.push_back({1.0f, 2.0f, {}});
    empty.ComputeSlots(4);
    EXPECT_EQ(empty.slots.size(), 1u);
    // No list empties them.
    CFormation f = WithShapes({Shape(SHAPE_CIRCLE)});
    f.ComputeSlots(4);
    f.ComputeSlots(CFormation::kNoUnits);
    EXPECT_TRUE(f.slots.empty());
    EXPECT_EQ(f.nLeaderSlot, -1);
    // An anchor 10000 or more from every slot leaves no leader slot.
    f.ComputeSlots(4);
    f.SetAnchor(0.0f, -20000.0f);
    EXPECT_EQ(f.nLeaderSlot, -1);
    f.SetAnchor(30.0f, 0.0f);
    EXPECT_GE(f.nLeaderSlot, 0);
}

TEST(FormationShapeTest, RescalingScalesShapesAndPositionsButNotForNothing)
{
    CFormation f = WithShapes({Shape(SHAPE_BOX, 10.0f, -20.0f)});
    f.Rescale(2.0f);
    EXPECT_EQ(f.shapes[0].record.x, 20.0f);
    EXPECT_EQ(f.shapes[0].record.y, -40.0f);
    EXPECT_EQ(f.shapes[0].record.fScaleX, 2.0f);
    EXPECT_EQ(f.shapes[0].points[0].x, -30.0f);   // -25 x 2 + 20
    for (float fBad : {0.0f, -1.0f, NAN, INFINITY}) {
        f.Rescale(fBad);
        EXPECT_EQ(f.shapes[0].record.x, 20.0f);
    }
}

TEST(FormationShapeTest, ARecordOfAnUnknownKindMakesNoShape)
{
    CFormation f = WithShapes({Shape(7), Shape(SHAPE_V)});
    ASSERT_EQ(f.shapes.size(), 1u);
    EXPECT_EQ(f.shapes[0].nKind, SHAPE_V);
}

TEST(FormationShapeTest, ANameIsCutTo31Characters)
{
    CFormation f;
    f.SetName("abcdefghijklmnopqrstuvwxyz0123456789");
    EXPECT_EQ(f.strName, "abcdefghijklmnopqrstuvwxyz01234");
}

}  // namespace
