// The door's services of the movement code and of the buildings: a unit walked by its
// navigator, the planner's part in the object grid, and whether the building works.
#pragma once

// Puts them into the door's hooks (g_DoorHooks).
void InstallDoorMovementHooks();
