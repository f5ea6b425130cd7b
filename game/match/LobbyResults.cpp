/*
 * Turns a lobby game's score into a byte record and gets it to the lobby, at once or at a later
 * try. ReportLocalLobbyScore builds the record and passes it to SendLobbyScores, which falls back
 * to a file when sending fails. ResendSavedLobbyScores reads that file back, checks it and sends
 * it through the same function. Builder and checker, like formatter and parser, share one byte
 * layout, so an offset changed in one must change in the other. ReadLobbyIds fills the player ids
 * that a report copies into its record.
 */
#include "LobbyResults.h"

#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "Scores.h"
#include "gui/ProgramVersion.h"
#include "lobby/LobbySeams.h"
#include "shell/Shell.h"
#include "3derr.h"

#include "EngineConfig.h"

#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <strings.h>


namespace {

// The largest file a valid record and name make.
constexpr size_t kMaxLobbyFileSize =
    4 + size_t(kMaxLobbyNameLength) + 4 + kLobbyResultHeaderSize + kLobbyResultEntrySize * kMaxLobbyResultEntries;

// Low byte first whatever the machine's own order: 3052 (0x0BEC) becomes EC 0B 00 00. The vector
// must already reach at + 4, since nothing is grown here.
void Put32(std::vector<uint8_t>& out, size_t at, int32_t n)
{
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(uint32_t(n) >> (8 * i));
}

int32_t Get32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Copies ten floats as they lie in memory; pf must point to at least ten and the vector must
// already hold the 40 bytes.
void PutFloats(std::vector<uint8_t>& out, size_t at, const float* pf)
{
    std::memcpy(out.data() + at, pf, 40);
}

} // namespace

// Entry i starts at 100 + 48 x i and holds id, score and 40 bytes of points, so two entries give
// 196 bytes. The buffer starts zeroed, and whatever is not written below stays 0.
std::vector<uint8_t> BuildLobbyResultRecord(const LobbyResultHead& head, const std::vector<LobbyResultEntry>& entries)
{
    const size_t n = std::min(entries.size(), size_t(kMaxLobbyResultEntries));
    std::vector<uint8_t> out(kLobbyResultHeaderSize + kLobbyResultEntrySize * n, 0);
    Put32(out, 0, kLobbyResultMessage);
    // Fills bytes 4 to 7; bytes 8 to 11 stay 0, as the team indexes start at 12.
    std::copy(std::begin(head.abLocalTeam), std::end(head.abLocalTeam), out.begin() + 4);
    for (int i = 0; i < 8; ++i) Put32(out, 12 + 4 * size_t(i), head.anTeamIndex[i]);
    Put32(out, 44, head.nVersion);
    Put32(out, 48, head.nLobbyGame);
    Put32(out, 52, head.nLocalLobbyId);
    // The pools fill bytes 56 to 95, right up to the count at 96. Without entries they stay 0, and
    // the test keeps n - 1 from wrapping.
    if (n > 0) PutFloats(out, 56, entries[n - 1].detail.afPools);
    Put32(out, 96, int32_t(n));
    for (size_t i = 0; i < n; ++i) {
        const size_t at = kLobbyResultHeaderSize + kLobbyResultEntrySize * i;
        Put32(out, at, entries[i].nLobbyId);
        Put32(out, at + 4, entries[i].nScore);
        PutFloats(out, at + 8, entries[i].detail.afPoints);
    }
    return out;
}

// The header length is tested before anything is read, and the count's range before it enters the
// size sum, so a negative count is never converted to size_t.
bool CheckLobbyResultRecord(const uint8_t* pData, size_t cbData, std::string* pstrError)
{
    auto fail = [pstrError](const char* psz) {
        if (pstrError) *pstrError = psz;
        return false;
    };
    if (!pData || cbData < kLobbyResultHeaderSize) return fail("the lobby result record is shorter than its header");
    if (Get32(pData) != kLobbyResultMessage) return fail("the lobby result record is not of type 3052");
    const int32_t n = Get32(pData + 96);
    if (n < 0 || n > kMaxLobbyResultEntries) return fail("the lobby result record's entry count is not 0 to 8");
    if (cbData != kLobbyResultHeaderSize + kLobbyResultEntrySize * size_t(n))
        return fail("the lobby result record's size does not match its entry count");
    return true;
}

