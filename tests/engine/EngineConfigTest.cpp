/*
 * Checks how a settings file becomes a CEngineConfig record and back, and how folders, library
 * files and data file names are worked out. A test typically writes a settings text into its own
 * game or user folder, calls ReadEngineConfig and compares the fields, or writes the record and
 * searches the resulting text. The folder locations and the settings path are global, so SetUp
 * sets them before each test. The library functions take their paths from the global
 * g_EngineConfig, which therefore has to be read first.
 */
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "TempDir.h"
#include "TraceCapture.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

// A game folder and a settings folder of the test's own.
class EngineConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ofstream does not create folders, so WriteText relies on these two being there.
        std::filesystem::create_directory(m_dir.Path("game"));
        std::filesystem::create_directory(m_dir.Path("user"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        SetEngineConfigPath("");
        m_strGame = PlatformGamePathOf(m_dir.Path("game")) + "\\";
    }
    void TearDown() override { SetEngineConfigPath(""); }
    // Replaces whatever the file held. The temporary stream is closed at the end of the statement,
    // so a read that follows sees the whole text.
    void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    TempDir m_dir;
    std::string m_strGame; // the program folder as the game writes it, with its "\"
};

} // namespace

TEST_F(EngineConfigTest, DefaultsWithoutAnySettingsFile)
{
    CEngineConfig c;
    ASSERT_TRUE(ReadEngineConfig(&c));
    EXPECT_EQ(c.Device, 3);
    EXPECT_EQ(c.Card, 0);
    EXPECT_EQ(c.Width, 640);
    EXPECT_EQ(c.Height, 480);
    EXPECT_EQ(c.BitDepth, 16);
    EXPECT_EQ(c.Fullscreen, 1);
    EXPECT_EQ(c.Mouse, 0);
    EXPECT_EQ(c.Fog, 1);
    EXPECT_EQ(c.MenuAnimations, 1);
    EXPECT_EQ(c.ReadFromLibrary, 1);
    EXPECT_EQ(static_cast<uint32_t>(c.LightAmbient), 0x56808080u);
    // The field is signed and this value has its top bit set, so the comparison is made on the
    // unsigned value.
    EXPECT_EQ(static_cast<uint32_t>(c.LightMaster), 0x80CCCCCCu);
    EXPECT_EQ(c.Effects, 0xFFFF);
    EXPECT_EQ(std::string(c.Models), m_strGame + "models\\");
    EXPECT_EQ(std::string(c.Textures), m_strGame + "textures\\");
    EXPECT_STREQ(c.Defines, "");
    char path[260];
    GetEngineConfigPath(path);
    EXPECT_STREQ(path, "3ZUDE.INI");
    // Device is 3 by default, so its value alone cannot tell whether a file chose it; this query
    // can.
    EXPECT_FALSE(HasEngineConfigDevice());
}

TEST_F(EngineConfigTest, SettingsFolderFileAndTheFileBesideTheProgram)
{
    WriteText(m_dir.Path("user/3ZUDE.INI"), "[Config]\nWidth=800\nDevice=1\n");
    CEngineConfig c;
    ReadEngineConfig(&c);
    EXPECT_EQ(c.Width, 800);
    EXPECT_TRUE(HasEngineConfigDevice());

    WriteText(m_dir.Path("game/3ZUDE.CFG"), "[config]\nwidth=1024\n");
    char path[260];
    GetEngineConfigPath(path);
    EXPECT_EQ(std::string(path), m_strGame + "3ZUDE.CFG");
    ReadEngineConfig(&c);
    EXPECT_EQ(c.Width, 1024) << "the file beside the program wins";
    // The two files are not merged: Device=1 from the user folder is gone and the default is back,
    // since the new file does not name the key.
    EXPECT_EQ(c.Device, 3);
}

