/*
 * Runs the command-line tools as separate processes and checks their exit codes, then reads what
 * the packer and the font maker wrote with the engine's own readers. Tool and engine must
 * therefore agree on the file formats.
 */
#include "../support/FileContents.h"
#include "DataLibrary.h"
#include "GlyphFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

namespace {

int RunTool(const std::string& command)
{
    // std::system returns a wait status, not an exit code. A tool killed by a signal yields -1, so
    // a crash can't pass for the expected exit code 1.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(Tools, PackThenListASoundLibrary)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("in"));
    dir.Write("in/Zeta.txt", {'z'});
    dir.Write("in/_under.txt", {'u', 'u'});
    dir.Write("in/alpha.BMP", {'a', 'b', 'c'});
    const std::string lib = dir.Path("out.QBL");
    ASSERT_EQ(RunTool(std::string(KV_QBLPACK) + " " + lib + " " + dir.Path("in")), 0);
    EXPECT_EQ(RunTool(std::string(KV_QBLLIST) + " " + lib), 0);

    CDataLibrary reader;
    ASSERT_EQ(reader.Open(lib.c_str()), 1);
    ASSERT_EQ(reader.GetEntryCount(), 3);
    // The order is that of lower-cased names: '_' (0x5F) comes before 'a' (0x61). Plain byte order
    // would put "Zeta.txt" first, and upper-casing would put '_' last.
    EXPECT_STREQ(reader.GetEntry(0)->m_pszName, "_under.txt");
    EXPECT_STREQ(reader.GetEntry(1)->m_pszName, "alpha.BMP");
    EXPECT_STREQ(reader.GetEntry(2)->m_pszName, "Zeta.txt");
    // The bytes 0x61, 0x62, 0x63 read as one little-endian word, with zero for the absent fourth
    // byte.
    EXPECT_EQ(reader.GetEntry(1)->m_dwChecksum, 0x00636261u);
}

TEST(Tools, ListFindsFaults)
{
    TempDir dir;
    dir.Write("a", {'1', '2', '3'});
    const std::string lib = dir.Path("x.qbl");
    ASSERT_EQ(RunTool(std::string(KV_QBLPACK) + " " + lib + " " + dir.Path("a")), 0);
    std::vector<uint8_t> bytes = ReadFileBytes(lib);

    std::vector<uint8_t> badSum = bytes;
    badSum.back() ^= 0x01; // member bytes no longer match the checksum
    dir.Write("sum.qbl", badSum);
    EXPECT_EQ(RunTool(std::string(KV_QBLLIST) + " " + dir.Path("sum.qbl")), 1);

    // Starts again from the sound bytes, so the wrong magic is the only fault in this copy.
    std::vector<uint8_t> badMagic = bytes;
    badMagic[0] = 'X';
    dir.Write("magic.qbl", badMagic);
    EXPECT_EQ(RunTool(std::string(KV_QBLLIST) + " " + dir.Path("magic.qbl")), 1);
    EXPECT_EQ(RunTool(std::string(KV_QBLLIST) + " " + dir.Path("none.qbl")), 1);
}

TEST(Tools, FontMakerWritesEveryFontTheGameLoads)
{
    TempDir dir;
    ASSERT_EQ(RunTool(std::string(KV_QFTMAKE) + " " + dir.Root()), 0);
    for (const char* name : {"FntMenu", "FntGDI", "FntGDIH", "FntGDIG", "FntHUD1", "FntHUD2", "FntHUD3", "Font25", "FntMM",
                             "FntMMH", "Font15"}) {
        const std::vector<uint8_t> bytes = ReadFileBytes(dir.Path(std::string(name) + ".QFT"));
        CGlyphFile font;
        std::string why;
        ASSERT_TRUE(font.Read(bytes.data(), bytes.size(), &why)) << name << ": " << why;
        EXPECT_EQ(font.m_nFirst, 32) << name;
        // Glyphs are indexed from the first character, 32, so 'A' (65) is entry 33 and the space
        // is entry 0.
        EXPECT_GT(font.m_Glyphs['A' - 32].m_nWidth, 0) << name;
        EXPECT_GT(font.m_Glyphs[0].m_nWidth, 0) << name << ": the space has a width";
    }
}
