// Weapon set-up, ammunition and re-arming of armed units. The operations on one unit are
// members of CArmed (Armed.h); the searches for the places where units re-arm are here.
#pragma once

#include "3dmath.h"
#include "objects/Weapon.h"

#include <cstdint>

class C3DModel;
class CGameObject;

constexpr int kMaxTurrets = 5;
constexpr int kMountNameBytes = 10;

// The record of one turret mount of a designed unit. It doubles as the weapon unit record of the
// turret's weapons.
struct MountRecord {
    WeaponSpec spec;
    int16_t nKind = 0;          // the turret's kind, handed to its constructor
    int32_t nHitPoints = 0;
    int32_t nSlotValue = 0;     // the weapons' m_nSlot
    C3DModel* pModel = nullptr;
    int32_t nMountValue = 0;
    int32_t nTypeCode = 0;
};

// The part record of a designed unit: its turrets and where they sit on the part model.
struct UnitPartRecord {
    int16_t nTurretCount = 0;
    C3DModel* pModel = nullptr;                        // holds the mount points
    char aszMountNames[kMaxTurrets][kMountNameBytes] = {};
    MountRecord* apMounts[kMaxTurrets] = {};
    int32_t nEngineKind = -1;                          // kind number of the design's engine part
};

// The figures a unit's weapons get when its unit record carries no part record, by Type.
struct DefaultWeaponFigures {
    int32_t nReload = 2500;
    int32_t nRange = 100;
    int32_t nProjectileFigure = 150;
};
// s is the game speed setting, at least 1.0; values are truncated toward zero.
DefaultWeaponFigures GetDefaultWeaponFigures(uint32_t dwType, float s);
// The weapon figures of a weapon of that kind with those default figures.
WeaponSpec MakeDefaultWeaponSpec(int32_t nKind, const DefaultWeaponFigures& f);

constexpr int32_t kDefaultReloadSpread = 400;
constexpr int32_t kDefaultAimTolerance = 5;
// The slot value of the weapons of a unit without turrets.
constexpr int32_t kUnturretedSlot = 47;
// Resources of a building's stock.
constexpr int kResourceAmmunition = 2;
constexpr int kResourceFuel = 8;
// FindNearestStockYard passes over yards with this many waiting; FindNearestServiceYard
// over those with more.
constexpr int kStockYardQueueLimit = 12;

// The searching player of a unit's owner: its control partner when it shares control and
// is the base controller of its pair, else the owner.
int GetSearchingPlayer(int nPlayer);

// The nearest stock yard of the player with ammunition and fewer than 12 waiting; 0xFFFF
// when none.
uint16_t FindNearestStockYard(const Vec3* pPos, int nPlayer);
// Cheapest by route cost among the player's repair vehicles / supply ships / stock yards;
// 0xFFFF and 100000000.0 when none. Nothing is written for a null unit.
void FindNearestRepairVehicle(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                              int bNeedStock);
void FindNearestSupplyShip(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                           int bNeedStock);
void FindNearestServiceYard(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                            int bNeedStock);
