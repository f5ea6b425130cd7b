#include "MenuFonts.h"

#include "BitmapFont.h"

namespace {

constexpr int kMenuFontSlots = 6;
CBitmapFont* g_apMenuFonts[kMenuFontSlots] = {};
// The extra reference of the highlight font, kept so that it stays reachable; a later load
// hands the previous one back.
CBitmapFont* g_pHeldHighlightFont = nullptr;

} // namespace

void LoadMenuFonts()
{
    if (g_apMenuFonts[2])
        return;
    for (CBitmapFont*& p : g_apMenuFonts)
        p = nullptr;
    g_apMenuFonts[2] = LoadBitmapFont("FntMM");
    g_apMenuFonts[3] = LoadBitmapFont("FntMMH");
    if (g_apMenuFonts[3]) {
        AddRefBitmapFont(g_apMenuFonts[3]);
        ReleaseBitmapFont(g_pHeldHighlightFont);
        g_pHeldHighlightFont = g_apMenuFonts[3];
    }
    g_apMenuFonts[4] = LoadBitmapFont("Font15");
    g_apMenuFonts[5] = LoadBitmapFont("Font25");
}

CBitmapFont* GetMenuFont(int nIndex)
{
    return nIndex >= 0 && nIndex < kMenuFontSlots ? g_apMenuFonts[nIndex] : nullptr;
}

void FreeMenuFonts()
{
    for (CBitmapFont*& p : g_apMenuFonts) {
        ReleaseBitmapFont(p);
        p = nullptr;
    }
}
