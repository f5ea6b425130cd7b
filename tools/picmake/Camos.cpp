// Camouflage textures, insignia and the loading screen of the starter data.
#include "Camos.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace picmake {

namespace {

// A smooth noise of the pattern's own seed: value noise on a lattice of the given cell size,
// wrapping at the texture's edge so that the texture tiles.
float Noise(int x, int y, int cell, int size, uint32_t seed)
{
    // Hashes a lattice node and the seed to a value from 0 to 1. The node is wrapped first, so at
    // size 256 and cell 32 node 8 is node 0 again and the right edge blends into the left. This
    // only closes when cell divides size evenly.
    auto lattice = [&](int i, int j) {
        const int n = size / cell;
        i = ((i % n) + n) % n;
        j = ((j % n) + n) % n;
        // Unsigned arithmetic wraps by definition, so a seed gives the same picture on every run.
        uint32_t h = seed * 374761393u + uint32_t(i) * 668265263u + uint32_t(j) * 2246822519u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
    };
    const int i = x / cell, j = y / cell;
    const float fx = float(x % cell) / float(cell), fy = float(y % cell) / float(cell);
    // Eases the fractions so that the slope is zero at the lattice lines; a plain linear blend
    // would show creases there. A fraction of 0.25 becomes about 0.156.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = lattice(i, j) + (lattice(i + 1, j) - lattice(i, j)) * sx;
    const float bottom = lattice(i, j + 1) + (lattice(i + 1, j + 1) - lattice(i, j + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Halves a canvas by averaging 2 x 2 texels.
Canvas Halve(const Canvas& c)
{
    // An odd last row or column would be dropped; the textures here go from 256 by halves and stay
    // even.
    Canvas out(c.Width() / 2, c.Height() / 2);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            // Channels are summed apart, up to 1020 each, because adding packed pixels would carry
            // from one colour into the next.
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t p = c.Get(2 * x + dx, 2 * y + dy);
                    r += int(p >> 16 & 0xFF);
                    g += int(p >> 8 & 0xFF);
                    b += int(p & 0xFF);
                }
            out.Set(x, y, Rgb(r / 4, g / 4, b / 4));
        }
    return out;
}

// One "camo" line of the list. The number goes into the file names and also seeds the noise, so
// renumbering a camouflage changes its pattern.
struct Camo {
    int number = 0;
    uint32_t base = 0, patch1 = 0, patch2 = 0;
};

// Blotches of the two patch colours over the base; each model set draws them at its own
// scale.
Canvas VehicleTexture(const Camo& camo, int set)
{
    Canvas c(256, 256);
    // Sets 1 to 4 fit in the step of 16, so no two vehicle textures share a seed: camouflage 3,
    // set 2 gives 50.
    const uint32_t seed = uint32_t(camo.number * 16 + set);
    // The first patches use cells of 32, 64, 16 and 32 for sets 1 to 4, the second ones half that.
    // All of them divide 256, as the tiling needs.
    const int cell = set == 1 ? 32 : set == 2 ? 64 : set == 3 ? 16 : 32;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float a = Noise(x, y, cell, 256, seed), b = Noise(x, y, cell / 2 > 8 ? cell / 2 : 8, 256, seed + 7);
            // The first patch is tested first and wins where both noises are high.
            c.Set(x, y, a > 0.62f ? camo.patch1 : b > 0.66f ? camo.patch2 : camo.base);
        }
    return c;
}

// Walls of blocks in the base colour, their joints darker, a few patches over them.
Canvas BuildingTexture(const Camo& camo, int set)
{
    Canvas c(256, 256);
    const uint32_t joint = Scale(camo.base, 0.6f);
    // Courses are 8, 12, 16 and 20 texels high for sets 1 to 4.
    const int rowHeight = 8 + 4 * (set - 1), blockWidth = 32;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Odd courses shift by half a block, 16 texels, so their upright joints fall at 16, 48
            // and so on instead of lining up with the course above.
            const int row = y / rowHeight, shifted = x + (row % 2) * blockWidth / 2;
            const bool isJoint = y % rowHeight == 0 || shifted % blockWidth == 0;
            const float n = Noise(x, y, 64, 256, uint32_t(camo.number * 16 + set + 100));
            c.Set(x, y, isJoint ? joint : n > 0.7f ? camo.patch1 : camo.base);
        }
    return c;
}

