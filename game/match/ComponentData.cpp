// Component data and unit records: the readers of the component library, the unit records
// built from the design rows, the match settings that scale them and the value formulas.
#include "match/ComponentData.h"

#include "3dmath.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "economy/Resources.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/LoadScreen.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "match/PlayerModels.h"
#include "objects/ArmedWeapons.h"
#include "objects/KindLookup.h"
#include "objects/Merit.h"
#include "setup/DesignMaths.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

// Turns the members of COMPNENT.QBL into fixed per-player tables of components, designs and unit
// records. LoadArmies drives the path: ReadComponentFile fills a player's components,
// ApplyCountryFile scales them in place, CheckDesignRows vets the design rows and
// BuildSpecsFromDesigns appends unit records made from them. Once the models are loaded,
// RecalcDesignSpecs works out values and speeds again and links the part records. Records refer to
// one another by address inside these tables, so an entry must never be moved, and much of the
// scaling works in place and would compound if run twice on the same data.
ShellSpec g_aShells[kMaxPlayers][kShellRecords];
ArmourRecord g_aArmour[kMaxPlayers][kArmourRecords];
EngineRecord g_aEngines[kMaxPlayers][kEngineRecords];
WeaponRecord g_aWeapons[kMaxPlayers][kWeaponRecords];
ChassisRecord g_aChassis[kMaxPlayers][kChassisRecords];
uint16_t g_anShellCount[kMaxPlayers];
uint16_t g_anArmourCount[kMaxPlayers];
uint16_t g_anEngineCount[kMaxPlayers];
uint16_t g_anWeaponCount[kMaxPlayers];
uint16_t g_anChassisCount[kMaxPlayers];
// Filled from the front by BuildSpecsFromDesigns and then by saved kinds. A design's index differs
// from its unit record's index, because only records of design kind 5 take an entry here.
DesignRecord g_aDesignRecords[kMaxPlayers][kMaxUnitSpecs];
uint16_t g_anDesignRecordCount[kMaxPlayers];

namespace {

std::string s_strArmyDataError;

// Every string the tables hold was made here; only these are ever freed, so records that
// tests fill with literals are left alone. What the tables still hold when the program ends
// goes with the set.
struct OwnedStrings : std::set<const char*> {
    ~OwnedStrings()
    {
        for (const char* p : *this) delete[] p;
    }
};
OwnedStrings s_OwnedStrings;

// Takes exactly n bytes, which need no terminator of their own, and adds one. The new block is
// entered in s_OwnedStrings, and that entry is what later allows FreeString to delete it.
char* CopyString(const char* p, size_t n)
{
    char* s = new char[n + 1];
    std::memcpy(s, p, n);
    s[n] = '\0';
    s_OwnedStrings.insert(s);
    return s;
}

// Null becomes an owned empty string, so a record filled through here holds a readable pointer.
char* CopyString(const char* p) { return CopyString(p ? p : "", p ? std::strlen(p) : 0); }

// The erase succeeds only for a pointer that CopyString registered, so a literal is merely
// dropped. The caller's pointer becomes null in either case, which makes a second call on the same
// field do nothing.
template <typename T>
void FreeString(T*& p)
{
    if (p && s_OwnedStrings.erase(p)) delete[] p;
    p = nullptr;
}

// Leaves the string pointers in the tables dangling, so the caller must reset the records straight
// afterwards, as ClearArmyData does.
void FreeAllStrings()
{
    for (const char* p : s_OwnedStrings) delete[] p;
    s_OwnedStrings.clear();
}

// A missing text becomes an empty string, so the "%s" formats and CopyString calls fed from here
// never receive null.
const char* TextOrEmpty(int n)
{
    const char* p = GetGameText(n);
    return p ? p : "";
}

// A bounded reader of one library member: every number is a 4-byte little-endian field, a
// string an int32 length and that many bytes.
class CMemberReader {
public:
    // Keeps only the pointers it is given, so the data and the error string must outlive the
    // reader. The error string may be null, in which case a failure is told by the return value
    // alone.
    CMemberReader(const uint8_t* p, size_t n, std::string* pstrError) : m_p(p), m_n(n), m_pstrError(pstrError) {}

