// Buildings and infantry bought from the production panels. Infantry is paid and delivered at
// once (command 81); a building is remembered by the building panel until the player has
// placed it with the placement tool, which then calls BuyPlacedBuilding (command 121).
#pragma once

#include "3dmath.h"

#include <cstdint>

class C3DModel;
struct UnitSpec;

// The placement tool confirmed where the remembered building stands: position (x, y, z) and
// rotation (three angles and the order code of the angles). Sends command 121 with the price
// remembered at the purchase; nothing when no building purchase waits.
void BuyPlacedBuilding(const Vec3& vPosition, const Vec3& vAngles, uint32_t dwOrder);

// What the building panel asks of the placement tool (the tool's own source defines these):
// open the tool for an object (0xFFFF for a purchase) with the model of the building kind and
// the placer flag (set for a purchase: the confirmed spot goes to BuyPlacedBuilding), and
// whether a placement tool is open (no building is bought while one is).
void OpenPlacementTool(uint16_t oi, C3DModel* pModel, bool bPlacer);
bool IsPlacementToolOpen();

// The model a building kind is placed with: its own, or for a turret the model of its part
// record; null without a kind.
C3DModel* GetPlacedBuildingModel(const UnitSpec* pSpec);
