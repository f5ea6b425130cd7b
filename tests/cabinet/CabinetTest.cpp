/*
 * Exercises the cabinet builder and reader against each other, and the reader against cabinets
 * that BuildCabinet did not write. Content supplies repeatable bytes, BuildCabinet packs them, and
 * CCabinetReader opens the result and expands it to memory or into a folder. Other cabinets are
 * laid out byte by byte or damaged at fixed offsets, to reach checks that a well-formed one does
 * not trigger. Files live in a TempDir whose "out" folder starts empty, so listing it shows
 * whether a failed operation left something behind.
 */
#include "win/cabinet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A folder for one test, removed with its contents when the object goes out of scope. Cabinets and
// sources normally go directly into it and expanded files into "out", which keeps OutEntries free
// of the test's own input.
struct TempDir {
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "kvcabtest-XXXXXX").string();
        // mkdtemp writes the generated name over the X characters, so it needs a mutable buffer
        // and not a constant.
        path = ::mkdtemp(pattern.data());
        fs::create_directories(path / "out");
    }
    ~TempDir()
    {
        // The overload taking an error_code reports a failed removal there and does not throw,
        // which matters in a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    std::string Out() const { return (path / "out").string(); }
    std::vector<std::string> OutEntries() const
    {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(path / "out")) names.push_back(e.path().filename().string());
        return names;
    }
};

void WriteFile(const std::string& path, const Bytes& bytes)
{
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed by the time the function returns. Existing content is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes ReadFile(const std::string& path)
{
    // A file that cannot be opened reads as no bytes, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Cabinet fields are little-endian. These helpers work byte by byte, so neither the alignment of
// the field nor the byte order of the host matters. They do no range check: the caller must keep
// the whole field inside the vector.
uint16_t Get16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
void Put16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Text that compresses well, or bytes that do not compress at all.
Bytes Content(size_t size, bool random)
{
    Bytes b(size);
    // A fixed seed makes the bytes depend on size and kind alone, so tests can call Content again
    // and compare without keeping the first copy.
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        // Random bytes come from the top of the generator's state, because the low bits of such a
        // generator repeat quickly. The text walks the 44 characters in steps of 7, which shares
        // no factor with 44 and so reaches every one of them; i / 1000 shifts the walk by one
        // place every 1000 bytes.
        b[i] = random ? uint8_t(x >> 24) : uint8_t("the quick brown fox jumps over the lazy dog "[(i * 7 + i / 1000) % 44]);
    }
    return b;
}

// A cabinet whose one folder is stored uncompressed in one block, with the files' bytes
// one after the other and no checksum, written field by field.
Bytes StoredCabinet(const std::vector<std::pair<std::string, Bytes>>& files)
{
    // Names are written as given, with no check, so that a test can store one that BuildCabinet
    // would refuse.
    Bytes head(36, 0), table, data;
    uint32_t offset = 0;
    for (auto& [name, bytes] : files) {
        size_t at = table.size();
        table.resize(at + 16, 0);
        Put32(table, at, uint32_t(bytes.size()));
        // Files are addressed by their offset in the folder's expanded data, so each one starts
        // where the sizes before it add up to.
        Put32(table, at + 4, offset);
        table.insert(table.end(), name.begin(), name.end());
        table.push_back(0);
        data.insert(data.end(), bytes.begin(), bytes.end());
        offset += uint32_t(bytes.size());
    }
    // Header, one folder entry and the file table come before the data. For "fine.txt" with one
    // byte the table takes 16 + 8 + 1 = 25 bytes, so the block starts at 69 and the cabinet is 69
    // + 8 + 1 = 78 bytes long.
    size_t coffData = 36 + 8 + table.size();
    std::memcpy(head.data(), "MSCF", 4);
    Put32(head, 8, uint32_t(coffData + 8 + data.size()));
    // The file table starts right after the 36-byte header and the 8-byte folder entry.
    Put32(head, 16, 44);
    head[24] = 3;
    head[25] = 1;
    Put16(head, 26, 1);
    Put16(head, 28, uint16_t(files.size()));
    Bytes folder(8, 0);
    Put32(folder, 0, uint32_t(coffData));
    Put16(folder, 4, 1);
    // The checksum field stays zero, which the reader takes as no checksum. Packed and expanded
    // size are equal because the block is stored. Both are 16-bit fields and there is one block,
    // so the files together have to stay small.
    Bytes block(8, 0);
    Put16(block, 4, uint16_t(data.size()));
    Put16(block, 6, uint16_t(data.size()));
    Bytes all = head;
    for (const Bytes* part : {&folder, &table, &block, &data}) all.insert(all.end(), part->begin(), part->end());
    return all;
}

} // namespace

