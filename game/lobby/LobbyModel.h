// The client's picture of the online lobby: who it is on the lobby server, which item (room,
// game or tournament) it is in, what it knows of every item and user, its log-on state and the
// server's clock difference. The lobby message handler writes it, the lobby windows read it.
//
// Records arrive packed from the lobby server; their readers check every length and count
// against the unpacked bytes and change nothing for a record that does not fit.
#pragma once

#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

class CNetDPlay;

// Member bits of an item's member entry.
enum : uint32_t {
    LOBBYMEMBER_ROOM = 0x1,
    LOBBYMEMBER_GAME = 0x2,
    LOBBYMEMBER_TOURNAMENT = 0x4,
    LOBBYMEMBER_HOST = 0x10,
};

// Parts of a packed item record.
enum : uint32_t {
    LOBBYRECORD_BASIC = 0x1,
    LOBBYRECORD_CHILDREN = 0x2,
    LOBBYRECORD_MEMBERS = 0x4,
    LOBBYRECORD_BLOCK = 0x8,
    LOBBYRECORD_NO_CHILDREN = 0x10,
    LOBBYRECORD_NO_MEMBERS = 0x20,
};

// Flags of a user record.
enum : uint32_t {
    LOBBYUSER_CREATES_ROOMS = 0x2,
    LOBBYUSER_PINGED = 0x4,
    LOBBYUSER_CREATES_GAMES = 0x20,
    LOBBYUSER_MAY_PLAY = 0x40,
    LOBBYUSER_ASKED = 0x10,
};

struct LobbyMember {
    uint32_t dpid = 0;
    uint32_t dwBits = 0;
    int32_t nValueA = 0;
    int32_t nValueB = 0;
};
constexpr size_t kLobbyMemberEntrySize = 16;

class CLobbyItem {
public:
    CLobbyItem() = default;
    CLobbyItem(const CLobbyItem& other) { *this = other; }
    virtual ~CLobbyItem() = default;
    // Id, parent, name, members and block (the time stamp the other's); the children are not copied.
    CLobbyItem& operator=(const CLobbyItem& other);

    // Clears everything but the name.
    void Reset();
    // Stamps lobby time now and clears the flags word; with a block (its size word 12 to 300
    // within cbBlock bytes) keeps a zero-filled copy of at least 300 bytes and takes its flags
    // word. Without one, or with one refused, the old block stays.
    void SetGameInfo(const uint8_t* pBlock, size_t cbBlock);
    bool HasGameInfo() const { return !m_Block.empty(); }

    // Applies a packed item record (cbPacked bytes received, described by its length word):
    // the record's mask, or 0 with nothing changed when it does not unpack or does not fit.
    uint32_t Read(const uint8_t* pPacked, size_t cbPacked, uint32_t dwLengthWord);
    // Builds the record of the mask's parts (adjusted to what the item has) and packs it.
    void Write(std::vector<uint8_t>* pBlock, uint32_t* pdwLengthWord, uint32_t dwMask);
    // The record before packing (what Write packs).
    std::vector<uint8_t> BuildRecord(uint32_t* pdwMask);

    // Sets (bSet) or clears member bits of a DPID; bits 0 removes the entry, and an entry
    // left without bits goes.
    void UpdateMember(uint32_t dpid, uint32_t dwBits, bool bSet);
    void SetRoomMember(uint32_t dpid, bool bIn);
    void SetGameMember(uint32_t dpid, bool bIn);
    void SetTournamentMember(uint32_t dpid, bool bIn);
    bool RemoveMember(uint32_t dpid);
    std::vector<LobbyMember>::iterator FindMember(uint32_t dpid);
    LobbyMember GetMember(uint32_t dpid) const;
    uint32_t GetMemberFlags(uint32_t dpid) const;
    int CountMembers(uint32_t dwBits) const;

    void AddChild(uint32_t dwId);
    std::vector<uint32_t>::iterator FindChild(uint32_t dwId);

    uint32_t m_dwId = 0;
    uint32_t m_dwParentId = 0;
    uint32_t m_dwTimeStamp = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwMemberCount = 0;
    std::string m_strName;
    std::vector<LobbyMember> m_Members;
    std::vector<uint32_t> m_Children;
    // The settings block: empty for none, else at least 300 bytes.
    std::vector<uint8_t> m_Block;
};

