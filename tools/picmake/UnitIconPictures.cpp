// The pictures of the unit kinds by category, 64 x 64 on black (black is transparent in the
// icon textures): the game gives every kind of a category its category's picture until the
// kinds are rendered from their designs. "uicon3.bmp" vehicles, "uicon4.bmp" aircraft,
// "uicon5.bmp" infantry and workers, "uicon6.bmp" buildings, "uicon7.bmp" ships and
// "uicon0.bmp" any other kind; and the production buttons' template "UNITB.BMP".
#include "Pictures.h"

namespace picmake {

namespace {

constexpr int S = 64;
const uint32_t HULL = Rgb(150, 162, 120);
const uint32_t HULL_DARK = Rgb(86, 96, 70);
const uint32_t STEEL = Rgb(170, 176, 190);
const uint32_t STEEL_DARK = Rgb(96, 100, 116);
const uint32_t SKIN = Rgb(214, 176, 140);
const uint32_t CLOTH = Rgb(96, 128, 80);
const uint32_t WALL = Rgb(176, 150, 112);
const uint32_t ROOF = Rgb(168, 70, 56);
const uint32_t WATER = Rgb(40, 80, 150);
const uint32_t DECK = Rgb(140, 146, 156);

Canvas Vehicle()
{
    Canvas c(S, S, 0);
    c.Fill(8, 34, 56, 48, HULL);          // hull
    c.Fill(6, 46, 58, 54, HULL_DARK);      // tracks
    for (int x = 10; x < 56; x += 8) c.Disc(float(x), 50.0f, 3.0f, STEEL_DARK);
    c.Fill(20, 24, 42, 35, HULL);          // turret
    c.Fill(40, 27, 60, 31, STEEL);         // barrel
    c.Frame(8, 34, 56, 48, HULL_DARK);
    return c;
}

Canvas Aircraft()
{
    Canvas c(S, S, 0);
    c.Polygon({{32.0f, 4.0f}, {37.0f, 14.0f}, {37.0f, 52.0f}, {27.0f, 52.0f}, {27.0f, 14.0f}}, STEEL);
    c.Polygon({{4.0f, 34.0f}, {27.0f, 24.0f}, {37.0f, 24.0f}, {60.0f, 34.0f}, {60.0f, 38.0f}, {4.0f, 38.0f}}, STEEL_DARK);
    c.Polygon({{18.0f, 58.0f}, {27.0f, 50.0f}, {37.0f, 50.0f}, {46.0f, 58.0f}}, STEEL_DARK);
    c.Disc(32.0f, 16.0f, 3.0f, Rgb(120, 180, 230));
    return c;
}

Canvas Infantry()
{
    Canvas c(S, S, 0);
    c.Disc(32.0f, 13.0f, 7.0f, SKIN);
    c.Fill(24, 21, 40, 42, CLOTH);         // body
    c.Fill(17, 22, 24, 38, CLOTH);         // arms
    c.Fill(40, 22, 47, 38, CLOTH);
    c.Fill(25, 42, 31, 60, HULL_DARK);     // legs
    c.Fill(33, 42, 39, 60, HULL_DARK);
    c.Fill(44, 16, 47, 40, STEEL_DARK);    // rifle
    return c;
}

Canvas Building()
{
    Canvas c(S, S, 0);
    c.Fill(10, 28, 54, 58, WALL);
    c.Polygon({{6.0f, 29.0f}, {32.0f, 8.0f}, {58.0f, 29.0f}}, ROOF);
    c.Fill(27, 40, 37, 58, STEEL_DARK);    // door
    c.Fill(14, 34, 22, 42, Rgb(120, 180, 230));
    c.Fill(42, 34, 50, 42, Rgb(120, 180, 230));
    c.Fill(44, 10, 50, 22, STEEL_DARK);    // chimney
    return c;
}

Canvas Ship()
{
    Canvas c(S, S, 0);
    c.Polygon({{2.0f, 36.0f}, {62.0f, 36.0f}, {54.0f, 48.0f}, {10.0f, 48.0f}}, DECK);
    c.Fill(22, 26, 40, 36, STEEL);         // bridge
    c.Fill(28, 16, 32, 26, STEEL_DARK);    // mast
    c.Fill(40, 30, 54, 33, STEEL_DARK);    // gun
    c.Fill(0, 48, 64, 54, WATER);
    return c;
}

Canvas Other()
{
    Canvas c(S, S, 0);
    c.Polygon({{32.0f, 6.0f}, {58.0f, 32.0f}, {32.0f, 58.0f}, {6.0f, 32.0f}}, STEEL);
    c.Polygon({{32.0f, 18.0f}, {46.0f, 32.0f}, {32.0f, 46.0f}, {18.0f, 32.0f}}, STEEL_DARK);
    return c;
}

// The production button's template, 96 x 48: the raised face on the left and the pressed one
// on the right, each with a picture slot ((2, 2)-(46, 46) and (51, 3)-(95, 47)) that the
// unit icon renderer fills with the kind's own picture.
Canvas ButtonTemplate()
{
    const uint32_t FACE = Rgb(62, 70, 84), PRESSED = Rgb(40, 46, 56);
    const uint32_t LIGHT = Rgb(132, 142, 160), SHADOW = Rgb(22, 24, 30);
    Canvas c(96, 48, FACE);
    c.Fill(48, 0, 96, 48, PRESSED);
    c.Fill(0, 0, 48, 1, LIGHT);
    c.Fill(0, 0, 1, 48, LIGHT);
    c.Fill(0, 47, 48, 48, SHADOW);
    c.Fill(47, 0, 48, 48, SHADOW);
    c.Fill(48, 0, 96, 1, SHADOW);
    c.Fill(48, 0, 49, 48, SHADOW);
    c.Fill(48, 47, 96, 48, LIGHT);
    c.Fill(95, 0, 96, 48, LIGHT);
    return c;
}

} // namespace

std::vector<Picture> MakeUnitIconPictures()
{
    std::vector<Picture> out;
    out.push_back({"uicon0.bmp", Other()});
    out.push_back({"uicon3.bmp", Vehicle()});
    out.push_back({"uicon4.bmp", Aircraft()});
    out.push_back({"uicon5.bmp", Infantry()});
    out.push_back({"uicon6.bmp", Building()});
    out.push_back({"uicon7.bmp", Ship()});
    out.push_back({"UNITB.BMP", ButtonTemplate()});
    return out;
}

} // namespace picmake
