/*
 * Keeps the local player's career and boot camp qualification in two small files, and the
 * landscape rotation of team matches in the settings file. Reads overlay the file on fresh values;
 * changes read the whole record, alter it and write it back. GetPlayerDivision settles the
 * division on its first call and keeps it in g_nPlayerDivision, so later file writes show there
 * only after ResetDivisionCache. g_bLastTeamIsPlayers must be set before the rotation is read or
 * saved, because it picks the key.
 */
#include "Career.h"

#include "CampaignFiles.h"
#include "EngineConfig.h"
#include "PresentationRandom.h"
#include "match/Countries.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

int32_t g_nPlayerDivision = -1;
int32_t g_nDivisionOverride = -1;

const char kCareerFile[] = "Player.dat";
const char kQualifyFile[] = "Player.qlf";

bool InRange(int32_t n, int32_t nLow, int32_t nHigh) { return n >= nLow && n <= nHigh; }

// Overlays the file's whole fields on the record; a missing or short file leaves the rest of
// the record as it was.
void OverlayFile(const char* pszName, int32_t* pnRecord, size_t cbRecord)
{
    uint8_t abData[32] = {};
    const int64_t cbRead = ReadCampaignFile(pszName, abData, cbRecord);
    // Only complete 4-byte fields are copied: 10 bytes read fill two fields and the last 2 bytes
    // are dropped. A result of 0 or less copies nothing.
    for (int64_t i = 0; i + 4 <= cbRead; i += 4) std::memcpy(&pnRecord[i / 4], abData + i, 4);
}

// Division numbers fall as the player rises, so a step of -1 is a promotion. An unset -1 first
// becomes 5, so promoting it gives 4.
int StepDivision(int nDivision, int nStep)
{
    if (!InRange(nDivision, 1, 5)) nDivision = 5;
    nDivision += nStep;
    return nDivision < 1 ? 1 : nDivision > 5 ? 5 : nDivision;
}

} // namespace

void ReadCareerRecord(CareerRecord* pRecord)
{
    *pRecord = CareerRecord {};
    // The record is filled through its first field as a row of int32_t values, so a new field must
    // be an int32_t too.
    OverlayFile(kCareerFile, &pRecord->nDivision, sizeof *pRecord);
    const CareerRecord fresh;
    if (pRecord->nDivision != -1 && !InRange(pRecord->nDivision, 1, 5)) pRecord->nDivision = fresh.nDivision;
    if (pRecord->nPreviousDivision != -1 && !InRange(pRecord->nPreviousDivision, 1, 5))
        pRecord->nPreviousDivision = fresh.nPreviousDivision;
    if (!InRange(pRecord->nEndRank, 1, 32)) pRecord->nEndRank = fresh.nEndRank;
    if (!InRange(pRecord->nPreviousEndRank, 1, 32)) pRecord->nPreviousEndRank = fresh.nPreviousEndRank;
    if (!InRange(pRecord->nCountry, 1, 32)) pRecord->nCountry = fresh.nCountry;
}

bool WriteCareerRecord(const CareerRecord* pRecord) { return WriteCampaignFile(kCareerFile, pRecord, sizeof *pRecord); }

void ReadQualifyRecord(QualifyRecord* pRecord)
{
    *pRecord = QualifyRecord {};
    OverlayFile(kQualifyFile, &pRecord->nWeaponSet, sizeof *pRecord);
    const QualifyRecord fresh;
    if (!InRange(pRecord->nWeaponSet, 0, 4)) pRecord->nWeaponSet = fresh.nWeaponSet;
    if (pRecord->nInsignia < -1) pRecord->nInsignia = fresh.nInsignia;
    if (!InRange(pRecord->nCountry, 0, 32)) pRecord->nCountry = fresh.nCountry;
    if (pRecord->nCamo < -1) pRecord->nCamo = fresh.nCamo;
    if (!InRange(pRecord->nLevel, 1, 5)) pRecord->nLevel = fresh.nLevel;
    if (!InRange(pRecord->nQualified, 0, 1)) pRecord->nQualified = fresh.nQualified;
    if (pRecord->nOpponent != -1 && !InRange(pRecord->nOpponent, 1, 32)) pRecord->nOpponent = fresh.nOpponent;
    if (!InRange(pRecord->nPlayStyle, 0, 1)) pRecord->nPlayStyle = fresh.nPlayStyle;
}