TEST(Cabinet, ChecksumTakesTheLeftoverBytesHighestFirst)
{
    const uint8_t three[] = {1, 2, 3};
    EXPECT_EQ(cab::BlockChecksum(three, 3, 0), 0x010203u);
    const uint8_t seven[] = {1, 2, 3, 4, 5, 6, 7};
    // Whole groups of four are read lowest byte first, giving 0x04030201, while the three left
    // over are read highest first, giving 0x050607. Both are XORed into the starting value.
    EXPECT_EQ(cab::BlockChecksum(seven, 7, 0xF0000000u), 0xF0000000u ^ 0x04030201u ^ 0x050607u);
}

TEST(Cabinet, PlainFileNames)
{
    // Dots are refused only when they make up the whole name "." or "..", so "..a" and "a..b"
    // pass.
    for (const char* good : {"a.bmp", "anim.qdl", "..a", "a..b", "name with spaces.txt"})
        EXPECT_TRUE(cab::IsPlainFileName(good)) << good;
    // Both kinds of slash and the drive colon are refused on any host, and so are an empty name
    // and a control character such as the tab.
    for (const char* bad : {"", ".", "..", "../a", "..\\a", "a/b", "a\\b", "/etc/passwd", "C:a", "c:\\a", "a\tb"})
        EXPECT_FALSE(cab::IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(cab::IsPlainFileName(std::string(256, 'a')));
}

TEST(Cabinet, BuildAndExtractRoundTrips)
{
    struct Case {
        size_t size;
        bool random;
        uint16_t type;
    };
    // The sizes sit around the 32768-byte block limit: just below, exactly on and just above it,
    // plus empty input and several blocks. Random content covers blocks that deflate cannot
    // shrink.
    const Case cases[] = {
        {0, false, cab::kCompressMsZip},      {1, false, cab::kCompressMsZip},
        {1000, false, cab::kCompressMsZip},   {32767, true, cab::kCompressMsZip},
        {32768, false, cab::kCompressMsZip},  {32768, true, cab::kCompressMsZip},
        {32769, false, cab::kCompressMsZip},  {70000, true, cab::kCompressMsZip},
        {400000, false, cab::kCompressMsZip}, {300001, true, cab::kCompressMsZip},
        {0, false, cab::kCompressNone},       {70000, true, cab::kCompressNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.random ? " random" : " text") << " type " << c.type);
        TempDir dir;
        Bytes content = Content(c.size, c.random);
        WriteFile(dir.File("source.bin"), content);
        cab::CabinetBuildParams params;
        params.typeCompress = c.type;
        params.setId = 0x3039;
        params.iCabinet = 1;
        std::string error;
        ASSERT_TRUE(cab::BuildCabinet(dir.File("x.cab").c_str(), dir.File("source.bin").c_str(), "data.bin", params, &error)) << error;
        // Without reserved areas the folder entry starts at 36 and its block count is at 40. The
        // count rounds up: 0 bytes give 0 blocks, 32768 give 1, 32769 give 2 and 70000 give 3.
        Bytes cabinet = ReadFile(dir.File("x.cab"));
        // One folder of blocks of at most 32 KiB each; text packs well.
        EXPECT_EQ(Get16(cabinet, 40), (c.size + 32767) / 32768);
        // Very short texts are left out because the headers alone outweigh them.
        if (!c.random && c.size >= 1000) {
            EXPECT_LT(cabinet.size(), c.size / 4);
        }

        cab::CCabinetReader reader;
        ASSERT_TRUE(reader.Open(dir.File("x.cab").c_str())) << reader.LastError();
        ASSERT_EQ(reader.Files().size(), 1u);
        EXPECT_EQ(reader.Files()[0].strName, "data.bin");
        EXPECT_EQ(reader.Files()[0].cbFile, c.size);
        EXPECT_EQ(reader.Files()[0].attribs, cab::kAttrArchive);
        EXPECT_EQ(reader.SetId(), 0x3039);
        EXPECT_EQ(reader.CabinetIndex(), 1);
        Bytes expanded;
        ASSERT_TRUE(reader.ExtractToMemory(0, &expanded)) << reader.LastError();
        EXPECT_TRUE(expanded == content);
        std::string path;
        ASSERT_TRUE(reader.ExtractToFolder(0, dir.Out().c_str(), &path)) << reader.LastError();
        EXPECT_EQ(path, dir.Out() + "/data.bin");
        EXPECT_TRUE(ReadFile(path) == content);
        // The exact list also shows that extraction leaves no temporary file next to the result.
        EXPECT_EQ(dir.OutEntries(), std::vector<std::string>{"data.bin"});
    }
}

