// The pictures of the starter data: the toolkit's window frames and control
// parts, the mouse cursors, the menu backgrounds and the sky's cloud atlas.
#pragma once

#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace picmake {

struct Picture {
    std::string name;
    Canvas canvas;
    int bitCount = 24;   // 16 for pictures read as 16-bit texels (5-6-5 in the file), 8 for a palette of its own colours
};

// Frames, toggles, scroll and track parts, and cursors: read by the toolkit and
// the mouse engine from the data library or the data folder.
std::vector<Picture> MakeInterfacePictures();
// The match screen's windows: tabs, command panel, camera bar, chat bar, exit dialog, replay
// bar and save-replay dialog (part of the interface pictures).
std::vector<Picture> MakeMatchInterfacePictures();
// The trade toolbar and its sub-windows: mode toggles, deal buttons, the preview's scroll bar
// and the data sheet's icons.
std::vector<Picture> MakeTradeWindowPictures();
std::vector<Picture> MakeDesignerPictures();
// The unit kinds' pictures by category, 64 x 64 on black (part of the interface pictures).
std::vector<Picture> MakeUnitIconPictures();
// The match's effect pictures (part of the textures): sprite atlases with their alpha
// pictures, the trails' smoke, the blob shadows and the map's first blast ping.
std::vector<Picture> MakeEffectPictures();

// Menu backgrounds and the sky: textures of the texture library. A menu
// background is an atlas: the backdrop above, the labels of the menu's six
// button places below (see MenuAtlas), drawn with the given font.
std::vector<Picture> MakeTexturePictures(const std::string& fontPath, std::string& error);

// Where the menu atlas keeps its parts, in texels of its 512 x 512.
struct MenuAtlas {
    static constexpr int SIZE = 512;
    static constexpr int BACKDROP_HEIGHT = 320;      // rows 0..319: the backdrop
    static constexpr int CELL_WIDTH = 256, CELL_HEIGHT = 64;
    // Place 1..6: column (place - 1) % 2, row (place - 1) / 2 below the backdrop.
    static int CellLeft(int place) { return ((place - 1) % 2) * CELL_WIDTH; }
    static int CellTop(int place) { return BACKDROP_HEIGHT + ((place - 1) / 2) * CELL_HEIGHT; }
};

// Where the backdrop of a screen with controls of its own (options, replays,
// credits, information, advanced options, key configuration) keeps its parts, in
// texels of its 512 x 512. The models map the title and the extra cells one texel
// to one pixel; the title's text stands in the middle 320 texels of its row.
struct ScreenAtlas {
    static constexpr int SIZE = 512;
    static constexpr int BACKDROP_HEIGHT = 320;      // rows 0..319: the backdrop, stretched over 640 x 480
    static constexpr int TITLE_TOP = 320, TITLE_HEIGHT = 64; // rows 320..383: the title, 512 wide
    static constexpr int EXTRA_TOP = 384;            // rows 384..511: cells of the screen's own
    // The options screen's labels: cells of 256 x 32, two columns of four rows.
    static constexpr int LABEL_WIDTH = 256, LABEL_HEIGHT = 32;
    static int LabelLeft(int cell) { return (cell / 4) * LABEL_WIDTH; }
    static int LabelTop(int cell) { return EXTRA_TOP + (cell % 4) * LABEL_HEIGHT; }
};

// The faces of the screens' own 3D buttons in "mmbutton.bmp" (256 x 256): each
// face is drawn at the size the button has on the screen.
struct ButtonAtlas {
    static constexpr int SIZE = 256;
    struct Face {
        const char* label;
        int left, top, width, height;
    };
    // OK fits below the lowest check box of the options screen, above the screen's edge.
    static constexpr Face OK = {"OK", 0, 0, 70, 20};
    static constexpr Face BACK = {"Back", 128, 0, 70, 30};
    static constexpr Face VISUAL = {"Visual", 0, 64, 97, 82};
    static constexpr Face AUDIO = {"Audio", 128, 64, 103, 82};
    // the key configuration screen's tabs
    static constexpr Face CAMERA = {"Camera", 0, 160, 74, 43};
    static constexpr Face GROUPS = {"Groups", 80, 160, 75, 35};
    static constexpr Face GENERAL = {"General", 160, 160, 72, 33};
    // the groove behind a volume slider of the options screen (its track bars draw none)
    static constexpr Face GROOVE = {"", 0, 216, 168, 20};
};

// The faces of the set-up screens' 3D buttons in "setupbtn.bmp" (512 x 512), each at the size
// the button has on the screen: the four game types, "Advanced" and "Save", the tabs of the
// advanced options, the four weapon sets, the eight colour schemes and the two arrows.
struct SetupButtonAtlas {
    static constexpr int SIZE = 512;
    struct Face {
        const char* label;
        int left, top, width, height;
    };
    static constexpr Face GAME_TYPES[4] = {{"All Out War", 0, 0, 204, 26},
                                           {"Hunter and Hunted", 0, 28, 204, 26},
                                           {"Capture the Flag", 0, 56, 204, 26},
                                           {"Turn Based", 0, 84, 204, 26}};
    static constexpr Face ADVANCED = {"Advanced", 208, 0, 80, 20};
    static constexpr Face SAVE = {"Save", 208, 24, 75, 20};
    static constexpr Face TABS[9] = {{"Time", 300, 0, 68, 44},      {"Resources", 372, 0, 68, 44},
                                     {"Units", 444, 0, 68, 44},     {"Scoring", 300, 48, 68, 44},
                                     {"Options", 372, 48, 68, 44},  {"Day", 444, 48, 68, 44},
                                     {"Hunt", 300, 96, 68, 44},     {"Flags", 372, 96, 68, 44},
                                     {"Turns", 444, 96, 68, 44}};
    static constexpr Face WEAPON_SETS[4] = {
        {"Arms 1", 0, 144, 76, 26}, {"Arms 2", 80, 144, 76, 26}, {"Arms 3", 160, 144, 76, 26}, {"Arms 4", 240, 144, 76, 26}};
    static constexpr Face COLOURS[8] = {{"", 0, 176, 36, 20},   {"", 40, 176, 36, 20},  {"", 80, 176, 36, 20},
                                        {"", 120, 176, 36, 20}, {"", 160, 176, 36, 20}, {"", 200, 176, 36, 20},
                                        {"", 240, 176, 36, 20}, {"", 280, 176, 36, 20}};
    static constexpr Face LEFT = {"", 0, 200, 30, 30};
    static constexpr Face RIGHT = {"", 40, 200, 30, 30};
};

// The set-up screens' backdrops, their buttons' faces and the globe's map (textures); the
// insignia's "cannot be used" mark and the import button (read like the toolkit's pictures).
std::vector<Picture> MakeSetupPictures(FT_Face face);
std::vector<Picture> MakeSetupInterfacePictures();
// The multiplayer screens' backdrops and the briefing room's buttons (textures).
std::vector<Picture> MakeNetPictures(FT_Face face);
// The briefing room's team radios and the session browser's pictures of a session and a player
// (read like the toolkit's pictures).
std::vector<Picture> MakeNetInterfacePictures();
// The lobby window's backdrop and button faces (textures), and its members' and tree's icons
// and the country flags (read like the toolkit's pictures).
std::vector<Picture> MakeLobbyPictures(FT_Face face);
std::vector<Picture> MakeLobbyInterfacePictures();

} // namespace picmake
