// Colours as hue, saturation and value, for the effects whose colours wander.
#pragma once

// out = {hue in degrees 0..360 (-1 when the saturation is 0), saturation (max - min) / max,
// value max} of the channels r, g, b (0..1). Black has saturation 0.
void RgbToHsv(float afOut[3], float r, float g, float b);
// out = {r, g, b} of the hue (degrees; 360 counts as 0), saturation and value; saturation 0
// gives grey of the value. The sextant is floor(hue / 60); a hue outside 0..360 gives black.
void HsvToRgb(float afOut[3], float fHue, float fSaturation, float fValue);