TEST(Cabinet, ReservedAreasAreSkipped)
{
    TempDir dir;
    Bytes content = Content(50000, false);
    WriteFile(dir.File("source.bin"), content);
    cab::CabinetBuildParams params;
    // Each area shifts everything behind it, and the odd sizes 3 and 5 leave later fields
    // unaligned. 50000 bytes need two blocks, so the per-block area has to be skipped more than
    // once.
    params.cbReserveHeader = 20;
    params.cbReserveFolder = 3;
    params.cbReserveData = 5;
    ASSERT_TRUE(cab::BuildCabinet(dir.File("x.cab").c_str(), dir.File("source.bin").c_str(), "r.bin", params));
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open(dir.File("x.cab").c_str())) << reader.LastError();
    Bytes expanded;
    ASSERT_TRUE(reader.ExtractToMemory(0, &expanded)) << reader.LastError();
    EXPECT_TRUE(expanded == content);
}

// Made by hand from the format: one uncompressed folder of two blocks (the first with its
// checksum, the second with none) and three files, one spanning both blocks.
TEST(Cabinet, HandMadeUncompressedCabinet)
{
    // The first block's checksum can be followed by hand: "Hell" is 0x6C6C6548, the left-over "o"
    // is 0x6F and the two sizes read as 0x00050005. XORed together they make 0x6C696522, stored
    // lowest byte first.
    const Bytes fixture = {
        'M', 'S', 'C', 'F', 0, 0, 0, 0,   // signature, reserved
        150, 0, 0, 0, 0, 0, 0, 0,         // cabinet size, reserved
        44, 0, 0, 0, 0, 0, 0, 0,          // offset of the files, reserved
        3, 1, 1, 0, 3, 0, 0, 0,           // version 1.3, one folder, three files, no flags
        0x39, 0x30, 0, 0,                 // set id, cabinet number
        119, 0, 0, 0, 2, 0, 0, 0,         // folder: first block at 119, two blocks, stored
        5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x5A, 0, 0, 0x20, 0, 'h', 'e', 'l', 'l', 'o', '.', 't', 'x', 't', 0,
        10, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0x21, 0x5A, 0, 0, 0x20, 0, 'r', 'e', 's', 't', '.', 't', 'x', 't', 0,
        15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21, 0x5A, 0, 0, 0x20, 0, 'a', 'l', 'l', '.', 't', 'x', 't', 0,
        0x22, 0x65, 0x69, 0x6C, 5, 0, 5, 0, 'H', 'e', 'l', 'l', 'o',
        0, 0, 0, 0, 10, 0, 10, 0, ',', ' ', 'c', 'a', 'b', 'i', 'n', 'e', 't', '!',
    };
    ASSERT_EQ(fixture.size(), 150u);
    TempDir dir;
    WriteFile(dir.File("hand.cab"), fixture);
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open(dir.File("hand.cab").c_str())) << reader.LastError();
    ASSERT_EQ(reader.Files().size(), 3u);
    EXPECT_EQ(reader.Files()[2].strName, "all.txt");
    EXPECT_EQ(reader.Files()[0].date, 0x5A21);
    // Files may overlap: the third starts at offset 0 and is 15 bytes long, so it covers the 5
    // bytes of the first block and the 10 of the second.
    const char* expected[] = {"Hello", ", cabinet!", "Hello, cabinet!"};
    for (size_t i = 0; i < 3; ++i) {
        std::string path;
        ASSERT_TRUE(reader.ExtractToFolder(i, dir.Out().c_str(), &path)) << reader.LastError();
        Bytes got = ReadFile(path);
        EXPECT_EQ(std::string(got.begin(), got.end()), expected[i]);
    }
    // The checksum is checked: one byte of the first block changed is refused.
    Bytes damaged = fixture;
    // The first block starts at 119 and its data 8 bytes later at 127, so 131 is the final "o" of
    // "Hello".
    damaged[131] = 'O';
    // Opening succeeds because checksums are compared when a block is expanded, not when the
    // tables are read. The same reader is reused, and the new cabinet takes the place of the
    // earlier one.
    ASSERT_TRUE(reader.OpenMemory(damaged.data(), damaged.size()));
    Bytes bytes;
    EXPECT_FALSE(reader.ExtractToMemory(0, &bytes));
    EXPECT_TRUE(reader.ExtractToMemory(1, &bytes)); // lies in the unchecked block only
}

