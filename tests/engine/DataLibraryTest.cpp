/*
 * Checks the archive that holds named data members: its checksum, name order, lookup, reading,
 * writing and the refusal of damaged input. Sound libraries come from WriteDataLibrary, while
 * RawLibrary builds images by hand where a test needs a directory that is out of order or states
 * false lengths. The files go to a TempDir and are opened by a CDataLibrary local to the test,
 * whose lookup is a binary search and therefore depends on a sorted directory.
 */
#include "DataLibrary.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Appends the value low byte first whatever the host's byte order: 1 becomes 01 00 00 00.
void Put(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// A hand-made library image: entries given as they stand in the file.
struct RawEntry {
    // Stated apart from the name so that a test can give a length the text does not have, such as
    // -5 with an empty name.
    int32_t nameLength;
    std::string name;
    uint32_t size, offset;
};
std::vector<uint8_t> RawLibrary(const char* magic, int32_t count, const std::vector<RawEntry>& entries, size_t pad)
{
    // The header is 3 magic bytes and three 32-bit words, 15 bytes in all; an entry takes 4 bytes,
    // its name and 12 more. The pad bytes at the end serve as member data.
    std::vector<uint8_t> v(magic, magic + 3);
    Put(v, 0);
    Put(v, 0);
    Put(v, uint32_t(count));
    for (const RawEntry& e : entries) {
        Put(v, uint32_t(e.nameLength));
        v.insert(v.end(), e.name.begin(), e.name.end());
        Put(v, e.size);
        Put(v, e.offset);
        Put(v, 0);
    }
    v.resize(v.size() + pad, 0xAB);
    return v;
}

} // namespace

TEST(DataLibrary, ChecksumAndNameOrder)
{
    EXPECT_EQ(ComputeLibraryChecksum("abc", 3), 0x00636261u);
    // Bytes are added column by column without carry: the fifth byte lands on the lowest column,
    // where 0xFF + 0x02 leaves 0x01, and the other columns stay 0xFF. A plain 32-bit sum would
    // give 1.
    EXPECT_EQ(ComputeLibraryChecksum("\xff\xff\xff\xff\x02", 5), 0xFFFFFF01u);
    EXPECT_LT(CompareLibraryNames("1x", "_x"), 0) << "digits before the underscore";
    EXPECT_LT(CompareLibraryNames("_x", "ax"), 0) << "the underscore before letters";
    // In ASCII 'A' (0x41) lies below '_' (0x5F) and 'a' (0x61) above it, so this order holds only
    // when names are folded to lower case, not upper.
    EXPECT_LT(CompareLibraryNames("_x", "AX"), 0) << "upper case folds to lower before comparing";
    EXPECT_EQ(CompareLibraryNames("Alpha.BMP", "alpha.bmp"), 0);
}

TEST(DataLibrary, FindsMembersWithoutRegardToCase)
{
    TempDir dir;
    const std::string path = dir.Path("t.QBL");
    std::string error;
    // The members are passed out of name order; the binary search can find both because the writer
    // sorts them.
    ASSERT_TRUE(WriteDataLibrary(path.c_str(), {{"beta.bmp", Bytes("BETA")}, {"Alpha.bmp", Bytes("alpha!")}}, &error))
        << error;
    CDataLibrary lib;
    ASSERT_EQ(lib.Open(path.c_str()), 1);
    EXPECT_GE(lib.FindEntry("ALPHA.BMP"), 0);
    EXPECT_GE(lib.FindEntry("Beta.Bmp"), 0);
    EXPECT_EQ(lib.FindEntry("gamma.bmp"), -1);
    const char* p = static_cast<const char*>(lib.ReadMember("ALPHA.BMP"));
    ASSERT_NE(p, nullptr);
    // The length is given because nothing here promises a zero after the member's last byte.
    EXPECT_EQ(std::string(p, 6), "alpha!");
    EXPECT_TRUE(lib.GetEntry(lib.FindEntry("alpha.bmp"))->VerifyChecksum(p));
    EXPECT_EQ(lib.GetMemberSize("beta.BMP"), 4);
    EXPECT_EQ(lib.GetMemberSize("none"), -1);
}

