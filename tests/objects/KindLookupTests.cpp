// Searches of the unit unit records and the per-player unit record index.
#include "FactoryTestWorld.h"

#include "objects/ObjectFactory.h"
#include "shell/GameText.h"

namespace {

class SpecLookup : public FactoryWorld {};

// The four records land at indexes 0 to 3, so type 0xAA01 sits at 0, 2 and 3, and the Nth search
// counts from 1: the second is 2, the fourth is -1, and so is a zeroth. Handing over s + 1 with a
// count of 1 leaves only the rifleman in view, so the tank right behind it must not be found.
TEST_F(SpecLookup, SearchesTakeTheFirstMatch)
{
    AddSpec(0, 0xAA01, "Scout");
    AddSpec(0, 0xCA01, "Rifleman");
    AddSpec(0, 0xAA01, "Tank");
    AddSpec(0, 0xAA01, "Heavy tank");
    const UnitSpec* s = g_aUnitSpecs[0];
    const int n = g_anUnitSpecCount[0];
    const struct {
        const char* what;
        int got;
        int want;
    } rows[] = {
        {"by type", FindSpecIndexByType(0xAA01, s, n), 0},
        {"missing type", FindSpecIndexByType(0x203, s, n), -1},
        {"type past the count", FindSpecIndexByType(0xAA01, s + 1, 1), -1},
        {"second of a type", FindNthSpecIndexByType(2, 0xAA01, s, n), 2},
        {"third of a type", FindNthSpecIndexByType(3, 0xAA01, s, n), 3},
        {"fourth of three", FindNthSpecIndexByType(4, 0xAA01, s, n), -1},
        {"zeroth", FindNthSpecIndexByType(0, 0xAA01, s, n), -1},
        {"name in other case", FindSpecIndexByName("TANK", s, n), 2},
        {"missing name", FindSpecIndexByName("Tan", s, n), -1},
        {"null name", FindSpecIndexByName(nullptr, s, n), -1},
        {"player's second", FindPlayerNthSpecIndexByType(0, 2, 0xAA01), 2},
        {"player out of range", FindPlayerSpecIndexByType(8, 0xAA01), -1},
    };
    // The searches already ran while the table was being filled, so this loop only compares stored
    // results.
    for (const auto& r : rows) EXPECT_EQ(r.want, r.got) << r.what;
    EXPECT_EQ(&s[1], FindSpecByType(0xCA01, s, n));
    EXPECT_EQ(nullptr, FindSpecByType(0x203, s, n));
}

// Three conditions must hold on the same record: the type, a design kind and the part. The plain
// record comes first and carries part 0x601, yet the search passes over it and returns the second
// one, whose matching part is in its third entry.
TEST_F(SpecLookup, PartSearchWantsADesignedUnitWithThePart)
{
    const int plain = AddSpec(2, 0xAA01);
    g_aUnitSpecs[2][plain].nPartCount = 1;
    g_aUnitSpecs[2][plain].aParts[0].nPartType = 0x601;  // has the part but is not designed
    const int designed = AddSpec(2, 0xAA01);
    g_aUnitSpecs[2][designed].nDesignKind = 5;
    g_aUnitSpecs[2][designed].nPartCount = 3;
    g_aUnitSpecs[2][designed].aParts[2].nPartType = 0x601;
    const int damaged = AddSpec(2, 0xA02);
    g_aUnitSpecs[2][damaged].nDesignKind = 5;
    g_aUnitSpecs[2][damaged].nPartCount = 400;  // a count past the entries reads no further
    g_aUnitSpecs[2][damaged].aParts[kMaxSpecParts - 1].nPartType = 0x602;
    const UnitSpec* s = g_aUnitSpecs[2];
    EXPECT_EQ(designed, FindSpecIndexByTypeAndPart(0xAA01, 0x601, s, g_anUnitSpecCount[2]));
    // Part 0x602 is present in the table, but only on the record of type 0xA02, so asking for it
    // with type 0xAA01 finds nothing.
    EXPECT_EQ(-1, FindSpecIndexByTypeAndPart(0xAA01, 0x602, s, g_anUnitSpecCount[2]));
    EXPECT_EQ(damaged, FindSpecIndexByTypeAndPart(0xA02, 0x602, s, g_anUnitSpecCount[2]));
}

// The index is built for two players, so player 2 gets -1 although its table holds a 0x203. Kinds
// 0 and 3 are matched by the game text, ignoring case: "STEEL WORKS" at index 4 answers for kind
// 0. An answer of 0 does not prove a match: type 0x60101 sits at index 2 but yields 0, as do kinds
// 5 and -1.
TEST_F(SpecLookup, IndexTablesAnswerPerPlayer)
{
    SetGameText(1021, "Steel works");
    SetGameText(1018, "Iron ore mine");
    AddSpecs(0, {0xAA01, 0x203, 0x60101, 0x202});
    AddSpec(0, 0x101, "STEEL WORKS");
    AddSpecs(1, {0x202, 0x203});
    AddSpec(1, 0x101, "Iron ore mine");
    AddSpecs(2, {0x203});
    BuildSpecIndex(2);
    const struct {
        const char* what;
        int got;
        int want;
    } rows[] = {
        {"repair vehicle of player 0", GetSpecIndexForType(0x203, 0), 1},
        {"repair vehicle of player 1", GetSpecIndexForType(0x203, 1), 1},
        {"truck of player 1", GetSpecIndexForType(0x202, 1), 0},
        {"type with a table but no spec", GetSpecIndexForType(0x60102, 0), -1},
        {"processing plant has no table", GetSpecIndexForType(0x60101, 0), 0},
        {"player past the count built", GetSpecIndexForType(0x203, 2), -1},
        {"kind 0 by name", GetSpecIndexForKind(0, 0), 4},
        {"kind 3 by name", GetSpecIndexForKind(3, 1), 2},
        {"kind 3 missing", GetSpecIndexForKind(3, 0), -1},
        {"kind 5", GetSpecIndexForKind(5, 0), 0},
        {"kind -1", GetSpecIndexForKind(-1, 0), 0},
    };
    for (const auto& r : rows) EXPECT_EQ(r.want, r.got) << r.what;
    // The unit records stay in place and only the index is emptied, so the query that gave 1 above
    // now gives -1.
    ResetSpecIndex();
    EXPECT_EQ(-1, GetSpecIndexForType(0x203, 0));
}

TEST_F(SpecLookup, NearestObjectOfSpecMeasuresInAllThreeAxes)
{
    AddSpecs(3, {0x203, 0xAA01});
    const Vec3 origin;
    EXPECT_EQ(kNoObject, FindNearestObjectOfSpec(3, &origin, 0));
    const Vec3 at[] = {Vec3(100.0f, 0.0f, 0.0f), Vec3(-30.0f, 0.0f, 40.0f), Vec3(0.0f, 50.0f, 0.0f)};
    uint16_t ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = GetNextObjectId(3);
        ObjectBirthMessage m = MakeBirthMessage(ids[i], 3, 0, at[i], 0.0f);
        ASSERT_NE(nullptr, BirthObject(&m));
    }
    // This object stands exactly at the origin, nearer than the other three, but belongs to record
    // 1. The search for record 0 has to ignore it.
    ObjectBirthMessage other = MakeBirthMessage(GetNextObjectId(3), 3, 1, Vec3(), 0.0f);
    ASSERT_NE(nullptr, BirthObject(&other));
    const uint16_t oi = FindNearestObjectOfSpec(3, &origin, 0);
    EXPECT_TRUE(oi == ids[1] || oi == ids[2]);  // both lie 50 away
    // From here the first object is 10 away and the other two more than 100, so the answer changes
    // with the point asked about.
    const Vec3 near(90.0f, 0.0f, 0.0f);
    EXPECT_EQ(ids[0], FindNearestObjectOfSpec(3, &near, 0));
    EXPECT_EQ(kNoObject, FindNearestObjectOfSpec(4, &near, 0));
}

} // namespace
