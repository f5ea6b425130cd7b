/*
 * Checks the Windows profile functions, the batches that group their work, and the registry
 * functions, against real files in temporary folders. Most settings tests write a file into the
 * game folder, call the functions with a backslash path, and compare the answers and the bytes
 * left on disk. Between PlatformBeginSettingsBatch and the outermost PlatformEndSettingsBatch,
 * reads see the batch's own state and changes stay off the disk. The registry tests share the
 * folder set-up, because keys can be described in a registry.ini in the user folder.
 */
#include "TempFolders.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The odd lines are all there for a reason: two sections that differ only in case, a line without
// an equals sign, a number beyond 32 bits and a header without its closing bracket. Several tests
// depend on the exact text, line ends included, so a change here also changes their expected
// values.
const char* kSample =
    "; the engine's settings\r\n"
    "[Config]\r\n"
    "Width = 640\r\n"
    "Name=\"Quoted value\"\r\n"
    "Empty=\r\n"
    "Junk line without an equals sign\r\n"
    "[config]\r\n"
    "Width=800\r\n"
    "[Sounds]\r\n"
    "SFXVol=-5\r\n"
    "Big=4294967297\r\n"
    "[Broken\r\n"
    "Lost=1\r\n";

// Returns the buffer's first size bytes, embedded terminators included, so that lists can be
// compared whole. The '#' filling makes bytes the call did not write visible, and the extra byte
// keeps the pointer valid at size 0. The file name is in capitals while the tests create it in
// small letters, so each read also relies on a lookup without case.
std::string Get(const char* section, const char* key, const char* fallback, DWORD size, DWORD* pResult)
{
    std::vector<char> buffer(size + 1, '#');
    *pResult = GetPrivateProfileStringA(section, key, fallback, buffer.data(), size, "data\\SETTINGS.INI");
    if (size == 0) return "";
    return std::string(buffer.data(), buffer.data() + size);
}

} // namespace

TEST(Settings, ReadingFollowsPrivateProfileRules)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    struct Case {
        const char* section;
        const char* key;
        const char* fallback;
        DWORD size;
        std::string text;  // what the buffer holds up to its terminator
        // Counts the characters without the terminator: "640" gives 3, and a buffer of 7 cuts
        // "Quoted value" to 6.
        DWORD result;
    } cases[] = {
        {"Config", "Width", "", 260, "640", 3},
        {"CONFIG", "width", "", 260, "640", 3},          // sections and keys without case; the first section counts
        {"Config", "Name", "", 260, "Quoted value", 12}, // surrounding quotes go
        {"Config", "Empty", "dflt", 260, "", 0},         // present but empty is not missing
        {"Config", "Missing", "dflt  ", 260, "dflt", 4}, // the default loses its trailing blanks
        {"Config", "Missing", nullptr, 260, "", 0},
        {"Nowhere", "Width", "d", 260, "d", 1},
        {"Config", "Name", "", 7, "Quoted", 6},          // cut to size - 1
        {"Config", "Name", "", 1, "", 0},
        {"Broken", "Lost", "none", 260, "none", 4},      // a broken header opens no section
        {"Sounds", "Lost", "none", 260, "none", 4},      // ... and its lines belong to none
    };
    for (const auto& c : cases) {
        DWORD result = 0;
        std::string got = Get(c.section, c.key, c.fallback, c.size, &result);
        EXPECT_EQ(result, c.result) << c.section << "/" << c.key << " size " << c.size;
        // Going through c_str() stops at the first terminator, so the '#' filling behind it does
        // not count.
        EXPECT_EQ(std::string(got.c_str()), c.text) << c.section << "/" << c.key << " size " << c.size;
    }
    DWORD result = 0;
    // The value exists, but a buffer of size 0 has no room even for a terminator, so the answer is
    // 0.
    EXPECT_EQ(Get("Config", "Width", "", 0, &result), "");
    EXPECT_EQ(result, 0u);
}

