#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Clears the layer's variables before and after a test.
struct EnvironmentGuard {
    static void Clear()
    {
        for (const char* name : {"KOLVANE_BACKEND", "KOLVANE_INPUT_SCRIPT", "KOLVANE_VIRTUAL_CLOCK", "KOLVANE_SOUND_OUT",
                                 "KOLVANE_RENDER_THREADS"})
            unsetenv(name);
    }
    EnvironmentGuard() { Clear(); }
    ~EnvironmentGuard() { Clear(); }
};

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
    auto line = Parse({"/MULTI", "--headless", "--virtual-clock=20", "/single", "--sound-out=a.wav",
                       "--input-script=in.txt", "--render-threads=0"}, &options, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(*line, "/MULTI /single");
    EXPECT_EQ(options.backend, PlatformBackend::Headless);
    EXPECT_TRUE(options.virtualClock);
    EXPECT_EQ(options.virtualStepMs, 20u);
    EXPECT_EQ(options.soundOut, "a.wav");
    EXPECT_EQ(options.inputScript, "in.txt");
    EXPECT_EQ(options.renderThreads, 0u);
}

TEST(PlatformSwitches, MalformedSwitchesAreRefused)
{
    EnvironmentGuard guard;
    const char* bad[] = {"--backend", "--backend=opengl", "--virtual-clock=0", "--virtual-clock=abc",
                         "--virtual-clock=-5", "--input-script", "--sound-out=", "--headlessly", "--x",
                         "--render-threads", "--render-threads=257", "--render-threads=-1", "--render-threads=2x"};
    for (const char* word : bad) {
        PlatformOptions options;
        std::string error;
        EXPECT_FALSE(Parse({word}, &options, &error)) << word;
        EXPECT_FALSE(error.empty()) << word;
    }
}

TEST(PlatformSwitches, EnvironmentSetsWhatTheCommandLineOverrides)
{
    EnvironmentGuard guard;
    setenv("KOLVANE_BACKEND", "headless", 1);
    setenv("KOLVANE_VIRTUAL_CLOCK", "1", 1);
    setenv("KOLVANE_SOUND_OUT", "env.wav", 1);
    setenv("KOLVANE_RENDER_THREADS", "4", 1);
    PlatformOptions options;
    std::string error;
    auto line = Parse({"--backend=sdl", "--sound-out=cmd.wav"}, &options, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(options.backend, PlatformBackend::Sdl);
    EXPECT_TRUE(options.virtualClock);
    EXPECT_EQ(options.virtualStepMs, 10u);
    EXPECT_EQ(options.soundOut, "cmd.wav");
    EXPECT_EQ(options.renderThreads, 4u);

    setenv("KOLVANE_BACKEND", "vulkan", 1);
    EXPECT_FALSE(Parse({}, &options, &error));
    EXPECT_NE(error.find("KOLVANE_BACKEND"), std::string::npos);
}

TEST(PlatformStartupClock, AScriptedRunStartsAtZeroHoweverLongTheStartTook)
{
    // A loaded machine takes longer to reach the start-up; the virtual clock must not carry
    // that over, or the script and the sound output fall on other passes from run to run.
    EnvironmentGuard guard;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const char* argv[] = {"kolvane", "--headless", "--virtual-clock=10"};
    std::string error;
    ASSERT_TRUE(PlatformStartup(3, argv, &error)) << error;
    EXPECT_EQ(timeGetTime(), 0u);
    PlatformShutdown();
    PlatformSetVirtualClock(0);
}

TEST(ExitCodes, GameCodesMapToProcessStatusAndBack)
{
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