// The stored length counts the closing zero: a three-letter name with a one-entry record gives 4 +
// 4 + 4 + 148 = 160 bytes. A name is also cut at its first zero, because the parser refuses a zero
// before the end.
std::vector<uint8_t> FormatLobbyResultsFile(const std::string& strUser, const std::vector<uint8_t>& record)
{
    // A name too long for the file is cut: the reader takes no more.
    const std::string name = strUser.substr(0, std::min(strUser.find('\0'), size_t(kMaxLobbyNameLength - 1)));
    std::vector<uint8_t> out(4 + name.size() + 1 + 4);
    Put32(out, 0, int32_t(name.size() + 1));
    std::copy(name.begin(), name.end(), out.begin() + 4);
    out[4 + name.size()] = 0;
    Put32(out, 4 + name.size() + 1, int32_t(record.size()));
    out.insert(out.end(), record.begin(), record.end());
    return out;
}

bool ParseLobbyResultsFile(const uint8_t* pData, size_t cbData, std::string* pstrUser, std::vector<uint8_t>* pRecord,
                           std::string* pstrError)
{
    auto fail = [pstrError](const char* psz) {
        if (pstrError) *pstrError = psz;
        return false;
    };
    if (!pData || cbData < 4) return fail("\"lobbyres.dat\" is too short for its name length");
    const int32_t nName = Get32(pData);
    if (nName < 1 || nName > kMaxLobbyNameLength) return fail("\"lobbyres.dat\" has a bad name length");
    // Guarantees that the name and the size word behind it lie inside the data; the reads below
    // and the subtraction for cbRest depend on it.
    if (cbData - 4 < size_t(nName) + 4) return fail("\"lobbyres.dat\" ends inside its name or record size");
    const uint8_t* pName = pData + 4;
    // The last byte must be the only zero. A length of 1 is therefore a valid empty name.
    if (pName[nName - 1] != 0 || std::memchr(pName, 0, size_t(nName) - 1))
        return fail("\"lobbyres.dat\" has a name that does not end at its length");
    const uint8_t* pSize = pName + nName;
    const int32_t nSize = Get32(pSize);
    const size_t cbRest = cbData - 4 - size_t(nName) - 4;
    // Equality refuses a cut file as well as one with bytes left over.
    if (nSize < 0 || size_t(nSize) != cbRest) return fail("\"lobbyres.dat\" has a record size that is not the rest of the file");
    std::string strCheck;
    if (!CheckLobbyResultRecord(pSize + 4, size_t(nSize), &strCheck)) {
        if (pstrError) *pstrError = strCheck;
        return false;
    }
    // Both outputs are written only here, after the last check, and either pointer may be null.
    if (pstrUser) pstrUser->assign(reinterpret_cast<const char*>(pName), size_t(nName) - 1);
    if (pRecord) pRecord->assign(pSize + 4, pSize + 4 + nSize);
    return true;
}

std::string LobbyResultsPath()
{
    char szFolder[MAX_PATH] = {};
    GetDataFolder(szFolder);
    return std::string(szFolder) + "lobbyres.dat";
}

// True means sent, not merely kept: ResendSavedLobbyScores deletes its file on that answer. A
// failed send replaces an earlier kept file, and during a resend it writes the same record back.
bool SendLobbyScores(const std::vector<uint8_t>& record)
{
    if (SendToLobby(record.data(), record.size())) {
        EngineTrace("Sent Lobby Scores...OK");
        return true;
    }
    EngineTrace("Saving Lobby Score for later use...");
    const std::vector<uint8_t> file = FormatLobbyResultsFile(GetLobbyUserName(), record);
    if (!PlatformReplaceFile(LobbyResultsPath().c_str(), file.data(), file.size()))
        EngineTrace("The lobby results could not be written to \"lobbyres.dat\"");
    return false;
}

