#include "MatchHooks.h"

#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Slices.h"
#include "MapSquares.h"
#include "landscape/CameraController.h"
#include "landscape/LandscapeScene.h"
#include "objects/GameObject.h"

#include "3dmath.h"

void InstallMatchHooks()
{
    // The level's scene gives the world rectangle that the grid and the map squares cover.
    g_LandscapeSceneHooks.pfnInitMapSquares = InitMapSquares;
}
