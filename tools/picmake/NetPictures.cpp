// The pictures of the multiplayer screens: the backdrops of the TCP/IP settings screen of a
// host and of a guest, each with the labels of its fields and, for the guest, the hint beside
// the address in the extra cells (its "leaveblank" models show it); the faces of the briefing
// room's two buttons and the pictures of its team radios.
#include "Pictures.h"

#include "PictureParts.h"

#include <cstdlib>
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

// The briefing room's buttons: "Game Settings" at texels 0..79 x 0..19, "Player Options" at
// 128..207 x 0..19 of a 256 x 32 texture.
Canvas RoomButtons(FT_Face face)
{
    Canvas c(256, 32, NAVY_DARK);
    const struct {
        const char* label;
        int left;
    } faces[2] = {{"Game Settings", 0}, {"Player Options", 128}};
    for (const auto& f : faces) {
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 80; ++x) c.Set(f.left + x, y, Mix(NAVY_LIGHT, NAVY_DARK, float(y) / 20.0f));
        c.Bevel(f.left, 0, f.left + 80, 20, BRASS, BRASS_DARK, 2);
        int pixels = 14;
        while (pixels > 8 && TextWidth(face, f.label, pixels) > 74) --pixels;
        DrawShadowedText(c, face, f.label, pixels, f.left + 40, 9, PALE);
    }
    return c;
}

// The team radios: five cells of 14 x 13 (free, chosen, pressed, pressed chosen, fixed chosen),
// a pennant on a staff, filled where the player is in the team.
Canvas TeamIcons()
{
    constexpr int cw = 14, ch = 13;
    Canvas c(cw * 5, ch, KEY_GREEN);
    for (int cell = 0; cell < 5; ++cell) {
        const bool bChosen = cell == 1 || cell == 3 || cell == 4;
        const bool bPressed = cell == 2 || cell == 3;
        const uint32_t staff = cell == 4 ? Rgb(140, 140, 146) : BRASS;
        const uint32_t flag = cell == 4 ? Rgb(110, 110, 116) : (bPressed ? BRASS_DARK : PALE);
        const int x0 = cell * cw;
        c.Fill(x0 + 2, 1, x0 + 4, ch - 1, staff);
        for (int y = 0; y < 7; ++y) {
            const int w = 9 - std::abs(y - 3) * 2;
            if (bChosen) c.Fill(x0 + 4, 1 + y, x0 + 4 + w, 2 + y, flag);
            else {
                c.Set(x0 + 4 + w - 1, 1 + y, flag);
                if (y == 0 || y == 6) c.Fill(x0 + 4, 1 + y, x0 + 4 + w, 2 + y, flag);
            }
        }
    }
    return c;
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
    out.push_back({"briefbtn.bmp", RoomButtons(face)});
    return out;
}

std::vector<Picture> MakeNetInterfacePictures() { return {{"mmteamicon.bmp", TeamIcons()}}; }

} // namespace picmake