void ResendSavedLobbyScores()
{
    const std::string path = LobbyResultsPath();
    std::string hostPath;
    // The stream needs the mapped host path, while the move and delete calls below take the
    // unmapped one.
    if (!PlatformMapPath(path.c_str(), &hostPath)) return;
    std::ifstream in(hostPath, std::ios::binary);
    if (!in) return;
    std::vector<uint8_t> bytes;
    char buffer[1024];
    // The largest valid file is 748 bytes, so one full buffer of 1024 already proves a file too
    // large and ends the loop. A short last read still delivers its bytes through gcount.
    while (in && bytes.size() <= kMaxLobbyFileSize) {
        in.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    in.close();
    std::string user, error;
    std::vector<uint8_t> record;
    // An empty file reaches the parser, which refuses it as too short, so it is put aside like
    // other damaged ones.
    if (bytes.size() > kMaxLobbyFileSize) error = "\"lobbyres.dat\" is too large to be lobby results";
    else ParseLobbyResultsFile(bytes.data(), bytes.size(), &user, &record, &error);
    if (!error.empty()) {
        // Not sent, and kept aside whole: the next results that cannot be sent would replace it.
        const std::string aside = LobbyResultsPath() + kLobbyResultsAsideSuffix;
        if (MoveFileExA(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
            EngineTrace("%s: not sent, kept as \"lobbyres.dat%s\"", error.c_str(), kLobbyResultsAsideSuffix);
        else EngineTrace("%s: not sent, and it could not be put aside", error.c_str());
        return;
    }
    if (strcasecmp(user.c_str(), GetLobbyUserName()) != 0) return;
    if (!SendLobbyScores(record)) return;
    // Windows refuses to delete a read-only file, so the attributes are reset first.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path.c_str());
}

void ReportLocalLobbyScore()
{
    const int nLocal = g_nLocalPlayer % kPlayerCount;
    const int nPlayers = std::clamp(int(g_nHumanPlayers + g_nComputerPlayers), 0, kPlayerCount);
    int anScores[8];
    ScoreDetail aDetail[8];
    // The count is raised to include the local player when his index lies beyond the players in
    // the match: index 3 with two players asks for four scores.
    CalculatePlayerScores(anScores, std::max(nPlayers, nLocal + 1), aDetail);
    LobbyResultHead head;
    int anVersion[4] = {};
    GetProgramVersion(anVersion);
    // The first part is the lowest digit: parts 1, 2, 3, 4 give 1 + 20 + 300 + 4000 = 4321.
    head.nVersion = anVersion[0] + 10 * anVersion[1] + 100 * anVersion[2] + 1000 * anVersion[3];
    head.nLobbyGame = GetLobbyGameId();
    head.nLocalLobbyId = g_aPlayers[nLocal].m_nLobbyData;
    LobbyResultEntry e;
    e.nLobbyId = g_aPlayers[nLocal].m_nLobbyData;
    e.nScore = aDetail[nLocal].nTotal;
    e.detail = aDetail[nLocal];
    // The team fields keep their defaults here. With a single entry, the pools in the header are
    // the local player's own. The result can be ignored because a failed send has already tried to
    // keep the record.
    SendLobbyScores(BuildLobbyResultRecord(head, {e}));
}

void ReadLobbyIds(int nCount)
{
    if (!g_bLobbyMode) return;
    nCount = std::clamp(nCount, 0, kPlayerCount);
    for (int p = 0; p < nCount; ++p) {
        int32_t nData = 0;
        // A failed read leaves the player's earlier id in place and goes on with the next player.
        if (!GetDirectPlayPlayerData(g_aPlayers[p].m_dpid, &nData)) {
            EngineTrace("%s(%d): the lobby id of player %d could not be read", "gameover.inl", 179, p);
            continue;
        }
        g_aPlayers[p].m_nLobbyData = nData;
    }
}
