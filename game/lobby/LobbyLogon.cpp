/*
 * Brings the player from a connect request to a logged-on lobby user and keeps the lobby's
 * messages flowing. LogonToLobby joins the session named like the account, creates the player,
 * sends the encrypted log-on and polls until the lobby state word reports an answer or the time is
 * over. ReceiveLobbyMessages takes messages off the connection, gives them to the lobby's handlers
 * and then offers them to the open screens. The state word links the two halves: the waiting code
 * sees only its bits, not the answer itself. The remaining code shows boot reasons, own addresses
 * and the lobby window.
 */
#include "lobby/LobbyLogon.h"

#include "gui/FrontEndScreens.h"
#include "gui/Hyperlink.h"
#include "gui/MenuScreen.h"
#include "gui/MessageBox.h"
#include "gui/ProgramVersion.h"
#include "lobby/LobbyCipher.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbySeams.h"
#include "lobby/LobbyWindow.h"
#include "lobby/LobbyWrappers.h"
#include "match/LobbyResults.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/ChunkedMessages.h"
#include "net/ConnectRequest.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "ShellServices.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <strings.h>

// The lobby search passes this identifier to EnumSessions, so it must be the one the lobby's
// session is hosted under.
const GUID kLobbyApplicationGuid = {0x2CB38520, 0xE296, 0x11D2, {0xB6, 0xBD, 0x00, 0x40, 0x05, 0x39, 0xD4, 0xEB}};

namespace {

// A showing of the boot reason is under way (the information screen polls, and a boot may
// arrive while it shows).
bool s_bShowingStatus = false;

void ShowLobbyText(int nText) { ShowLobbyMessage(GetGameText(nText), nullptr, nullptr); }

} // namespace

// Reasons 2 and -1 share text 772, and a reason not listed falls back to 756.
int LobbyBootReasonText(int32_t nReason)
{
    switch (nReason) {
    case 0: return 818;
    case 1: return 771;
    case 2:
    case -1: return 772;
    case 3: return 768;
    case 4: return 769;
    case 5: return 757;
    case 6: return 767;
    case kLobbyBootNewVersion: return LOBBY_TEXT_NEW_VERSION;
    default: return 756;
    }
}

// ---- The lobby connection -------------------------------------------------------------------

bool OpenLobbyConnection(const CNetConnectionSettings& settings)
{
    // Nothing is cleared when this fails. After it, message pieces and the model of an earlier
    // connection are dropped before the new one is initialized, so old data cannot mix with new
    // messages.
    if (!g_LobbyDPlay.Create()) return false;
    g_ChunkedLobbyMessages.Clear();
    AcquireLobbyCipher();
    ClearLobbyModel();
    return g_LobbyDPlay.InitializeConnection(settings);
}

void CloseLobbyConnection()
{
    // The logged-on state and the cipher go before the connection they belong to. This also runs
    // when no connection was made, in which case only the trace line is left out.
    ClearLobbyLoggedOn();
    ReleaseLobbyCipher();
    g_ChunkedLobbyMessages.Clear();
    if (g_LobbyDPlay.GetDirectPlay()) g_BugTrace.Printf(1, "Closing Lobby DPlay connection...");
    g_LobbyDPlay.Release();
}

namespace {
// The screens' message methods take no size, so a screen asks for it through
// GetOfferedLobbyMessageSize while the message is on offer; outside of an offer it is 0.
size_t s_cbOfferedLobbyMessage = 0;
} // namespace

size_t GetOfferedLobbyMessageSize() { return s_cbOfferedLobbyMessage; }

void OfferLobbyMessageToScreens(uint8_t* pMessage, size_t cb, DPID from, DPID to, bool bSystem)
{
    // The inside of a wrapper is offered while its wrapper is handled: the wrapper's size
    // comes back after it.
    const size_t cbOuter = s_cbOfferedLobbyMessage;
    // For example, while a wrapper of 200 bytes is on offer and its inside of 120 is offered in
    // turn, the value goes from 200 to 120 and back to 200.
    s_cbOfferedLobbyMessage = cb;
    // A screen may end its loop on a message; the stack is walked by index.
    for (size_t i = 0; i < g_MenuScreenStack.size(); ++i) {
        // The stack's size is read again on each round, so a screen that closes or opens another
        // does not leave the loop with a stale end or iterator.
        if (bSystem) g_MenuScreenStack[i]->OnSystemMessage(&g_LobbyDPlay, pMessage, from, to);
        else g_MenuScreenStack[i]->OnApplicationMessage(&g_LobbyDPlay, pMessage, from, to);
    }
    s_cbOfferedLobbyMessage = cbOuter;
}

