// The front end's six menu font slots: 2 "FntMM" (normal menu text), 3 "FntMMH" (highlighted),
// 4 "Font15" (smaller text) and 5 "Font25" (large titles); slots 0 and 1 stay empty.
#pragma once

class CBitmapFont;

// Loads the four fonts unless slot 2 is already set; a font that cannot be loaded leaves its
// slot empty. "FntMMH" is held with one reference more, so one FreeMenuFonts leaves it loaded.
void LoadMenuFonts();
// The font of a slot (0..5), or null.
CBitmapFont* GetMenuFont(int nIndex);
// Drops one reference of each slot and empties it.
void FreeMenuFonts();
