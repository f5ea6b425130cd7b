// Text with FreeType: Liberation fonts stand in for the old platform's fonts
// with the same metrics. Glyphs are drawn without smoothing, so text is exact
// pixels of one colour on any surface format.
#include "GdiObjects.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace kv {

namespace {

// Measures and draws single-line text for the GDI painter. A GdiFont is mapped to a font file,
// then to a cached SizedFace holding the FreeType face and its pixel metrics; TextExtent,
// TextMetrics and RenderText all start from that lookup and return false when it fails. Glyphs are
// loaded one character at a time into the face's single glyph slot, so each load overwrites the
// one before. That slot and the cache are shared, which is why callers hold GdiLock.
struct SizedFace {
    FT_Face face = nullptr;
    int ppem = 0;
    int ascent = 0;
    int descent = 0;
};

FT_Library Library()
{
    // Initialised once, on first use. A failed start stays null for the whole run, and Face then
    // answers null for every font.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) l = nullptr;
        return l;
    }();
    return library;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FontFile(const GdiFont* font)
{
    std::string face;
    // The cast matters: tolower is undefined for negative values, which a plain char above 0x7F
    // can be.
    for (char c : font->face) face += char(std::tolower(static_cast<unsigned char>(c)));
    std::string family = "LiberationSans";
    // Matches anywhere in the name, but "serif" below counts only at the start, so "MS Sans Serif"
    // stays with the sans family.
    if (face.find("courier") != std::string::npos || face.find("mono") != std::string::npos) family = "LiberationMono";
    else if (face.find("times") != std::string::npos || face.find("serif") == 0) family = "LiberationSerif";
    const bool bold = font->weight >= FW_SEMIBOLD;
    std::string style = bold ? (font->italic ? "BoldItalic" : "Bold") : (font->italic ? "Italic" : "Regular");
    std::string name = family + "-" + style + ".ttf";
    std::vector<std::string> dirs;
    // Searched before the system directories, so a file found here wins; an empty variable is
    // ignored.
    if (const char* env = std::getenv("KOLVANE_FONT_DIR"); env && *env) dirs.push_back(env);
    dirs.push_back("/usr/share/fonts/truetype/liberation");
    dirs.push_back("/usr/share/fonts/truetype/liberation2");
    for (const std::string& dir : dirs)
        if (FileExists(dir + "/" + name)) return dir + "/" + name;
    return {};
}

// Faces by file and pixel size; never freed (a few fonts per program).
SizedFace* Face(const GdiFont* font)
{
    // Map nodes do not move on insertion, so pointers handed out earlier stay valid as more fonts
    // are added.
    static std::map<std::pair<std::string, int>, SizedFace> faces;
    if (!font || !Library()) return nullptr;
    std::string file = FontFile(font);
    if (file.empty()) return nullptr;

    // Pixel size from the requested height: below 0 the character height
    // (em), above 0 the cell height (ascent + descent).
    FT_Face probe = nullptr;
    // Keyed by the requested height, not the resulting pixel size: heights -18 and 20 can share a
    // pixel size yet differ in ascent and descent.
    auto key = std::make_pair(file, font->height);
    auto it = faces.find(key);
    if (it != faces.end()) return it->second.face ? &it->second : nullptr;
    // The entry is created before the file is opened, so a failure below leaves a null face behind
    // and later calls return null without trying again.
    SizedFace& sized = faces[key];
    if (FT_New_Face(Library(), file.c_str(), 0, &probe) != 0) return nullptr;
    int upem = probe->units_per_EM > 0 ? probe->units_per_EM : 2048;
    // FreeType's descender is negative below the baseline, while the OS/2 value that may replace
    // it is positive, hence the sign change.
    int winAscent = probe->ascender, winDescent = -probe->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(probe, FT_SFNT_OS2)); os2 && os2->usWinAscent) {
        winAscent = os2->usWinAscent;
        winDescent = os2->usWinDescent;
    }
    int ppem;
    if (font->height < 0) {
        ppem = -font->height;
    } else {
        int cell = winAscent + winDescent;
        // Rounded to nearest. With ascent 1854, descent 434 and 2048 units per em, height 20 gives
        // (40960 + 1144) / 2288 = 18.
        ppem = int((int64_t(font->height) * upem + cell / 2) / std::max(cell, 1));
    }
    ppem = std::clamp(ppem, 1, 1000);
    if (FT_Set_Pixel_Sizes(probe, 0, FT_UInt(ppem)) != 0) {
        FT_Done_Face(probe);
        return nullptr;
    }
    sized.face = probe;
    sized.ppem = ppem;
    if (font->height > 0) {
        // The cell is exactly the height asked for.
        const int cell = std::max(winAscent + winDescent, 1);
        sized.ascent = int((int64_t(winAscent) * font->height + cell / 2) / cell);
        // Taken as the remainder so that rounding cannot change the sum: in the same example
        // ascent is 16 and descent 4.
        sized.descent = font->height - sized.ascent;
    } else {
        sized.ascent = int((int64_t(winAscent) * ppem + upem / 2) / upem);
        sized.descent = int((int64_t(winDescent) * ppem + upem / 2) / upem);
    }
    return &sized;
}

