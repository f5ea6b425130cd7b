/*
 * Defines the right-drag flag and last mouse position, initially false and (0, 0).
 */
#include "landscape/CameraInput.h"

bool g_bRightDrag = false;
MousePoint g_ptLastMouse = {0, 0};
