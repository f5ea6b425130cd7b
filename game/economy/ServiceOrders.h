// The service command (14) and the click that sends it: a selection's repair vehicles and
// supply ships are told to work on one allied object.
#pragma once

#include <cstdint>

class CGameObject;
struct CGameMessage;

// The handler of the service command: the listed service units, last to first, each take
// the job when their own test says the target needs them.
void OnCommandServiceAt(const CGameMessage* pMessage);
// The local player clicked one of his own or an ally's objects: true when the first
// selected unit is a service unit and the command was sent.
bool HandleServiceClick(CGameObject* pClicked);
