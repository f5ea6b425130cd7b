// The rotation type of the whole program lives in the engine (engine/core/Euler.h); the
// shell's code reaches it under this name too. The angle brackets skip this folder.
#pragma once

#include <Euler.h>
