// The design records field by field, the design files and the names of the designs added
// in the match.
#include "setup/UnitDesign.h"

#include "setup/RecordFields.h"

#include "EngineConfig.h"
#include "match/ComponentData.h"
#include "match/SavedGame.h"
#include "objects/UnitRecord.h"
#include "win/windows.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

// One list of fields for both directions: F is CRecordFieldReader or CRecordFieldWriter (the
// writer gets a record it only reads). A shell entry's rounds and unused half share a word.
template <typename F>
void SlotFields(F& f, DesignShellEntry* aShells, DesignWeaponEntry* aWeapons)
{
    // The five shell entries come first and the five weapon entries after them, not in pairs;
    // swapping the two loops would change the layout of files and messages.
    for (int i = 0; i < kDesignSlots; ++i) {
        f.Int(aShells[i].nShell);
        // Rounds take the low half and the unused value the high half: 300 rounds with 0 unused
        // make 0x0000012C. When reading, this first value is simply replaced by the one from the
        // buffer; when writing, splitting the word again gives back what was there.
        int32_t n = int32_t(uint32_t(aShells[i].nRounds) | (uint32_t(aShells[i].nUnused) << 16));
        f.Int(n);
        aShells[i].nRounds = uint16_t(uint32_t(n) & 0xFFFFu);
        aShells[i].nUnused = uint16_t(uint32_t(n) >> 16);
    }
    for (int i = 0; i < kDesignSlots; ++i) {
        f.Int(aWeapons[i].nWeapon);
        f.Bytes(aWeapons[i].szMount, kDesignMountBytes);
    }
}

// The order of these calls is the file layout, whatever the order of the struct's members. The
// sizes add up as 14 numbers (56 bytes), the slots (80), three names (192), three tables of 11
// (132) and the percentage (4), together 464. A field added, dropped or moved here makes existing
// design files unreadable.
template <typename F, typename R>
void DesignFields(F& f, R& d)
{
    f.Int(d.nCategory);
    f.Int(d.nAmmoValue);
    f.Int(d.nCost);
    f.Int(d.nCost2);
    f.Int(d.nFuel);
    f.Int(d.nKind);
    f.Int(d.nWeaponCount);
    f.Int(d.bTurret);
    f.Int(d.nThickness);
    f.Int(d.nSpeed);
    f.Int(d.nTypeCode);
    f.Int(d.nEngine);
    f.Int(d.nChassis);
    f.Int(d.nArmour);
    SlotFields(f, d.aShells, d.aWeapons);
    f.Bytes(d.szKeyBase, kDesignNameBytes);
    f.Bytes(d.szName, kDesignNameBytes);
    f.Bytes(d.szModelFile, kDesignNameBytes);
    for (auto& n : d.anTable1) f.Int(n);
    for (auto& n : d.anTable2) f.Int(n);
    for (auto& n : d.anTable3) f.Int(n);
    f.Float(d.fAmmoPercent);
}

// The same scheme for the sheet: 15 numbers (60 bytes), the slots (80) and one name (64) make 204.
// The order differs from that of the design record, so bytes of one cannot be read as the other.
template <typename F, typename R>
void SheetFields(F& f, R& s)
{
    f.Int(s.nPlayer);
    f.Int(s.nCategory);
    f.Int(s.nAmmoValue);
    f.Int(s.nThickness);
    f.Int(s.nEngine);
    f.Int(s.nTypeCode);
    f.Int(s.nChassis);
    f.Int(s.nArmour);
    f.Int(s.nFuel);
    f.Int(s.nKind);
    f.Int(s.nWeaponCount);
    f.Int(s.nCost);
    f.Int(s.nHitPoints);
    f.Int(s.nSpeed);
    f.Int(s.nWeight);
    SlotFields(f, s.aShells, s.aWeapons);
    f.Bytes(s.szName, kDesignNameBytes);
}

// The set is created on first use and lives as long as the process, so names stay known from one
// match to the next until ClearKnownDesignNames is called.
std::set<std::string>& KnownNames()
{
    static std::set<std::string> s_names;
    return s_names;
}

