// The connection wrapper: one DirectPlay connection with the service provider and address it
// was initialised with, the description of the session it has open and the capabilities read
// when the session was opened. The program keeps three for its whole life: the connection the
// player chose in the multiplayer set-up (g_MasterDPlay), the one to the online lobby server
// (g_LobbyDPlay) and the game session that is hosted or joined (g_LocalDPlay). Every DirectPlay
// call of the program goes through them; the wrapper chooses the send flags a connection can
// do and reports every failure the same way, with FormatDPlayError.
//
// Opening a session and enumerating sessions repeat their call while DirectPlay is still
// connecting; between two calls they pump one window message and sleep a moment, so the
// program stays responsive and does not spin.
#pragma once

#include "win/dplay.h"

#include <cstdint>
#include <string>
#include <vector>

// Service-provider kinds of a connection.
enum : int32_t {
    NETKIND_TCPIP = 0,
    NETKIND_IPX = 1,
    NETKIND_MODEM = 2,
    NETKIND_SERIAL = 3,
    NETKIND_NONE = 5,
};

// The settings of one connection, kept by value.
struct CNetConnectionSettings {
    int32_t m_nKind = NETKIND_NONE;
    // TCP/IP: a host name or dotted address; "-1" adds no address element, an empty one an
    // element without data (look on the local network).
    std::string m_strHostAddress;
    uint16_t m_nPort = 0; // 0 adds no port element
    uint8_t m_bFlag = 0;  // carried for the connection screens
    std::string m_strModemName;
    std::string m_strPhoneNumber;
    DPCOMPORTADDRESS m_ComPort{};
};

// One enumerated session: the description as DirectPlay reported it and a copy of its name
// (the name pointer inside the description is not valid after the enumeration).
struct CNetSession {
    DPSESSIONDESC2 m_Desc{};
    std::string m_strName;
};

// One player of a session.
struct CNetPlayerEntry {
    DPID m_dpid = 0;
    uint32_t m_dwReserved1 = 0;
    std::string m_strName;
    uint32_t m_dwReserved2 = 0;
    DWORD m_dwFlags = 0; // DirectPlay's player flags; 0 for an entry made by CreatePlayer
};

class CNetDPlay {
public:
    CNetDPlay();
    ~CNetDPlay();
    CNetDPlay(const CNetDPlay&) = delete;
    CNetDPlay& operator=(const CNetDPlay&) = delete;

    // The shared address helper (created on first use, else one more reference) and this
    // connection's DirectPlay object; false when either could not be made.
    bool Create();
    // Closes an open session and gives up the DirectPlay object and this connection's
    // reference to the address helper; kind becomes none. Callable in any state.
    void Release();
    // Builds the address of the settings and initialises the connection with it; a failure
    // leaves the connection empty.
    bool InitializeConnection(const CNetConnectionSettings& settings);
    // Creates or joins a session; on success the description (with the session's instance)
    // is copied back and the capabilities are read.
    bool Open(DPSESSIONDESC2* pDesc, DWORD dwFlags);
    void Close();
    DPCAPS GetCaps(DWORD dwFlags) const;
    DPSESSIONDESC2 GetSessionDesc() const { return m_SessionDesc; }
    bool SetSessionDesc(const DPSESSIONDESC2& desc);
    bool IsSessionOpen() const { return m_SessionDesc.dwSize != 0; }
    // A synchronous enumeration starts from an empty list, an asynchronous one adds to it.
    void EnumSessions(std::vector<CNetSession>* pSessions, DWORD dwFlags, const GUID& guidApplication,
                      const char* pszPassword);
    // The entry holds DPID 0 when the player could not be made.
    CNetPlayerEntry CreatePlayer(const char* pszShortName, DWORD dwFlags, HANDLE hEvent);
    void EnumPlayers(std::vector<CNetPlayerEntry>* pPlayers, DWORD dwFlags, GUID* pguidSession);
    // With a null buffer only the size is returned.
    bool CreateCompoundAddress(const DPCOMPOUNDADDRESSELEMENT* pElements, DWORD nCount, void* pAddress,
                               DWORD* pdwSize);
    bool EnumAddress(LPDPENUMADDRESSCALLBACK pfnCallback, const void* pAddress, DWORD dwSize, void* pContext);
    // Sends with the flags reduced to what the connection can do; a pending send counts as sent.
    bool SendPlayMessage(DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD dwSize, DWORD dwPriority,
                         DWORD dwTimeout, void* pContext, DWORD* pdwMsgId);

    IDirectPlay4A* GetDirectPlay() const { return m_pDirectPlay; }
    const CNetConnectionSettings& GetConnectionSettings() const { return m_Settings; }

private:
    IDirectPlay4A* m_pDirectPlay = nullptr;
    bool m_bHoldsLobby = false; // this connection counts one reference of the address helper
    DPCAPS m_Caps{};
    DPCAPS m_GuaranteedCaps{};
    CNetConnectionSettings m_Settings;
    DPSESSIONDESC2 m_SessionDesc{};
    std::string m_strSessionName; // what the stored description's name points to

    // Stores a copy of the description that points to no memory of the caller's: the name
    // is copied, the password left out (the session keeps it).
    void StoreSessionDesc(const DPSESSIONDESC2& desc);
};

// The address elements of a connection's settings, the service provider first; their data
// points into the settings, which must outlive them. None for an unknown kind.
std::vector<DPCOMPOUNDADDRESSELEMENT> MakeAddressElements(const CNetConnectionSettings& settings);

// The send flags, priority and time-out a connection can do: unchanged over a session that
// runs DirectPlay's own protocol, else without what the capabilities lack.
struct CSendOptions {
    DWORD dwFlags = 0;
    DWORD dwPriority = 0;
    DWORD dwTimeout = 0;
};
CSendOptions ReduceSendOptions(const CSendOptions& wanted, DWORD dwSessionFlags, const DPCAPS& caps,
                               const DPCAPS& guaranteedCaps);

// Every DPAID_INet text of the player's address (the vector is emptied first).
void GetPlayerAddresses(CNetDPlay& connection, DPID dpid, std::vector<std::string>* pAddresses);

// The GUID as a C initialiser, in one static buffer the next call overwrites.
const char* FormatGuid(const GUID& guid);
// Writes "file(line): DirectPlay Error: NAME\r\n" into the last-error text and returns its
// length; a result without a name is "Unknown 0x%08X".
int FormatDPlayError(HRESULT hr, const char* pszFile, int nLine);
const char* GetDPlayErrorName(HRESULT hr, char* pszUnknown, size_t cbUnknown);
const char* GetLastDPlayError();

extern CNetDPlay g_MasterDPlay;
extern CNetDPlay g_LobbyDPlay;
extern CNetDPlay g_LocalDPlay;
// The address helper the three connections share, and how many of them hold it.
extern IDirectPlayLobby3A* g_pDPLobby;
extern int g_nDPLobbyRefs;