// A cabinet made by another writer of the format: 100000 bytes of text in four MSZIP
// blocks with checksums.
TEST(Cabinet, ReadsACabinetOfAnotherWriter)
{
    // The variable names the folder with the test data; without it the test fails and is not
    // skipped.
    const char* data = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open((std::string(data) + "/cabinet/fixtures/mszip-100000.cab").c_str())) << reader.LastError();
    ASSERT_EQ(reader.Files().size(), 1u);
    EXPECT_EQ(reader.Files()[0].strName, "mszip.bin");
    Bytes expanded;
    ASSERT_TRUE(reader.ExtractToMemory(0, &expanded)) << reader.LastError();
    // The stored cabinet was made from this same text, so changing the formula in Content breaks
    // this comparison even if the reader is right.
    EXPECT_TRUE(expanded == Content(100000, false));
}

TEST(Cabinet, DamagedCabinetsAreRefusedAndLeaveNoFile)
{
    TempDir dir;
    WriteFile(dir.File("source.bin"), Content(70000, false));
    cab::CabinetBuildParams params;
    ASSERT_TRUE(cab::BuildCabinet(dir.File("good.cab").c_str(), dir.File("source.bin").c_str(), "data.bin", params));
    // The damage below uses fixed offsets, which hold for this file name and for a build without
    // reserved areas. The check that follows finds the first byte of the MSZIP signature "CK" at
    // 77 and stops the test if the layout has moved.
    const Bytes good = ReadFile(dir.File("good.cab"));
    // Header 0-35, folder 36-43, file 44-68 (name at 60), first block at 69 (data at 77).
    ASSERT_EQ(good[77], 'C');

    struct Damage {
        const char* what;
        // A plain function pointer is enough because none of the lambdas captures anything.
        Bytes (*make)(const Bytes& good);
    };
    // Offsets used below: 8 cabinet size, 16 file table, 26 and 28 folder and file counts, 30
    // flags, 36 first block, 40 block count, 42 compression, 44 file size, 48 file offset, 52
    // folder index, 69 checksum, 73 and 75 packed and expanded block size. Where 69 is zeroed the
    // checksum is switched off, so the damage has to be caught by a later check. Where the cabinet
    // is cut inside the name, the size field is corrected too, so that a wrong size is not the
    // reason for refusal.
    const Damage cases[] = {
        {"empty", [](const Bytes&) { return Bytes(); }},
        {"bad magic", [](const Bytes& g) { Bytes b = g; b[0] = 'X'; return b; }},
        {"truncated header", [](const Bytes& g) { return Bytes(g.begin(), g.begin() + 20); }},
        {"truncated file table", [](const Bytes& g) { Bytes b(g.begin(), g.begin() + 64); Put32(b, 8, 64); return b; }},
        {"truncated data", [](const Bytes& g) { return Bytes(g.begin(), g.end() - 100); }},
        {"size larger than the file", [](const Bytes& g) { Bytes b = g; Put32(b, 8, uint32_t(g.size() + 1)); return b; }},
        {"size cutting the data", [](const Bytes& g) { Bytes b = g; Put32(b, 8, uint32_t(g.size() - 1)); return b; }},
        {"unknown version", [](const Bytes& g) { Bytes b = g; b[25] = 2; return b; }},
        {"files past the end", [](const Bytes& g) { Bytes b = g; Put32(b, 16, 0xFFFFFFF0u); return b; }},
        {"more folders than written", [](const Bytes& g) { Bytes b = g; Put16(b, 26, 200); return b; }},
        {"more files than written", [](const Bytes& g) { Bytes b = g; Put16(b, 28, 5000); return b; }},
        {"reserve past the end", [](const Bytes& g) { Bytes b = g; Put16(b, 30, 4); Put16(b, 36, 0xFFFF); return b; }},
        {"data offset past the end", [](const Bytes& g) { Bytes b = g; Put32(b, 36, 0xFFFFFFFFu); return b; }},
        {"more blocks than written", [](const Bytes& g) { Bytes b = g; Put16(b, 40, 9); return b; }},
        {"unsupported compression", [](const Bytes& g) { Bytes b = g; Put16(b, 42, 3); return b; }},
        {"file larger than its folder", [](const Bytes& g) { Bytes b = g; Put32(b, 44, 70001); return b; }},
        {"file offset past its folder", [](const Bytes& g) { Bytes b = g; Put32(b, 48, 0xFFFFFFF0u); return b; }},
        {"folder that does not exist", [](const Bytes& g) { Bytes b = g; Put16(b, 52, 1); return b; }},
        {"file continued from another cabinet", [](const Bytes& g) { Bytes b = g; Put16(b, 52, 0xFFFD); return b; }},
        {"name without its end", [](const Bytes& g) { Bytes b(g.begin(), g.begin() + 65); Put32(b, 8, 65); return b; }},
        {"bad checksum", [](const Bytes& g) { Bytes b = g; b[80] ^= 1; return b; }},
        {"block longer than written", [](const Bytes& g) { Bytes b = g; Put16(b, 73, uint16_t(Get16(g, 73) + 1)); return b; }},
        {"block expanding past 32 KiB", [](const Bytes& g) { Bytes b = g; Put16(b, 75, 40000); return b; }},
        {"block lying about its size", [](const Bytes& g) { Bytes b = g; Put16(b, 75, 32000); Put32(b, 69, 0); return b; }},
        {"empty block", [](const Bytes& g) { Bytes b = g; Put16(b, 75, 0); Put32(b, 69, 0); return b; }},
        {"no MSZIP signature", [](const Bytes& g) { Bytes b = g; b[77] = 'X'; Put32(b, 69, 0); return b; }},
        {"bad deflate data", [](const Bytes& g) {
             Bytes b = g;
             // Starts behind the two signature bytes at 77 and 78, so the signature still matches
             // and the inflater itself has to reject the data.
             for (size_t i = 79; i < 120; ++i) b[i] = 0xFF;
             Put32(b, 69, 0);
             return b;
         }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes bytes = d.make(good);
        WriteFile(dir.File("bad.cab"), bytes);
        cab::CCabinetReader reader;
        // Shows that a refused extraction does not touch the caller's path.
        std::string path = "unchanged";
        Bytes expanded;
        // Damage to the tables may already be refused by Open, while damage to a block shows up
        // only on extraction. Either is accepted, as long as no content and no file come out.
        if (reader.Open(dir.File("bad.cab").c_str()) && reader.Files().size() == 1) {
            EXPECT_FALSE(reader.ExtractToFolder(0, dir.Out().c_str(), &path));
            EXPECT_FALSE(reader.ExtractToMemory(0, &expanded));
            EXPECT_FALSE(reader.LastError().empty());
        }
        EXPECT_EQ(path, "unchanged");
        EXPECT_TRUE(dir.OutEntries().empty());
        cab::CCabinetReader memory;
        // The same bytes go through the in-memory route, which has to refuse them as well.
        if (memory.OpenMemory(bytes.data(), bytes.size())) {
            for (size_t i = 0; i < memory.Files().size(); ++i) {
                EXPECT_FALSE(memory.ExtractToMemory(i, &expanded));
            }
        }
    }
}

TEST(Cabinet, StoredNamesMustBePlainFileNames)
{
    TempDir dir;
    const char* names[] = {"../escaped.txt", "..", ".", "", "/tmp/escaped.txt", "sub/escaped.txt",
                           "..\\escaped.txt", "C:escaped.txt", "c:\\escaped.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        WriteFile(dir.File("names.cab"), StoredCabinet({{name, Bytes{'x'}}}));
        cab::CCabinetReader reader;
        // Opening has to succeed, because the name is checked only when a file is about to be
        // created from it.
        ASSERT_TRUE(reader.Open(dir.File("names.cab").c_str())) << reader.LastError();
        std::string path;
        EXPECT_FALSE(reader.ExtractToFolder(0, dir.Out().c_str(), &path));
        EXPECT_TRUE(dir.OutEntries().empty());
        // From "out", the name "../escaped.txt" would land here, one level up, where OutEntries
        // does not look.
        EXPECT_FALSE(fs::exists(dir.path / "escaped.txt"));
    }
    // The same cabinet with a plain name expands.
    WriteFile(dir.File("names.cab"), StoredCabinet({{"fine.txt", Bytes{'x'}}}));
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open(dir.File("names.cab").c_str()));
    std::string path;
    EXPECT_TRUE(reader.ExtractToFolder(0, dir.Out().c_str(), &path)) << reader.LastError();
}

