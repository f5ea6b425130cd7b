// The key configuration screen in the real program, headless: opened from the options menu,
// an action clicked and a key pressed, then OK or Back; what the screen shows and what the
// key map file holds afterwards.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The main menu is up after the intro movie and its own intro; a menu or screen that
// follows a choice is up this much later.
constexpr int kMenuUpMs = 5000;
constexpr int kNextMs = 3000;
// Places of the button menus (screen pixels), the key screen's buttons and tabs.
constexpr int kPlaceX = 320;
constexpr int kOptionsY = 274;     // main menu, place 4
constexpr int kKeyConfigY = 206;   // options menu, place 3
constexpr int kBackPlaceY = 342;   // options menu, place 5
constexpr int kExitY = 410;        // main menu, place 6
const char* const kOK = "593 467";
const char* const kBack = "487 446";
const char* const kCameraTab = "371 38";
const char* const kGroupTab = "459 37";
const char* const kGeneralTab = "550 40";
// Action buttons of the general tab: action 4 is its left column's third row, action 0 the first.
const char* const kAction4 = "100 130";
const char* const kAction0 = "100 90";
const char* const kAction5 = "100 150";

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Entry(const std::string& map, int nAction) { return map.size() >= 356 ? map.substr(size_t(nAction) * 4, 4) : ""; }

// Opens the key screen at kScreenMs; the steps follow; the screen is left with endButton, then
// Back in the options menu and Exit in the main menu.
constexpr int kScreenMs = kMenuUpMs + 2 * kNextMs;
std::string Walk(const std::string& steps, int nEndMs, const char* pszEnd)
{
    return ScriptLine(kMenuUpMs, "click " + std::to_string(kPlaceX) + " " + std::to_string(kOptionsY)) +
           ScriptLine(kMenuUpMs + kNextMs, "click " + std::to_string(kPlaceX) + " " + std::to_string(kKeyConfigY)) + steps +
           ScriptLine(nEndMs, std::string("click ") + pszEnd) +
           ScriptLine(nEndMs + kNextMs, "click " + std::to_string(kPlaceX) + " " + std::to_string(kBackPlaceY)) +
           ScriptLine(nEndMs + 2 * kNextMs, "click " + std::to_string(kPlaceX) + " " + std::to_string(kExitY));
}

struct KeyRun {
    ProgramRun run;
    std::string before;
    std::string after;
};

KeyRun RunWalk(const std::string& script)
{
    KeyRun r;
    const std::filesystem::path root = PrivateGameFolder();
    EXPECT_FALSE(root.empty());
    const std::filesystem::path file = root / "data" / "KeyMap.KVK";
    r.before = FileBytes(file);
    ProgramRunOptions options;
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_ROOT"] = root.string();
    options.script = script;
    options.timeoutSeconds = 180;
    r.run = RunProgram(options);
    r.after = FileBytes(file);
    std::filesystem::remove_all(root);
    return r;
}

void ExpectScreen(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
    kvtest::ExpectReferencePicture(std::string(KV_INPUT_TEST_DIR) + "/ref", name, shot);
}

} // namespace

TEST(KeyConfigProgram, F5ForNextUnitAndCtrlShiftAForThePreviousAreSavedByOK)
{
    const int t = kScreenMs;
    KeyRun r = RunWalk(Walk(ScriptLine(t, "screenshot keys-general.png") + ScriptLine(t + 500, std::string("click ") + kAction4) +
                                ScriptLine(t + 1000, "key VK_F5") + ScriptLine(t + 1200, std::string("click ") + kAction5) +
                                ScriptLine(t + 1300, "keydown VK_CONTROL") + ScriptLine(t + 1310, "keydown VK_SHIFT") +
                                ScriptLine(t + 1320, "key A") + ScriptLine(t + 1330, "keyup VK_SHIFT") +
                                ScriptLine(t + 1340, "keyup VK_CONTROL") + ScriptLine(t + 1500, "screenshot keys-bound.png") +
                                ScriptLine(t + 2000, std::string("click ") + kCameraTab) +
                                ScriptLine(t + 3000, "screenshot keys-camera.png") +
                                ScriptLine(t + 3500, std::string("click ") + kGroupTab) +
                                ScriptLine(t + 4500, "screenshot keys-group.png"),
                            t + 5000, kOK));
    ASSERT_FALSE(r.run.timedOut);
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ(r.before.size(), 356u);
    ASSERT_EQ(r.after.size(), 356u);
    EXPECT_EQ(Entry(r.after, 4), std::string("\x3F\0\0\0", 4));
    // A held with Ctrl and Shift for the previous unit.
    EXPECT_EQ(Entry(r.after, 5), std::string("\x1E\x01\x01\0", 4));
    // Nothing else changed.
    std::string expected = r.before;
    expected.replace(16, 4, std::string("\x3F\0\0\0", 4));
    expected.replace(20, 4, std::string("\x1E\x01\x01\0", 4));
    EXPECT_EQ(r.after, expected);
    ExpectScreen(r.run, "keys-general.png", "keys_general");
    ExpectScreen(r.run, "keys-bound.png", "keys_general_f5");
    ExpectScreen(r.run, "keys-camera.png", "keys_camera");
    ExpectScreen(r.run, "keys-group.png", "keys_group");
}

TEST(KeyConfigProgram, WhatChangesNothing)
{
    // Each walk ends with OK; the file must come out as it went in.
    const int t = kScreenMs;
    struct Case {
        const char* what;
        std::string steps;
    } cases[] = {
        // Action 4 takes the key of action 5 (B): already bound, ignored.
        {"a taken binding", ScriptLine(t, std::string("click ") + kAction4) + ScriptLine(t + 500, "key B")},
        // Ctrl alone: its release reports an empty capture, which matches the unbound entries.
        {"a lone Ctrl", ScriptLine(t, std::string("click ") + kAction4) + ScriptLine(t + 500, "key VK_CONTROL")},
        // A second click only cancels the capture, so the key that follows binds nothing.
        {"a second click", ScriptLine(t, std::string("click ") + kAction0) + ScriptLine(t + 500, std::string("click ") + kAction5) +
                               ScriptLine(t + 1000, "key VK_F5")},
        // The fixed camera entries cannot be set.
        {"a fixed camera action", ScriptLine(t, std::string("click ") + kCameraTab) + ScriptLine(t + 1000, "click 100 90") +
                                      ScriptLine(t + 1500, "key VK_F5")},
    };
    for (const Case& c : cases) {
        KeyRun r = RunWalk(Walk(c.steps, t + 2500, kOK));
        ASSERT_FALSE(r.run.timedOut) << c.what;
        EXPECT_EQ(r.run.status, 0) << c.what << r.run.err;
        ASSERT_EQ(r.before.size(), 356u) << c.what;
        EXPECT_EQ(r.after, r.before) << c.what;
    }
}

TEST(KeyConfigProgram, BackKeepsTheFile)
{
    const int t = kScreenMs;
    KeyRun r = RunWalk(Walk(ScriptLine(t, std::string("click ") + kAction4) + ScriptLine(t + 500, "key VK_F5") +
                                ScriptLine(t + 1000, std::string("click ") + kGeneralTab),
                            t + 1500, kBack));
    ASSERT_FALSE(r.run.timedOut);
    EXPECT_EQ(r.run.status, 0) << r.run.err;
    ASSERT_EQ(r.before.size(), 356u);
    EXPECT_EQ(r.after, r.before);
}