bool WriteQualifyRecord(const QualifyRecord* pRecord) { return WriteCampaignFile(kQualifyFile, pRecord, sizeof *pRecord); }

bool QualifyFileExists() { return CareerFileExists(kQualifyFile); }

bool CareerFileExists(const char* pszName) { return CampaignFileExists(pszName); }

int GetPlayerDivision()
{
    // The first source that applies wins: the kept value, network play, the override, then the
    // files. An override set or cleared after the first call therefore shows only after
    // ResetDivisionCache.
    if (g_nPlayerDivision != -1) return g_nPlayerDivision;
    if (g_bNetworkPlay) return g_nPlayerDivision = 1;
    if (g_nDivisionOverride != -1) return g_nPlayerDivision = g_nDivisionOverride;
    const bool bBootCamp = g_GameSetup.m_Settings.m_nGameFormat == 1;
    if (!bBootCamp || IsPlayerQualified()) {
        CareerRecord career;
        ReadCareerRecord(&career);
        g_nPlayerDivision = career.nDivision;
    } else {
        // Still qualifying: the division is the qualifying level.
        g_nPlayerDivision = GetQualifyingLevel();
    }
    // Never set (-1): the bottom division.
    if (!InRange(g_nPlayerDivision, 1, 5)) g_nPlayerDivision = 5;
    return g_nPlayerDivision;
}

void ResetDivisionCache() { g_nPlayerDivision = -1; }

void SetReplayDivision(int nDivision)
{
    // Goes straight into the kept value, so it wins over network play, the override and the files
    // until ResetDivisionCache.
    if (g_bPlayingReplay) g_nPlayerDivision = nDivision;
}

bool SetDivisionOverride(int nDivision)
{
    if (!InRange(nDivision, 1, 5)) return false;
    g_nDivisionOverride = nDivision;
    return true;
}

void ClearDivisionOverride() { g_nDivisionOverride = -1; }

namespace {
// Reads the file on each call, so the getters below see a write at once, unlike GetPlayerDivision.
int32_t CareerField(int32_t CareerRecord::*pField)
{
    CareerRecord career;
    ReadCareerRecord(&career);
    return career.*pField;
}
} // namespace

int GetPreviousDivision() { return CareerField(&CareerRecord::nPreviousDivision); }
int GetPlayerEndRank() { return CareerField(&CareerRecord::nEndRank); }
int GetPreviousEndRank() { return CareerField(&CareerRecord::nPreviousEndRank); }
int GetCareerCountry() { return CareerField(&CareerRecord::nCountry); }

namespace {
// Reads "Player.dat", changes it and writes it back whole.
template <class Change>
bool ChangeCareer(Change change)
{
    // Fields the change leaves alone survive, except that values out of range are written back as
    // their fresh values.
    CareerRecord career;
    ReadCareerRecord(&career);
    change(career);
    return WriteCareerRecord(&career);
}
} // namespace

bool SetPlayerDivision(int nDivision)
{
    TracePrint(1, "Setting Players Division to: %d", nDivision);
    return ChangeCareer([&](CareerRecord& c) { c.nDivision = nDivision; });
}

bool SetPlayerEndRank(int nRank)
{
    TracePrint(1, "Setting players end rank as %d", nRank);
    return ChangeCareer([&](CareerRecord& c) {
        // Must come before the new rank is stored, or both fields would hold the new rank.
        c.nPreviousEndRank = c.nEndRank;
        c.nEndRank = nRank;
    });
}

bool SetCareerCountry(int nCountry)
{
    return ChangeCareer([&](CareerRecord& c) { c.nCountry = nCountry; });
}

bool PromotePlayer()
{
    return ChangeCareer([](CareerRecord& c) {
        // Taken before the step: from division 3 the record ends with previous 3 and division 2.
        // At the top both end as 1.
        c.nPreviousDivision = c.nDivision;
        c.nDivision = StepDivision(c.nDivision, -1);
        TracePrint(1, "Player is going up a division to %d", c.nDivision);
    });
}

bool RelegatePlayer()
{
    return ChangeCareer([](CareerRecord& c) {
        c.nPreviousDivision = c.nDivision;
        c.nDivision = StepDivision(c.nDivision, +1);
        TracePrint(1, "Player is going down a division to %d", c.nDivision);
    });
}

