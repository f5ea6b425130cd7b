// What the game asks of the network session before it is built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include "match/GameSetup.h"
#include "net/PlayerTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Asked by the shell, the front end and the toolkit.

// The please-wait window, and whether the briefing room runs (then a dialog's Enter does not
// press its default button).
void ShowWaitWindow(const char* pszText);
// The wait window is made at its first use and kept while the display lives: its pictures go
// with the display (the next use makes it again).
void FreeWaitWindow();
bool IsNetMenuActive();
// The queue of game messages delivered on this machine, and one receive on the game connection.
void ClearQueuedNetworkMessages();
void PumpNetworkMessages();
// The connection steps of the front end; until the sessions are built every step answers
// "not done", and the front end's own failure paths lead back to the main menu.
// The briefing room (net/BriefingRoom.h): true when the match starts.
bool EnterBriefingRoom();
void CloseMasterConnection();
bool IsMasterConnectionOpen();
bool OpenMasterConnection();
bool OpenLocalConnection();
bool CreateLocalSession();
bool CreateLocalPlayer();
void CloseLocalConnection();
bool RunConnectionSettingsScreen();
bool RunProtocolMenu();
bool RunSessionBrowser();
// The network game settings window of the briefing room, with the permission mask of what the
// player may not choose (-1 a guest, who only looks; 0 a host): true after OK, when the player
// table has taken the window's settings and chosen mask.
bool ShowNetworkSettingsWindow(int nPermissionMask);
// 1 when the player went on, 0 back.
int RunHostJoinMenu();
// The connection account: read from the settings of the named account, its flags (bit 0 host,
// bits 1-2 lobby), and its user name and password copied to the default buffers.
void ReadConnectionAccount(const char* pszAccount);
uint32_t GetConnectionFlags();
void SetConnectionFlags(uint32_t dwFlags);
void CopyAccountToDefaults();
// The developer console's list of this machine's addresses.
void ShowLocalIpAddresses();

// The network player table (net/PlayerTable.h), as the set-up screens read it.
const CNetPlayerTable& GetNetPlayerTable();

// Asked by the match session and its slices.

struct CGameMessage;
struct StartGameMessage;

// A stand-in for the network session that a tool or a test sets to play a network match on
// one machine (the match runner's loopback of several human seats): while one is set, the
// functions below that it overrides ask it; without one they answer as a program without a
// network does. It stays set until it is set to null.
class CNetworkStandIn {
public:
    virtual ~CNetworkStandIn() = default;
    // What this machine sends to the others (nTo 0: every player).
    virtual void Send(const CGameMessage* /*pMessage*/, int32_t /*nTo*/) {}
    // The frame bundle received for the slice about to run (null when none).
    virtual const uint8_t* ReceivedFrameBundle(size_t* /*pcbBundle*/) { return nullptr; }
    // The last slice the host has released to this machine (-1: none).
    virtual int32_t ConfirmedSlice() { return -1; }
    // The player of a network id (-1 when no human player has it).
    virtual int PlayerFromNetId(int32_t /*nId*/) { return -1; }
    // The host's start: the start message to every player and its acknowledgements; a
    // guest's acknowledgement of the start message to its host.
    virtual bool RunNetworkStart(StartGameMessage* /*pMessage*/) { return false; }
    virtual void AcknowledgeStart(const StartGameMessage* /*pMessage*/) {}
    // The election of the host, which starts slice 0.
    virtual void ElectHost() {}
    // The players still in the game but the one given; the quit notice to every player; the
    // session's quit handling of the local player.
    virtual int CountRemainingPlayers(int32_t /*dpidExcept*/) { return 0; }
    virtual void SendGameOverNotice() {}
    virtual void QuitLocally() {}
};
void SetNetworkStandIn(CNetworkStandIn* pStandIn);

// The name of a network player (a program without a network knows none: "Player").
const char* GetNetPlayerName(int32_t dpid);

// The quit notice {48, 16, sender, local id} to every player of the network game (no one to
// send it to without a network).
void SendGameOverNotice();

// The session's quit handling of the local player, run on this machine when he leaves a
// network game (nothing without a network).
void QuitLocally();

// The players still in the network game, not counting the one given (none without a network).
int CountRemainingPlayers(int32_t dpidExcept);

// A network match elected its host (never without a network).
bool HasElectedHost();

// The slices of a network game: the frame bundle received for the slice about to run (null
// when none) and its release once run; the last slice the host has released to this machine
// (-1: none, so no slice runs); this machine's report of a slice and its checksum to the host;
// the host's close of the next slice.
const uint8_t* ReceivedFrameBundle(size_t* pcbBundle);
void ForgetFrameBundle();
int32_t ConfirmedSlice();
void ReportSlice(int32_t nSlice, uint32_t dwChecksum);
void HostCheckSlice();

// The player number of a human player's network id; -1 when no human player has it (without
// a network no id is known).
int GetPlayerFromNetId(int32_t nId);

// Sends a message of this machine to the other players (nTo 0: every player); without a
// network there is nobody to send it to.
void NetworkSend(const CGameMessage* pMessage, int32_t nTo);
// A session message (types 40-83) that arrived: handled by the session at once.
void DoSessionMessage(const CGameMessage* pMessage);
// The resynchronisation data (type 57) of a network game, applied during its replay.
void OnReceivedResyncData(const CGameMessage* pMessage);

// The network start: the host sends the start message and waits for every acknowledgement
// (false: a network game cannot start here); a guest acknowledges the start message to its
// host; the election of the host, which starts slice 0.
bool RunNetworkStart(StartGameMessage* pMessage);
void AcknowledgeStart(const StartGameMessage* pMessage);
void ElectHost();

// A chat line to a network player (0: every player) by the session's chat; without a network
// nobody hears it (the chat input's own echo is all there is).
void SendChatLine(int32_t dpidTo, const char* pszText);

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
