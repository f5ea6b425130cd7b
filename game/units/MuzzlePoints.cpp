/*
 * Looks up a fixed table of point names in a carrier's model and copies the points it finds into
 * the weapon's muzzle slots, where a later name overwrites an earlier one.
 */
#include "units/MuzzlePoints.h"

#include "3DObject.h"
#include "Model.h"
#include "objects/Weapon.h"

namespace {

// The names in the order they are tried, with the slot each writes (the count becomes
// slot + 1).
struct MuzzleName {
    const char* pszName;
    int nSlot;
};
constexpr MuzzleName kMuzzleNames[] = {
    {"muzzle", 0}, {"muzzle1", 0}, {"muzzle2", 1}, {"muzzle3", 2}, {"missile", 0},
    {"r1", 0},     {"r2", 1},      {"r3", 2},      {"r4", 3},      {"r5", 4},
    {"r6", 5},     {"r7", 6},      {"r8", 7},      {"r9", 8},      {"r10", 9},
};

} // namespace

void FindMuzzlePoints(CWeapon* pWeapon, const C3DObject* pCarrier)
{
    if (!pWeapon)
        return;
    const C3DModel* pModel = pCarrier ? pCarrier->pModel : nullptr;
    bool bFound = false;
    if (pModel) {
        for (const MuzzleName& name : kMuzzleNames) {
            Vec3 v;
            if (!pModel->FindPoint(name.pszName, &v))
                continue;
            pWeapon->m_avMuzzle[name.nSlot] = v;
            // With "muzzle3" and "missile" both present the count goes to 3 and then back to 1, so
            // table order matters.
            pWeapon->m_nMuzzles = uint16_t(name.nSlot + 1);
            bFound = true;
        }
    }
    if (!bFound)
        pWeapon->m_avMuzzle[0] = Vec3(0.0f, 0.0f, 0.0f);
}
