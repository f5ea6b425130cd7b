// The starter data of the multiplayer front end: the background models of its screens, the 3D
// buttons of the settings window and the briefing room, the pictures its screens show or put in
// place of their models' textures, and the texts they show by number.
#include "ProgramRunner.h"

#include "DataLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

TEST(NetStarterData, EveryModelAndPictureTheMultiplayerScreensNameIsInItsLibrary)
{
    std::vector<std::string> models;
    // The multiplayer menu, the session browser, the briefing room and the settings window.
    for (const char* layout : {"multi", "SelectSession", "brief", "setting"})
        for (const char* part : {"intro", "loop"}) models.push_back(std::string(layout) + part + ".a3d");
    // The settings window's buttons and the room's, each with its lit face.
    for (const char* button : {"GAME TYPE", "PLAY STYLE", "GAME OPTIONS", "ADVANCEDD", "TOURNAMENT", "ARENA",
                               "game settingsb", "player optionsb"})
        for (const char* face : {"", " 2"}) models.push_back(std::string(button) + face + ".a3d");
    // The TCP/IP screen's background.
    models.push_back("leaveblank1.a3d");
    models.push_back("leaveblank2.a3d");
    CDataLibrary library;
    ASSERT_EQ(library.Open((GameFolder() / "models.QBL").c_str()), 1);
    for (const std::string& name : models) EXPECT_NE(library.ReadMember(name.c_str()), nullptr) << name;

    // What the screens put in place of their models' textures.
    CDataLibrary textures;
    ASSERT_EQ(textures.Open((GameFolder() / "textures.QBL").c_str()), 1);
    for (const char* name : {"MultiPl.bmp", "prot.bmp", "playsty.bmp", "brief.bmp", "briefbtn.bmp", "TCPIP.bmp", "TCPIPJ.bmp"})
        EXPECT_NE(textures.ReadMember(name), nullptr) << name;
    // The browser's and the room's small pictures and the wait window's, read as the toolkit's are: from the voice
    // set's library, the menu library or, without libraries, the data folder.
    for (const char* where : {"data0.QBL", "mm.QBL"}) {
        CDataLibrary pictures;
        ASSERT_EQ(pictures.Open((GameFolder() / where).c_str()), 1) << where;
        for (const char* name : {"sesgame.bmp", "sesplayer.bmp", "mmteamicon.bmp", "mmbg.bmp"})
            EXPECT_NE(pictures.ReadMember(name), nullptr) << where << " lacks " << name;
    }
    for (const char* name : {"sesgame.bmp", "sesplayer.bmp", "mmteamicon.bmp", "mmbg.bmp"})
        EXPECT_TRUE(std::filesystem::exists(GameFolder() / "data" / name)) << "data/" << name;
}

TEST(NetStarterData, TheTextsTheMultiplayerScreensShowByNumberAreWorded)
{
    CDataLibrary library;
    ASSERT_EQ(library.Open((GameFolder() / "mm.QBL").c_str()), 1);
    const char* pText = static_cast<const char*>(library.ReadMember("gtext.txt"));
    ASSERT_NE(pText, nullptr);
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < library.GetCurrentSize(); ++i) {
        if (pText[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (pText[i] != '\r') {
            line += pText[i];
        }
    }
    ASSERT_EQ(lines.size(), 1500u);
    std::vector<int> numbers = {54, 367, 377, 497, 740, 742, 762, 763, 814, 848, 943, 980};
    for (int n = 346; n <= 350; ++n) numbers.push_back(n);
    for (int n = 360; n <= 363; ++n) numbers.push_back(n);
    for (int n = 827; n <= 830; ++n) numbers.push_back(n);
    for (int n : numbers) {
        const std::string& text = lines[size_t(n)];
        EXPECT_FALSE(text.empty() || text == " ") << "text " << n;
        EXPECT_NE(text, "Text " + std::to_string(n)) << "text " << n << " is only a filler";
    }
}

} // namespace