void ReceiveLobbyMessages()
{
    // A starting size only: the buffer grows when a larger message arrives and keeps that size for
    // the rest of this call.
    std::vector<uint8_t> buffer(4096);
    // A handler may close the connection: it is looked up again for every message.
    while (IDirectPlay4A* pPlay = g_LobbyDPlay.GetDirectPlay()) {
        DPID from = 0, to = 0;
        DWORD cb = DWORD(buffer.size());
        const HRESULT hr = pPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb);
        if (hr == DPERR_BUFFERTOOSMALL && cb > buffer.size()) {
            // The message is already held by the connection: it is taken out whatever its
            // size, so that one oversized message cannot stop the poll, and one above 1 MB is
            // dropped.
            const bool bTooLarge = cb > 1u << 20;
            // DirectPlay gives the needed size in cb and leaves the message queued. One of 6000
            // bytes grows the buffer to 6000 and is received on the next round; one of 1048577
            // bytes is over the limit and is taken out below.
            buffer.resize(cb);
            if (!bTooLarge) continue;
            DWORD cbTaken = cb;
            const HRESULT hrTaken = pPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cbTaken);
            // Brings the buffer back to its usual size, so later messages do not work with the
            // oversized one.
            buffer.assign(4096, 0);
            // Without this a message that could not be taken out would be met again on every
            // round, and the loop would not end.
            if (hrTaken != DP_OK) break;
            g_BugTrace.Printf(1, "Lobby message of %u bytes from DPID %d dropped: too large", unsigned(cbTaken),
                              int(from));
            continue;
        }
        // The normal way out: an empty queue is reported as an error code too.
        if (hr != DP_OK) break;
        // Cut to cb bytes, so that message.size() is the message's length and not the buffer's.
        // Handlers and screens share this copy, and a change made by the handler is seen by the
        // screens.
        std::vector<uint8_t> message(buffer.begin(), buffer.begin() + cb);
        // System messages reach the screens whatever their handler did; for player messages the
        // handler's result decides.
        if (from == DPID_SYSMSG) {
            HandleLobbySystemMessage(&g_LobbyDPlay, message.data(), message.size());
            OfferLobbyMessageToScreens(message.data(), message.size(), from, to, true);
        } else {
            // A message the handler dropped reaches no screen.
            if (!HandleLobbyMessage(&g_LobbyDPlay, message.data(), message.size(), from, to)) continue;
            OfferLobbyMessageToScreens(message.data(), message.size(), from, to, false);
        }
    }
}

// ---- Joining the lobby's session and logging on -----------------------------------------------

bool ConnectLobbySession(const char* pszPlayerName)
{
    ShowWaitWindow(GetGameText(LOBBY_TEXT_CONNECTING));
    // The master connection must exist already; without it the lobby connection is not even
    // opened.
    if (!g_MasterDPlay.GetDirectPlay() || !OpenLobbyConnection(g_ConnectRequest.m_Settings)) {
        ShowLobbyText(LOBBY_TEXT_NO_CONNECTION);
        return false;
    }
    std::vector<CNetSession> sessions;
    g_LobbyDPlay.EnumSessions(&sessions, 0, kLobbyApplicationGuid, nullptr);
    const CNetSession* pChosen = nullptr;
    for (const CNetSession& session : sessions)
        if (strcasecmp(session.m_strName.c_str(), g_strLobbyAccount.c_str()) == 0) {
            // Points into sessions, which must stay unchanged until the last use of pChosen below.
            // The first match wins, letter case aside.
            pChosen = &session;
            break;
        }
    if (!pChosen) {
        ShowLobbyText(LOBBY_TEXT_NO_SESSION);
        return false;
    }
    // A copy, because Open takes a pointer to a description it may change, while the found session
    // is const.
    DPSESSIONDESC2 desc = pChosen->m_Desc;
    if (!g_LobbyDPlay.Open(&desc, DPOPEN_JOIN)) {
        ShowLobbyText(LOBBY_TEXT_NOT_JOINED);
        return false;
    }
    g_BugTrace.Printf(1, "Contacted '%s' on session : 0x%08X", pChosen->m_strName.c_str(),
                      unsigned(desc.guidInstance.Data1));
    const CNetPlayerEntry player = g_LobbyDPlay.CreatePlayer(pszPlayerName, 0, nullptr);
    // Stored before the test, so a failed creation leaves the own DPID at 0 and not at that of an
    // earlier session.
    SetLobbyOwnDpid(int32_t(player.m_dpid));
    if (player.m_dpid == 0) {
        ShowLobbyText(LOBBY_TEXT_NO_PLAYER);
        return false;
    }
    return true;
}

