/*
 * Checks how the platform layer turns a command line, environment variables and a script file into
 * its options, and how the game's exit codes survive the trip through a process status. The switch
 * tests call the parser alone through Parse, while the start-up tests run PlatformStartup and
 * PlatformShutdown, which set the options, clock and script for the whole process. The environment
 * is shared by the process too, so the tests that parse or start hold an EnvironmentGuard for
 * their whole body.
 */
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace {

// Clears the layer's variables before and after a test.
struct EnvironmentGuard {
    static void Clear()
    {
        // A variable left over from the calling shell or an earlier test would show up in the
        // parsed options, so a test that sets another variable needs its name in this list.
        for (const char* name : {"KOLVANE_BACKEND", "KOLVANE_INPUT_SCRIPT", "KOLVANE_VIRTUAL_CLOCK", "KOLVANE_SOUND_OUT",
                                 "KOLVANE_RENDER_THREADS"})
            unsetenv(name);
    }
    EnvironmentGuard() { Clear(); }
    // Runs on an early return from a failed ASSERT as well, so a broken test does not spoil the
    // ones after it.
    ~EnvironmentGuard() { Clear(); }
};

// Returns the words left for the game joined into one line, or nothing when a switch is refused,
// with the reason in pError. The vector is taken by value because the program name is put in
// front: {"/single"} is parsed as {"kolvane", "/single"}.
std::optional<std::string> Parse(std::vector<const char*> words, PlatformOptions* pOptions, std::string* pError)
{
    words.insert(words.begin(), "kolvane");
    return ParsePlatformSwitches(int(words.size()), words.data(), pOptions, pError);
}

} // namespace

