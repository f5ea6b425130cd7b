/*
 * Converts colours between red, green and blue channels and hue, saturation and value, so that a
 * caller can change one property and convert back. Greys survive the round trip: their hue of -1
 * is not read, because the way back tests for zero saturation first.
 */
#include "effects/HsvColour.h"

#include <algorithm>
#include <cmath>

void RgbToHsv(float afOut[3], float r, float g, float b)
{
    const float fMax = std::max(r, std::max(g, b)), fMin = std::min(r, std::min(g, b));
    const float fDelta = fMax - fMin;
    afOut[2] = fMax;
    afOut[1] = fMax > 0.0f ? fDelta / fMax : 0.0f;
    if (afOut[1] == 0.0f) {
        afOut[0] = -1.0f;
        return;
    }
    float h;
    // The largest channel picks the third of the colour circle. Red 1, green 0, blue 0.5 gives
    // -0.5, so -30 degrees, wrapped to 330.
    if (r == fMax)
        h = (g - b) / fDelta;
    else if (g == fMax)
        h = 2.0f + (b - r) / fDelta;
    else
        h = 4.0f + (r - g) / fDelta;
    h *= 60.0f;
    if (h < 0.0f)
        h += 360.0f;
    afOut[0] = h;
}

void HsvToRgb(float afOut[3], float fHue, float fSaturation, float fValue)
{
    if (fSaturation == 0.0f) {
        afOut[0] = afOut[1] = afOut[2] = fValue;
        return;
    }
    // 360 is 0; a hue outside 0..360 falls in no sextant and gives black.
    if (fHue == 360.0f)
        fHue = 0.0f;
    const float h = fHue / 60.0f;
    const float fSextant = std::floor(h);
    const float f = h - fSextant;
    // Written as a negation so that a NaN hue also ends up black.
    if (!(fSextant >= 0.0f && fSextant <= 5.0f)) {
        afOut[0] = afOut[1] = afOut[2] = 0.0f;
        return;
    }
    const int i = static_cast<int>(fSextant);
    // Hue 90 at full saturation and value has i 1 and f 0.5, so q is 0.5 and the result (0.5, 1,
    // 0).
    const float p = fValue * (1.0f - fSaturation);
    const float q = fValue * (1.0f - fSaturation * f);
    const float t = fValue * (1.0f - fSaturation * (1.0f - f));
    const float rgb[6][3] = {{fValue, t, p}, {q, fValue, p}, {p, fValue, t},
                             {p, q, fValue}, {t, p, fValue}, {fValue, p, q}};
    afOut[0] = rgb[i][0];
    afOut[1] = rgb[i][1];
    afOut[2] = rgb[i][2];
}
