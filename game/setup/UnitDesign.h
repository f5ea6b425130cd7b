// The records that carry a unit design: `UnitDesign`, the 464-byte record of a ".unt" file
// (the rows of the unit tables "units%d.dat" have the same layout), and `DesignSheet`, the
// designer's 204-byte working record, which is also the body of game command 16. Both are
// read and written field by field, little-endian, so their layout never depends on the
// compiler. The design files of the data folder ("units" and its "favs"), the names of the
// designs added in the running match, and the checks a design from outside (a file, a peer)
// must pass before any of its indices is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct UnitSpec;
struct DesignRecord;

constexpr size_t kUnitDesignBytes = 464;
constexpr size_t kDesignSheetBytes = 204;
constexpr int kDesignSlots = 5;
constexpr int kDesignNameBytes = 64;
constexpr int kDesignMountBytes = 4;
constexpr int kDesignTableValues = 11;

// Reserved index values: nothing chosen.
constexpr int32_t kNoChassis = 42;
constexpr int32_t kNoEngine = 26;
constexpr int32_t kEmptyWeapon = 47;
constexpr int32_t kLastWeapon = 50;   // weapons above have no record
constexpr int32_t kNoShellKey = 24;   // keys from here on have no shell
constexpr int32_t kDesignedUnitKind = 5;

// The categories of the design tabs.
constexpr int32_t kDesignLand = 3;
constexpr int32_t kDesignAir = 4;
constexpr int32_t kDesignBase = 6;
constexpr int32_t kDesignSea = 7;

// Type codes the design rules name.
constexpr int32_t kTurretTypeCode = 34817;
constexpr int32_t kSubTypeCode = 526850;
constexpr int32_t kTroopCarrierTypeCode = 6657;
constexpr int32_t kGroundScoutTypeCode = 1051138;
constexpr int32_t kArtilleryTypeCode = 43522;
constexpr int32_t kFlameTankTypeCode = 43523;
constexpr int32_t kRocketLauncherTypeCode = 2562;

// Per weapon slot: the shell and its rounds, and the weapon with its mount-point name.
struct DesignShellEntry {
    int32_t nShell = 0;
    uint16_t nRounds = 0;
    uint16_t nUnused = 0;
};

struct DesignWeaponEntry {
    int32_t nWeapon = 0;
    char szMount[kDesignMountBytes] = {};   // "t1", "m2": NUL-terminated
};

struct UnitDesign {
    int32_t nCategory = 0;       // 3 land, 4 air, 6 base, 7 sea
    int32_t nAmmoValue = 0;
    int32_t nCost = 0;
    int32_t nCost2 = 0;          // a second copy of the cost
    int32_t nFuel = 0;           // litres; readers use the low 16 bits
    int32_t nKind = 0;           // 5: a designed unit
    int32_t nWeaponCount = 0;    // entries in use, 0..5
    int32_t bTurret = 0;         // 1 for the type code "turret"
    int32_t nThickness = 0;      // armour thickness in mm
    int32_t nSpeed = 0;          // metres per second
    int32_t nTypeCode = 0;
    int32_t nEngine = 0;
    int32_t nChassis = 0;
    int32_t nArmour = 0;
    DesignShellEntry aShells[kDesignSlots];
    DesignWeaponEntry aWeapons[kDesignSlots];
    char szKeyBase[kDesignNameBytes] = {};   // the kind's key text less the player number
    char szName[kDesignNameBytes] = {};      // shown to players
    char szModelFile[kDesignNameBytes] = {}; // built-in units only
    int32_t anTable1[kDesignTableValues] = {};
    int32_t anTable2[kDesignTableValues] = {};
    int32_t anTable3[kDesignTableValues] = {};
    float fAmmoPercent = 0.0f;   // the ammunition percentage when the rounds were stored
};