TEST(PlatformSwitches, GameWordsPassThroughAndLayerSwitchesAreTaken)
{
    EnvironmentGuard guard;
    PlatformOptions options;
    std::string error;
    // Game words and layer switches are mixed on purpose: the two game words must come out in
    // their order with one blank between them and no trace of the switches.
    auto line = Parse({"/MULTI", "--headless", "--virtual-clock=20", "/single", "--sound-out=a.wav",
                       "--input-script=in.txt", "--render-threads=0", "--calendar=1781870400"}, &options, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(*line, "/MULTI /single");
    EXPECT_EQ(options.backend, PlatformBackend::Headless);
    EXPECT_TRUE(options.virtualClock);
    EXPECT_EQ(options.virtualStepMs, 20u);
    EXPECT_EQ(options.soundOut, "a.wav");
    EXPECT_EQ(options.inputScript, "in.txt");
    EXPECT_EQ(options.renderThreads, 0u);
    EXPECT_EQ(options.calendarSeconds, 1781870400);
}

TEST(PlatformSwitches, MalformedSwitchesAreRefused)
{
    EnvironmentGuard guard;
    // Each word is refused on its own. "--headlessly" shows that a switch must match whole, "2x"
    // and "12x" that trailing characters spoil a number, and 4294967296 is 2^32, one more than 32
    // unsigned bits hold. Zero is refused for the clock step and the calendar, though the test
    // above accepts it for the render threads.
    const char* bad[] = {"--backend", "--backend=opengl", "--virtual-clock=0", "--virtual-clock=abc",
                         "--virtual-clock=-5", "--input-script", "--sound-out=", "--headlessly", "--x",
                         "--render-threads", "--render-threads=257", "--render-threads=-1", "--render-threads=2x",
                         "--calendar", "--calendar=", "--calendar=0", "--calendar=-1", "--calendar=12x",
                         "--calendar=4294967296"};
    for (const char* word : bad) {
        PlatformOptions options;
        // Fresh for each word, so that a message from the word before cannot satisfy the check for
        // a reason.
        std::string error;
        EXPECT_FALSE(Parse({word}, &options, &error)) << word;
        EXPECT_FALSE(error.empty()) << word;
    }
}

TEST(PlatformSwitches, EnvironmentSetsWhatTheCommandLineOverrides)
{
    EnvironmentGuard guard;
    setenv("KOLVANE_BACKEND", "headless", 1);
    // The value 1 turns the clock on with a step of 10 ms, as checked below; it is not a step of 1
    // ms.
    setenv("KOLVANE_VIRTUAL_CLOCK", "1", 1);
    setenv("KOLVANE_SOUND_OUT", "env.wav", 1);
    setenv("KOLVANE_RENDER_THREADS", "4", 1);
    PlatformOptions options;
    std::string error;
    // Only the backend and the sound file are named here, so the clock and the 4 render threads
    // must still come from the environment.
    auto line = Parse({"--backend=sdl", "--sound-out=cmd.wav"}, &options, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(options.backend, PlatformBackend::Sdl);
    EXPECT_TRUE(options.virtualClock);
    EXPECT_EQ(options.virtualStepMs, 10u);
    EXPECT_EQ(options.soundOut, "cmd.wav");
    EXPECT_EQ(options.renderThreads, 4u);

    // A bad value in the environment is refused even with an empty command line, and the message
    // has to name the variable, since no switch the user typed is to blame.
    setenv("KOLVANE_BACKEND", "vulkan", 1);
    EXPECT_FALSE(Parse({}, &options, &error));
    EXPECT_NE(error.find("KOLVANE_BACKEND"), std::string::npos);
}

TEST(PlatformStartupClock, AScriptedRunStartsAtZeroHoweverLongTheStartTook)
{
    // A loaded machine takes longer to reach the start-up; the virtual clock must not carry
    // that over, or the script and the sound output fall on other passes from run to run.
    EnvironmentGuard guard;
    // 30 ms is three steps of the 10 ms clock chosen below, so any time carried over would read as
    // something other than 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const char* argv[] = {"kolvane", "--headless", "--virtual-clock=10"};
    std::string error;
    ASSERT_TRUE(PlatformStartup(3, argv, &error)) << error;
    EXPECT_EQ(timeGetTime(), 0u);
    PlatformShutdown();
    // The clock's setting outlives the shutdown, so it is put back for the tests that follow in
    // this process.
    PlatformSetVirtualClock(0);
}

// A script of several starts, as the launcher starts the game again and again and then its
// menu: each start plays its own part of the script and writes its own sound; a start past the
// script's last plays nothing. The count of starts lies beside the script.
TEST(PlatformStartupScript, EachStartOfAScriptOfSeveralStartsPlaysItsOwnPart)
{
    EnvironmentGuard guard;
    // mkdtemp replaces the X letters in place, which needs a writable array rather than a literal.
    char pattern[] = "/tmp/kvstartsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path script = folder / "script.txt";
    // Two divider lines, matched without case, make three parts, the last holding only a comment.
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // first start reads it.
    std::ofstream(script) << "# the first start\n0 answer IDNO\nstart\n0 answer IDCANCEL\nSTART\n# the third: nothing\n";
    const std::string scriptSwitch = "--input-script=" + script.string();
    const std::string soundSwitch = "--sound-out=" + (folder / "sound.wav").string();
    // The third start has an empty part and the fourth lies past the end. Both get IDYES, the
    // first button of the box, but the number in the sound's name goes on counting.
    struct Case {
        int nAnswer;
        const char* pszSound;
    } cases[] = {{IDNO, "sound.1.wav"}, {IDCANCEL, "sound.2.wav"}, {IDYES, "sound.3.wav"}, {IDYES, "sound.4.wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszSound);
        const char* argv[] = {"kolvane", "--headless", scriptSwitch.c_str(), soundSwitch.c_str()};
        std::string error;
        ASSERT_TRUE(PlatformStartup(4, argv, &error)) << error;
        EXPECT_EQ(GetPlatformOptions().soundOut, (folder / c.pszSound).string());
        EXPECT_EQ(MessageBoxA(nullptr, "Text", "Kolvane", MB_YESNOCANCEL), c.nAnswer);
        PlatformShutdown();
    }
    std::ifstream count(folder / "script.txt.starts");
    // Starts past the script's last part are counted too, hence 4 for a script of three.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(count), {}), "4\n");

    // A count that is no number stops the start with the reason; a script of one start keeps no count.
    std::ofstream(folder / "script.txt.starts") << "four";
    const char* argv[] = {"kolvane", "--headless", scriptSwitch.c_str()};
    std::string error;
    EXPECT_FALSE(PlatformStartup(3, argv, &error));
    EXPECT_NE(error.find("script.txt.starts holds no number"), std::string::npos) << error;
    const std::filesystem::path single = folder / "single.txt";
    // Without a divider line the script is for a single start, so the same sound switch as in the
    // loop now keeps its name unnumbered.
    std::ofstream(single) << "0 answer IDNO\n";
    const std::string singleSwitch = "--input-script=" + single.string();
    const char* singleArgv[] = {"kolvane", "--headless", singleSwitch.c_str(), soundSwitch.c_str()};
    ASSERT_TRUE(PlatformStartup(4, singleArgv, &error)) << error;
    EXPECT_EQ(GetPlatformOptions().soundOut, (folder / "sound.wav").string());
    PlatformShutdown();
    EXPECT_FALSE(std::filesystem::exists(folder / "single.txt.starts"));
    PlatformSetInputScriptText("", nullptr);
    std::error_code ec;
    // With an error_code the removal does not throw, so a failed clean-up does not fail the test.
    std::filesystem::remove_all(folder, ec);
}

TEST(ExitCodes, GameCodesMapToProcessStatusAndBack)
{
    // Codes 19065 to 19069 lose 19000 on the way out and regain it on the way back: 19066 becomes
    // 66, then 19066 again. 19000 counts as success and returns as 0. Other codes, such as the
    // neighbours 19064 and 19070, collapse to 1, because a process status has only 8 bits and
    // cannot carry them.
    struct Case { uint32_t code; int status; uint32_t back; };
    const Case cases[] = {
        {0, 0, 0},         {19000, 0, 0},     {19065, 65, 19065}, {19066, 66, 19066},
        {19067, 67, 19067}, {19068, 68, 19068}, {19069, 69, 19069}, {1, 1, 1},
        {19070, 1, 1},     {19064, 1, 1},     {0xFFFFFFFFu, 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExitCodeToProcessStatus(c.code), c.status) << c.code;
        EXPECT_EQ(ProcessStatusToExitCode(ExitCodeToProcessStatus(c.code)), c.back) << c.code;
    }
}
