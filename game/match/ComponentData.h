// Component data and unit records. Every player's army is made of components (shells,
// armour, engines, weapons and chassis) read from the component library "COMPNENT.QBL" of
// the data folder: the component file of the player's model set ("Weapon1.dat" to
// "Weapon4.dat"), scaled by the file of his country ("country%d.dat"), and 100 design rows
// ("units1.dat", the same for every player) from which his unit records are built.
#pragma once

#include "objects/UnitRecord.h"
#include "units/Projectile.h"

#include <cstddef>
#include <cstdint>
#include <string>

class C3DModel;

constexpr int kShellRecords = 58;
constexpr int kArmourRecords = 5;
constexpr int kEngineRecords = 26;
constexpr int kReadWeaponRecords = 47;   // weapons read from the component file
constexpr int kWeaponRecords = 51;       // and four built-in ones after them
constexpr int kChassisRecords = 42;
constexpr int kDesignRows = 100;
constexpr int kDesignRowBytes = 464;
constexpr int kCountryFileBytes = 2808;
constexpr int kMaxAttachments = 10;
constexpr int kAttachmentNameBytes = 10;  // nine characters and a terminator
constexpr int kArmourNameBytes = 56;
constexpr int kMaxDesignWeapons = 10;
constexpr int kMaxSpecWeapons = 5;
// The longest string a component file may hold; longer ones mark the file as damaged.
constexpr int kMaxComponentString = 255;

// The built-in weapons.
constexpr int kWeaponRadar = 47;
constexpr int kWeaponRepairTurret = 48;
constexpr int kWeaponRepairMuzzle = 49;
constexpr int kWeaponMineLaying = 50;

// Shells are the projectiles' records (ShellSpec): display name, model name, model, index,
// value 1 (nClass), kind value (nTypeCode), strength (nDamage), value 2 (nRadius) and
// value 3 (wCost).

struct ArmourRecord {
    int16_t nPercent = 0;
    int32_t nValue1 = 0;
    int16_t nValue2 = 0;
    int32_t nIndex = 0;
    char szName[kArmourNameBytes] = {};
};

struct EngineRecord {
    const char* pszName = nullptr;
    int16_t nPower = 0;
    int16_t nFuel = 0;
    int32_t nValue1 = 0;
    int32_t nKind = -1;   // from the engine name table, -1 when the name is not there
    int16_t nValue2 = 0;
    int32_t nValue3 = 0, nValue4 = 0, nValue5 = 0, nValue6 = 0, nValue7 = 0, nValue8 = 0;
    int32_t nIndex = 0;
};

struct WeaponRecord {
    const char* pszName = nullptr;
    int32_t nValue1 = 0;
    int32_t nSpecial = 0;   // 20 for the repair muzzle once a repair kind is built
    int32_t nIndex = 0;
    const char* pszModelName = nullptr;  // freed once the models are loaded
    C3DModel* pModel = nullptr;
    ShellSpec* pShell = nullptr;         // null when the file names an unknown shell
    int32_t nValue2 = 0, nValue3 = 0;
    int32_t nReload = 0;
    int32_t nValue4 = 0, nValue5 = 0, nValue6 = 0, nValue7 = 0;
    int16_t nValue8 = 0;
};

struct ChassisRecord {
    const char* pszName = nullptr;
    const char* pszModelName = nullptr;  // freed once the models are loaded
    const char* pszName2 = nullptr;
    const char* pszName3 = nullptr;
    int16_t nA = 0;
    int16_t nB = 0;
    int32_t nKind = 0;        // 5: weight divisor 18 and the ship model code; 9: buildings
    int32_t nIndex = 0;
    C3DModel* pModel = nullptr;
    int32_t nValue1 = 0;
    int32_t nTopSpeed = 0;
    char aszAttachNames[kMaxAttachments][kAttachmentNameBytes] = {};
    int16_t anAttachValue16[kMaxAttachments] = {};
    int32_t anAttachValue32[kMaxAttachments] = {};
    int16_t nAttachments = 0;
    int32_t nWeight = 0;
    int32_t nValue2 = 0, nValue3 = 0, nValue4 = 0, nValue5 = 0, nValue6 = 0;
    int32_t nAmmo1 = 0, nAmmo2 = 0;
    int32_t nValue7 = 0, nValue8 = 0, nValue9 = 0, nValue10 = 0;
};