// Windows reserves these names in every folder and with any extension, so a file called "con.unt"
// would reach the console device instead of the disk.
bool IsDeviceName(const char* pszName)
{
    char szStem[8] = {};
    // The stem ends at the first dot, so "con.old" is tested as "CON". Its length must be 3 or 4
    // before it is copied, which also keeps the copy inside the 8 bytes and leaves it terminated.
    const size_t nStem = std::strcspn(pszName, ".");
    if (nStem < 3 || nStem > 4) return false;
    for (size_t i = 0; i < nStem; ++i) szStem[i] = char(std::toupper(static_cast<unsigned char>(pszName[i])));
    for (const char* p : {"CON", "PRN", "AUX", "NUL"})
        if (std::strcmp(szStem, p) == 0) return true;
    // The fourth character must be a digit from 1 to 9: "COM1" is a device name, "COM0" and "COMA"
    // are not.
    return nStem == 4 && (std::strncmp(szStem, "COM", 3) == 0 || std::strncmp(szStem, "LPT", 3) == 0) &&
           szStem[3] >= '1' && szStem[3] <= '9';
}

} // namespace

void ReadUnitDesign(const uint8_t* pBytes, UnitDesign* pDesign)
{
    CRecordFieldReader r(pBytes);
    DesignFields(r, *pDesign);
}

void WriteUnitDesign(const UnitDesign& design, uint8_t* pBytes)
{
    CRecordFieldWriter w(pBytes);
    // A copy is enough, because the field list assigns back the same values it has just written.
    UnitDesign copy = design;   // the field list takes a record it may assign
    DesignFields(w, copy);
}

void ReadDesignSheet(const uint8_t* pBytes, DesignSheet* pSheet)
{
    CRecordFieldReader r(pBytes);
    SheetFields(r, *pSheet);
}

void WriteDesignSheet(const DesignSheet& sheet, uint8_t* pBytes)
{
    CRecordFieldWriter w(pBytes);
    DesignSheet copy = sheet;
    SheetFields(w, copy);
}

// Either pointer may be null, and then nothing is copied. The field lists of both records are
// matched by name here, since their orders differ.
void UnitDesignToDesignSheet(DesignSheet* pSheet, const UnitDesign* pDesign)
{
    if (!pSheet || !pDesign) return;
    pSheet->nCategory = pDesign->nCategory;
    pSheet->nAmmoValue = pDesign->nAmmoValue;
    pSheet->nThickness = pDesign->nThickness;
    pSheet->nEngine = pDesign->nEngine;
    pSheet->nTypeCode = pDesign->nTypeCode;
    pSheet->nChassis = pDesign->nChassis;
    pSheet->nArmour = pDesign->nArmour;
    pSheet->nFuel = pDesign->nFuel;
    pSheet->nWeaponCount = pDesign->nWeaponCount;
    pSheet->nCost = pDesign->nCost;
    pSheet->nSpeed = pDesign->nSpeed;
    for (int i = 0; i < kDesignSlots; ++i) {
        pSheet->aShells[i] = pDesign->aShells[i];
        pSheet->aWeapons[i] = pDesign->aWeapons[i];
    }
    std::memcpy(pSheet->szName, pDesign->szName, kDesignNameBytes);
    // The name may come from a record that was not checked, so its last byte is forced to 0; a
    // 64-character name loses its last character.
    pSheet->szName[kDesignNameBytes - 1] = '\0';
}

// The model file name and the three tables are not assigned, so the caller must pass a fresh
// design or old values remain in them.
void DesignSheetToUnitDesign(const DesignSheet* pSheet, UnitDesign* pDesign)
{
    if (!pSheet || !pDesign) return;
    pDesign->nCategory = pSheet->nCategory;
    pDesign->nAmmoValue = pSheet->nAmmoValue;
    pDesign->nCost = pSheet->nCost;
    pDesign->nCost2 = pSheet->nCost;
    pDesign->nFuel = pSheet->nFuel;
    pDesign->nKind = kDesignedUnitKind;
    pDesign->nWeaponCount = pSheet->nWeaponCount;
    pDesign->bTurret = pSheet->nTypeCode == kTurretTypeCode ? 1 : 0;
    pDesign->nThickness = pSheet->nThickness;
    pDesign->nSpeed = pSheet->nSpeed;
    pDesign->nTypeCode = pSheet->nTypeCode;
    pDesign->nEngine = pSheet->nEngine;
    pDesign->nChassis = pSheet->nChassis;
    pDesign->nArmour = pSheet->nArmour;
    for (int i = 0; i < kDesignSlots; ++i) {
        pDesign->aShells[i] = pSheet->aShells[i];
        pDesign->aWeapons[i] = pSheet->aWeapons[i];
    }
    std::memcpy(pDesign->szKeyBase, pSheet->szName, kDesignNameBytes);
    std::memcpy(pDesign->szName, pSheet->szName, kDesignNameBytes);
    pDesign->szKeyBase[kDesignNameBytes - 1] = pDesign->szName[kDesignNameBytes - 1] = '\0';
}

