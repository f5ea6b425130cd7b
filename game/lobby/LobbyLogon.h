// The log-on to the online lobby: the lobby connection, joining the lobby server's session
// (its name is the lobby account's name), the log-on message and the wait for its answer, the
// texts shown when something goes wrong, and the run of the lobby window.
#pragma once

#include "gui/FrontEndScreens.h"
#include "net/NetDPlay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The application of the lobby server's sessions.
extern const GUID kLobbyApplicationGuid;

// How long the log-on waits for its answer, and the pause between two polls.
constexpr uint32_t kLobbyLogonWaitMs = 20000;
constexpr uint32_t kLobbyLogonPollMs = 100;

// Game texts of the log-on.
enum : int {
    LOBBY_TEXT_CONNECTING = 742,
    LOBBY_TEXT_LOGGING_ON = 743,
    LOBBY_TEXT_NO_PLAYER = 756,
    LOBBY_TEXT_NOT_JOINED = 757,
    LOBBY_TEXT_NO_CONNECTION = 765,
    LOBBY_TEXT_NO_SESSION = 766,
    LOBBY_TEXT_NEW_VERSION = 770,
    LOBBY_TEXT_DOWNLOAD_LINK = 884,
    LOBBY_TEXT_DOWNLOAD_ADDRESS = 885,
};
// The reason a server gives with its boot that asks for a newer program (its text has a link).
constexpr int32_t kLobbyBootNewVersion = 100;

// The game text of a boot reason.
int LobbyBootReasonText(int32_t nReason);

bool OpenLobbyConnection(const CNetConnectionSettings& settings);
// Receives and handles everything waiting on the lobby connection (the front end's poll).
void ReceiveLobbyMessages();
// The bytes of the lobby message the poll offers the screens now (0 while it offers none).
size_t GetOfferedLobbyMessageSize();
// Offers a lobby message that the lobby's handler took (a whole one, or the inside of a
// wrapper or of chunks) to every screen on the stack, a system message to OnSystemMessage;
// its size is the offered size meanwhile.
void OfferLobbyMessageToScreens(uint8_t* pMessage, size_t cb, DPID from, DPID to, bool bSystem);

bool ConnectLobbySession(const char* pszPlayerName);
// Builds the log-on (3003) of the user and password for the own DPID; the 144 bytes.
std::vector<uint8_t> BuildLobbyLogon(int32_t dpidOwn, const char* pszUserName, const char* pszPassword,
                                     uint32_t dwLobbyTime);
// The program version of the log-on: major << 24 | minor << 16 | third << 8 | fourth.
uint32_t PackedProgramVersion();

// The information screen with the text; with a link text also a link line at y 360 that opens
// the address.
class CLobbyMessageScreen : public CInfoScreen {
public:
    CLobbyMessageScreen(const char* pszText, const char* pszLinkText, const char* pszLinkAddress);
};
void ShowLobbyMessage(const char* pszText, const char* pszLinkText, const char* pszLinkAddress);
// What a boot shows: the reason's text, and for reason 100 the link's text and address (else
// null).
struct LobbyBootMessage {
    const char* pszText;
    const char* pszLinkText;
    const char* pszLinkAddress;
};
LobbyBootMessage GetLobbyBootMessage(int32_t nReason);
// The text of the stored boot reason, when the state word says the user was booted.
void ShowLobbyStatusMessage();

// The developer console's "ipwho=": this machine's addresses in the lobby or the game session.
void ShowOwnAddresses();
std::string FormatOwnAddresses(const std::vector<std::string>& addresses);

// The lobby's main window, run modally once the log-on is done: true when the lobby game of
// the current item commences (the game connection is open), false when the player leaves the
// lobby or the lobby connection is gone.
bool RunLobbyWindow();
