// The connection wrapper over DirectPlay and the shared address helper.
#include "net/NetDPlay.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>

CNetDPlay g_MasterDPlay;
CNetDPlay g_LobbyDPlay;
CNetDPlay g_LocalDPlay;
// Both have constant initialisers and nothing to destroy, so they stay usable while the three
// global connections are destroyed at program exit, when each destructor calls Release and still
// reads the pointer and the count.
IDirectPlayLobby3A* g_pDPLobby = nullptr;
int g_nDPLobbyRefs = 0;

namespace {

constexpr const char* kSourceName = "NetDPlay";
char g_szLastDPlayError[1024] = "";

// A macro rather than a function, so that __LINE__ is the line of the failed call and the report
// points to the place where DirectPlay refused.
#define REPORT_DPLAY(hr) FormatDPlayError((hr), kSourceName, __LINE__)

// How long a retry waits while DirectPlay is still connecting (it answers about every 50 ms).
constexpr DWORD kConnectingPauseMs = 10;

// One window message, so the program stays responsive while a connection is made.
void PumpOneWindowMessage()
{
    MSG msg;
    // The null window takes messages for any window of this thread. Dispatching runs window
    // procedures in the middle of Open or EnumSessions, so handlers can be entered while such a
    // call is still waiting.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void WaitWhileConnecting()
{
    PumpOneWindowMessage();
    Sleep(kConnectingPauseMs);
}

struct DPlayErrorName {
    HRESULT hr;
    const char* pszName;
};
// Searched from the top by GetDPlayErrorName, so the first entry with an equal value gives the
// name. A result that is not listed is still reported, by its number.
const DPlayErrorName kDPlayErrorNames[] = {
    {DP_OK, "DP_OK"},
    {DPERR_PENDING, "DPERR_PENDING"},
    {DPERR_UNSUPPORTED, "DPERR_UNSUPPORTED"},
    {DPERR_NOINTERFACE, "DPERR_NOINTERFACE"},
    {DPERR_GENERIC, "DPERR_GENERIC"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {DPERR_OUTOFMEMORY, "DPERR_OUTOFMEMORY"},
    {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
    {DPERR_ALREADYINITIALIZED, "DPERR_ALREADYINITIALIZED"},
    {DPERR_ACCESSDENIED, "DPERR_ACCESSDENIED"},
    {DPERR_ACTIVEPLAYERS, "DPERR_ACTIVEPLAYERS"},
    {DPERR_BUFFERTOOSMALL, "DPERR_BUFFERTOOSMALL"},
    {DPERR_CANTADDPLAYER, "DPERR_CANTADDPLAYER"},
    {DPERR_CANTCREATEGROUP, "DPERR_CANTCREATEGROUP"},
    {DPERR_CANTCREATEPLAYER, "DPERR_CANTCREATEPLAYER"},
    {DPERR_CANTCREATESESSION, "DPERR_CANTCREATESESSION"},
    {DPERR_CAPSNOTAVAILABLEYET, "DPERR_CAPSNOTAVAILABLEYET"},
    {DPERR_EXCEPTION, "DPERR_EXCEPTION"},
    {DPERR_INVALIDFLAGS, "DPERR_INVALIDFLAGS"},
    {DPERR_INVALIDOBJECT, "DPERR_INVALIDOBJECT"},
    {DPERR_INVALIDPLAYER, "DPERR_INVALIDPLAYER"},
    {DPERR_INVALIDGROUP, "DPERR_INVALIDGROUP"},
    {DPERR_NOCAPS, "DPERR_NOCAPS"},
    {DPERR_NOCONNECTION, "DPERR_NOCONNECTION"},
    {DPERR_NOMESSAGES, "DPERR_NOMESSAGES"},
    {DPERR_NONAMESERVERFOUND, "DPERR_NONAMESERVERFOUND"},
    {DPERR_NOPLAYERS, "DPERR_NOPLAYERS"},
    {DPERR_NOSESSIONS, "DPERR_NOSESSIONS"},
    {DPERR_SENDTOOBIG, "DPERR_SENDTOOBIG"},
    {DPERR_TIMEOUT, "DPERR_TIMEOUT"},
    {DPERR_UNAVAILABLE, "DPERR_UNAVAILABLE"},
    {DPERR_BUSY, "DPERR_BUSY"},
    {DPERR_USERCANCEL, "DPERR_USERCANCEL"},
    {DPERR_CANNOTCREATESERVER, "DPERR_CANNOTCREATESERVER"},
    {DPERR_PLAYERLOST, "DPERR_PLAYERLOST"},
    {DPERR_SESSIONLOST, "DPERR_SESSIONLOST"},
    {DPERR_UNINITIALIZED, "DPERR_UNINITIALIZED"},
    {DPERR_NONEWPLAYERS, "DPERR_NONEWPLAYERS"},
    {DPERR_INVALIDPASSWORD, "DPERR_INVALIDPASSWORD"},
    {DPERR_CONNECTING, "DPERR_CONNECTING"},
    {DPERR_BUFFERTOOLARGE, "DPERR_BUFFERTOOLARGE"},
    {DPERR_CANTCREATEPROCESS, "DPERR_CANTCREATEPROCESS"},
    {DPERR_APPNOTSTARTED, "DPERR_APPNOTSTARTED"},
    {DPERR_INVALIDINTERFACE, "DPERR_INVALIDINTERFACE"},
    {DPERR_NOSERVICEPROVIDER, "DPERR_NOSERVICEPROVIDER"},
    {DPERR_UNKNOWNAPPLICATION, "DPERR_UNKNOWNAPPLICATION"},
    {DPERR_NOTLOBBIED, "DPERR_NOTLOBBIED"},
    {DPERR_SERVICEPROVIDERLOADED, "DPERR_SERVICEPROVIDERLOADED"},
    {DPERR_ALREADYREGISTERED, "DPERR_ALREADYREGISTERED"},
    {DPERR_NOTREGISTERED, "DPERR_NOTREGISTERED"},
    {DPERR_AUTHENTICATIONFAILED, "DPERR_AUTHENTICATIONFAILED"},
    {DPERR_CANTLOADSSPI, "DPERR_CANTLOADSSPI"},
    {DPERR_ENCRYPTIONFAILED, "DPERR_ENCRYPTIONFAILED"},
    {DPERR_SIGNFAILED, "DPERR_SIGNFAILED"},
    {DPERR_CANTLOADSECURITYPACKAGE, "DPERR_CANTLOADSECURITYPACKAGE"},
    {DPERR_ENCRYPTIONNOTSUPPORTED, "DPERR_ENCRYPTIONNOTSUPPORTED"},
    {DPERR_CANTLOADCAPI, "DPERR_CANTLOADCAPI"},
    {DPERR_NOTLOGGEDIN, "DPERR_NOTLOGGEDIN"},
};

BOOL EnumSessionsCallback(LPCDPSESSIONDESC2 pDesc, LPDWORD, DWORD dwFlags, LPVOID pContext)
{
    // On a time-out DirectPlay passes no description. Returning FALSE there ends the enumeration,
    // while TRUE would ask it to go on waiting for another time-out period.
    if (!pDesc || (dwFlags & DPESC_TIMEDOUT)) return FALSE;
    CNetSession session;
    std::memcpy(&session.m_Desc, pDesc, sizeof(session.m_Desc));
    // The name is read through DirectPlay's own description while the callback runs. The two
    // pointers copied with the structure are cleared afterwards, so a stored session refers to no
    // memory that DirectPlay takes back.
    if (pDesc->lpszSessionNameA) session.m_strName = pDesc->lpszSessionNameA;
    session.m_Desc.lpszSessionNameA = nullptr; // not valid after the enumeration
    session.m_Desc.lpszPasswordA = nullptr;
    static_cast<std::vector<CNetSession>*>(pContext)->push_back(std::move(session));
    return TRUE;
}

BOOL EnumPlayersCallback(DPID dpid, DWORD, LPCDPNAME pName, DWORD dwFlags, LPVOID pContext)
{
    CNetPlayerEntry entry;
    entry.m_dpid = dpid;
    if (pName && pName->lpszShortNameA) entry.m_strName = pName->lpszShortNameA;
    entry.m_dwFlags = dwFlags;
    static_cast<std::vector<CNetPlayerEntry>*>(pContext)->push_back(std::move(entry));
    return TRUE;
}

BOOL EnumAddressCallback(REFGUID guid, DWORD dwSize, LPCVOID pData, LPVOID pContext)
{
    if (guid == DPAID_INet && pData && dwSize > 0) {
        const char* pszText = static_cast<const char*>(pData);
        // The length is bounded by the element's size, so text without a terminator is not read
        // past its end. The element for "host" has 5 bytes with its terminator and gives a string
        // of 4 characters.
        static_cast<std::vector<std::string>*>(pContext)->emplace_back(pszText, strnlen(pszText, dwSize));
    }
    return TRUE;
}

DPCAPS EmptyCaps()
{
    // DirectPlay checks dwSize before it fills the structure, so every caps query starts from this
    // value. With all flags zero it also stands for a connection that can do nothing special.
    DPCAPS caps{};
    caps.dwSize = sizeof(DPCAPS);
    return caps;
}

} // namespace

CNetDPlay::CNetDPlay()
{
    m_Caps = EmptyCaps();
    m_GuaranteedCaps = EmptyCaps();
}

CNetDPlay::~CNetDPlay() { Release(); }

bool CNetDPlay::Create()
{
    // An existing DirectPlay object makes a repeated call harmless. When only the helper was
    // obtained before, m_bHoldsLobby skips that half, so one connection never counts more than one
    // reference however often Create is retried.
    if (m_pDirectPlay) return true;
    if (!m_bHoldsLobby) {
        if (!g_pDPLobby) {
            void* pLobby = nullptr;
            HRESULT hr = CoCreateInstance(CLSID_DirectPlayLobby, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IDirectPlayLobby3A, &pLobby);
            if (FAILED(hr) || !pLobby) {
                REPORT_DPLAY(hr);
                return false;
            }
            g_pDPLobby = static_cast<IDirectPlayLobby3A*>(pLobby);
        } else {
            // The first holder owns the reference that CoCreateInstance returned, and each later
            // holder adds its own. With three connections created the count is 3, and each Release
            // gives back exactly one.
            g_pDPLobby->AddRef();
        }
        ++g_nDPLobbyRefs;
        m_bHoldsLobby = true;
    }
    void* pPlay = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DirectPlay, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectPlay4A, &pPlay);
    if (FAILED(hr) || !pPlay) {
        REPORT_DPLAY(hr);
        // The helper reference stays held after this failure. A later Create reuses it, and
        // Release gives it back even though there is no DirectPlay object.
        return false;
    }
    m_pDirectPlay = static_cast<IDirectPlay4A*>(pPlay);
    return true;
}

void CNetDPlay::Release()
{
    // The session has to be closed while the DirectPlay object still exists, so this comes before
    // any reference is given up.
    if (m_pDirectPlay && IsSessionOpen()) Close();
    // Only a reference this connection took is given back, so a Release in any state leaves
    // the other connections' helper alone.
    if (m_bHoldsLobby) {
        m_bHoldsLobby = false;
        if (g_pDPLobby) g_pDPLobby->Release();
        // The count decides when the shared pointer is forgotten. After the last holder has left,
        // the pointer must be null, or the next Create would call AddRef on a destroyed object
        // instead of making a new one.
        if (--g_nDPLobbyRefs <= 0) {
            g_nDPLobbyRefs = 0;
            g_pDPLobby = nullptr;
        }
    }
    if (m_pDirectPlay) {
        m_pDirectPlay->Release();
        m_pDirectPlay = nullptr;
    }
    // A zero dwSize is what IsSessionOpen takes as closed, so clearing the description keeps a
    // second Release from closing again. Of the settings only the kind is reset; the address, port
    // and names keep their values.
    m_SessionDesc = DPSESSIONDESC2{};
    m_Caps = EmptyCaps();
    m_GuaranteedCaps = EmptyCaps();
    m_Settings.m_nKind = NETKIND_NONE;
}

std::vector<DPCOMPOUNDADDRESSELEMENT> MakeAddressElements(const CNetConnectionSettings& settings)
{
    std::vector<DPCOMPOUNDADDRESSELEMENT> elements;
    auto add = [&](const GUID& guid, DWORD dwSize, const void* pData) {
        // An element without data gets a null pointer, so its size and its pointer agree.
        elements.push_back({guid, dwSize, dwSize ? const_cast<void*>(pData) : nullptr});
    };
    auto addText = [&](const GUID& guid, const std::string& text) {
        // The size of a text element counts the terminator: "host" gives 5 bytes, and an empty
        // text gives 0 instead of 1.
        add(guid, text.empty() ? 0 : DWORD(text.size() + 1), text.c_str());
    };
    switch (settings.m_nKind) {
    case NETKIND_TCPIP:
        add(DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_TCPIP);
        // The element points at the settings' own 16-bit field, not at a copy, and so depends on
        // the settings staying alive until the compound address has been built.
        if (settings.m_nPort != 0) add(DPAID_INetPort, sizeof(settings.m_nPort), &settings.m_nPort);
        if (settings.m_strHostAddress != "-1") addText(DPAID_INet, settings.m_strHostAddress);
        break;
    case NETKIND_IPX:
        add(DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_IPX);
        break;
    case NETKIND_MODEM:
        add(DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_MODEM);
        addText(DPAID_Modem, settings.m_strModemName);
        addText(DPAID_Phone, settings.m_strPhoneNumber);
        break;
    case NETKIND_SERIAL:
        add(DPAID_ServiceProvider, sizeof(GUID), &DPSPGUID_SERIAL);
        add(DPAID_ComPort, sizeof(DPCOMPORTADDRESS), &settings.m_ComPort);
        break;
    default:
        break;
    }
    return elements;
}

bool CNetDPlay::InitializeConnection(const CNetConnectionSettings& settings)
{
    m_Settings = settings;
    // Built from the stored copy and not from the parameter, because the elements point into the
    // settings they were made from and the member outlives both address calls below.
    std::vector<DPCOMPOUNDADDRESSELEMENT> elements = MakeAddressElements(m_Settings);
    if (!m_pDirectPlay && !Create()) return false;
    DWORD dwSize = 0;
    CreateCompoundAddress(elements.data(), DWORD(elements.size()), nullptr, &dwSize);
    // At least one byte is allocated, so that data() is not null. CreateCompoundAddress takes a
    // null buffer as a question for the size and answers true, which would let a failed size query
    // pass as a finished address.
    std::vector<uint8_t> address(dwSize ? dwSize : 1, 0);
    if (!CreateCompoundAddress(elements.data(), DWORD(elements.size()), address.data(), &dwSize)) {
        Release();
        return false;
    }
    HRESULT hr = m_pDirectPlay->InitializeConnection(address.data(), 0);
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        // Release sets m_pDirectPlay to null, and the return value below reads just that. No
        // separate failure flag is needed, but the return has to stay after this block.
        Release();
    }
    return m_pDirectPlay != nullptr;
}

void CNetDPlay::StoreSessionDesc(const DPSESSIONDESC2& desc)
{
    m_SessionDesc = desc;
    m_SessionDesc.dwSize = sizeof(DPSESSIONDESC2);
    m_strSessionName = desc.lpszSessionNameA ? desc.lpszSessionNameA : "";
    // The name pointer leads to this object's own string and not to the caller's buffer. A
    // description without a name keeps a null pointer instead of one to an empty string. Whenever
    // m_strSessionName changes, this pointer has to be set again.
    m_SessionDesc.lpszSessionNameA = desc.lpszSessionNameA ? m_strSessionName.data() : nullptr;
    m_SessionDesc.lpszPasswordA = nullptr;
}

bool CNetDPlay::Open(DPSESSIONDESC2* pDesc, DWORD dwFlags)
{
    if (!m_pDirectPlay || !pDesc) return false;
    StoreSessionDesc(*pDesc);
    // DirectPlay works on a separate copy, which it may write to. The password is put only into
    // that copy, so the stored description never points to the caller's password.
    DPSESSIONDESC2 request = m_SessionDesc;
    request.lpszPasswordA = pDesc->lpszPasswordA;
    HRESULT hr;
    while ((hr = m_pDirectPlay->Open(&request, dwFlags | DPOPEN_RETURNSTATUS)) == DPERR_CONNECTING)
        WaitWhileConnecting();
    // Before the copy becomes the stored description, its pointers are put back to this object's
    // own name and to no password, whatever the call left in them.
    request.lpszSessionNameA = m_SessionDesc.lpszSessionNameA;
    request.lpszPasswordA = nullptr;
    m_SessionDesc = request; // with the instance the session was created with
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        // Clearing the description makes IsSessionOpen false again, since StoreSessionDesc had
        // already set its size. The caller's description has not been touched on this path.
        m_SessionDesc = DPSESSIONDESC2{};
        return false;
    }
    // The caller gets the session's data with its own name and password pointers, so it never
    // holds a pointer into this object's string.
    DPSESSIONDESC2 back = m_SessionDesc;
    back.lpszSessionNameA = pDesc->lpszSessionNameA;
    back.lpszPasswordA = pDesc->lpszPasswordA;
    *pDesc = back;
    // Two sets are read, because a connection may be able to do different things for guaranteed
    // and for ordinary messages; ReduceSendOptions picks between them. A failed query is reported
    // but does not undo the open session.
    m_Caps = EmptyCaps();
    hr = m_pDirectPlay->GetCaps(&m_Caps, 0);
    if (FAILED(hr)) REPORT_DPLAY(hr);
    m_GuaranteedCaps = EmptyCaps();
    hr = m_pDirectPlay->GetCaps(&m_GuaranteedCaps, DPGETCAPS_GUARANTEED);
    if (FAILED(hr)) REPORT_DPLAY(hr);
    return true;
}

