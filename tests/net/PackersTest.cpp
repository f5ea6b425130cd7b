// The own packer's bytes, its unpacker against damaged blocks, the choice between the own
// packer and a cabinet, and round trips of both.
#include "lobby/Packers.h"

#include "FileContents.h"
#include "ScratchFolder.h"
#include "win/cabinet.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The packed form can be longer than the input (the single byte 0x07 becomes 0x80 0x07), so the
// buffer needs slack beyond the input's size. PackBuffer returns the count it wrote, and the
// vector is cut to it.
Bytes Packed(const Bytes& input)
{
    Bytes out(input.size() + kPackSlackBytes);
    out.resize(PackBuffer(input.data(), out.data(), uint32_t(input.size())));
    return out;
}

// The unpacked size is not known beforehand, so the buffer takes the most an own block may unpack
// to, 65,536 bytes, and is then cut to the returned count. A refused block and an empty one both
// return 0 and look alike here.
Bytes Unpacked(const Bytes& packed)
{
    Bytes out(kPackWorkBytes);
    out.resize(UnpackBuffer(packed.data(), out.data(), uint32_t(packed.size())));
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The standard fixes mt19937's sequence for a seed, so a case gets the same bytes in every run.
// The low 8 bits of each number are kept.
Bytes RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b) x = uint8_t(rng());
    return b;
}

// Lines of a record list, as a resynchronisation file or a lobby record list looks.
Bytes Repetitive(size_t n)
{
    Bytes b;
    for (uint32_t i = 0; b.size() < n; ++i) {
        std::string line = "object " + std::to_string(i % 97) + " at " + std::to_string((i * 37) % 1000) + "\n";
        b.insert(b.end(), line.begin(), line.end());
    }
    // Cuts the last line wherever n falls, because the cases at 512 and 513 bytes need the exact
    // length.
    b.resize(n);
    return b;
}

// Lists the entries directly in the temporary folder whose names start with "kvpack", so that a
// test can show that packing left nothing behind. GetTempPathA gives a Windows path, which must be
// mapped to the host's before the iterator can use it; without a path or a mapping the list is
// empty too.
std::vector<std::string> PackerFoldersLeft()
{
    char temp[4096];
    DWORD cch = GetTempPathA(sizeof temp, temp);
    std::string host;
    std::vector<std::string> left;
    if (cch == 0 || !PlatformMapPath(temp, &host)) return left;
    for (auto& entry : std::filesystem::directory_iterator(host))
        if (entry.path().filename().string().rfind("kvpack", 0) == 0) left.push_back(entry.path().string());
    return left;
}

// The first byte tells the form, 0x80 for stored and 0x40 for packed. A packed block goes on with
// a two-byte control word, whose bits from the highest down describe the next sixteen items: 0 for
// a literal, 1 for a match or a run. In 0x40 0x00 the second item is a match, in 0x10 0x00 the
// fourth.
TEST(OwnPacker, PacksTheKnownVectors)
{
    const uint8_t b = 0x5A;
    // A match is a 12-bit distance and four bits of length less 3: 0x00 0x33 is distance 3 and
    // length 3 + 3 = 6. Distance 0 marks a run, with the count less 16 in the next 12 bits and
    // then the byte: 0x00 0x0F 0xEF gives 0xFEF = 4,079, so 4,095 bytes.
    struct Case {
        const char* what;
        Bytes input;
        Bytes packed;
    } cases[] = {
        {"empty: the stored form", {}, {0x80}},
        {"16 equal bytes: one run", Bytes(16, b), {0x40, 0x80, 0x00, 0x00, 0x00, 0x00, b}},
        {"15 equal bytes: a literal and a match of distance 1, length 14", Bytes(15, b),
         {0x40, 0x40, 0x00, b, 0x00, 0x1B}},
        {"abcabcabc: three literals and a match of distance 3, length 6", Text("abcabcabc"),
         {0x40, 0x10, 0x00, 'a', 'b', 'c', 0x00, 0x33}},
        {"one byte: longer packed, so stored", {0x07}, {0x80, 0x07}},
        {"a run of 4,095 bytes and a literal", Bytes(4096, b), {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, b, b}},
    };
    // Each direction is held against the written bytes on its own. A round trip alone would not
    // notice a mistake that the packer and the unpacker share.
    for (const Case& c : cases) {
        EXPECT_EQ(Packed(c.input), c.packed) << c.what;
        EXPECT_EQ(Unpacked(c.packed), c.input) << c.what;
    }
}

