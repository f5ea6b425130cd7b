// qftmake OUTDIR [FONTDIR]
// Renders every bitmap font the game loads into "<name>.QFT" files in OUTDIR, from the
// Liberation fonts in FONTDIR (by default Debian's folder of them). Glyphs are drawn
// without anti-aliasing (the game keys out one colour, it has no alpha) for the codes
// 32 to 255 of the Latin-1 set; codes 127 to 159 are blanks of the space's width.
#include "GlyphFile.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct FontSpec {
    const char* pszName;
    const char* pszFace;
    int nPixels;
    uint32_t dwColor; // 0x00RRGGBB
};

// The toolkit's eight fonts and the menu screens' own. The menu text fonts are as tall
// (ascent and descent) as the text of a check box of the options screen may be: 16 rows.
const FontSpec kFonts[] = {
    {"FntMenu", "LiberationSans-Bold.ttf", 16, 0xE8E8E8},
    {"FntGDI", "LiberationSans-Regular.ttf", 12, 0xD0D0D0},
    {"FntGDIH", "LiberationSans-Regular.ttf", 12, 0xFFD040},
    {"FntGDIG", "LiberationSans-Regular.ttf", 12, 0x808080},
    {"FntHUD1", "LiberationSans-Regular.ttf", 11, 0xE0E0E0},
    {"FntHUD2", "LiberationSans-Bold.ttf", 11, 0xFFFFFF},
    {"FntHUD3", "LiberationSans-Regular.ttf", 9, 0xC0C0C0},
    {"Font25", "LiberationSans-Bold.ttf", 25, 0xF0F0F0},
    {"FntMM", "LiberationSans-Bold.ttf", 14, 0xE0E0E0},
    {"FntMMH", "LiberationSans-Bold.ttf", 14, 0xFFD040},
    {"Font15", "LiberationSans-Regular.ttf", 15, 0xF0F0F0},
};

const uint32_t kKeyColorRef = 0x00FF00FF; // magenta, COLORREF
const uint32_t kKeyPixel = 0x00FF00FF;    // the same colour as a 0x00RRGGBB pixel

bool MakeFont(FT_Library ft, const std::string& fontDir, const FontSpec& spec, CGlyphFile* pOut)
{
    FT_Face face;
    const std::string path = fontDir + "/" + spec.pszFace;
    if (FT_New_Face(ft, path.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "qftmake: cannot open %s\n", path.c_str());
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.nPixels));
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    const int height = ascent + descent;

    CGlyphFile& f = *pOut;
    f.m_nFirst = 32;
    f.m_nEnd = 256;
    f.m_nCount = f.m_nEnd - f.m_nFirst;
    f.m_nHeight = height;
    f.m_dwKey = kKeyColorRef;
    f.m_Glyphs.clear();
    int spaceWidth = 0;
    for (int code = f.m_nFirst; code < f.m_nEnd; ++code) {
        CGlyphImage g;
        const bool blank = code >= 127 && code < 160;
        if (blank || FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
            g.m_nWidth = spaceWidth;
            g.m_Pixels.assign(static_cast<size_t>(g.m_nWidth) * height, kKeyPixel);
            f.m_Glyphs.push_back(g);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        g.m_nWidth = static_cast<int>((slot->advance.x + 32) >> 6);
        if (code == 32)
            spaceWidth = g.m_nWidth;
        g.m_Pixels.assign(static_cast<size_t>(g.m_nWidth) * height, kKeyPixel);
        const FT_Bitmap& bm = slot->bitmap;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const int y = ascent - slot->bitmap_top + static_cast<int>(row);
            if (y < 0 || y >= height)
                continue;
            for (unsigned col = 0; col < bm.width; ++col) {
                const int x = slot->bitmap_left + static_cast<int>(col);
                if (x < 0 || x >= g.m_nWidth)
                    continue;
                const unsigned char byte = bm.buffer[static_cast<int>(row) * bm.pitch + static_cast<int>(col / 8)];
                if (byte & (0x80 >> (col % 8)))
                    g.m_Pixels[static_cast<size_t>(y) * g.m_nWidth + x] = spec.dwColor;
            }
        }
        f.m_Glyphs.push_back(g);
    }
    FT_Done_Face(face);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: qftmake OUTDIR [FONTDIR]\n");
        return 2;
    }
    const std::string outDir = argv[1];
    const std::string fontDir = argc == 3 ? argv[2] : "/usr/share/fonts/truetype/liberation";
    FT_Library ft;
    if (FT_Init_FreeType(&ft) != 0) {
        std::fprintf(stderr, "qftmake: FreeType does not start\n");
        return 1;
    }
    int status = 0;
    for (const FontSpec& spec : kFonts) {
        CGlyphFile font;
        if (!MakeFont(ft, fontDir, spec, &font)) {
            status = 1;
            break;
        }
        const std::vector<uint8_t> bytes = font.Write();
        const std::string path = outDir + "/" + spec.pszName + ".QFT";
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "qftmake: cannot write %s\n", path.c_str());
            status = 1;
            break;
        }
    }
    FT_Done_FreeType(ft);
    return status;
}
