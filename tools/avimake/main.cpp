// avimake: makes the short intro movie of the starter data: the title over a dusk
// landscape, faded in, with a glint of light passing over the letters.
//   avimake FONT.ttf OUTPUT.AVI
#include "AviWriter.h"
#include "ToolFiles.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Draws a 2.5-second clip (30 frames at 12 a second) in memory and hands it to the AVI writer. The
// two lines of text are rendered once from the font into coverage masks, and the frames reuse
// those masks. Within a frame each layer paints over the one before: sky, far hills, near hills,
// title shadow, title, subtitle. Drift, fades and glint all follow one time value that runs from 0
// in the first frame to 1 in the last.
constexpr uint32_t WIDTH = 320, HEIGHT = 240, FPS = 12, FRAMES = 30;

// Rows run from the top, one byte a pixel: 0 is no ink, 255 full ink. Pixel (x, y) is cover[y *
// width + x].
struct Mask {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> cover;
};

// Renders a line of text into a coverage mask of the given pixel height.
bool RenderText(FT_Face face, const std::string& text, uint32_t pixels, Mask& mask)
{
    if (FT_Set_Pixel_Sizes(face, 0, pixels))
        return false;
    int penX = 0;
    // FreeType gives these metrics in 1/64 pixel, so the shift by 6 leaves whole pixels. The
    // descender is negative below the baseline, hence the minus sign.
    const int ascent = int(face->size->metrics.ascender >> 6);
    const int descent = int(-face->size->metrics.descender >> 6);
    mask.height = uint32_t(ascent + descent);
    // first pass: width
    for (char c : text) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(c)), FT_LOAD_DEFAULT))
            return false;
        penX += int(face->glyph->advance.x >> 6);
    }
    // One spare column on each side: the second pass starts its pen at 1. Ink that still reaches
    // outside the mask is dropped there.
    mask.width = uint32_t(penX + 2);
    mask.cover.assign(size_t(mask.width) * mask.height, 0);
    penX = 1;
    for (char c : text) {
        if (FT_Load_Char(face, FT_ULong(uint8_t(c)), FT_LOAD_RENDER))
            return false;
        const FT_Bitmap& bm = face->glyph->bitmap;
        int left = penX + face->glyph->bitmap_left, top = ascent - face->glyph->bitmap_top;
        for (unsigned y = 0; y < bm.rows; ++y)
            for (unsigned x = 0; x < bm.width; ++x) {
                int px = left + int(x), py = top + int(y);
                if (px < 0 || py < 0 || px >= int(mask.width) || py >= int(mask.height))
                    continue;
                uint8_t& dst = mask.cover[size_t(py) * mask.width + size_t(px)];
                // Neighbouring glyph boxes may overlap; keeping the larger coverage stops an empty
                // corner from erasing ink already there.
                dst = std::max(dst, bm.buffer[y * unsigned(bm.pitch) + x]);
            }
        penX += int(face->glyph->advance.x >> 6);
    }
    return true;
}

void Blend(uint8_t* px, float r, float g, float b, float a)
{
    px[0] = uint8_t(std::clamp(px[0] * (1 - a) + r * a, 0.0f, 255.0f));
    px[1] = uint8_t(std::clamp(px[1] * (1 - a) + g * a, 0.0f, 255.0f));
    px[2] = uint8_t(std::clamp(px[2] * (1 - a) + b * a, 0.0f, 255.0f));
}