// The parts a unit built from parts (design kind 5) is made of.
struct DesignRecord {
    int32_t nTypeCode = 0;
    UnitMovement ground;
    UnitMovement water;
    UnitMovement air;
    ArmourRecord armour;                  // a copy
    const ChassisRecord* pChassis = nullptr;
    int32_t nFuel = 0;                    // the design row's engine value
    const EngineRecord* pEngine = nullptr;
    const WeaponRecord* apWeapons[kMaxDesignWeapons] = {};
    uint16_t nWeaponCount = 0;
    char aszAttachNames[kMaxSpecWeapons][kAttachmentNameBytes] = {};
};

// The unit designer's name of the part record, and its reset.
using DesignParts = DesignRecord;
inline void ClearDesignParts(DesignParts* pParts) { *pParts = DesignParts(); }

// The component tables of every player, with their counts.
extern ShellSpec g_aShells[kMaxPlayers][kShellRecords];
extern ArmourRecord g_aArmour[kMaxPlayers][kArmourRecords];
extern EngineRecord g_aEngines[kMaxPlayers][kEngineRecords];
extern WeaponRecord g_aWeapons[kMaxPlayers][kWeaponRecords];
extern ChassisRecord g_aChassis[kMaxPlayers][kChassisRecords];
extern uint16_t g_anShellCount[kMaxPlayers];
extern uint16_t g_anArmourCount[kMaxPlayers];
extern uint16_t g_anEngineCount[kMaxPlayers];
extern uint16_t g_anWeaponCount[kMaxPlayers];
extern uint16_t g_anChassisCount[kMaxPlayers];
extern DesignRecord g_aDesignRecords[kMaxPlayers][kMaxUnitSpecs];
extern uint16_t g_anDesignRecordCount[kMaxPlayers];

// Zeroes every table, then loads the armies of the match's players. False when the
// component library or one of its members is missing or damaged; GetArmyDataError() then
// tells which, and the tables are left zeroed. A restored match brings its own designs in its
// saved game, which adds them after the armies.
bool InitArmyData(int bFromSave);
const char* GetArmyDataError();
bool LoadArmies(int bFromSave);
// Zeroes the component tables, design records and unit records with their counts.
void ClearArmyData();

// The readers of the library's members, for one player's tables. False, with the reason in
// *pstrError, when the member is short, long or damaged; the tables may then hold part of it.
bool ReadComponentFile(const uint8_t* pData, size_t cbData, int nPlayer, std::string* pstrError);
bool ApplyCountryFile(const uint8_t* pData, size_t cbData, int nPlayer, std::string* pstrError);
// Checks the design rows before they are built (indices within the tables, terminated
// strings, at most five weapons).
bool CheckDesignRows(const uint8_t* pRows, size_t cbRows, std::string* pstrError);

// The custom unit records a saved game stores for a player, placed after his land mine
// record: a count, then one block per record (indices in place of pointers). False, with the
// reason, when a count or index lies outside the tables or the bytes end early.
bool ReadSavedSpecs(int nPlayer, const uint8_t* pData, size_t cbData, size_t* pcbUsed, std::string* pstrError);