TEST_F(EngineConfigTest, FoldersAndDefines)
{
    WriteText(m_dir.Path("user/3ZUDE.INI"),
              "[Config]\nModels=.\\data\\models\nTextures=D:\\m\nDefines=nomipmaps;fogend=2000;ICON_SIZE=;YON=abc\n");
    CEngineConfig c;
    ReadEngineConfig(&c);
    EXPECT_EQ(std::string(c.Models), m_strGame + "data\\models\\");
    EXPECT_STREQ(c.Textures, "D:\\m\\");
    EXPECT_STREQ(c.Defines, "NOMIPMAPS;FOGEND=2000;ICON_SIZE=;YON=ABC");
    // A switch without a value counts as 1, an absent one as 0, and a value without digits as 0.
    // Names match by their beginning and in either case, so FOG finds FOGEND=2000 and gives 2000.
    struct Case {
        const char* name;
        uint32_t value;
    } cases[] = {{"NOMIPMAPS", 1}, {"fogend", 2000}, {"NOSHAKE", 0}, {"FOG", 2000}, {"ICON_SIZE", 0}, {"YON", 0}, {"", 0}};
    for (const Case& k : cases)
        EXPECT_EQ(c.GetDefine(k.name), k.value) << k.name;
    char item[512];
    EXPECT_STREQ(c.FindDefine(item, "fog"), "FOGEND=2000");
    EXPECT_EQ(c.FindDefine(item, "NOVIDEO"), nullptr);
}

TEST_F(EngineConfigTest, ProfilingKeyIsReadAndLeftAloneByWriting)
{
    CEngineConfig c;
    ReadEngineConfig(&c);
    EXPECT_EQ(c.Profiling, 0);
    WriteText(m_dir.Path("user/3ZUDE.INI"), "[Config]\nProfiling=1\n");
    ReadEngineConfig(&c);
    EXPECT_EQ(c.Profiling, 1);
    WriteEngineConfig(&c);
    EXPECT_NE(ReadText(m_dir.Path("user/3ZUDE.INI")).find("Profiling=1"), std::string::npos);
}

TEST_F(EngineConfigTest, WriteThenReadKeepsTheRecord)
{
    // Hardware, ProfileNum and Fog must vanish when the record is written, while the unrelated key
    // Other has to survive.
    WriteText(m_dir.Path("user/3ZUDE.INI"), "[Config]\nHardware=1\nProfileNum=3\nFog=0\nOther=keep\n");
    CEngineConfig c;
    ReadEngineConfig(&c);
    c.Device = 2;
    c.Card = 1;
    // 70000 does not fit into 16 bits: 65536 is lost on the way and 4464 is left.
    c.Width = 70000;
    c.Height = 600;
    c.BitDepth = 32;
    c.Fullscreen = 0;
    c.Mouse = 1;
    c.Smoothing = 1;
    c.Dithering = 1;
    // This value is not stored: the write drops the key, so the second read finds the default 1.
    c.Fog = 0;
    c.MenuAnimations = 0;
    c.ReadFromLibrary = 0;
    c.CurrentLanguage = 2;
    c.CurrentVoiceSet = 3;
    c.LightAmbient = 0x01020304;
    c.Background = 5;
    std::strcpy(c.Defines, "novideo;noshake");
    c.TextureResolution = 2;
    c.Effects = 0x21;
    WriteEngineConfig(&c);
    EXPECT_STREQ(c.Defines, "NOVIDEO;NOSHAKE") << "upper-cased in the record itself";

    const std::string text = ReadText(m_dir.Path("user/3ZUDE.INI"));
    EXPECT_EQ(text.find("Hardware"), std::string::npos);
    EXPECT_EQ(text.find("ProfileNum"), std::string::npos);
    EXPECT_EQ(text.find("Fog="), std::string::npos);
    EXPECT_NE(text.find("Other=keep"), std::string::npos);
    // Colours are written as signed decimals: 0x80CCCCCC is 2160905420, and less 4294967296 that
    // is -2134061876. Reading has to give the same bits back.
    EXPECT_NE(text.find("LightMaster=-2134061876"), std::string::npos);

    CEngineConfig r;
    ReadEngineConfig(&r);
    EXPECT_EQ(r.Device, 2);
    EXPECT_EQ(r.Card, 1);
    EXPECT_EQ(r.Width, 4464) << "70000 comes back truncated to 16 bits";
    EXPECT_EQ(r.Height, 600);
    EXPECT_EQ(r.BitDepth, 32);
    EXPECT_EQ(r.Fullscreen, 0);
    EXPECT_EQ(r.Mouse, 1);
    EXPECT_EQ(r.Smoothing, 1);
    EXPECT_EQ(r.Dithering, 1);
    EXPECT_EQ(r.Fog, 1);
    EXPECT_EQ(r.MenuAnimations, 0);
    EXPECT_EQ(r.ReadFromLibrary, 0);
    EXPECT_EQ(r.CurrentLanguage, 2);
    EXPECT_EQ(r.CurrentVoiceSet, 3);
    EXPECT_EQ(r.LightAmbient, 0x01020304);
    EXPECT_EQ(static_cast<uint32_t>(r.LightMaster), 0x80CCCCCCu);
    EXPECT_EQ(r.Background, 5);
    EXPECT_STREQ(r.Models, c.Models);
    EXPECT_STREQ(r.Textures, c.Textures);
    EXPECT_STREQ(r.Defines, "NOVIDEO;NOSHAKE");
    EXPECT_EQ(r.TextureResolution, 2);
    EXPECT_EQ(r.Effects, 0x21);
}

