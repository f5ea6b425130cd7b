// The results of a lobby game as its players send them (3052): the record as the game writes it,
// from a player who is logged on, stored under the user id of his log-on (whatever ids the
// record names: those are the players' own word). A player's kept results arrive after his next
// log-on, when the game they belong to may be long gone: the game id is stored as sent.
#include "LobbyServer.h"

#include "lobby/LobbyWrappers.h"
#include "match/LobbyResults.h"

void CLobbyServer::HandleResults(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    // The dispatcher hands over only a logged-on player's.
    const auto user = m_Users.find(from);
    if (user == m_Users.end()) return Drop(from, pMessage, cbMessage, "the sender is not logged on");
    const int32_t nUserId = user->second.nUserId;
    std::string error;
    if (!CheckLobbyResultRecord(pMessage, cbMessage, &error)) return Drop(from, pMessage, cbMessage, error.c_str());
    const int32_t nGameId = int32_t(ReadLobbyWord(pMessage + 48));
    const std::vector<uint8_t> record(pMessage, pMessage + cbMessage);
    if (!m_pAccounts->AddResult(nGameId, nUserId, record, &error)) {
        Log("results of game %d from DPID %u not stored: %s", int(nGameId), unsigned(from), error.c_str());
        return;
    }
    Log("results of game %d from DPID %u (user id %d) stored: %u entries", int(nGameId), unsigned(from),
        int(nUserId), unsigned(ReadLobbyWord(pMessage + 96)));
}