void CNetDPlay::Close()
{
    if (m_pDirectPlay) m_pDirectPlay->Close();
    // Only the size is cleared, which is enough for IsSessionOpen. The other fields keep the
    // values of the last session until the next Open or Release.
    m_SessionDesc.dwSize = 0;
}

DPCAPS CNetDPlay::GetCaps(DWORD dwFlags) const
{
    DPCAPS caps = EmptyCaps();
    if (!m_pDirectPlay) return caps;
    HRESULT hr = m_pDirectPlay->GetCaps(&caps, dwFlags);
    if (FAILED(hr)) REPORT_DPLAY(hr);
    return caps;
}

bool CNetDPlay::SetSessionDesc(const DPSESSIONDESC2& desc)
{
    StoreSessionDesc(desc);
    DPSESSIONDESC2 request = m_SessionDesc;
    request.lpszPasswordA = desc.lpszPasswordA;
    // Without a DirectPlay object the missing call is given an error result of its own, so it
    // takes the same reporting path as a refused one.
    HRESULT hr = m_pDirectPlay ? m_pDirectPlay->SetSessionDesc(&request, 0) : DPERR_UNINITIALIZED;
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        return false;
    }
    return true;
}

void CNetDPlay::EnumSessions(std::vector<CNetSession>* pSessions, DWORD dwFlags, const GUID& guidApplication,
                             const char* pszPassword)
{
    if (!m_pDirectPlay || !pSessions) return;
    if (!(dwFlags & DPENUMSESSIONS_ASYNC)) pSessions->clear();
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.guidApplication = guidApplication;
    desc.lpszPasswordA = const_cast<char*>(pszPassword);
    HRESULT hr;
    while ((hr = m_pDirectPlay->EnumSessions(&desc, 0, EnumSessionsCallback, pSessions, dwFlags)) ==
           DPERR_CONNECTING)
        WaitWhileConnecting();
    if (FAILED(hr)) REPORT_DPLAY(hr);
}