bool KeepPlayerDivision()
{
    TracePrint(1, "Player Staying in same division");
    // The division kept for this match can differ from the one in the file, and it replaces both
    // fields.
    return ChangeCareer([](CareerRecord& c) { c.nDivision = c.nPreviousDivision = GetPlayerDivision(); });
}

const char* GetDivisionName(int nDivision) { return InRange(nDivision, 1, 5) ? GetGameText(416 + nDivision) : nullptr; }

bool IsPlayerQualified()
{
    QualifyRecord qualify;
    ReadQualifyRecord(&qualify);
    return qualify.nQualified != 0;
}

int GetQualifyingLevel()
{
    QualifyRecord qualify;
    ReadQualifyRecord(&qualify);
    return qualify.nLevel;
}

bool IsCareerOpen() { return IsPlayerQualified() || CareerFileExists(kCareerFile); }

void RecordBootCampResult(bool bWon)
{
    QualifyRecord qualify;
    ReadQualifyRecord(&qualify);
    qualify.nOpponent = -1;
    if (bWon) {
        // Wins from level 5 lead to 4, 3, 2 and 1, and the fourth qualifies. Until then only the
        // qualifying file changes, not the career division.
        --qualify.nLevel;
        if (qualify.nLevel <= 1) {
            qualify.nLevel = 1;
            qualify.nQualified = 1;
            SetPlayerDivision(1);
        }
    } else {
        qualify.nQualified = 1;
        // The level is not stepped here: a loss at level 3 puts the player in division 3.
        SetPlayerDivision(qualify.nLevel);
    }
    WriteQualifyRecord(&qualify);
}

void DeleteQualifyFiles()
{
    char szFolder[MAX_PATH];
    GetDataFolder(szFolder);
    char szPattern[MAX_PATH];
    // The pattern is appended in place, so it gets its own copy; szFolder stays unchanged for
    // building the path of a file found.
    std::snprintf(szPattern, sizeof szPattern, "%s", szFolder);
    AppendPath(szPattern, "*.qlf");
    WIN32_FIND_DATAA found;
    HANDLE hFind = FindFirstFileA(szPattern, &found);
    if (hFind == INVALID_HANDLE_VALUE) return;
    do {
        // continue jumps to the loop's FindNextFileA condition, so the search still moves on.
        if (strcasecmp(found.cFileName, kQualifyFile) != 0) continue;
        char szPath[MAX_PATH];
        std::snprintf(szPath, sizeof szPath, "%s", szFolder);
        AppendPath(szPath, found.cFileName);
        // DeleteFileA refuses a read-only file, so the attributes are reset first.
        if (SetFileAttributesA(szPath, FILE_ATTRIBUTE_NORMAL) && DeleteFileA(szPath))
            TracePrint(1, "Deleted file %s", szPath);
    } while (FindNextFileA(hFind, &found));
    FindClose(hFind);
}

const char* GetRandomCountryName()
{
    int n = 0;
    while (n == 0) {
        const int r = PresentationRandom();
        // Draws below 1024 truncate to 0 and are repeated, so one call can take several numbers
        // from the generator. 1024 gives 1 and 16384 gives 16.
        n = int(32.0f * (float(r) / 32767.0f));
    }
    return GetCountryNameEnglish(n);
}

// The landscape rotation keys.

bool g_bLastTeamIsPlayers = true;
int32_t g_nLastMemberIndex = 0;

namespace {
const char* RotationKey() { return g_bLastTeamIsPlayers ? "LastHomeTeam" : "LastAwayTeam"; }
} // namespace

void ClearLastMatchTeams()
{
    WritePrivateProfileStringA("Player", "LastHomeTeam", "-1", GetIniPath());
    WritePrivateProfileStringA("Player", "LastAwayTeam", "-1", GetIniPath());
}

int ReadLastMatchTeam(int nMembers)
{
    // The function returns an unsigned number; the cast turns the default back into -1.
    const int nValue = int(GetPrivateProfileIntA("Player", RotationKey(), -1, GetIniPath()));
    return nValue >= -1 && nValue < nMembers ? nValue : -1;
}

void SaveLastMatchTeam()
{
    char szValue[16];
    std::snprintf(szValue, sizeof szValue, "%d", int(g_nLastMemberIndex));
    WritePrivateProfileStringA("Player", RotationKey(), szValue, GetIniPath());
}