// False for a shape it does not know.
bool DrawInsignia(Canvas& c, const std::string& shape, uint32_t colour)
{
    const uint32_t edge = Scale(colour, 0.5f);
    if (shape == "star") {
        // Ten corners alternate between radius 11 and 4.5. The first angle is a quarter turn back,
        // which puts a tip at the top, (12, 1.5), as y grows downwards.
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < 10; ++i) {
            const float r = i % 2 ? 4.5f : 11.0f, a = float(i) * 3.14159265f / 5 - 3.14159265f / 2;
            pts.push_back({12 + r * std::cos(a), 12.5f + r * std::sin(a)});
        }
        c.Polygon(pts, colour);
    } else if (shape == "cross") {
        c.Fill(9, 2, 15, 22, colour);
        c.Fill(2, 9, 22, 15, colour);
    } else if (shape == "ring") {
        c.Ring(12, 12, 11, 4, colour);
        c.Disc(12, 12, 3, colour);
    } else if (shape == "arrow") {
        c.Polygon({{12, 1}, {22, 12}, {16, 12}, {16, 23}, {8, 23}, {8, 12}, {2, 12}}, colour);
    } else if (shape == "shield") {
        c.Polygon({{2, 2}, {22, 2}, {22, 12}, {12, 23}, {2, 12}}, colour);
    } else if (shape == "bolt") {
        c.Polygon({{14, 1}, {4, 14}, {11, 14}, {8, 23}, {20, 9}, {13, 9}}, colour);
    } else if (shape == "diamond") {
        c.Polygon({{12, 1}, {23, 12}, {12, 23}, {1, 12}}, colour);
    } else if (shape == "chevron") {
        c.Polygon({{2, 4}, {12, 12}, {22, 4}, {22, 10}, {12, 18}, {2, 10}}, colour);
        c.Polygon({{2, 14}, {12, 22}, {22, 14}, {22, 18}, {12, 24}, {2, 18}}, colour);
    } else if (shape == "delta") {
        c.Polygon({{12, 1}, {23, 22}, {1, 22}}, colour);
        // The canvas starts out filled with KEY_GREEN, so painting with it cuts a hole back to the
        // background.
        c.Polygon({{12, 10}, {16, 18}, {8, 18}}, KEY_GREEN);
    } else if (shape == "hexagon") {
        std::vector<std::pair<float, float>> pts;
        for (int i = 0; i < 6; ++i) {
            const float a = float(i) * 3.14159265f / 3;
            pts.push_back({12 + 11 * std::cos(a), 12 + 11 * std::sin(a)});
        }
        c.Polygon(pts, colour);
        c.Disc(12, 12, 3.5f, KEY_GREEN);
    } else if (shape == "moon") {
        c.Disc(11, 12, 10.5f, colour);
        // The second disc bites into the first and leaves a crescent.
        c.Disc(15, 10, 8.5f, KEY_GREEN);
    } else if (shape == "tower") {
        c.Fill(6, 8, 18, 23, colour);
        for (int x = 4; x < 20; x += 5) c.Fill(x, 3, x + 3, 8, colour);
        c.Fill(10, 15, 14, 23, KEY_GREEN);
    } else {
        return false;
    }
    // Comes after the whole shape, cut-outs included, has been drawn.
    c.Outline(colour, edge);
    return true;
}

bool ReadColour(std::istringstream& in, uint32_t* pColour)
{
    int r, g, b;
    // A failed read ends the test before the numbers are looked at, and pColour is written only on
    // success. The stream is left behind the third number, so calls can follow one another for
    // several colours.
    if (!(in >> r >> g >> b) || r < 0 || g < 0 || b < 0 || r > 255 || g > 255 || b > 255) return false;
    *pColour = Rgb(r, g, b);
    return true;
}

} // namespace

