// The pictures of the set-up screens: their backdrops, the faces of their 3D buttons, the
// globe's map, the mark over an insignia that may not be used and the import button.
#include "PictureParts.h"
#include "Pictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace picmake {

namespace {

// A face of the set-up buttons' atlas with its label (and a colour of its own where the
// button shows a colour scheme).
void DrawSetupFace(Canvas& c, FT_Face face, const SetupButtonAtlas::Face& f, uint32_t tint)
{
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            c.Set(f.left + x, f.top + y, Mix(Mix(NAVY_LIGHT, tint, 0.35f), NAVY_DARK, float(y) / float(f.height)));
    c.Bevel(f.left, f.top, f.left + f.width, f.top + f.height, BRASS, BRASS_DARK, 2);
    if (f.label && *f.label) {
        int pixels = std::min(16, f.height - 6);
        while (pixels > 9 && TextWidth(face, f.label, pixels) > f.width - 6) --pixels;
        DrawShadowedText(c, face, f.label, pixels, f.left + f.width / 2, f.top + f.height / 2 - 1, PALE);
    }
}

// A colour scheme's button: a swatch of the scheme's colour in a brass rim.
void DrawSwatch(Canvas& c, const SetupButtonAtlas::Face& f, uint32_t colour)
{
    c.Fill(f.left, f.top, f.left + f.width, f.top + f.height, colour);
    c.Bevel(f.left, f.top, f.left + f.width, f.top + f.height, BRASS, BRASS_DARK, 2);
}

// An arrow pointing left or right on a plate.
void DrawArrow(Canvas& c, const SetupButtonAtlas::Face& f, bool bRight)
{
    DrawSwatch(c, f, NAVY_LIGHT);
    const float cx = float(f.left) + float(f.width) / 2, cy = float(f.top) + float(f.height) / 2, s = float(f.width) * 0.3f;
    if (bRight) c.Polygon({{cx - s, cy - s}, {cx + s, cy}, {cx - s, cy + s}}, PALE);
    else c.Polygon({{cx + s, cy - s}, {cx - s, cy}, {cx + s, cy + s}}, PALE);
}

Canvas SetupButtons(FT_Face face)
{
    Canvas c(SetupButtonAtlas::SIZE, SetupButtonAtlas::SIZE, NAVY_DARK);
    for (const SetupButtonAtlas::Face& f : SetupButtonAtlas::GAME_TYPES) DrawSetupFace(c, face, f, Rgb(70, 110, 150));
    DrawSetupFace(c, face, SetupButtonAtlas::ADVANCED, Rgb(120, 90, 60));
    DrawSetupFace(c, face, SetupButtonAtlas::SAVE, Rgb(70, 130, 90));
    for (const SetupButtonAtlas::Face& f : SetupButtonAtlas::TABS) DrawSetupFace(c, face, f, Rgb(60, 100, 140));
    for (const SetupButtonAtlas::Face& f : SetupButtonAtlas::WEAPON_SETS) DrawSetupFace(c, face, f, Rgb(110, 100, 60));
    // The eight colour schemes, as the registry gives them (0x00BBGGRR there).
    const uint32_t schemes[8] = {Rgb(164, 0, 0), Rgb(145, 101, 72), Rgb(0, 128, 0), Rgb(170, 170, 0),
                                 Rgb(0, 0, 149), Rgb(0, 128, 128), Rgb(200, 80, 0), Rgb(74, 74, 74)};
    for (int i = 0; i < 8; ++i) DrawSwatch(c, SetupButtonAtlas::COLOURS[i], schemes[i]);
    DrawArrow(c, SetupButtonAtlas::LEFT, false);
    DrawArrow(c, SetupButtonAtlas::RIGHT, true);
    return c;
}

// The places of the 32 countries on the globe's map, as latitude and longitude.
struct CountryPlace {
    float fLatitude, fLongitude;
};
constexpr CountryPlace kCountryPlaces[32] = {
    {-25, 134}, {24, 121}, {-2, 118}, {21, 78},  {34, 66},   {36, 138}, {37, 128}, {24, 45},
    {39, -98},  {35, 104}, {56, -106}, {23, -102}, {-10, -52}, {-35, -65}, {4, -73},  {53, -8},
    {60, 90},   {51, 10},  {57, -4},  {52, -1},  {52, 5},    {62, 15},  {52, 19},  {64, 26},
    {49, 32},   {33, 44},  {31, 35},  {-30, 25}, {40, -4},   {42, 12},  {-41, 174}, {46, 2},
};

// The globe's map: the sea, and land around each country's place and over the continents,
// in the equirectangular layout of the globe's texture coordinates (longitude across from
// -180 degrees, latitude down from 90).
Canvas WorldMap()
{
    const int w = 256, h = 128;
    Canvas c(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) c.Set(x, y, Mix(Rgb(20, 60, 130), Rgb(10, 30, 80), std::fabs(float(y) / float(h) - 0.5f)));
    auto toPixel = [](float lat, float lon) {
        return std::pair<float, float>((lon + 180.0f) / 360.0f * float(w), (90.0f - lat) / 180.0f * float(h));
    };
    // Rough continents: (latitude, longitude, half width and half height in degrees).
    const float continents[][4] = {{50, 15, 25, 14},  {55, 90, 60, 18},  {5, 20, 22, 30},  {45, -100, 35, 18},
                                   {-15, -58, 18, 25}, {-25, 134, 18, 10}, {25, 80, 15, 10}, {30, 105, 20, 15}};
    for (const auto& k : continents) {
        const auto [cx, cy] = toPixel(k[0], k[1]);
        const float rx = k[2] / 360.0f * float(w), ry = k[3] / 180.0f * float(h);
        for (int y = int(cy - ry); y <= int(cy + ry); ++y)
            for (int x = int(cx - rx); x <= int(cx + rx); ++x) {
                const float dx = (float(x) - cx) / rx, dy = (float(y) - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) c.Set((x + w) % w, y, Rgb(70, 120, 60));
            }
    }
    for (const CountryPlace& p : kCountryPlaces) {
        const auto [x, y] = toPixel(p.fLatitude, p.fLongitude);
        c.Disc(x, y, 3.0f, Rgb(110, 150, 70));
        c.Disc(x, y, 1.0f, Rgb(60, 90, 40));
    }
    return c;
}

// The backdrops of the set-up screens with their titles and panels; the player's names the
// three strength graphs beside them.
struct SetupScreen {
    const char* name;
    uint32_t tint;
    const char* title;
    std::vector<ScreenRect> panels;
};

} // namespace

