#include "Pictures.h"
#include "PictureParts.h"

#include <algorithm>

#include <array>
#include <map>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace picmake {

namespace {

const std::map<char, std::array<const char*, 7>>& Glyphs()
{
    // Rows top to bottom, '#' set; 5 wide, 7 high.
    static const std::map<char, std::array<const char*, 7>> glyphs = {
        {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {'$', {"..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."}},
        {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
        {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
        {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
        {'^', {".....", "..#..", ".###.", "#####", ".....", ".....", "....."}},
        {'v', {".....", ".....", ".....", "#####", ".###.", "..#..", "....."}},
    };
    return glyphs;
}

} // namespace

void DrawGlyph(Canvas& c, char glyph, int x, int y, uint32_t colour)
{
    auto found = Glyphs().find(glyph);
    if (found == Glyphs().end())
        return;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (found->second[size_t(row)][col] == '#')
                c.Set(x + col, y + row, colour);
}

namespace {

// ---- Window frames -------------------------------------------------------------
// A square picture cut into nine pieces: corners, edges and the centre.
Canvas FramePicture(int size, int edge, uint32_t outer, uint32_t inner, uint32_t centre, bool brass)
{
    Canvas c(size, size, centre);
    if (brass) {
        c.Bevel(0, 0, size, size, BRASS, BRASS_DARK, 2);
        c.Fill(2, 2, size - 2, 3, outer);
        c.Bevel(2, 2, size - 2, size - 2, outer, NAVY_DARK, edge - 4);
        c.Bevel(edge - 2, edge - 2, size - edge + 2, size - edge + 2, BRASS_DARK, BRASS, 1);
        c.Bevel(edge - 1, edge - 1, size - edge + 1, size - edge + 1, NAVY_DARK, NAVY_LIGHT, 1);
        // small rivets in the corners
        for (int cx : {edge / 2, size - edge / 2 - 1})
            for (int cy : {edge / 2, size - edge / 2 - 1}) {
                c.Set(cx, cy, BRASS);
                c.Set(cx + 1, cy, BRASS_DARK);
            }
    } else {
        c.Bevel(0, 0, size, size, outer, inner, edge);
    }
    // a soft vertical shade over the centre
    for (int y = edge; y < size - edge; ++y)
        for (int x = edge; x < size - edge; ++x)
            c.Set(x, y, Mix(centre, Scale(centre, 0.7f), float(y - edge) / float(size - 2 * edge)));
    return c;
}

// ---- Toggle strips --------------------------------------------------------------
// Five cells: unchecked, checked, pressed, pressed and checked, disabled and checked.
Canvas ToggleStrip(int cw, int ch, bool round)
{
    Canvas c(cw * 5, ch, KEY_GREEN);
    for (int cell = 0; cell < 5; ++cell) {
        bool checked = cell == 1 || cell == 3 || cell == 4;
        bool pressed = cell == 2 || cell == 3;
        bool disabled = cell == 4;
        uint32_t face = disabled ? Rgb(60, 64, 72) : (pressed ? NAVY_DARK : NAVY);
        uint32_t rim = disabled ? Rgb(110, 110, 116) : BRASS;
        uint32_t mark = disabled ? Rgb(140, 140, 146) : PALE;
        int x0 = cell * cw;
        int side = std::min(cw, ch) - 1;
        int ox = x0 + (cw - side) / 2, oy = (ch - side) / 2;
        if (round) {
            float r = float(side) / 2.0f;
            c.Disc(float(ox) + r, float(oy) + r, r, rim);
            c.Disc(float(ox) + r, float(oy) + r, r - 1.2f, face);
            if (checked)
                c.Disc(float(ox) + r, float(oy) + r, r * 0.42f, mark);
        } else {
            c.Fill(ox, oy, ox + side, oy + side, face);
            c.Bevel(ox, oy, ox + side, oy + side, pressed ? BRASS_DARK : rim, pressed ? rim : BRASS_DARK, 1);
            if (checked) {
                // a tick
                for (int t = 0; t < 2; ++t) {
                    c.Line(ox + 2, oy + side / 2 + t, ox + side / 2 - 1, oy + side - 3 + t, mark);
                    c.Line(ox + side / 2 - 1, oy + side - 3 + t, ox + side - 3, oy + 2 + t, mark);
                }
            }
        }
    }
    return c;
}

// ---- Buttons of scroll bars, track bars and combo boxes -----------------------------
// Two cells side by side: normal and pressed.
Canvas PartStrip(int w, int h, char glyph, bool menuStyle)
{
    Canvas c(w * 2, h, 0);
    for (int cell = 0; cell < 2; ++cell) {
        bool pressed = cell == 1;
        int x0 = cell * w;
        uint32_t face = menuStyle ? NAVY : Rgb(70, 76, 88);
        uint32_t light = menuStyle ? BRASS : Rgb(150, 156, 170);
        uint32_t dark = menuStyle ? BRASS_DARK : Rgb(30, 32, 40);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                c.Set(x0 + x, y, Mix(Scale(face, 1.25f), face, float(y) / float(h)));
        c.Bevel(x0, 0, x0 + w, h, light, dark, 1, pressed);
        if (glyph) {
            int gx = x0 + (w - 5) / 2 + (pressed ? 1 : 0), gy = (h - 7) / 2 + (pressed ? 1 : 0) + 1;
            DrawGlyph(c, glyph, gx, gy, PALE);
        } else if (w >= 8) {
            // grip lines of a thumb
            for (int i = -1; i <= 1; ++i) {
                int y = h / 2 + i * 3;
                c.Line(x0 + 2, y, x0 + w - 3, y, dark);
                c.Line(x0 + 2, y + 1, x0 + w - 3, y + 1, light);
            }
        }
    }
    return c;
}

// ---- The delete button of the replays screen: a red cross on a brass plate -------
Canvas DeleteButton()
{
    const int size = 28;
    Canvas c(size, size, NAVY);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            c.Set(x, y, Mix(NAVY_LIGHT, NAVY_DARK, float(y) / float(size)));
    c.Bevel(0, 0, size, size, BRASS, BRASS_DARK, 2);
    const uint32_t red = Rgb(230, 70, 56);
    for (int t = -1; t <= 1; ++t) {
        c.Line(7, 7 + t, 20, 20 + t, red);
        c.Line(20, 7 + t, 7, 20 + t, red);
    }
    return c;
}

// ---- The OK button of the replay's end: a green tick on a brass plate -------------
Canvas ReplayOkButton()
{
    const int w = 70, h = 32;
    Canvas c(w, h, NAVY);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.Set(x, y, Mix(NAVY_LIGHT, NAVY_DARK, float(y) / float(h)));
    c.Bevel(0, 0, w, h, BRASS, BRASS_DARK, 2);
    const uint32_t green = Rgb(90, 210, 90);
    for (int t = -1; t <= 1; ++t) {
        c.Line(26, 16 + t, 32, 22 + t, green);
        c.Line(32, 22 + t, 45, 9 + t, green);
    }
    return c;
}

// ---- Cursors ------------------------------------------------------------------------
// Every frame 16 x 16, frames side by side, green transparent.
Canvas ArrowCursor(int frames, float hotX, float hotY, uint32_t glow)
{
    Canvas c(16 * frames, 16, KEY_GREEN);
    for (int f = 0; f < frames; ++f) {
        Canvas one(16, 16, KEY_GREEN);
        one.Polygon({{hotX, hotY}, {hotX, hotY + 13}, {hotX + 3.5f, hotY + 9.8f}, {hotX + 6, hotY + 14.5f},
                     {hotX + 8, hotY + 13.5f}, {hotX + 5.6f, hotY + 9}, {hotX + 10, hotY + 9}},
                    Mix(PALE, glow, float(f) / float(std::max(1, frames - 1)) * 0.5f));
        one.Outline(one.Get(int(hotX) + 1, int(hotY) + 5), Rgb(0, 0, 0));
        c.Paste(one, 16 * f, 0);
    }
    return c;
}

// A reticle around the hot spot, pulsing over its frames, with a sign beside it.
Canvas ReticleCursor(int frames, int hx, int hy, uint32_t colour, char sign)
{
    Canvas c(16 * frames, 16, KEY_GREEN);
    for (int f = 0; f < frames; ++f) {
        int x0 = 16 * f;
        int r = 5 + (f % 4 == 1 || f % 4 == 3 ? 1 : (f % 4 == 2 ? 2 : 0));
        uint32_t col = Mix(colour, PALE, float(f % 4) * 0.12f);
        for (int s : {-1, 1})
            for (int t : {-1, 1}) {
                int cx = x0 + hx + s * r, cy = hy + t * r;
                c.Line(cx, cy, cx - s * 3, cy, col);
                c.Line(cx, cy, cx, cy - t * 3, col);
            }
        c.Set(x0 + hx, hy, col);
        if (sign) {
            int gx = x0 + std::min(10, hx + 4), gy = std::min(8, hy + 2);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (dx || dy)
                        DrawGlyph(c, sign, gx + dx, gy + dy, Rgb(0, 0, 0));
            DrawGlyph(c, sign, gx, gy, col);
        }
    }
    return c;
}

Canvas CrossCursor(int frames)
{
    Canvas c(16 * frames, 16, KEY_GREEN);
    for (int f = 0; f < frames; ++f) {
        uint32_t col = Mix(Rgb(230, 40, 30), Rgb(255, 160, 140), float(f) * 0.2f);
        for (int t = -1; t <= 1; ++t) {
            c.Line(16 * f + 3, 3 + t, 16 * f + 12, 12 + t, col);
            c.Line(16 * f + 12, 3 + t, 16 * f + 3, 12 + t, col);
        }
    }
    return c;
}

// A large arrow pointing to one side of the screen, for scrolling the view.
Canvas EdgeCursor(char direction)
{
    Canvas c(16, 16, KEY_GREEN);
    std::vector<std::pair<float, float>> arrow = {{0, 8}, {7, 1}, {7, 5}, {15, 5}, {15, 11}, {7, 11}, {7, 15}};
    for (auto& p : arrow) {
        float x = p.first, y = p.second;
        switch (direction) {
        case '>': p = {16 - x, y}; break;
        case '^': p = {y, x}; break;
        case 'v': p = {y, 16 - x}; break;
        default: break;
        }
    }
    c.Polygon(arrow, BRASS);
    c.Outline(BRASS, Rgb(0, 0, 0));
    return c;
}

Canvas HandCursor(int frames, bool closed)
{
    Canvas c(16 * frames, 16, KEY_GREEN);
    uint32_t skin = Rgb(236, 210, 176);
    for (int f = 0; f < frames; ++f) {
        Canvas one(16, 16, KEY_GREEN);
        one.Fill(4, 7, 13, 14, skin);
        one.Disc(8.5f, 13, 4.2f, skin);
        if (!closed) {
            for (int finger = 0; finger < 4; ++finger)
                one.Fill(4 + finger * 2 + (finger > 1), 2 + (finger == 0 || finger == 3 ? 2 : 0) - (f % 2) * (finger % 2),
                         5 + finger * 2 + (finger > 1), 8, skin);
            one.Polygon({{4, 9}, {1, 6}, {2, 5}, {5, 8}}, skin);
        } else {
            one.Fill(4, 5, 13, 8, skin);
        }
        one.Outline(skin, Rgb(60, 40, 20));
        c.Paste(one, 16 * f, 0);
    }
    return c;
}

Canvas ResourceCursor(uint32_t colour, bool drop)
{
    Canvas c(16, 16, KEY_GREEN);
    if (drop) {
        c.Polygon({{8, 1}, {12, 8}, {4, 8}}, colour);
        c.Disc(8, 10, 4.2f, colour);
    } else {
        c.Polygon({{3, 9}, {6, 3}, {11, 4}, {14, 9}, {10, 14}, {5, 13}}, colour);
    }
    c.Outline(colour, Rgb(0, 0, 0));
    c.Set(6, 7, Mix(colour, PALE, 0.6f));
    return c;
}

} // namespace

// ---- Menu backgrounds -------------------------------------------------------------
// A calm picture in the house colours: a gradient, a fine survey grid, a glow
// and a darker rim, tinted per screen.
Canvas Backdrop(uint32_t tint, int seed, int width, int height)
{
    Canvas c(width, height, 0);
    const int size = width;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = float(x) / float(width), fy = float(y) / float(height);
            uint32_t base = Mix(Rgb(14, 20, 36), Rgb(30, 44, 72), 1 - fy);
            base = Mix(base, tint, 0.18f + 0.1f * std::sin(fx * 3.1f + float(seed)));
            // glow towards the upper middle
            float glow = std::exp(-((fx - 0.5f) * (fx - 0.5f) * 6 + (fy - 0.3f) * (fy - 0.3f) * 10));
            base = Mix(base, Mix(tint, PALE, 0.3f), glow * 0.35f);
            // survey grid
            if (x % (size / 8) == 0 || y % (size / 8) == 0)
                base = Mix(base, BRASS, 0.18f);
            else if (x % (size / 32) == 0 || y % (size / 32) == 0)
                base = Mix(base, NAVY_LIGHT, 0.12f);
            // darker rim
            float rim = std::max(std::fabs(fx - 0.5f), std::fabs(fy - 0.5f)) * 2;
            base = Scale(base, 1.0f - 0.35f * rim * rim);
            c.Set(x, y, base);
        }
    // contour lines of an imagined landscape, fading out towards the top
    const float sd = float(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float fx = float(x) / float(width), fy = float(y) / float(height);
            float h = std::sin(fx * 5.3f + sd) * std::cos(fy * 4.1f - sd * 0.7f) +
                      0.6f * std::sin(fx * 9.7f - fy * 6.2f + sd * 1.3f) + 0.35f * std::cos(fx * 15.1f + fy * 13.3f + sd);
            float band = h * 6.0f - std::floor(h * 6.0f);
            if (band < 0.06f)
                c.Set(x, y, Mix(c.Get(x, y), Mix(tint, BRASS, 0.6f), 0.55f * fy));
        }
    return c;
}


// ---- Text ---------------------------------------------------------------------------
int TextWidth(FT_Face face, const std::string& text, int pixels)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)))
        return 0;
    int width = 0;
    for (char ch : text)
        if (!FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_DEFAULT))
            width += int(face->glyph->advance.x >> 6);
    return width;
}