TEST(Settings, ListsOfSectionsAndKeys)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    DWORD result = 0;
    // A null section asks for the section names and a null key for the keys of one section.
    std::string all = Get(nullptr, nullptr, "", 64, &result);
    // The result counts each name with its terminator but not the closing one: 7 + 7 = 14 here, so
    // 15 bytes are compared. The second [config] is not listed again, and the broken header is not
    // listed at all.
    EXPECT_EQ(all.substr(0, result + 1), std::string("Config\0Sounds\0\0", 15));
    EXPECT_EQ(all[result], '\0');
    std::string keys = Get("config", nullptr, "", 64, &result);
    // 6 + 5 + 6 = 17 bytes and the closing terminator. The line without an equals sign is no key.
    EXPECT_EQ(keys.substr(0, result + 1), std::string("Width\0Name\0Empty\0\0", 18));
    // Cut lists end with two terminators and answer size - 2.
    std::string cut = Get(nullptr, nullptr, "", 10, &result);
    // "Config", its terminator and the "S" make 8 bytes, which leaves room for the two terminators
    // in 10.
    EXPECT_EQ(result, 8u);
    EXPECT_EQ(cut.substr(0, 10), std::string("Config\0S\0\0", 10));
}

TEST(Settings, AFullListBufferIsCutWithTwoTerminators)
{
    TempFolders folders;
    // Names "Ab" and "Cde": the whole list "Ab\0Cde\0\0" takes 8 bytes.
    TempFolders::Write(folders.game / "data" / "settings.ini", "[Ab]\nX=1\n[Cde]\nY=2\n[]\nZ=3\n");
    // A list that fits answers its length without the closing terminator, so size 8 gives 7. A cut
    // list answers size - 2, so 7 gives 5 and 3 gives 1. Size 1 must give 0, since the subtraction
    // would wrap in an unsigned number. The nameless section [] does not appear in the list.
    struct Case {
        DWORD size;
        std::string text;  // the buffer's first size bytes
        DWORD result;
    } cases[] = {
        {8, std::string("Ab\0Cde\0\0", 8), 7},   // fits exactly
        {7, std::string("Ab\0Cd\0\0", 7), 5},     // one byte short: the last name is cut
        {4, std::string("Ab\0\0", 4), 2},         // the first name fills up to the last byte
        {3, std::string("A\0\0", 3), 1},
        {2, std::string("\0\0", 2), 0},
        {1, std::string("\0", 1), 0},
    };
    for (const auto& c : cases) {
        DWORD result = 0;
        std::string got = Get(nullptr, nullptr, "", c.size, &result);
        EXPECT_EQ(result, c.result) << "size " << c.size;
        // Compares the whole buffer, so a missing second terminator would show up as '#'.
        EXPECT_EQ(got, c.text) << "size " << c.size;
    }
    // Keys follow the same rule: "X" fills the buffer to its last byte.
    TempFolders::Write(folders.game / "data" / "settings.ini", "[S]\nX=1\nLonger=2\n");
    DWORD result = 0;
    // Size 3 leaves 3 - 2 = 1 byte for names, which "X" takes alone; "Longer" is dropped whole.
    EXPECT_EQ(Get("S", nullptr, "", 3, &result), std::string("X\0\0", 3));
    EXPECT_EQ(result, 1u);
}

TEST(Settings, IntegersReadAsUnsigned)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    // The fallback serves only a missing key; a value that is empty or no number reads as 0.
    // Negative numbers come back as their unsigned pattern, so -5 is 4294967291, and 4294967297,
    // which is 2^32 + 1, wraps to 1.
    struct Case {
        const char* section;
        const char* key;
        INT fallback;
        UINT expected;
    } cases[] = {
        {"Config", "Width", 0, 640},
        {"Sounds", "SFXVol", 0, UINT(-5)},
        {"Sounds", "Big", 0, 1u},             // wraps in 32 bits
        {"Config", "Name", 9, 0},             // not a number
        {"Config", "Empty", 9, 0},
        {"Config", "Missing", 7, 7},
        {"Config", "Missing", -1, UINT(-1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA(c.section, c.key, c.fallback, "data\\settings.ini"), c.expected) << c.key;
    // A missing file acts like a missing key and gives the fallback.
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 5, "data\\none.ini"), 5u);
}

