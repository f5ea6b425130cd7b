// DirectPlay as the game uses it: sessions of one application over TCP/IP (UDP with
// ENet underneath), players, guaranteed (reliable, ordered per sender) and
// unguaranteed sends, polled receives with the system messages the game reads,
// session enumeration, passwords, maximum players, join-disabled, keep-alive drops
// and host migration; plus the address helper (IDirectPlayLobby3A) that builds and
// walks compound addresses.
//
// The session host is the name server: it issues the DPIDs (1 for itself, then 2, 3,
// ... in order of joining, never reused within a session) and binds every link at its
// handshake to the DPID it issued, with a secret per member and link. Every message a
// machine receives carries the DPID of the link it came over; a sender written inside
// a message is never trusted. When the session host leaves, the member with the lowest
// remaining DPID becomes session host and receives DPSYS_HOST.
//
// Only the TCP/IP service provider exists: initialising any other fails, so menus that
// probe the providers offer TCP/IP alone. Result codes are our own values; only their
// names are ever shown.
#pragma once

#include "win/windows.h"

#include <string>

// ---- Identifiers ---------------------------------------------------------------------
typedef DWORD DPID;
typedef DPID* LPDPID;
#define DPID_SYSMSG 0
#define DPID_ALLPLAYERS 0
#define DPID_SERVERPLAYER 1
#define DPID_UNKNOWN 0xFFFFFFFFu

extern const CLSID CLSID_DirectPlay;
extern const CLSID CLSID_DirectPlayLobby;
extern const IID IID_IDirectPlay4A;
extern const IID IID_IDirectPlayLobby3A;
#define IID_IDirectPlay4 IID_IDirectPlay4A
#define IID_IDirectPlayLobby3 IID_IDirectPlayLobby3A

// Service providers.
extern const GUID DPSPGUID_TCPIP;
extern const GUID DPSPGUID_IPX;
extern const GUID DPSPGUID_MODEM;
extern const GUID DPSPGUID_SERIAL;

// Elements of a compound address.
extern const GUID DPAID_ServiceProvider; // 16-byte provider GUID
extern const GUID DPAID_INet;            // host name or dotted address, with its zero
extern const GUID DPAID_INetPort;        // 2-byte port
extern const GUID DPAID_Modem;           // modem name(s)
extern const GUID DPAID_Phone;           // phone number
extern const GUID DPAID_ComPort;         // DPCOMPORTADDRESS

