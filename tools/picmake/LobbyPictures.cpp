// The pictures of the lobby's main window: its backdrop with the panels of the tree, the
// members and the chat; the faces of its thirteen command buttons (one 200 x 20 face every 32
// texel rows of a 256 x 512 texture, in the order LobbyButtonFaces names them); the members'
// role icons (16 x 16), the country flags (24 x 16) and the tree's icons (24 x 24), black clear.
#include "Pictures.h"

#include "PictureParts.h"

#include <cmath>
#include <string>

namespace picmake {

namespace {

const char* const BUTTON_LABELS[13] = {
    "Downloads",       "Find",        "World Ladder",          "Tournament Ladder", "Game Settings",
    "Create New Room", "Create New Game", "Create New Tournament", "Join Game",       "Leave Game",
    "Join Tournament", "Leave Tournament", "Start Game",
};

Canvas LobbyButtonFaces(FT_Face face)
{
    Canvas c(256, 512, NAVY_DARK);
    for (int i = 0; i < 13; ++i) {
        const int top = 32 * i;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 200; ++x) c.Set(x, top + y, Mix(NAVY_LIGHT, NAVY_DARK, float(y) / 20.0f));
        c.Bevel(0, top, 200, top + 20, BRASS, BRASS_DARK, 2);
        int pixels = 14;
        while (pixels > 8 && TextWidth(face, BUTTON_LABELS[i], pixels) > 190) --pixels;
        DrawShadowedText(c, face, BUTTON_LABELS[i], pixels, 100, top + 9, PALE);
    }
    return c;
}

// A role icon: a badge of the role's colour with a mark.
Canvas RoleIcon(uint32_t colour, int mark)
{
    Canvas c(16, 16, 0);
    c.Disc(7.5f, 7.5f, 7.0f, Rgb(20, 20, 24));
    c.Disc(7.5f, 7.5f, 6.0f, colour);
    switch (mark) {
    case 0: c.Fill(6, 3, 10, 13, PALE); break;                                  // player: a bar
    case 1: c.Fill(4, 6, 12, 10, PALE); break;                                  // game: a block
    case 2: c.Polygon({{8, 2}, {13, 12}, {3, 12}}, PALE); break;               // tournament: a cup
    case 3: c.Polygon({{3, 11}, {4, 4}, {8, 8}, {12, 4}, {13, 11}}, BRASS); break; // host: a crown
    default: c.Ring(7.5f, 7.5f, 3.5f, 1.5f, PALE); break;                       // admin: a ring
    }
    return c;
}

// A flag of three bands of its country's colours, seeded by the country's number.
Canvas Flag(int nCountry)
{
    const uint32_t palette[8] = {Rgb(200, 30, 40),  Rgb(240, 240, 240), Rgb(30, 60, 160), Rgb(30, 140, 60),
                                 Rgb(250, 200, 30), Rgb(20, 20, 20) + 0x010101, Rgb(240, 120, 30), Rgb(90, 160, 220)};
    Canvas c(24, 16, 0);
    const uint32_t a = palette[nCountry % 8], b = palette[(nCountry * 3 + 1) % 8], d = palette[(nCountry * 5 + 2) % 8];
    const bool bVertical = nCountry % 2 == 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const int band = bVertical ? x / 8 : y * 3 / 16;
            c.Set(x, y, band == 0 ? a : band == 1 ? b : d);
        }
    c.Frame(0, 0, 24, 16, Rgb(60, 60, 64));
    return c;
}

// A tree icon: a room a house, a game crossed swords, a tournament a cup; the state tints it
// and the marks "o" (bit 31) and "m" (bit 30) add a corner dot.
Canvas TreeIcon(int kind, uint32_t tint, int corner)
{
    Canvas c(24, 24, 0);
    switch (kind) {
    case 0:
        c.Polygon({{3, 11}, {12, 3}, {21, 11}}, tint);
        c.Fill(5, 11, 19, 21, Mix(tint, NAVY_DARK, 0.3f));
        c.Fill(10, 14, 14, 21, NAVY_DARK + 0x010101);
        break;
    case 1:
        c.Polygon({{3, 4}, {6, 3}, {21, 18}, {18, 21}}, tint);
        c.Polygon({{21, 4}, {18, 3}, {3, 18}, {6, 21}}, Mix(tint, PALE, 0.3f));
        break;
    case 2:
        c.Polygon({{5, 3}, {19, 3}, {17, 12}, {7, 12}}, tint);
        c.Fill(11, 12, 13, 18, tint);
        c.Fill(7, 18, 17, 21, Mix(tint, NAVY_DARK, 0.3f));
        break;
    default: c.Ring(12, 12, 8, 2, tint); break;
    }
    if (corner == 1) c.Disc(19, 19, 3.5f, Rgb(60, 200, 80));
    if (corner == 2) c.Disc(19, 19, 3.5f, Rgb(220, 60, 60));
    return c;
}

} // namespace

