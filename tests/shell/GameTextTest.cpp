/*
 * Tests the table of menu texts loaded from a library member, the wording that stands in for blank
 * entries, the library path derived from a models folder, and the ini settings. The fixture's
 * tests write a small library into the game folder, load it and read the global table g_GameText.
 * Table and files outlast a test, so the fixture clears them; the last two tests work without it.
 */
#include "DataLibrary.h"
#include "ShellTestFolder.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class GameTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ShellTestFolders& f = ShellFolders();
        m_strLibrary = f.game + "/mm.QBL";
        std::filesystem::remove(m_strLibrary);
        // A config file left behind could name another models folder, and the load would then miss
        // the library written here.
        std::filesystem::remove(f.game + "/3ZUDE.CFG");
    }
    void TearDown() override
    {
        // Some tests have already freed the table by now, so freeing it twice in a row has to
        // work.
        FreeGameText();
        std::filesystem::remove(m_strLibrary);
        std::filesystem::remove(ShellFolders().game + "/3ZUDE.CFG");
    }
    // A menu library holding "gtext.txt" with this content (or no member at all).
    void WriteLibrary(const std::string* pText)
    {
        std::vector<DataLibraryMember> members;
        // With another member in front, the text has to be found by its name.
        members.push_back({"other.bmp", {1, 2, 3}});
        if (pText) members.push_back({"gtext.txt", std::vector<uint8_t>(pText->begin(), pText->end())});
        std::string error;
        ASSERT_TRUE(WriteDataLibrary(m_strLibrary.c_str(), members, &error)) << error;
    }
    void ExpectBlankFrom(int first)
    {
        // An unfilled entry is a single space, not an empty string. ASSERT_STREQ leaves at the
        // first mismatch, so a wrong table gives one failure instead of one per entry.
        for (int i = first; i < kGameTextCount; ++i) ASSERT_STREQ(g_GameText[i], " ") << "entry " << i;
    }
    std::string m_strLibrary;
};

}  // namespace

TEST_F(GameTextTest, LinesBecomeEntriesAndTheRestIsBlank)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> entries;
    };
    const std::string longLine(300, 'x');
    // A line feed completes an entry, so the unfinished C of the second case is lost. Of the long
    // line's 300 characters 255 are kept and the other 45 skipped, so "next" is still entry 1.
    const Case cases[] = {
        {"crlf", "A\r\nB\r\nC\r\n", {"A", "B", "C"}},
        {"last line without line feed", "A\r\nB\r\nC", {"A", "B"}},
        {"empty line keeps numbering", "A\n\nC\n", {"A", "", "C"}},
        {"carriage return inside a line", "A\rB\n", {"AB"}},
        {"long line cut", longLine + "\nnext\n", {std::string(255, 'x'), "next"}},
        {"empty member", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLibrary(&c.text);
        EXPECT_EQ(LoadGameText(), 1);
        for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(std::string(g_GameText[i]), c.entries[i]);
        ExpectBlankFrom(static_cast<int>(c.entries.size()));
        FreeGameText();
    }
}

TEST_F(GameTextTest, AtMostFifteenHundredLines)
{
    std::string text;
    // Lines t1500 to t1599 are beyond the table and have to be dropped, leaving t1499 in the last
    // entry.
    for (int i = 0; i < 1600; ++i) text += "t" + std::to_string(i) + "\n";
    WriteLibrary(&text);
    EXPECT_EQ(LoadGameText(), 1);
    EXPECT_STREQ(g_GameText[0], "t0");
    EXPECT_STREQ(g_GameText[1499], "t1499");
}

TEST_F(GameTextTest, MissingMemberOrLibraryStillFillsEveryEntry)
{
    WriteLibrary(nullptr);
    EXPECT_EQ(LoadGameText(), 1);
    ExpectBlankFrom(0);
    FreeGameText();

    std::filesystem::remove(m_strLibrary);
    EXPECT_EQ(LoadGameText(), 0);
    ExpectBlankFrom(0);
    EXPECT_STREQ(GetGameText(-1), " ");
    EXPECT_STREQ(GetGameText(1500), " ");
}

