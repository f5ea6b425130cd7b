/*
 * Holds a match's settings and moves them between a fixed-size binary record, the keys of an INI
 * section and a readable summary. One field walk serves both Write and Read, and the same key
 * tables serve loading and saving, so the two directions stay in step. Loading fills a copy and
 * assigns it back on success. A profile's section is named after its play style, style and name,
 * while a separate list section numbers the profiles; SaveGameProfile extends that list and
 * LoadGameProfiles walks it. Section names are built in one static buffer, so code that keeps one
 * across another call must copy it.
 */
#include "setup/GameSettings.h"

#include "setup/Camouflage.h"
#include "setup/RecordFields.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "EngineConfig.h"

#include "win/windows.h"

#include <cassert>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The fields in the order of the record; S is the record, or a const record for writing.
template <class R, class S>
void WalkSettings(R& r, S& s)
{
    // The order and widths of these calls are the record's layout. Inserting, removing or resizing
    // a field shifts everything behind it, so records written before the change would be read
    // wrongly.
    r.Bytes(s.m_szProfileName, sizeof s.m_szProfileName);
    r.Int(s.m_nGameFormat);
    r.Int(s.m_nPlayStyle);
    r.Int(s.m_nStyle);
    r.Bytes(s.m_szLandscapeName, sizeof s.m_szLandscapeName);
    r.Int(s.m_nPlayerCount);
    r.Int(s.m_nArenaSize);
    r.Int(s.m_nArenaHeight);
    r.Int(s.m_nReserved152);
    r.Bytes(s.m_abReserved156, sizeof s.m_abReserved156);
    assert(r.Offset() == 248);
    for (auto* pn : {&s.m_nTimeTotal, &s.m_nTimeScout, &s.m_nTimeAttack, &s.m_nTimeMine,
                     &s.m_nTimeTurn, &s.m_nTimeSelect, &s.m_nTimeDesign, &s.m_nInitialDeposit,
                     &s.m_nInitialSteel, &s.m_nInitialAmmo, &s.m_nInitialFuel, &s.m_nInitialPower,
                     &s.m_nInitialCredits, &s.m_nUnitFuel, &s.m_nUnitAmmo, &s.m_nUnitWeapon,
                     &s.m_nUnitArmour, &s.m_nUnitMax, &s.m_nUnitInitial, &s.m_nUnitWorkers,
                     &s.m_nUnitCustom, &s.m_nUnitIncrease, &s.m_nUnitFlags, &s.m_nScoreLMS,
                     &s.m_nScoreKR, &s.m_nScoreDR, &s.m_nScoreRR, &s.m_nScoreRM, &s.m_nScoreSI,
                     &s.m_nOptions})
        r.Int(*pn);
    // Thirty four-byte integers follow offset 248: 248 + 30 * 4 = 368. In builds with asserts on,
    // a field added or left out in the list stops here.
    assert(r.Offset() == 368);
    r.Float(s.m_fSpeed);
    for (auto* pn : {&s.m_nDayLength, &s.m_nStartTime, &s.m_nNightIntensity, &s.m_nHuntGrace,
                     &s.m_nHuntTime, &s.m_nHunts, &s.m_nHuntTargets, &s.m_nReserved400,
                     &s.m_nHuntFlags, &s.m_nFlagNum, &s.m_nFlagFH, &s.m_nFlagFT, &s.m_nFlagRadius,
                     &s.m_nFlagFlag, &s.m_nTournamentFlags})
        r.Int(*pn);
    // The speed takes the record to 372 and fifteen integers take it to 432, which
    // kGameSettingsSize has to equal.
    assert(r.Offset() == kGameSettingsSize);
}

} // namespace

