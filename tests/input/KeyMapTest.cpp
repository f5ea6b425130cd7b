// The key map record, its file and the key tables.
#include "KeyTestFolder.h"

#include "input/KeyMap.h"
#include "input/KeyNames.h"

#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// The 89 entries of four bytes are viewed as one block of 356. The explicit length keeps the zero
// bytes, which would otherwise end the string at the first unbound entry.
std::string Bytes(const CKeyMap& map) { return std::string(reinterpret_cast<const char*>(map.m_aEntries), 356); }

// A file image whose byte i is (i * 7 + 3) & 0xFF.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    // The step of 7 is odd, so no value repeats within 256 bytes and an entry read from a slightly
    // wrong offset shows up.
    for (size_t i = 0; i < n; ++i) s[i] = char((i * 7 + 3) & 0xFF);
    return s;
}

} // namespace

// The constructor of CKeyMap reads the file, so the folder and the file must exist before the map
// is declared. Most of the pattern's flag bytes are neither 0 nor 1 and must still come back
// unchanged.
TEST(KeyMapFile, AFullFileLoadsAndSavesIdentically)
{
    KeyTestFolder folder;
    const std::string image = Pattern(356);
    folder.WriteKeyFile(image);
    CKeyMap map;
    EXPECT_EQ(Bytes(map), image);
    // Entry 1 begins at byte 4, where the pattern holds 4 * 7 + 3 = 31.
    EXPECT_EQ(map.Entry(1).nKey, uint8_t(image[4]));
    ASSERT_TRUE(map.Save());
    EXPECT_EQ(folder.ReadKeyFile(), image);
}

TEST(KeyMapFile, ShortLongMissingAndEmptyFiles)
{
    // Each file loads without harm: what it covers is read, the rest stays unbound.
    struct Case {
        const char* what;
        bool bWrite;
        size_t nBytes;
    } cases[] = {{"missing", false, 0}, {"empty", true, 0}, {"one byte", true, 1},
                 {"part of an entry", true, 7}, {"one short", true, 355}, {"long", true, 1000}};
    for (const Case& c : cases) {
        KeyTestFolder folder;
        if (c.bWrite) folder.WriteKeyFile(Pattern(c.nBytes));
        CKeyMap map;
        // Bytes past 356 are ignored and missing ones read as zero. With 7 bytes, entry 0 is whole
        // and entry 1 has its key, Ctrl and Shift, but a zero Alt.
        std::string expected = Pattern(c.nBytes < 356 ? c.nBytes : 356);
        expected.resize(356, '\0');
        EXPECT_EQ(Bytes(map), expected) << c.what;
    }
}

TEST(KeyMapFile, SavingIsWhole)
{
    KeyTestFolder folder;
    folder.WriteKeyFile("short");
    CKeyMap map;
    // Changing one entry of a map loaded from five bytes shows that saving writes all 356 bytes,
    // not just the part that was read or changed.
    map.SetEntry(KA_NEXT_UNIT, 63, false, false, false);
    ASSERT_TRUE(map.Save());
    const std::string written = folder.ReadKeyFile();
    ASSERT_EQ(written.size(), 356u);
    // Action 4 sits at byte 16, and 63 is 0x3F. The length of 4 is needed because the literal
    // contains zero bytes.
    EXPECT_EQ(written.substr(16, 4), std::string("\x3F\0\0\0", 4));
    EXPECT_EQ(written.substr(0, 5), std::string("short"));
}

