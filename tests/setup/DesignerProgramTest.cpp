// The unit designer in the real program, headless, as the corpus scenario "designer" records it:
// a match the runner saved once the player's vehicle factory stands is loaded from the game
// menu's "Load Game"; the DSGN tab opens the designer on the land tab, the first slot's button
// fits a weapon, the save tab's dialog takes the name "Raider" and saves it: the file holds the
// design, command 16 goes out and the kind joins, the vehicle panel shows the new kind's
// button, and the factory starts making a Raider.
#include "../support/CommandLog.h"
#include "../support/FileContents.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = fs::path(KV_SETUP_TEST_DIR) / ".." / "match" / "corpus";
constexpr int kSaveSlice = 60;

// The places on the screen of the restored match: the bar's DSGN and TNK tabs, in the designer
// (the right-hand panel from x 472) its save tab, the first slot's button and the save dialog's
// save button, and the vehicle panel's right arrow and its last button.
const char* const kDesignTab = "234 462";
const char* const kVehicleTab = "378 462";
const char* const kSaveTab = "595 18";
const char* const kFirstSlot = "520 56";
const char* const kSaveButton = "620 41";
const char* const kPanelRightArrow = "460 392";
const char* const kNewKindButton = "424 419";

std::string DesignerScript()
{
    // "Load Game", the saved game, "Load": the match is up by 12 s.
    std::string s = ScriptLine(5000, "click 320 70") + ScriptLine(8500, "click 320 158") + ScriptLine(9000, "click 270 330");
    s += ScriptLine(14000, std::string("click ") + kDesignTab) + ScriptLine(15000, "screenshot designer.png");
    s += ScriptLine(15500, std::string("click ") + kFirstSlot) + ScriptLine(16500, "screenshot weapon.png");
    // The save dialog's name field has the keys: "Raider".
    s += ScriptLine(17000, std::string("click ") + kSaveTab);
    s += ScriptLine(17400, "keydown VK_SHIFT") + ScriptLine(17500, "key R") + ScriptLine(17600, "keyup VK_SHIFT");
    int t = 17700;
    for (const char* pszKey : {"A", "I", "D", "E", "R"}) {
        s += ScriptLine(t, std::string("key ") + pszKey);
        t += 100;
    }
    s += ScriptLine(18500, "screenshot save.png") + ScriptLine(19000, std::string("click ") + kSaveButton) +
         ScriptLine(20000, "screenshot saved.png");
    s += ScriptLine(20500, std::string("click ") + kVehicleTab) + ScriptLine(21500, "screenshot panel.png");
    // The panel's right arrow scrolls to its end, where the new kind's button was added.
    for (int i = 0; i < 40; ++i) s += ScriptLine(21600 + 20 * i, std::string("click ") + kPanelRightArrow);
    s += ScriptLine(22500, "screenshot scrolled.png");
    s += ScriptLine(23000, std::string("click ") + kNewKindButton) + ScriptLine(24000, "screenshot ordered.png");
    s += ScriptLine(25000, "close");
    return s;
}

int32_t I32(const std::string& bytes, size_t n)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v |= uint32_t(uint8_t(bytes[n + i])) << (8 * i);
    return int32_t(v);
}

} // namespace

TEST(DesignerProgram, ADesignSavedInTheDesignerJoinsTheMatchAndIsOrderedAtTheFactory)
{
    const std::string match = ReadFileText(kCorpus / "designer.match");
    ASSERT_FALSE(match.empty());
    const CommandLogRun shown = PlaySavedMatchWithCommandLog("designer", match, kSaveSlice, DesignerScript(), {}, 300, {"units/Raider.unt"});
    ASSERT_FALSE(shown.run.timedOut) << shown.run.err;
    ASSERT_EQ(shown.run.status, 0) << shown.run.err;
    EXPECT_NE(shown.run.err.find("BeginSavedGame(designer-" + std::to_string(kSaveSlice)), std::string::npos) << shown.run.err;

    // What the program sent: the design (16), then the order at the factory (39) of the kind it
    // added, the player's unit record 83 (after the level's 81 and the two favourites the saved
    // match holds; its button replaced the favourite Raider's, at the panel's end).
    EXPECT_EQ(CommandLogTypes(shown.commands), (std::vector<int>{16, 39})) << shown.commands;
    EXPECT_NE(shown.run.err.find("The unit designer sends design \"Raider\" (command 16)"), std::string::npos);
    EXPECT_NE(shown.run.err.find("The production panel orders unit record 83 for button"), std::string::npos) << shown.run.err;
    const std::vector<uint8_t> sheet = CommandLogBody(CommandLogLine(shown.commands, 16));
    ASSERT_EQ(sheet.size(), 204u) << shown.commands;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sheet.data()) + 140), "Raider");

    // The file the dialog saved: the 464 bytes of the design, its name as key base and name, its
    // chassis and weapon count those of the sheet, its cost twice.
    const std::string unt = shown.dataFiles.at("units/Raider.unt");
    ASSERT_EQ(unt.size(), 464u);
    EXPECT_EQ(std::string(unt.c_str() + 136), "Raider");
    EXPECT_EQ(std::string(unt.c_str() + 200), "Raider");
    const std::string sheetBytes(sheet.begin(), sheet.end());
    EXPECT_EQ(I32(unt, 48), I32(sheetBytes, 24)) << "chassis";
    EXPECT_EQ(I32(unt, 24), I32(sheetBytes, 40)) << "weapon count";
    EXPECT_EQ(I32(unt, 8), I32(sheetBytes, 44)) << "cost";
    EXPECT_EQ(I32(unt, 12), I32(sheetBytes, 44)) << "the cost's copy";

    // The corpus scenario's script after the saved game's slice is what the program sent, and
    // its log holds the program's world.
    ExpectScenarioHoldsTheProgramsRun(kCorpus / "designer", shown);

    // The runner plays the scenario twice alike: the design joined as kind 83 in the slice the
    // program sent it in, and the factory is making a Raider (without power it takes minutes:
    // the match ends before it is born), paid for in steel as it goes.
    const ProgramRun twice =
        RunMatchRunner({"--time=60000", "--twice", "--checksums", "--report", (kCorpus / "designer.match").string()});
    ASSERT_EQ(twice.status, 0) << twice.err;
    const size_t nEnd = twice.out.rfind("\nend at ");
    ASSERT_NE(nEnd, std::string::npos) << twice.out;
    const std::string player = twice.out.substr(nEnd, twice.out.find("  player 1 ", nEnd) - nEnd);
    EXPECT_NE(player.find("Raider (kind 83) in slice 92)"), std::string::npos) << player;
    EXPECT_NE(player.find("factory orders: 1 in production, 0 waiting"), std::string::npos) << player;
    EXPECT_EQ(player.find("held: steel 22000,"), std::string::npos) << "the order spends steel\n" << player;

    // The designer on its land tab, a weapon fitted, the save dialog with the name typed, the
    // designer after the save, the vehicle panel with the new kind's button, the order made.
    for (const char* pszName : {"designer", "weapon", "save", "saved", "panel", "scrolled", "ordered"}) {
        const kvtest::Picture shot = shown.run.Screenshot(std::string(pszName) + ".png");
        ASSERT_EQ(shot.pixels.size(), 640u * 480u) << shown.run.err;
        kvtest::ExpectReferencePicture(std::string(KV_SETUP_TEST_DIR) + "/ref", std::string("designer_") + pszName, shot);
    }
}
