// The handlers of the commands that move people and cargo: workers into, out of and
// between buildings, units entering a building, carriers loading and unloading, tunnels.
#pragma once

#include <cstdint>

struct CGameMessage;
struct ObjectBirthMessage;
class CGameObject;

void OnCommandEjectWorker(const CGameMessage* pMessage);       // 8
void OnCommandAssignToBuilding(const CGameMessage* pMessage);  // 9
void OnCommandEnter(const CGameMessage* pMessage);             // 10
void OnCommandSendWorkers(const CGameMessage* pMessage);       // 19
void OnCommandTunnelStopDigging(const CGameMessage* pMessage);           // 28
void OnCommandTunnelToggleDigging(const CGameMessage* pMessage);           // 29
void OnCommandTunnelRecall(const CGameMessage* pMessage);           // 30
void OnCommandTunnelBreakOut(const CGameMessage* pMessage);           // 31
void OnCommandRecreationSend(const CGameMessage* pMessage);    // 69
void OnCommandEjectWorkers(const CGameMessage* pMessage);      // 70
void OnCommandLoad(const CGameMessage* pMessage);              // 72
void OnCommandPrepareUnload(const CGameMessage* pMessage);     // 73: the carrier prepares to unload
void OnCommandCancelUnload(const CGameMessage* pMessage);      // 74: the carrier cancels an unload
void OnCommandCarrierOrder(const CGameMessage* pMessage);      // 75

// The birth of a parachutist from a birth message, with the unit record of the message's
// player and index; null when the message is refused or no paratrooper class is installed.
CGameObject* BirthParatrooper(const ObjectBirthMessage* pMsg);