// The first failed check decides the text, which is worded to follow the file's name in a message.
// The weapon count is checked before the loop that uses it as its limit.
const char* UnitDesignFault(const UnitDesign& d)
{
    if (d.nWeaponCount < 0 || d.nWeaponCount > kDesignSlots) return "has a weapon count outside 0..5";
    if (d.nChassis < 0 || d.nChassis >= kChassisRecords) return "names a chassis outside 0..41";
    // Unlike the chassis, the engine may have its reserved "nothing chosen" value, 26, because a
    // base has no engine.
    if (d.nEngine < 0 || d.nEngine > kNoEngine) return "names an engine outside 0..26";
    if (d.nArmour < 0 || d.nArmour >= kArmourRecords) return "names an armour type outside 0..4";
    // Entries beyond the weapon count are not checked, so what they hold must not be used as an
    // index.
    for (int i = 0; i < d.nWeaponCount; ++i) {
        if (d.aWeapons[i].nWeapon < 0 || d.aWeapons[i].nWeapon > kLastWeapon) return "names a weapon outside 0..50";
        if (d.aShells[i].nShell < 0 || d.aShells[i].nShell >= kShellRecords) return "names a shell outside 0..57";
        if (!IsTerminated(d.aWeapons[i].szMount, kDesignMountBytes)) return "has a mount name without its end";
    }
    if (!IsTerminated(d.szKeyBase, kDesignNameBytes) || !IsTerminated(d.szName, kDesignNameBytes) ||
        !IsTerminated(d.szModelFile, kDesignNameBytes))
        return "has a name without its end";
    // The finite test also refuses NaN, which would pass the comparison with 1. A design straight
    // from DesignSheetToUnitDesign has 0 here and is refused until its percentage is set.
    if (!std::isfinite(d.fAmmoPercent) || d.fAmmoPercent < 1.0f) return "has no ammunition percentage of at least 1";
    return nullptr;
}

bool IsDesignNameAllowed(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    // The bounded length comes first: it shows that the name ends within 64 bytes before the
    // searches below run to its end.
    const size_t n = strnlen(pszName, kDesignNameBytes);
    if (n >= size_t(kDesignNameBytes)) return false;
    if (std::strstr(pszName, "..")) return false;
    if (pszName[0] == ' ' || pszName[0] == '.' || pszName[n - 1] == ' ' || pszName[n - 1] == '.') return false;
    for (size_t i = 0; i < n; ++i) {
        // Taken as unsigned, so that letters above 0x7F count as large values and not as negative
        // ones, which the test for control characters would refuse.
        const unsigned char c = static_cast<unsigned char>(pszName[i]);
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c)) return false;
    }
    return !IsDeviceName(pszName);
}

std::string GetDesignFolder(bool bFavourite)
{
    char sz[MAX_PATH];
    GetDataFolder(sz);
    AppendPath(sz, bFavourite ? "units\\favs" : "units");
    return sz;
}

std::string GetDesignFilePath(const char* pszName, bool bFavourite)
{
    std::string s = GetDesignFolder(bFavourite);
    // The separator is added only when missing, so a folder ending in a backslash does not get
    // two. The name is not checked here; SaveUnitDesignFile and LoadUnitDesignByName do that
    // first.
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s + (pszName ? pszName : "") + ".unt";
}

