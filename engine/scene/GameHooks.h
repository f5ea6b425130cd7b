// The engine's calls up into the game, as the program has installed them: the error and
// question boxes, the model readers' assertion report, the render's effects pass, the main
// window's client area and the keyboard's handler of the keys no window takes. The program
// checks them once it has installed them, so that a missing one stops the start instead of
// switching a feature off.
#pragma once

#include "3derr.h"
#include "ModelData.h"

ErrorMessageBoxFn GetErrorMessageBox();
ModelAssertionHook GetModelAssertionHook();

// The name of the first hook the game has not installed, or null when all are there.
const char* MissingGameHook();