TEST(Settings, WritingKeepsWhatItDoesNotTouch)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    const char* file = "data\\settings.ini";
    // Changes the first matching section only, so the later [config] keeps its 800. The line is
    // rewritten with the caller's spelling of the key and without blanks around the equals sign.
    ASSERT_TRUE(WritePrivateProfileStringA("CONFIG", "WIDTH", "1024", file));
    // A new key goes to the end of its section, here behind the junk line.
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Height", "768", file));
    // A null value removes the key's line.
    ASSERT_TRUE(WritePrivateProfileStringA("Sounds", "SFXVol", nullptr, file));
    // A new section goes to the end of the file and takes over the file's CRLF line ends.
    ASSERT_TRUE(WritePrivateProfileStringA("New", "Key", "v", file));
    EXPECT_EQ(TempFolders::Read(folders.game / "data" / "settings.ini"),
              "; the engine's settings\r\n"
              "[Config]\r\n"
              "WIDTH=1024\r\n"
              "Name=\"Quoted value\"\r\n"
              "Empty=\r\n"
              "Junk line without an equals sign\r\n"
              "Height=768\r\n"
              "[config]\r\n"
              "Width=800\r\n"
              "[Sounds]\r\n"
              "Big=4294967297\r\n"
              "[Broken\r\n"
              "Lost=1\r\n"
              "[New]\r\n"
              "Key=v\r\n");
    // A null key removes the section with all its keys.
    ASSERT_TRUE(WritePrivateProfileStringA("config", nullptr, nullptr, file));
    char buffer[64];
    // The 4 is the length of "gone". Had only the first of the two sections been removed, the
    // second would have answered "800" with length 3.
    EXPECT_EQ(GetPrivateProfileStringA("Config", "Width", "gone", buffer, sizeof buffer, file), 4u);
    EXPECT_EQ(GetPrivateProfileStringA("Sounds", "Big", "", buffer, sizeof buffer, file), 10u);
}

TEST(Settings, AByteOrderMarkIsNoPartOfTheFirstLine)
{
    TempFolders folders;
    // If the mark stayed on the first line, that line would not start with a bracket, and Width
    // would belong to no section.
    TempFolders::Write(folders.game / "data" / "bom.ini", "\xEF\xBB\xBF[Config]\nWidth=800\n");
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, "data\\bom.ini"), 800u);
}

TEST(Settings, BareNamesLiveInTheUserFolderAndAreCreatedOnTheFirstWrite)
{
    TempFolders folders;
    // Removing a key from a file that does not exist still counts as success.
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Removed", nullptr, "3ZUDE.INI"));
    EXPECT_FALSE(fs::exists(folders.user / "3ZUDE.INI")); // deleting creates nothing
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Width", "640", "3ZUDE.INI"));
    // A newly created file gets plain line feeds, unlike the CRLF kept in an existing one.
    EXPECT_EQ(TempFolders::Read(folders.user / "3ZUDE.INI"), "[Config]\nWidth=640\n");
    EXPECT_EQ(GetPrivateProfileIntA("config", "width", 0, "3zude.ini"), 640u);
}

TEST(Settings, BadInputIsRefusedAndLosesNothing)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    const char* file = "data\\settings.ini";
    // Each of these would change the file's structure when written: a line break in the value
    // could open a section of its own, a bracket would end the header early, and an equals sign
    // would move the border between key and value.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } bad[] = {
        {"Config", "Width", "1\r\n[Evil]\r\nx=1"},
        {"Con]fig", "Width", "1"},
        {"Config", "Wi=dth", "1"},
        {"Config", "", "1"},
        {"Config\n", "Width", "1"},
    };
    for (const auto& c : bad) EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, c.value, file)) << c.key;
    EXPECT_EQ(TempFolders::Read(folders.game / "data" / "settings.ini"), kSample);
    // A folder where the file should be: defaults on reading, a refusal on writing.
    fs::create_directories(folders.game / "data" / "folder.ini");
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("A", "B", "dflt", buffer, sizeof buffer, "data\\folder.ini"), 4u);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "B", "v", "data\\folder.ini"));
    EXPECT_TRUE(fs::is_directory(folders.game / "data" / "folder.ini"));
    // A name that climbs out of the game folder is refused.
    EXPECT_FALSE(WritePrivateProfileStringA("A", "B", "v", "..\\evil.ini"));
    EXPECT_FALSE(fs::exists(folders.root / "evil.ini"));
}

