// The frame's hold on the main camera (g_Cameras[0]), for code that needs no more of the
// camera than this: the lock its per-frame update and shake run under, the switch that
// makes its next update rebuild the camera matrix, and the mark that redraws its view.
#pragma once

#include <mutex>

std::recursive_mutex& MainCameraLock();
void SetCameraFrame();
void MarkMainCameraChanged();
