// The intro movie at start-up, headless: a movie whose frames claim to last a million seconds
// still ends, on its own or at once on Escape, a click or a request to close the program.
#include "AviWriter.h"
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

// Eight red frames of 8 x 8 pixels, one every 1,000,000 seconds: about 2 KB.
std::vector<uint8_t> EndlessMovie()
{
    avimake::Frame red;
    for (int i = 0; i < 8 * 8; ++i)
        red.rgb.insert(red.rgb.end(), {255, 0, 0});
    return avimake::WriteAvi(8, 8, 1, std::vector<avimake::Frame>(8, red), 1000000);
}

// True when the middle of a 640 x 480 24-bit screenshot shows the movie's red.
bool MiddleIsRed(const std::string& bmp)
{
    if (bmp.size() != 54u + 640u * 480u * 3u) return false;
    const size_t at = 54 + size_t(240) * 640 * 3 + size_t(320) * 3; // B, G, R
    return uint8_t(bmp[at + 2]) > 200 && uint8_t(bmp[at + 1]) < 60 && uint8_t(bmp[at]) < 60;
}

} // namespace

TEST(ProgramMovie, AMovieOfEndlessFramesEndsOnItsOwnOrWhenAsked)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    // The folder goes however the test ends.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removeRoot(&root, [](const fs::path* p) {
        std::error_code ignored;
        fs::remove_all(*p, ignored);
    });
    fs::remove(root / "data" / "MOV0.AVI");
    const std::vector<uint8_t> movie = EndlessMovie();
    ASSERT_LT(movie.size(), 2500u);
    std::ofstream(root / "data" / "MOV0.AVI", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));

    struct Case {
        const char* what;
        std::string script;
        bool bRedAtShot;   // the movie still shows when the screenshot is taken
        bool bShotTaken;   // the program still runs then
    };
    const Case cases[] = {
        // No input: each frame stays a bounded time, so the movie is still on at 3 s and then
        // ends; Escape leaves the main menu that follows.
        {"no input", "3000 screenshot shot.bmp\n14000 key VK_ESCAPE\n", true, true},
        {"Escape", "300 key VK_ESCAPE\n600 screenshot shot.bmp\n6000 key VK_ESCAPE\n", false, true},
        {"a click", "300 click 320 240\n600 screenshot shot.bmp\n6000 key VK_ESCAPE\n", false, true},
        // Closing the window ends the movie and then the program, long before the shot.
        {"closing the window", "300 close\n5000 screenshot shot.bmp\n", false, false},
    };
    for (const Case& c : cases) {
        ProgramRunOptions options;
        options.env["KOLVANE_ROOT"] = root.string();
        options.env["KOLVANE_TRACE"] = "1";
        options.script = c.script;
        options.timeoutSeconds = 60;
        ProgramRun run = RunProgram(options);
        ASSERT_FALSE(run.timedOut) << c.what;
        EXPECT_EQ(run.signal, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        const std::string shot = run.ReadFile("shot.bmp");
        EXPECT_EQ(!shot.empty(), c.bShotTaken) << c.what;
        if (c.bShotTaken) {
            EXPECT_EQ(MiddleIsRed(shot), c.bRedAtShot) << c.what;
        }
    }
}
