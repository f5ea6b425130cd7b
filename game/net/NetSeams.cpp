#include "NetSeams.h"

// Asked by the shell, the front end and the toolkit.

#include "3derr.h"

namespace {
bool NotThereYet(const char* pszStep)
{
    EngineTrace("%s is not there yet", pszStep);
    return false;
}
} // namespace

void ShowWaitWindow(const char*) {}
bool IsNetMenuActive() { return false; }
void ClearQueuedNetworkMessages() {}
void PumpNetworkMessages() {}
bool EnterBriefingRoom() { return NotThereYet("The briefing room"); }
void CloseMasterConnection() {}
bool IsMasterConnectionOpen() { return false; }
bool OpenMasterConnection() { return NotThereYet("The multiplayer connection"); }
bool OpenLocalConnection() { return false; }
bool CreateLocalSession() { return false; }
bool CreateLocalPlayer() { return false; }
void CloseLocalConnection() {}
bool RunConnectionSettingsScreen() { return NotThereYet("The connection settings screen"); }
bool RunProtocolMenu() { return NotThereYet("The protocol menu"); }
bool RunSessionBrowser() { return NotThereYet("The session browser"); }
int RunHostJoinMenu() { return NotThereYet("The multiplayer menu") ? 1 : 0; }
void ReadConnectionAccount(const char*) {}
uint32_t GetConnectionFlags() { return 0; }
void SetConnectionFlags(uint32_t) {}
void CopyAccountToDefaults() {}
void ShowLocalIpAddresses() {}

// Asked by the match session and its slices.

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