TEST(KeyMapFile, ASaveThatCannotBeWrittenKeepsTheOldFile)
{
    // The new file is written beside the old one and takes its place only when whole. Two
    // faults: the disk takes no byte more (a file size limit, which binds the superuser too),
    // and the data folder takes no new file (which the superuser is not held to).
    struct Fault {
        const char* what;
        bool bBindsTheSuperuser;
        void (*begin)(const KeyTestFolder&);
        void (*end)(const KeyTestFolder&);
    };
    // Static, because the lambdas become plain function pointers and so cannot capture a local;
    // the begin step stores the limit here for the end step.
    static struct rlimit s_OldLimit;
    const Fault faults[] = {
        {"a full disk", true,
         [](const KeyTestFolder&) {
             // By default this signal ends the process when a write passes the limit. Ignored, it
             // lets the write fail with an error that Save can report.
             signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &s_OldLimit);
             // Only the soft limit drops to 0. The hard limit stays, so the old soft limit can be
             // set again without special rights.
             const struct rlimit full = {0, s_OldLimit.rlim_max};
             setrlimit(RLIMIT_FSIZE, &full);
         },
         [](const KeyTestFolder&) {
             setrlimit(RLIMIT_FSIZE, &s_OldLimit);
             signal(SIGXFSZ, SIG_DFL);
         }},
        {"a read-only data folder", false,
         [](const KeyTestFolder& f) {
             // Without the write right no file can be created or renamed in the folder, while
             // existing files can still be opened and listed.
             std::filesystem::permissions(f.KeyFile().parent_path(),
                                          std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
         },
         [](const KeyTestFolder& f) {
             // The rights must come back before the folder object goes, or its destructor could
             // not delete the file inside.
             std::filesystem::permissions(f.KeyFile().parent_path(), std::filesystem::perms::owner_all);
         }},
    };
    for (const Fault& fault : faults) {
        if (!fault.bBindsTheSuperuser && ::geteuid() == 0)
            continue; // proven by the fault before it
        KeyTestFolder folder;
        const std::string image = Pattern(356);
        folder.WriteKeyFile(image);
        CKeyMap map;
        // Entry 0 goes from the pattern's 3, 10, 17, 24 to 1, 1, 1, 1, so a save that did reach
        // the file would differ from the image.
        map.SetEntry(0, 1, true, true, true);
        fault.begin(folder);
        const bool bSaved = map.Save();
        // The fault ends before anything is checked, so that reading the file, listing the folder
        // and reporting a failure run under normal conditions.
        fault.end(folder);
        EXPECT_FALSE(bSaved) << fault.what;
        EXPECT_EQ(folder.ReadKeyFile(), image) << fault.what;
        // Nothing of the failed write is left beside the file.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.KeyFile().parent_path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{CKeyMap::kFileName}) << fault.what;
    }
}

// The folder is removed after the map is built. Save must report the failure and not create the
// folder itself.
TEST(KeyMapFile, ASaveWithoutADataFolderFails)
{
    KeyTestFolder folder;
    CKeyMap map;
    std::filesystem::remove_all(folder.KeyFile().parent_path());
    EXPECT_FALSE(map.Save());
    EXPECT_FALSE(std::filesystem::exists(folder.KeyFile()));
}

TEST(KeyMapEntries, SetEntryTakesActionsUpTo80Only)
{
    CKeyMap map;
    // Loading no bytes unbinds every entry, so the test does not depend on a file the constructor
    // may have found.
    map.LoadFromBytes(nullptr, 0);
    const std::string before = Bytes(map);
    // 81, 85 and 88 have entries in the map but are refused; -1, 89 and 1000 lie outside it.
    for (int a : {-1, 81, 85, 88, 89, 1000}) {
        map.SetEntry(a, 30, true, false, false);
        EXPECT_EQ(Bytes(map), before) << a;
    }
    map.SetEntry(KA_STATS, 30, true, false, true);
    EXPECT_EQ(map.Entry(80).nKey, 30);
    EXPECT_EQ(map.Entry(80).bCtrl, 1);
    EXPECT_EQ(map.Entry(80).bShift, 0);
    EXPECT_EQ(map.Entry(80).bAlt, 1);
}

TEST(KeyMapEntries, TheLowestActionOfABindingWins)
{
    CKeyMap map;
    map.LoadFromBytes(nullptr, 0);
    // The higher action is bound first, so the answer 12 shows that the search goes by action
    // number and not by the order of binding. SetEntry itself accepts the duplicate.
    map.SetEntry(40, 30, false, true, false);
    map.SetEntry(12, 30, false, true, false);
    map.SetEntry(5, 30, false, false, false);
    EXPECT_EQ(map.FindAction(30, false, true, false), 12);
    // All four bytes must match: no Ctrl in the binding means none held.
    EXPECT_EQ(map.FindAction(30, true, true, false), KA_COUNT);
    EXPECT_EQ(map.FindAction(30, false, false, false), 5);
    EXPECT_TRUE(map.IsBound(30, false, true, false));
    EXPECT_FALSE(map.IsBound(31, false, true, false));
    // Key code 0 without modifiers is any unbound entry: the first of them.
    EXPECT_EQ(map.FindAction(0, false, false, false), 0);
}

// Index 0 reads the raise action and index 3 the zoom-out action, giving the bare key code. Index
// 1 was left unbound and gives 0, as do 4 and -1.
TEST(KeyMapEntries, CameraKeysIgnoreModifiers)
{
    CKeyMap map;
    map.LoadFromBytes(nullptr, 0);
    map.SetEntry(KA_CAMERA_RAISE, 209, true, false, false);
    map.SetEntry(KA_CAMERA_ZOOM_OUT, 207, false, false, true);
    EXPECT_EQ(map.GetCameraKey(0), 209);
    EXPECT_EQ(map.GetCameraKey(1), 0);
    EXPECT_EQ(map.GetCameraKey(3), 207);
    EXPECT_EQ(map.GetCameraKey(4), 0);
    EXPECT_EQ(map.GetCameraKey(-1), 0);
}