CNetPlayerEntry CNetDPlay::CreatePlayer(const char* pszShortName, DWORD dwFlags, HANDLE hEvent)
{
    CNetPlayerEntry entry;
    if (pszShortName) entry.m_strName = pszShortName;
    if (!m_pDirectPlay) return entry;
    DPNAME name{};
    name.dwSize = sizeof(DPNAME);
    // The name points into the entry's string, which lives through the call. A null short name
    // therefore reaches DirectPlay as an empty string.
    name.lpszShortNameA = const_cast<char*>(entry.m_strName.c_str());
    DPID dpid = 0;
    HRESULT hr = m_pDirectPlay->CreatePlayer(&dpid, &name, hEvent, nullptr, 0, dwFlags);
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        dpid = 0;
    }
    entry.m_dpid = dpid;
    return entry;
}

void CNetDPlay::EnumPlayers(std::vector<CNetPlayerEntry>* pPlayers, DWORD dwFlags, GUID* pguidSession)
{
    if (!pPlayers) return;
    // Emptied before the connection is checked, so a caller without a connection sees no players
    // instead of those of an earlier call.
    pPlayers->clear();
    if (!m_pDirectPlay) return;
    HRESULT hr = m_pDirectPlay->EnumPlayers(pguidSession, EnumPlayersCallback, pPlayers, dwFlags);
    if (FAILED(hr)) REPORT_DPLAY(hr);
}