// Zeros would pack to a small fraction of their size, so a block of n + 1 bytes shows that the
// length alone decides here, not a comparison of the two forms.
TEST(OwnPacker, StoresInputsOf32768BytesOrMore)
{
    for (size_t n : {size_t(32768), size_t(40000), size_t(kOwnMaxInput)}) {
        const Bytes input(n, 0);
        const Bytes packed = Packed(input);
        ASSERT_EQ(packed.size(), n + 1) << n;
        EXPECT_EQ(packed[0], kOwnStored);
        EXPECT_EQ(Unpacked(packed), input) << n;
    }
    // Just below the limit the same bytes are packed.
    EXPECT_EQ(Packed(Bytes(32767, 0))[0], kOwnPacked);
}

// The unpacker takes a new control word once the sixteen bits of the last are used up, so the word
// has to stand exactly there. Here 0x80 0x00 marks the run as the first item of the second group.
TEST(OwnPacker, WritesTheNextControlWordBeforeTheSeventeenthItem)
{
    // Sixteen literals, then a run: the second control word stands between them.
    Bytes input = Text("ABCDEFGHIJKLMNOP");
    input.insert(input.end(), 16, 'z');
    Bytes expected = {0x40, 0x00, 0x00};
    expected.insert(expected.end(), input.begin(), input.begin() + 16);
    expected.insert(expected.end(), {0x80, 0x00, 0x00, 0x00, 0x00, 'z'});
    EXPECT_EQ(Packed(input), expected);
    EXPECT_EQ(Unpacked(expected), input);
}

// The match reads bytes that it has itself just written: 0x00 0x1F is distance 1 and length 15 + 3
// = 18, while only one byte of output exists when it starts. A block copy of the source would not
// repeat it.
TEST(OwnUnpacker, CopiesAnOverlappingMatchByteByByte)
{
    // A literal and a match of distance 1, length 18: the last byte repeated.
    EXPECT_EQ(Unpacked({0x40, 0x40, 0x00, 'q', 0x00, 0x1F}), Bytes(19, 'q'));
    // Distance 2 over "ab": "abababab".
    EXPECT_EQ(Unpacked({0x40, 0x20, 0x00, 'a', 'b', 0x00, 0x23}), Text("abababab"));
}