// ---- Results --------------------------------------------------------------------------
#define DP_OK S_OK
#define KV_DPERR(code) MAKE_HRESULT(1, 0x877, code)
#define DPERR_ALREADYINITIALIZED KV_DPERR(5)
#define DPERR_ACCESSDENIED KV_DPERR(10)
#define DPERR_ACTIVEPLAYERS KV_DPERR(20)
#define DPERR_BUFFERTOOSMALL KV_DPERR(30)
#define DPERR_CANTADDPLAYER KV_DPERR(40)
#define DPERR_CANTCREATEGROUP KV_DPERR(50)
#define DPERR_CANTCREATEPLAYER KV_DPERR(60)
#define DPERR_CANTCREATESESSION KV_DPERR(70)
#define DPERR_CAPSNOTAVAILABLEYET KV_DPERR(80)
#define DPERR_EXCEPTION KV_DPERR(90)
#define DPERR_GENERIC E_FAIL
#define DPERR_INVALIDFLAGS KV_DPERR(120)
#define DPERR_INVALIDOBJECT KV_DPERR(130)
#define DPERR_INVALIDPARAMS E_INVALIDARG
#define DPERR_INVALIDPARAM DPERR_INVALIDPARAMS
#define DPERR_INVALIDPLAYER KV_DPERR(150)
#define DPERR_INVALIDGROUP KV_DPERR(155)
#define DPERR_NOCAPS KV_DPERR(160)
#define DPERR_NOCONNECTION KV_DPERR(170)
#define DPERR_NOMEMORY E_OUTOFMEMORY
#define DPERR_OUTOFMEMORY E_OUTOFMEMORY
#define DPERR_NOMESSAGES KV_DPERR(190)
#define DPERR_NONAMESERVERFOUND KV_DPERR(200)
#define DPERR_NOPLAYERS KV_DPERR(210)
#define DPERR_NOSESSIONS KV_DPERR(220)
#define DPERR_PENDING E_PENDING
#define DPERR_SENDTOOBIG KV_DPERR(230)
#define DPERR_TIMEOUT KV_DPERR(240)
#define DPERR_UNAVAILABLE KV_DPERR(250)
#define DPERR_UNSUPPORTED E_NOTIMPL
#define DPERR_BUSY KV_DPERR(270)
#define DPERR_USERCANCEL KV_DPERR(280)
#define DPERR_NOINTERFACE E_NOINTERFACE
#define DPERR_CANNOTCREATESERVER KV_DPERR(290)
#define DPERR_PLAYERLOST KV_DPERR(300)
#define DPERR_SESSIONLOST KV_DPERR(310)
#define DPERR_UNINITIALIZED KV_DPERR(320)
#define DPERR_NONEWPLAYERS KV_DPERR(330)
#define DPERR_INVALIDPASSWORD KV_DPERR(340)
#define DPERR_CONNECTING KV_DPERR(350)
#define DPERR_CONNECTIONLOST KV_DPERR(360)
#define DPERR_UNKNOWNMESSAGE KV_DPERR(370)
#define DPERR_CANCELFAILED KV_DPERR(380)
#define DPERR_INVALIDPRIORITY KV_DPERR(390)
#define DPERR_NOTHANDLED KV_DPERR(400)
#define DPERR_CANCELLED KV_DPERR(410)
#define DPERR_ABORTED KV_DPERR(420)
#define DPERR_BUFFERTOOLARGE KV_DPERR(1000)
#define DPERR_CANTCREATEPROCESS KV_DPERR(1010)
#define DPERR_APPNOTSTARTED KV_DPERR(1020)
#define DPERR_INVALIDINTERFACE KV_DPERR(1030)
#define DPERR_NOSERVICEPROVIDER KV_DPERR(1040)
#define DPERR_UNKNOWNAPPLICATION KV_DPERR(1050)
#define DPERR_NOTLOBBIED KV_DPERR(1070)
#define DPERR_SERVICEPROVIDERLOADED KV_DPERR(1080)
#define DPERR_ALREADYREGISTERED KV_DPERR(1090)
#define DPERR_NOTREGISTERED KV_DPERR(1100)
#define DPERR_AUTHENTICATIONFAILED KV_DPERR(2000)
#define DPERR_CANTLOADSSPI KV_DPERR(2010)
#define DPERR_ENCRYPTIONFAILED KV_DPERR(2020)
#define DPERR_SIGNFAILED KV_DPERR(2030)
#define DPERR_CANTLOADSECURITYPACKAGE KV_DPERR(2040)
#define DPERR_ENCRYPTIONNOTSUPPORTED KV_DPERR(2050)
#define DPERR_CANTLOADCAPI KV_DPERR(2060)
#define DPERR_NOTLOGGEDIN KV_DPERR(2070)
#define DPERR_LOGONDENIED KV_DPERR(2080)

// ---- Flags ------------------------------------------------------------------------------
#define DPSESSION_NEWPLAYERSDISABLED 0x00000001
#define DPSESSION_MIGRATEHOST 0x00000004
#define DPSESSION_NOMESSAGEID 0x00000008
#define DPSESSION_JOINDISABLED 0x00000020
#define DPSESSION_KEEPALIVE 0x00000040
#define DPSESSION_NODATAMESSAGES 0x00000080
#define DPSESSION_SECURESERVER 0x00000100
#define DPSESSION_PRIVATE 0x00000200
#define DPSESSION_PASSWORDREQUIRED 0x00000400
#define DPSESSION_MULTICASTSERVER 0x00000800
#define DPSESSION_CLIENTSERVER 0x00001000
#define DPSESSION_OPTIMIZELATENCY 0x00002000
#define DPSESSION_DIRECTPLAYPROTOCOL 0x00008000
#define DPSESSION_NOPRESERVEORDER 0x00004000

#define DPOPEN_JOIN 0x00000001
#define DPOPEN_CREATE 0x00000002
#define DPOPEN_RETURNSTATUS 0x00000080

#define DPENUMSESSIONS_AVAILABLE 0x00000001
#define DPENUMSESSIONS_ALL 0x00000002
#define DPENUMSESSIONS_ASYNC 0x00000010
#define DPENUMSESSIONS_STOPASYNC 0x00000020
#define DPENUMSESSIONS_PASSWORDREQUIRED 0x00000040
#define DPENUMSESSIONS_RETURNSTATUS 0x00000080
#define DPESC_TIMEDOUT 0x00000001