bool CNetDPlay::CreateCompoundAddress(const DPCOMPOUNDADDRESSELEMENT* pElements, DWORD nCount, void* pAddress,
                                      DWORD* pdwSize)
{
    if (!g_pDPLobby) {
        if (pdwSize) *pdwSize = 0;
        return false;
    }
    HRESULT hr = g_pDPLobby->CreateCompoundAddress(pElements, nCount, pAddress, pdwSize);
    // A size query normally ends with DPERR_BUFFERTOOSMALL, so its result is neither reported nor
    // counted as a failure. The caller learns the outcome from the size.
    if (!pAddress) return true; // only the size was asked for
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        return false;
    }
    return true;
}

bool CNetDPlay::EnumAddress(LPDPENUMADDRESSCALLBACK pfnCallback, const void* pAddress, DWORD dwSize,
                            void* pContext)
{
    if (!g_pDPLobby) return false;
    HRESULT hr = g_pDPLobby->EnumAddress(pfnCallback, pAddress, dwSize, pContext);
    if (FAILED(hr)) {
        REPORT_DPLAY(hr);
        return false;
    }
    return true;
}

CSendOptions ReduceSendOptions(const CSendOptions& wanted, DWORD dwSessionFlags, const DPCAPS& caps,
                               const DPCAPS& guaranteedCaps)
{
    CSendOptions out = wanted;
    if (dwSessionFlags & DPSESSION_DIRECTPLAYPROTOCOL) return out;
    // The guaranteed flag is settled first, because the next line chooses the capability set by
    // what is left of it. If guaranteed and asynchronous sending are wanted but guaranteed is not
    // supported, the flag goes and the ordinary capabilities then decide about asynchronous
    // sending, priority and time-out.
    if (!(guaranteedCaps.dwFlags & DPCAPS_GUARANTEEDSUPPORTED)) out.dwFlags &= ~DWORD(DPSEND_GUARANTEED);
    const DPCAPS& deciding = (out.dwFlags & DPSEND_GUARANTEED) ? guaranteedCaps : caps;
    if (!(deciding.dwFlags & DPCAPS_ASYNCSUPPORTED)) out.dwFlags &= ~DWORD(DPSEND_ASYNC);
    if (!(deciding.dwFlags & DPCAPS_SENDPRIORITYSUPPORTED)) out.dwPriority = 0;
    if (!(deciding.dwFlags & DPCAPS_SENDTIMEOUTSUPPORTED)) out.dwTimeout = 0;
    return out;
}