namespace {

// Calls plot(x, y, coverage) for every pixel of a line of text whose pen starts at
// x and whose middle is at cy.
template <typename Plot>
void RenderText(FT_Face face, const std::string& text, int pixels, int x, int cy, Plot plot)
{
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)))
        return;
    const int ascent = int(face->size->metrics.ascender >> 6), descent = int(-face->size->metrics.descender >> 6);
    int pen = x, baseline = cy + (ascent - descent) / 2;
    for (char ch : text) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER))
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned gx = 0; gx < bm.width; ++gx) {
                float a = float(bm.buffer[y * unsigned(bm.pitch) + gx]) / 255.0f;
                if (a > 0)
                    plot(pen + face->glyph->bitmap_left + int(gx), baseline - face->glyph->bitmap_top + int(y), a);
            }
        pen += int(face->glyph->advance.x >> 6);
    }
}

} // namespace

// Draws a line of text at x (its left end, middle or right end) centred on cy,
// blended by the glyphs' coverage.
void DrawTextAt(Canvas& c, FT_Face face, const std::string& text, int pixels, int x, int cy, uint32_t colour, Align align)
{
    int width = TextWidth(face, text, pixels);
    int left = align == Align::Left ? x : (align == Align::Centre ? x - width / 2 : x - width);
    RenderText(face, text, pixels, left, cy, [&](int px, int py, float a) { c.Blend(px, py, colour, a); });
}

