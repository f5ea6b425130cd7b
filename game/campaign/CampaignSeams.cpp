#include "CampaignSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "EngineConfig.h"
#include "shell/Shell.h"
#include "win/windows.h"

namespace {

// The career's two files lie in the data folder: "Player.dat" (the career, 20 bytes) and
// "Player.qlf" (the boot camp's qualification, 32 bytes). Until the career is built the front
// end only asks whether they are there and whether the qualification is over.
const char* CareerFilePath(char* pszPath, const char* pszName)
{
    GetDataFolder(pszPath);
    return AppendPath(pszPath, pszName);
}

bool CareerFileExists(const char* pszName)
{
    char szPath[MAX_PATH];
    const DWORD dwAttributes = GetFileAttributesA(CareerFilePath(szPath, pszName));
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

void RunTournamentNextMatch() { ReportMissingScreen("The tournament's next match"); }
void RunBootCampNextMatch() { ReportMissingScreen("The boot camp's next match"); }
void RunWorldLadderScreen() { ReportMissingScreen("The world ladder screen"); }
void RunTournamentLadderScreen() { ReportMissingScreen("The tournament ladder screen"); }
void RunTournamentTeamScreen() { ReportMissingScreen("The tournament team screen"); }
void RunTournamentDrawScreen() { ReportMissingScreen("The tournament draw screen"); }
void RunTournamentRoundScreen() { ReportMissingScreen("The tournament round screen"); }
void RunBootCampContinueScreen() { ReportMissingScreen("The boot camp continue screen"); }
bool HasCareer() { return IsPlayerQualified() || CareerFileExists("Player.dat"); }
bool TournamentSaveExists() { return false; }
void SimulateOtherMatches() {}
bool CheckTournamentRound() { return false; }
bool IsPlayerQualified()
{
    // The qualified flag is the little-endian word at offset 20. The file's bytes overlay a
    // fresh record, whose flag is 0, so a missing or short file has not qualified.
    char szPath[MAX_PATH];
    HANDLE hFile = CreateFileA(CareerFilePath(szPath, "Player.qlf"), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;
    uint8_t abRecord[32] = {};
    DWORD dwRead = 0;
    const BOOL bRead = ReadFile(hFile, abRecord, sizeof(abRecord), &dwRead, nullptr);
    CloseHandle(hFile);
    if (!bRead) return false;
    const uint32_t dwFlag = uint32_t(abRecord[20]) | uint32_t(abRecord[21]) << 8 | uint32_t(abRecord[22]) << 16 |
                            uint32_t(abRecord[23]) << 24;
    return dwFlag != 0;
}
bool QualificationFileExists() { return CareerFileExists("Player.qlf"); }
void DeleteQualificationFiles() {}

// Asked by the match session and its slices.

void TournamentCutScene(bool, int, int, int*, int*) {}

void UpdateTournamentResults() {}

void TeamsToCareer() {}

void UpdateCareer(bool) {}

int GetTournamentLineUp() { return 0; }

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