bool SaveUnitDesignFile(const char* pszName, bool bFavourite, const UnitDesign& design, std::string* pstrError)
{
    if (!IsDesignNameAllowed(pszName)) {
        if (pstrError) *pstrError = "a design's name is a plain name of up to 63 characters";
        return false;
    }
    // CreateDirectoryA makes one level at a time, so "units" must exist before "favs" can be made
    // in it. The results are ignored because an existing folder also counts as a failure; a folder
    // that is really missing shows up when the file is written.
    CreateDirectoryA(GetDesignFolder(false).c_str(), nullptr);
    if (bFavourite) CreateDirectoryA(GetDesignFolder(true).c_str(), nullptr);
    std::vector<uint8_t> bytes(kUnitDesignBytes);
    WriteUnitDesign(design, bytes.data());
    return WriteFileAtomically(GetDesignFilePath(pszName, bFavourite), bytes, pstrError);
}

bool ReadUnitDesignBytes(const uint8_t* pBytes, size_t cbBytes, UnitDesign* pDesign, std::string* pstrError)
{
    *pDesign = UnitDesign();
    auto refuse = [pstrError](const std::string& strWhy) {
        if (pstrError) *pstrError = strWhy;
        return false;
    };
    if (!pBytes || cbBytes < kUnitDesignBytes)
        return refuse("is shorter than a design (" + std::to_string(pBytes ? cbBytes : 0) + " of 464 bytes)");
    // The bytes are read into a local record first, so the caller's record stays zeroed when the
    // check refuses the design.
    UnitDesign design;
    ReadUnitDesign(pBytes, &design);
    if (const char* pszFault = UnitDesignFault(design)) return refuse(pszFault);
    *pDesign = design;
    return true;
}

DesignFileResult LoadUnitDesignFile(const std::string& strPath, UnitDesign* pDesign, std::string* pstrError)
{
    *pDesign = UnitDesign();
    // Each failure to open, not just a missing file, is reported as NotFound and leaves the error
    // text untouched.
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return DesignFileResult::NotFound;
    uint8_t ab[kUnitDesignBytes] = {};
    size_t cbRead = 0;
    // ReadFile may deliver less than asked for, so the loop asks for the rest until 464 bytes are
    // there. A read error and the end of the file both end it, and the short count is then refused
    // below.
    for (;;) {
        DWORD cb = 0;
        if (!ReadFile(hFile, ab + cbRead, DWORD(kUnitDesignBytes - cbRead), &cb, nullptr) || cb == 0) break;
        cbRead += cb;
        if (cbRead == kUnitDesignBytes) break;
    }
    CloseHandle(hFile);
    std::string strWhy;
    if (ReadUnitDesignBytes(ab, cbRead, pDesign, &strWhy)) return DesignFileResult::Loaded;
    if (pstrError) *pstrError = "\"" + strPath + "\" " + strWhy;
    return DesignFileResult::Refused;
}

DesignFileResult LoadUnitDesignByName(const char* pszName, bool bFavourite, UnitDesign* pDesign, std::string* pstrError)
{
    if (!IsDesignNameAllowed(pszName)) {
        *pDesign = UnitDesign();
        if (pstrError) *pstrError = "a design's name is a plain name of up to 63 characters";
        return DesignFileResult::Refused;
    }
    return LoadUnitDesignFile(GetDesignFilePath(pszName, bFavourite), pDesign, pstrError);
}

bool IsDesignNameKnown(const char* pszName) { return pszName && KnownNames().count(pszName) != 0; }

void AddKnownDesignName(const char* pszName)
{
    // The name is copied into the set, so the caller's buffer may change or go away afterwards.
    if (pszName) KnownNames().insert(pszName);
}

void ClearKnownDesignNames() { KnownNames().clear(); }

void ResetUnitSpecPointers(UnitSpec* pSpec)
{
    if (!pSpec) return;
    pSpec->pszName = nullptr;
    pSpec->pszModelFile = nullptr;
    pSpec->pszBaseModelName = nullptr;
    pSpec->pModel = nullptr;
    pSpec->pConstructionModel = nullptr;
    pSpec->pDesign = nullptr;
    pSpec->pPartRecord = nullptr;
}

void ResetDesignPartsPointers(DesignRecord* pParts)
{
    if (!pParts) return;
    pParts->pChassis = nullptr;
    pParts->pEngine = nullptr;
    // The loop variable is a reference to the pointer, so the array's own entries are cleared and
    // not copies of them.
    for (const WeaponRecord*& p : pParts->apWeapons) p = nullptr;
}
