// The drawing parts the picture makers share: the house colours, the menus' backdrop, text
// drawn with the title font, and the backdrops of screens with controls of their own.
#pragma once

#include "Canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>
#include <vector>

namespace picmake {

// The house colours: deep navy panels, brass edges, pale text.
inline const uint32_t NAVY = Rgb(20, 30, 52);
inline const uint32_t NAVY_LIGHT = Rgb(52, 72, 108);
inline const uint32_t NAVY_DARK = Rgb(8, 12, 24);
inline const uint32_t BRASS = Rgb(206, 172, 96);
inline const uint32_t BRASS_DARK = Rgb(120, 92, 40);
inline const uint32_t PALE = Rgb(232, 232, 236);

// The backdrop is stretched over the 640 x 480 screen: these turn screen pixels into its texels.
constexpr float BACKDROP_X = 512.0f / 640.0f, BACKDROP_Y = 320.0f / 480.0f;

// A menu's backdrop of that size: a tinted gradient with a survey grid and contour lines.
Canvas Backdrop(uint32_t tint, int seed, int width, int height);

enum class Align { Left, Centre, Right };
int TextWidth(FT_Face face, const std::string& text, int pixels);
// A line of text at x (its left end, middle or right end) centred on cy.
void DrawTextAt(Canvas& c, FT_Face face, const std::string& text, int pixels, int x, int cy, uint32_t colour, Align align);
// Text with a dark shadow below and to the right.
void DrawShadowedText(Canvas& c, FT_Face face, const std::string& text, int pixels, int x, int cy, uint32_t colour,
                      Align align = Align::Centre);
// Text for a picture the screen shows stretched by (1 / sx, 1 / sy), centred on (cx, cy).
void DrawStretchedText(Canvas& c, FT_Face face, const std::string& text, int pixels, int cx, int cy, float sx, float sy,
                       uint32_t colour);

// A rectangle of the 640 x 480 screen.
struct ScreenRect {
    int left, top, right, bottom;
};
// A darker panel of the backdrop behind a screen's controls.
void DrawBackdropPanel(Canvas& c, ScreenRect r);
// A plate of the house style: a navy gradient with a brass rule at its foot.
void DrawPlate(Canvas& c, int x0, int y0, int w, int h, uint32_t tint);
// The backdrop of a screen with controls of its own (see ScreenAtlas): the backdrop with its
// panels, the title below it (at the plate's left where the screen's pages show titles of
// their own at its right).
Canvas ScreenBackground(FT_Face face, uint32_t tint, int seed, const char* title, const std::vector<ScreenRect>& panels,
                        Align titleAlign = Align::Centre);

} // namespace picmake