namespace {

void DrawText(Canvas& c, FT_Face face, const std::string& text, int pixels, int cx, int cy, uint32_t colour)
{
    DrawTextAt(c, face, text, pixels, cx, cy, colour, Align::Centre);
}

} // namespace

// Text with a dark shadow below and to the right.
void DrawShadowedText(Canvas& c, FT_Face face, const std::string& text, int pixels, int x, int cy, uint32_t colour,
                      Align align)
{
    DrawTextAt(c, face, text, pixels, x + 2, cy + 2, Rgb(0, 0, 0), align);
    DrawTextAt(c, face, text, pixels, x, cy, colour, align);
}


// Draws text for a picture that the screen shows stretched by (1 / sx, 1 / sy):
// the text is rendered at its on-screen size and shrunk by averaging, so that it
// looks upright once stretched. (cx, cy) is its centre in the picture.
void DrawStretchedText(Canvas& c, FT_Face face, const std::string& text, int pixels, int cx, int cy, float sx, float sy,
                       uint32_t colour)
{
    const int width = TextWidth(face, text, pixels) + 8, height = pixels * 2;
    std::vector<float> cover(size_t(width) * size_t(height), 0.0f);
    RenderText(face, text, pixels, 4, height / 2, [&](int px, int py, float a) {
        if (px >= 0 && py >= 0 && px < width && py < height)
            cover[size_t(py) * size_t(width) + size_t(px)] = a;
    });
    const int dw = int(float(width) * sx + 0.5f), dh = int(float(height) * sy + 0.5f);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
            // the source rectangle of this picture pixel, averaged
            const float x0 = float(x) / sx, x1 = float(x + 1) / sx, y0 = float(y) / sy, y1 = float(y + 1) / sy;
            float sum = 0, area = 0;
            for (int v = int(y0); v < int(std::ceil(y1)) && v < height; ++v)
                for (int u = int(x0); u < int(std::ceil(x1)) && u < width; ++u) {
                    float w = (std::min(x1, float(u + 1)) - std::max(x0, float(u))) *
                              (std::min(y1, float(v + 1)) - std::max(y0, float(v)));
                    sum += cover[size_t(v) * size_t(width) + size_t(u)] * w;
                    area += w;
                }
            if (area > 0 && sum > 0) {
                const int px = cx - dw / 2 + x, py = cy - dh / 2 + y;
                c.Blend(px + 1, py + 1, Rgb(0, 0, 0), std::min(1.0f, sum / area) * 0.8f);
                c.Blend(px, py, colour, std::min(1.0f, sum / area));
            }
        }
}

namespace {

// A button face for one place of a menu: a brass-rimmed plate with its label.
void DrawLabelCell(Canvas& c, FT_Face face, int place, const char* label, uint32_t tint)
{
    const int x0 = MenuAtlas::CellLeft(place), y0 = MenuAtlas::CellTop(place);
    const int w = MenuAtlas::CELL_WIDTH, h = MenuAtlas::CELL_HEIGHT;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.Set(x0 + x, y0 + y, Mix(Mix(NAVY_LIGHT, tint, 0.35f), NAVY_DARK, float(y) / float(h)));
    c.Bevel(x0, y0, x0 + w, y0 + h, BRASS, BRASS_DARK, 3);
    c.Bevel(x0 + 3, y0 + 3, x0 + w - 3, y0 + h - 3, NAVY_DARK, NAVY_LIGHT, 1);
    if (label && *label) {
        DrawText(c, face, label, 30, x0 + w / 2 + 2, y0 + h / 2 + 2, Rgb(0, 0, 0));
        DrawText(c, face, label, 30, x0 + w / 2, y0 + h / 2, PALE);
    }
}

// The backdrop of a menu over the top of the atlas, its six labels below. A title,
// when given, stands in the screen's top band above the first button place in use.
Canvas MenuBackground(FT_Face face, uint32_t tint, int seed, const std::array<const char*, 6>& labels,
                      const char* title)
{
    Canvas c(MenuAtlas::SIZE, MenuAtlas::SIZE, 0);
    Canvas back = Backdrop(tint, seed, MenuAtlas::SIZE, MenuAtlas::BACKDROP_HEIGHT);
    c.Paste(back, 0, 0);
    if (title) {
        // places 1 and 2 both free leave room for a large title, else the band
        // above place 2 holds a smaller one
        const bool large = !labels[0] && !labels[1];
        const int screenY = large ? 100 : 70, pixels = large ? 64 : 40;
        DrawStretchedText(c, face, title, pixels, MenuAtlas::SIZE / 2, int(float(screenY) * BACKDROP_Y), BACKDROP_X,
                          BACKDROP_Y, Mix(PALE, BRASS, 0.35f));
    }
    for (int place = 1; place <= 6; ++place)
        DrawLabelCell(c, face, place, labels[size_t(place - 1)], tint);
    return c;
}

} // namespace

// A darker panel of the backdrop behind a screen's controls, given in screen pixels.
void DrawBackdropPanel(Canvas& c, ScreenRect r)
{
    const int x0 = int(float(r.left) * BACKDROP_X), x1 = int(float(r.right) * BACKDROP_X);
    const int y0 = int(float(r.top) * BACKDROP_Y), y1 = int(float(r.bottom) * BACKDROP_Y);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            c.Set(x, y, Mix(c.Get(x, y), NAVY_DARK, 0.72f));
    c.Frame(x0, y0, x1, y1, BRASS_DARK);
}


