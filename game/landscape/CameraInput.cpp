#include "landscape/CameraInput.h"

bool g_bAltDown = false;
bool g_bCtrlDown = false;
bool g_bRightDrag = false;
MousePoint g_ptLastMouse = {0, 0};