TEST(DataLibrary, EmptyLibraryOpensAndFindsNothing)
{
    TempDir dir;
    const std::string path = dir.Path("e.qbl");
    ASSERT_TRUE(WriteDataLibrary(path.c_str(), {}, nullptr));
    CDataLibrary lib;
    ASSERT_EQ(lib.Open(path.c_str()), 1);
    EXPECT_EQ(lib.GetEntryCount(), 0);
    EXPECT_EQ(lib.FindEntry("x"), -1);
    EXPECT_EQ(lib.Seek("x"), nullptr);
}

TEST(DataLibrary, OneMemberLoadedAtATime)
{
    TempDir dir;
    const std::string path = dir.Path("m.qbl");
    ASSERT_TRUE(WriteDataLibrary(path.c_str(), {{"x", Bytes("xx")}, {"y", Bytes("yyy")}}, nullptr));
    CDataLibrary lib;
    ASSERT_EQ(lib.Open(path.c_str()), 1);
    const int ix = lib.FindEntry("x");
    ASSERT_NE(lib.ReadMember("x"), nullptr);
    EXPECT_NE(lib.GetEntry(ix)->m_pData, nullptr);
    ASSERT_NE(lib.ReadMember("y"), nullptr);
    EXPECT_EQ(lib.GetEntry(ix)->m_pData, nullptr) << "reading y frees x";

    const int iy = lib.FindEntry("y");
    EXPECT_EQ(lib.Seek("missing"), nullptr);
    EXPECT_EQ(lib.GetEntry(iy)->m_pData, nullptr) << "a failed seek frees the earlier member all the same";

    // Seek gives a handle at the member; reads stop at its end.
    ASSERT_NE(lib.Seek("x"), nullptr);
    EXPECT_EQ(lib.GetCurrentSize(), 2u);
    char buf[8] = {};
    // The read asks for 8 bytes and gets 2; the zeroed buffer then ends the string after "xx".
    EXPECT_EQ(lib.ReadCurrent(buf, sizeof(buf)), 2u);
    EXPECT_EQ(std::string(buf), "xx");
}

TEST(DataLibrary, ReopeningDiscardsTheFirstDirectory)
{
    TempDir dir;
    const std::string a = dir.Path("a.qbl"), b = dir.Path("b.qbl");
    ASSERT_TRUE(WriteDataLibrary(a.c_str(), {{"one", Bytes("1")}}, nullptr));
    ASSERT_TRUE(WriteDataLibrary(b.c_str(), {{"two", Bytes("2")}}, nullptr));
    CDataLibrary lib;
    ASSERT_EQ(lib.Open(a.c_str()), 1);
    ASSERT_EQ(lib.Open(b.c_str()), 1);
    EXPECT_EQ(lib.FindEntry("one"), -1);
    EXPECT_GE(lib.FindEntry("two"), 0);
}

TEST(DataLibrary, UnsortedDirectoryMissesMembers)
{
    TempDir dir;
    // "b" then "a": the binary search for "a" looks at "b" first and goes left of it.
    std::vector<uint8_t> v = RawLibrary("QBL", 2, {{1, "b", 1, 0}, {1, "a", 1, 0}}, 4);
    dir.Write("u.qbl", v);
    CDataLibrary lib;
    // Open accepts an unsorted directory, so the disorder shows only as a failed lookup.
    ASSERT_EQ(lib.Open(dir.Path("u.qbl").c_str()), 1);
    EXPECT_EQ(lib.FindEntry("a"), -1);
}