// All or nothing: the first bad line drops the pictures made so far and returns an empty list with
// the error set. A list without entries is also empty but leaves error untouched.
std::vector<Picture> MakeCamoPictures(const std::string& listPath, std::string& error)
{
    std::ifstream file(listPath);
    if (!file) {
        error = "cannot read " + listPath;
        return {};
    }
    std::vector<Picture> out;
    std::string line;
    // The count is raised in the loop header so that skipped blank and comment lines still count
    // in messages.
    for (int lineNumber = 1; std::getline(file, line); ++lineNumber) {
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream in(line);
        std::string word;
        if (!(in >> word)) continue;
        auto fail = [&](const char* why) {
            error = listPath + ":" + std::to_string(lineNumber) + ": " + why;
            return std::vector<Picture>();
        };
        if (word == "camo") {
            Camo camo;
            // Relies on left-to-right evaluation: number, base, patch1, patch2 are taken from the
            // line in that order.
            if (!(in >> camo.number) || camo.number < 1 || camo.number > 99 || !ReadColour(in, &camo.base) ||
                !ReadColour(in, &camo.patch1) || !ReadColour(in, &camo.patch2))
                return fail("a camouflage is \"camo NUMBER base patch1 patch2\" (colours as red green blue)");
            // Each camouflage yields 32 pictures: four sets, four levels, vehicle and building,
            // with sides of 256, 128, 64 and 32.
            for (int set = 1; set <= 4; ++set) {
                Canvas vehicle = VehicleTexture(camo, set), building = BuildingTexture(camo, set);
                for (int level = 1; level <= 4; ++level) {
                    char name[32];
                    // Camouflage 7, set 2, level 3 becomes "07chas23.bmp"; the limit of 99 keeps
                    // the number at two digits.
                    std::snprintf(name, sizeof name, "%02dchas%d%d.bmp", camo.number, set, level);
                    out.push_back({name, vehicle, 16});
                    std::snprintf(name, sizeof name, "%02dbld%d%d.bmp", camo.number, set, level);
                    out.push_back({name, building, 16});
                    // Halved only after the current level has been stored, so level 1 keeps the
                    // full size.
                    vehicle = Halve(vehicle);
                    building = Halve(building);
                }
            }
        } else if (word == "insignia") {
            std::string name, shape;
            uint32_t colour = 0;
            // Separators, colons and ".." are refused because the name becomes a picture's file
            // name.
            if (!(in >> name >> shape) || !ReadColour(in, &colour) || name.size() > 12 ||
                name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
                return fail("an insignia is \"insignia NAME.bmp SHAPE red green blue\" (a plain name of 12 characters at most)");
            Canvas c(24, 24, KEY_GREEN);
            if (!DrawInsignia(c, shape, colour)) return fail("an insignia's shape is one of the list's");
            out.push_back({name, c, 24});
            // The large form of the results screen, "b" in front of the name: twice the size.
            Canvas large(48, 48, KEY_GREEN);
            // Each pixel is repeated as a 2 x 2 block without blending, which keeps KEY_GREEN
            // exact along the edges.
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 48; ++x) large.Set(x, y, c.Get(x / 2, y / 2));
            out.push_back({"b" + name, large, 24});
        } else {
            return fail("a line starts with \"camo\" or \"insignia\"");
        }
    }
    return out;
}

std::vector<Picture> MakeLoadingPictures()
{
    // A dusk sky over dark hills, a frame where the bar runs.
    Canvas screen(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // Two sines of different length make an uneven ridge between rows 360 and 480; rows
            // below it are ground, the others sky.
            const float hill = 420 + 40 * std::sin(float(x) / 90.0f) + 20 * std::sin(float(x) / 31.0f);
            screen.Set(x, y, float(y) > hill ? Mix(Rgb(30, 34, 28), Rgb(12, 14, 12), float(y - 420) / 180.0f)
                                             : Mix(Rgb(40, 50, 90), Rgb(170, 110, 70), float(y) / 460.0f));
        }
    // Around the bar of an 800 x 600 screen, (188, 307)-(610, 328).
    screen.Fill(184, 303, 614, 332, Rgb(20, 20, 24));
    // Drawn over the fill, which would otherwise cover it; the frame lies 4 pixels outside the bar
    // on every side.
    screen.Bevel(184, 303, 614, 332, Rgb(150, 150, 160), Rgb(60, 60, 66), 2, true);
    Canvas bar(256, 16);
    // The colour depends on the row alone: brightest at row 5, halfway to the dark tone at row 0
    // and fully dark at row 15.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            bar.Set(x, y, Mix(Rgb(250, 200, 90), Rgb(170, 90, 20), std::abs(float(y) - 5.0f) / 10.0f));
    return {{"LoadScreen.bmp", screen, 16}, {"LoadBar.bmp", bar, 24}};
}

} // namespace picmake
