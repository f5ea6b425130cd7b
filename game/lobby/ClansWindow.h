// The clans window of the lobby: the list of all clans and the members of the chosen one, and
// the requests a user makes of them: join an open clan, leave his own, found a new one (the
// create-clan screen asks for its name) and, as his clan's administrator, open or close it,
// boot a member or hand the administration to another member. The window keeps its own copy of
// the clans, filled only from the lobby server's answers (3043 own clan, 3047 clan list, 3048 a
// clan and its members); every change is a request (3042, 3044, 3045, 3046) whose answer
// refreshes the lists. Members and the own user are lobby user ids (the log-on's), not DPIDs.
//
// The answers come from the network: their readers take a count only when its entries fit the
// message, and a name of a 64-byte field only up to its 63rd character. Names are shown as
// text, never formatted.
#pragma once

#include "gui/MenuScreen.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class CDDListBox;

// The controls of the two screens.
enum : int {
    CLANS_JOIN = 10000,
    CLANS_LEAVE = 10001,
    CLANS_CREATE = 10002,
    CLANS_BOOT = 10003,
    CLANS_NAME_EDIT = 10004,
    CLANS_OPEN_TOGGLE = 10005,
    CLANS_MAKE_ADMIN = 10006,
    CLANS_CLAN_LIST = 10100,
    CLANS_MEMBER_LIST = 10101,
};

// The operations of 3046.
enum : uint32_t {
    CLANOP_CLOSE = 0,
    CLANOP_OPEN = 1,
    CLANOP_JOIN = 2,
    CLANOP_LEAVE = 3, // also an administrator's boot of a member
    CLANOP_MAKE_ADMIN = 4,
    CLANOP_GIVE_UP_ADMIN = 5,
    CLANOP_JOINED = 6,
};

// Clan flags and member flags.
constexpr uint32_t kClanFlagOpen = 0x1;
constexpr uint32_t kClanMemberAdmin = 0x2;
// The own clan id while the user is in none.
constexpr int32_t kNoClan = -1;
// Capacity of the two lists; the shortest name of a new clan; the longest (its field's).
constexpr int kClanListCapacity = 128;
constexpr size_t kMinClanNameLength = 3;
constexpr size_t kMaxClanNameLength = 63;

struct CLobbyClanMember {
    int32_t nUserId = 0;
    uint32_t dwFlags = 0;
    std::string strName;
};

struct CLobbyClan {
    int32_t nClanId = 0;
    std::string strName;
    uint32_t dwFlags = 0;
    std::map<int32_t, CLobbyClanMember> members; // by lobby user id
};

using LobbyClanMap = std::map<int32_t, CLobbyClan>;

// The readers of the answers (cb bytes from the type word on). 3047: the map becomes the listed
// clans (flags 0, no members). 3048: the clan is taken (added when new), its flags and name
// set and its members replaced; its id into *pnClanId. False, with the map as it was, when the
// message is not of its type or its entries do not fit it.
bool ReadClanList(const uint8_t* pMessage, size_t cb, LobbyClanMap* pClans);
bool ReadClanInfo(const uint8_t* pMessage, size_t cb, LobbyClanMap* pClans, int32_t* pnClanId);

class CClansWindow : public CMenuScreen {
public:
    // Builds the controls (the buttons hidden), asks for the clans (3042) and shows the buttons.
    CClansWindow();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Lobby messages offered through the screen stack go to OnNetMessage.
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;
    // An answer of the lobby server (cb bytes): 3043, 3047 and 3048 are taken, the others ignored.
    void OnNetMessage(const uint8_t* pMessage, size_t cb);

    // The clan the buttons act on: the chosen entry of the clan list, else the own clan.
    int32_t GetSelectedClan() const;
    // The chosen member's user id; false when no member is chosen.
    bool GetSelectedMember(int32_t* pnUserId) const;
    int32_t GetOwnClan() const { return m_nOwnClan; }
    const LobbyClanMap& Clans() const { return m_Clans; }
    bool IsButtonShown(int nId);

    void FillClanList();
    void FillMemberList();
    void UpdateButtons();

private:
    const CLobbyClan* FindClan(int32_t nClanId) const;
    void ClearClanSelection();
    // The requests; 3044 goes only for a clan id of 1 or more.
    void RequestClans();
    void RequestClan(int32_t nClanId);
    void SendOperation(int32_t nUserId, int32_t nClanId, uint32_t dwOperation);
    void OnCommand(int nId);

    LobbyClanMap m_Clans;
    int32_t m_nOwnClan = kNoClan;
    // The own-clan answers (3043) taken so far.
    int m_nOwnClanAnswers = 0;
    CDDListBox* m_pClanList = nullptr;
    CDDListBox* m_pMemberList = nullptr;
};

// The screen that asks for a new clan's name: OK shows while the name has 3 characters or more
// and sends 3045 with it.
class CCreateClanWindow : public CMenuScreen {
public:
    CCreateClanWindow();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The name field's text.
    std::string GetName();
    void UpdateOkButton();
};

// Runs the clans window modally: true when it closed with 1 (it closes only with Back, 2).
bool RunClansWindow();
// Runs the create-clan screen: true when the request was sent (OK).
bool RunCreateClanWindow();
// The request for a new clan of that name: the own DPID and the name, zero-terminated (9 bytes
// more than the name).
std::string BuildCreateClanMessage(uint32_t dpidOwn, const std::string& name);