TEST_F(EngineConfigTest, DamagedSettingsFileGivesDefaults)
{
    // An unclosed section header, a key without "=" and a line without a key, then a proper
    // section with bad values. The damage stays limited to the entries concerned, and reading
    // still reports success.
    std::string junk = "\x01\x02[Config\nWidth\n=\n[Config]\nBitDepth=abc\nModels=\nDefines=";
    junk += std::string(2000, 'X');
    WriteText(m_dir.Path("user/3ZUDE.INI"), junk);
    CEngineConfig c;
    ASSERT_TRUE(ReadEngineConfig(&c));
    EXPECT_EQ(c.Width, 640);
    EXPECT_EQ(c.BitDepth, 0) << "no digits read as 0";
    EXPECT_EQ(std::string(c.Models), m_strGame + "models\\") << "an empty folder takes the default";
    // The 2000 characters are cut to 511, which with the terminating zero makes 512 bytes.
    EXPECT_EQ(std::strlen(c.Defines), 511u);
}

TEST_F(EngineConfigTest, DeviceLimits)
{
    // Each case starts from 640x480 at 32 bits with smoothing and dithering on, and the table
    // holds what is left. Kind 0 is reduced to 400x300, kind 1 to 320x200 and kind 2 to 640x400.
    // Kind 7 keeps the size, smoothing and dithering, but is not given full screen.
    struct Case {
        uint32_t kind;
        int32_t w, h;
        uint8_t smoothing, dithering, fullscreen;
    } cases[] = {
        {0, 400, 300, 0, 0, 0}, {1, 320, 200, 0, 0, 0}, {2, 640, 400, 1, 0, 0}, {3, 640, 480, 1, 1, 1}, {7, 640, 480, 1, 1, 0},
    };
    for (const Case& k : cases) {
        CEngineConfig c;
        c.Width = 640;
        c.Height = 480;
        c.BitDepth = 32;
        c.Smoothing = c.Dithering = 1;
        ApplyDeviceLimits(k.kind, &c);
        EXPECT_EQ(c.Device, int32_t(k.kind));
        EXPECT_EQ(c.BitDepth, 16);
        EXPECT_EQ(c.Fog, 1);
        EXPECT_EQ(c.Width, k.w) << k.kind;
        EXPECT_EQ(c.Height, k.h) << k.kind;
        EXPECT_EQ(c.Smoothing, k.smoothing) << k.kind;
        EXPECT_EQ(c.Dithering, k.dithering) << k.kind;
        EXPECT_EQ(c.Fullscreen, k.fullscreen) << k.kind;
    }
}