uint32_t PackedProgramVersion()
{
    int an[4] = {};
    GetProgramVersion(an);
    return uint32_t(an[0] & 0xFF) << 24 | uint32_t(an[1] & 0xFF) << 16 | uint32_t(an[2] & 0xFF) << 8 |
           uint32_t(an[3] & 0xFF);
}

// Names too long for their fields are cut and still terminated, and null counts as empty. The
// returned bytes hold the password in the clear, so the caller has to zero them after use.
std::vector<uint8_t> BuildLobbyLogon(int32_t dpidOwn, const char* pszUserName, const char* pszPassword,
                                     uint32_t dwLobbyTime)
{
    LobbyLogonMessage logon{};
    logon.dwType = LOBBY_LOGON;
    logon.dpidOwn = uint32_t(dpidOwn);
    logon.dwProgramVersion = PackedProgramVersion();
    logon.dwLobbyTime = dwLobbyTime;
    std::snprintf(logon.szUserName, sizeof logon.szUserName, "%s", pszUserName ? pszUserName : "");
    std::snprintf(logon.szPassword, sizeof logon.szPassword, "%s", pszPassword ? pszPassword : "");
    std::vector<uint8_t> bytes(sizeof logon);
    std::memcpy(bytes.data(), &logon, sizeof logon);
    std::memset(&logon, 0, sizeof logon);
    return bytes;
}

// True only when the logged-on bit was seen without the booted bit. The session is joined first
// because the log-on carries the own DPID, which exists only once the player is created.
bool LogonToLobby()
{
    if (!ConnectLobbySession(g_ConnectRequest.m_szPlayerName)) return false;
    ShowWaitWindow(GetGameText(LOBBY_TEXT_LOGGING_ON));
    std::vector<uint8_t> logon = BuildLobbyLogon(GetLobbyOwnDpid(), g_ConnectRequest.m_szPlayerName,
                                                 g_ConnectRequest.m_szPassword, GetLobbyTimeNow());
    std::vector<uint8_t> wrapped(kEncryptedLobbyBufferSize);
    const bool bBuilt = BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), GetTickCount());
    // The plain log-on is not needed once it is wrapped, so it is zeroed whether or not the
    // wrapping worked.
    std::fill(logon.begin(), logon.end(), 0);
    bool bResult = false;
    if (!bBuilt) {
        ShowLobbyText(LOBBY_TEXT_NOT_JOINED);
    } else {
        g_LobbyDPlay.SendPlayMessage(DPID(GetLobbyOwnDpid()), DPID(kLobbyServerDpid), DPSEND_GUARANTEED,
                                     wrapped.data(), GetEncryptedLobbyMessageSize(wrapped.data()), 0x7fff, 0, nullptr,
                                     nullptr);
        // Cleared before the first poll: a bit left from an earlier attempt would end the wait at
        // once with an old answer.
        SetLobbyState(GetLobbyState() & ~(kLobbyStateLoggedOn | kLobbyStateBooted | kLobbyStateAttemptOver));
        const DWORD dwStart = timeGetTime();
        bool bLoggedOn = false, bBooted = false, bTimedOut = false;
        do {
            PollSessionMessages();
            bLoggedOn = (GetLobbyState() & kLobbyStateLoggedOn) != 0;
            bBooted = (GetLobbyState() & kLobbyStateBooted) != 0;
            // The unsigned difference holds across a wrap of the timer: from 0xFFFFFFF0 to 0x10 it
            // gives 32 ms.
            bTimedOut = DWORD(timeGetTime() - dwStart) > kLobbyLogonWaitMs;
            Sleep(kLobbyLogonPollMs);
        } while (!bLoggedOn && !bBooted && !bTimedOut);
        // Success is assumed here and taken back below. The booted bit is tested first, so it wins
        // when both bits are set.
        bResult = true;
        if (bBooted) {
            ShowLobbyStatusMessage();
            bResult = false;
        } else if (!bLoggedOn) {
            EngineTrace("The lobby did not answer the log-on in %u ms", unsigned(timeGetTime() - dwStart));
            ShowLobbyText(LOBBY_TEXT_NOT_JOINED);
            bResult = false;
        }
    }
    std::fill(wrapped.begin(), wrapped.end(), 0);
    // Results kept from a match go once the server knows who sends them: it takes results only
    // from a logged-on player.
    if (bResult) ResendSavedLobbyScores();
    // Set after success and failure alike once the session was joined; the next attempt clears it
    // again.
    SetLobbyState(GetLobbyState() | kLobbyStateAttemptOver);
    return bResult;
}