// Fills the game texts that key and action names are read from, and frees them after each test so
// none leak into the next.
class KeyNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each key's text is named after its code, so a lookup that lands on the wrong row is
        // visible. The real names below replace some of these and must therefore come after the
        // loop.
        for (int i = 0; i < 101; ++i) SetGameText(1283 + i, ("key" + std::to_string(g_aKeyNames[i].nKeyCode)).c_str());
        SetGameText(1311, "Ctrl");
        SetGameText(1324, "Shift");
        SetGameText(1338, "Alt");
        SetGameText(1328, "C");
        SetGameText(1339, "Space");
        SetGameText(1345, "F5");
        SetGameText(665, "Next unit");
        SetGameText(645, "Fixed camera 1");
    }
    void TearDown() override { FreeGameText(); }
};

TEST_F(KeyNamesTest, FormatBinding)
{
    CKeyMap map;
    map.LoadFromBytes(nullptr, 0);
    // The entries are written directly because SetEntry would refuse action 81.
    map.m_aEntries[4] = {57, 1, 0, 1};
    map.m_aEntries[5] = {63, 1, 1, 0};
    map.m_aEntries[6] = {0, 0, 0, 0};
    map.m_aEntries[7] = {84, 0, 1, 0};   // a key without a name
    map.m_aEntries[81] = {46, 0, 0, 0};
    // An action whose text was not set yields a single space, while action 80, which has no text
    // number, and actions outside the map yield an empty name.
    struct Case {
        int nAction;
        const char* key;
        const char* name;
    } cases[] = {
        {4, "Ctrl+Alt+Space", "Next unit"}, {5, "Ctrl+Shift+F5", " "}, {6, "", " "},
        {7, "Shift+", " "},                 {81, "C", "Fixed camera 1"}, {80, "", ""},
        {89, "", ""},                       {-1, "", ""},
    };
    for (const Case& c : cases) {
        // The buffers start with junk to prove that both are overwritten even when there is
        // nothing to show.
        char szKey[64] = "junk", szName[64] = "junk";
        map.FormatBinding(c.nAction, szKey, sizeof(szKey), szName, sizeof(szName));
        EXPECT_STREQ(szKey, c.key) << c.nAction;
        EXPECT_STREQ(szName, c.name) << c.nAction;
    }
    // Small buffers are cut, never overrun.
    char szKey[6], szName[4];
    // Six bytes hold the five characters of "Ctrl+" and the terminator; the rest of
    // "Ctrl+Shift+F5" is dropped.
    map.FormatBinding(5, szKey, sizeof(szKey), szName, sizeof(szName));
    EXPECT_STREQ(szKey, "Ctrl+");
}

TEST_F(KeyNamesTest, KeyRowsAndVirtualKeys)
{
    // The table runs in increasing key code with consecutive texts.
    for (int i = 1; i < kKeyNameRows; ++i) EXPECT_LT(g_aKeyNames[i - 1].nKeyCode, g_aKeyNames[i].nKeyCode);
    EXPECT_EQ(g_aKeyNames[0].nText, 1283);
    EXPECT_EQ(g_aKeyNames[100].nText, 1383);
    EXPECT_STREQ(GetKeyName(1), "key1");
    EXPECT_STREQ(GetKeyName(211), "key211");
    // Codes without a row give a null pointer, not an empty string, so callers must check before
    // using the name.
    for (int k : {0, 84, 86, 155, 212, 219, 255}) EXPECT_EQ(GetKeyName(uint8_t(k)), nullptr) << k;
    // 0, 91 and 255 all give key code 2, so that result does not prove that the "1" key was meant.
    struct Case {
        int nVirtualKey;
        int nKey;
    } cases[] = {{46, 211}, {91, 2}, {13, 28}, {16, 42}, {17, 29}, {18, 56}, {116, 63}, {65, 30}, {0, 2}, {255, 2},
                 {27, 1}};
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyToKeyCode(c.nVirtualKey), c.nKey) << c.nVirtualKey;
}

TEST_F(KeyNamesTest, ActionNames)
{
    // The text numbers do not follow the action numbers throughout, so the cases sample the ends
    // of several runs: 18 to 27 give 693 to 702, but 28 starts again at 683. Text 0 means no name.
    struct Case {
        int nAction;
        int nText;
    } cases[] = {{0, 660}, {3, 1371}, {17, 825}, {18, 693}, {27, 702}, {28, 683}, {38, 673}, {47, 682},
                 {50, 1387}, {53, 1394}, {59, 1401}, {67, 1409}, {74, 1416}, {75, 653}, {79, 85}, {80, 0},
                 {81, 645}, {88, 652}, {89, 0}, {-5, 0}};
    for (const Case& c : cases) EXPECT_EQ(GetActionNameText(c.nAction), c.nText) << c.nAction;
    EXPECT_EQ(GetActionName(80), nullptr);
    EXPECT_STREQ(GetActionName(4), "Next unit");
}
