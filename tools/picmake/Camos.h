// The army pictures of the starter data: camouflage textures for vehicles and buildings at
// the four texture levels of every model set, the insignia, and the loading screen.
#pragma once

#include "Pictures.h"

#include <string>
#include <vector>

namespace picmake {

// Reads the camouflage and insignia list (see data/camos/camos.txt) and draws
// "%02dchas%d%d.bmp" and "%02dbld%d%d.bmp" for each pattern (model sets 1..4, levels 1..4 of
// 256, 128, 64 and 32 texels) and each 24 x 24 insignia on the key green. Empty, with the
// reason in error, when the list cannot be read.
std::vector<Picture> MakeCamoPictures(const std::string& listPath, std::string& error);

// "LoadScreen.bmp" (800 x 600) and the bar picture "LoadBar.bmp".
std::vector<Picture> MakeLoadingPictures();

} // namespace picmake
