// The look-at marker: a small ball at the main camera's look-at point whose colour
// shimmers slowly over its surface, drawn by the match frame while the camera orbits a
// point or the player drags the camera with the right button.
#pragma once

#include "win/windows.h"

#include <cstdint>

// One term of a colour wave: amplitude, angular frequency (radians per second), phase.
struct MarkerWaveTerm {
    float fAmplitude;
    float fFrequency;
    float fPhase;
};

// The colour 0x00RRGGBB of a vertex whose hue, saturation and value swing by the given
// lists of wave terms, at game time dwTime (milliseconds).
uint32_t LookAtMarkerColour(const MarkerWaveTerm* pHue, const MarkerWaveTerm* pSaturation,
                            const MarkerWaveTerm* pValue, int nTerms, DWORD dwTime);
// True when the frame draws the marker: the controller's marker option is on and the main
// camera is in look-at mode or a right-button camera drag is in progress.
bool LookAtMarkerWanted();
// Draws the marker (the ball and its waves are built on the first call).
void DrawLookAtMarker();
// Frees the ball and its waves; the next call builds new ones.
void FreeLookAtMarker();
