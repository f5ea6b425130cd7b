#include "LobbyServer.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"

#include <algorithm>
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
    if (m_bLaunchPending && std::chrono::steady_clock::now() >= m_LaunchAt) {
        m_bLaunchPending = false;
        StartGame(m_GameMembers.front(), kGameItemId);
    }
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
            if (cb >= 12 && ReadLobbyWord(buffer.data()) == DPSYS_DESTROYPLAYERORGROUP) {
                Log("DPID %u left", unsigned(ReadLobbyWord(buffer.data() + 8)));
                m_UserIds.erase(DPID(ReadLobbyWord(buffer.data() + 8)));
            }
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
    if (dwType == LOBBY_START_GAME) {
        if (cbMessage == 12) StartGame(from, ReadLobbyWord(pMessage + 4));
        else Log("a start of %u bytes from DPID %u dropped", unsigned(cbMessage), unsigned(from));
        return;
    }
    if (dwType == LOBBY_SCORES) {
        HandleResults(from, pMessage, cbMessage);
        return;
    }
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
    if (std::find(m_LoggedOn.begin(), m_LoggedOn.end(), from) == m_LoggedOn.end()) m_LoggedOn.push_back(from);
    m_UserIds[from] = nUserId;
    // The game opens when its second player is logged on and starts a little later, once both
    // wait in the lobby (a launch during the log-on would be closed by the lobby's screens).
    if (!m_Options.launchGame.empty() && m_GameMembers.empty() && m_LoggedOn.size() == 2) {
        OpenScenarioGame();
        m_LaunchAt = std::chrono::steady_clock::now() + std::chrono::seconds(kScenarioLaunchDelaySeconds);
        m_bLaunchPending = true;
    }
}

void CLobbyServer::OpenScenarioGame()
{
    CLobbyItem game;
    game.m_dwId = kGameItemId;
    game.m_strName = m_Options.launchGame;
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME | 0x30;
    game.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
    std::vector<uint8_t> record;
    uint32_t dwLength = 0;
    game.Write(&record, &dwLength, 0xFFFFFFFFu);
    std::vector<uint8_t> announce = Words({LOBBY_ITEM_INFO, kGameItemId, uint32_t(m_LoggedOn.size()), dwLength});
    announce.insert(announce.end(), record.begin(), record.end());
    m_GameMembers.assign(m_LoggedOn.begin(), m_LoggedOn.begin() + 2);
    for (DPID to : m_LoggedOn) Send(to, announce);
    for (DPID member : m_GameMembers)
        for (DPID to : m_LoggedOn) Send(to, Words({LOBBY_ENTER, kGameItemId, member}));
    Log("game \"%s\" opened with DPIDs %u and %u", m_Options.launchGame.c_str(), unsigned(m_GameMembers[0]),
        unsigned(m_GameMembers[1]));
}

void CLobbyServer::StartGame(DPID from, uint32_t dwItem)
{
    if (dwItem != kGameItemId || std::find(m_GameMembers.begin(), m_GameMembers.end(), from) == m_GameMembers.end()) {
        Log("a start of item %u from DPID %u, who is not in it, dropped", unsigned(dwItem), unsigned(from));
        return;
    }
    // The host's address as the transport knows it; on this machine alone the listening one.
    std::vector<std::string> addresses;
    GetPlayerAddresses(m_Connection, from, &addresses);
    std::string address = addresses.empty() ? m_Options.listenAddress : addresses.front();
    if (address.empty() || address == "0.0.0.0") address = "127.0.0.1";
    std::vector<uint8_t> commences = Words({LOBBY_GAME_COMMENCES, dwItem, from});
    commences.insert(commences.end(), address.begin(), address.end());
    commences.push_back(0);
    for (DPID to : m_GameMembers) Send(to, commences);
    Log("game %u started by DPID %u at %s", unsigned(dwItem), unsigned(from), address.c_str());
}