    bool Int(int32_t* pn, const char* pszWhat)
    {
        // Compares what is left with what is needed. The position never passes the end, so this
        // unsigned subtraction cannot wrap, whereas adding a large length to the position could.
        if (m_n - m_pos < 4) return Fail("ends inside", pszWhat);
        // Built byte by byte, so the result depends neither on the alignment of the data nor on
        // the byte order of the machine.
        uint32_t v = uint32_t(m_p[m_pos]) | uint32_t(m_p[m_pos + 1]) << 8 | uint32_t(m_p[m_pos + 2]) << 16 |
                     uint32_t(m_p[m_pos + 3]) << 24;
        m_pos += 4;
        *pn = int32_t(v);
        return true;
    }
    // Uses up four bytes but keeps the low sixteen bits: a stored 0x0001FFFF gives 0xFFFF, which
    // is -1. Swapping this for Half, which uses up two bytes, would shift every field that
    // follows.
    bool Short(int16_t* pn, const char* pszWhat)
    {
        int32_t v = 0;
        if (!Int(&v, pszWhat)) return false;
        *pn = int16_t(uint16_t(uint32_t(v) & 0xFFFFu));
        return true;
    }
    // A field of exactly two bytes.
    bool Half(int16_t* pn, const char* pszWhat)
    {
        if (m_n - m_pos < 2) return Fail("ends inside", pszWhat);
        *pn = int16_t(uint16_t(m_p[m_pos] | m_p[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool Bytes(void* p, size_t n, const char* pszWhat)
    {
        if (m_n - m_pos < n) return Fail("ends inside", pszWhat);
        std::memcpy(p, m_p + m_pos, n);
        m_pos += n;
        return true;
    }
    // Lets ReadSavedSpecs report where its block ended, since other data may follow it.
    size_t Position() const { return m_pos; }
    bool String(std::string* ps, const char* pszWhat)
    {
        int32_t n = 0;
        if (!Int(&n, pszWhat)) return false;
        // The sign is tested before the length is turned into a size_t; a negative length would
        // otherwise become a huge one. The upper limit bounds how much one string can allocate.
        if (n < 0 || n > kMaxComponentString) return Fail("has a bad string length in", pszWhat);
        if (m_n - m_pos < size_t(n)) return Fail("ends inside", pszWhat);
        ps->assign(reinterpret_cast<const char*>(m_p + m_pos), size_t(n));
        m_pos += size_t(n);
        // The records keep these strings as C strings, so a zero byte inside would silently cut
        // the text short; it is refused instead.
        if (ps->find('\0') != std::string::npos) return Fail("has a terminator inside", pszWhat);
        return true;
    }
    // Always returns false, so a reader can end with it. The words are chosen to complete a
    // sentence begun by the caller, for example: member "Weapon1.dat" ends inside a shell.
    bool Fail(const char* pszWhy, const char* pszWhat)
    {
        if (m_pstrError) *m_pstrError = std::string(pszWhy) + " " + pszWhat;
        return false;
    }
    bool AtEnd() const { return m_pos == m_n; }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
    std::string* m_pstrError;
};

int32_t ReadI32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float ReadF32(const uint8_t* p)
{
    float f;
    const uint32_t v = uint32_t(ReadI32(p));
    // Copying the bits avoids reading the bytes through a float pointer, which would break the
    // aliasing rules and might be misaligned.
    std::memcpy(&f, &v, 4);
    return f;
}

// value = p x value / 100 in integers; the result keeps the member's own width.
int32_t Scale(int32_t nValue, int32_t nPercent) { return int32_t(int64_t(nValue) * nPercent / 100); }
// Integer division cuts toward zero: 7 at 150 percent gives 10, and -7 gives -10.
int16_t Scale16(int16_t nValue, int32_t nPercent) { return int16_t(Scale(nValue, nPercent)); }

bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

// Both bits, 0x10000 and 0x200, must be set, and the low byte plays no part: 0x1CA01 passes, 0x203
// does not. The callers test this before IsShipType, so a code that carried both patterns would
// count as an aircraft.
bool IsAircraftType(int32_t nType) { return ((nType & ~0xFF) & 0x10200) == 0x10200; }
bool IsShipType(int32_t nType) { return ((nType & ~0xFF) & 0x80200) == 0x80200; }

// The row's string field: the bytes up to the terminator (the field is checked to hold one).
const char* RowString(const uint8_t* pRow, int nOffset) { return reinterpret_cast<const char*>(pRow + nOffset); }

// The search stops after n bytes. Passing this test is what lets RowString hand out a pointer into
// the row that can be read as a C string without running past its field.
bool HasTerminator(const uint8_t* p, int n) { return std::memchr(p, 0, size_t(n)) != nullptr; }

int TurnRateOf(int32_t nType)
{
    // Matches whole type codes, low byte included, unlike the bit tests above: 0x205 gives 360 but
    // 0x204 falls through to 90.
    switch (nType) {
    case 0x203: case 0x80201: case 0x100A02: case 0x118A03: case 0x180A01: return 150;
    case 0xCA01: case 0xCA02: case 0xCA03: case 0xCA04: case 0xCA05: case 0xCA06: case 0x1CA01: case 0x100A04:
        return 120;
    case 0x205: case 0x206: case 0x80202: case 0x80A02: return 360;
    default: return 90;
    }
}

bool InfantryKindValue(int32_t nType, int32_t* pnValue)
{
    // The return value, not the number, says whether the type was found, because 0xCA06 is found
    // and gives -1. For other types the output is left untouched and BuildSpecsFromDesigns takes
    // the value from the row.
    switch (nType) {
    case 0xCA01: *pnValue = 1000; return true;
    case 0xCA02: *pnValue = 8; return true;
    case 0xCA03: *pnValue = 200; return true;
    case 0xCA04: *pnValue = 100; return true;
    case 0xCA05: *pnValue = 600; return true;
    case 0xCA06: *pnValue = -1; return true;
    default: return false;
    }
}

bool KeepsBaseModelName(const char* pszName)
{
    // Compared exactly, with case. BuildSpecsFromDesigns swaps the first character of other base
    // model names for the digit of the player's model set, and the names listed here are exempt
    // from that.
    static const char* const s_apszNames[] = {"0mine", "1manm16", "1manrocket", "1manflame", "1mansniper", "1worker"};
    for (const char* p : s_apszNames)
        if (std::strcmp(p, pszName) == 0) return true;
    return false;
}

int PlayerCount()
{
    const int n = g_nHumanPlayers + g_nComputerPlayers;
    // The result bounds loops over tables of kMaxPlayers entries, so it must not exceed that even
    // if the two counts add up to more.
    return std::clamp(n, 0, kMaxPlayers);
}

int AmmoPercent() { return g_GameRules.GetAmmoPercent(); }

// The design-row fields.
enum : int {
    // Byte offsets within one row, each area ending where the next begins. Five shell entries of 8
    // bytes run from 56 to 96, five weapon entries of 8 bytes from 96 to 136, three names of 64
    // bytes from 136 to 328, and three tables of eleven 4-byte numbers from 328 to 460. The tables
    // are stored in the order 3, 1, 2. kRowStringBytes is a length, not an offset.
    kRowCategory = 0, kRowKindValue = 4, kRowValueA = 8, kRowValueB = 12, kRowEngineValue = 16,
    kRowDesignKind = 20, kRowWeaponCount = 24, kRowValueC = 28, kRowBaseValue = 32, kRowSpeed = 36,
    kRowTypeCode = 40, kRowEngine = 44, kRowChassis = 48, kRowArmour = 52, kRowShells = 56, kRowWeapons = 96,
    kRowModelName = 136, kRowUnitName = 200, kRowBaseModel = 264, kRowTable3 = 328, kRowTable1 = 372,
    kRowTable2 = 416, kRowAmmoDivisor = 460, kRowStringBytes = 64,
};

} // namespace

// ---- Name tables -----------------------------------------------------------------------

int GetEngineKindByName(const char* pszName)
{
    struct Entry {
        const char* pszName;
        int nKind;
    };
    // The second column is the result, not the position in the list: "V8 Diesel" stands before "V8
    // Petrol" yet gives 5 against 4. The names are matched against those stored in the component
    // member, so they must not be translated or reworded.
    static const Entry s_aEngines[] = {
        {"4 Cyl. Petrol", 0},  {"4 Cyl. Diesel", 1},   {"6 Cyl. Petrol", 2},  {"6 Cyl. Diesel", 3},
        {"V8 Diesel", 5},      {"V8 Petrol", 4},       {"12 Cyl. Petrol", 6}, {"12 Cyl. Diesel", 7},
        {"V12 Diesel", 9},     {"V12 Petrol", 8},      {"Micro Piston", 10},  {"Light Piston", 11},
        {"Medium Piston", 12}, {"Heavy Piston", 13},   {"Super Piston", 14},  {"Micro Jet", 15},
        {"Light Jet", 16},     {"Medium Jet", 17},     {"Heavy Jet", 18},     {"Super Jet", 19},
        {"Sm Piston", 20},     {"Lg Piston", 13},      {"Sm Turbine", 22},    {"Med Turbine", 23},
        {"Lg Turbine", 24},    {"Super Turbine", 25},
    };
    if (!pszName) return -1;
    for (const Entry& e : s_aEngines)
        if (std::strcmp(e.pszName, pszName) == 0) return e.nKind;
    return -1;
}

// The position in this list is the index that GetArmourIndexByName returns, so the order is as
// binding as the spelling.
static const char* const s_apszArmourNames[kArmourRecords] = {
    "Steel Plate", "Angled Steel Plate", "Forged Steel Plate", "Composite Laminate", "Spaced Composite Laminate",
};

int GetArmourIndexByName(const char* pszName)
{
    if (!pszName) return -1;
    for (int i = 0; i < kArmourRecords; ++i)
        if (std::strcmp(s_apszArmourNames[i], pszName) == 0) return i;
    return -1;
}

static const char* const s_apszChassisNames[kChassisRecords] = {
    "Scout 1", "Scout 2", "Scout 3", "APC 1", "APC 2", "APC 3", "Mini 1", "Mini 2", "Small 1", "Small 2",
    "Medium 1", "Medium 2", "Heavy 1", "Heavy 2", "Super 1", "Super 2", "Air Scout 1", "Air Scout 2",
    "Fighter 1", "Fighter 2", "Fighter 3", "Interceptor 1", "Interceptor 2", "Gunship 1", "Bomber 1",
    "Bomber 2", "Transport 1", "Transport 2", "Light Hull 1", "Light Hull 2", "Light Hull 3", "Medium Hull 1",
    "Medium Hull 2", "Medium Hull 3", "Large Hull 1", "Large Hull 2", "Large Hull 3", "Sub", "Base 1",
    "Base 2", "Base 3", "Base 4",
};

void GetChassisName(int nIndex, char* pszBuffer, int nLength)
{
    if (!pszBuffer || nLength <= 0) return;
    // An index outside the table gives an empty name. The length includes the terminator, and a
    // name that is too long is cut but still terminated.
    const char* p = nIndex >= 0 && nIndex < kChassisRecords ? s_apszChassisNames[nIndex] : "";
    std::snprintf(pszBuffer, size_t(nLength), "%s", p);
}

// ReadComponentFile uses the position found here as an index into g_aShells, so the order must
// match that of the shell records in the component member. Moving a name would silently give
// weapons the wrong shell.
static const char* const s_apszShellNames[kShellRecords] = {
    "7.62mm", "7.62mm Wadcutter", "7.62mm Hollow Point", "7.62mm Soft Point", "7.62mm Armour Piercing",
    "7.62mm Explosive Tip", "12.7mm", "12.7mm Wadcutter", "12.7mm Hollow Point", "12.7mm Soft Point",
    "12.7mm Armour Piercing", "12.7mm Explosive Tip", "14.5mm", "14.5mm Wadcutter", "14.5mm Hollow Point",
    "14.5mm Soft Point", "14.5mm Armour Piercing", "14.5mm Explosive Tip", "20mm", "20mm Wadcutter",
    "20mm Hollow Point", "20mm Soft Point", "20mm Armour Piercing", "20mm Explosive Tip", "28mm",
    "28mm Armour Piercing", "28mm Explosive Tip", "60mm", "60mm Armour Piercing", "60mm Explosive Tip", "80mm",
    "Rocket", "SAM", "Missile", "Flak", "200mm", "280mm", "400mm", "Small Bomb", "Medium Bomb", "Large Bomb",
    "torpedo", "A3 Polaris", "Short Flamethrower", "Flamethrower", "Flare", "21mm", "21mm Wadcutter",
    "21mm Hollow Point", "21mm Soft Point", "21mm Armour Piercing", "21mm Explosive Tip", "30mm",
    "30mm Wadcutter", "30mm Hollow Point", "30mm Soft Point", "30mm Armour Piercing", "30mm Explosive Tip",
};

int GetShellIndexByName(const char* pszName)
{
    // Null and unknown names both give -1, which the caller must test before indexing;
    // ReadComponentFile turns it into a null shell pointer.
    if (!pszName) return -1;
    for (int i = 0; i < kShellRecords; ++i)
        if (std::strcmp(s_apszShellNames[i], pszName) == 0) return i;
    return -1;
}

// ---- Value calculations ----------------------------------------------------------------

float GetChassisWeightFactor(const ChassisRecord* pChassis)
{
    if (!pChassis) return 1.0f;
    // Weight 21 gives 3.0 for most kinds, but about 1.17 for kind 5 with its larger divisor. The
    // floor of 1 below means that a light chassis, say weight 6, never lowers a value.
    const float f = pChassis->nKind == 5 ? float(pChassis->nWeight) / 18.0f : float(pChassis->nWeight) / 7.0f;
    return f >= 1.0f ? f : 1.0f;
}

float GetPercentFactor(int nPercent, int nCount)
{
    // The count cancels out of the formula, leaving 1 + percent / 100: 25 percent of 200 gives
    // (200 + 50) / 200 = 1.25. Zero must leave early because it would divide zero by zero.
    if (nCount == 0) return 1.0f;
    const float c = float(nCount);
    return (c + c * float(nPercent) / 100.0f) / c;
}

int GetChassisPercent(int nKind)
{
    // Kinds that are not listed give 0, so a new kind has to be added here to count at all.
    switch (nKind) {
    case 1: case 17: return 1;
    case 2: case 29: return 2;
    case 18: return 3;
    case 3: case 30: return 4;
    case 19: return 5;
    case 4: return 6;
    case 20: return 7;
    case 5: return 8;
    case 6: case 21: case 23: case 26: case 27: return 10;
    case 7: case 31: return 11;
    case 24: case 37: return 12;
    case 22: return 13;
    case 8: return 14;
    case 9: return 15;
    case 32: return 16;
    case 10: return 18;
    case 11: case 25: return 19;
    case 33: return 23;
    case 12: return 24;
    case 41: return 25;
    case 13: return 26;
    case 34: return 30;
    case 14: return 31;
    case 15: return 33;
    case 35: return 37;
    case 36: return 46;
    case 40: return 48;
    case 38: return 52;
    case 39: return 60;
    default: return 0;
    }
}

int CalcChassisValue(int nCount, int nPercent, const ChassisRecord* pChassis)
{
    const float w = GetChassisWeightFactor(pChassis);
    const float f = GetPercentFactor(nPercent, nCount);
    const float c = float(nCount);
    // The factor is exactly 1 when the percent or the count is zero, and then the second term is
    // left out entirely. With weight factor 2 and count 100 the value is 6000 at 0 percent, but
    // 6000 + 6000 x 1.1 x 0.85 = 11610 at 10 percent, so even a small percent makes a large step.
    if (f == 1.0f) return FloatToInt(w * 30.0f * c);
    return FloatToInt(w * 30.0f * c + c * w * f * 30.0f * 0.85f);
}

int CalcEngineValue(int nEngineIndex, int nAmount)
{
    // The share x blends two rates, 0.806 and 11.3. An amount of 100 gives about 80.6 at share 1,
    // 185.5 at 0.9 and 395.4 at 0.7, before conversion to an integer. The cases go by position in
    // the engine table, not by the engine's kind; indices 10 to 19 and those outside the table
    // keep share 1.
    float x = 1.0f;
    if (nEngineIndex >= 0 && nEngineIndex <= 8 && nEngineIndex % 2 == 0)
        x = 0.9f;
    else if ((nEngineIndex >= 1 && nEngineIndex <= 9 && nEngineIndex % 2 == 1) ||
             (nEngineIndex >= 20 && nEngineIndex <= 25))
        x = 0.7f;
    return FloatToInt(float(nAmount) * (x * 0.806f + (1.0f - x) * 11.3f));
}

int CalcSpecValue(const UnitSpec* pSpec, int nCount, int nEngineIndex)
{
    // Records not built from parts have no value by this formula and give 0, so callers must keep
    // the price those records already have.
    if (!pSpec || pSpec->nDesignKind != 5 || !pSpec->pDesign) return 0;
    const DesignRecord& d = *pSpec->pDesign;
    // Summed in 64 bits so that the products of rounds and cost cannot overflow on the way; only
    // the final result is reduced to 32 bits.
    int64_t v = CalcChassisValue(nCount, d.armour.nPercent, d.pChassis);
    // Without an engine both the fuel part and the engine's own value drop out, so the engine
    // index passed in does not matter then.
    if (d.pEngine) v += int64_t(CalcEngineValue(nEngineIndex, d.nFuel)) + d.pEngine->nValue1;
    const int nWeapons = std::clamp(int(pSpec->nWeaponCount), 0, kMaxSpecWeapons);
    for (int j = 0; j < nWeapons; ++j) {
        const WeaponRecord* pWeapon = pSpec->apWeapons[j];
        if (!pWeapon) continue;
        v += 3 * int64_t(pWeapon->nValue4);
        const ShellSpec* pShell = pSpec->aWeaponSlots[j].apShells[0];
        // Only the first shell of a slot is charged, and the division cuts off fractions weapon by
        // weapon: 40 rounds at cost 120 add 40 x 120 x 5 / 1000 = 24.
        if (pShell) v += int64_t(pSpec->anAmmunition[j]) * pShell->wCost * 5 / 1000;
    }
    return int(int32_t(uint32_t(uint64_t(v))));
}

// ---- Readers ---------------------------------------------------------------------------

bool ReadComponentFile(const uint8_t* pData, size_t cbData, int nPlayer, std::string* pstrError)
{
    if (!IsPlayer(nPlayer) || !pData) {
        if (pstrError) *pstrError = "has no data";
        return false;
    }
    // The member has no headers or counts of records, so the loops below must follow the stored
    // order exactly: shells, armour, engines, weapons, chassis. A failure returns at once and
    // leaves the records read so far in the tables; InitArmyData clears them.
    CMemberReader r(pData, cbData, pstrError);
    std::string strName, strModel, strOther;

    for (int i = 0; i < kShellRecords; ++i) {
        ShellSpec& s = g_aShells[nPlayer][i];
        int32_t nValue3 = 0;
        if (!r.String(&strName, "a shell") || !r.Int(&s.nClass, "a shell") || !r.Int(&s.nDamage, "a shell") ||
            !r.Int(&s.nRadius, "a shell") || !r.Int(&nValue3, "a shell") || !r.String(&strModel, "a shell") ||
            !r.Int(&s.nTypeCode, "a shell"))
            return false;
        // Stored as 32 bits, of which the record keeps the low sixteen.
        s.wCost = uint16_t(uint32_t(nValue3) & 0xFFFFu);
        // Zero survives the percentages applied later by ApplyCountryFile and ApplyWeaponPercent,
        // so setting it once here is enough.
        if (s.nTypeCode == SHELL_FLARE) s.nDamage = 0;
        s.nIndex = i;
        // The old strings are released before their pointers are overwritten, so that reading the
        // same player again does not pile up copies in s_OwnedStrings.
        FreeString(s.pszName);
        FreeString(s.pszModelName);
        // The name read from the member only moves the reader on; the name kept comes from the
        // game texts. Their ids lie in adjoining blocks: shells start at 1080 and armour at 1138,
        // which leaves room for exactly the 58 shells. A longer shell table would run into the
        // armour names.
        s.pszName = CopyString(TextOrEmpty(1080 + i));
        s.pszModelName = CopyString(strModel.data(), strModel.size());
    }
    for (int i = 0; i < kArmourRecords; ++i) {
        ArmourRecord& a = g_aArmour[nPlayer][i];
        if (!r.String(&strName, "an armour record") || !r.Int(&a.nValue1, "an armour record") ||
            !r.Short(&a.nPercent, "an armour record") || !r.Short(&a.nValue2, "an armour record"))
            return false;
        a.nIndex = i;
        std::snprintf(a.szName, sizeof(a.szName), "%s", TextOrEmpty(1138 + i));
    }
    for (int i = 0; i < kEngineRecords; ++i) {
        EngineRecord& e = g_aEngines[nPlayer][i];
        if (!r.String(&strName, "an engine") || !r.Int(&e.nValue8, "an engine") || !r.Int(&e.nValue1, "an engine") ||
            !r.Short(&e.nPower, "an engine") || !r.Short(&e.nFuel, "an engine") || !r.Short(&e.nValue2, "an engine") ||
            !r.Int(&e.nValue6, "an engine") || !r.Int(&e.nValue5, "an engine") || !r.Int(&e.nValue3, "an engine") ||
            !r.Int(&e.nValue4, "an engine") || !r.Int(&e.nValue7, "an engine"))
            return false;
        // Here the stored name does matter, for it is the only source of the kind. A name missing
        // from the table gives -1, and reading goes on.
        e.nKind = GetEngineKindByName(strName.c_str());
        e.nIndex = i;
        FreeString(e.pszName);
        e.pszName = CopyString(TextOrEmpty(1143 + i));
    }
    for (int i = 0; i < kReadWeaponRecords; ++i) {
        WeaponRecord& w = g_aWeapons[nPlayer][i];
        if (!r.String(&strName, "a weapon") || !r.Int(&w.nValue1, "a weapon") || !r.Int(&w.nValue4, "a weapon") ||
            !r.String(&strOther, "a weapon") || !r.Int(&w.nReload, "a weapon") || !r.Int(&w.nValue5, "a weapon") ||
            !r.Int(&w.nValue6, "a weapon") || !r.Int(&w.nValue2, "a weapon") || !r.Int(&w.nValue3, "a weapon") ||
            !r.String(&strModel, "a weapon") || !r.Short(&w.nValue8, "a weapon") || !r.Int(&w.nValue7, "a weapon"))
            return false;
        const int nShell = GetShellIndexByName(strOther.c_str());
        // Links to this player's own shell by address, so damage scaled later is seen through the
        // weapon as well. A name that is not in the shell table leaves the weapon without a shell.
        w.pShell = nShell >= 0 ? &g_aShells[nPlayer][nShell] : nullptr;
        w.nIndex = i;
        FreeString(w.pszName);
        FreeString(w.pszModelName);
        w.pszName = CopyString(TextOrEmpty(1169 + i));
        w.pszModelName = CopyString(strModel.data(), strModel.size());
    }
    // The member holds no records for the built-in weapons. Their index must still be set, because
    // LinkDesignPartRecord uses it as the slot value of a mount.
    for (int i = kReadWeaponRecords; i < kWeaponRecords; ++i) g_aWeapons[nPlayer][i].nIndex = i;
    for (int i = 0; i < kChassisRecords; ++i) {
        ChassisRecord& c = g_aChassis[nPlayer][i];
        int32_t nAttachments = 0;
        if (!r.String(&strName, "a chassis") || !r.Int(&c.nKind, "a chassis") || !r.Int(&nAttachments, "a chassis"))
            return false;
        // Tested before the loop, since the count decides how far the fixed attachment arrays are
        // written.
        if (nAttachments < 0 || nAttachments > kMaxAttachments) return r.Fail("has a bad attachment count in", "a chassis");
        c.nAttachments = int16_t(nAttachments);
        for (int k = 0; k < nAttachments; ++k) {
            if (!r.String(&strOther, "an attachment") || !r.Short(&c.anAttachValue16[k], "an attachment") ||
                !r.Int(&c.anAttachValue32[k], "an attachment"))
                return false;
            // Clearing the field and copying at most one byte less than it holds leaves a
            // terminator in place even when the stored name is too long.
            std::memset(c.aszAttachNames[k], 0, kAttachmentNameBytes);
            std::memcpy(c.aszAttachNames[k], strOther.data(), std::min<size_t>(strOther.size(), kAttachmentNameBytes - 1));
        }
        std::string strName2, strName3;
        if (!r.Int(&c.nWeight, "a chassis") || !r.String(&strName2, "a chassis") || !r.Short(&c.nA, "a chassis") ||
            !r.String(&strName3, "a chassis") || !r.Short(&c.nB, "a chassis") || !r.Int(&c.nTopSpeed, "a chassis") ||
            !r.Int(&c.nValue2, "a chassis") || !r.Int(&c.nValue3, "a chassis") || !r.Int(&c.nValue9, "a chassis") ||
            !r.Int(&c.nValue4, "a chassis") || !r.Int(&c.nValue5, "a chassis") || !r.Int(&c.nValue10, "a chassis") ||
            !r.Int(&c.nValue1, "a chassis") || !r.String(&strModel, "a chassis") || !r.Int(&c.nAmmo1, "a chassis") ||
            !r.Int(&c.nAmmo2, "a chassis") || !r.Int(&c.nValue6, "a chassis") || !r.Int(&c.nValue7, "a chassis") ||
            !r.Int(&c.nValue8, "a chassis"))
            return false;
        c.nIndex = i;
        FreeString(c.pszName);
        FreeString(c.pszModelName);
        FreeString(c.pszName2);
        FreeString(c.pszName3);
        c.pszName = CopyString(TextOrEmpty(1216 + i));
        c.pszModelName = CopyString(strModel.data(), strModel.size());
        c.pszName2 = CopyString(strName2.data(), strName2.size());
        c.pszName3 = CopyString(strName3.data(), strName3.size());
    }
    // The layout carries no version or total, so leftover bytes are the one sign that the fields
    // were read in the wrong shape although each read succeeded.
    if (!r.AtEnd()) return r.Fail("has bytes past", "the last chassis");
    return true;
}

bool ApplyCountryFile(const uint8_t* pData, size_t cbData, int nPlayer, std::string* pstrError)
{
    // This exact size is the only bounds check: the reads below advance without looking, so the
    // size constant and the loops must change together.
    if (!IsPlayer(nPlayer) || !pData || cbData != size_t(kCountryFileBytes)) {
        if (pstrError) *pstrError = "is not " + std::to_string(kCountryFileBytes) + " bytes long";
        return false;
    }
    const uint8_t* p = pData;
    auto next = [&p]() {
        const int32_t v = ReadI32(p);
        p += 4;
        return v;
    };
    // The percentages carry no labels, and their meaning comes from the order of these calls
    // alone. Values are scaled in place, so a second run would compound: 100 at 110 percent
    // becomes 110, then 121.
    for (ShellSpec& s : g_aShells[nPlayer]) s.nDamage = Scale(s.nDamage, next());
    for (EngineRecord& e : g_aEngines[nPlayer]) {
        e.nValue1 = Scale(e.nValue1, next());
        e.nPower = Scale16(e.nPower, next());
        e.nFuel = Scale16(e.nFuel, next());
        e.nValue2 = Scale16(e.nValue2, next());
    }
    for (int i = 0; i < kReadWeaponRecords; ++i) {
        WeaponRecord& w = g_aWeapons[nPlayer][i];
        w.nValue4 = Scale(w.nValue4, next());
        w.nValue5 = Scale(w.nValue5, next());
        w.nValue2 = Scale(w.nValue2, next());
        w.nValue8 = Scale16(w.nValue8, next());
    }
    // The member still has four 4-byte percentages for each built-in weapon. They must be stepped
    // over, or the chassis below would be scaled with the weapons' numbers.
    p += 4 * 4 * (kWeaponRecords - kReadWeaponRecords);  // the built-in weapons take none
    for (ChassisRecord& c : g_aChassis[nPlayer]) {
        // Taken into a variable because the value is used twice while next() may run only once. A
        // weight percentage of zero counts as 100; in the other fields zero really gives zero.
        const int32_t nWeight = next();
        c.nWeight = Scale(c.nWeight, nWeight == 0 ? 100 : nWeight);
        c.nA = Scale16(c.nA, next());
        c.nB = Scale16(c.nB, next());
        c.nTopSpeed = Scale(c.nTopSpeed, next());
        c.nAmmo1 = Scale(c.nAmmo1, next());
        c.nAmmo2 = Scale(c.nAmmo2, next());
        c.nValue6 = Scale(c.nValue6, next());
        c.nValue8 = Scale(c.nValue8, next());
    }
    return true;
}

bool CheckDesignRows(const uint8_t* pRows, size_t cbRows, std::string* pstrError)
{
    auto fail = [pstrError](int nRow, const char* pszWhy) {
        if (pstrError) *pstrError = "row " + std::to_string(nRow) + " " + pszWhy;
        return false;
    };
    if (!pRows || cbRows != size_t(kDesignRows) * kDesignRowBytes) {
        if (pstrError) *pstrError = "is not " + std::to_string(kDesignRows * kDesignRowBytes) + " bytes long";
        return false;
    }
    for (int i = 0; i < kDesignRows; ++i) {
        const uint8_t* pRow = pRows + size_t(i) * kDesignRowBytes;
        // A type code of zero marks an empty row. BuildSpecsFromDesigns skips it too, so the rest
        // of the row may hold anything.
        if (ReadI32(pRow + kRowTypeCode) == 0) continue;
        for (int nOffset : {int(kRowModelName), int(kRowUnitName), int(kRowBaseModel)})
            if (!HasTerminator(pRow + nOffset, kRowStringBytes)) return fail(i, "has a name without a terminator");
        const int nWeapons = ReadU16(pRow + kRowWeaponCount);
        // The count comes before the shell loop because it sets how many 8-byte entries are read;
        // beyond five, the shell entries would run into the weapon entries.
        if (nWeapons > kMaxSpecWeapons) return fail(i, "has more than five weapons");
        for (int j = 0; j < nWeapons; ++j) {
            const int32_t nShell = ReadI32(pRow + kRowShells + 8 * j);
            if (nShell < 0 || nShell >= kShellRecords) return fail(i, "names a shell outside the table");
        }
        // Only rows of design kind 5 are built from parts, so for the others the chassis, armour
        // and weapon fields are never used as indices and need not be valid.
        if (ReadU16(pRow + kRowDesignKind) != 5) continue;
        // The engine index is deliberately absent from these tests: BuildSpecsFromDesigns takes an
        // index outside the engine table to mean no engine.
        const int32_t nChassis = ReadI32(pRow + kRowChassis);
        const int32_t nArmour = ReadI32(pRow + kRowArmour);
        if (nChassis < 0 || nChassis >= kChassisRecords) return fail(i, "names a chassis outside the table");
        if (nArmour < 0 || nArmour >= kArmourRecords) return fail(i, "names an armour outside the table");
        for (int j = 0; j < nWeapons; ++j) {
            const int32_t nWeapon = ReadI32(pRow + kRowWeapons + 8 * j);
            if (nWeapon < 0 || nWeapon >= kWeaponRecords) return fail(i, "names a weapon outside the table");
        }
    }
    return true;
}

// ---- Unit records ----------------------------------------------------------------------

namespace {
// The repair vehicle and the supply ship work with the built-in crane and arm: their first
// two weapon slots, the arm's third word giving the repair rate.
void SetServiceWeapons(int nPlayer, int32_t nType, const WeaponRecord** apWeapons)
{
    // Overwrites the first two slots whatever the row named, so it has to run after the row's
    // weapons are set. It also writes into the player's shared weapon record, an entry that
    // ClearArmyData resets and that is therefore set again with each build.
    if (nType != 0x203 && nType != 0x80201) return;
    apWeapons[0] = &g_aWeapons[nPlayer][kWeaponRepairTurret];
    apWeapons[1] = &g_aWeapons[nPlayer][kWeaponRepairMuzzle];
    g_aWeapons[nPlayer][kWeaponRepairMuzzle].nSpecial = 20;
}
} // namespace

// Appends to the player's records and leaves no gaps for skipped rows, so a row number is not a
// record index. pSpecs must be the array that g_anUnitSpecCount counts for this player. Components
// have to be read and scaled beforehand, since armour is copied and hit points are worked out
// here.
void BuildSpecsFromDesigns(const uint8_t* pRows, UnitSpec* pSpecs, int nCount, int nPlayer)
{
    if (!pRows || !pSpecs || !IsPlayer(nPlayer)) return;
    const bool bSkirmish = g_GameRules.IsSkirmish();
    const int nAmmoPercent = AmmoPercent();
    const int nModelSet = g_aPlayers[nPlayer].m_nModels;
    for (int r = 0; r < nCount; ++r) {
        const uint8_t* pRow = pRows + size_t(r) * kDesignRowBytes;
        const int32_t nType = ReadI32(pRow + kRowTypeCode);
        if (nType == 0) continue;
        // In a skirmish, types with bit 0x100 set above the low byte are left out, together with
        // two single types. Records after them move up, so indices differ between a skirmish and
        // other games.
        if (bSkirmish && (((nType & ~0xFF) & 0x100) || nType == 0x202 || nType == 0x8801)) continue;
        const int s = g_anUnitSpecCount[nPlayer];
        if (s >= kMaxUnitSpecs) break;
        UnitSpec& spec = pSpecs[s];
        spec.nIndex = s;
        spec.nFinal = 5;
        spec.nDesignKind = int16_t(ReadU16(pRow + kRowDesignKind));
        spec.pszName = CopyString(RowString(pRow, kRowUnitName));
        char szKey[kRowStringBytes + 16];
        // The player number is added to the row's model name, so two players with the same kind
        // get different keys: "tank" becomes "tank0" and "tank1". The 16 extra bytes leave room
        // for the number after a name of 63 characters.
        std::snprintf(szKey, sizeof(szKey), "%s%d", RowString(pRow, kRowModelName), nPlayer);
        spec.pszModelFile = CopyString(szKey);
        spec.nTypeCode = nType;
        spec.nCategory = ReadI32(pRow + kRowCategory);
        spec.nTurnRate = int16_t(TurnRateOf(nType));
        const int nWeapons = std::min<int>(ReadU16(pRow + kRowWeaponCount), kMaxSpecWeapons);
        spec.nWeaponCount = int16_t(nWeapons);
        spec.nMountCount = int16_t(nWeapons);
        // Categories 5 and 6 are priced from the second value field, except type 0x8801, which
        // uses the first like the remaining categories. nValueA below is taken from the first
        // field in every case.
        const bool bValueB = spec.nCategory == 5 || (spec.nCategory == 6 && nType != 0x8801);
        spec.nPrice = ReadI32(pRow + (bValueB ? kRowValueB : kRowValueA));
        if (!InfantryKindValue(nType, &spec.nInfantryValue)) spec.nInfantryValue = ReadI32(pRow + kRowKindValue);
        // A divisor below 1 (or none at all) counts as 1.
        float fDivisor = ReadF32(pRow + kRowAmmoDivisor);
        // The negated comparison also catches a NaN, which fails every comparison. Together with
        // the cap below, it keeps the divisor within 1 to 1000000, so the later division can
        // neither be by zero nor overflow.
        if (!(fDivisor >= 1.0f)) fDivisor = 1.0f;
        if (fDivisor > 1000000.0f) fDivisor = 1000000.0f;
        const int nDivisor = FloatToInt(fDivisor);
        for (int j = 0; j < nWeapons; ++j) {
            const int32_t nShell = ReadI32(pRow + kRowShells + 8 * j);
            spec.aWeaponSlots[j].apShells[0] =
                nShell >= 0 && nShell < kShellRecords ? &g_aShells[nPlayer][nShell] : nullptr;
            spec.aWeaponSlots[j].nShells = 1;
            // Multiplied before dividing to keep precision: 50 in the row with divisor 2 gives
            // 2500, and an ammunition setting of 50 percent then leaves 1250. The largest 16-bit
            // count times 100 still fits an int.
            const int a = int(ReadU16(pRow + kRowShells + 8 * j + 4)) * 100 / nDivisor;
            // Rounds beyond the 16 bits of the record are kept at its largest count.
            const int nRounds = FloatToInt(float(a) * (float(nAmmoPercent) / 100.0f));
            spec.anAmmunition[j] = int16_t(std::clamp(nRounds, 0, 32767));
        }
        spec.nValueC = int16_t(ReadU16(pRow + kRowValueC));
        spec.nBaseValue = ReadI32(pRow + kRowBaseValue);
        spec.nWeight = spec.nBaseValue;
        spec.nValueA = ReadI32(pRow + kRowValueA);
        const int32_t nSpeed = ReadI32(pRow + kRowSpeed);
        if (spec.nDesignKind == 5) {
            const int nChassis = ReadI32(pRow + kRowChassis);
            const int nArmour = ReadI32(pRow + kRowArmour);
            const int nEngine = ReadI32(pRow + kRowEngine);
            // Leaving through the continue below skips the count at the end of the loop, so the
            // next row reuses this unit record and no half-filled one becomes visible.
            const uint16_t d = g_anDesignRecordCount[nPlayer];
            if (d >= kMaxUnitSpecs || nChassis < 0 || nChassis >= kChassisRecords || nArmour < 0 ||
                nArmour >= kArmourRecords)
                continue;  // the rows are checked before; the record is not counted
            DesignRecord& design = g_aDesignRecords[nPlayer][d];
            g_anDesignRecordCount[nPlayer] = uint16_t(d + 1);
            // Reset first, so that pointers and names from an earlier use of the entry do not
            // survive where this row sets nothing.
            design = DesignRecord();
            design.nTypeCode = nType;
            design.pChassis = &g_aChassis[nPlayer][nChassis];
            // Type 0x8801 gets neither engine nor fuel even if its row names them, and
            // CalcSpecValue then leaves out the engine's part.
            if (nType != 0x8801) {
                design.pEngine = nEngine >= 0 && nEngine < kEngineRecords ? &g_aEngines[nPlayer][nEngine] : nullptr;
                design.nFuel = ReadU16(pRow + kRowEngineValue);
            }
            // A copy, unlike the chassis, engine and weapons, which are pointers into the tables.
            // Later changes to g_aArmour do not reach a design that has already been built.
            design.armour = g_aArmour[nPlayer][nArmour];
            for (int j = 0; j < nWeapons; ++j) {
                const int32_t nWeapon = ReadI32(pRow + kRowWeapons + 8 * j);
                if (nWeapon >= 0 && nWeapon < kWeaponRecords) design.apWeapons[j] = &g_aWeapons[nPlayer][nWeapon];
                // A 4-byte name, terminated or cut to three characters.
                std::memcpy(design.aszAttachNames[j], pRow + kRowWeapons + 8 * j + 4, 3);
                design.aszAttachNames[j][3] = '\0';
            }
            design.nWeaponCount = uint16_t(nWeapons);
            // The built-in weapons replace what the row named, so these three steps must follow
            // the loop above. nWeaponCount still comes from the row and is not raised for them.
            if (nType == 0x205) design.apWeapons[0] = &g_aWeapons[nPlayer][kWeaponMineLaying];
            SetServiceWeapons(nPlayer, nType, design.apWeapons);
            if (nType == 0x80202 || nType == 0x206) design.apWeapons[0] = &g_aWeapons[nPlayer][kWeaponRadar];
            // Must follow the replacements above, so that the unit record and its design name the
            // same weapons.
            for (int j = 0; j < kMaxSpecWeapons; ++j) spec.apWeapons[j] = design.apWeapons[j];
            spec.nHitPoints = CalcDesignCost(design.armour.nPercent, spec.nBaseValue, nChassis);
            const uint16_t wSpeed = uint16_t(nSpeed);
            if (IsAircraftType(nType)) {
                // The row's speed is the flying speed; 15 is a starting figure for the ground that
                // RecalcDesignSpecs later replaces.
                design.ground.wSpeed = spec.ground.wSpeed = 15;
                design.air.wSpeed = spec.air.wSpeed = wSpeed;
            } else if (IsShipType(nType)) {
                design.water.wSpeed = spec.water.wSpeed = wSpeed;
            } else {
                design.ground.wSpeed = spec.ground.wSpeed = wSpeed;
            }
            spec.pDesign = &design;
        } else {
            char szBase[kRowStringBytes];
            std::snprintf(szBase, sizeof(szBase), "%s", RowString(pRow, kRowBaseModel));
            // Only the first character changes, so model set 3 turns "1tent" into "3tent". The
            // limit of 1 to 9 keeps the set a single digit; with other sets the name stays as it
            // is.
            if (szBase[0] && !KeepsBaseModelName(szBase) && nModelSet >= 1 && nModelSet <= 9)
                szBase[0] = char('0' + nModelSet);
            spec.pszBaseModelName = CopyString(szBase);
            // Kinds not built from parts pick their movement by category, while designs go by the
            // bits of the type code. Category 6 gets its three tables of eleven numbers here and
            // no speed.
            switch (spec.nCategory) {
            case 4:
                spec.air.wSpeed = uint16_t(nSpeed);
                spec.ground.wSpeed = 15;
                break;
            case 6:
                for (int k = 0; k < 11; ++k) {
                    spec.anTables[0][k] = ReadI32(pRow + kRowTable1 + 4 * k);
                    spec.anTables[1][k] = ReadI32(pRow + kRowTable2 + 4 * k);
                    spec.anTables[2][k] = ReadI32(pRow + kRowTable3 + 4 * k);
                }
                break;
            case 7: spec.water.wSpeed = uint16_t(nSpeed); break;
            default: spec.ground.wSpeed = uint16_t(nSpeed); break;
            }
            // These two types carry tables 0 and 2 whatever their category is; table 1 is filled
            // only through category 6.
            if (nType == 0x201 || nType == 0x204)
                for (int k = 0; k < 11; ++k) {
                    spec.anTables[0][k] = ReadI32(pRow + kRowTable1 + 4 * k);
                    spec.anTables[2][k] = ReadI32(pRow + kRowTable3 + 4 * k);
                }
            // Without parts there is no armour percentage or chassis to pass, so a fixed 10 and
            // the index -1 stand in for them.
            spec.nHitPoints = CalcDesignCost(10, spec.nBaseValue, -1);
            // A service kind not built from parts still carries its crane and arm.
            SetServiceWeapons(nPlayer, nType, spec.apWeapons);
        }
        // The tank a vehicle of the kind holds: the figure its price and build charge, so
        // that every moving kind uses fuel and can be refuelled, built-in kinds too.
        spec.nFuelCapacity = GetSpecFuelCapacity(&spec);
        // The record counts only from here on, after its last field is set. The next row then uses
        // index s + 1.
        g_anUnitSpecCount[nPlayer] = uint16_t(s + 1);
    }
}

namespace {
// The part records of the design records, index for index, with their turrets' mounts.
UnitPartRecord s_aPartRecords[kMaxPlayers][kMaxUnitSpecs];
// Part records point into this array, using the same player and design index, so a mount needs no
// allocation or release of its own.
MountRecord s_aMountRecords[kMaxPlayers][kMaxUnitSpecs][kMaxTurrets];
}  // namespace

void LinkDesignPartRecord(int nPlayer, UnitSpec* pSpec)
{
    if (!pSpec || nPlayer < 0 || nPlayer >= kMaxPlayers) return;
    // Cleared before the tests, so a record that has no design ends with null rather than with an
    // old link.
    pSpec->pPartRecord = nullptr;
    if (pSpec->nDesignKind != 5 || !pSpec->pDesign) return;
    // The distance from the start of the player's table is the design's index: a pointer to entry
    // 7 gives 7. This works only for designs stored in g_aDesignRecords; one belonging to another
    // player falls outside the range and is refused.
    const ptrdiff_t d = pSpec->pDesign - g_aDesignRecords[nPlayer];
    if (d < 0 || d >= kMaxUnitSpecs) return;
    const DesignRecord& design = *pSpec->pDesign;
    UnitPartRecord& part = s_aPartRecords[nPlayer][d];
    part = UnitPartRecord();
    // Model pointers are copied as they stand now, so a link made before the models are loaded
    // would keep null. LoadArmies therefore loads them before RecalcDesignSpecs calls this.
    part.pModel = design.pChassis ? design.pChassis->pModel : nullptr;
    part.nEngineKind = design.pEngine ? design.pEngine->nKind : -1;
    const float fSetting = g_GameRules.GetSettings().m_fSpeed;
    const DefaultWeaponFigures figures =
        GetDefaultWeaponFigures(uint32_t(pSpec->nTypeCode), fSetting >= 1.0f ? fSetting : 1.0f);
    const int n = std::clamp<int>(design.nWeaponCount, 0, kMaxTurrets);
    for (int i = 0; i < n; ++i) {
        MountRecord& mount = s_aMountRecords[nPlayer][d][i];
        mount = MountRecord();
        const WeaponRecord* pWeapon = design.apWeapons[i];
        const UnitWeaponSlot& slot = pSpec->aWeaponSlots[i];
        const ShellSpec* pShell = slot.nShells > 0 ? slot.apShells[0] : nullptr;
        mount.spec = MakeDefaultWeaponSpec(pShell ? pShell->nTypeCode : 0, figures);
        mount.nHitPoints = pSpec->nHitPoints;
        // The slot value is the weapon's index in the player's table. A slot without a weapon
        // still gets a mount, marked with kUnturretedSlot.
        mount.nSlotValue = pWeapon ? pWeapon->nIndex : kUnturretedSlot;
        mount.pModel = pWeapon ? pWeapon->pModel : nullptr;
        // The two name fields may differ in size, so the shorter one limits the copy, and the last
        // byte is then forced to zero because the copy itself may not bring a terminator.
        std::memcpy(part.aszMountNames[i], design.aszAttachNames[i],
                    std::min<size_t>(sizeof(part.aszMountNames[i]), sizeof(design.aszAttachNames[i])));
        part.aszMountNames[i][kMountNameBytes - 1] = '\0';
        part.apMounts[i] = &mount;
        part.nTurretCount = int16_t(i + 1);
    }
    pSpec->pPartRecord = &part;
}

// Run once per load. Designs are worked out afresh and could be repeated, but the ground speed of
// other kinds is multiplied in place and would grow with every call when the speed setting is
// above 1.
void RecalcDesignSpecs(int nPlayerCount)
{
    const float fSetting = g_GameRules.GetSettings().m_fSpeed;
    const float f = fSetting >= 1.0f ? fSetting : 1.0f;
    nPlayerCount = std::clamp(nPlayerCount, 0, kMaxPlayers);
    for (int p = 0; p < nPlayerCount; ++p) {
        const int n = std::min<int>(g_anUnitSpecCount[p], kMaxUnitSpecs);
        for (int i = 0; i < n; ++i) {
            UnitSpec& spec = g_aUnitSpecs[p][i];
            if (spec.nDesignKind == 5 && spec.pDesign) {
                LinkDesignPartRecord(p, &spec);
                DesignRecord& d = *spec.pDesign;
                const int nEngine = d.pEngine ? d.pEngine->nIndex : 0;
                const int v = CalcSpecValue(&spec, spec.nBaseValue, nEngine);
                // For designs this replaces the price taken from the row. The speed below depends
                // on this value, so it must be worked out first.
                spec.nValueA = spec.nPrice = v;
                const uint16_t wSpeed = uint16_t(CalcDesignSpeed(d.pEngine, v, d.pChassis));
                if (IsAircraftType(spec.nTypeCode)) {
                    // On the ground an aircraft gets half its flying speed, but at least 30: a
                    // speed of 100 gives 50, and 40 gives 30.
                    d.ground.wSpeed = spec.ground.wSpeed = uint16_t(std::max(wSpeed / 2, 30));
                    d.air.wSpeed = spec.air.wSpeed = wSpeed;
                } else if (IsShipType(spec.nTypeCode)) {
                    d.water.wSpeed = spec.water.wSpeed = wSpeed;
                } else {
                    d.ground.wSpeed = spec.ground.wSpeed = wSpeed;
                }
            } else if (spec.nDesignKind != 5) {
                // This one type has a fixed value instead of the one in its row; its price is not
                // changed.
                if (spec.nTypeCode == 0x408201) spec.nValueA = 30000;
                spec.ground.wSpeed = uint16_t(FloatToInt(float(spec.ground.wSpeed) * f));
            }
        }
    }
}

int FindMineSpecIndex(int nPlayer)
{
    if (!IsPlayer(nPlayer)) return -1;
    return FindSpecIndexByType(0x2000201, g_aUnitSpecs[nPlayer], g_anUnitSpecCount[nPlayer]);
}

// ---- Saved custom kinds ----------------------------------------------------------------

namespace {

bool ReadMovement(CMemberReader& r, UnitMovement* pMove, const char* pszWhat)
{
    int32_t nSpeed = 0;
    // The speed takes four bytes in the data though the record keeps sixteen bits, and 14 bytes
    // are copied unread after it, so one movement takes 18 bytes.
    if (!r.Int(&nSpeed, pszWhat) || !r.Bytes(pMove->abRest, 14, pszWhat)) return false;
    pMove->wSpeed = uint16_t(uint32_t(nSpeed) & 0xFFFFu);
    return true;
}

// An index stored in place of a pointer: a present flag, then the index when it is set.
template <typename T>
bool ReadTableIndex(CMemberReader& r, T* pTable, int nCount, T** ppOut, const char* pszWhat)
{
    int32_t nPresent = 0, nIndex = 0;
    *ppOut = nullptr;
    if (!r.Int(&nPresent, pszWhat)) return false;
    if (nPresent == 0) return true;
    if (!r.Int(&nIndex, pszWhat)) return false;
    // Checked before the address is formed. The pointer leads into the table of the player being
    // loaded, so a saved kind uses that player's own scaled components.
    if (nIndex < 0 || nIndex >= nCount) return r.Fail("has an index outside the table in", pszWhat);
    *ppOut = &pTable[nIndex];
    return true;
}

bool ReadSavedDesignRecord(CMemberReader& r, int nPlayer, DesignRecord* pDesign)
{
    const char* what = "a saved design";
    // Filled locally and copied out only at the end, so a failure part way leaves the caller's
    // design untouched.
    DesignRecord d;
    uint8_t abArmour[68] = {};
    int16_t nUnused16 = 0, nWeapons = 0;
    int32_t nUnused = 0;
    if (!r.Int(&d.nTypeCode, what) || !ReadMovement(r, &d.ground, what) || !ReadMovement(r, &d.water, what) ||
        !ReadMovement(r, &d.air, what) || !r.Bytes(abArmour, sizeof(abArmour), what))
        return false;
    const uint8_t* pArmour = abArmour;
    // The saved armour is packed with no gaps: percentage at 0, first value at 2, second value at
    // 6, index at 8, name at 12. The value at offset 2 is not aligned for a 4-byte read, hence the
    // byte copies.
    std::memcpy(&d.armour.nPercent, pArmour, 2);
    std::memcpy(&d.armour.nValue1, pArmour + 2, 4);
    std::memcpy(&d.armour.nValue2, pArmour + 6, 2);
    std::memcpy(&d.armour.nIndex, pArmour + 8, 4);
    std::memcpy(d.armour.szName, pArmour + 12, kArmourNameBytes);
    d.armour.szName[kArmourNameBytes - 1] = '\0';
    ChassisRecord* pChassis = nullptr;
    EngineRecord* pEngine = nullptr;
    // These counts and the unused field are two bytes wide in the data, so they need Half. Fields
    // that are not kept must still be read, or all that follows would be out of step.
    if (!r.Half(&nUnused16, what) || !ReadTableIndex(r, g_aChassis[nPlayer], kChassisRecords, &pChassis, what) ||
        !r.Int(&d.nFuel, what) || !r.Int(&nUnused, what) ||
        !ReadTableIndex(r, g_aEngines[nPlayer], kEngineRecords, &pEngine, what) || !r.Half(&nWeapons, what))
        return false;
    d.pChassis = pChassis;
    d.pEngine = pEngine;
    if (nWeapons < 0 || nWeapons > kMaxDesignWeapons) return r.Fail("has a bad weapon count in", what);
    d.nWeaponCount = uint16_t(nWeapons);
    for (int j = 0; j < nWeapons; ++j) {
        WeaponRecord* pWeapon = nullptr;
        if (!ReadTableIndex(r, g_aWeapons[nPlayer], kWeaponRecords, &pWeapon, what)) return false;
        d.apWeapons[j] = pWeapon;
    }
    // Eleven names of eleven bytes; the record keeps the first five, cut to nine characters.
    char aszNames[11][11];
    // The whole block of 121 bytes is read although fewer names are kept, because the reader has
    // to stand at the field behind it.
    if (!r.Bytes(aszNames, sizeof(aszNames), what) || !r.Int(&nUnused, what)) return false;
    for (int j = 0; j < kMaxSpecWeapons; ++j) {
        std::memcpy(d.aszAttachNames[j], aszNames[j], kAttachmentNameBytes - 1);
        d.aszAttachNames[j][kAttachmentNameBytes - 1] = '\0';
    }
    *pDesign = d;
    return true;
}

bool ReadSavedSpec(CMemberReader& r, int nPlayer, UnitSpec* pSpec)
{
    const char* what = "a saved unit record";
    UnitSpec s;
    std::string strName;
    int16_t nWeapons = 0;
    int32_t nIndex = 0, nUnused = 0;
    // The stored index is read only to move on; ReadSavedSpecs assigns the index that fits the
    // present table.
    if (!r.Int(&nIndex, what) || !r.String(&strName, what) || !r.Int(&s.nTypeCode, what) ||
        !r.Int(&s.nCategory, what) || !r.Int(&s.nHitPoints, what) || !r.Int(&s.nPrice, what) ||
        !r.Int(&s.nBaseValue, what) || !r.Half(&s.nValueC, what))
        return false;
    // The three tables are interleaved: entry 0 of tables 0, 1 and 2 comes first, then entry 1 of
    // each. The fourth number read is therefore anTables[0][1].
    for (int i = 0; i < 11; ++i)
        for (int t = 0; t < 3; ++t)
            if (!r.Int(&s.anTables[t][i], what)) return false;
    if (!ReadMovement(r, &s.ground, what) || !ReadMovement(r, &s.water, what) || !ReadMovement(r, &s.air, what) ||
        !r.Int(&nUnused, what) || !r.Half(&s.nDesignKind, what) || !r.Int(&s.nValueA, what) ||
        !r.Half(&nWeapons, what))
        return false;
    if (nWeapons < 0 || nWeapons > kMaxSpecWeapons) return r.Fail("has a bad weapon count in", what);
    s.nWeaponCount = s.nMountCount = nWeapons;
    for (int j = 0; j < nWeapons; ++j) {
        WeaponRecord* pWeapon = nullptr;
        if (!ReadTableIndex(r, g_aWeapons[nPlayer], kWeaponRecords, &pWeapon, what)) return false;
        s.apWeapons[j] = pWeapon;
    }
    if (!r.Int(&s.nInfantryValue, what)) return false;
    // The data holds an entry for every slot of the record, not just for the weapons counted
    // above, so this loop must not stop at nWeapons.
    for (UnitWeaponSlot& slot : s.aWeaponSlots) {
        if (!r.Int(&slot.nShells, what)) return false;
        // The limit protects the shell array of the slot, which the loop below fills by index.
        if (slot.nShells < 0 || slot.nShells > 5) return r.Fail("has a bad shell count in", what);
        for (int k = 0; k < slot.nShells; ++k) {
            int32_t nShell = 0;
            if (!r.Int(&nShell, what)) return false;
            if (nShell < 0 || nShell >= kShellRecords) return r.Fail("has an index outside the table in", what);
            slot.apShells[k] = &g_aShells[nPlayer][nShell];
        }
        if (!r.Half(&s.anAmmunition[&slot - s.aWeaponSlots], what)) return false;
    }
    int32_t bDesign = 0;
    if (!r.Half(&s.nTurnRate, what) || !r.Int(&bDesign, what)) return false;
    if (bDesign) {
        // The design goes into the next unused entry, and the count rises only after it was read
        // in full, so a damaged design leaves the count as it was.
        const uint16_t d = g_anDesignRecordCount[nPlayer];
        if (d >= kMaxUnitSpecs) return r.Fail("has one design too many in", what);
        if (!ReadSavedDesignRecord(r, nPlayer, &g_aDesignRecords[nPlayer][d])) return false;
        g_anDesignRecordCount[nPlayer] = uint16_t(d + 1);
        s.pDesign = &g_aDesignRecords[nPlayer][d];
    }
    if (!r.Half(&s.nFinal, what)) return false;
    // Copied as the last step, when nothing can fail any more, so an abandoned record leaves no
    // string behind.
    s.pszName = CopyString(strName.data(), strName.size());
    *pSpec = s;
    return true;
}

} // namespace

bool ReadSavedSpecs(int nPlayer, const uint8_t* pData, size_t cbData, size_t* pcbUsed, std::string* pstrError)
{
    // Null data is treated as zero bytes long, so the first read fails with a reason instead of
    // touching the pointer.
    CMemberReader r(pData, pData ? cbData : 0, pstrError);
    if (!IsPlayer(nPlayer)) return r.Fail("names no player in", "the saved unit records");
    // The land mine marks the end of the built-in kinds. Saved kinds are written from the record
    // behind it, over whatever stood there, so the built-in records must exist before this is
    // called.
    const int nFirst = FindMineSpecIndex(nPlayer);
    if (nFirst < 0) return r.Fail("have no land mine to follow in", "the saved unit records");
    int32_t nCount = 0;
    if (!r.Int(&nCount, "the saved unit records")) return false;
    // Only the records behind the mine are free: in a table of 100 with the mine at index 60, at
    // most 39 fit. Subtracting from the table size avoids an overflow that adding a huge count
    // could cause.
    if (nCount < 0 || nCount > kMaxUnitSpecs - 1 - nFirst) return r.Fail("have a bad count in", "the saved unit records");
    for (int i = 0; i < nCount; ++i) {
        const int nSpec = nFirst + 1 + i;
        FreeString(g_aUnitSpecs[nPlayer][nSpec].pszName);
        if (!ReadSavedSpec(r, nPlayer, &g_aUnitSpecs[nPlayer][nSpec])) return false;
        g_aUnitSpecs[nPlayer][nSpec].nIndex = nSpec;
    }
    // Set only after every record was read, and set rather than added to, so kinds behind the last
    // saved one drop out. After a failure the old count stands although some records may already
    // have been replaced.
    g_anUnitSpecCount[nPlayer] = uint16_t(nFirst + 1 + nCount);
    if (pcbUsed) *pcbUsed = r.Position();
    return true;
}

// ---- Match settings --------------------------------------------------------------------

namespace {
// The product is formed in 64 bits before it becomes a float, so large values do not overflow.
// Unlike Scale, the result goes through FloatToInt, so the two must not be swapped where exact
// results matter.
int32_t ScaleBySetting(int32_t nValue, int nPercent) { return FloatToInt(float(int64_t(nPercent) * nValue) / 100.0f); }
} // namespace

void ApplyFuelPercent(int nPercent)
{
    // At 100 percent the values stay untouched and are spared the trip through float. This holds
    // for the other percentages as well, and like them this one works in place on every player's
    // table, so it may run only once per load.
    if (nPercent == 100) return;
    for (auto& table : g_aEngines)
        for (EngineRecord& e : table) e.nFuel = int16_t(ScaleBySetting(e.nFuel, nPercent));
}

void ApplyWeaponPercent(int nPercent)
{
    if (nPercent == 100) return;
    for (auto& table : g_aShells)
        for (ShellSpec& s : table) s.nDamage = ScaleBySetting(s.nDamage, nPercent);
}

void ApplyArmourPercent(int nPercent)
{
    if (nPercent == 100) return;
    // Works on finished unit records, not on components, so it has an effect only after the
    // records were built.
    for (auto& table : g_aUnitSpecs)
        for (UnitSpec& s : table) s.nHitPoints = ScaleBySetting(s.nHitPoints, nPercent);
}

void ApplyAmmoPercent(int nPercent)
{
    if (nPercent == 100) return;
    for (auto& table : g_aChassis)
        for (ChassisRecord& c : table) {
            // Scales the chassis figures only. The rounds in the unit records were already scaled
            // by the same setting when BuildSpecsFromDesigns made them.
            c.nAmmo1 = ScaleBySetting(c.nAmmo1, nPercent);
            c.nAmmo2 = ScaleBySetting(c.nAmmo2, nPercent);
        }
}

void ApplySpeedFactor(float fSpeedSetting)
{
    // A setting below 1 counts as 1, so reload times can grow but not shrink: a reload of 20 at
    // setting 1.5 becomes 30.
    const float f = fSpeedSetting >= 1.0f ? fSpeedSetting : 1.0f;
    if (f == 1.0f) return;
    for (auto& table : g_aWeapons)
        for (WeaponRecord& w : table) w.nReload = FloatToInt(float(w.nReload) * f);
}

void ApplySettingPercents()
{
    // Belongs after the unit records have been built, because the armour step changes those, and
    // must not be repeated on the same tables.
    ApplyFuelPercent(g_GameRules.GetFuelPercent());
    ApplyWeaponPercent(g_GameRules.GetWeaponPercent());
    ApplyArmourPercent(g_GameRules.GetArmourPercent());
    ApplyAmmoPercent(g_GameRules.GetAmmoPercent());
    ApplySpeedFactor(g_GameRules.GetSettings().m_fSpeed);
}

// ---- Lifetime --------------------------------------------------------------------------

void ClearArmyData()
{
    // Between this call and the resets below the records hold pointers to freed strings, so
    // nothing may read them in between.
    FreeAllStrings();
    for (int p = 0; p < kMaxPlayers; ++p) {
        for (ShellSpec& s : g_aShells[p]) s = ShellSpec();
        for (ArmourRecord& a : g_aArmour[p]) a = ArmourRecord();
        for (EngineRecord& e : g_aEngines[p]) e = EngineRecord();
        for (WeaponRecord& w : g_aWeapons[p]) w = WeaponRecord();
        for (ChassisRecord& c : g_aChassis[p]) c = ChassisRecord();
        for (DesignRecord& d : g_aDesignRecords[p]) d = DesignRecord();
        // The mounts are not reset here: with the part records blank nothing in them leads to a
        // mount, and LinkDesignPartRecord resets each mount before filling it.
        for (UnitPartRecord& r : s_aPartRecords[p]) r = UnitPartRecord();
        for (UnitSpec& s : g_aUnitSpecs[p]) s = UnitSpec();
        g_anShellCount[p] = g_anArmourCount[p] = g_anEngineCount[p] = g_anWeaponCount[p] = g_anChassisCount[p] = 0;
        g_anDesignRecordCount[p] = 0;
        g_anUnitSpecCount[p] = 0;
    }
}

void FreeModelNames()
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        // Frees the model names only, and LoadArmies calls it after the models are loaded. Display
        // names stay, and so do the model file keys of the unit records, which FreeSpecModelNames
        // releases separately.
        for (ShellSpec& s : g_aShells[p]) FreeString(s.pszModelName);
        for (WeaponRecord& w : g_aWeapons[p]) FreeString(w.pszModelName);
        for (ChassisRecord& c : g_aChassis[p]) FreeString(c.pszModelName);
        for (UnitSpec& s : g_aUnitSpecs[p]) FreeString(s.pszBaseModelName);
    }
}

void FreeSpecModelNames()
{
    for (auto& table : g_aUnitSpecs)
        for (UnitSpec& s : table) FreeString(s.pszModelFile);
}

void FreeArmyData()
{
    // The models go first, while the records are still filled; ClearArmyData then wipes the
    // tables.
    FreeDoorModels();
    FreePileModels();
    ClearArmyData();
}

int GetEngineConsumption(const UnitSpec* pSpec)
{
    if (!pSpec || !pSpec->pDesign || !pSpec->pDesign->pEngine) return 0;
    // The field is a signed 16-bit number; reading it as unsigned keeps a figure above 32767 from
    // turning negative. A unit without a design or an engine gives 0.
    return uint16_t(pSpec->pDesign->pEngine->nFuel);
}

// The pointer leads into a static string that the next load changes, so a caller that needs the
// text longer has to copy it.
const char* GetArmyDataError() { return s_strArmyDataError.c_str(); }

namespace {

bool LoadFailure(const std::string& strWhy)
{
    // Keeps the reason for GetArmyDataError as well as tracing it, and returns false so that a
    // loading step can end with it.
    s_strArmyDataError = strWhy;
    TracePrint(0, "\nArmy data: %s", strWhy.c_str());
    return false;
}

// Reads one member whole; false with the reason when it is missing or damaged.
bool ReadMember(CDataLibrary& library, const char* pszName, std::vector<uint8_t>* pData)
{
    const int64_t nSize = library.GetMemberSize(pszName);
    if (nSize < 0) return LoadFailure(std::string("COMPNENT.QBL has no member \"") + pszName + "\"");
    const uint8_t* p = static_cast<const uint8_t*>(library.ReadMember(pszName));
    const CDataLibraryEntry* pEntry = library.GetEntry(library.FindEntry(pszName));
    // The checksum is tested before a byte is used, so the readers that follow only have to guard
    // against a wrong layout.
    if (!p || !pEntry || !pEntry->VerifyChecksum(p))
        return LoadFailure(std::string("COMPNENT.QBL: member \"") + pszName + "\" is damaged");
    // Copied out before FreeMember lets go of the library's buffer. The caller's copy may then be
    // changed, as LoadArmies does with the unit names.
    pData->assign(p, p + nSize);
    library.FreeMember();
    return true;
}

} // namespace

bool LoadArmies(int /*bFromSave*/)
{
    g_BestUnit.Reset();
    BuildPlayerTextures();
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    AppendPath(szPath, "COMPNENT.QBL");
    CDataLibrary library;
    if (!library.Open(szPath)) return LoadFailure(std::string("cannot open COMPNENT.QBL: ") + GetDataLibraryError());

    const int nPlayers = PlayerCount();
    // Three steps per player, matching the three progress() calls in the loop; adding a step there
    // means changing this total.
    ShowLoadScreen(TextOrEmpty(1078), 3 * nPlayers);
    int nStep = 0;
    auto progress = [&]() { SetLoadProgress(++nStep); };

    std::vector<uint8_t> data;
    std::vector<uint8_t> rows;
    std::string strError;
    char szMember[32];
    for (int p = 0; p < nPlayers; ++p) {
        const CPlayer& player = g_aPlayers[p];
        TracePrint(0, "\nPlayer %d loaded model set %d for country %d", p, player.m_nModels, player.m_nCountry);
        // For a model set outside 1 to 4 no component member is read, and the country percentages
        // below scale whatever the tables hold, which after InitArmyData is blank records.
        if (player.m_nModels >= 1 && player.m_nModels <= 4) {
            std::snprintf(szMember, sizeof(szMember), "Weapon%d.dat", player.m_nModels);
            if (!ReadMember(library, szMember, &data)) return false;
            if (!ReadComponentFile(data.data(), data.size(), p, &strError))
                return LoadFailure(std::string("COMPNENT.QBL: member \"") + szMember + "\" " + strError);
        }
        progress();
        // Has to follow the component member, since it scales what was just read, and to precede
        // the unit rows, whose records are worked out from the scaled figures.
        std::snprintf(szMember, sizeof(szMember), "country%d.dat", player.m_nCountry);
        if (!ReadMember(library, szMember, &data)) return false;
        if (!ApplyCountryFile(data.data(), data.size(), p, &strError))
            return LoadFailure(std::string("COMPNENT.QBL: member \"") + szMember + "\" " + strError);
        progress();
        g_anShellCount[p] = kShellRecords;
        g_anEngineCount[p] = kEngineRecords;
        g_anArmourCount[p] = kArmourRecords;
        g_anWeaponCount[p] = kWeaponRecords;
        g_anChassisCount[p] = kChassisRecords;
        std::snprintf(szMember, sizeof(szMember), "units%d.dat", 1);
        if (!ReadMember(library, szMember, &rows)) return false;
        if (!CheckDesignRows(rows.data(), rows.size(), &strError))
            return LoadFailure(std::string("COMPNENT.QBL: member \"") + szMember + "\" " + strError);
        // The first 54 rows take their unit names from the game texts, cut to 63 characters if
        // need be. This must happen before BuildSpecsFromDesigns copies the names; rows behind
        // them keep the names from the member.
        for (int r = 0; r < 54; ++r) {
            char* pszName = reinterpret_cast<char*>(rows.data() + size_t(r) * kDesignRowBytes + kRowUnitName);
            std::snprintf(pszName, kRowStringBytes, "%s", TextOrEmpty(1016 + r));
        }
        BuildSpecsFromDesigns(rows.data(), g_aUnitSpecs[p], kDesignRows, p);
        progress();
    }
    // The order matters here: the models come first because the part records made by
    // RecalcDesignSpecs copy the model pointers, and the model names are freed only after loading
    // is done.
    LoadArmyModels(nPlayers);
    RecalcDesignSpecs(nPlayers);
    FreeModelNames();
    library.Close();
    BuildSpecIndex(nPlayers);
    TracePrint(0, "\nPLAYER DIVISION IS: %d", GetPlayerDivision());
    return true;
}

bool InitArmyData(int bFromSave)
{
    s_strArmyDataError.clear();
    // Loading appends to the unit and design counts, so it must start from empty tables; a second
    // load without this would place its records behind the old ones.
    ClearArmyData();
    if (LoadArmies(bFromSave)) return true;
    // A failed load can stop after some players were filled, so everything is wiped again. The
    // error text is kept outside the tables and survives for GetArmyDataError.
    ClearArmyData();
    return false;
}
