// The formation files: the ".frm" layout, "formname.lst", damaged files refused whole, and
// the library loaded from the data folder.
#include "plans/FormationFiles.h"

#include "match/GameMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Appends by growing the buffer four bytes first, so that the write at size minus four lands on
// the new bytes. Calls therefore have to follow the order of the fields in the file.
void PutI32(std::vector<uint8_t>& out, int32_t n)
{
    out.resize(out.size() + 4);
    WriteMessageI32(out.data(), out.size() - 4, n);
}
void PutF32(std::vector<uint8_t>& out, float f)
{
    out.resize(out.size() + 4);
    WriteMessageF32(out.data(), out.size() - 4, f);
}

// The sample most tests start from. The header takes bytes 0 to 23, record a bytes 24 to 87 and
// record b bytes 88 to 151; the tests patch fields by these offsets, so a change here shifts what
// they check.
CFormationFile TwoShapes()
{
    CFormationFile file;
    file.fAnchorX = 5.0f;
    file.fAnchorY = -400.0f;
    file.fScale = 0.5f;
    FormationShapeRecord a, b;
    a.nKind = SHAPE_CIRCLE;
    a.x = 10.0f;
    a.fSizeFactor = 2.0f;
    b.nKind = SHAPE_LINE;
    b.y = -30.0f;
    b.fAngle = 45.0f;
    b.anSettings[0] = 3;
    b.anSettings[2] = 1;
    file.records = {a, b};
    return file;
}

TEST(FormationFileTest, TheFileIsLaidOutAsVersion2)
{
    const std::vector<uint8_t> bytes = TwoShapes().Bytes();
    ASSERT_EQ(bytes.size(), 24u + 2 * 64);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 0), 2);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 4), 0);
    EXPECT_EQ(ReadMessageF32(bytes.data(), 8), 5.0f);
    EXPECT_EQ(ReadMessageF32(bytes.data(), 12), -400.0f);
    EXPECT_EQ(ReadMessageF32(bytes.data(), 16), 0.5f);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 20), 2);
    // Skips the header and the first record. The settings lie four bytes apart from offset 44, so
    // anSettings[2] is at 44 + 2 * 4 = 52.
    const uint8_t* r = bytes.data() + 24 + 64;
    EXPECT_EQ(ReadMessageI32(r, 0), SHAPE_LINE);
    EXPECT_EQ(ReadMessageF32(r, 24), -30.0f);
    // TwoShapes never sets this field, so the 1 is the record's own default.
    EXPECT_EQ(ReadMessageF32(r, 28), 1.0f);
    EXPECT_EQ(ReadMessageF32(r, 36), 45.0f);
    EXPECT_EQ(ReadMessageI32(r, 44), 3);
    EXPECT_EQ(ReadMessageI32(r, 52), 1);
    EXPECT_EQ(ReadMessageI32(r, 56), 0);
    EXPECT_EQ(ReadMessageI32(r, 60), 0);
}

TEST(FormationFileTest, Version1AndVersion2GiveTheSameShapes)
{
    const std::vector<uint8_t> v2 = TwoShapes().Bytes();
    // The version 1 header has no scale. Bytes 0 to 15 are kept, the scale at 16 to 19 is dropped
    // and the count moves up to 16, which leaves 148 bytes instead of 152.
    std::vector<uint8_t> v1(v2.begin(), v2.begin() + 16);
    WriteMessageI32(v1.data(), 0, 1);
    v1.insert(v1.end(), v2.begin() + 20, v2.end());
    CFormationFile a, b;
    ASSERT_TRUE(a.Parse(v1, nullptr));
    ASSERT_TRUE(b.Parse(v2, nullptr));
    EXPECT_EQ(a.fScale, 1.0f);
    EXPECT_EQ(b.fScale, 0.5f);
    CFormation fa, fb;
    FillFormationFromFile(&fa, a);
    FillFormationFromFile(&fb, b);
    ASSERT_EQ(fa.shapes.size(), 2u);
    ASSERT_EQ(fb.shapes.size(), 2u);
    // The two files differ in scale, 1 against 0.5, so equal points also show that filling a
    // formation does not apply the file's scale to its outlines.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(fa.shapes[i].points.size(), fb.shapes[i].points.size());
        for (size_t k = 0; k < fa.shapes[i].points.size(); ++k) {
            EXPECT_EQ(fa.shapes[i].points[k].x, fb.shapes[i].points[k].x);
            EXPECT_EQ(fa.shapes[i].points[k].y, fb.shapes[i].points[k].y);
        }
    }
    EXPECT_EQ(fa.fAnchorY, -400.0f);
}

