#include "InputSeams.h"

// Asked by the shell, the front end and the toolkit.

void CreateCameraController() {}
void DestroySelectionBox() {}
void OnViewMouse(uint32_t, int, int) {}
void EnterRecordedView() {}
void JumpCameraToPlacement() {}
bool IsAltPending() { return false; }
bool GetSelectionBox(RECT*, bool*) { return false; }
bool IsSelectionRightDrag() { return false; }
void PickObjectsInBox(const RECT*, std::vector<uint16_t>*) {}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