TEST(Cabinet, ExtractingReplacesAFileAndKeepsToItsLimit)
{
    TempDir dir;
    // Ten bytes of "o" under the name the cabinet also uses, so it is easy to tell whether the old
    // file was kept or replaced.
    WriteFile(dir.File("out/data.bin"), Bytes(10, 'o'));
    WriteFile(dir.File("source.bin"), Content(5000, false));
    cab::CabinetBuildParams params;
    ASSERT_TRUE(cab::BuildCabinet(dir.File("x.cab").c_str(), dir.File("source.bin").c_str(), "data.bin", params));
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open(dir.File("x.cab").c_str()));
    std::string path;
    // Too large for the caller: the old file stays as it was.
    EXPECT_FALSE(reader.ExtractToFolder(0, dir.Out().c_str(), &path, 4999));
    EXPECT_TRUE(ReadFile(dir.File("out/data.bin")) == Bytes(10, 'o'));
    // Neither a target folder that does not exist nor an index past the only file may disturb what
    // is already in "out".
    EXPECT_FALSE(reader.ExtractToFolder(0, dir.File("missing").c_str(), &path));
    EXPECT_FALSE(reader.ExtractToFolder(1, dir.Out().c_str(), &path));
    EXPECT_EQ(dir.OutEntries(), std::vector<std::string>{"data.bin"});
    // The limit is inclusive: 5000 bytes pass with a limit of 5000, while 4999 was refused above.
    ASSERT_TRUE(reader.ExtractToFolder(0, dir.Out().c_str(), &path, 5000));
    EXPECT_TRUE(ReadFile(path) == Content(5000, false));
    EXPECT_EQ(dir.OutEntries(), std::vector<std::string>{"data.bin"});
}

TEST(Cabinet, FailedBuildsLeaveNoCabinet)
{
    TempDir dir;
    WriteFile(dir.File("source.bin"), Content(100000, true));
    cab::CabinetBuildParams params;
    std::string error;
    // The cabinets are aimed at "out" so that a partly written one would be listed at the end. The
    // first three calls fail on a stored name with a path in it, a missing source and a source
    // that is a folder.
    EXPECT_FALSE(cab::BuildCabinet(dir.File("out/x.cab").c_str(), dir.File("source.bin").c_str(), "../x.bin", params, &error));
    EXPECT_FALSE(cab::BuildCabinet(dir.File("out/x.cab").c_str(), dir.File("missing.bin").c_str(), "x.bin", params, &error));
    EXPECT_FALSE(cab::BuildCabinet(dir.File("out/x.cab").c_str(), dir.Out().c_str(), "x.bin", params, &error));
    // Random bytes hardly shrink, so 100000 of them cannot fit in 50000. This failure depends on
    // the packed size, not on a bad argument.
    params.cbMaxCabinet = 50000;
    EXPECT_FALSE(cab::BuildCabinet(dir.File("out/x.cab").c_str(), dir.File("source.bin").c_str(), "x.bin", params, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(dir.OutEntries().empty());
}