TEST(DataLibrary, RefusesDamagedLibraries)
{
    // The sound image is 15 + 19 + 4 = 38 bytes. Keeping 9 cuts the header, and dropping the last
    // 10 leaves 28, which ends inside the single entry.
    const std::vector<uint8_t> good = RawLibrary("QBL", 1, {{3, "abc", 4, 0}}, 4);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty file", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"wrong magic", RawLibrary("QBX", 1, {{3, "abc", 4, 0}}, 4)},
        {"negative entry count", RawLibrary("QBL", -1, {}, 64)},
        {"huge entry count", RawLibrary("QBL", 0x7FFFFFFF, {{3, "abc", 4, 0}}, 4)},
        {"name length over 255", RawLibrary("QBL", 1, {{256, std::string(256, 'n'), 0, 0}}, 16)},
        {"negative name length", RawLibrary("QBL", 1, {{-5, "", 0, 0}}, 16)},
        {"directory cut short", std::vector<uint8_t>(good.begin(), good.end() - 10)},
        {"member past the end", RawLibrary("QBL", 1, {{3, "abc", 100, 0}}, 4)},
        {"offset past the end", RawLibrary("QBL", 1, {{3, "abc", 1, 0xFFFFFFF0u}}, 4)},
    };
    TempDir dir;
    {
        // Opening the undamaged image first shows that the refusals below come from the damage and
        // not from how RawLibrary lays out its bytes.
        dir.Write("good.qbl", good);
        CDataLibrary lib;
        ASSERT_EQ(lib.Open(dir.Path("good.qbl").c_str()), 1) << "the undamaged image opens";
    }
    for (const Case& c : cases) {
        dir.Write("bad.qbl", c.bytes);
        CDataLibrary lib;
        EXPECT_EQ(lib.Open(dir.Path("bad.qbl").c_str()), 0) << c.what;
        EXPECT_FALSE(lib.IsOpen()) << c.what;
        EXPECT_EQ(lib.FindEntry("abc"), -1) << c.what;
        EXPECT_EQ(lib.ReadMember("abc"), nullptr) << c.what;
        EXPECT_STRNE(GetDataLibraryError(), "") << c.what;
    }
    CDataLibrary missing;
    EXPECT_EQ(missing.Open(dir.Path("nothing.qbl").c_str()), 0);
}

TEST(DataLibrary, OpensGamePathsWithBackslashesAndAnyCase)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("Data"));
    ASSERT_TRUE(WriteDataLibrary(dir.Path("Data/data0.QBL").c_str(), {{"a", Bytes("1")}}, nullptr));
    CDataLibrary lib;
    const std::string gamePath = dir.Root() + "\\DATA\\DATA0.qbl";
    EXPECT_EQ(lib.Open(gamePath.c_str()), 1);
}

TEST(DataLibrary, OnlyRegularFilesAreRead)
{
    // A pipe (it would wait for a writer for ever) and a folder in a library's place.
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.Path("pipe.QBL").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path("folder.QBL"));
    // "PIPE.qbl" names the pipe in other letters, so the refusal must also hold when the name is
    // matched without regard to case.
    for (const char* name : {"pipe.QBL", "folder.QBL", "PIPE.qbl"}) {
        CDataLibrary lib;
        EXPECT_EQ(lib.Open(dir.Path(name).c_str()), 0) << name;
        EXPECT_EQ(OpenGameFileForReading(dir.Path(name).c_str()), nullptr) << name;
    }
}

TEST(DataLibrary, WriterRefusesBadNames)
{
    TempDir dir;
    const std::string path = dir.Path("w.qbl");
    std::string error;
    EXPECT_FALSE(WriteDataLibrary(path.c_str(), {{"A", Bytes("1")}, {"a", Bytes("2")}}, &error));
    EXPECT_FALSE(WriteDataLibrary(path.c_str(), {{std::string(256, 'x'), Bytes("1")}}, &error));
    EXPECT_FALSE(WriteDataLibrary(path.c_str(), {{"", Bytes("1")}}, &error));
    // All three refusals leave no file behind; the 255-character name below is the longest
    // accepted.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(WriteDataLibrary(path.c_str(), {{std::string(255, 'x'), Bytes("1")}}, &error));
}