bool CNetDPlay::SendPlayMessage(DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD dwSize,
                                DWORD dwPriority, DWORD dwTimeout, void* pContext, DWORD* pdwMsgId)
{
    if (!m_pDirectPlay) return false;
    // The capabilities are the ones cached by Open, so no query is made for each message. While
    // they are still empty and the session flags do not name DirectPlay's protocol, a send goes
    // out without guarantee, asynchrony, priority or time-out.
    CSendOptions send =
        ReduceSendOptions({dwFlags, dwPriority, dwTimeout}, m_SessionDesc.dwFlags, m_Caps, m_GuaranteedCaps);
    HRESULT hr = m_pDirectPlay->SendEx(from, to, send.dwFlags, const_cast<void*>(pData), dwSize, send.dwPriority,
                                       send.dwTimeout, pContext, pdwMsgId);
    // DPERR_PENDING is an error code by its value, yet it means that an asynchronous send was
    // accepted and is still under way.
    return SUCCEEDED(hr) || hr == DPERR_PENDING;
}

void GetPlayerAddresses(CNetDPlay& connection, DPID dpid, std::vector<std::string>* pAddresses)
{
    if (!pAddresses) return;
    pAddresses->clear();
    IDirectPlay4A* pPlay = connection.GetDirectPlay();
    if (!pPlay) return;
    DWORD dwSize = 0;
    // The first call is made only for the size and its result is not looked at; a size still 0
    // means there is no address to read. The second call fills the buffer, and the shared helper
    // then takes it apart for EnumAddressCallback.
    pPlay->GetPlayerAddress(dpid, nullptr, &dwSize);
    if (dwSize == 0) return;
    std::vector<uint8_t> address(dwSize);
    if (FAILED(pPlay->GetPlayerAddress(dpid, address.data(), &dwSize))) return;
    connection.EnumAddress(EnumAddressCallback, address.data(), dwSize, pAddresses);
}