std::vector<Picture> MakeLobbyPictures(FT_Face face)
{
    std::vector<Picture> out;
    const uint32_t tint = Rgb(40, 100, 130);
    Canvas back = ScreenBackground(face, tint, 70, "Lobby",
                                   {{27, 66, 239, 264}, {240, 66, 428, 264}, {28, 268, 428, 412}, {434, 296, 600, 400}});
    out.push_back({"lobbybg.bmp", back});
    out.push_back({"lobbybtn.bmp", LobbyButtonFaces(face)});
    return out;
}

std::vector<Picture> MakeLobbyInterfacePictures()
{
    // The game's English country names, 1 to 32, in order.
    static const char* const flagNames[32] = {
        "Australia", "Taiwan",  "Indonesia", "India",        "Afganistan",   "Japan",       "Korea",
        "Saudi Arabia", "US",   "China",     "Canada",       "Mexico",       "Brazil",      "Argentina",
        "Colombia",  "Ireland", "Russia",    "Germany",      "Scotland",     "England",     "Netherlands",
        "Sweden",    "Poland",  "Finland",   "Ukraine",      "Iraq",         "Israel",      "South Africa",
        "Spain",     "Italy",   "New Zealand", "France",
    };
    std::vector<Picture> out;
    const struct {
        const char* name;
        uint32_t colour;
        int mark;
    } roles[6] = {{"lipplayer.bmp", Rgb(60, 110, 190), 0}, {"lipgame.bmp", Rgb(60, 150, 90), 1},
                  {"liptourn.bmp", Rgb(200, 160, 60), 2},  {"liphost.bmp", Rgb(170, 60, 60), 3},
                  {"lipadmin.bmp", Rgb(120, 70, 160), 4},  {"liptourn2.bmp", Rgb(120, 120, 126), 2}};
    for (const auto& r : roles) out.push_back({r.name, RoleIcon(r.colour, r.mark)});
    for (int i = 0; i < 32; ++i) out.push_back({std::string("fl ") + flagNames[i] + ".bmp", Flag(i + 1)});
    const struct {
        const char* name;
        int kind;
        uint32_t tint;
        int corner;
    } icons[15] = {
        {"lirroom.bmp", 0, Rgb(150, 170, 200), 0},    {"lirrooms.bmp", 0, Rgb(250, 220, 120), 0},
        {"lirgame1.bmp", 1, Rgb(200, 200, 210), 0},   {"lirgame2.bmp", 1, Rgb(120, 200, 120), 0},
        {"lirgame3.bmp", 1, Rgb(200, 100, 90), 0},    {"lirtourn1.bmp", 2, Rgb(120, 200, 120), 0},
        {"lirtourn1o.bmp", 2, Rgb(120, 200, 120), 1}, {"lirtourn1m.bmp", 2, Rgb(120, 200, 120), 2},
        {"lirtourn2.bmp", 2, Rgb(230, 190, 70), 0},   {"lirtourn2o.bmp", 2, Rgb(230, 190, 70), 1},
        {"lirtourn2m.bmp", 2, Rgb(230, 190, 70), 2},  {"lirtourn3.bmp", 2, Rgb(150, 150, 156), 0},
        {"lirtourn3o.bmp", 2, Rgb(150, 150, 156), 1}, {"lirtourn3m.bmp", 2, Rgb(150, 150, 156), 2},
        {"lirchat.bmp", 3, Rgb(150, 170, 200), 0},
    };
    for (const auto& icon : icons) out.push_back({icon.name, TreeIcon(icon.kind, icon.tint, icon.corner)});
    return out;
}

} // namespace picmake
