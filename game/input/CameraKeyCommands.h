// The key commands of the camera and the sticky unit icons: the mouse camera modes (48, 49),
// look-at (50), the sticky-icon set against the selection (51-56), tracking and chase (57,
// 58) and the eight stored views (recall 59-66, store 67-74).
#pragma once

// Runs the command of key action nAction for a key event (pressed, released; Shift held);
// false for an action that is not one of these. The mode keys take both edges, the stored
// views run on both, the others on the press only.
bool RunCameraKeyCommand(int nAction, bool bPressed, bool bReleased, bool bShift);