// The program's text is Windows-1252.
FT_ULong CharCode(unsigned char c)
{
    // Only 0x80 to 0x9F differ from Unicode, so 0x93 reads entry 19, 0x201C. Codes that
    // Windows-1252 leaves unassigned map to themselves.
    static const uint16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return (c >= 0x80 && c < 0xA0) ? high[c - 0x80] : c;
}

bool LoadGlyph(SizedFace* f, unsigned char c, bool render)
{
    // The monochrome target is set even when only measuring, so that advances are hinted the same
    // way as in drawing and TextExtent agrees with RenderText.
    FT_Int32 flags = FT_LOAD_TARGET_MONO | (render ? (FT_LOAD_RENDER | FT_LOAD_MONOCHROME) : 0);
    return FT_Load_Char(f->face, CharCode(c), flags) == 0;
}

} // namespace

bool TextExtent(const GdiFont* font, const char* text, int count, SIZE* size)
{
    SizedFace* f = Face(font);
    if (!f) return false;
    int64_t width = 0;
    // Advances are in 1/64 pixel. A glyph that fails to load adds no width, just as RenderText
    // skips it without moving the pen.
    for (int i = 0; i < count; ++i)
        if (LoadGlyph(f, static_cast<unsigned char>(text[i]), false)) width += f->face->glyph->advance.x >> 6;
    size->cx = LONG(std::min<int64_t>(width, 0x7FFFFFFF));
    size->cy = f->ascent + f->descent;
    return true;
}

bool TextMetrics(const GdiFont* font, TEXTMETRICA* tm)
{
    SizedFace* f = Face(font);
    if (!f) return false;
    *tm = {};
    tm->tmAscent = f->ascent;
    tm->tmDescent = f->descent;
    tm->tmHeight = f->ascent + f->descent;
    tm->tmInternalLeading = tm->tmHeight - f->ppem;
    SIZE x = {0, 0};
    TextExtent(font, "x", 1, &x);
    tm->tmAveCharWidth = x.cx;
    // Rounded up to whole pixels: 1000/64 becomes 16.
    tm->tmMaxCharWidth = LONG((f->face->size->metrics.max_advance + 63) >> 6);
    tm->tmWeight = font->weight;
    tm->tmItalic = font->italic ? 1 : 0;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    return true;
}

bool RenderText(const PixelView& v, const GdiFont* font, int x, int y, const char* text, int count, DWORD pixel,
                const RECT* clip)
{
    SizedFace* f = Face(font);
    if (!f) return false;
    // The clip can only shrink the view's bounds; right and bottom are exclusive. If the two do
    // not overlap, no pixel passes the tests below.
    int64_t left = 0, top = 0, right = v.width, bottom = v.height;
    if (clip) {
        left = std::max<int64_t>(left, clip->left);
        top = std::max<int64_t>(top, clip->top);
        right = std::min<int64_t>(right, clip->right);
        bottom = std::min<int64_t>(bottom, clip->bottom);
    }
    int64_t penX = x;
    // y is the top of the text cell, not the baseline: y 10 with ascent 16 puts the baseline at
    // 26.
    const int64_t baseline = int64_t(y) + f->ascent;
    for (int i = 0; i < count; ++i) {
        if (!LoadGlyph(f, static_cast<unsigned char>(text[i]), true)) continue;
        FT_GlyphSlot g = f->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (unsigned row = 0; row < bm.rows; ++row) {
                int64_t py = baseline - g->bitmap_top + row;
                if (py < top || py >= bottom) continue;
                // The pitch is signed, so the row is made signed too before multiplying.
                const unsigned char* bits = bm.buffer + ptrdiff_t(row) * bm.pitch;
                BYTE* out = v.Row(int(py));
                for (unsigned col = 0; col < bm.width; ++col) {
                    // One bit per pixel, highest bit first: column 10 is mask 0x20 of byte 1.
                    // Clear bits leave the background alone.
                    if (!(bits[col >> 3] & (0x80 >> (col & 7)))) continue;
                    int64_t px = penX + g->bitmap_left + col;
                    if (px < left || px >= right) continue;
                    WritePixel(out, int(px), v.layout.bitCount, pixel);
                }
            }
        }
        penX += g->advance.x >> 6;
    }
    return true;
}

} // namespace kv
