// The follow order a formation builds for a group: the leader first, the units matched to
// the slots by their properties and distances, one family only, and nothing for units
// without a slot.
#include "NavFixture.h"

#include "interface/ObjectIdList.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/MovementOrders.h"
#include "plans/Formation.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kShip = 0x80A05;
constexpr uint32_t kPlane = 0x10A05;

struct OrderWorld {
    NavWorld world;
    std::vector<CTestUnit*> units;

    OrderWorld() { world.Build(); }
    ~OrderWorld()
    {
        for (CTestUnit* p : units)
            g_apObjects[p->m_oi] = nullptr;
    }
    CTestUnit* Add(uint32_t dwType, float x, float z)
    {
        CTestUnit* p = world.Birth(world.AddSpec(int32_t(dwType), 30), x, z);
        g_apObjects[p->m_oi] = p;
        units.push_back(p);
        return p;
    }
};

CFormation CircleFormation()
{
    CFormation f;
    FormationShapeRecord r;
    r.nKind = SHAPE_CIRCLE;
    f.records = {r};
    f.BuildShapes();
    return f;
}

struct Entry {
    uint16_t oi;
    float dx, dz;
};

std::vector<Entry> Entries(const std::vector<uint8_t>& m)
{
    std::vector<Entry> out;
    const uint16_t n = ReadMessageU16(m.data(), 24);
    for (uint16_t i = 0; i < n; ++i)
        out.push_back({ReadMessageU16(m.data(), 26 + 2 * size_t(i)), ReadMessageF32(m.data(), 466 + 8 * size_t(i)),
                       ReadMessageF32(m.data(), 470 + 8 * size_t(i))});
    return out;
}

TEST(FormationOrderTest, FourUnitsOnACircleTheFirstLeads)
{
    OrderWorld w;
    CTestUnit* a = w.Add(kTank, 1000.0f, 1000.0f);
    CTestUnit* b = w.Add(kTank, 1100.0f, 1000.0f);
    CTestUnit* c = w.Add(kTank, 1010.0f, 1000.0f);
    CTestUnit* d = w.Add(kTank, 1040.0f, 1000.0f);
    CObjectIdList units(10);
    for (CTestUnit* p : {a, b, c, d})
        units.Add(p->m_oi);
    CFormation f = CircleFormation();
    std::vector<uint8_t> m;
    ASSERT_TRUE(f.BuildFollowOrder(units, &m));
    EXPECT_EQ(ReadMessageI32(m.data(), 0), CMD_FOLLOW_FORMATION);
    EXPECT_EQ(ReadMessageI32(m.data(), 4), 466 + 8 * 4);
    EXPECT_EQ(int32_t(m.size()), 466 + 8 * 4);
    EXPECT_EQ(ReadMessageF32(m.data(), 12), 1000.0f);   // the first unit's position
    const std::vector<Entry> e = Entries(m);
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].oi, a->m_oi);
    EXPECT_EQ(e[0].dx, 0.0f);
    EXPECT_EQ(e[0].dz, 0.0f);
    // The others by their distance from it: the nearest takes the slot nearest the leader's.
    std::vector<float> afSlotDistance;
    for (size_t i = 1; i < e.size(); ++i)
        afSlotDistance.push_back(std::fabs(e[i].dx) + std::fabs(e[i].dz) - std::min(std::fabs(e[i].dx), std::fabs(e[i].dz)) / 2);
    EXPECT_EQ(e[1].oi, c->m_oi);
    EXPECT_EQ(e[3].oi, b->m_oi);
    EXPECT_LE(afSlotDistance[0], afSlotDistance[1]);
    EXPECT_LE(afSlotDistance[1], afSlotDistance[2]);
    // The front of the formation (negative y) is the leader's forward (positive z).
    for (const Entry& x : e)
        EXPECT_LE(x.dz, 0.0f);
}

