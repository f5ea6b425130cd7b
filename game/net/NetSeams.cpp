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

namespace {
CNetworkStandIn* s_pNetworkStandIn = nullptr;
} // namespace

void SetNetworkStandIn(CNetworkStandIn* pStandIn) { s_pNetworkStandIn = pStandIn; }

const char* GetNetPlayerName(int32_t) { return "Player"; }

void SendGameOverNotice()
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->SendGameOverNotice();
}

void QuitLocally()
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->QuitLocally();
}

int CountRemainingPlayers(int32_t dpidExcept)
{
    return s_pNetworkStandIn ? s_pNetworkStandIn->CountRemainingPlayers(dpidExcept) : 0;
}

bool HasElectedHost() { return false; }

const uint8_t* ReceivedFrameBundle(size_t* pcbBundle)
{
    return s_pNetworkStandIn ? s_pNetworkStandIn->ReceivedFrameBundle(pcbBundle) : nullptr;
}

void ForgetFrameBundle() {}

int32_t ConfirmedSlice() { return s_pNetworkStandIn ? s_pNetworkStandIn->ConfirmedSlice() : -1; }

void ReportSlice(int32_t, uint32_t) {}

void HostCheckSlice() {}

int GetPlayerFromNetId(int32_t nId) { return s_pNetworkStandIn ? s_pNetworkStandIn->PlayerFromNetId(nId) : -1; }

void NetworkSend(const CGameMessage* pMessage, int32_t nTo)
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->Send(pMessage, nTo);
}

void DoSessionMessage(const CGameMessage*) {}

void OnReceivedResyncData(const CGameMessage*) {}

bool RunNetworkStart(StartGameMessage* pMessage)
{
    return s_pNetworkStandIn && s_pNetworkStandIn->RunNetworkStart(pMessage);
}

void AcknowledgeStart(const StartGameMessage* pMessage)
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->AcknowledgeStart(pMessage);
}

void ElectHost()
{
    if (s_pNetworkStandIn) s_pNetworkStandIn->ElectHost();
}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.

void SendChatLine(int32_t, const char*) {}
