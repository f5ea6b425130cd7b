// The start-up menu's pictures: its background (512 x 400, 8 bits with a palette of the
// colours it uses) and its window icon (32 x 32, pure green transparent).
#pragma once

#include "Pictures.h"

#include <string>
#include <vector>

namespace picmake {

// "launcher103.bmp" (the background) and "launcher104.bmp" (the icon).
std::vector<Picture> MakeLauncherPictures();

// Writes a picture of at most 256 colours as an 8-bit BMP with a palette of those colours
// (in the order they first appear, top row first); false when it has more or the file
// cannot be written.
bool SavePalettedBitmap(const std::string& path, const Canvas& canvas);

} // namespace picmake