#define DPENUMPLAYERS_ALL 0x00000000
#define DPENUMPLAYERS_LOCAL 0x00000008
#define DPENUMPLAYERS_REMOTE 0x00000010
#define DPENUMPLAYERS_SESSION 0x00000080

#define DPSEND_GUARANTEED 0x00000001
#define DPSEND_ASYNC 0x00000200
#define DPSEND_NOSENDCOMPLETEMSG 0x00000400

#define DPRECEIVE_ALL 0x00000001
#define DPRECEIVE_TOPLAYER 0x00000002
#define DPRECEIVE_FROMPLAYER 0x00000004
#define DPRECEIVE_PEEK 0x00000008

#define DPGETCAPS_GUARANTEED 0x00000001
#define DPCAPS_ISHOST 0x00000002
#define DPCAPS_GROUPOPTIMIZED 0x00000008
#define DPCAPS_KEEPALIVEOPTIMIZED 0x00000010
#define DPCAPS_GUARANTEEDOPTIMIZED 0x00000020
#define DPCAPS_GUARANTEEDSUPPORTED 0x00000040
#define DPCAPS_SIGNINGSUPPORTED 0x00000080
#define DPCAPS_ENCRYPTIONSUPPORTED 0x00000100
#define DPCAPS_ASYNCCANCELSUPPORTED 0x00001000
#define DPCAPS_ASYNCCANCELALLSUPPORTED 0x00002000
#define DPCAPS_SENDTIMEOUTSUPPORTED 0x00004000
#define DPCAPS_SENDPRIORITYSUPPORTED 0x00008000
#define DPCAPS_ASYNCSUPPORTED 0x00010000

#define DPPLAYERTYPE_GROUP 0x00000000
#define DPPLAYERTYPE_PLAYER 0x00000001
#define DPPLAYER_SERVERPLAYER 0x00000100
#define DPPLAYER_LOCAL 0x00000008

#define DPSET_REMOTE 0x00000000
#define DPSET_LOCAL 0x00000001
#define DPSET_GUARANTEED 0x00000002
#define DPGET_REMOTE 0x00000000
#define DPGET_LOCAL 0x00000001

#define DPCONNECTION_DIRECTPLAY 0x00000001

// System message types (the first word of a message whose sender is DPID_SYSMSG).
#define DPSYS_CREATEPLAYERORGROUP 0x0003
#define DPSYS_DESTROYPLAYERORGROUP 0x0005
#define DPSYS_SESSIONLOST 0x0031
#define DPSYS_HOST 0x0101
#define DPSYS_SETPLAYERORGROUPDATA 0x0102
#define DPSYS_CHAT 0x0109

// ---- Records ----------------------------------------------------------------------------
// The session description; the game fills dwSize with sizeof(DPSESSIONDESC2) (the
// layer accepts any non-zero size).
struct DPSESSIONDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    GUID guidInstance;
    GUID guidApplication;
    DWORD dwMaxPlayers;
    DWORD dwCurrentPlayers;
    union { char* lpszSessionName; char* lpszSessionNameA; };
    union { char* lpszPassword; char* lpszPasswordA; };
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwUser1;
    DWORD dwUser2;
    DWORD dwUser3;
    DWORD dwUser4;
};
typedef DPSESSIONDESC2* LPDPSESSIONDESC2;
typedef const DPSESSIONDESC2* LPCDPSESSIONDESC2;

struct DPNAME {
    DWORD dwSize;
    DWORD dwFlags;
    union { char* lpszShortName; char* lpszShortNameA; };
    union { char* lpszLongName; char* lpszLongNameA; };
};
typedef DPNAME* LPDPNAME;
typedef const DPNAME* LPCDPNAME;

struct DPCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwMaxBufferSize;
    DWORD dwMaxQueueSize;
    DWORD dwMaxPlayers;
    DWORD dwHundredBaud;
    DWORD dwLatency;
    DWORD dwMaxLocalPlayers;
    DWORD dwHeaderLength;
    DWORD dwTimeout;
};
static_assert(sizeof(DPCAPS) == 40, "the capabilities record is 40 bytes");
typedef DPCAPS* LPDPCAPS;

struct DPCOMPOUNDADDRESSELEMENT {
    GUID guidDataType;
    DWORD dwDataSize;
    void* lpData;
};
typedef DPCOMPOUNDADDRESSELEMENT* LPDPCOMPOUNDADDRESSELEMENT;
typedef const DPCOMPOUNDADDRESSELEMENT* LPCDPCOMPOUNDADDRESSELEMENT;