TEST(OwnUnpacker, RefusesDamagedBlocks)
{
    // Sixteen runs of 4,111 bytes: the sixteenth would pass 65,536 bytes.
    Bytes flood = {0x40, 0xFF, 0xFF};
    // The control word 0xFF 0xFF marks sixteen encoded items. Each is a run of 0xFFF + 16 = 4,111
    // bytes, so fifteen give 61,665 and the sixteenth would reach 65,776.
    for (int i = 0; i < 16; ++i) flood.insert(flood.end(), {0x00, 0x0F, 0xFF, 0x11});
    // In the second case 0x02 0x00 is distance 32 with one byte of output to reach back into. In
    // the sixth, sixteen literals use up the first control word and the single byte left cannot
    // make another.
    struct Case {
        const char* what;
        Bytes block;
    } cases[] = {
        {"a match before any output", {0x40, 0x80, 0x00, 0x00, 0x50}},
        {"a match reaching past the output", {0x40, 0x40, 0x00, 'a', 0x02, 0x00}},
        {"a match cut short", {0x40, 0x40, 0x00, 'a', 0x00}},
        {"a run cut short", {0x40, 0x80, 0x00, 0x00, 0x00, 0x10}},
        {"a packed block without its control word", {0x40, 0x80}},
        {"a control word with no item after it", {0x40, 0x00, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                                   'k', 'l', 'm', 'n', 'o', 'p', 0x00}},
        {"output past 65,536 bytes", flood},
        {"no bytes at all", {}},
    };
    for (const Case& c : cases) {
        Bytes out(kPackWorkBytes);
        EXPECT_EQ(UnpackBuffer(c.block.data(), out.data(), uint32_t(c.block.size())), 0u) << c.what;
        // Starts with old contents, so that the check below shows a refusal clearing the caller's
        // vector.
        std::vector<uint8_t> block{1, 2, 3};
        EXPECT_EQ(UnpackBlock(c.block.data(), &block, uint32_t(c.block.size()) | kPackedOwn), 0u) << c.what;
        EXPECT_TRUE(block.empty()) << c.what;
    }
    // 15 runs of 4,111 bytes and one of 3,871 fill the 65,536 bytes exactly.
    Bytes exact = {0x40, 0xFF, 0xFF};
    for (int i = 0; i < 15; ++i) exact.insert(exact.end(), {0x00, 0x0F, 0xFF, 0x11});
    // After fifteen full runs 65,536 - 61,665 = 3,871 bytes are free; less 16 that is 3,855, or
    // 0xF0F.
    exact.insert(exact.end(), {0x00, 0x0F, 0x0F, 0x11});
    EXPECT_EQ(Unpacked(exact), Bytes(kPackWorkBytes, 0x11));
    // An own length word whose count no own block can have.
    const Bytes big(kOwnMaxInput + 2, kOwnStored);
    // Storing adds one byte, so the longest own block has kOwnMaxInput + 1 bytes, and this one has
    // one more.
    std::vector<uint8_t> block;
    EXPECT_EQ(UnpackBlock(big.data(), &block, uint32_t(big.size()) | kPackedOwn), 0u);
}

TEST(PackBlock, ChoosesTheMethodByTypeAndLength)
{
    const Bytes small = Repetitive(512), justOver = Repetitive(513), noise = RandomBytes(513, 3);
    const Bytes large = RandomBytes(40000, 4);
    // The same 513 bytes appear under three types and the noise of equal length under one, so the
    // type, the length and how well the data packs are each seen to change the choice.
    struct Case {
        const char* what;
        const Bytes* data;
        int type;
        uint32_t method;
    } cases[] = {
        {"512 bytes, type 1: the own packer directly", &small, kPackSmall, kPackedOwn},
        {"513 bytes, type 1: a cabinet, shorter than the data", &justOver, kPackSmall, kPackedCabinet},
        {"513 random bytes, type 1: the cabinet is longer, so the own packer", &noise, kPackSmall, kPackedOwn},
        {"513 bytes, type 2: the own packer", &justOver, kPackOwnFirst, kPackedOwn},
        {"513 bytes, type 3: a cabinet", &justOver, kPackCabinetFirst, kPackedCabinet},
        {"40,000 random bytes, type 2: a cabinet, kept though longer", &large, kPackOwnFirst, kPackedCabinet},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> block;
        const uint32_t word = PackBlock(c.data->data(), &block, uint32_t(c.data->size()), c.type);
        // PackBlock's result holds the method's bit and the block's length in one word.
        // UnpackBlock picks its unpacker by that word, so the word must travel with the block.
        EXPECT_EQ(word & (kPackedCabinet | kPackedOwn), c.method) << c.what;
        EXPECT_EQ(word & kPackedCountMask, block.size()) << c.what;
        if (c.data == &large) {
            EXPECT_GT(block.size(), large.size()) << c.what;
        }
        std::vector<uint8_t> back;
        EXPECT_EQ(UnpackBlock(block.data(), &back, word), c.data->size()) << c.what;
        EXPECT_EQ(back, *c.data) << c.what;
    }
    EXPECT_TRUE(PackerFoldersLeft().empty());
}