TEST(FormationFileTest, DamagedFilesAreRefusedWhole)
{
    const std::vector<uint8_t> good = TwoShapes().Bytes();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut inside a record", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    // Ten bytes end in the middle of the first anchor value, which takes bytes 8 to 11.
    cases.push_back({"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 10)});
    std::vector<uint8_t> huge = good;
    // This count times 64 bytes does not fit in 32 bits, so a size check done in 32-bit arithmetic
    // could wrap round and accept the file.
    WriteMessageI32(huge.data(), 20, 0x7FFFFFFF);
    cases.push_back({"a huge count", huge});
    std::vector<uint8_t> negative = good;
    WriteMessageI32(negative.data(), 20, -1);
    cases.push_back({"a negative count", negative});
    std::vector<uint8_t> nan = good;
    WriteMessageF32(nan.data(), 24 + 20, NAN);
    cases.push_back({"a position that is no number", nan});
    std::vector<uint8_t> inf = good;
    // The bad value sits in the second record, at byte 116, after a sound first one: one bad
    // record refuses them all.
    WriteMessageF32(inf.data(), 24 + 64 + 28, INFINITY);
    cases.push_back({"an endless scale", inf});
    std::vector<uint8_t> anchor = good;
    WriteMessageF32(anchor.data(), 8, NAN);
    cases.push_back({"an anchor that is no number", anchor});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFormationFile file = TwoShapes();
        // No case holds 77 in its bytes, so a parser that stored fields before it had checked
        // everything would show here.
        file.fAnchorX = 77.0f;
        std::string strError;
        EXPECT_FALSE(file.Parse(c.bytes, &strError));
        EXPECT_FALSE(strError.empty());
        EXPECT_EQ(file.fAnchorX, 77.0f);   // untouched
    }
}

TEST(FormationFileTest, OddButSoundFilesAreRead)
{
    // 0 or 1 bytes: nothing. A scale of 0 or below reads as 1. An unknown kind is kept (and
    // makes no shape). Count 0: a formation without shapes.
    CFormationFile file;
    EXPECT_TRUE(file.Parse({}, nullptr));
    EXPECT_TRUE(file.Parse({7}, nullptr));
    EXPECT_TRUE(file.records.empty());
    // NAN is forgiven only in the scale; in an anchor or a record it refuses the file.
    for (float fScale : {0.0f, -2.0f, NAN}) {
        std::vector<uint8_t> bytes = TwoShapes().Bytes();
        WriteMessageF32(bytes.data(), 16, fScale);
        ASSERT_TRUE(file.Parse(bytes, nullptr));
        EXPECT_EQ(file.fScale, 1.0f);
    }
    std::vector<uint8_t> unknown = TwoShapes().Bytes();
    WriteMessageI32(unknown.data(), 24, 9);
    ASSERT_TRUE(file.Parse(unknown, nullptr));
    CFormation f;
    FillFormationFromFile(&f, file);
    // The record stays while its shape is left out, so an index into records need not match one
    // into shapes.
    EXPECT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.shapes.size(), 1u);
    std::vector<uint8_t> none;
    PutI32(none, 2);
    PutI32(none, 0);
    PutF32(none, 0.0f);
    PutF32(none, -500.0f);
    PutF32(none, 1.0f);
    PutI32(none, 0);
    ASSERT_TRUE(file.Parse(none, nullptr));
    CFormation empty;
    FillFormationFromFile(&empty, file);
    empty.ComputeSlots(3);
    EXPECT_TRUE(empty.slots.empty());
}

TEST(FormationFileTest, TheNameListIsLaidOutAndCheckedWhole)
{
    const std::vector<uint8_t> bytes = FormationNameList::Bytes({"Wedge", "Column"});
    ASSERT_EQ(bytes.size(), 4u + 2 * 268);
    EXPECT_EQ(ReadMessageI32(bytes.data(), 0), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 4 + 268), "Column");
    // "Column" ends six bytes into its entry; its terminator and all the bytes after it are zero.
    for (size_t i = 4 + 268 + 6; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], 0);
    std::vector<std::string> names;
    ASSERT_TRUE(FormationNameList::Parse(bytes, &names, nullptr));
    EXPECT_EQ(names, (std::vector<std::string>{"Wedge", "Column"}));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"cut", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1)});
    std::vector<uint8_t> huge = bytes;
    WriteMessageI32(huge.data(), 0, 1 << 30);
    cases.push_back({"a huge count", huge});
    std::vector<uint8_t> open = bytes;
    // Fills the whole 260-byte name field of the first 268-byte entry, so the search for the end
    // of the name has to stop at the field's edge.
    std::memset(open.data() + 4, 'a', 260);
    cases.push_back({"a name that does not end", open});
    for (const char* pszBad : {"..\\x", "a/b", "c:x", "..", ""}) {
        std::vector<uint8_t> bad = FormationNameList::Bytes({"Wedge", "x"});
        // The field is cleared first so that the pasted name is terminated. The first entry stays
        // sound, yet the whole list is refused.
        std::memset(bad.data() + 4 + 268, 0, 260);
        std::memcpy(bad.data() + 4 + 268, pszBad, std::strlen(pszBad));
        cases.push_back({pszBad, bad});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unlike a formation file, which keeps its old contents when parsing fails, the name list
        // comes back empty.
        names = {"kept"};
        std::string strError;
        EXPECT_FALSE(FormationNameList::Parse(c.bytes, &names, &strError));
        EXPECT_FALSE(strError.empty());
        EXPECT_TRUE(names.empty());
    }
}

TEST(FormationFileTest, ANameIsListedOnce)
{
    // The list is shared by the whole program, so it is emptied before and after to keep names
    // from leaking between tests.
    FormationNameList::FreeAll();
    FormationNameList::AddName("Wedge");
    FormationNameList::AddName("Wedge");
    // Duplicates are found by exact case, so "wedge" is a second name, while the one holding a
    // path is dropped.
    FormationNameList::AddName("wedge");
    FormationNameList::AddName("..\\evil");
    EXPECT_EQ(FormationNameList::Names(), (std::vector<std::string>{"Wedge", "wedge"}));
    FormationNameList::FreeAll();
    EXPECT_FALSE(FormationNameList::Write());   // an empty list writes nothing
}

}  // namespace
