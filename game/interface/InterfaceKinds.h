// The kinds of objects the in-game interface tells apart: type codes and the type and state
// bits its panels, selections and orders look at.
#pragma once

#include "gui/DDWindow.h"
#include "objects/GameObject.h"

#include <cstdint>
#include <cstring>

namespace ui {

constexpr uint32_t kStateInTunnel = 0x10000;
constexpr uint32_t kStateBusyMask = 0x30000000;  // moving or stopped with a task kept
constexpr uint32_t kStateDead = 0x40000000;

constexpr uint32_t kTypeCarrierBit = 0x1000;
constexpr uint32_t kTypeTruck = 0x202;
constexpr uint32_t kTypeTransporterA = 0x201;
constexpr uint32_t kTypeTransporterB = 0x204;
constexpr uint32_t kTypeRepairVehicle = 0x203;
constexpr uint32_t kTypeMineLayer = 0x205;
constexpr uint32_t kTypeSupplyShip = 0x80201;
constexpr uint32_t kTypeStockYard = 0x60107;
constexpr uint32_t kTypeShipYard = 0x60104;
constexpr uint32_t kTypeVehicleFactory = 0x60102;
constexpr uint32_t kTypeAirfield = 0x60103;
constexpr uint32_t kTypeAmmunitionFactory = 0x60106;
constexpr uint32_t kTypeTunnelEntrance = 0x200101;
constexpr uint32_t kTypeEntryDoor = 0x200102;
constexpr uint32_t kTypeDeployable = 0x801;
constexpr uint32_t kTypeGroundTransport = 0x1A01;
constexpr uint32_t kTypeTransportAircraft = 0x19A01;
constexpr uint32_t kTypeCarrierAir = 0x19A02;
constexpr uint32_t kTypeCarrierSea = 0x81A01;

inline bool IsProjectile(uint32_t dwType) { return HasType(dwType, TYPE_UNCOUNTED); }
inline bool IsLandMine(uint32_t dwType) { return HasType(dwType, TYPE_LANDMINE); }
// Refused by every selection: projectiles and land mines.
inline bool RefusesSelection(uint32_t dwType) { return IsProjectile(dwType) || IsLandMine(dwType); }
inline bool IsFactoryKind(uint32_t dwType)
{
    return dwType == kTypeVehicleFactory || dwType == kTypeAirfield || dwType == kTypeShipYard;
}
inline bool IsInfantry(uint32_t dwType) { return dwType >= 0xCA01 && dwType <= 0xCA06; }
inline bool IsWorker(uint32_t dwType) { return HasType(dwType, TYPE_WORKER); }
inline bool IsShip(uint32_t dwType) { return HasType(dwType, TYPE_SHIP); }
inline bool IsAircraft(uint32_t dwType) { return HasType(dwType, TYPE_AIRCRAFT); }

// A control part's picture for the toolkit's part hooks (scroll arrows, thumbs, drop buttons).
inline void SetPartPicture(DDPartInfo* p, const char* pszBitmap, int nWidth, int nHeight)
{
    std::strncpy(p->szBitmap, pszBitmap, sizeof(p->szBitmap) - 1);
    p->szBitmap[sizeof(p->szBitmap) - 1] = '\0';
    p->nWidth = nWidth;
    p->nHeight = nHeight;
}

} // namespace ui
