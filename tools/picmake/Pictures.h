// The pictures of the starter data: the toolkit's window frames and control
// parts, the mouse cursors, the menu backgrounds and the sky's cloud atlas.
#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace picmake {

struct Picture {
    std::string name;
    Canvas canvas;
};

// Frames, toggles, scroll and track parts, and cursors: read by the toolkit and
// the mouse engine from the data library or the data folder.
std::vector<Picture> MakeInterfacePictures();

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

} // namespace picmake
