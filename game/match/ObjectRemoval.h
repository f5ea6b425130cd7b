// How a game object leaves the match: the destruction notice (local only), the removal
// command that takes an object out of every structure at once, and the unit-group command
// (its byte sets the objects' lights).
#pragma once

#include <cstdint>

class CGameObject;
struct CGameMessage;

constexpr int32_t kDestroyNoticeSize = 16;
constexpr int32_t kRemoveObjectSize = 14;
constexpr int32_t kSetGroupHeaderSize = 15;

// The destruction notice {66, 16, 0, id, player}: the owner's object count goes down and
// the object begins its destruction (objects of the 0x600 kind go at once). Returns 0 when
// the message is short or no object has the id.
int DestroyObject(const CGameMessage* pNotice);
// Builds the destruction notice of an id and runs DestroyObject with it.
int DestroyObjectById(uint16_t oi);

// Command 67 {67, 14, sender, id}: nothing for ids of 8192 or more, empty slots or a short
// message; otherwise the object leaves the AI tasks, the chain of all objects, its square,
// its parent and the table, and is deleted. Returns 1 when an object was removed.
int OnCommandRemoveObject(const CGameMessage* pMsg);
// Builds command 67 of an id on the stack and runs it.
int RemoveObjectById(uint16_t oi);

// Takes the object out of the chain of all game objects; an object that is not in the
// chain is left alone.
void UnlinkFromObjectChain(CGameObject* pObject);

// A structure or construction truck of the player was lost: when no other object of the
// player still offers its kind (its product), the production panels drop it. nPartner is
// the owner's control partner, -1 when none.
void UpdateBuildOptionsOnLoss(CGameObject* pObject, int nPartner);

// Every object of the player's chain gets its destruction notice (the next object is
// taken before each notice).
void DestroyAllPlayerObjects(int nPlayer);

// What the slice's exception guard does with an object whose update threw: it is taken
// out of every structure as command 67 does (without running its own Remove, which may
// be what failed) and deleted.
void DropFaultyObject(CGameObject* pObject);

// Command 97 {byte at +12, u16 count at +13, u16 ids from +15}: the byte goes into
// m_bLightsOn of every listed live object. A count that does not fit the message is
// refused whole. Returns 1 when the command was carried out. (SendSetGroup of the game
// messages sends it.)
int OnCommandSetGroup(const CGameMessage* pMsg);