const char* FormatGuid(const GUID& g)
{
    static char s_szGuid[128];
    // The widths are fixed, so the text always has 80 characters and fits the buffer.
    std::snprintf(s_szGuid, sizeof(s_szGuid),
                  "{ 0x%08x, 0x%04x, 0x%04x, { 0x%02x, 0x%02x, 0x%02x, 0x%02x,0x%02x, 0x%02x, 0x%02x, 0x%02x} }",
                  unsigned(g.Data1), unsigned(g.Data2), unsigned(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return s_szGuid;
}

const char* GetDPlayErrorName(HRESULT hr, char* pszUnknown, size_t cbUnknown)
{
    for (const DPlayErrorName& e : kDPlayErrorNames)
        if (e.hr == hr) return e.pszName;
    // Only here is the caller's buffer used; otherwise the result points into the table. The
    // buffer must therefore live as long as the returned name is in use. The text has 18
    // characters, so 32 bytes are enough.
    std::snprintf(pszUnknown, cbUnknown, "Unknown 0x%08X", unsigned(hr));
    return pszUnknown;
}

int FormatDPlayError(HRESULT hr, const char* pszFile, int nLine)
{
    char szUnknown[32];
    const char* pszName = GetDPlayErrorName(hr, szUnknown, sizeof(szUnknown));
    int n = std::snprintf(g_szLastDPlayError, sizeof(g_szLastDPlayError), "%s(%d): DirectPlay Error: %s\r\n",
                          pszFile ? pszFile : "", nLine, pszName);
    if (n < 0) return 0;
    // snprintf returns the length the whole text would have had. When it was cut off, the length
    // really stored is 1023, one less than the buffer.
    return n < int(sizeof(g_szLastDPlayError)) ? n : int(sizeof(g_szLastDPlayError)) - 1;
}

const char* GetLastDPlayError() { return g_szLastDPlayError; }