TEST_F(EngineConfigTest, PathHelpers)
{
    char p[260] = "a\\b";
    // A backslash is put in only when the path has text that does not already end in one, so an
    // empty path gets no leading backslash.
    EXPECT_STREQ(AppendPath(p, "c.bmp"), "a\\b\\c.bmp");
    std::strcpy(p, "a\\");
    EXPECT_STREQ(AppendPath(p, "c"), "a\\c");
    std::strcpy(p, "");
    EXPECT_STREQ(AppendPath(p, "c"), "c");
    std::strcpy(p, "x\\textures\\");
    // The closing backslash is removed before the extension is added, which turns a folder into
    // the library file beside it.
    EXPECT_STREQ(AppendLibraryExtension(p), "x\\textures.QBL");
    std::strcpy(p, "");
    EnsureTrailingBackslash(p);
    EXPECT_STREQ(p, "\\");
    char data[260];
    EXPECT_EQ(std::string(GetDataFolder(data)), m_strGame + "data\\");

    ReadEngineConfig(&g_EngineConfig);
    g_EngineConfig.CurrentVoiceSet = 2;
    EXPECT_EQ(std::string(GetVoiceSetLibraryPath(p)), m_strGame + "data2\\");
    std::strcpy(g_EngineConfig.Models, "models");
    EXPECT_STREQ(GetVoiceSetLibraryPath(p), "models") << "no backslash: unchanged";
}

TEST_F(EngineConfigTest, OpensTheThreeLibrariesOrSaysWhichFailed)
{
    TraceCapture trace;
    ReadEngineConfig(&g_EngineConfig);
    g_EngineConfig.CurrentVoiceSet = 0;
    // Textures are tried first, so with no library at all the trace names that one. Once the
    // texture and model files exist, the missing voice set library is the one reported.
    EXPECT_FALSE(OpenDataLibraries());
    ASSERT_FALSE(TraceCapture::Lines().empty());
    EXPECT_EQ(TraceCapture::Lines().back(), "Failed to open texture library: " + m_strGame + "textures.QBL");

    for (const char* name : {"textures.QBL", "MODELS.qbl"})
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path(std::string("game/") + name).c_str(), {}, nullptr));
    EXPECT_FALSE(OpenDataLibraries());
    EXPECT_EQ(TraceCapture::Lines().back(), "Failed to open data library: " + m_strGame + "data0.QBL");
    ASSERT_TRUE(WriteDataLibrary(m_dir.Path("game/data0.QBL").c_str(), {{"x", {1}}}, nullptr));
    EXPECT_TRUE(OpenDataLibraries());
    EXPECT_GE(g_DataLibrary.FindEntry("X"), 0);
    CloseDataLibraries();
    EXPECT_FALSE(g_DataLibrary.IsOpen());

    // With this at 0 the call reports success although the texture library stays closed.
    g_EngineConfig.ReadFromLibrary = 0;
    EXPECT_TRUE(OpenDataLibraries());
    EXPECT_FALSE(g_TextureLibrary.IsOpen());
}

TEST_F(EngineConfigTest, DataFilePathsStayInsideTheDataFolder)
{
    const std::string data = m_strGame + "data\\";
    struct Case {
        std::string name, expected;
    } cases[] = {
        {"smoke.bmp", data + "smoke.bmp"},
        {"logos\\eagle.bmp", data + "logos\\eagle.bmp"},
        {"logos/eagle.bmp", data + "logos\\eagle.bmp"},
        {".\\camos\\c1.bmp", data + "camos\\c1.bmp"},
        {data + "camos\\c1.bmp", data + "camos\\c1.bmp"},
        {"..\\..\\etc\\passwd", data + "passwd"},
        {"logos\\..\\..\\x.bmp", data + "x.bmp"},
        {"c:\\windows\\win.ini", data + "win.ini"},
        {"\\etc\\shadow", data + "shadow"},
        {"d:evil.bmp", data + "evil.bmp"},
        {"", data},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ResolveDataFilePath(c.name.c_str())), c.expected) << c.name;
}

