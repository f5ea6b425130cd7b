// The briefing room's messages on the game connection: everything the players agree on before
// a match (settings, set-ups, teams, flags, the host) and the custom camouflage and insignia
// pictures that travel to the players who lack them. Guests never broadcast: they wrap a change
// in a relay to the game host, which sends it to everybody and to itself, so every player
// table applies the same changes in the same order.
//
// Every message passes one checked reader before anything reads it: the header's size is the
// bytes received and its sender the link's, each type has its exact size, a relay's inner
// message fits it, a picture's packed bytes are what its length word says and fit its
// message. Who may say what is checked after that: the host relays from a guest only what the
// guest says about himself, and the settings, the host, the start and the clearing of a
// player's pictures come only from the table's host. Received names are plain file names.
// A message that fails is dropped with a trace and changes nothing.
#pragma once

#include "net/PlayerTable.h"
#include "net/NetDPlay.h"
#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : int32_t {
    CMD_ROOM_RELAY = 1001,
    CMD_ROOM_PING = 1002,
    CMD_ROOM_PING_REPLY = 1003,
    CMD_ROOM_GAME_FORMAT = 1004,
    CMD_ROOM_PLAY_STYLE = 1005,
    CMD_ROOM_STYLE = 1006,
    CMD_ROOM_ARENA = 1007,
    CMD_ROOM_TOURNAMENT_FLAGS = 1008,
    CMD_ROOM_SETTINGS = 1009,
    CMD_ROOM_PLAYER_SETUP = 1010,
    CMD_ROOM_TEAM = 1011,
    CMD_ROOM_DESIGNS = 1012,
    CMD_ROOM_FLAGS = 1013,
    CMD_ROOM_JOIN_TEAM = 1014,
    CMD_ROOM_HOST = 1015,
    CMD_ROOM_START = 1016,
    CMD_ROOM_CLEAR_ART = 1017,
    CMD_ROOM_CHECK_ART = 1018,
    CMD_ROOM_INSIGNIA_DATA = 1019,
    CMD_ROOM_CAMO_DATA = 1020,
    CMD_ROOM_INSIGNIA_REQUEST = 1021,
    CMD_ROOM_CAMO_REQUEST = 1022,
};

// The packed bytes a picture message holds at most.
constexpr size_t kMaxPackedInsigniaBytes = 32768;
constexpr size_t kMaxPackedCamoBytes = 65536;
// A received picture unpacks to at most this many bytes.
constexpr size_t kMaxReceivedPictureBytes = 4u * 1024u * 1024u;
// The first entries of "Camos" and "Insignias" are the standard ones: never requested.
constexpr int kStandardArtEntries = 32;

bool IsBriefingMessageType(int32_t nType);
// The checked reader: true when the cbReceived bytes are a sound briefing message sent by
// dpidFrom; else false with the reason.
bool CheckBriefingMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom, std::string* pWhy);

// Applies one briefing message that the link of dpidFrom delivered (or that this machine sent
// itself, dpidFrom the local DPID). Other types are ignored, and so is everything during a match.
// True when the message was taken (the menu screens hear of it then); false when it was dropped
// or ignored.
bool HandleSessionMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom);
// The game connection's system messages in the front end: a newcomer gets a row (and from the
// game host the whole table, the host and the settings), a player who leaves loses his, and a
// machine that becomes the session's host says so to everybody.
void HandleGameSystemMessage(const uint8_t* pMessage, size_t cbReceived);
// A 1010 and a 1011 for every row, in order, to that player.
void SendPlayerTableTo(DPID to);
// The messages the briefing room sends, their sender left for the send to stamp: a player's
// set-up (1010), his team (1011), the settings (1009), a message of one DPID (1015, 1016),
// flag bits of a row (1013), a player joining a team (1014).
std::vector<uint8_t> PlayerSetupMessage(int32_t dpid, const CSetupPlayer& setup);
std::vector<uint8_t> TeamMessage(int32_t dpid, const CSetupTeam& team);
std::vector<uint8_t> SettingsMessage(const CGameSettings& settings);
std::vector<uint8_t> DpidMessage(int32_t nType, int32_t dpid);
std::vector<uint8_t> FlagsMessage(int32_t dpid, uint32_t dwMask, uint32_t dwValue);
std::vector<uint8_t> JoinTeamMessage(int32_t dpidMember, int32_t dpidOwner);
// A default row for a player of the session (his team holds only him), appended; a copy.
CNetPlayerInfo AddNetPlayer(int32_t dpid, const char* pszName, int32_t nIndex);
// The local player made in the game session: the table is rebuilt from the session's players
// in the order given, the local one last; the host of the session knows itself as the host,
// a guest learns it from the host.
void RebuildPlayerTable(int32_t dpidLocal, const char* pszLocalName, const std::vector<CNetPlayerEntry>& others,
                        bool bHost);

// Sends a briefing message from this machine (its sender stamped with the local DPID) to one
// player (0: all others); to itself it goes through the local queue.
void SendBriefingMessage(const void* pMessage, size_t cbMessage, DPID to);
// A change of this machine's for every table: the host sends it to all and to itself; a guest
// wraps it in a relay to the host.
void SendRelayed(const void* pMessage, size_t cbMessage);
void SendBriefingPing(int32_t dpidTo, uint32_t dwNow);

// The front end's poll of the game connection: every waiting message to its handler and then
// to the menu screens on the stack (bottom first), the messages this machine sent itself the
// same way (those waiting are handled before each received message, and once more at the
// end), then the table's pings.
void PollSessionMessages();
