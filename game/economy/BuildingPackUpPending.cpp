// Packing up and turning a building until their own code arrives: nothing packs up, a
// turn ends at once where it began. This file goes when PackUp.cpp and
// BuildingRotation.cpp define these members.
#include "economy/Building.h"

#include "Spline.h"
#include "economy/EconomySeams.h"

void CBuilding::StartPackUp() {}

void CBuilding::TransferToTruck(ConstructionTruck*) {}

void CBuilding::StartRotation(const CEuler*) {}

void CBuilding::StopRotation()
{
    if (m_pRotationMarker && g_EconomyHooks.pfnDeleteRotationMarker)
        g_EconomyHooks.pfnDeleteRotationMarker(m_pRotationMarker);
    m_pRotationMarker = nullptr;
    delete m_pRotationSpline;
    m_pRotationSpline = nullptr;
}

int CBuilding::PackUpStep() { return 1; }

int CBuilding::RotationStep()
{
    m_nRotationState = 1;
    return 0;
}
