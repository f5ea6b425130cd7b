// What the initial-units choice needs from the in-game interface, which comes later. An empty
// hook gives the plain answer noted beside it.
#pragma once

struct InitialUnitsHooks {
    // Gives the match camera and view their match settings once the local units stand.
    // Empty: nothing.
    void (*pfnSetupMatchCamera)() = nullptr;
};

extern InitialUnitsHooks g_InitialUnitsHooks;
