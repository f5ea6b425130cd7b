// The stand-in lobby server's look-ups: where a player is (3040 answered with the path of
// items down to the one he is in, 3041) and the ladders (3031 and 3033 answered with the ten
// best and the asker's own place, 3032 and 3034), from the accounts' ladder table.
#include "LobbyServer.h"
#include "LobbyServerWire.h"

#include <algorithm>

namespace {

constexpr size_t kLadderRows = 10;

// One 76-byte ladder entry: position (0 not placed), second value (points, the client's
// "Points" column), first value (games, its "Played" column), the name in 64 bytes.
void PutLadderEntry(std::vector<uint8_t>* pOut, int32_t nPosition, int32_t nGames, int32_t nPoints,
                    const std::string& name)
{
    PutLobbyWord(pOut, uint32_t(nPosition));
    PutLobbyWord(pOut, uint32_t(nPoints));
    PutLobbyWord(pOut, uint32_t(nGames));
    PutLobbyName(pOut, name);
}

} // namespace

void CLobbyServer::FindPlayer(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    const std::string name(reinterpret_cast<const char*>(pMessage + 8));
    DPID found = 0;
    for (const auto& entry : m_Users)
        if (entry.second.record.m_strName == name) found = entry.first;
    uint32_t dwItem = 0;
    for (const auto& entry : m_Items)
        if (found && (entry.second.GetMemberFlags(found) & LOBBYMEMBER_ROOM)) dwItem = entry.first;
    if (!dwItem) return Drop(from, pMessage, cbMessage, "the player is in no item");
    // The path from the top down; a parent is an earlier item of the scenario or a room a user
    // put his item in, so the walk ends, but it is bounded all the same.
    std::vector<uint32_t> path;
    for (uint32_t dwId = dwItem; dwId != 0 && path.size() <= m_Items.size() && m_Items.count(dwId);
         dwId = m_Items.at(dwId).m_dwParentId)
        path.insert(path.begin(), dwId);
    std::vector<uint8_t> answer;
    PutLobbyWord(&answer, LOBBY_ITEM_PATH);
    PutLobbyWord(&answer, 0);
    PutLobbyWord(&answer, uint32_t(path.size()));
    for (uint32_t dwId : path) PutLobbyWord(&answer, dwId);
    Send(from, answer);
}

void CLobbyServer::SendLadder(DPID from, const uint8_t* pMessage)
{
    const bool bWorld = ReadLobbyWord(pMessage) == LOBBY_WORLD_LADDER_REQUEST;
    // The tournament ladder is the one of the item the asker names as his current one.
    const uint32_t dwItem = bWorld ? 0 : ReadLobbyWord(pMessage + 4);
    const std::vector<CLobbyAccounts::LadderRow> rows = m_pAccounts->GetLadder(dwItem);
    std::vector<uint8_t> answer;
    PutLobbyWord(&answer, bWorld ? LOBBY_WORLD_LADDER : LOBBY_TOURNAMENT_LADDER);
    const size_t nShown = std::min(rows.size(), kLadderRows);
    PutLobbyWord(&answer, uint32_t(nShown + 1));
    for (size_t i = 0; i < nShown; ++i)
        PutLadderEntry(&answer, int32_t(i + 1), rows[i].nGames, rows[i].nPoints, rows[i].name);
    const User& user = m_Users.at(from);
    int32_t nPosition = 0, nGames = 0, nPoints = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].nUserId == user.nUserId) {
            nPosition = int32_t(i + 1);
            nGames = rows[i].nGames;
            nPoints = rows[i].nPoints;
        }
    PutLadderEntry(&answer, nPosition, nGames, nPoints, user.record.m_strName);
    Send(from, answer);
}
