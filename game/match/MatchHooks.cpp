#include "MatchHooks.h"

#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Slices.h"
#include "MapSquares.h"
#include "landscape/CameraController.h"
#include "landscape/LandscapeScene.h"
#include "objects/GameObject.h"
#include "shell/ShellSeams.h"

#include "3dmath.h"

namespace {
// Where a game object's sounds play: its world position.
bool GetObjectPositionHook(uint16_t oi, Vec3* pPosition)
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || !pPosition) return false;
    *pPosition = *pObject->GetWorldPosition();
    return true;
}

int RunSimulationHook() { return RunSimulation() ? 1 : 0; }
DWORD GameTimeHook() { return DWORD(g_dwGameTime); }
int32_t SliceHook() { return g_nAISlice; }
} // namespace

void InstallMatchHooks()
{
    MatchHooks& m = g_ShellSeams.match;
    m.pfnRunSimulation = RunSimulationHook;
    m.pfnGameTime = GameTimeHook;
    m.pfnSlice = SliceHook;
    m.pfnGetObjectPosition = GetObjectPositionHook;
    // The level's scene gives the world rectangle that the grid and the map squares cover.
    g_LandscapeSceneHooks.pfnInitMapSquares = InitMapSquares;
    InstallMatchStartHooks();
}
