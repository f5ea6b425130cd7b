// The front end's menu fonts: six slots of bitmap fonts, of which 2 ("FntMM", normal menu
// text), 3 ("FntMMH", highlighted menu text), 4 ("Font15", smaller text) and 5 ("Font25",
// large titles) are loaded; 0 and 1 stay empty. Controls take their own references, so a
// control keeps its font after FreeMenuFonts.
#pragma once

class CBitmapFont;

constexpr int kMenuFontCount = 6;

// Loads the fonts unless slot 2 is already loaded; a font that cannot be loaded leaves its
// slot empty (drawing with an empty slot draws nothing).
void LoadMenuFonts();
// The font of a slot, or null (also for an index outside 0..5).
CBitmapFont* GetMenuFont(int nIndex);
// Lets go of every slot.
void FreeMenuFonts();