// A batch that only reads keeps one reading of each file for its whole life, writes
// nothing, and leaves no copy behind: the first read after it sees the file as it is then.
TEST(Settings, AReadingBatchReadsEachFileOnceAndKeepsNothingAfterwards)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", "[Config]\nWidth=640\n");
    const char* file = "data\\settings.ini";
    PlatformBeginSettingsBatch();
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 640u);
    // The file is changed behind the batch's back; the next read must still give 640, from the
    // copy read first.
    TempFolders::Write(folders.game / "data" / "settings.ini", "[Config]\nWidth=800\n");
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 640u) << "the batch's one reading";
    EXPECT_TRUE(PlatformEndSettingsBatch());
    // The batch changed nothing, so its end must not put the older 640 back over the newer file.
    EXPECT_EQ(TempFolders::Read(folders.game / "data" / "settings.ini"), "[Config]\nWidth=800\n");
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 800u);
    // A file that appears after a batch looked for it in vain is found by the next one.
    PlatformBeginSettingsBatch();
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Height", 1, "data\\later.ini"), 1u);
    EXPECT_TRUE(PlatformEndSettingsBatch());
    TempFolders::Write(folders.game / "data" / "later.ini", "[Config]\nHeight=480\n");
    PlatformBeginSettingsBatch();
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Height", 1, "data\\later.ini"), 480u);
    EXPECT_TRUE(PlatformEndSettingsBatch());
}

TEST(Settings, ABatchReplacesEachFileOnceAndReadsSeeItsChanges)
{
    TempFolders folders;
    TempFolders::Write(folders.game / "data" / "settings.ini", kSample);
    const char* file = "data\\settings.ini";
    PlatformBeginSettingsBatch();
    PlatformBeginSettingsBatch(); // nested: only the outer end writes
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Width", "1024", file));
    ASSERT_TRUE(WritePrivateProfileStringA("Sounds", "SFXVol", nullptr, file));
    // The three changes to this file cancel out in part: Added is set and removed again, and only
    // Kept may reach the disk.
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Added", "1", "data\\new.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Added", nullptr, "data\\new.ini"));
    ASSERT_TRUE(WritePrivateProfileStringA("Config", "Kept", "2", "data\\new.ini"));
    // The inner end succeeds without writing. The reads after it see 1024 and the removed key's
    // fallback 7, while the disk still holds the old text and no new.ini.
    EXPECT_TRUE(PlatformEndSettingsBatch());
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 1024u);
    EXPECT_EQ(GetPrivateProfileIntA("Sounds", "SFXVol", 7, file), 7u);
    EXPECT_EQ(TempFolders::Read(folders.game / "data" / "settings.ini"), kSample);
    EXPECT_FALSE(fs::exists(folders.game / "data" / "new.ini"));
    EXPECT_TRUE(PlatformEndSettingsBatch());
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 1024u);
    EXPECT_EQ(GetPrivateProfileIntA("Sounds", "SFXVol", 7, file), 7u);
    EXPECT_EQ(TempFolders::Read(folders.game / "data" / "new.ini"), "[Config]\nKept=2\n");
    // A file that cannot be replaced (here: the disk is full) makes the end say so and
    // stays as it was.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // By default a write past the limit kills the process with this signal; ignored, the write
        // fails with an error the batch can report.
        signal(SIGXFSZ, SIG_IGN);
        // 64 bytes are less than the settings file needs, so its replacement cannot be written in
        // full.
        struct rlimit limit = {64, 64};
        setrlimit(RLIMIT_FSIZE, &limit);
        PlatformBeginSettingsBatch();
        if (!WritePrivateProfileStringA("Config", "Width", "1", file)) _exit(10);
        // The exit status tells the parent what happened: 10 if the change was refused at once, 11
        // if the end claimed success, 0 if it reported the failure as it should. _exit skips the
        // exit handlers and buffers copied from the parent.
        _exit(PlatformEndSettingsBatch() ? 11 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(GetPrivateProfileIntA("Config", "Width", 0, file), 1024u);
}