std::vector<Picture> MakeSetupPictures(FT_Face face)
{
    std::vector<Picture> out;
    const SetupScreen screens[] = {
        {"gametype.bmp", Rgb(60, 90, 130), "Game Type", {{15, 218, 205, 405}, {280, 185, 625, 455}}},
        {"player.bmp", Rgb(80, 100, 70), "Player Set-up", {{10, 92, 420, 395}, {345, 155, 602, 390}, {500, 42, 626, 200}, {592, 232, 626, 392}}},
        {"saveprof.bmp", Rgb(70, 110, 90), "Save Profile", {{90, 125, 550, 195}}},
        {"insigbg.bmp", Rgb(110, 90, 60), "Import Insignia", {{15, 100, 205, 252}, {15, 285, 625, 450}, {365, 65, 570, 285}}},
        {"camobg.bmp", Rgb(90, 110, 60), "Import Camouflage", {{15, 100, 205, 252}, {15, 285, 625, 450}, {365, 65, 570, 285}}},
        {"battle.bmp", Rgb(100, 80, 60), "Battlefield", {{10, 305, 312, 408}, {345, 95, 615, 412}}},
        // The campaign's screens between matches.
        {"ladderbg.bmp", Rgb(70, 80, 120), "Ladder", {{0, 80, 640, 425}}},
        {"drawbg.bmp", Rgb(90, 70, 110), "Draw", {{0, 80, 640, 425}}},
        {"teambg.bmp", Rgb(70, 100, 110), "Team Info", {{0, 80, 640, 425}}},
        {"tornopbg.bmp", Rgb(100, 90, 60), "Tournament Options", {{110, 120, 610, 405}}},
        {"roundbg.bmp", Rgb(80, 90, 70), "Next Round", {{0, 85, 350, 325}, {325, 185, 630, 432}, {25, 365, 205, 412}}},
        {"alliesbg.bmp", Rgb(70, 100, 80), "Select Allies", {{260, 160, 590, 395}, {55, 335, 605, 392}}},
        {"worldbg.bmp", Rgb(60, 80, 110), "World Ladder", {{0, 75, 640, 440}}},
    };
    int seed = 40;
    for (const SetupScreen& s : screens) {
        Canvas c = ScreenBackground(face, s.tint, seed++, s.title, s.panels);
        if (std::string(s.name) == "player.bmp") {
            const char* labels[3] = {"Firepower", "Armour", "Speed"};
            for (int i = 0; i < 3; ++i)
                DrawStretchedText(c, face, labels[i], 14, int(262.0f * BACKDROP_X), int(float(170 + 30 * i) * BACKDROP_Y),
                                  BACKDROP_X, BACKDROP_Y, PALE);
        }
        out.push_back({s.name, c});
    }
    out.push_back({"setupbtn.bmp", SetupButtons(face)});
    out.push_back({"world.bmp", WorldMap()});
    return out;
}

std::vector<Picture> MakeSetupInterfacePictures()
{
    std::vector<Picture> out;
    // The mark over an insignia another player shows: a red cross, green where it lets the
    // insignia through.
    Canvas bad(96, 96, KEY_GREEN);
    for (int t = -4; t <= 4; ++t) {
        bad.Line(8, 8 + t, 87, 87 + t, Rgb(220, 40, 40));
        bad.Line(87, 8 + t, 8, 87 + t, Rgb(220, 40, 40));
    }
    out.push_back({"insigbad.bmp", bad});
    // The import button: two states side by side (at rest, pressed), a folder with an arrow.
    const int w = 24, h = 20;
    Canvas load(2 * w, h, NAVY);
    for (int cell = 0; cell < 2; ++cell) {
        const int x0 = cell * w;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) load.Set(x0 + x, y, Mix(NAVY_LIGHT, NAVY_DARK, float(y) / float(h)));
        load.Bevel(x0, 0, x0 + w, h, BRASS, BRASS_DARK, 1, cell == 1);
        const int d = cell;
        load.Fill(x0 + 5 + d, 7 + d, x0 + 19 + d, 16 + d, BRASS);
        load.Fill(x0 + 5 + d, 5 + d, x0 + 11 + d, 7 + d, BRASS);
        load.Polygon({{float(x0 + 12 + d), float(2 + d)}, {float(x0 + 17 + d), float(7 + d)}, {float(x0 + 7 + d), float(7 + d)}},
                     PALE);
    }
    out.push_back({"mmloadbtn.bmp", load});
    return out;
}

} // namespace picmake
