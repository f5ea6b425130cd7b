// Services the initial-units choice needs from parts of the game that come later: the
// capacities of the economy and the match camera of the in-game interface. An empty hook
// gives the plain answer noted beside it.
#pragma once

struct UnitSpec;

struct InitialUnitsHooks {
    // The ammunition a new vehicle of the kind needs. Empty: 200 per weapon for kinds that are
    // not designed, the fixed figures of the repair and supply kinds, 0 for other designs.
    int (*pfnSpecAmmoCapacity)(const UnitSpec* pSpec) = nullptr;
    // The fuel a vehicle of the kind holds. Empty: 50 for kinds that are not designed, the
    // record's fuel capacity for designs.
    int (*pfnSpecFuelCapacity)(const UnitSpec* pSpec) = nullptr;
    // Gives the match camera and view their match settings once the local units stand.
    // Empty: nothing.
    void (*pfnSetupMatchCamera)() = nullptr;
};

extern InitialUnitsHooks g_InitialUnitsHooks;
