// The rules of one match as the players chose them before it starts: format, play style,
// game style, time limits, starting stocks, unit limits and factors, score weights, option
// switches, speed, the day, the arena and the parameters of the hunt and the flags.
//
// A plain 432-byte record. It travels inside the game set-up (start message, replay head,
// saved games), so it is written and read field by field at fixed offsets, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kGameSettingsSize = 432;
// The profile name field holds 63 characters and its terminator; longer names are cut.
constexpr size_t kProfileNameChars = 63;
// A profile's free description ("desc") holds at most 255 characters.
constexpr size_t kProfileDescriptionChars = 255;
// The summary of Describe fits this many bytes with its terminator.
constexpr size_t kDescribeSize = 1024;
// The profile lists of one play style and style hold at most this many entries (the
// game type screen's list holds no more); a count above it is cut with a trace.
constexpr int kMaxListedProfiles = 128;

// Bits of the "Options" word.
enum : int32_t {
    OPT_ECONOMY = 0x1,
    OPT_PACK_UP = 0x4,
    OPT_GIVE_UNITS = 0x10,
    OPT_TEAM_TOURNAMENT = 0x1000,
    OPT_BREAK_LAST_ALLIANCE = 0x2000,
    OPT_SHARED_ARMY = 0x8000,
    OPT_LOCAL_RUNS_BASE = 0x10000,
    OPT_SHUFFLE_STARTS = 0x20000,
    OPT_SKIRMISH_CLEARS = 0x8F,   // what choosing Skirmish takes away
};

// Bits of the "Unit.Flags" word.
enum : int32_t {
    UNITFLAG_DESIGNER = 0x2,
    UNITFLAG_VETERANCY = 0x4,
    UNITFLAG_TIRING = 0x8,
    UNITFLAG_SKIRMISH = 0x10,
};

struct CGameSettings {
    char m_szProfileName[64] = {};
    int32_t m_nGameFormat = 0;       // 1 boot camp, 2 manoeuvres, 3 tournament
    int32_t m_nPlayStyle = 0;        // "PlayStyle": 0 Skirmish, 1 Full Strategy
    int32_t m_nStyle = 0;            // "Style": 0 All Out War, 1 Hunter and Hunted, 2 Capture the Flag, 3 Turn Based
    // The arena block (80 bytes from offset 76).
    char m_szLandscapeName[64] = {};
    int32_t m_nPlayerCount = 0;      // "Arena.Players"
    int32_t m_nArenaSize = 0;        // "Arena.Size"
    int32_t m_nArenaHeight = 0;      // "Arena.Height", thousandths
    int32_t m_nReserved152 = 0;
    uint8_t m_abReserved156[92] = {};
    int32_t m_nTimeTotal = 0;        // "Time.Total", minutes, negative: no limit
    int32_t m_nTimeScout = 0;        // "Time.Scout"
    int32_t m_nTimeAttack = 0;       // "Time.Attack"
    int32_t m_nTimeMine = 0;         // "Time.Mine"
    int32_t m_nTimeTurn = 0;         // "Time.Turn", seconds
    int32_t m_nTimeSelect = 0;       // "Time.Select"
    int32_t m_nTimeDesign = 0;       // "Time.Design"
    int32_t m_nInitialDeposit = 0;   // "Initial.Deposit", tenths
    int32_t m_nInitialSteel = 0;     // "Initial.Steel"
    int32_t m_nInitialAmmo = 0;      // "Initial.Ammo"
    int32_t m_nInitialFuel = 0;      // "Initial.Fuel"
    int32_t m_nInitialPower = 0;     // "Initial.Power"
    int32_t m_nInitialCredits = 0;   // "Initial.Credits"
    int32_t m_nUnitFuel = 0;         // "Unit.Fuel"
    int32_t m_nUnitAmmo = 0;         // "Unit.Ammo"
    int32_t m_nUnitWeapon = 0;       // "Unit.Weapon"
    int32_t m_nUnitArmour = 0;       // "Unit.Armour"
    int32_t m_nUnitMax = 0;          // "Unit.Max"
    int32_t m_nUnitInitial = 0;      // "Unit.Initial"
    int32_t m_nUnitWorkers = 0;      // "Unit.Workers"
    int32_t m_nUnitCustom = 0;       // "Unit.Custom"
    int32_t m_nUnitIncrease = 0;     // "Unit.Increase", tenths
    int32_t m_nUnitFlags = 0;        // "Unit.Flags"
    int32_t m_nScoreLMS = 0;         // "Score.LMS"
    int32_t m_nScoreKR = 0;          // "Score.KR"
    int32_t m_nScoreDR = 0;          // "Score.DR"
    int32_t m_nScoreRR = 0;          // "Score.RR"
    int32_t m_nScoreRM = 0;          // "Score.RM"
    int32_t m_nScoreSI = 0;          // "Score.SI"
    int32_t m_nOptions = 0;          // "Options"
    float m_fSpeed = 0.0f;           // "Speed"
    int32_t m_nDayLength = 0;        // "Sun.dwDayLength"
    int32_t m_nStartTime = 0;        // "Sun.dwStartTime"
    int32_t m_nNightIntensity = 0;   // "Sun.nNightIntensity"
    int32_t m_nHuntGrace = 0;        // "Hunt.Grace"
    int32_t m_nHuntTime = 0;         // "Hunt.Time"
    int32_t m_nHunts = 0;            // "Hunt.Hunts"
    int32_t m_nHuntTargets = 0;      // "Hunt.Targets"
    int32_t m_nReserved400 = 0;
    int32_t m_nHuntFlags = 0;        // "Hunt.Flags"
    int32_t m_nFlagNum = 0;          // "Flag.Num"
    int32_t m_nFlagFH = 0;           // "Flag.FH"
    int32_t m_nFlagFT = 0;           // "Flag.FT"
    int32_t m_nFlagRadius = 0;       // "Flag.Radius"
    int32_t m_nFlagFlag = 0;         // "Flag.Flag"
    int32_t m_nTournamentFlags = 0;  // "Tournament.Flags"

