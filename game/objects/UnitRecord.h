// A unit unit record: what every object of one kind of a player has in common. Each
// player has a table of them, built when the armies are loaded; objects refer to their
// record by index in their owner's table.
#pragma once

#include <cstdint>

class C3DModel;
struct UnitPartRecord;
struct WeaponRecord;
struct DesignRecord;

// One part a designed unit is built from, with the type of its part record.
struct UnitPartEntry {
    int32_t nPartType = 0;
    int32_t nPartIndex = 0;
};
constexpr int kMaxSpecParts = 10;

// One weapon slot of a designed unit: the shells it can fire.
struct UnitWeaponSlot {
    const struct ShellSpec* apShells[5] = {};
    int32_t nShells = 0;
};

// The movement figures of one medium; the speed comes first.
struct UnitMovement {
    uint16_t wSpeed = 0;
    uint8_t abRest[16] = {};
};

struct UnitSpec {
    char* pszModelFile = nullptr;     // the kind's key: the row's model name and the player number
    int32_t nIndex = 0;               // its own index in the owner's table
    char* pszBaseModelName = nullptr; // the model of a kind not built from parts
    const char* pszName = nullptr;    // may be null
    C3DModel* pModel = nullptr;
    C3DModel* pConstructionModel = nullptr;  // shown while a truck unpacks and a building grows
    int32_t nTypeCode = 0;            // becomes the object's Type
    int32_t nCategory = 0;
    int32_t nHitPoints = 0;
    int32_t nPrice = 0;               // its low 16 bits are the object's persistent value
    int32_t nBaseValue = 0;
    int32_t nWeight = 0;              // above 5000 the unit leaves tracks
    int16_t nValueC = 0;
    int32_t anTables[3][11] = {};
    UnitMovement ground;              // the first speed figure: animation rate = speed / 4
    UnitMovement water;
    UnitMovement air;
    int32_t nSubSpecIndex = 0;
    int16_t nDesignKind = 0;          // 5: a designed unit with turrets
    int16_t nMountCount = 0;
    int32_t nValueA = 0;
    const WeaponRecord* apWeapons[5] = {};
    int16_t nPartCount = 0;
    UnitPartEntry aParts[kMaxSpecParts] = {};
    int32_t nInfantryValue = 0;       // copied into the birth messages of infantry
    int16_t nWeaponCount = 0;
    UnitWeaponSlot aWeaponSlots[5] = {};
    int16_t anAmmunition[5] = {};
    int16_t nTurnRate = 0;
    UnitPartRecord* pPartRecord = nullptr;  // null for kinds without one
    int32_t nFuelCapacity = 0;
    DesignRecord* pDesign = nullptr;  // the parts of a kind built from parts
    int16_t nFinal = 0;
};

constexpr int kMaxPlayers = 8;
constexpr int kMaxUnitSpecs = 155;

// Every player's specifications and how many of them are in use.
extern UnitSpec g_aUnitSpecs[kMaxPlayers][kMaxUnitSpecs];
extern uint16_t g_anUnitSpecCount[kMaxPlayers];

// The player's unit record of that index, or null when the player or index is out of range.
const UnitSpec* GetUnitSpec(int nPlayer, int nSpecIndex);