struct DesignSheet {
    int32_t nPlayer = 0;         // selects the component tables
    int32_t nCategory = 0;
    int32_t nAmmoValue = 0;
    int32_t nThickness = 0;
    int32_t nEngine = 0;
    int32_t nTypeCode = 0;
    int32_t nChassis = 0;
    int32_t nArmour = 0;
    int32_t nFuel = 0;
    int32_t nKind = 0;           // always 5; receivers read its low 16 bits
    int32_t nWeaponCount = 0;    // receivers read its low 16 bits
    int32_t nCost = 0;
    int32_t nHitPoints = 0;
    int32_t nSpeed = 0;
    int32_t nWeight = 0;
    DesignShellEntry aShells[kDesignSlots];
    DesignWeaponEntry aWeapons[kDesignSlots];
    char szName[kDesignNameBytes] = {};
};

// Field by field, little-endian; the buffers hold kUnitDesignBytes or kDesignSheetBytes.
void ReadUnitDesign(const uint8_t* pBytes, UnitDesign* pDesign);
void WriteUnitDesign(const UnitDesign& design, uint8_t* pBytes);
void ReadDesignSheet(const uint8_t* pBytes, DesignSheet* pSheet);
void WriteDesignSheet(const DesignSheet& sheet, uint8_t* pBytes);

// Copies a loaded design into a sheet; the sheet's player, kind, hit points and weight stay
// as they are (the designer works them out again).
void UnitDesignToDesignSheet(DesignSheet* pSheet, const UnitDesign* pDesign);
// Fills a zeroed design from a sheet: kind 5, the turret flag from the type code, the cost
// twice, the name as key base and as the name shown; the stored percentage stays 0 (the
// saver sets it).
void DesignSheetToUnitDesign(const DesignSheet* pSheet, UnitDesign* pDesign);

// Why a design from a file cannot be used, or null: weapon count 0..5, chassis 0..41, engine
// 0..26, armour 0..4, and for each entry in use weapon 0..50 and shell 0..57, every name
// terminated, the stored percentage a finite number of at least 1.
const char* UnitDesignFault(const UnitDesign& design);

// A name a design file may take: 1 to 63 characters, none of them a control character or
// one of \ / : * ? " < > |, no "..", no leading or trailing blank or dot, and not a device
// name (CON, PRN, AUX, NUL, COM1..9, LPT1..9, with or without an extension).
bool IsDesignNameAllowed(const char* pszName);

// The folder of the design files ("units" of the data folder) or of the favourites
// ("units\favs"), and the path of a design file of that name there.
std::string GetDesignFolder(bool bFavourite);
std::string GetDesignFilePath(const char* pszName, bool bFavourite);

// Writes the design to "<name>.unt" of its folder (created when missing) through a
// temporary file, so that a failed write leaves the old file as it was. False, with a
// clear reason, for a name that is not allowed or a file that cannot be written.
bool SaveUnitDesignFile(const char* pszName, bool bFavourite, const UnitDesign& design, std::string* pstrError);

// A design from the bytes of a file: false, with the record zeroed and the reason, for fewer
// than 464 bytes or a design that fails UnitDesignFault; bytes past the first 464 are not read.
bool ReadUnitDesignBytes(const uint8_t* pBytes, size_t cbBytes, UnitDesign* pDesign, std::string* pstrError);

enum class DesignFileResult { Loaded, NotFound, Refused };
// Reads the first 464 bytes of a design file into a zeroed record and checks it. NotFound
// when the file cannot be opened (nothing to say); Refused, with the reason, for a file that
// is shorter than a design or fails UnitDesignFault (the record is then zeroed).
DesignFileResult LoadUnitDesignFile(const std::string& strPath, UnitDesign* pDesign, std::string* pstrError);
// The same for a design file of that name in its folder (a name that is not allowed is refused).
DesignFileResult LoadUnitDesignByName(const char* pszName, bool bFavourite, UnitDesign* pDesign, std::string* pstrError);

// The names of the designs already added in this match: exact, case-sensitive. A null name
// is never known and never added. Local to this machine: never saved or checksummed.
bool IsDesignNameKnown(const char* pszName);
void AddKnownDesignName(const char* pszName);
void ClearKnownDesignNames();

// A temporary unit record or part record filled for one design borrows its strings and
// records: these forget the borrowed pointers, so that disposing of it frees nothing.
void ResetUnitSpecPointers(UnitSpec* pSpec);
void ResetDesignPartsPointers(DesignRecord* pParts);
