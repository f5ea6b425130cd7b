#include "setup/GameSettings.h"

#include "setup/RecordFields.h"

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
    assert(r.Offset() == 368);
    r.Float(s.m_fSpeed);
    for (auto* pn : {&s.m_nDayLength, &s.m_nStartTime, &s.m_nNightIntensity, &s.m_nHuntGrace,
                     &s.m_nHuntTime, &s.m_nHunts, &s.m_nHuntTargets, &s.m_nReserved400,
                     &s.m_nHuntFlags, &s.m_nFlagNum, &s.m_nFlagFH, &s.m_nFlagFT, &s.m_nFlagRadius,
                     &s.m_nFlagFlag, &s.m_nTournamentFlags})
        r.Int(*pn);
    assert(r.Offset() == kGameSettingsSize);
}

} // namespace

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
    m_nTimeTotal = -1;
    m_nTimeScout = -1;
    m_nTimeAttack = -1;
    m_nTimeMine = -1;
    m_nTimeTurn = 60;
    m_nTimeSelect = 0;
    m_nTimeDesign = 0;
    m_nInitialDeposit = 10;
    m_nInitialSteel = 20000;
    m_nInitialAmmo = 5000;
    m_nInitialFuel = 1000;
    m_nInitialPower = 0;
    m_nInitialCredits = 200000;
    m_nUnitFuel = 10;
    m_nUnitAmmo = 10;
    m_nUnitWeapon = 10;
    m_nUnitArmour = 10;
    m_nUnitMax = 1024;
    m_nUnitInitial = 1;
    m_nUnitWorkers = 4;
    m_nUnitCustom = 100;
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

bool CGameSettings::Read(const uint8_t* pIn)
{
    CGameSettings s;
    CRecordFieldReader r(pIn);
    WalkSettings(r, s);
    if (!IsTerminated(s.m_szProfileName, sizeof s.m_szProfileName) ||
        !IsTerminated(s.m_szLandscapeName, sizeof s.m_szLandscapeName))
        return false;
    if (!std::isfinite(s.m_fSpeed) || !(s.m_fSpeed > 0.0f)) return false;
    *this = s;
    return true;
}

// ---- Profiles in the settings file --------------------------------------------------------

namespace {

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
    errno = 0;
    char* pEnd = nullptr;
    const long long n = std::strtoll(psz, &pEnd, 10);
    if (pEnd == psz || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return false;
    while (*pEnd == ' ' || *pEnd == '\t') ++pEnd;
    if (*pEnd) return false;
    *pn = int32_t(n);
    return true;
}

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
    char sz[16];
    std::snprintf(sz, sizeof sz, "%d", int(s.*k.pField));
    return WritePrivateProfileStringA(pszSection, k.pszKey, sz, pszFile) != 0;
}

} // namespace

bool CGameSettings::ReadWriteIni(const char* pszIniFile, const char* pszSection, bool bRead, std::string* pstrError)
{
    if (!pszIniFile || !pszSection) {
        if (pstrError) *pstrError = "no settings file or section";
        return false;
    }
    // Reading fills a copy, so that a bad value leaves the record as it was.
    CGameSettings s = *this;
    const char* pszDot = std::strrchr(pszSection, '.');
    const char* pszName = pszDot ? pszDot + 1 : pszSection;
    std::memset(s.m_szProfileName, 0, sizeof s.m_szProfileName);
    std::strncpy(s.m_szProfileName, pszName, sizeof s.m_szProfileName - 1);

    bool bOk = true;
    auto treat = [&](const IniKey& k) {
        if (!bOk) return;
        bOk = bRead ? ReadKey(s, k, pszIniFile, pszSection, pstrError) : WriteKey(s, k, pszIniFile, pszSection);
    };
    for (size_t i = 0; i < std::size(kCommonKeys); ++i) {
        if (i == kKeysBeforeSpeed && bOk) {
            if (bRead) {
                char sz[kValueChars];
                GetPrivateProfileStringA(pszSection, "Speed", "1.0", sz, sizeof sz, pszIniFile);
                char* pEnd = nullptr;
                const float f = std::strtof(sz, &pEnd);
                while (pEnd && (*pEnd == ' ' || *pEnd == '\t')) ++pEnd;
                if (pEnd == sz || *pEnd || !std::isfinite(f) || !(f > 0.0f)) {
                    Fail(pstrError, pszSection, "Speed", sz, "is no positive number");
                    bOk = false;
                } else {
                    s.m_fSpeed = f;
                }
            } else {
                char sz[32];
                std::snprintf(sz, sizeof sz, "%.1f", double(s.m_fSpeed));
                bOk = WritePrivateProfileStringA(pszSection, "Speed", sz, pszIniFile) != 0;
            }
        }
        treat(kCommonKeys[i]);
    }
    if (s.m_nStyle == 1)
        for (const IniKey& k : kHuntKeys) treat(k);
    else if (s.m_nStyle == 2)
        for (const IniKey& k : kFlagKeys) treat(k);
    if (s.m_nGameFormat == 3) treat(kTournamentKey);
    if (!bOk) {
        if (!bRead && pstrError) *pstrError = std::string("settings section \"") + pszSection + "\" could not be written";
        return false;
    }
    if (bRead) *this = s;
    else std::memcpy(m_szProfileName, s.m_szProfileName, sizeof m_szProfileName);
    return true;
}

bool CGameSettings::LoadFromIni(const char* pszIniFile, const char* pszSection, std::string* pstrError)
{
    CGameSettings s = *this;
    if (!s.ReadWriteIni(pszIniFile, pszSection, true, pstrError)) return false;
    if (s.m_nPlayStyle == 0) s.ApplySkirmish();
    *this = s;
    return true;
}

bool CGameSettings::SaveToIni(const char* pszIniFile, const char* pszSection) const
{
    CGameSettings s = *this;
    return s.ReadWriteIni(pszIniFile, pszSection, false);
}

const char* GetProfileSectionName(int nPlayStyle, int nStyle, const char* pszName)
{
    static char s_szSection[160];
    std::snprintf(s_szSection, sizeof s_szSection, "%d.%d.%s", nPlayStyle, nStyle, pszName ? pszName : "");
    return s_szSection;
}

char* GetIniPathInto(char* pszOut)
{
    GetDataFolder(pszOut);
    return AppendPath(pszOut, "KOLVANE.INI");
}

bool GameProfileExists(int nPlayStyle, int nStyle, const char* pszName)
{
    char szIni[MAX_PATH];
    GetIniPathInto(szIni);
    return int(GetPrivateProfileIntA(GetProfileSectionName(nPlayStyle, nStyle, pszName), "Style", -2, szIni)) != -2;
}

int LoadGameProfile(CGameSettings* pSettings, int nPlayStyle, int nStyle, const char* pszName, std::string* pstrError)
{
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
