#include "MenuFonts.h"

#include "BitmapFont.h"

namespace {

CBitmapFont* g_apMenuFonts[kMenuFontCount] = {};

} // namespace

void LoadMenuFonts()
{
    if (g_apMenuFonts[2])
        return;
    // Slot 2 can be empty after a failed load while the others hold fonts: let go of them
    // before loading again.
    FreeMenuFonts();
    g_apMenuFonts[2] = LoadBitmapFont("FntMM");
    g_apMenuFonts[3] = LoadBitmapFont("FntMMH");
    g_apMenuFonts[4] = LoadBitmapFont("Font15");
    g_apMenuFonts[5] = LoadBitmapFont("Font25");
}

CBitmapFont* GetMenuFont(int nIndex)
{
    return (nIndex >= 0 && nIndex < kMenuFontCount) ? g_apMenuFonts[nIndex] : nullptr;
}

void FreeMenuFonts()
{
    for (CBitmapFont*& pFont : g_apMenuFonts) {
        ReleaseBitmapFont(pFont);
        pFont = nullptr;
    }
}