// ---- What is shown ---------------------------------------------------------------------------

CLobbyMessageScreen::CLobbyMessageScreen(const char* pszText, const char* pszLinkText, const char* pszLinkAddress)
    : CInfoScreen(nullptr, pszText)
{
    // Without a link text the screen has no link line, and the address is not used.
    if (pszLinkText) new CHyperlinkLine(this, 360, pszLinkText, pszLinkAddress);
}

void ShowLobbyMessage(const char* pszText, const char* pszLinkText, const char* pszLinkAddress)
{
    EngineTrace("Lobby message shown: \"%s\"%s", pszText ? pszText : "", pszLinkText ? " with its link line" : "");
    CLobbyMessageScreen screen(pszText, pszLinkText, pszLinkAddress);
    screen.DoModal();
}

// The link stays null for reasons other than kLobbyBootNewVersion, which makes ShowLobbyMessage
// leave the link line out.
LobbyBootMessage GetLobbyBootMessage(int32_t nReason)
{
    LobbyBootMessage message = {GetGameText(LobbyBootReasonText(nReason)), nullptr, nullptr};
    if (nReason == kLobbyBootNewVersion) {
        message.pszLinkText = GetGameText(LOBBY_TEXT_DOWNLOAD_LINK);
        message.pszLinkAddress = GetGameText(LOBBY_TEXT_DOWNLOAD_ADDRESS);
    }
    return message;
}

void ShowLobbyStatusMessage()
{
    // The modal screen below can lead back here through its polling; the second call returns at
    // once, so the same reason is not stacked on itself.
    if (s_bShowingStatus) return;
    s_bShowingStatus = true;
    // The bit is only read here, so a later call shows the reason again until the next log-on
    // attempt clears it.
    if (GetLobbyState() & kLobbyStateBooted) {
        const int32_t nReason = GetLobbyBootReason();
        EngineTrace("The lobby server ended the log-on: reason %d", int(nReason));
        const LobbyBootMessage message = GetLobbyBootMessage(nReason);
        ShowLobbyMessage(message.pszText, message.pszLinkText, message.pszLinkAddress);
    }
    s_bShowingStatus = false;
}

// An empty list gives the error line between the two rules, so the text is complete in either
// case.
std::string FormatOwnAddresses(const std::vector<std::string>& addresses)
{
    std::string text = "Your IP addresses are:\n_________________\n";
    if (addresses.empty()) text += "\tError. you are not connected via TCP/IP!\n";
    for (const std::string& address : addresses) text += "\t" + address + "\n";
    text += "_________________\n";
    return text;
}

void ShowOwnAddresses()
{
    std::vector<std::string> addresses;
    // The lobby connection is asked first and the game's only without it. With neither, the list
    // stays empty and the box shows the error line.
    if (g_LobbyDPlay.GetDirectPlay())
        GetPlayerAddresses(g_LobbyDPlay, DPID(GetLobbyOwnDpid()), &addresses);
    else if (g_LocalDPlay.GetDirectPlay())
        GetPlayerAddresses(g_LocalDPlay, DPID(g_dpidLocalPlayer), &addresses);
    ShowMessageBox(g_hwndMain, MB_OK, "%s", FormatOwnAddresses(addresses).c_str());
}

// ---- The lobby window ------------------------------------------------------------------------

bool RunLobbyWindow()
{
    // A game connection still open would make the lobby window close as if a game had been
    // launched, so it goes before the window is made.
    CloseLocalConnection();
    CLobbyWindow window;
    return window.DoModal() == 1;
}

bool RunLobbyScreens() { return RunLobbyWindow(); }