struct DPCOMPORTADDRESS {
    DWORD dwComPort;
    DWORD dwBaudRate;
    DWORD dwStopBits;
    DWORD dwParity;
    DWORD dwFlowControl;
};
static_assert(sizeof(DPCOMPORTADDRESS) == 20, "the COM port element is 20 bytes");

struct DPCHAT {
    DWORD dwSize;
    DWORD dwFlags;
    union { char* lpszMessage; char* lpszMessageA; };
};
typedef DPCHAT* LPDPCHAT;

// ---- System messages as Receive hands them over ------------------------------------------
// Strings and the chat record a message points to lie in the caller's receive buffer
// behind the message itself, so the size Receive asks for covers them.
struct DPMSG_GENERIC {
    DWORD dwType;
};
struct DPMSG_CREATEPLAYERORGROUP {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    DWORD dwCurrentPlayers;
    void* lpData;
    DWORD dwDataSize;
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
struct DPMSG_DESTROYPLAYERORGROUP {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    void* lpLocalData;
    DWORD dwLocalDataSize;
    void* lpRemoteData;
    DWORD dwRemoteDataSize;
    DPNAME dpnName;
    DPID dpIdParent;
    DWORD dwFlags;
};
struct DPMSG_HOST {
    DWORD dwType;
};
struct DPMSG_SESSIONLOST {
    DWORD dwType;
};
struct DPMSG_CHAT {
    DWORD dwType;
    DWORD dwFlags;
    DPID idFromPlayer;
    DPID idToPlayer;
    DPID idToGroup;
    LPDPCHAT lpChat;
};
struct DPMSG_SETPLAYERORGROUPDATA {
    DWORD dwType;
    DWORD dwPlayerType;
    DPID dpId;
    void* lpData;
    DWORD dwDataSize;
};

// ---- Callbacks ----------------------------------------------------------------------------
typedef BOOL (*LPDPENUMSESSIONSCALLBACK2)(LPCDPSESSIONDESC2 lpThisSD, LPDWORD lpdwTimeOut, DWORD dwFlags,
                                          LPVOID lpContext);
typedef BOOL (*LPDPENUMPLAYERSCALLBACK2)(DPID dpId, DWORD dwPlayerType, LPCDPNAME lpName, DWORD dwFlags,
                                         LPVOID lpContext);
typedef BOOL (*LPDPENUMADDRESSCALLBACK)(REFGUID guidDataType, DWORD dwDataSize, LPCVOID lpData, LPVOID lpContext);
typedef BOOL (*LPDPENUMCONNECTIONSCALLBACK)(const GUID* lpguidSP, LPVOID lpConnection, DWORD dwConnectionSize,
                                            LPCDPNAME lpName, DWORD dwFlags, LPVOID lpContext);

// ---- Interfaces ---------------------------------------------------------------------------
struct IDirectPlay4A : IUnknown {
    virtual HRESULT Close() = 0;
    virtual HRESULT CreatePlayer(LPDPID lpidPlayer, LPDPNAME lpPlayerName, HANDLE hEvent, LPVOID lpData,
                                 DWORD dwDataSize, DWORD dwFlags) = 0;
    virtual HRESULT DestroyPlayer(DPID idPlayer) = 0;
    virtual HRESULT EnumConnections(const GUID* lpguidApplication, LPDPENUMCONNECTIONSCALLBACK lpEnumCallback,
                                    LPVOID lpContext, DWORD dwFlags) = 0;
    virtual HRESULT EnumPlayers(LPGUID lpguidInstance, LPDPENUMPLAYERSCALLBACK2 lpEnumPlayersCallback2,
                                LPVOID lpContext, DWORD dwFlags) = 0;
    virtual HRESULT EnumSessions(LPDPSESSIONDESC2 lpsd, DWORD dwTimeout, LPDPENUMSESSIONSCALLBACK2 lpEnumSessionsCallback2,
                                 LPVOID lpContext, DWORD dwFlags) = 0;
    virtual HRESULT GetCaps(LPDPCAPS lpDPCaps, DWORD dwFlags) = 0;
    virtual HRESULT GetMessageCount(DPID idPlayer, LPDWORD lpdwCount) = 0;
    virtual HRESULT GetPlayerAddress(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize) = 0;
    virtual HRESULT GetPlayerData(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize, DWORD dwFlags) = 0;
    virtual HRESULT GetPlayerName(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize) = 0;
    virtual HRESULT GetSessionDesc(LPVOID lpData, LPDWORD lpdwDataSize) = 0;
    virtual HRESULT InitializeConnection(LPVOID lpConnection, DWORD dwFlags) = 0;
    virtual HRESULT Open(LPDPSESSIONDESC2 lpsd, DWORD dwFlags) = 0;
    virtual HRESULT Receive(LPDPID lpidFrom, LPDPID lpidTo, DWORD dwFlags, LPVOID lpData, LPDWORD lpdwDataSize) = 0;
    virtual HRESULT Send(DPID idFrom, DPID idTo, DWORD dwFlags, LPVOID lpData, DWORD dwDataSize) = 0;
    virtual HRESULT SendChatMessage(DPID idFrom, DPID idTo, DWORD dwFlags, LPDPCHAT lpChatMessage) = 0;
    virtual HRESULT SendEx(DPID idFrom, DPID idTo, DWORD dwFlags, LPVOID lpData, DWORD dwDataSize, DWORD dwPriority,
                           DWORD dwTimeout, LPVOID lpContext, LPDWORD lpdwMsgID) = 0;
    virtual HRESULT SetPlayerData(DPID idPlayer, LPVOID lpData, DWORD dwDataSize, DWORD dwFlags) = 0;
    virtual HRESULT SetSessionDesc(LPDPSESSIONDESC2 lpSessDesc, DWORD dwFlags) = 0;
};
typedef IDirectPlay4A* LPDIRECTPLAY4A;
typedef IDirectPlay4A IDirectPlay4;
typedef IDirectPlay4A* LPDIRECTPLAY4;

struct IDirectPlayLobby3A : IUnknown {
    virtual HRESULT CreateCompoundAddress(LPCDPCOMPOUNDADDRESSELEMENT lpElements, DWORD dwElementCount,
                                          LPVOID lpAddress, LPDWORD lpdwAddressSize) = 0;
    virtual HRESULT EnumAddress(LPDPENUMADDRESSCALLBACK lpEnumAddressCallback, LPCVOID lpAddress,
                                DWORD dwAddressSize, LPVOID lpContext) = 0;
};
typedef IDirectPlayLobby3A* LPDIRECTPLAYLOBBY3A;
typedef IDirectPlayLobby3A IDirectPlayLobby3;
typedef IDirectPlayLobby3A* LPDIRECTPLAYLOBBY3;

// Made by CoCreateInstance (CLSID_DirectPlay / CLSID_DirectPlayLobby); also directly.
HRESULT DirectPlayCreateInstance(REFCLSID rclsid, REFIID riid, void** ppv);

// ---- Our own settings of the layer -----------------------------------------------------------
// Time-outs in milliseconds (real time, never the virtual clock of scripted runs).
// Tests shorten them; the defaults suit play over a network.
struct DirectPlayTimeouts {
    DWORD dwDropMs = 20000;     // a member whose link stays silent this long is dropped
    DWORD dwJoinMs = 10000;     // Open(JOIN) gives up after this long without an answer
    DWORD dwEnumMs = 1500;      // a synchronous EnumSessions with time-out 0 listens this long
    DWORD dwEnumKeepMs = 2000;  // an asynchronous EnumSessions forgets a session silent this long
};
void DirectPlaySetTimeouts(const DirectPlayTimeouts& timeouts);
DirectPlayTimeouts DirectPlayGetTimeouts();
// The UDP port a session is created on and enumerated at when the address names none.
#define DPLAY_DEFAULT_PORT 47624
// The UDP ports of the sessions of a connection whose address names no port: a session is
// created on the first, and an enumeration asks at every one. DPLAY_DEFAULT_PORT alone unless
// the environment's KOLVANE_DPLAY_PORTS lists them ("47700" or "47700,47701"), so that runs on
// one machine keep apart; a test sets its own (none: back to the environment's or the default).
void DirectPlaySetPorts(const uint16_t* pPorts, size_t nCount);
size_t DirectPlayGetPorts(uint16_t* pPorts, size_t nMax);
// The address of this machine that sessions created from now on listen at: a numeric IPv4
// address or a host name ("127.0.0.1" for this machine alone); empty (the default) for every
// address it has. False, and nothing changed, when the address does not resolve. Joining and
// enumerating are not affected.
bool DirectPlaySetHostAddress(const char* pszAddress);
std::string DirectPlayGetHostAddress();
