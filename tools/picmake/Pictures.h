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

// Menu backgrounds and the sky: textures of the texture library.
std::vector<Picture> MakeTexturePictures();

} // namespace picmake