TEST(PackBlock, RoundTripsEveryKindOfData)
{
    struct Case {
        const char* what;
        Bytes data;
    } cases[] = {
        {"one byte", {0xC3}},
        {"64 KB of zeros", Bytes(65536, 0)},
        {"64 KB of random bytes", RandomBytes(65536, 7)},
        {"3,000 random bytes", RandomBytes(3000, 8)},
        {"20,000 bytes of records", Repetitive(20000)},
        {"200,000 bytes of records", Repetitive(200000)},
    };
    // Each kind of data goes through each type. The 200,000 bytes are more than an own block can
    // unpack to, so that case also needs the cabinet and an output vector that grows past 65,536
    // bytes.
    for (const Case& c : cases) {
        for (int type : {kPackSmall, kPackOwnFirst, kPackCabinetFirst}) {
            std::vector<uint8_t> block, back;
            const uint32_t word = PackBlock(c.data.data(), &block, uint32_t(c.data.size()), type);
            ASSERT_NE(word, 0u) << c.what << ", type " << type;
            EXPECT_EQ(UnpackBlock(block.data(), &back, word), c.data.size()) << c.what << ", type " << type;
            EXPECT_EQ(back, c.data) << c.what << ", type " << type;
        }
    }
    // An empty block packs to the stored byte alone, which unpacks to nothing.
    std::vector<uint8_t> block, back{9};
    EXPECT_EQ(PackBlock(nullptr, &block, 0, kPackOwnFirst), kPackedOwn | 1u);
    EXPECT_EQ(block, Bytes{0x80});
    EXPECT_EQ(UnpackBlock(block.data(), &back, kPackedOwn | 1u), 0u);
    EXPECT_TRUE(back.empty());
    EXPECT_TRUE(PackerFoldersLeft().empty());
}

// A word fits when it has exactly one method bit and its count equals the bytes that came with it.
// An own block also has an upper length, so 65,536 is refused although the count agrees.
TEST(PackBlock, ALengthWordMustDescribeTheBytesBesideIt)
{
    struct Case {
        uint32_t word;
        size_t bytes;
        bool fits;
    } cases[] = {
        {kPackedOwn | 100u, 100, true},
        {kPackedCabinet | 5000u, 5000, true},
        {kPackedOwn | 100u, 99, false},          // more than the message holds
        {kPackedCabinet | 100u, 101, false},     // bytes the word does not count
        {100u, 100, false},                      // no method
        {kPackedOwn | kPackedCabinet | 100u, 100, false},
        {kPackedOwn, 0, false},                  // the failure word
        {kPackedOwn | 65536u, 65536, false},     // no own block is so long
    };
    for (const Case& c : cases) EXPECT_EQ(PackedLengthFits(c.word, c.bytes), c.fits) << std::hex << c.word << " " << c.bytes;
}

TEST(PackFile, PacksAFileAsTheShorterForm)
{
    ScratchFolder folder("kvpackfile");
    const std::string tiny = (folder / "tiny.txt").string(), records = (folder / "records.dat").string();
    WriteWholeFile(tiny.c_str(), "abcabcabc", 9);
    const Bytes data = Repetitive(50000);
    ASSERT_TRUE(WriteWholeFile(records.c_str(), data.data(), uint32_t(data.size())));

    std::vector<uint8_t> block, back;
    // The own form takes 1 byte for the form, 2 for the control word, 3 literals and 2 for the
    // match: 8 in all, one less than the file.
    uint32_t word = PackFile(tiny.c_str(), &block);
    EXPECT_EQ(word, kPackedOwn | 8u) << "a cabinet of 9 bytes is longer than the file";
    EXPECT_EQ(UnpackBlock(block.data(), &back, word), 9u);

    word = PackFile(records.c_str(), &block);
    ASSERT_EQ(word & kPackedCabinet, kPackedCabinet);
    // Opening the block with the cabinet reader shows that it is a complete cabinet by itself, and
    // that it stores the file's name without its folder.
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.OpenMemory(block.data(), block.size()));
    ASSERT_EQ(reader.Files().size(), 1u);
    EXPECT_EQ(reader.Files()[0].strName, "records.dat");
    EXPECT_EQ(reader.SetId(), 0x3039);
    EXPECT_EQ(UnpackBlock(block.data(), &back, word), data.size());
    EXPECT_EQ(back, data);

    // block still holds the cabinet from above, so this also shows that a failed PackFile empties
    // it.
    EXPECT_EQ(PackFile((folder / "missing.dat").string().c_str(), &block), 0u);
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(PackerFoldersLeft().empty());
}