TEST(FormationOrderTest, OnlyTheFirstUnitsFamilyTakesPart)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> types;
        size_t nSent;   // 0: nothing is sent
    };
    const Case cases[] = {
        {"ground with ships", {kTank, kShip, kTank}, 2},
        {"ships with ground", {kShip, kTank, kShip}, 2},
        {"a grounded aircraft first", {kPlane, kPlane}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OrderWorld w;
        CObjectIdList units(10);
        float x = 1000.0f;
        for (uint32_t t : c.types)
            units.Add(w.Add(t, x += 30.0f, 1000.0f)->m_oi);
        CFormation f = CircleFormation();
        std::vector<uint8_t> m;
        EXPECT_EQ(f.BuildFollowOrder(units, &m), c.nSent > 0);
        if (c.nSent > 0) {
            const std::vector<Entry> e = Entries(m);
            ASSERT_EQ(e.size(), c.nSent);
            for (const Entry& x : e)
                EXPECT_EQ(g_apObjects[x.oi]->Type, c.types[0]);
        }
    }
}

TEST(FormationOrderTest, AnAirborneGroupIsOrderedAndUnitsWithoutASlotAreLeftOut)
{
    OrderWorld w;
    CObjectIdList units(10);
    for (int i = 0; i < 3; ++i) {
        CTestUnit* p = w.Add(kPlane, 1000.0f + 30.0f * float(i), 1000.0f);
        p->m_dwFlightState = 0x20000;
        units.Add(p->m_oi);
    }
    CFormation f = CircleFormation();
    std::vector<uint8_t> m;
    ASSERT_TRUE(f.BuildFollowOrder(units, &m));
    EXPECT_EQ(Entries(m).size(), 3u);

    // A formation far from its anchor has no leader slot: nobody is ordered.
    f.SetAnchor(0.0f, -50000.0f);
    f.fAnchorY = -50000.0f;
    EXPECT_FALSE(f.BuildFollowOrder(units, &m));
    // A formation without shapes makes no slots: nobody is ordered either.
    CFormation none;
    EXPECT_FALSE(none.BuildFollowOrder(units, &m));
}

TEST(FormationOrderTest, UnitsWithLowPropertiesTakeTheSlotsOfLowSettings)
{
    // The slot settings of every used slot must be set for a property to count; with weapon
    // group settings on every slot, units of group 1 (cannon) come before those of group 5.
    OrderWorld w;
    WeaponRecord aWeapons[2];
    aWeapons[0].nIndex = 0;    // group 1
    aWeapons[1].nIndex = 19;   // group 5
    CTestUnit* pFirst = nullptr;
    CObjectIdList units(10);
    for (int i = 0; i < 4; ++i) {
        CTestUnit* p = w.Add(kTank, 1000.0f + 30.0f * float(i), 1000.0f);
        UnitSpec& spec = const_cast<UnitSpec&>(*p->m_pSpec);
        spec.nWeaponCount = 1;
        spec.apWeapons[0] = &aWeapons[i % 2 == 0 ? 1 : 0];
        units.Add(p->m_oi);
        if (!pFirst) pFirst = p;
    }
    EXPECT_EQ(GetWeaponGroup(pFirst->m_pSpec), 5);
    EXPECT_EQ(GetWeaponGroup(nullptr), 6);
    CFormation f;
    FormationShapeRecord r;
    r.nKind = SHAPE_LINE;
    r.anSettings[2] = 2;
    f.records = {r};
    f.BuildShapes();
    std::vector<uint8_t> m;
    ASSERT_TRUE(f.BuildFollowOrder(units, &m));
    const std::vector<Entry> e = Entries(m);
    ASSERT_EQ(e.size(), 4u);
    // The leader slot's unit is of group 1; the group-5 units take the slots farthest away.
    EXPECT_EQ(GetWeaponGroup(g_apObjects[e[0].oi]->m_pSpec), 1);
    EXPECT_EQ(GetWeaponGroup(g_apObjects[e[3].oi]->m_pSpec), 5);
}

TEST(FormationOrderTest, APlanNamesAFormationThatIsNotThere)
{
    CFormation a, b;
    a.SetName("Wedge");
    b.SetName("Column");
    g_Formations = {&a, &b};
    EXPECT_EQ(FindFormationForOrder("Column"), &b);
    EXPECT_EQ(FindFormationForOrder("column"), &a);   // exact names only: the first instead
    EXPECT_EQ(FindFormationForOrder("Square"), &a);
    g_Formations.clear();
    EXPECT_EQ(FindFormationForOrder("Column"), nullptr);
}

}  // namespace
