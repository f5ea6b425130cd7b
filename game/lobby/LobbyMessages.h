// The lobby protocol's message types and fixed layouts. A lobby message is a DirectPlay player
// message: a 32-bit type at offset 0, then the body; it carries no size or sender field of its
// own (its length is what the connection delivered). Every integer is 32-bit little-endian; a
// DPID is a player of the lobby session, the lobby server's player being DPID 1.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    LOBBY_ENCRYPTED = 3001,               // C, S  12 + n: length word, key number, body
    LOBBY_PACKED = 3002,                  // C, S  8 + n: packed length word, packed bytes
    LOBBY_LOGON = 3003,                   // C     144 (inside 3001)
    LOBBY_BOOTED = 3004,                  // S     8: reason
    LOBBY_LOGGED_ON = 3005,               // S     16: user id, server time, log-on time stamp
    LOBBY_STATE = 3007,                   // S     8: state word
    LOBBY_ADVERT_REQUEST = 3008,          // C     8: own DPID
    LOBBY_FILE_ANNOUNCE = 3009,           // S     8 + text: kind, "link\nseconds\nname"
    LOBBY_FILE_REQUEST = 3010,            // C     12 + text: own DPID, kind, file name
    LOBBY_FILE_DATA = 3011,               // S     76 + n: kind, name[64], packed length word, bytes
    LOBBY_ITEM_INFO = 3012,               // S     16 + n: item id, users online, packed length word, record
    LOBBY_ITEM_REQUEST = 3013,            // C     20: own DPID, item id, mask, time of the copy
    LOBBY_TREE_REQUEST = 3014,            // C     24: own DPID, item id, 1, time of the copy, mask
    LOBBY_CREATE_ITEM = 3015,             // C     16 + n: own DPID, 0, packed length word, record
    LOBBY_USER_REQUEST = 3016,            // C     12: DPID asked about, own DPID
    LOBBY_USER_INFO = 3017,               // S     12 + n: DPID, packed length word, record
    LOBBY_ENTER = 3018,                   // C, S  12: item id, DPID
    LOBBY_LEAVE = 3019,                   // S     12
    LOBBY_JOIN_GAME = 3020,               // C, S  12
    LOBBY_LEAVE_GAME = 3021,              // C, S  12
    LOBBY_HOST_GAME = 3022,               // S     12
    LOBBY_JOIN_TOURNAMENT = 3023,         // C, S  12
    LOBBY_LEAVE_TOURNAMENT = 3024,        // C, S  12
    LOBBY_PING = 3025,                    // P     12: sender's DPID, sender's time
    LOBBY_PING_REPLY = 3026,              // P     12: replier's DPID, echoed time
    LOBBY_START_GAME = 3027,              // C     12: item id, own DPID
    LOBBY_GAME_COMMENCES = 3028,          // S     12 + text: item id, host DPID, host address
    LOBBY_GAME_STARTED = 3029,            // C     9: item id, one byte started
    LOBBY_WORLD_LADDER_REQUEST = 3031,    // C     12: current item id, own DPID
    LOBBY_WORLD_LADDER = 3032,            // S     8 + 76 N
    LOBBY_TOURNAMENT_LADDER_REQUEST = 3033, // C   12
    LOBBY_TOURNAMENT_LADDER = 3034,       // S     8 + 76 N
    LOBBY_CHAT = 3035,                    // C, S  8 + text: recipient (sent) or speaker (received)
    // 3036 (marker: message id, total or 0) and 3037 (chunk: message id, number, n, bytes)
    // are LOBBY_CHUNK_MARKER and LOBBY_CHUNK of net/ChunkedMessages.h.
    LOBBY_KEEP_ALIVE = 3039,              // C, S  8: sender's DPID
    LOBBY_FIND_PLAYER = 3040,             // C     8 + text: own DPID, name
    LOBBY_ITEM_PATH = 3041,               // S     12 + 4 count: unused word, count, ids
    LOBBY_CLAN_LIST_REQUEST = 3042,       // C     8: own DPID
    LOBBY_OWN_CLAN = 3043,                // S     8: clan id
    LOBBY_CLAN_REQUEST = 3044,            // C     12: own DPID, clan id
    LOBBY_CREATE_CLAN = 3045,             // C     8 + text: own DPID, clan name
    LOBBY_CLAN_OPERATION = 3046,          // C     16: user id, clan id, operation
    LOBBY_CLAN_LIST = 3047,               // S     8 + 68 count
    LOBBY_CLAN_INFO = 3048,               // S     80 + 72 count
    LOBBY_SESSION_GUID = 3050,            // S     20: GUID
    LOBBY_SCORES = 3052,                  // C     100 + 48 n
};

constexpr uint32_t kFirstLobbyMessage = 3001;
constexpr uint32_t kLastLobbyMessage = 3052;

// The lobby server's player in the lobby session.
constexpr uint32_t kLobbyServerDpid = 1;

// The most bytes the body of a 3001 or a 3002 carries.
constexpr uint32_t kLobbyBodyCapacity = 32768;
constexpr uint32_t kEncryptedHeaderSize = 12;
constexpr uint32_t kCompressedHeaderSize = 8;
// Length word of a 3001: bit 31 the body is encrypted, bits 0-30 its length.
constexpr uint32_t kLobbyEncryptedBit = 0x80000000u;

// Fixed text fields and the longest chat line.
constexpr size_t kLobbyNameField = 64;
constexpr size_t kLobbyMaxChatText = 254;
// Entries of the ladders, clan lists and clan records.
constexpr size_t kLobbyLadderEntrySize = 76;
constexpr size_t kLobbyClanListEntrySize = 68;
constexpr size_t kLobbyClanMemberSize = 72;
constexpr size_t kLobbyScoresHeaderSize = 100;
constexpr size_t kLobbyScoresEntrySize = 48;

// 3003, the log-on (sent inside a 3001).
struct LobbyLogonMessage {
    uint32_t dwType;           // LOBBY_LOGON
    uint32_t dpidOwn;          // +4
    uint32_t dwProgramVersion; // +8: major << 24 | minor << 16 | third << 8 | fourth
    uint32_t dwLobbyTime;      // +12: lobby time when it was built
    char szUserName[64];       // +16
    char szPassword[64];       // +80: never traced
};
static_assert(sizeof(LobbyLogonMessage) == 144, "the log-on is 144 bytes");
static_assert(offsetof(LobbyLogonMessage, szUserName) == 16 && offsetof(LobbyLogonMessage, szPassword) == 80,
              "the log-on's fields");

// The sizes of the messages of one fixed size.
constexpr size_t kLobbyLogonSize = 144;
constexpr size_t kLobbyBootedSize = 8;
constexpr size_t kLobbyLoggedOnSize = 16;
constexpr size_t kLobbyStateSize = 8;
constexpr size_t kLobbyMemberMessageSize = 12; // 3018-3024
constexpr size_t kLobbyPingSize = 12;          // 3025, 3026
constexpr size_t kLobbyUserRequestSize = 12;
constexpr size_t kLobbyKeepAliveSize = 8;
constexpr size_t kLobbySessionGuidSize = 20;
constexpr size_t kLobbyGameStartedSize = 9;

// Bits of the lobby state word.
constexpr uint32_t kLobbyStateLoggedOn = 0x1;
constexpr uint32_t kLobbyStateBooted = 0x2;
constexpr uint32_t kLobbyStateAccount = 0x20000;
constexpr uint32_t kLobbyStateTcpip = 0x40000;
constexpr uint32_t kLobbyStateAttemptOver = 0x80000000u;
