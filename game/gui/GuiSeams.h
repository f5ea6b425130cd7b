// Services of other parts of the game that the toolkit uses before their owners exist: the
// grow helper of surface arrays of the set-up
// screens, and the game's model loader. Each is the smallest form the toolkit needs; the owners
// replace them.
#pragma once

#include "surface.h"

class C3DModel;

// The mouse-drag detector of the player input (CSelectionBox).
#include "input/SelectionBox.h"

// A new array of count + n empty surfaces with the old ones copied to its start; the old array
// is freed and the count grows by n.
CSysMemSurface* GrowSurfaceArray(CSysMemSurface* pArray, int* pCount, int n);

// Loads a model file from the models library (setting "ReadFromLibrary") or the models folder;
// non-zero when loaded. A model that cannot be loaded asks "Could not load model: %s" with OK
// (the caller goes on without it) and Cancel (the program ends with exit code 1).
int LoadGameModel(C3DModel* pModel, const char* pszFileName);
