// The airborne test of a camera's tracked units.
#include "setup/TrackedAirborne.h"

#include "objects/GameObject.h"
#include "units/Aircraft.h"

#include <cstdint>

bool IsAnyTrackedUnitAirborne(const std::list<int>& trackedUnits)
{
    for (const int nEntry : trackedUnits) {
        // Going through unsigned keeps the mask well defined for negative entries: -1 becomes
        // 0xFFFF and is skipped, while 0x00020005 becomes index 5.
        const uint16_t oi = uint16_t(uint32_t(nEntry) & 0xFFFFu);
        if (oi == 0xFFFF) continue;
        CGameObject* pObject = GetGameObject(oi);
        if (!pObject) continue;
        if (!(pObject->Type & 0x10000u) || !(pObject->Type & 0x200u)) continue;
        const CAircraft* pAircraft = AsAircraft(pObject);
        // The type bits alone do not prove an aircraft, so the result of AsAircraft is tested
        // before its flight state is read.
        if (pAircraft && (pAircraft->m_PlaneState & PLANE_AIRBORNE)) return true;
    }
    return false;
}
