// The muzzles of a weapon: named points of its carrier's model.
#pragma once

class CWeapon;
class C3DObject;

// Fills the weapon's muzzle positions and count from the carrier model's points "muzzle",
// "muzzle1" to "muzzle3", "missile", "r1" to "r10", tried in that order; the last one
// found sets the count. Without any of them muzzle 0 is the model's origin and the count
// stays as it was.
void FindMuzzlePoints(CWeapon* pWeapon, const C3DObject* pCarrier);