// Sets the fields of a standard match but leaves the profile name and m_nReserved400 as they were.
// Returns the record itself, so calls can be chained.
CGameSettings& CGameSettings::SetDefaults()
{
    m_nGameFormat = 2;
    m_nPlayStyle = 1;
    m_nStyle = 0;
    std::fill(std::begin(m_szLandscapeName), std::end(m_szLandscapeName), '\0');
    m_nPlayerCount = 0;
    m_nArenaSize = 3000;
    m_nArenaHeight = 1000;
    m_nReserved152 = 0;
    std::fill(std::begin(m_abReserved156), std::end(m_abReserved156), uint8_t(0));
    // A negative total, scout, attack or mine time makes Describe print a fixed text instead of a
    // number; 0 is printed as a number.
    m_nTimeTotal = -1;
    m_nTimeScout = -1;
    m_nTimeAttack = -1;
    m_nTimeMine = -1;
    m_nTimeTurn = 60;
    m_nTimeSelect = 0;
    m_nTimeDesign = 0;
    // Counted in tenths of the full deposit: Describe multiplies by ten, so 10 is shown as 100%.
    m_nInitialDeposit = 10;
    m_nInitialSteel = 20000;
    m_nInitialAmmo = 5000;
    m_nInitialFuel = 1000;
    m_nInitialPower = 0;
    m_nInitialCredits = 200000;
    // For the four unit factors 10 stands for 100%; FactorPercent shows how the scale runs on
    // above that.
    m_nUnitFuel = 10;
    m_nUnitAmmo = 10;
    m_nUnitWeapon = 10;
    m_nUnitArmour = 10;
    m_nUnitMax = 1024;
    m_nUnitInitial = 1;
    m_nUnitWorkers = 4;
    m_nUnitCustom = 100;
    // Held in tenths, so 10 is shown as 1.0.
    m_nUnitIncrease = 10;
    m_nUnitFlags = 15;
    m_nScoreLMS = m_nScoreKR = m_nScoreDR = m_nScoreRR = m_nScoreRM = m_nScoreSI = 1;
    m_nOptions = 0x270FF;
    m_fSpeed = 1.0f;
    m_nDayLength = 300;
    m_nStartTime = 150;
    m_nNightIntensity = 10;
    m_nHuntGrace = 1;
    m_nHuntTime = 2;
    m_nHunts = 1;
    m_nHuntTargets = -1;
    m_nHuntFlags = 0;
    m_nFlagNum = 1;
    m_nFlagFH = 0;
    m_nFlagFT = 0;
    m_nFlagRadius = 500;
    m_nFlagFlag = 0;
    m_nTournamentFlags = 0x29001;
    return *this;
}

// Clears and sets fixed bits, so applying it again to a record changes nothing more.
void CGameSettings::ApplySkirmish()
{
    m_nOptions &= ~OPT_SKIRMISH_CLEARS;
    m_nUnitFlags |= UNITFLAG_SKIRMISH;
}

void CGameSettings::Write(uint8_t* pOut) const
{
    CRecordFieldWriter w(pOut);
    WalkSettings(w, *this);
}

// Decodes into a local record first, so refused input leaves this one untouched. Both names must
// hold a terminator within their arrays, since later code treats them as C strings. The integers
// are taken without a range check, which is why Describe tests its ranges before it looks up a
// text.
bool CGameSettings::Read(const uint8_t* pIn)
{
    CGameSettings s;
    CRecordFieldReader r(pIn);
    WalkSettings(r, s);
    if (!IsTerminated(s.m_szProfileName, sizeof s.m_szProfileName) ||
        !IsTerminated(s.m_szLandscapeName, sizeof s.m_szLandscapeName))
        return false;
    // The comparison is written so that zero and negative speeds fail; infinity and NaN are
    // stopped by isfinite.
    if (!std::isfinite(s.m_fSpeed) || !(s.m_fSpeed > 0.0f)) return false;
    *this = s;
    return true;
}

// ---- Profiles in the settings file --------------------------------------------------------