void Stamp(avimake::Frame& f, const Mask& m, int left, int top, float r, float g, float b, float alpha, float glintX)
{
    for (uint32_t y = 0; y < m.height; ++y)
        for (uint32_t x = 0; x < m.width; ++x) {
            int px = left + int(x), py = top + int(y);
            if (px < 0 || py < 0 || px >= int(WIDTH) || py >= int(HEIGHT))
                continue;
            float a = float(m.cover[y * m.width + x]) / 255.0f * alpha;
            if (a <= 0)
                continue;
            // A bell curve around the slanted line px + 0.4 * py = glintX: full white on it, about
            // 37% at 14 pixels away. A glintX of -1000 is so far off that the term becomes 0,
            // which turns the glint off.
            float glint = std::exp(-std::pow((float(px) - glintX + float(py) * 0.4f) / 14.0f, 2.0f));
            Blend(&f.rgb[(size_t(py) * WIDTH + size_t(px)) * 3], r + (255 - r) * glint, g + (255 - g) * glint,
                  b + (255 - b) * glint, a);
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: avimake FONT.ttf OUTPUT.AVI\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
        std::fprintf(stderr, "avimake: cannot open the font %s\n", argv[1]);
        return 1;
    }
    Mask title, subtitle;
    bool ok = RenderText(face, "KOLVANE", 54, title) && RenderText(face, "THE COMMAND IS YOURS", 14, subtitle);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (!ok) {
        std::fprintf(stderr, "avimake: cannot render the title\n");
        return 1;
    }

    std::vector<avimake::Frame> frames(FRAMES);
    for (uint32_t n = 0; n < FRAMES; ++n) {
        // Dividing by FRAMES - 1 makes the last frame land exactly on 1; FRAMES must stay above 1.
        float t = float(n) / float(FRAMES - 1);
        avimake::Frame& f = frames[n];
        f.rgb.resize(size_t(WIDTH) * HEIGHT * 3);
        for (uint32_t y = 0; y < HEIGHT; ++y) {
            float sky = float(y) / float(HEIGHT);
            for (uint32_t x = 0; x < WIDTH; ++x) {
                uint8_t* px = &f.rgb[(size_t(y) * WIDTH + x) * 3];
                // dusk: deep blue above, a warm glow at the horizon
                float glow = std::exp(-std::pow((sky - 0.68f) / 0.12f, 2.0f));
                px[0] = uint8_t(std::min(255.0f, 10 + 30 * sky + 150 * glow));
                px[1] = uint8_t(std::min(255.0f, 14 + 30 * sky + 80 * glow));
                px[2] = uint8_t(std::min(255.0f, 40 + 50 * sky + 30 * glow));
                // two ranges of hills, the near one drifting slowly
                float far = 165 + 10 * std::sin(float(x) * 0.031f) + 6 * std::sin(float(x) * 0.083f + 1.3f);
                float nearX = float(x) + t * 24;
                float near = 190 + 14 * std::sin(nearX * 0.021f + 0.5f) + 5 * std::sin(nearX * 0.07f);
                if (float(y) > far) {
                    px[0] = 30; px[1] = 34; px[2] = 52;
                }
                // Tested after the far range so that the near hills cover it where both apply.
                if (float(y) > near) {
                    px[0] = 14; px[1] = 18; px[2] = 26;
                }
            }
        }
        // Full from t = 1 / 2.2, about 0.45, which is frame 14 counted from 0.
        float fade = std::clamp(t * 2.2f, 0.0f, 1.0f);
        // Runs from -60 to 380, so on the title's top row (y = 62) the glint's centre goes from x
        // = -85 to 355, starting and ending outside the picture.
        float glintX = -60 + t * float(WIDTH + 120);
        // The difference is made signed before halving, so a title wider than the picture gets a
        // negative left edge and Stamp clips it on both sides.
        int left = int(WIDTH - title.width) / 2, top = 62;
        Stamp(f, title, left + 2, top + 3, 0, 0, 0, fade * 0.6f, -1000);   // shadow
        Stamp(f, title, left, top, 226, 196, 120, fade, glintX);
        // Starts once t passes 0.8 / 2.2, so the subtitle shows from frame 11 and is full from
        // frame 24.
        float subFade = std::clamp(t * 2.2f - 0.8f, 0.0f, 1.0f);
        Stamp(f, subtitle, int(WIDTH - subtitle.width) / 2, top + int(title.height) + 4, 200, 208, 224, subFade, -1000);
    }
    std::string failure = kvtool::WriteFileAtomically(argv[2], avimake::WriteAvi(WIDTH, HEIGHT, FPS, frames));
    if (!failure.empty()) {
        std::fprintf(stderr, "avimake: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
