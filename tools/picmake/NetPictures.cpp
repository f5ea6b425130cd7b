// The backdrops of the multiplayer screens: the TCP/IP settings screen of a host and of a
// guest, each with the labels of its fields and, for the guest, the hint beside the address
// in the extra cells (its "leaveblank" models show it).
#include "Pictures.h"

#include "PictureParts.h"

#include <string>

namespace picmake {

namespace {

// The labels of the settings screen's edit rows (row k at y 119 + 60 k, the fields from x 320).
void DrawFieldLabels(Canvas& c, FT_Face face, const char* const* apszLabels, int nRows)
{
    for (int k = 0; k < nRows; ++k)
        DrawStretchedText(c, face, apszLabels[k], 16, int(215.0f * BACKDROP_X), int(float(131 + 60 * k) * BACKDROP_Y),
                          BACKDROP_X, BACKDROP_Y, PALE);
}

} // namespace

std::vector<Picture> MakeNetPictures(FT_Face face)
{
    std::vector<Picture> out;
    const uint32_t tint = Rgb(50, 90, 140);
    const std::vector<ScreenRect> panels = {{110, 105, 540, 215}};
    {
        Canvas c = ScreenBackground(face, tint, 60, "Host a Game", panels);
        const char* const labels[2] = {"Your Name", "Session Name"};
        DrawFieldLabels(c, face, labels, 2);
        out.push_back({"TCPIP.bmp", c});
    }
    {
        Canvas c = ScreenBackground(face, tint, 61, "Join a Game", panels);
        const char* const labels[2] = {"Your Name", "Host Address"};
        DrawFieldLabels(c, face, labels, 2);
        // The hint: texels 0..255 x 384..415, shown one texel a pixel below the address.
        DrawPlate(c, 0, ScreenAtlas::EXTRA_TOP, 256, 32, tint);
        DrawShadowedText(c, face, "Leave blank to search the network", 13, 128, ScreenAtlas::EXTRA_TOP + 15, PALE);
        out.push_back({"TCPIPJ.bmp", c});
    }
    return out;
}

} // namespace picmake
