// The main view of a match: the level's scene over the whole screen, drawn through the main
// engine camera, which the match's terrain camera drives. The level load, the level viewer
// and every match of the program, the runner and a replay set it up the same way.
#pragma once

#include "3dmath.h"

#include "win/windows.h"

class CLandscapeFile;

// The level's lights and fog (ambient and master light colours, the light's direction, the
// near fog set for the software device, the far one, its distances half as far again, for a
// hardware device; the background takes the fog's colour). Returns the far distance of the
// view's projection.
float ApplyLevelLighting(const CLandscapeFile& level);

// The main viewport over the whole screen: the main engine camera, its projection up to the
// far distance, the landscape scene as its root; the cameras' height field is sampled from the
// landscape. Nothing without a landscape scene.
void SetUpMainView(float fFar);

// The match's camera at the start: this high over the ground, looking this steeply down
// (radians) at the base.
constexpr float kStartCameraHeight = 150.0f;
constexpr float kStartCameraPitch = 0.7f;

// The game camera drives the main view from now on: its modes reset, it stands at the height
// and pitch between vFocus (the ground point it looks at, a player's start) and the
// landscape's centre, looking out at the focus.
void StartGameCamera(const Vec3& vFocus, float fHeight = kStartCameraHeight, float fPitch = kStartCameraPitch);

// The main view shows nothing any more and the game camera stops driving it; the terrain
// camera's follow and look-at modes and its tracked units go, its height field with it; the
// fog is switched off and the background is black again, as the screens outside a match have
// them.
void ReleaseMainView();

class CCamera;
// The engine camera that renders the main view.
CCamera& MainEngineCamera();

// The frame's camera step: with the game camera driving the view, updates the camera
// controller at dwNow (milliseconds) and copies the terrain camera's view matrix to the main
// engine camera; false (nothing done) otherwise.
bool UpdateGameCamera(DWORD dwNow);
// The frame's tracked-unit steps: units that no longer exist leave the main camera's list;
// the markers of the rest are drawn (a failing drawing empties the list).
void PruneTrackedUnits();
void DrawTrackedUnitMarkers();
// The frame draws the selection preview only while the camera controller is not in mode 1
// and neither Ctrl key is down.
bool SelectionPreviewAllowed();