// A plate of the house style: a navy gradient with a brass rule at its foot.
void DrawPlate(Canvas& c, int x0, int y0, int w, int h, uint32_t tint)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.Set(x0 + x, y0 + y, Mix(Mix(NAVY, tint, 0.25f), NAVY_DARK, float(y) / float(h)));
    c.Fill(x0, y0 + h - 2, x0 + w, y0 + h, BRASS_DARK);
    c.Fill(x0, y0 + h - 3, x0 + w, y0 + h - 2, BRASS);
}


// The backdrop of a screen with controls of its own: the backdrop with darker
// panels behind the controls, the title below it, and extra cells drawn by the caller.
Canvas ScreenBackground(FT_Face face, uint32_t tint, int seed, const char* title, const std::vector<ScreenRect>& panels,
                        Align titleAlign)
{
    Canvas c(ScreenAtlas::SIZE, ScreenAtlas::SIZE, NAVY_DARK);
    Canvas back = Backdrop(tint, seed, ScreenAtlas::SIZE, ScreenAtlas::BACKDROP_HEIGHT);
    c.Paste(back, 0, 0);
    for (const ScreenRect& r : panels)
        DrawBackdropPanel(c, r);
    DrawPlate(c, 0, ScreenAtlas::TITLE_TOP, ScreenAtlas::SIZE, ScreenAtlas::TITLE_HEIGHT, tint);
    // as large as fits the middle 320 texels (the left 220 for a title at the left), 36
    // pixels at most
    const bool left = titleAlign == Align::Left;
    int pixels = 36;
    while (pixels > 18 && TextWidth(face, title, pixels) > (left ? 220 : 300))
        --pixels;
    DrawShadowedText(c, face, title, pixels, left ? 16 : ScreenAtlas::SIZE / 2,
                     ScreenAtlas::TITLE_TOP + ScreenAtlas::TITLE_HEIGHT / 2 - 2, PALE, titleAlign);
    return c;
}

namespace {

// The options screen's labels: the Visual page's in cells 0 to 4, the Audio
// page's in cells 5 to 7, each right-aligned so that it ends beside its control.
const char* const OPTION_LABELS[8] = {"Display device", "Display mode", "Texture detail", "Rendering",
                                      "Effects",        "Effects volume", "Voice volume", "Music volume"};

void DrawOptionLabels(Canvas& c, FT_Face face, uint32_t tint)
{
    for (int cell = 0; cell < 8; ++cell) {
        const int x0 = ScreenAtlas::LabelLeft(cell), y0 = ScreenAtlas::LabelTop(cell);
        DrawPlate(c, x0, y0, ScreenAtlas::LABEL_WIDTH, ScreenAtlas::LABEL_HEIGHT, tint);
        DrawShadowedText(c, face, OPTION_LABELS[cell], 17, x0 + ScreenAtlas::LABEL_WIDTH - 10,
                         y0 + ScreenAtlas::LABEL_HEIGHT / 2 - 1, PALE, Align::Right);
    }
}

// The statistic toggles of the performance screen: their faces in the label cells, in the
// order of the cells (damage inflicted, damage sustained, kills, deaths, resources mined,
// resources refined, flags held, time with flags), the text at the cell's left so that a
// face as wide as its button shows it.
const char* const STATISTIC_LABELS[8] = {"Damage Inflicted", "Damage Sustained", "Kills", "Deaths",
                                         "Resources Mined", "Resources Refined", "Flags Held", "Time With Flags"};

void DrawStatisticLabels(Canvas& c, FT_Face face, uint32_t tint)
{
    for (int cell = 0; cell < 8; ++cell) {
        const int x0 = ScreenAtlas::LabelLeft(cell), y0 = ScreenAtlas::LabelTop(cell);
        DrawPlate(c, x0, y0, ScreenAtlas::LABEL_WIDTH, ScreenAtlas::LABEL_HEIGHT, tint);
        DrawShadowedText(c, face, STATISTIC_LABELS[cell], 14, x0 + 7, y0 + ScreenAtlas::LABEL_HEIGHT / 2 - 1, PALE,
                         Align::Left);
    }
}

// The credits: a plate of text lines below the title.
void DrawCredits(Canvas& c, FT_Face face, uint32_t tint)
{
    const int y0 = ScreenAtlas::EXTRA_TOP, h = ScreenAtlas::SIZE - ScreenAtlas::EXTRA_TOP;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < ScreenAtlas::SIZE; ++x)
            c.Set(x, y0 + y, Mix(Mix(NAVY, tint, 0.2f), NAVY_DARK, float(y) / float(h)));
    c.Bevel(0, y0, ScreenAtlas::SIZE, y0 + h, BRASS, BRASS_DARK, 2);
    const struct {
        const char* text;
        int pixels;
        uint32_t colour;
    } lines[] = {
        {"Kolvane", 26, Mix(PALE, BRASS, 0.4f)},
        {"Written by the Kolvane team", 17, PALE},
        {"Text in the Liberation fonts", 15, Rgb(190, 196, 210)},
        {"Pictures, models, sounds and music made by our own tools", 14, Rgb(190, 196, 210)},
    };
    int y = y0 + 22;
    for (const auto& line : lines) {
        DrawShadowedText(c, face, line.text, line.pixels, ScreenAtlas::SIZE / 2, y, line.colour);
        y += line.pixels + 12;
    }
}

// ---- Buttons of the screens ------------------------------------------------------------
void DrawButtonFace(Canvas& c, FT_Face face, const ButtonAtlas::Face& f, uint32_t tint, int icon)
{
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x)
            c.Set(f.left + x, f.top + y, Mix(Mix(NAVY_LIGHT, tint, 0.35f), NAVY_DARK, float(y) / float(f.height)));
    c.Bevel(f.left, f.top, f.left + f.width, f.top + f.height, BRASS, BRASS_DARK, 2);
    const float cx = float(f.left) + float(f.width) / 2;
    if (icon == 1) {
        // a screen on its stand
        const float top = float(f.top) + 12;
        c.Fill(int(cx) - 20, int(top), int(cx) + 20, int(top) + 28, BRASS);
        c.Fill(int(cx) - 17, int(top) + 3, int(cx) + 17, int(top) + 25, Mix(tint, PALE, 0.25f));
        c.Fill(int(cx) - 3, int(top) + 28, int(cx) + 3, int(top) + 33, BRASS_DARK);
        c.Fill(int(cx) - 11, int(top) + 33, int(cx) + 11, int(top) + 35, BRASS);
    } else if (icon == 2) {
        // a loudspeaker with two waves
        const float top = float(f.top) + 12, mid = top + 17;
        c.Polygon({{cx - 18, mid - 6}, {cx - 10, mid - 6}, {cx - 1, mid - 15}, {cx - 1, mid + 15}, {cx - 10, mid + 6},
                   {cx - 18, mid + 6}},
                  BRASS);
        for (float r : {9.0f, 16.0f})
            for (int y = int(mid - r); y <= int(mid + r); ++y)
                for (int x = int(cx); x <= int(cx + r + 2); ++x) {
                    float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - mid);
                    if (d <= r && d > r - 2.5f && float(x) + 0.5f - cx > std::fabs(float(y) + 0.5f - mid) * 0.6f)
                        c.Set(x, y, Mix(tint, PALE, 0.5f));
                }
    }
    const int textY = icon ? f.top + f.height - 15 : f.top + f.height / 2 - 1;
    DrawShadowedText(c, face, f.label, icon ? 16 : std::min(17, f.height - 6), int(cx), textY, PALE);
}