TEST_F(GameTextTest, LibraryMessagesHaveBuiltInWordingWhenTheTableIsBlank)
{
    std::filesystem::remove(m_strLibrary);
    EXPECT_EQ(LoadGameText(), 0);
    EXPECT_STREQ(GetGameTextOrBuiltIn(154), "Could not open the data libraries.");
    EXPECT_STREQ(GetGameTextOrBuiltIn(155), "Could not open the menu library.");
    EXPECT_STREQ(GetGameTextOrBuiltIn(156), " ") << "no built-in wording";
    FreeGameText();
    EXPECT_STREQ(GetGameTextOrBuiltIn(155), "Could not open the menu library.") << "table freed";

    // The table's own wording wins; an entry of spaces or an empty one counts as blank.
    std::string text;
    // These 154 lines fill entries 0 to 153; the line feed that starts the next string leaves 154
    // empty, and "Table wording" lands in 155.
    for (int i = 0; i < 154; ++i) text += "x\n";
    text += "\nTable wording\n";
    WriteLibrary(&text);
    EXPECT_EQ(LoadGameText(), 1);
    EXPECT_STREQ(GetGameTextOrBuiltIn(154), "Could not open the data libraries.");
    EXPECT_STREQ(GetGameTextOrBuiltIn(155), "Table wording");
}

TEST_F(GameTextTest, ModelsFolderWithoutLetterMNamesNoLibrary)
{
    const std::string text = "A\n";
    WriteLibrary(&text);
    // The library is in place, yet the load fails, because this folder has no lower-case m to
    // build the name from.
    WriteHostFile(ShellFolders().game + "/3ZUDE.CFG", "[Config]\nModels=.\\data\n");
    EXPECT_EQ(LoadGameText(), 0);
    ExpectBlankFrom(0);
}

TEST(GameTextNames, MenuLibraryNameFromTheModelsFolder)
{
    // Everything from the last lower-case "m" becomes "mm" plus the extension;
    // null where no library can be named.
    const std::string longPath(258, 'm');
    // The long path would need 257 characters, 6 for mm.QBL and a terminator: 264, more than the
    // 260 of the buffer.
    const struct {
        const char* models;
        const char* library;
    } cases[] = {
        {".\\models", ".\\mm.QBL"},
        {"c:\\game\\mymodels", "c:\\game\\mymm.QBL"},
        {"d:\\Models", nullptr},
        {"", nullptr},
        {longPath.c_str(), nullptr},
    };
    for (const auto& c : cases) {
        char sz[260];
        EXPECT_EQ(GetMenuLibraryPath(c.models, sz, sizeof(sz)), c.library != nullptr) << c.models;
        // sz is not initialised, so even a failed call has to store an empty string.
        EXPECT_STREQ(sz, c.library ? c.library : "");
    }
}

TEST(SettingsFile, IntegersStringsAndDeletion)
{
    const ShellTestFolders& f = ShellFolders();
    const std::string ini = f.data + "/KOLVANE.INI";
    std::filesystem::remove(ini);
    EXPECT_EQ(ReadIniInt("Sounds", "SFXVol", 100), 100u);
    EXPECT_STREQ(ReadIniString("Sounds", "Missing", "dflt"), "dflt");

    WriteIniInt("Sounds", "SFXVol", 42);
    EXPECT_EQ(ReadIniInt("Sounds", "SFXVol", 100), 42u);
    EXPECT_NE(ReadHostFile(ini).find("SFXVol=42"), std::string::npos);

    WriteIniString("MultiPlay", "lobby1", "first");
    WriteIniString("MultiPlay", "lobby2", "second");
    const char* p1 = ReadIniString("MultiPlay", "lobby1", "");
    const char* p2 = ReadIniString("MultiPlay", "lobby2", "");
    EXPECT_EQ(p1, p2);  // one shared buffer: the second read overwrites the first
    EXPECT_STREQ(p1, "second");

    // A null value deletes the key, so the next read returns its default.
    WriteIniString("MultiPlay", "lobby1", nullptr);
    EXPECT_STREQ(ReadIniString("MultiPlay", "lobby1", "gone"), "gone");
    EXPECT_NE(std::string(GetIniPath()).find("data\\KOLVANE.INI"), std::string::npos);
    std::filesystem::remove(ini);
}
