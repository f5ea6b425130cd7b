// Colours as hue, saturation and value.
#include "effects/HsvColour.h"

#include <gtest/gtest.h>

TEST(HsvColour, RgbToHsvTable)
{
    const struct {
        float r, g, b;
        float h, s, v;
    } cases[] = {
        {0.35f, 0.35f, 0.25f, 60.0f, 0.2857143f, 0.35f},  // the look-at marker's base colour
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 120, 1, 1},
        {0, 0, 1, 240, 1, 1},
        {1, 0, 0.5f, 330, 1, 1},  // a negative hue wraps to 0..360
        {0.5f, 0.5f, 0.5f, -1, 0, 0.5f},  // grey: no hue
        {0, 0, 0, -1, 0, 0},              // black: no division by zero
    };
    for (const auto& c : cases) {
        float hsv[3];
        RgbToHsv(hsv, c.r, c.g, c.b);
        EXPECT_NEAR(hsv[0], c.h, 1e-4f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(hsv[1], c.s, 1e-6f);
        EXPECT_NEAR(hsv[2], c.v, 1e-6f);
    }
}

TEST(HsvColour, HsvToRgbTable)
{
    const struct {
        float h, s, v;
        float r, g, b;
    } cases[] = {
        {60.0f, 0.2857143f, 0.35f, 0.35f, 0.35f, 0.25f},
        {0, 1, 1, 1, 0, 0},
        {360, 1, 1, 1, 0, 0},  // 360 counts as 0
        {90, 1, 1, 0.5f, 1, 0},
        {180, 0.5f, 0.8f, 0.4f, 0.8f, 0.8f},
        {270, 1, 1, 0.5f, 0, 1},
        {330, 1, 1, 1, 0, 0.5f},
        {-1, 0, 0.3f, 0.3f, 0.3f, 0.3f},  // saturation 0: grey whatever the hue
        {-30, 1, 1, 0, 0, 0},             // below 0: no sextant, black
        {-1, 0.5f, 1, 0, 0, 0},           // the hue of grey with a saturation: black
        {400, 1, 1, 0, 0, 0},             // above 360: no sextant, black
    };
    for (const auto& c : cases) {
        float rgb[3];
        HsvToRgb(rgb, c.h, c.s, c.v);
        EXPECT_NEAR(rgb[0], c.r, 1e-5f) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(rgb[1], c.g, 1e-5f) << c.h << " " << c.s << " " << c.v;
        EXPECT_NEAR(rgb[2], c.b, 1e-5f) << c.h << " " << c.s << " " << c.v;
    }
}
