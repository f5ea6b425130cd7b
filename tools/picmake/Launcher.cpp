// The start-up menu's pictures.
#include "Launcher.h"

#include <cstdio>
#include <map>

namespace picmake {

namespace {

// Paints the start-up menu's background and icon from flat shapes on a Canvas, and can write a
// canvas as an 8-bit BMP. The background uses stepped gradients and unsmoothed shapes to keep its
// colour count low, since SavePalettedBitmap refuses more than 256. That function builds the whole
// file in memory, numbering the colours in a first pass and writing the pixels as those numbers in
// a second, before it opens the file.
constexpr int kWidth = 512, kHeight = 400;
constexpr int kShades = 48;

Canvas Background()
{
    Canvas c(kWidth, kHeight);
    const uint32_t top = Rgb(18, 30, 64), horizon = Rgb(120, 96, 60), ground = Rgb(22, 26, 18);
    const int horizonRow = 250;
    // Sky and ground in steps, so the palette stays small.
    for (int y = 0; y < kHeight; ++y) {
        float t = y < horizonRow ? float(y) / float(horizonRow) : float(y - horizonRow) / float(kHeight - horizonRow);
        // Cuts t down to one of 48 levels, 0/48 to 47/48. Two gradients give at most 96 colours,
        // and the six flat colours below bring the picture to 102 at most.
        float step = float(int(t * kShades)) / kShades;
        uint32_t colour = y < horizonRow ? Mix(top, horizon, step) : Mix(horizon, ground, step);
        c.Fill(0, y, kWidth, y + 1, colour);
    }
    // Far hills and a ridge.
    const uint32_t hills = Rgb(40, 44, 36), ridge = Rgb(28, 30, 24);
    // The ridge is drawn after the hills, so it covers them where the two overlap.
    c.Polygon({{0, 250}, {70, 214}, {150, 236}, {240, 196}, {330, 230}, {420, 204}, {512, 232}, {512, 262}, {0, 262}}, hills);
    c.Polygon({{0, 300}, {120, 262}, {260, 292}, {380, 258}, {512, 286}, {512, 400}, {0, 400}}, ridge);
    // The emblem: a ring with a five-pointed star, top right.
    const uint32_t brass = Rgb(200, 164, 80), brassDark = Rgb(120, 92, 40);
    // The rings cover radii 44 to 50 and 40 to 42, leaving a thin gap of sky between them.
    c.Ring(420, 82, 50, 6, brass);
    c.Ring(420, 82, 42, 2, brassDark);
    std::vector<std::pair<float, float>> star;
    const float points[10][2] = {{0.0f, -1.0f},     {0.2245f, -0.309f}, {0.9511f, -0.309f}, {0.3633f, 0.118f},
                                 {0.5878f, 0.809f},  {0.0f, 0.382f},     {-0.5878f, 0.809f}, {-0.3633f, 0.118f},
                                 {-0.9511f, -0.309f}, {-0.2245f, -0.309f}};
    // The table alternates outer points at radius 1 with inner ones at about 0.382, y pointing
    // down. Scaled by 36, the farthest tips lie about 38 pixels from the rings' centre, inside the
    // inner ring's 40.
    for (const auto& p : points) star.push_back({420 + 36 * p[0], 84 + 36 * p[1]});
    c.Polygon(star, brass);
    // A darker panel behind the buttons.
    const uint32_t panel = Rgb(12, 18, 36), edge = Rgb(70, 84, 120);
    c.Fill(24, 142, 446, 286, panel);
    // Same corners as the fill, so the edge replaces the panel's outermost pixels instead of
    // enlarging it.
    c.Frame(24, 142, 446, 286, edge);
    return c;
}

Canvas Icon()
{
    Canvas c(32, 32, KEY_GREEN);
    const uint32_t brass = Rgb(200, 164, 80), navy = Rgb(18, 30, 64);
    // Centred on the middle of pixel 15, the disc spans pixels 0 to 30; the last row and column
    // stay key green.
    c.Disc(15.5f, 15.5f, 15.0f, navy);
    c.Ring(15.5f, 15.5f, 14.0f, 2.0f, brass);
    c.Polygon({{16, 4}, {19, 13}, {28, 13}, {21, 18}, {24, 27}, {16, 22}, {8, 27}, {11, 18}, {4, 13}, {13, 13}}, brass);
    return c;
}

// Low byte first, as BMP requires, whatever the byte order of the machine.
void Put16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, unsigned v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

} // namespace

std::vector<Picture> MakeLauncherPictures()
{
    std::vector<Picture> pictures;
    pictures.push_back({"launcher103.bmp", Background(), 8});
    pictures.push_back({"launcher104.bmp", Icon(), 24});
    return pictures;
}

bool SavePalettedBitmap(const std::string& path, const Canvas& canvas)
{
    std::map<uint32_t, unsigned> index;
    std::vector<uint32_t> palette;
    const int w = canvas.Width(), h = canvas.Height();
    for (int i = 0; i < w * h; ++i) {
        uint32_t c = canvas.Pixels()[i];
        if (index.count(c)) continue;
        // Reached only by a new colour, so exactly 256 colours pass and the 257th fails before any
        // file is touched.
        if (palette.size() == 256) return false;
        index[c] = unsigned(palette.size());
        palette.push_back(c);
    }
    // BMP rows are padded to a multiple of 4 bytes: a width of 510 gives 512, while 512 stays as
    // it is.
    const unsigned pitch = unsigned(w + 3) & ~3u;
    // File header, info header and a full colour table: 1078 bytes before the first pixel.
    const unsigned offset = 14 + 40 + 256 * 4;
    std::vector<unsigned char> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, offset + pitch * unsigned(h));
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, 40);
    Put32(out, unsigned(w));
    // A positive height declares the rows as stored bottom first, which the pixel loop below must
    // match.
    Put32(out, unsigned(h));
    Put16(out, 1);
    Put16(out, 8);
    Put32(out, 0);
    Put32(out, pitch * unsigned(h));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 256);
    Put32(out, 0);
    // Unused entries are written as black so that the table keeps the 256 entries that offset and
    // the header promise. Each entry is blue, green, red and a zero.
    for (unsigned i = 0; i < 256; ++i) {
        uint32_t c = i < palette.size() ? palette[i] : 0;
        out.push_back(static_cast<unsigned char>(c));
        out.push_back(static_cast<unsigned char>(c >> 8));
        out.push_back(static_cast<unsigned char>(c >> 16));
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        // The first pass has seen every pixel, so this lookup always finds an existing entry.
        for (int x = 0; x < w; ++x) out.push_back(static_cast<unsigned char>(index[canvas.Get(x, y)]));
        for (unsigned x = unsigned(w); x < pitch; ++x) out.push_back(0);
    }
    // Binary mode matters: text mode on Windows would expand each byte of value 10 into two.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first so that the file is closed even after a short write; it can also report
    // buffered data that failed to reach the disk. A failed write may leave a partial file behind.
    return std::fclose(file) == 0 && ok;
}

} // namespace picmake
