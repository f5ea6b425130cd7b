// The handlers of the commands that direct fire: attack an object, attack a position or
// unload carriers there, attack mode and stance, kamikaze mode.
#pragma once

struct CGameMessage;
class CArmed;

void OnCommandAttack(const CGameMessage* pMessage);            // 23
void OnCommandGotoOrUnload(const CGameMessage* pMessage);      // 24
void OnCommandSetAttackMode(const CGameMessage* pMessage);     // 35
void OnCommandSetAttackModeEx(const CGameMessage* pMessage);   // 113
void OnCommandKamikazeToggle(const CGameMessage* pMessage);    // 105

// How far a ground attack aims above the point for the lobbing weapons of the unit and its
// armed children: the largest contribution cut to a whole number, 0 without such weapons.
int LobbingHeight(const CArmed* pUnit);