TEST_F(EngineConfigTest, AnOutOfRangeValueFallsBackToItsDefaultWithATraceNamingIt)
{
    // The voice set 2 has its library, 1 has none.
    WriteText(m_dir.Path("game/data2.QBL"), "library");
    struct Case {
        const char* line;
        const char* key;
        int32_t CEngineConfig::*field;
        int32_t expected;
        bool traced;
    } cases[] = {
        {"Device=99", "Device", &CEngineConfig::Device, 3, true},
        {"Device=-1", "Device", &CEngineConfig::Device, 3, true},
        {"Device=1", "Device", &CEngineConfig::Device, 1, false},
        {"Card=-4", "Card", &CEngineConfig::Card, 0, true},
        {"TextureResolution=7", "TextureResolution", &CEngineConfig::TextureResolution, 0, true},
        {"TextureResolution=2", "TextureResolution", &CEngineConfig::TextureResolution, 2, false},
        {"CurrentVoiceSet=1", "CurrentVoiceSet", &CEngineConfig::CurrentVoiceSet, 0, true},
        {"CurrentVoiceSet=-3", "CurrentVoiceSet", &CEngineConfig::CurrentVoiceSet, 0, true},
        {"CurrentVoiceSet=2", "CurrentVoiceSet", &CEngineConfig::CurrentVoiceSet, 2, false},
    };
    for (const Case& k : cases) {
        WriteText(m_dir.Path("game/3ZUDE.CFG"), std::string("[Config]\n") + k.line + "\n");
        // Made anew on each pass, since a valid value is expected to leave no trace at all and
        // earlier lines would spoil that check.
        TraceCapture trace;
        CEngineConfig c;
        ASSERT_TRUE(ReadEngineConfig(&c));
        EXPECT_EQ(c.*k.field, k.expected) << k.line;
        std::string all;
        for (const std::string& line : TraceCapture::Lines()) all += line + "\n";
        if (k.traced) {
            // Skips the key and the "=": for Device=-1 that is 6 + 1 characters, which leaves -1.
            const std::string value = std::string(k.line).substr(std::strlen(k.key) + 1);
            const std::string want = m_strGame + "3ZUDE.CFG [Config] " + k.key + "=" + value;
            EXPECT_NE(all.find(want), std::string::npos) << k.line << "\n" << all;
        } else {
            EXPECT_EQ(all, "") << k.line;
        }
    }
}

TEST_F(EngineConfigTest, FoldersInsideTheGameFolderAreWrittenRelativeToIt)
{
    WriteText(m_dir.Path("game/3ZUDE.CFG"), "[Config]\nModels=.\\data\\models\nTextures=D:\\tex\n");
    CEngineConfig c;
    ReadEngineConfig(&c);
    ASSERT_EQ(std::string(c.Models), m_strGame + "data\\models\\");
    WriteEngineConfig(&c);
    EXPECT_EQ(std::string(c.Models), m_strGame + "data\\models\\") << "the record itself stays absolute";
    const std::string text = ReadText(m_dir.Path("game/3ZUDE.CFG"));
    EXPECT_NE(text.find("Models=.\\data\\models\\\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Textures=D:\\tex\\\n"), std::string::npos) << text;

    // The game folder moves: its settings follow it.
    std::filesystem::rename(m_dir.Path("game"), m_dir.Path("moved"));
    PlatformSetFoldersForTest(m_dir.Path("moved"), "");
    CEngineConfig r;
    ReadEngineConfig(&r);
    EXPECT_EQ(std::string(r.Models), PlatformGamePathOf(m_dir.Path("moved")) + "\\data\\models\\");
}