void BuildSpecsFromDesigns(const uint8_t* pRows, UnitSpec* pSpecs, int nCount, int nPlayer);
void RecalcDesignSpecs(int nPlayerCount);
// Gives a kind built from parts the part record its armed units mount their turrets from:
// one turret per weapon of its design, at the weapon's attachment point on the chassis
// model, showing the weapon's model and firing the slot's shell with the figures the kind's
// Type gives a weapon of that shell (the component records carry no range or reload a
// turret could take). The record lives beside the design record; other kinds keep none.
void LinkDesignPartRecord(int nPlayer, UnitSpec* pSpec);
int FindMineSpecIndex(int nPlayer);

// The match settings, applied at the start of the match in this order; each does nothing
// at 100 percent (or a factor of 1.0).
void ApplyFuelPercent(int nPercent);
void ApplyWeaponPercent(int nPercent);
void ApplyArmourPercent(int nPercent);
void ApplyAmmoPercent(int nPercent);
void ApplySpeedFactor(float fSpeedSetting);
// All five with the running match's rules.
void ApplySettingPercents();

// What a moving unit's engine burns at each fuel charge: the 16-bit figure of the engine
// part its kind is built with; a kind not built from parts (or no record) has none.
int GetEngineConsumption(const UnitSpec* pSpec);

void FreeModelNames();
void FreeSpecModelNames();
void FreeArmyData();

// Name tables.
int GetEngineKindByName(const char* pszName);
int GetArmourIndexByName(const char* pszName);
void GetChassisName(int nIndex, char* pszBuffer, int nLength);
int GetShellIndexByName(const char* pszName);

// The names the unit designer knows these lookups by: an engine's index by its name, an
// armour type's by its name (-1 for a name not in the tables).
inline int FindEngineIndex(const char* pszName) { return GetEngineKindByName(pszName); }
inline int FindArmourTypeIndex(const char* pszName) { return GetArmourIndexByName(pszName); }

// What the unit designer reads of the records: a chassis's maximum armour thickness (A),
// default fuel (B), default armour name (name 2), default engine name (name 3), type code
// (value 3), the kinds of its weapon slots (the 32-bit values of its first five attachment
// points), its slot count (the attachment count, at most five), base weight and the two
// ammunition groups' capacities (ammunition 1: the gun slots, ammunition 2: the others); an
// engine's weight (value 1); a weapon's weight (value 4) and the type code it gives a land
// design (value 7); a shell's key (value 1) and ammunition per round (value 3).
inline int GetChassisSlotCount(const ChassisRecord& c) { return c.nAttachments < 0 ? 0 : (c.nAttachments > 5 ? 5 : c.nAttachments); }
inline int32_t GetChassisSlotKind(const ChassisRecord& c, int nSlot) { return c.anAttachValue32[nSlot]; }
inline int32_t GetChassisTypeCode(const ChassisRecord& c) { return c.nValue3; }
inline int32_t GetEngineWeight(const EngineRecord& e) { return e.nValue1; }
inline int32_t GetWeaponWeight(const WeaponRecord& w) { return w.nValue4; }
inline int32_t GetWeaponTypeCode(const WeaponRecord& w) { return w.nValue7; }
inline int32_t GetShellKey(const ShellSpec& s) { return s.nClass; }
inline int32_t GetShellRoundWeight(const ShellSpec& s) { return s.wCost; }

// Value calculations shared with the unit designer and the computer player.
float GetChassisWeightFactor(const ChassisRecord* pChassis);
float GetPercentFactor(int nPercent, int nCount);
int GetChassisPercent(int nKind);
int CalcChassisValue(int nCount, int nPercent, const ChassisRecord* pChassis);
int CalcEngineValue(int nEngineIndex, int nAmount);
// The weight of nLitres of fuel for the engine of that index: the unit designer's name.
inline int CalcFuelWeight(int nEngineIndex, int nLitres) { return CalcEngineValue(nEngineIndex, nLitres); }
// The hit-point bonus of a chassis: the unit designer's name.
inline int GetChassisBonusPercent(int nChassis) { return GetChassisPercent(nChassis); }
int CalcSpecValue(const UnitSpec* pSpec, int nCount, int nEngineIndex);