TEST(PackFile, BuildCabinetNamesTheCabinetAfterItsPath)
{
    ScratchFolder folder("kvpackcab");
    const std::string source = (folder / "camo.bmp").string();
    const Bytes data = Repetitive(3000);
    ASSERT_TRUE(WriteWholeFile(source.c_str(), data.data(), uint32_t(data.size())));
    ASSERT_TRUE(BuildCabinet((folder / "out.cab").string().c_str(), source.c_str()));
    // The path given ends in ".cab" but the file is written with ".CAB". On a file system that
    // tells case apart, only this spelling finds it.
    const auto cabinet = folder / "out.CAB";
    ASSERT_TRUE(std::filesystem::exists(cabinet));
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.Open(cabinet.string().c_str()));
    ASSERT_EQ(reader.Files().size(), 1u);
    EXPECT_EQ(reader.Files()[0].strName, "camo.bmp");
    std::vector<uint8_t> back;
    ASSERT_TRUE(reader.ExtractToMemory(0, &back));
    EXPECT_EQ(back, data);
    EXPECT_FALSE(BuildCabinet((folder / "none.cab").string().c_str(), (folder / "missing").string().c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder / "none.CAB"));
}

TEST(UnpackBlock, RefusesACabinetWhoseMemberClimbsOut)
{
    ScratchFolder folder("kvpackclimb");
    const std::string source = (folder / "xxxa.bmp").string();
    const Bytes data = Repetitive(2000);
    ASSERT_TRUE(WriteWholeFile(source.c_str(), data.data(), uint32_t(data.size())));
    std::vector<uint8_t> block;
    const uint32_t word = PackFileToCabinet(source.c_str(), &block);
    ASSERT_EQ(word & kPackedCabinet, kPackedCabinet);
    // The stored name is outside the checksummed data: rename it in place.
    const std::string placeholder = "xxxa.bmp", climbing = "..\\a.bmp";
    auto at = std::search(block.begin(), block.end(), placeholder.begin(), placeholder.end());
    ASSERT_NE(at, block.end());
    std::copy(climbing.begin(), climbing.end(), at);
    cab::CCabinetReader reader;
    ASSERT_TRUE(reader.OpenMemory(block.data(), block.size()));
    // The reader lists the name just as it is stored, so it is UnpackBlock that has to refuse it
    // below.
    ASSERT_EQ(reader.Files()[0].strName, climbing);

    std::vector<uint8_t> back{1};
    EXPECT_EQ(UnpackBlock(block.data(), &back, word), 0u);
    EXPECT_TRUE(back.empty());
    // The intact cabinet unpacks.
    std::copy(placeholder.begin(), placeholder.end(), at);
    EXPECT_EQ(UnpackBlock(block.data(), &back, word), data.size());
}

TEST(UnpackBlock, RefusesDamagedCabinets)
{
    const Bytes data = Repetitive(5000);
    std::vector<uint8_t> block, back;
    const uint32_t word = PackBlock(data.data(), &block, uint32_t(data.size()), kPackCabinetFirst);
    ASSERT_EQ(word & kPackedCabinet, kPackedCabinet);
    // A copy is damaged, because the checks after it need the intact block.
    Bytes damaged = block;
    damaged[damaged.size() - 10] ^= 0x55;
    EXPECT_EQ(UnpackBlock(damaged.data(), &back, word), 0u) << "a data block's checksum";
    // The bytes are intact here and only the count in the word is one too small, so the cabinet's
    // own size no longer agrees with it.
    EXPECT_EQ(UnpackBlock(block.data(), &back, kPackedCabinet | uint32_t(block.size() - 1)), 0u) << "cut short";
    EXPECT_EQ(UnpackBlock(block.data(), &back, kPackedCabinet), 0u) << "no bytes";
    EXPECT_TRUE(back.empty());
}

} // namespace