TEST(Settings, APipeInTheFilesPlaceReadsAsDefaultsAndIsNotWritten)
{
    TempFolders folders;
    fs::create_directories(folders.game / "data");
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // read that treated it as a plain file would hang the test.
    ASSERT_EQ(mkfifo((folders.game / "data" / "pipe.ini").c_str(), 0600), 0);
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileStringA("A", "B", "dflt", buffer, sizeof buffer, "data\\pipe.ini"), 4u);
    EXPECT_EQ(GetPrivateProfileIntA("A", "B", 5, "data\\pipe.ini"), 5u);
    EXPECT_FALSE(WritePrivateProfileStringA("A", "B", "v", "data\\pipe.ini"));
    // The refused write must not have put a regular file in the pipe's place.
    EXPECT_TRUE(fs::is_fifo(folders.game / "data" / "pipe.ini"));
}

TEST(Registry, ExePathNamesTheGameUnlessTheFileSaysOtherwise)
{
    TempFolders folders;
    HKEY key = nullptr;
    // No registry.ini has been written yet, so the key and its ExePath come from the layer itself,
    // built from the game folder.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quob\\Kolvane", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With no data buffer the call only reports type and size; the size includes the terminator,
    // as checked below.
    ASSERT_EQ(RegQueryValueExA(key, "ExePath", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    std::string expected = TempFolders::GamePath(folders.game) + "\\Kolvane.exe";
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, expected.size() + 1);
    std::vector<char> data(size);
    ASSERT_EQ(RegQueryValueExA(key, "exepath", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::string(data.data()), expected);
    // The launchers test that ExePath names something: the game program does.
    TempFolders::Write(folders.game / "kolvane", "program");
    EXPECT_NE(GetFileAttributesA(data.data()), INVALID_FILE_ATTRIBUTES);
    // A buffer that is too small gives ERROR_MORE_DATA and the size needed, so a caller can
    // allocate and ask again.
    DWORD small = 4;
    EXPECT_EQ(RegQueryValueExA(key, "ExePath", nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, expected.size() + 1);
    EXPECT_EQ(RegQueryValueExA(key, "Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // A section is named by the root and the key's path, and a value found there wins over the
    // built-in one. The dword: prefix makes a value a REG_DWORD in hexadecimal, so 0000000a reads
    // as 10.
    TempFolders::Write(folders.user / "registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\Quob\\Kolvane]\nExePath=\\opt\\kv\\Kolvane.exe\nCount=dword:0000000a\n");
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\quob\\kolvane", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[64];
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(key, "ExePath", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "\\opt\\kv\\Kolvane.exe");
    DWORD count = 0;
    // The size is both input and output; the query before left the length of the text in it, so it
    // is set anew.
    size = sizeof count;
    ASSERT_EQ(RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&count), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(count, 10u);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nobody", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, WrittenValuesAreReadBack)
{
    TempFolders folders;
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char* value = "hello";
    // The 6 bytes are the five letters and the terminator.
    ASSERT_EQ(RegSetValueExA(key, "Greeting", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), 6), ERROR_SUCCESS);
    // The key is closed and opened again, so the value has to come from what was stored and not
    // from the old handle.
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    char text[16];
    DWORD size = sizeof text, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Greeting", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_STREQ(text, "hello");
    const char* evil = "a\nb";
    // registry.ini keeps one value per line, so text with a line break is refused; the 4 bytes are
    // a, the break, b and the terminator.
    EXPECT_EQ(RegSetValueExA(key, "Evil", 0, REG_SZ, reinterpret_cast<const BYTE*>(evil), 4), ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}
