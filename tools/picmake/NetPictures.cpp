// The pictures of the multiplayer screens: the backdrops of the TCP/IP settings screen of a
// host and of a guest and of the lobby login window, each with the labels of its fields and, for the guest, the hint beside
// the address in the extra cells (its "leaveblank" models show it); the session browser's and
// the settings window's, with the window's buttons; the faces of the briefing room's two
// buttons; the browser's pictures of a session and of a player (16 x 16, black is clear) and
// the pictures of the room's team radios; the wait window's background; the backdrop of the
// lobby's tournament options.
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
    {
        // The lobby login window: the account's user name, its password and the account list.
        Canvas c = ScreenBackground(face, tint, 64, "Lobby Log-on", {{110, 105, 540, 275}});
        const char* const labels[3] = {"User Name", "Password", "Lobby"};
        DrawFieldLabels(c, face, labels, 3);
        out.push_back({"kolvaneL.bmp", c});
    }
    // The lobby's find-player window: one line for the name.
    out.push_back({"findbg.bmp", ScreenBackground(face, tint, 66, "Find a Player", {{110, 105, 540, 165}})});
    out.push_back({"briefbtn.bmp", RoomButtons(face)});
    {
        // The settings window: the lines beside the left column's buttons, and the preview.
        const std::vector<ScreenRect> lines = {{172, 76, 634, 202}, {168, 212, 634, 308}, {172, 314, 634, 364},
                                               {166, 370, 634, 460}};
        out.push_back({"netset.bmp", ScreenBackground(face, Rgb(80, 90, 130), 63, "Game Settings", lines)});
        // The faces of its buttons, one a 32-texel row, each at its size on the screen.
        Canvas buttons(256, 256, NAVY_DARK);
        const char* const labels[6] = {"Game Type", "Play Style", "Game Options", "Advanced", "Tournament", "Arena"};
        for (int i = 0; i < 6; ++i) {
            const int top = 32 * i, w = 145, h = 25;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    buttons.Set(x, top + y, Mix(Mix(NAVY_LIGHT, Rgb(70, 100, 150), 0.35f), NAVY_DARK, float(y) / float(h)));
            buttons.Bevel(0, top, w, top + h, BRASS, BRASS_DARK, 2);
            DrawShadowedText(buttons, face, labels[i], 15, w / 2, top + h / 2 - 1, PALE);
        }
        out.push_back({"netbtn.bmp", buttons});
    }
    {
        // The lobby's tournament options: the schedule at the left, the arena rules and the
        // match format at the right.
        const std::vector<ScreenRect> parts = {{55, 80, 290, 400}, {355, 45, 639, 445}};
        out.push_back({"tournopt.bmp", ScreenBackground(face, Rgb(90, 80, 120), 65, "Tournament Options", parts)});
    }
    {
        const std::vector<ScreenRect> list = {{30, 100, 610, 370}};
        out.push_back({"session.bmp", ScreenBackground(face, Rgb(60, 100, 120), 62, "Game Sessions", list)});
    }
    {
        // The lobby's clans: the clan list, the member list and the column of buttons.
        const std::vector<ScreenRect> lists = {{70, 108, 270, 330}, {290, 108, 490, 330}, {500, 132, 636, 262}};
        out.push_back({"clans.bmp", ScreenBackground(face, Rgb(90, 80, 120), 65, "Clans", lists)});
    }
    return out;
}

std::vector<Picture> MakeNetInterfacePictures()
{
    std::vector<Picture> out;
    // A session: a flag on its pole.
    Canvas game(16, 16, 0);
    game.Fill(3, 1, 5, 15, BRASS);
    game.Fill(5, 2, 14, 8, Rgb(200, 60, 50));
    game.Fill(5, 8, 14, 9, Rgb(120, 30, 30));
    game.Fill(2, 14, 8, 15, BRASS_DARK);
    out.push_back({"sesgame.bmp", game});
    // A player: a head and shoulders.
    Canvas player(16, 16, 0);
    player.Disc(8.0f, 5.0f, 3.2f, PALE);
    player.Polygon({{2.5f, 15.0f}, {4.5f, 10.0f}, {11.5f, 10.0f}, {13.5f, 15.0f}}, PALE);
    out.push_back({"sesplayer.bmp", player});
    out.push_back({"mmteamicon.bmp", TeamIcons()});
    // The wait window's background (640 x 480): the menus' backdrop with a plate behind the
    // band from y 300 to 340 where its text shows.
    Canvas wait = Backdrop(Rgb(50, 90, 140), 64, 640, 480);
    DrawPlate(wait, 0, 294, 640, 52, Rgb(50, 90, 140));
    out.push_back({"mmbg.bmp", wait});
    return out;
}


} // namespace picmake
