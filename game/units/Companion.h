// The vehicle a new building brings along when a construction truck raised it: an
// extractor its resource transporter, an oil refinery its fuel transporter, a tunnel
// entrance its burrower. The object factory's BirthStructure births it at once at the
// building (same owner, position and rotation, the owner's next free id; skipped when the
// owner has no free id or no unit record of the kind); this half lets it out through the
// building's door.
#pragma once

#include <cstdint>

class CGameObject;

// The building's door takes the new vehicle in and lets it out again (LetUnitIn, then
// ReleaseUnit). Nothing for an object without a door or an id that names nothing.
void BirthCompanionAtDoor(CGameObject* pBuilding, uint16_t oiCompanion);