// A sunken groove across the middle rows of a slider's place, with a tick every tenth.
void DrawSliderGroove(Canvas& c, const ButtonAtlas::Face& f)
{
    const int mid = f.top + f.height / 2;
    c.Fill(f.left, f.top, f.left + f.width, f.top + f.height, NAVY_DARK);
    for (int i = 0; i <= 10; ++i) {
        const int x = f.left + 4 + (f.width - 9) * i / 10;
        c.Fill(x, mid + 5, x + 1, mid + (i % 5 == 0 ? 9 : 7), BRASS_DARK);
    }
    c.Fill(f.left + 2, mid - 3, f.left + f.width - 2, mid + 2, Mix(NAVY_DARK, NAVY, 0.3f));
    c.Bevel(f.left + 2, mid - 3, f.left + f.width - 2, mid + 2, BRASS, BRASS_DARK, 1, true);
}

Canvas ButtonFaces(FT_Face face)
{
    Canvas c(ButtonAtlas::SIZE, ButtonAtlas::SIZE, NAVY_DARK);
    DrawButtonFace(c, face, ButtonAtlas::OK, Rgb(60, 140, 80), 0);
    DrawButtonFace(c, face, ButtonAtlas::BACK, Rgb(150, 80, 60), 0);
    DrawButtonFace(c, face, ButtonAtlas::VISUAL, Rgb(40, 90, 170), 1);
    DrawButtonFace(c, face, ButtonAtlas::AUDIO, Rgb(120, 70, 160), 2);
    for (const ButtonAtlas::Face& tab : {ButtonAtlas::CAMERA, ButtonAtlas::GROUPS, ButtonAtlas::GENERAL})
        DrawButtonFace(c, face, tab, Rgb(60, 100, 140), 0);
    DrawSliderGroove(c, ButtonAtlas::GROOVE);
    return c;
}

// ---- Emblems ---------------------------------------------------------------------------
// The four emblems beside the main menu's buttons: a round badge with a star and
// one to four marks. Menus that swap them ("tmain%d.bmp") show their own colours.
Canvas Emblem(uint32_t tint, int marks, bool chevrons)
{
    const int size = 128;
    Canvas c(size, size, NAVY_DARK);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            c.Set(x, y, Mix(NAVY_DARK, Mix(NAVY, tint, 0.2f), 1.0f - float(y) / float(size)));
    const float cx = 64, cy = 58;
    c.Disc(cx, cy, 46, BRASS_DARK);
    c.Disc(cx, cy, 43, BRASS);
    c.Disc(cx, cy, 39, Mix(tint, NAVY_DARK, 0.35f));
    c.Ring(cx, cy, 33, 1.5f, Mix(tint, PALE, 0.35f));
    std::vector<std::pair<float, float>> star;
    for (int i = 0; i < 10; ++i) {
        const float a = float(i) * 3.14159265f / 5 - 3.14159265f / 2, r = (i % 2) ? 10.0f : 25.0f;
        star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    c.Polygon(star, PALE);
    for (int m = 0; m < marks; ++m) {
        const float x = cx + (float(m) - float(marks - 1) / 2) * 16, y = 114;
        if (chevrons)
            c.Polygon({{x - 7, y - 6}, {x, y - 1}, {x + 7, y - 6}, {x + 7, y - 2}, {x, y + 3}, {x - 7, y - 2}}, BRASS);
        else
            c.Disc(x, y - 2, 4.5f, BRASS);
    }
    c.Bevel(0, 0, size, size, BRASS, BRASS_DARK, 2);
    return c;
}

// ---- Landscape surroundings and markers -------------------------------------------
// The stadium's texture. Its upper three quarters are the tiers, the back row on top and the
// field's edge below: tiers of concrete steps packed with a crowd (heads over shirts of many
// muted colours, a few empty seats, stairs every quarter) that grow darker under the roof at
// the back, and a band of advertising boards along the field. The concrete of its walls fills
// the lowest quarter.
Canvas StadiumTexture()
{
    const int size = 256, tiersEnd = 192, board = 12, tier = 9;
    const int crowdEnd = tiersEnd - board;
    Canvas c(size, size, Rgb(120, 120, 128));
    uint32_t state = 77;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7FFF);
    };
    const uint32_t shirts[10] = {Rgb(170, 60, 52),  Rgb(60, 84, 150),  Rgb(196, 176, 84), Rgb(210, 208, 200),
                                 Rgb(66, 120, 74),  Rgb(44, 44, 50),   Rgb(150, 110, 80), Rgb(120, 130, 150),
                                 Rgb(186, 110, 60), Rgb(100, 70, 110)};
    const uint32_t skin[4] = {Rgb(226, 186, 150), Rgb(196, 150, 110), Rgb(150, 106, 74), Rgb(96, 66, 46)};
    const uint32_t boards[4] = {Rgb(30, 90, 60), Rgb(220, 220, 214), Rgb(160, 40, 40), Rgb(40, 60, 120)};
    for (int y0 = crowdEnd % tier; y0 < crowdEnd; y0 += tier) {
        const int y1 = y0 + tier;
        const float back = 1.0f - float(y0) / float(crowdEnd);   // 1 at the back row
        c.Fill(0, y0, size, y1, Rgb(150, 150, 152));
        c.Fill(0, y1 - 2, size, y1, Rgb(112, 112, 116));
        for (int x = 0; x + 1 < size; x += 3) {
            if (x % 64 < 6) continue;   // the stairs
            if (next() % 9 == 0) {
                c.Fill(x, y0 + 3, x + 2, y1 - 2, Rgb(70, 96, 130));   // an empty seat
                continue;
            }
            c.Fill(x, y0 + 3, x + 2, y1 - 2, shirts[next() % 10]);
            c.Fill(x, y0 + 1, x + 2, y0 + 3, skin[next() % 4]);
        }
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < size; ++x) c.Set(x, y, Scale(c.Get(x, y), 1.0f - 0.45f * back * back));
    }
    c.Fill(0, 0, size, crowdEnd % tier, Rgb(60, 60, 64));
    for (int x = 0; x < size; ++x) {
        const uint32_t b = boards[(x / 32) % 4];
        for (int y = crowdEnd; y < tiersEnd; ++y) c.Set(x, y, (y == crowdEnd || y == tiersEnd - 1) ? Rgb(50, 50, 54) : b);
        // A light stripe along each board.
        if (x % 32 > 4 && x % 32 < 27) c.Fill(x, crowdEnd + 5, x + 1, crowdEnd + 7, Mix(b, Rgb(250, 250, 240), 0.6f));
    }
    for (int y = tiersEnd; y < size; ++y)
        for (int x = 0; x < size; ++x)
            c.Set(x, y, (x % 32 == 0 || y % 16 == 0) ? Rgb(92, 92, 96) : ((x / 32 + y / 16) % 2) ? Rgb(116, 116, 120) : Rgb(108, 108, 113));
    return c;
}