namespace {

// Ties a key's text to a member of the record. The member pointer lets ReadKey and WriteKey handle
// any int32_t field with the same code.
struct IniKey {
    const char* pszKey;
    int32_t CGameSettings::*pField;
};

// The keys every profile holds, in the order they are read and written ("Speed" is text
// and is handled on its own after "Options").
constexpr IniKey kCommonKeys[] = {
    {"PlayStyle", &CGameSettings::m_nPlayStyle},         {"Style", &CGameSettings::m_nStyle},
    {"Options", &CGameSettings::m_nOptions},             {"Initial.Power", &CGameSettings::m_nInitialPower},
    {"Initial.Steel", &CGameSettings::m_nInitialSteel},  {"Initial.Ammo", &CGameSettings::m_nInitialAmmo},
    {"Initial.Fuel", &CGameSettings::m_nInitialFuel},    {"Initial.Credits", &CGameSettings::m_nInitialCredits},
    {"Initial.Deposit", &CGameSettings::m_nInitialDeposit}, {"Time.Total", &CGameSettings::m_nTimeTotal},
    {"Time.Scout", &CGameSettings::m_nTimeScout},        {"Time.Attack", &CGameSettings::m_nTimeAttack},
    {"Time.Mine", &CGameSettings::m_nTimeMine},          {"Time.Turn", &CGameSettings::m_nTimeTurn},
    {"Time.Select", &CGameSettings::m_nTimeSelect},      {"Time.Design", &CGameSettings::m_nTimeDesign},
    {"Unit.Fuel", &CGameSettings::m_nUnitFuel},          {"Unit.Ammo", &CGameSettings::m_nUnitAmmo},
    {"Unit.Weapon", &CGameSettings::m_nUnitWeapon},      {"Unit.Armour", &CGameSettings::m_nUnitArmour},
    {"Unit.Max", &CGameSettings::m_nUnitMax},            {"Unit.Initial", &CGameSettings::m_nUnitInitial},
    {"Unit.Workers", &CGameSettings::m_nUnitWorkers},    {"Unit.Custom", &CGameSettings::m_nUnitCustom},
    {"Unit.Increase", &CGameSettings::m_nUnitIncrease},  {"Unit.Flags", &CGameSettings::m_nUnitFlags},
    {"Score.LMS", &CGameSettings::m_nScoreLMS},          {"Score.KR", &CGameSettings::m_nScoreKR},
    {"Score.DR", &CGameSettings::m_nScoreDR},            {"Score.RR", &CGameSettings::m_nScoreRR},
    {"Score.RM", &CGameSettings::m_nScoreRM},            {"Score.SI", &CGameSettings::m_nScoreSI},
    {"Sun.dwDayLength", &CGameSettings::m_nDayLength},   {"Sun.dwStartTime", &CGameSettings::m_nStartTime},
    {"Sun.nNightIntensity", &CGameSettings::m_nNightIntensity}, {"Arena.Size", &CGameSettings::m_nArenaSize},
    {"Arena.Height", &CGameSettings::m_nArenaHeight},    {"Arena.Players", &CGameSettings::m_nPlayerCount},
};
// The loop in ReadWriteIni handles "Speed" on reaching this index, after PlayStyle, Style and
// Options. It must be raised with each key put in front of or among those three, or "Speed" moves
// in the file's order.
constexpr size_t kKeysBeforeSpeed = 3;

constexpr IniKey kHuntKeys[] = {
    {"Hunt.Grace", &CGameSettings::m_nHuntGrace},     {"Hunt.Time", &CGameSettings::m_nHuntTime},
    {"Hunt.Hunts", &CGameSettings::m_nHunts},         {"Hunt.Targets", &CGameSettings::m_nHuntTargets},
    {"Hunt.Flags", &CGameSettings::m_nHuntFlags},
};
constexpr IniKey kFlagKeys[] = {
    {"Flag.Num", &CGameSettings::m_nFlagNum},         {"Flag.Radius", &CGameSettings::m_nFlagRadius},
    {"Flag.Flag", &CGameSettings::m_nFlagFlag},       {"Flag.FH", &CGameSettings::m_nFlagFH},
    {"Flag.FT", &CGameSettings::m_nFlagFT},
};
constexpr IniKey kTournamentKey = {"Tournament.Flags", &CGameSettings::m_nTournamentFlags};

// What a missing key reads as: no value in the file can be this text.
constexpr char kMissing[] = "\x7f";
// Includes the terminator, so a longer value is cut to 63 characters, and the error message quotes
// the cut text.
constexpr size_t kValueChars = 64;

void Fail(std::string* pstrError, const char* pszSection, const char* pszKey, const char* pszValue, const char* pszWhy)
{
    if (pstrError)
        *pstrError = std::string("settings section \"") + pszSection + "\": key \"" + pszKey + "\" = \"" + pszValue +
                     "\" " + pszWhy;
}

// A whole decimal number in the int32 range, blanks around it allowed.
bool ParseInt(const char* psz, int32_t* pn)
{
    while (*psz == ' ' || *psz == '\t') ++psz;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look bad.
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(psz, &pEnd, 10);
    // An empty value stops here because no digit was consumed. 3000000000 fits a long long but not
    // an int32_t, so it needs the explicit limits.
    if (pEnd == psz || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
    while (*pEnd == ' ' || *pEnd == '\t') ++pEnd;
    // Text left after the number and its blanks, as in "12x", refuses the whole value; *pn is not
    // written.
    if (*pEnd) return false;
    *pn = int32_t(n);
    return true;
}

// A missing key counts as success and leaves the field as it was, so whatever the record held
// before the read serves as the default. A key that is present but empty is an error.
bool ReadKey(CGameSettings& s, const IniKey& k, const char* pszFile, const char* pszSection, std::string* pstrError)
{
    char sz[kValueChars];
    GetPrivateProfileStringA(pszSection, k.pszKey, kMissing, sz, sizeof sz, pszFile);
    if (std::strcmp(sz, kMissing) == 0) return true;
    if (!ParseInt(sz, &(s.*k.pField))) {
        Fail(pstrError, pszSection, k.pszKey, sz, "is no whole number");
        return false;
    }
    return true;
}

bool WriteKey(const CGameSettings& s, const IniKey& k, const char* pszFile, const char* pszSection)
{
    return WriteIniIntToFile(pszSection, k.pszKey, int(s.*k.pField), pszFile);
}

} // namespace

// One pass serves both directions, which keeps the keys and their order the same for reading and
// writing. The integer keys go through treat; "Speed" is handled inside the loop.
bool CGameSettings::ReadWriteIni(const char* pszIniFile, const char* pszSection, bool bRead, std::string* pstrError)
{
    if (!pszIniFile || !pszSection) {
        if (pstrError) *pstrError = "no settings file or section";
        return false;
    }
    // Reading fills a copy, so that a bad value leaves the record as it was.
    CGameSettings s = *this;
    // The profile name is what follows the last dot: section "1.0.Duel" gives "Duel".
    const char* pszDot = std::strrchr(pszSection, '.');
    const char* pszName = pszDot ? pszDot + 1 : pszSection;
    // Clearing first and copying one byte less than the array guarantees the terminator that Read
    // insists on, and leaves no remains of a longer old name.
    std::memset(s.m_szProfileName, 0, sizeof s.m_szProfileName);
    std::strncpy(s.m_szProfileName, pszName, sizeof s.m_szProfileName - 1);

    bool bOk = true;
    // After the first failure the remaining keys are skipped, so the error text still names the
    // key that caused it. When writing, keys stored before the failure stay in the file.
    auto treat = [&](const IniKey& k) {
        if (!bOk) return;
        bOk = bRead ? ReadKey(s, k, pszIniFile, pszSection, pstrError) : WriteKey(s, k, pszIniFile, pszSection);
    };
    for (size_t i = 0; i < std::size(kCommonKeys); ++i) {
        if (i == kKeysBeforeSpeed && bOk) {
            if (bRead) {
                char sz[kValueChars];
                // Unlike the integer keys, a missing "Speed" does not keep the record's value but
                // reads as 1.0.
                GetPrivateProfileStringA(pszSection, "Speed", "1.0", sz, sizeof sz, pszIniFile);
                char* pEnd = nullptr;
                const float f = std::strtof(sz, &pEnd);
                while (pEnd && (*pEnd == ' ' || *pEnd == '\t')) ++pEnd;
                // strtof also accepts words such as "inf" and "nan", hence the isfinite test
                // beside the checks for empty text, trailing text and values not above zero.
                if (pEnd == sz || *pEnd || !std::isfinite(f) || !(f > 0.0f)) {
                    Fail(pstrError, pszSection, "Speed", sz, "is no positive number");
                    bOk = false;
                } else {
                    s.m_fSpeed = f;
                }
            } else {
                char sz[32];
                // Saved with one decimal, so a speed of 1.26 is stored, and later read back, as
                // 1.3.
                std::snprintf(sz, sizeof sz, "%.1f", double(s.m_fSpeed));
                bOk = WritePrivateProfileStringA(pszSection, "Speed", sz, pszIniFile) != 0;
            }
        }
        treat(kCommonKeys[i]);
    }
    // When reading, this is the style just taken from the file, so the file itself decides whether
    // its hunt or flag keys are looked at. The common keys must therefore come first.
    if (s.m_nStyle == 1)
        for (const IniKey& k : kHuntKeys) treat(k);
    else if (s.m_nStyle == 2)
        for (const IniKey& k : kFlagKeys) treat(k);
    // No key stores the game format, so here the value the record came with decides, even when
    // reading.
    if (s.m_nGameFormat == 3) treat(kTournamentKey);
    if (!bOk) {
        if (!bRead && pstrError) *pstrError = std::string("settings section \"") + pszSection + "\" could not be written";
        return false;
    }
    // A read takes over the whole copy. After a write the other fields are unchanged, and just the
    // name taken from the section goes back into the record.
    if (bRead) *this = s;
    else std::memcpy(m_szProfileName, s.m_szProfileName, sizeof m_szProfileName);
    return true;
}

bool CGameSettings::LoadFromIni(const char* pszIniFile, const char* pszSection, std::string* pstrError)
{
    CGameSettings s = *this;
    const CSettingsReading reading;
    if (!s.ReadWriteIni(pszIniFile, pszSection, true, pstrError)) return false;
    // Has to follow the read: the file's Options and Unit.Flags would otherwise overwrite the bits
    // the skirmish rules clear and set.
    if (s.m_nPlayStyle == 0) s.ApplySkirmish();
    *this = s;
    return true;
}

bool CGameSettings::SaveToIni(const char* pszIniFile, const char* pszSection) const
{
    // ReadWriteIni sets the profile name from the section, so a copy is used and the caller's
    // record keeps its own.
    CGameSettings s = *this;
    return s.ReadWriteIni(pszIniFile, pszSection, false);
}

// Play style 1, style 0 and "Duel" give "1.0.Duel". The result points to a static buffer that the
// next call overwrites, so copy it if it must last; a text too long for the buffer is cut.
const char* GetProfileSectionName(int nPlayStyle, int nStyle, const char* pszName)
{
    static char s_szSection[160];
    std::snprintf(s_szSection, sizeof s_szSection, "%d.%d.%s", nPlayStyle, nStyle, pszName ? pszName : "");
    return s_szSection;
}

// No size is passed, so the buffer must hold a whole path; the callers here give it MAX_PATH
// characters.
char* GetIniPathInto(char* pszOut)
{
    GetDataFolder(pszOut);
    return AppendPath(pszOut, "KOLVANE.INI");
}

bool GameProfileExists(int nPlayStyle, int nStyle, const char* pszName)
{
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    // Each saved profile writes "Style", so a section that lacks it counts as no profile. The cast
    // is needed because the function returns an unsigned value, which would not show the default
    // as -2.
    return int(GetPrivateProfileIntA(GetProfileSectionName(nPlayStyle, nStyle, pszName), "Style", -2, szIni)) != -2;
}

int LoadGameProfile(CGameSettings* pSettings, int nPlayStyle, int nStyle, const char* pszName, std::string* pstrError)
{
    // Checked up front because ReadWriteIni treats missing keys as success, and an absent profile
    // would otherwise seem to load.
    if (!pSettings || !GameProfileExists(nPlayStyle, nStyle, pszName)) {
        if (pstrError) *pstrError = std::string("no game profile \"") + GetProfileSectionName(nPlayStyle, nStyle, pszName) + "\"";
        return 0;
    }
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    // The section name is copied: the profile name is taken from it while the buffer is in use.
    const std::string strSection = GetProfileSectionName(nPlayStyle, nStyle, pszName);
    return pSettings->LoadFromIni(szIni, strSection.c_str(), pstrError) ? 1 : 0;
}

// ---- Profile lists and descriptions -------------------------------------------------------

int32_t g_bSettingsPreview = 0;

namespace {

constexpr char kProfileList[] = "GameProfiles";

// Holds the number of listed profiles for one play style and style, such as "Num.1.0".
std::string CountKey(int nPlayStyle, int nStyle) { return "Num." + std::to_string(nPlayStyle) + "." + std::to_string(nStyle); }

// Entries are numbered from 1: the third profile of play style 1 and style 0 is under "P1.0.3",
// and its value is the profile's section name.
std::string EntryKey(int nPlayStyle, int nStyle, int i)
{
    return "P" + std::to_string(nPlayStyle) + "." + std::to_string(nStyle) + "." + std::to_string(i);
}

// The record's own section: its play style, style and profile name.
std::string OwnSection(const CGameSettings& s)
{
    char szName[kProfileNameChars + 1];
    // The precision stops the copy after kProfileNameChars characters, so a name that fills its
    // array without a terminator is not read past its end.
    std::snprintf(szName, sizeof szName, "%.*s", int(kProfileNameChars), s.m_szProfileName);
    return GetProfileSectionName(s.m_nPlayStyle, s.m_nStyle, szName);
}

} // namespace

// The buffer needs room for kProfileDescriptionChars characters and a terminator. A profile
// without a description gives an empty string.
void CGameSettings::GetDescription(char* pszOut) const
{
    if (!pszOut) return;
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    GetPrivateProfileStringA(OwnSection(*this).c_str(), "desc", "", pszOut, DWORD(kProfileDescriptionChars + 1), szIni);
}

bool CGameSettings::SetDescription(const char* pszText) const
{
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    // Cut to the length GetDescription can return, so what is stored can be read back whole.
    const std::string text = std::string(pszText ? pszText : "").substr(0, kProfileDescriptionChars);
    return WritePrivateProfileStringA(OwnSection(*this).c_str(), "desc", text.c_str(), szIni) != 0;
}

int SaveGameProfile(const CGameSettings* pSettings)
{
    if (!pSettings) return 0;
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    const std::string section = OwnSection(*pSettings);
    bool bOk = true;
    // No "Style" key means the profile is new and must join the list. Saving an existing one skips
    // this step, so it is not listed twice.
    if (int(GetPrivateProfileIntA(section.c_str(), "Style", -2, szIni)) == -2) {
        const std::string countKey = CountKey(pSettings->m_nPlayStyle, pSettings->m_nStyle);
        int nCount = int(GetPrivateProfileIntA(kProfileList, countKey.c_str(), 0, szIni));
        if (nCount < 0) nCount = 0;
        ++nCount;
        // With two profiles listed, this stores a count of 3 and puts the section name under entry
        // 3. If either write fails, the settings themselves are not saved.
        bOk = WriteIniIntToFile(kProfileList, countKey.c_str(), nCount, szIni) &&
              WritePrivateProfileStringA(kProfileList, EntryKey(pSettings->m_nPlayStyle, pSettings->m_nStyle, nCount).c_str(),
                                         section.c_str(), szIni) != 0;
    }
    return bOk && pSettings->SaveToIni(szIni, section.c_str()) ? 1 : 0;
}

std::vector<CGameSettings> LoadGameProfiles(int nPlayStyle, int nStyle)
{
    std::vector<CGameSettings> profiles;
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    const CSettingsReading reading;
    int nCount = int(GetPrivateProfileIntA(kProfileList, CountKey(nPlayStyle, nStyle).c_str(), 0, szIni));
    // GetPrivateProfileIntA gives 0 for a missing count, so a style without saved profiles returns
    // an empty list.
    if (nCount <= 0) return profiles;
    if (nCount > kMaxListedProfiles) {
        EngineTrace("KOLVANE.INI [%s] %s=%d lists more profiles than %d: the rest are left out", kProfileList,
                    CountKey(nPlayStyle, nStyle).c_str(), nCount, kMaxListedProfiles);
        nCount = kMaxListedProfiles;
    }
    // One scratch record, set to the defaults once: a profile that lacks a key keeps the
    // value of the profile read before it.
    CGameSettings scratch;
    scratch.SetDefaults();
    for (int i = 1; i <= nCount; ++i) {
        char szSection[256];
        // "~" stands for a missing entry. A gap in the numbering is traced and passed over, and
        // the later numbers are still tried.
        GetPrivateProfileStringA(kProfileList, EntryKey(nPlayStyle, nStyle, i).c_str(), "~", szSection, sizeof szSection, szIni);
        if (std::strcmp(szSection, "~") == 0) {
            EngineTrace("KOLVANE.INI [%s] %s is missing: left out", kProfileList, EntryKey(nPlayStyle, nStyle, i).c_str());
            continue;
        }
        std::string why;
        // A refused profile leaves scratch unchanged, so the next one starts from the last profile
        // that loaded, or from the defaults if none has.
        if (!scratch.LoadFromIni(szIni, szSection, &why)) {
            EngineTrace("KOLVANE.INI profile [%s] is left out: %s", szSection, why.c_str());
            continue;
        }
        profiles.push_back(scratch);
    }
    return profiles;
}

// ---- The summary --------------------------------------------------------------------------

namespace {

// The percentage of a unit factor: up to 10, ten times the value; above it the fuel,
// weapon and armour factors climb by 100 a step and ammunition by 50.
int FactorPercent(int v, bool bAmmunition)
{
    if (v <= 10) return v * 10;
    // Both scales meet at 10 with 100%. A value of 12 gives 300% for fuel, weapons or armour and
    // 200% for ammunition.
    return (v - 10) * (bAmmunition ? 50 : 100) + 100;
}

// Indexed by bit number in m_nTournamentFlags, so bit 0 is "1v1" and bit 7 is "2v2". The order
// must match the flag bits, and the loop in Describe relies on there being twelve entries.
const char* kTournamentFormats[12] = {"1v1", "1v1v1", "1v1v1v1", "1v1v1v1v1", "1v1v1v1v1v1", "1v1v1v1v1v1v1",
                                      "1v1v1v1v1v1v1", "2v2", "2v2v2", "2v2v2v2", "3v3", "4v4"};

// The items of one paragraph: the first follows its heading directly, every later one
// after ", ".
class CParagraph {
public:
    explicit CParagraph(std::string heading) : m_text(std::move(heading)) {}
    void Item(const std::string& item)
    {
        // Tests the count before raising it, so the first item gets no comma.
        if (m_nItems++) m_text += ", ";
        m_text += item;
    }
    // The heading carries the first item itself.
    void CountHeadingAsItem() { ++m_nItems; }
    void Value(int nText, int nValue, const char* pszAfter = "") { Item(Label(nText) + std::to_string(nValue) + pszAfter); }
    void Switch(int nText, bool bOn) { Item(Label(nText) + GetGameText(bOn ? 166 : 167)); }
    static std::string Label(int nText) { return std::string(GetGameText(nText)) + "="; }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    int m_nItems = 0;
};

} // namespace

// The sign is taken off first, because -5 / 10 is 0 and the minus would be lost: -5 gives "-0.5"
// and 25 gives "2.5". The wider type lets even the smallest int be negated.
std::string FormatTenths(int nTenths)
{
    const long long n = nTenths;
    const long long a = n < 0 ? -n : n;
    return (n < 0 ? "-" : "") + std::to_string(a / 10) + "." + std::to_string(a % 10);
}

std::string FormatToTenth(float f)
{
    // Up to 1e8, ten times the value still fits an int. Anything beyond that, infinite or NaN is
    // shown as "0.0".
    if (!std::isfinite(f) || std::fabs(f) > 1e8f) return "0.0";
    return FormatTenths(int(std::lround(double(f) * 10.0)));
}

// nParts is a bit mask: 1 asks for the game format, 2 for the play style, 4 for the style and 8
// for the detailed paragraphs. bTitle puts a heading before each of the first three, and bColon
// affects the format part alone. The text is cut to cbOut bytes, terminator included.
void CGameSettings::Describe(char* pszOut, size_t cbOut, bool bTitle, unsigned nParts, bool bColon) const
{
    if (!pszOut || cbOut == 0) return;
    std::string out;
    if (nParts & 1) {
        if (bTitle) out += std::string(GetGameText(1426)) + ": ";
        if (m_nGameFormat >= 0 && m_nGameFormat <= 3) out += GetGameText(352 + m_nGameFormat);
        if (bColon) out += ": ";
        if (m_nGameFormat == 3)
            for (int bit = 0; bit < 12; ++bit)
                if (m_nTournamentFlags & (1 << bit)) {
                    // The loop stops at the lowest format bit that is set, so a record with
                    // several of them shows one.
                    out += kTournamentFormats[bit];
                    break;
                }
    }
    if (nParts & 2) {
        if (bTitle) out += std::string("\n") + GetGameText(847) + ": ";
        if (m_nPlayStyle >= 0 && m_nPlayStyle <= 3) out += GetGameText(356 + m_nPlayStyle);
    }
    if (nParts & 4) {
        if (bTitle) out += std::string("\n") + GetGameText(1425) + ": ";
        static const int anStyleTexts[4] = {243, 244, 245, 358};
        if (m_nStyle >= 0 && m_nStyle <= 3) out += GetGameText(anStyleTexts[m_nStyle]);
    }
    if (nParts & 8) {
        const std::string d = g_bLangDefault ? "\n\n" : "\n";
        const bool bPreview = g_bSettingsPreview != 0;
        // Later paragraphs: with the menu wording a separator and the heading with ": ",
        // else a blank and the heading with ":".
        auto heading = [&](int nText) {
            return bPreview ? d + GetGameText(nText) + ": " : std::string(" ") + GetGameText(nText) + ":";
        };
        std::string details;
        // With the default settings these times are -1 or 0 and the play style is 1, so outside
        // the preview the time paragraph is left out. Play style 2 brings it in because its turn
        // time is printed there.
        const bool bTime = m_nTimeTotal > 0 || m_nTimeScout > 0 || m_nTimeAttack > 0 || m_nTimeMine > 0 ||
                           m_nTimeSelect > 0 || m_nTimeDesign > 0 || m_nPlayStyle == 2 || bPreview;
        if (bTime) {
            CParagraph time(GetGameText(947));
            time.Item(m_nTimeTotal < 0 ? GetGameText(948) : CParagraph::Label(951) + std::to_string(m_nTimeTotal));
            time.Item(m_nTimeScout < 0 ? GetGameText(949) : CParagraph::Label(95) + std::to_string(m_nTimeScout));
            time.Item(m_nTimeAttack < 0 ? GetGameText(950) : CParagraph::Label(952) + std::to_string(m_nTimeAttack));
            time.Item(m_nTimeMine < 0 ? GetGameText(953) : CParagraph::Label(954) + std::to_string(m_nTimeMine));
            if (m_nPlayStyle == 2) time.Value(955, m_nTimeTurn);
            if (m_nTimeSelect > 0) time.Value(956, m_nTimeSelect);
            if (m_nTimeDesign > 0) time.Value(957, m_nTimeDesign);
            details += time.Text();
        }
        std::string resourcesHeading;
        // The separator depends on whether a time paragraph came before; without one the resources
        // open the text and need none.
        if (bTime) resourcesHeading = bPreview ? d + GetGameText(958) + ":" : std::string(" ") + GetGameText(958) + ":";
        else resourcesHeading = std::string(GetGameText(958)) + (bPreview ? ": " : ":");
        // The deposit follows the heading after a blank, without a comma; the stocks after it.
        CParagraph resources(resourcesHeading + " " + CParagraph::Label(73) + std::to_string(m_nInitialDeposit * 10) + "%");
        // The deposit is already part of the heading, so counting it makes the steel stock start
        // with a comma.
        resources.CountHeadingAsItem();
        for (const auto& [nText, nValue] : {std::pair<int, int>{62, m_nInitialSteel}, {59, m_nInitialAmmo},
                                            {42, m_nInitialFuel}, {392, m_nInitialPower}, {180, m_nInitialCredits}})
            resources.Value(nText, nValue);
        details += resources.Text();

        // The resources paragraph is there in either case, so this heading and the later ones can
        // start with a separator.
        CParagraph units(heading(959));
        units.Value(960, FactorPercent(m_nUnitFuel, false), "%");
        units.Value(579, FactorPercent(m_nUnitAmmo, true), "%");
        units.Value(961, FactorPercent(m_nUnitWeapon, false), "%");
        units.Value(576, FactorPercent(m_nUnitArmour, false), "%");
        units.Value(962, m_nUnitMax);
        units.Value(963, m_nUnitInitial);
        units.Value(964, m_nUnitCustom);
        units.Value(965, m_nUnitWorkers);
        units.Item(CParagraph::Label(966) + FormatTenths(m_nUnitIncrease));
        units.Switch(968, (m_nUnitFlags & UNITFLAG_VETERANCY) != 0);
        units.Switch(969, (m_nUnitFlags & UNITFLAG_DESIGNER) != 0);
        units.Switch(585, (m_nUnitFlags & UNITFLAG_TIRING) != 0);
        details += units.Text();

        CParagraph scores(heading(970));
        for (const auto& [nText, nValue] : {std::pair<int, int>{591, m_nScoreLMS}, {592, m_nScoreKR}, {593, m_nScoreDR},
                                            {595, m_nScoreRR}, {596, m_nScoreRM}, {598, m_nScoreSI}})
            scores.Value(nText, nValue, "%");
        details += scores.Text();

        CParagraph options(heading(599));
        options.Item(CParagraph::Label(821) + FormatToTenth(m_fSpeed) + " " + GetGameText(822));
        options.Switch(601, (m_nOptions & OPT_PACK_UP) != 0);
        options.Switch(972, (m_nOptions & OPT_GIVE_UNITS) != 0);
        options.Switch(603, (m_nOptions & OPT_SHUFFLE_STARTS) != 0);
        details += options.Text();
        out = details;
    }
    // snprintf cuts a long summary and still terminates it; the "%s" keeps percent signs in the
    // text from being taken as formats.
    std::snprintf(pszOut, cbOut, "%s", out.c_str());
}
