#include "LobbyServer.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) WriteLobbyWord(bytes.data() + 4 * i++, w);
    return bytes;
}

// A fixed text field up to its terminator; empty when it has none.
std::string FieldText(const char* pField, size_t cbField)
{
    const void* pEnd = std::memchr(pField, 0, cbField);
    return pEnd ? std::string(pField, static_cast<const char*>(pEnd)) : std::string();
}

} // namespace

CLobbyServer::~CLobbyServer() { Stop(); }

void CLobbyServer::Log(const char* pszFormat, ...)
{
    char szLine[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof szLine, pszFormat, args);
    va_end(args);
    if (m_Log) m_Log(szLine);
    else {
        std::printf("lobbyserver: %s\n", szLine);
        std::fflush(stdout);
    }
}

bool CLobbyServer::Start(const LobbyServerOptions& options, std::string* pError)
{
    m_Options = options;
    if (!DirectPlaySetHostAddress(options.listenAddress.c_str())) {
        if (pError) *pError = "the address \"" + options.listenAddress + "\" does not resolve";
        return false;
    }
    AcquireLobbyCipher();
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_nPort = options.port;
    settings.m_strHostAddress = "-1";
    if (!m_Connection.Create() || !m_Connection.InitializeConnection(settings)) {
        if (pError) *pError = "the transport cannot be initialised";
        return false;
    }
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DPSESSION_KEEPALIVE;
    desc.guidApplication = kLobbyApplicationGuid;
    desc.dwMaxPlayers = 0;
    desc.lpszSessionNameA = const_cast<char*>(options.lobbyName.c_str());
    if (!m_Connection.Open(&desc, DPOPEN_CREATE)) {
        if (pError) *pError = "the lobby's session cannot be created (is the port in use?)";
        return false;
    }
    m_dpidServer = m_Connection.CreatePlayer("Lobby Server", 0, nullptr).m_dpid;
    if (m_dpidServer != DPID(kLobbyServerDpid)) {
        if (pError) *pError = "the server's player is not DPID 1";
        return false;
    }
    return true;
}

void CLobbyServer::Stop()
{
    m_Connection.Release();
    m_dpidServer = 0;
}

void CLobbyServer::Send(DPID to, const std::vector<uint8_t>& message)
{
    m_Connection.SendPlayMessage(m_dpidServer, to, DPSEND_GUARANTEED, message.data(), DWORD(message.size()), 0, 0,
                                 nullptr, nullptr);
}

int CLobbyServer::Poll()
{
    IDirectPlay4A* pPlay = m_Connection.GetDirectPlay();
    std::vector<uint8_t> buffer(64 * 1024);
    int nHandled = 0;
    while (pPlay) {
        DPID from = 0, to = 0;
        DWORD cb = DWORD(buffer.size());
        const HRESULT hr = pPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb);
        if (hr == DPERR_BUFFERTOOSMALL) {
            // Nothing the server answers is this long: it is read and dropped.
            std::vector<uint8_t> big(cb);
            pPlay->Receive(&from, &to, DPRECEIVE_ALL, big.data(), &cb);
            Log("a message of %u bytes from DPID %u dropped", unsigned(cb), unsigned(from));
            continue;
        }
        if (hr != DP_OK) break;
        ++nHandled;
        if (from == DPID_SYSMSG) {
            if (cb >= 12 && ReadLobbyWord(buffer.data()) == DPSYS_DESTROYPLAYERORGROUP)
                Log("DPID %u left", unsigned(ReadLobbyWord(buffer.data() + 8)));
            continue;
        }
        HandleMessage(from, buffer.data(), cb);
    }
    return nHandled;
}

void CLobbyServer::HandleMessage(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    if (!pMessage || cbMessage < 4 || from == DPID_SYSMSG || from == m_dpidServer) return;
    const uint32_t dwType = ReadLobbyWord(pMessage);
    if (dwType != LOBBY_ENCRYPTED) {
        // The other requests are not answered yet.
        return;
    }
    std::vector<uint8_t> inner = DecodeEncryptedLobbyMessage(pMessage, cbMessage);
    if (inner.size() >= 4 && ReadLobbyWord(inner.data()) == LOBBY_PACKED)
        inner = DecodeCompressedLobbyMessage(inner.data(), inner.size());
    if (inner.size() >= 4 && ReadLobbyWord(inner.data()) == LOBBY_LOGON) HandleLogon(from, inner.data(), inner.size());
    else Log("an encrypted message from DPID %u that is no log-on dropped", unsigned(from));
    std::fill(inner.begin(), inner.end(), 0);
}

void CLobbyServer::HandleLogon(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    if (cbMessage != kLobbyLogonSize) {
        Log("a log-on of %u bytes from DPID %u dropped", unsigned(cbMessage), unsigned(from));
        return;
    }
    LobbyLogonMessage logon;
    std::memcpy(&logon, pMessage, sizeof logon);
    const std::string name = FieldText(logon.szUserName, sizeof logon.szUserName);
    std::string password = FieldText(logon.szPassword, sizeof logon.szPassword);
    std::memset(&logon.szPassword, 0, sizeof logon.szPassword);
    // The answer goes to the player who sent it, whatever DPID the message names.
    int32_t nReason = -1;
    int32_t nUserId = 0;
    if (logon.dpidOwn != from) Log("the log-on from DPID %u names DPID %u", unsigned(from), unsigned(logon.dpidOwn));
    if (m_Options.dwMinimumVersion && logon.dwProgramVersion < m_Options.dwMinimumVersion) {
        nReason = LOBBY_BOOT_NEW_VERSION;
    } else {
        switch (m_pAccounts->CheckLogon(name, password, &nUserId)) {
        case LogonCheck::Accepted: break;
        case LogonCheck::UnknownUser: nReason = LOBBY_BOOT_UNKNOWN_USER; break;
        case LogonCheck::WrongPassword: nReason = LOBBY_BOOT_WRONG_PASSWORD; break;
        case LogonCheck::Locked: nReason = LOBBY_BOOT_LOCKED; break;
        }
    }
    std::fill(password.begin(), password.end(), '\0');
    if (nReason >= 0) {
        Log("log-on of \"%s\" from DPID %u refused: reason %d", name.c_str(), unsigned(from), int(nReason));
        Send(from, Words({LOBBY_BOOTED, uint32_t(nReason)}));
        return;
    }
    Log("log-on of \"%s\" from DPID %u accepted: user id %d", name.c_str(), unsigned(from), int(nUserId));
    Send(from, Words({LOBBY_LOGGED_ON, uint32_t(nUserId), uint32_t(std::time(nullptr)), logon.dwLobbyTime}));
}