class CLobbyUser {
public:
    // Applies a packed user record; false, nothing changed, when it does not unpack or fit.
    bool Read(const uint8_t* pPacked, size_t cbPacked, uint32_t dwLengthWord);
    // The packed record Read takes (name, flags word, rank, value A, value B, country): the
    // packed bytes and their length word (0 when it does not pack).
    void Write(std::vector<uint8_t>* pBlock, uint32_t* pdwLengthWord) const;
    // Appends a round trip, the oldest going first when kMaxPings are held.
    void AddPing(uint32_t dwRoundTrip);

    static constexpr size_t kMaxPings = 20;

    std::string m_strName;
    int32_t m_nValueA = 0;
    uint32_t m_dpid = 0;
    uint32_t m_dwItemId = 0;
    uint32_t m_dwFlags = 0;
    int32_t m_nValueB = 0;
    int32_t m_nRank = -1;
    int32_t m_nCountry = -1;
    std::deque<uint32_t> m_Pings;
};

class CLobbyModel {
public:
    // Empties the items and users and forgets the own DPID and current item.
    void Clear();
    void ClearLoggedOn();
    void SelectItem(uint32_t dwId);
    void EnterItem(uint32_t dwId);
    // The periodic work of the lobby window (at most every 5000 ms unless forced): asks the
    // server once for each unknown member of the current item and pings those to be pinged.
    // Always false.
    bool Refresh(bool bForce);
    uint32_t FindUserDpidByName(const char* pszName);
    uint32_t FindMemberByName(const char* pszName, uint32_t dwItemId);
    // A player left the lobby session.
    void On_Player_Dropped(uint32_t dpid);

    bool IsLoggedOn() const { return (m_dwState & 0x1) != 0; }

    uint32_t m_dpidServer = 1;
    uint32_t m_dpidOwn = 0;
    uint32_t m_dwCurrentItem = 0;
    std::string m_strLobbyName;
    int32_t m_nClockDifference = 0; // server time minus lobby time, seconds
    int32_t m_nUserId = 0;
    uint32_t m_dwState = 0;
    int32_t m_nBootReason = 0;
    std::map<uint32_t, CLobbyItem> m_Items;
    CNetDPlay* m_pConnection = nullptr;
    std::map<uint32_t, CLobbyUser> m_Users;
    // The session GUID the server announced.
    GUID m_SessionGuid{};
    bool m_bSessionGuidReceived = false;
};

extern CLobbyModel g_LobbyModel;

// The model's fields as the log-on and the login window use them: the state word, the own
// DPID, the last boot reason, lobby time now; the model emptied (and sending on the lobby
// connection) when the lobby connection opens, its logged-on bit cleared when it closes.
uint32_t GetLobbyState();
void SetLobbyState(uint32_t dwState);
int32_t GetLobbyOwnDpid();
void SetLobbyOwnDpid(int32_t dpid);
int32_t GetLobbyBootReason();
uint32_t GetLobbyTimeNow();
void ClearLobbyModel();
void ClearLobbyLoggedOn();
// The timeGetTime of the last refresh (0 at start), shared by every refresh.
extern uint32_t g_dwLastLobbyRefresh;

// What the lobby sends to one player of the lobby session, on a connection; a test or tool
// may stand in for the transport (SetLobbySendStandIn) and then receives every send instead.
class CLobbySendStandIn {
public:
    virtual ~CLobbySendStandIn() = default;
    virtual bool Send(DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD cbData) = 0;
};
void SetLobbySendStandIn(CLobbySendStandIn* pStandIn);
bool SendLobbyPlayMessage(CNetDPlay* pConnection, DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD cbData);

// Lobby time: the UTC calendar fields of now (plus the amounts given) read back as local
// time. Server time is lobby time plus the server clock difference. 0 means no time.
uint32_t GetLobbyTime(int nSeconds = 0, int nMinutes = 0, int nHours = 0, int nDays = 0);
uint32_t LobbyToServerTime(uint32_t dwTime, int32_t nSeconds);
uint32_t LocalToServerTime(uint32_t dwTime, int32_t nDifference);
uint32_t LobbyTimeToLocal(uint32_t dwTime, int32_t nDifference);