// The waypoint line's texture: a bright arrow band along its length on black.
Canvas WaypointTexture()
{
    const int w = 64, h = 16;
    Canvas c(w, h, 0);
    for (int x = 0; x < w; ++x) {
        const int phase = x % 16;
        for (int y = 0; y < h; ++y) {
            const int d = std::abs(2 * y - (h - 1));
            if (d <= phase + 1 && phase < 12) c.Set(x, y, Rgb(255, 255, 255 - phase * 8));
            else if (d < 3) c.Set(x, y, Rgb(180, 180, 180));
        }
    }
    return c;
}

// A round glow, brightest in the middle, black (transparent) at the rim.
Canvas Glow(int size, uint32_t colour, float power)
{
    Canvas c(size, size, 0);
    const float r = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            const float t = 1.0f - std::sqrt(dx * dx + dy * dy);
            if (t > 0) c.Set(x, y, Scale(colour, std::pow(t, power)));
        }
    return c;
}

// ---- Map pings ----------------------------------------------------------------------
// The additive sprites of the top-down map's pings on black: a burst of nRays spikes
// around a soft core, or a ring of the given width (0..1 of the radius) with nRays gaps
// cut out of it.
Canvas PingBurst(int size, uint32_t colour, int nRays, float core)
{
    Canvas c(size, size, 0);
    const float r = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d >= 1.0f) continue;
            const float a = std::atan2(dy, dx) * float(nRays) / 2.0f;
            const float spike = std::pow(std::fabs(std::cos(a)), 8.0f) * (1.0f - d);
            const float glow = std::pow(std::max(0.0f, 1.0f - d / core), 1.5f);
            const float t = std::min(1.0f, spike + glow);
            if (t > 0) c.Set(x, y, Scale(colour, t));
        }
    return c;
}

Canvas PingRing(int size, uint32_t colour, float width, int nGaps)
{
    Canvas c(size, size, 0);
    const float r = float(size) / 2;
    const float mid = 1.0f - width / 2.0f - 1.0f / r;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            float t = 1.0f - std::fabs(d - mid) / (width / 2.0f);
            if (nGaps > 0 && std::cos(std::atan2(dy, dx) * float(nGaps)) > 0.7f) t = 0.0f;
            if (t > 0) c.Set(x, y, Scale(colour, std::min(1.0f, t * 1.5f)));
        }
    return c;
}

// ---- Scorch marks ----------------------------------------------------------------
// The darkening a blast leaves on the ground: each texel is the amount taken off the
// ground texture, strongest in the middle and nothing at the edge, broken up a little
// so that marks do not look stamped. Rays lengthen the blotch in a few directions.
Canvas ScorchMark(int size, uint32_t seed, int rays, float ragged, uint32_t tint)
{
    Canvas c(size, size, 0);
    uint32_t state = seed;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return float((state >> 16) & 0x7FFF) / 32767.0f;
    };
    float reach[16];
    for (float& f : reach) f = 1.0f - ragged * next();
    const float r = float(size) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float a = std::atan2(dy, dx);
            const int sector = int((a + 3.14159265f) / 6.2831853f * 16.0f) & 15;
            float edge = reach[sector];
            if (rays > 0) edge *= 0.75f + 0.25f * std::pow(std::fabs(std::cos(a * float(rays) / 2.0f)), 3.0f) * 1.3f;
            const float t = 1.0f - d / std::max(edge, 0.05f);
            if (t > 0) c.Set(x, y, Scale(tint, std::min(1.0f, t * 1.6f) * (0.85f + 0.15f * next())));
        }
    return c;
}

// ---- Sky ---------------------------------------------------------------------------
// The sky behind the landscape, 512 x 512: from the zenith (the top row, t = 1) down to the
// horizon (the bottom row, t = 0), wrapping sideways, with soft clouds drawn out flat that
// grow thinner and flatter toward the horizon. It is lightest at the horizon, where the sky
// fades it into the level's haze.
Canvas SkyPicture()
{
    const int w = 512, height = 512;
    Canvas c(w, height, 0);
    uint32_t state = 2024;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xFFFF) / 65535.0f;
    };
    const float k = float(height) / 64.0f;   // the clouds were made for 256 x 64
    const float kx = float(w) / 256.0f;
    const uint32_t horizon = Rgb(200, 222, 246), low = Rgb(132, 176, 234), zenith = Rgb(52, 96, 180);
    std::vector<float> cover(size_t(w) * size_t(height), 0.0f);
    // Soft clouds: rows of flattened blobs, fewer and flatter toward the horizon.
    const int clouds = 40;
    for (int i = 0; i < clouds; ++i) {
        const float t = 0.2f + next() * 0.6f;
        const float cy = float(height - 1) * (1.0f - t);
        const float cx = next() * float(w);
        const float rx = (10.0f + next() * 22.0f * (0.5f + t)) * kx;
        const float ry = (3.0f + 5.0f * t + next() * 2.0f) * k;
        const int puffs = 3 + int(next() * 4);
        for (int p = 0; p < puffs; ++p) {
            const float px = cx + (next() - 0.5f) * rx * 1.2f, py = cy + (next() - 0.5f) * ry;
            const float prx = rx * (0.45f + next() * 0.4f), pry = ry * (0.6f + next() * 0.5f);
            for (int y = std::max(0, int(py - pry) - 1); y <= std::min(height - 1, int(py + pry) + 1); ++y)
                for (int x = int(px - prx) - 1; x <= int(px + prx) + 1; ++x) {
                    const float dx = (float(x) - px) / prx, dy = (float(y) - py) / pry;
                    const float d = dx * dx + dy * dy;
                    if (d >= 1.0f)
                        continue;
                    const int wx = ((x % w) + w) % w;   // wraps sideways
                    float& a = cover[size_t(y) * size_t(w) + size_t(wx)];
                    a = std::min(1.0f, a + (1.0f - d) * (1.0f - d) * 0.55f);
                }
        }
    }
    for (int y = 0; y < height; ++y) {
        const float t = 1.0f - float(y) / float(height - 1);
        const uint32_t sky = t < 0.45f ? Mix(horizon, low, std::pow(t / 0.45f, 0.8f)) : Mix(low, zenith, (t - 0.45f) / 0.55f);
        for (int x = 0; x < w; ++x) {
            const float a = cover[size_t(y) * size_t(w) + size_t(x)];
            // Lit tops, a faint grey underside.
            const uint32_t cloud = Mix(Rgb(252, 252, 255), Rgb(206, 214, 228), std::clamp(0.5f - a, 0.0f, 1.0f));
            c.Set(x, y, Mix(sky, cloud, a * 0.85f));
        }
    }
    return c;
}