    // Stores the defaults of every keyed field; the profile name and the reserved word at
    // 400 are left as they are.
    CGameSettings& SetDefaults();
    // What choosing Skirmish does to the record: clears "Options" bits 0x8F and sets bit
    // 0x10 of "Unit.Flags".
    void ApplySkirmish();

    // The 432-byte record.
    void Write(uint8_t* pOut) const;
    // Reads a record; false, with the record unchanged, when a text field lacks its
    // terminator or the speed is not a positive finite number.
    bool Read(const uint8_t* pIn);

    // Reads (bRead) or writes the record's keys in a section of an INI file. The profile
    // name becomes the part of the section name after its last "." (the whole name when
    // it has none). Reading: a missing key leaves its field as it was, except "Speed",
    // which reads as 1.0; a key that holds no whole number in the int32 range, or a speed
    // that is no positive finite number, is refused: false with the key and its text in
    // *pstrError, and the record unchanged. Writing: false when a key could not be written.
    bool ReadWriteIni(const char* pszIniFile, const char* pszSection, bool bRead, std::string* pstrError = nullptr);
    // Reads the section; a play style 0 (Skirmish) then clears "Options" bits 0x8F and sets
    // bit 0x10 of "Unit.Flags". Unchanged on failure, as ReadWriteIni.
    bool LoadFromIni(const char* pszIniFile, const char* pszSection, std::string* pstrError = nullptr);
    bool SaveToIni(const char* pszIniFile, const char* pszSection) const;

    // The "desc" key of the record's own profile section (play style, style and profile
    // name) into pszOut (at least kProfileDescriptionChars + 1 bytes); "" when absent.
    void GetDescription(char* pszOut) const;
    // Writes "desc" there (cut at kProfileDescriptionChars); false when it could not be written.
    bool SetDescription(const char* pszText) const;

    // The readable summary of the settings, built from the text table into pszOut (cbOut
    // bytes, the text cut to fit). nParts: 1 the game format, 2 the play style, 4 the
    // style, 8 the details (time, resources, units, scores, options), which replace
    // whatever the other parts wrote.
    void Describe(char* pszOut, size_t cbOut, bool bTitle, unsigned nParts, bool bColon) const;
};

// A number of tenths with one decimal ("13" tenths: "1.3"), exact whatever the rounding mode
// the program computes in; and a value shown to a tenth, rounded to the nearest.
std::string FormatTenths(int nTenths);
std::string FormatToTenth(float f);

// Set while the game type screen describes a profile: some headings of Describe take
// their menu wording.
extern int32_t g_bSettingsPreview;

// The profile section of a play style, a style and a name: "%d.%d.%s", in one buffer that
// the next call overwrites.
const char* GetProfileSectionName(int nPlayStyle, int nStyle, const char* pszName);
// The program's settings file: the data folder with "KOLVANE.INI" appended, in the caller's
// buffer (at least MAX_PATH characters), which is returned.
char* GetIniPathInto(char* pszOut);
// The profile's section holds a "Style" key.
bool GameProfileExists(int nPlayStyle, int nStyle, const char* pszName);
// Reads the profile into *pSettings: 1 when it was read; 0 when it does not exist or holds
// a bad value (the reason in *pstrError), *pSettings then unchanged.
int LoadGameProfile(CGameSettings* pSettings, int nPlayStyle, int nStyle, const char* pszName,
                    std::string* pstrError = nullptr);
// Saves the record as a profile of its play style, style and name: a section not there yet
// is first listed in "GameProfiles" ("Num.%d.%d" raised by one, "P%d.%d.%d" naming the
// section), then every key is written. 1 when written, 0 when a write failed.
int SaveGameProfile(const CGameSettings* pSettings);
// The listed profiles of a play style and style, in the order of the list. Each starts
// from the defaults and is read over the one before it, so a key a profile lacks keeps
// the value of the profile listed before it. An entry that is missing ("~") or whose
// section holds a bad value is left out with a trace; so is every entry past
// kMaxListedProfiles.
std::vector<CGameSettings> LoadGameProfiles(int nPlayStyle, int nStyle);
