// What the game asks of the network session before it is built.
// Each function here stands in for the part of the game that will own it: its body is what the
// game does until that part is built, and the work that builds it replaces the body; no caller
// changes.
#pragma once

#include <cstdint>

// Asked by the shell, the front end and the toolkit.

// The please-wait window and the flag of the session's own button menus (none runs yet).
void ShowWaitWindow(const char* pszText);
bool IsNetMenuActive();
// The queue of game messages delivered on this machine, and one receive on the game connection.
void ClearQueuedNetworkMessages();
void PumpNetworkMessages();
// The connection steps of the front end; until the sessions are built every step answers
// "not done", and the front end's own failure paths lead back to the main menu.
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

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