// A 4 x 4 atlas of soft clouds on black (black is transparent in textures), for the cloud
// sprites that drift over the landscape.
Canvas CloudAtlas()
{
    const int size = 256, cell = 64;
    Canvas c(size, size, 0);
    uint32_t state = 1998;
    auto next = [&]() {
        state = state * 1103515245u + 12345u;
        return float((state >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) {
            int puffs = 6 + int(next() * 5);
            for (int p = 0; p < puffs; ++p) {
                float cx = float(col * cell) + 14 + next() * 36, cy = float(row * cell) + 20 + next() * 24;
                float r = 7 + next() * 9;
                for (int y = int(cy - r); y <= int(cy + r); ++y)
                    for (int x = int(cx - r); x <= int(cx + r); ++x) {
                        if (x < col * cell + 1 || x >= (col + 1) * cell - 1 || y < row * cell + 1 || y >= (row + 1) * cell - 1)
                            continue;
                        float d = std::hypot(float(x) - cx, float(y) - cy) / r;
                        if (d >= 1)
                            continue;
                        float v = (1 - d * d) * 230;
                        uint32_t old = c.Get(x, y);
                        int lum = std::min(255, int(float(old & 0xFF) + v * 0.6f));
                        c.Set(x, y, Rgb(lum, lum, std::min(255, lum + 6)));
                    }
            }
        }
    return c;
}

} // namespace

std::vector<Picture> MakeInterfacePictures()
{
    std::vector<Picture> out;
    out.push_back({"wndmm.bmp", FramePicture(64, 8, NAVY_LIGHT, NAVY_DARK, NAVY, true)});
    out.push_back({"wndgame.bmp", FramePicture(32, 4, Rgb(120, 128, 144), Rgb(24, 26, 34), Rgb(40, 46, 58), false)});
    out.push_back({"wndtooltip.bmp", FramePicture(8, 1, BRASS, BRASS_DARK, Rgb(250, 244, 220), false)});
    out.push_back({"wndblack.bmp", FramePicture(16, 4, Rgb(60, 60, 64), Rgb(20, 20, 22), Rgb(0, 0, 0), false)});
    out.push_back({"checkbox.bmp", ToggleStrip(12, 11, false)});
    out.push_back({"radiobtn.bmp", ToggleStrip(14, 13, true)});
    out.push_back({"scrollup.bmp", PartStrip(16, 16, '^', false)});
    out.push_back({"scrolldn.bmp", PartStrip(16, 16, 'v', false)});
    out.push_back({"scrollbx.bmp", PartStrip(16, 16, 0, false)});
    out.push_back({"trckbtn.bmp", PartStrip(8, 16, 0, false)});
    out.push_back({"combobtn.bmp", PartStrip(16, 20, 'v', false)});
    out.push_back({"mmscrollup.bmp", PartStrip(16, 16, '^', true)});
    out.push_back({"mmscrolldn.bmp", PartStrip(16, 16, 'v', true)});
    out.push_back({"mmscrollbx.bmp", PartStrip(16, 16, 0, true)});
    out.push_back({"mmcombobtn.bmp", PartStrip(16, 32, 'v', true)});
    out.push_back({"delfile.bmp", DeleteButton()});
    for (Picture& p : MakeSetupInterfacePictures()) out.push_back(std::move(p));
    for (Picture& p : MakeNetInterfacePictures()) out.push_back(std::move(p));
    for (Picture& p : MakeLobbyInterfacePictures()) out.push_back(std::move(p));
    out.push_back({"repok.bmp", ReplayOkButton()});
    for (Picture& p : MakeMatchInterfacePictures()) out.push_back(std::move(p));
    for (Picture& p : MakeTradeWindowPictures()) out.push_back(std::move(p));
    for (Picture& p : MakeDesignerPictures()) out.push_back(std::move(p));
    for (Picture& p : MakeUnitIconPictures()) out.push_back(std::move(p));

    // Cursors, by number: frames and hot spots as the mouse engine expects them.
    const uint32_t green = Rgb(90, 230, 110), red = Rgb(240, 70, 60), amber = Rgb(250, 190, 60), blue = Rgb(120, 180, 255);
    out.push_back({"cursarrw.bmp", ArrowCursor(4, 0, 0, amber)});
    out.push_back({"curssel.bmp", ReticleCursor(4, 7, 7, green, 0)});
    out.push_back({"cursx.bmp", CrossCursor(4)});
    out.push_back({"cursleft.bmp", EdgeCursor('<')});
    out.push_back({"cursrite.bmp", EdgeCursor('>')});
    out.push_back({"cursup.bmp", EdgeCursor('^')});
    out.push_back({"cursdn.bmp", EdgeCursor('v')});
    out.push_back({"cursselenemy.bmp", ReticleCursor(4, 7, 7, red, 0)});
    out.push_back({"curshndopen.bmp", HandCursor(4, false)});
    out.push_back({"curshndclose.bmp", HandCursor(1, true)});
    out.push_back({"curstrop.bmp", ReticleCursor(4, 7, 7, amber, 'T')});
    out.push_back({"curstroppt.bmp", ReticleCursor(4, 7, 7, amber, 'P')});
    out.push_back({"cursenter.bmp", ReticleCursor(4, 7, 7, blue, 'E')});
    out.push_back({"curslink.bmp", ReticleCursor(4, 7, 7, blue, 'L')});
    out.push_back({"cursaddw.bmp", ReticleCursor(4, 7, 7, green, 'W')});
    out.push_back({"cursmovw.bmp", ReticleCursor(4, 7, 7, green, 'M')});
    out.push_back({"cursaddp.bmp", ReticleCursor(4, 7, 7, green, '+')});
    out.push_back({"cursselw.bmp", ReticleCursor(4, 5, 5, blue, 'W')});
    out.push_back({"curssell.bmp", ReticleCursor(4, 5, 5, amber, '$')});
    out.push_back({"cursaddr.bmp", ReticleCursor(4, 5, 5, green, 'R')});
    out.push_back({"cursbuild.bmp", ReticleCursor(4, 6, 12, amber, 'B')});
    out.push_back({"curspinb.bmp", ReticleCursor(4, 7, 8, blue, 'P')});
    out.push_back({"cursoil.bmp", ResourceCursor(Rgb(40, 40, 48), true)});
    out.push_back({"curscoal.bmp", ResourceCursor(Rgb(70, 70, 76), false)});
    out.push_back({"cursphos.bmp", ResourceCursor(Rgb(120, 220, 140), false)});
    out.push_back({"cursiron.bmp", ResourceCursor(Rgb(170, 90, 60), false)});
    out.push_back({"cursrep.bmp", ReticleCursor(4, 7, 7, green, 'R')});
    out.push_back({"curspoint.bmp", ArrowCursor(1, 5, 2, amber)});
    return out;
}

std::vector<Picture> MakeTexturePictures(const std::string& fontPath, std::string& error)
{
    std::vector<Picture> out;
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library)) {
        error = "cannot start FreeType";
        return out;
    }
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) {
        FT_Done_FreeType(library);
        error = "cannot open the font " + fontPath;
        return out;
    }
    // The labels of each menu's six places, as the front end's menus offer them.
    const struct {
        const char* name;
        uint32_t tint;
        std::array<const char*, 6> labels;
        const char* title;
    } menus[] = {
        {"mb01.bmp", Rgb(40, 80, 150), {nullptr, nullptr, "Multi Player", "Options", "Replay", "Exit"}, "KOLVANE"},
        {"gamefor.bmp", Rgb(40, 120, 110), {"Practice", "Boot Camp", "Maneuvrs", "Tournament", "World Ladder", "Back"}, nullptr},
        {"gamefor2.bmp", Rgb(50, 110, 140), {nullptr, nullptr, "Boot Camp", "World Ladder", "Back", nullptr}, "Single Player"},
        {"playsty.bmp", Rgb(110, 90, 150), {nullptr, "Skirmish", "Full Strategy", "Back", nullptr, nullptr}, "Play Style"},
        {"tourn.bmp", Rgb(150, 110, 40), {"New", "Continue", "Ladder", "Team Info", "Draw", "Back"}, nullptr},
        {"options2.bmp", Rgb(80, 90, 110), {nullptr, "Audio Visual", "Key Config.", "Credits", "Back", nullptr}, "Options"},
        {"MultiPl.bmp", Rgb(40, 100, 160), {nullptr, "Join", "Host", nullptr, "Back", nullptr}, "Multi Player"},
        {"bootcamp.bmp", Rgb(90, 110, 50), {nullptr, "New", "Continue", "Back", nullptr, nullptr}, "Boot Camp"},
        {"prot.bmp", Rgb(60, 90, 140), {"TCP/IP", nullptr, nullptr, nullptr, "Back", nullptr}, nullptr},
    };
    int seed = 0;
    for (const auto& m : menus)
        out.push_back({m.name, MenuBackground(face, m.tint, seed++, m.labels, m.title)});
    // Backdrops of the screens with controls of their own, with darker panels
    // where their controls stand (screen pixels).
    const struct {
        const char* name;
        uint32_t tint;
        const char* title;
        std::vector<ScreenRect> panels;
    } screens[] = {
        {"avback.bmp", Rgb(60, 80, 120), "Options", {{222, 100, 636, 464}}},
        {"replay.bmp", Rgb(100, 70, 120), "Replays", {{30, 105, 610, 396}}},
        {"advan2.bmp", Rgb(120, 80, 60), "Advanced Options", {{30, 100, 610, 420}}},
        {"brief.bmp", Rgb(70, 100, 90), "Briefing Room", {{30, 100, 610, 420}}},
        {"credits.bmp", Rgb(70, 90, 130), "Credits", {}},
        {"info.bmp", Rgb(80, 100, 120), "Information", {{90, 140, 550, 410}}},
        {"keycfg.bmp", Rgb(70, 110, 110), "Key Configuration", {{6, 76, 636, 444}}},
        {"rresults.bmp", Rgb(60, 100, 80), "Round Results", {{6, 104, 319, 470}, {321, 104, 634, 470}}},
        // Without the flag toggles and with them (Capture the Flag).
        {"perf.bmp", Rgb(70, 80, 130), "Performance",
         {{8, 74, 186, 356}, {230, 74, 630, 228}, {248, 226, 504, 334}, {198, 334, 504, 460}, {440, 232, 639, 440}}},
        {"perf2.bmp", Rgb(70, 80, 130), "Performance",
         {{8, 74, 186, 454}, {230, 74, 630, 228}, {248, 226, 504, 334}, {198, 334, 504, 460}, {440, 232, 639, 440}}},
    };
    for (const auto& sc : screens) {
        // The advanced options' pages show their titles at the plate's right.
        const bool pageTitles = std::string(sc.name) == "advan2.bmp";
        Canvas c = ScreenBackground(face, sc.tint, seed++, sc.title, sc.panels, pageTitles ? Align::Left : Align::Centre);
        if (std::string(sc.name) == "avback.bmp")
            DrawOptionLabels(c, face, sc.tint);
        if (std::string(sc.name) == "credits.bmp")
            DrawCredits(c, face, sc.tint);
        if (std::string(sc.name).rfind("perf", 0) == 0)
            DrawStatisticLabels(c, face, sc.tint);
        out.push_back({sc.name, c});
    }
    out.push_back({"mmbutton.bmp", ButtonFaces(face)});
    for (Picture& p : MakeSetupPictures(face)) out.push_back(std::move(p));
    for (Picture& p : MakeNetPictures(face)) out.push_back(std::move(p));
    for (Picture& p : MakeLobbyPictures(face)) out.push_back(std::move(p));
    // The main menu's emblems and the pictures that menus put in their place.
    for (int i = 1; i <= 4; ++i) {
        const uint32_t tints[4] = {Rgb(60, 110, 190), Rgb(180, 70, 60), Rgb(70, 150, 90), Rgb(200, 160, 60)};
        out.push_back({"tmain" + std::to_string(i) + ".bmp", Emblem(tints[i - 1], i, false)});
        out.push_back({"bc" + std::to_string(i) + ".bmp", Emblem(Mix(Rgb(110, 130, 60), tints[i - 1], 0.25f), i, true)});
        out.push_back({"reg" + std::to_string(i) + ".bmp", Emblem(Mix(Rgb(50, 90, 160), tints[i - 1], 0.3f), i, false)});
    }
    out.push_back({"SKY.BMP", SkyPicture()});
    out.push_back({"CLOUDS.BMP", CloudAtlas()});
    out.push_back({"stadium.bmp", StadiumTexture()});
    out.push_back({"Waypoint.bmp", WaypointTexture()});
    out.push_back({"flare.bmp", Glow(32, Rgb(255, 230, 170), 1.5f)});
    out.push_back({"headl.bmp", Glow(64, Rgb(255, 250, 220), 0.8f)});
    for (Picture& p : MakeEffectPictures()) out.push_back(std::move(p));
    // The top-down map's pings: blasts, a move order's target and a lost unit.
    out.push_back({"expl4.bmp", PingBurst(32, Rgb(255, 170, 60), 8, 0.45f)});
    out.push_back({"expl5.bmp", PingBurst(32, Rgb(255, 210, 120), 5, 0.6f)});
    out.push_back({"expl6.bmp", PingBurst(32, Rgb(255, 120, 40), 12, 0.35f)});
    out.push_back({"expl7.bmp", PingBurst(32, Rgb(240, 240, 200), 6, 0.5f)});
    out.push_back({"moveto1.bmp", PingRing(32, Rgb(120, 255, 120), 0.25f, 4)});
    out.push_back({"death1.bmp", PingRing(32, Rgb(255, 90, 70), 0.35f, 0)});
    // Scorch marks, 16-bit: under a fallen soldier, small and large impacts, a flame's
    // burn, under a wreck and under a ruin.
    const uint32_t soot = Rgb(150, 150, 140);
    out.push_back({"sc_man.bmp", ScorchMark(16, 11, 0, 0.3f, Rgb(110, 100, 90)), 16});
    out.push_back({"sc_imp1.bmp", ScorchMark(32, 23, 0, 0.25f, soot), 16});
    out.push_back({"sc_imp3.bmp", ScorchMark(64, 37, 6, 0.2f, soot), 16});
    out.push_back({"sc_pol.bmp", ScorchMark(32, 41, 3, 0.45f, Rgb(170, 160, 130)), 16});
    out.push_back({"sc_tank.bmp", ScorchMark(64, 53, 0, 0.15f, Rgb(140, 140, 135)), 16});
    out.push_back({"sc_bld1.bmp", ScorchMark(64, 67, 4, 0.1f, Rgb(120, 115, 110)), 16});
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return out;
}

} // namespace picmake
