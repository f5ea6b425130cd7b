// The in-game transport on the game connection: sends to one player or to all, the queue of
// messages a player sends to himself, and the pump that receives one DirectPlay message at a
// time, checks it and hands it on.
//
// Everything received comes from another machine. Every session message (types 40 to 63 and
// 83) passes one checked reader before anything reads it: the header's size must be the bytes
// received, each type has its size (or, for the variable ones, a size its own counts explain),
// player numbers lie below 8, and the header's sender must be the DPID the session layer
// stamped on the link it came over. A message that fails is dropped with a trace. The receive
// buffer grows on demand up to kMaxReceiveBufferSize; a larger message is read and dropped.
#pragma once

#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct CGameMessage;

constexpr size_t kInitialReceiveBufferSize = 1024;
constexpr size_t kMaxReceiveBufferSize = 128 * 1024;
constexpr size_t kLocalDeliveryBufferSize = 32768;
// Object checksum lists hold at most this many entries.
constexpr uint32_t kMaxObjectChecksums = 8192;

// The receive buffer, reused for every message.
extern std::vector<uint8_t> g_pReceiveBuffer;
extern size_t g_nReceiveBufferSize;
// Messages a player sent to himself, oldest first.
extern std::deque<std::vector<uint8_t>> g_LocalMessageQueue;

// The checked reader of session messages: true when the cbReceived bytes at pMessage are a
// sound message of a session type sent by dpidFrom; else false with the reason. Other types
// pass when their header is sound (size = bytes received, sender = dpidFrom).
bool IsSessionMessageType(int32_t nType);
// A game command: a type up to the last command that the session does not handle itself (the
// slice length 45 and the game speed 50 lie among the session's numbers but are commands).
bool IsGameCommandType(int32_t nType);
bool CheckReceivedMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom, std::string* pWhy);

// One send of a whole message from its sender field; a message to oneself goes to the local
// queue (result 0); E_FAIL for another player without a DirectPlay object.
HRESULT SendToPlayer(IDirectPlay4A* pPlay, DPID to, const CGameMessage* pMessage, size_t cbMessage,
                     bool bGuaranteed);
// Steps of SendGameMessage over the network: the sender is stamped with the local player's
// DPID, resynchronisation data over 4,096 bytes goes in chunks, everything else in one
// guaranteed send.
void SendGameMessageToNetwork(const CGameMessage* pMessage, DPID to);
// False (traced) for a message that is malformed or larger than the delivery buffer.
bool QueueLocalMessage(const CGameMessage* pMessage, size_t cbMessage);
// The oldest queued message, copied into the delivery buffer; null when none waits.
const CGameMessage* PopLocalMessage(size_t* pcbMessage);
void DeliverLocally(const CGameMessage* pMessage, size_t cbMessage);

// One receive into the receive buffer. A message larger than the buffer makes it grow (up to
// kMaxReceiveBufferSize; a larger one is taken off the connection and dropped with a trace):
// the result is then DPERR_BUFFERTOOSMALL and a grown buffer's message waits for the next
// call; E_OUTOFMEMORY when the buffer cannot grow.
HRESULT ReceiveIntoBuffer(IDirectPlay4A* pPlay, DPID* pFrom, DPID* pTo, DWORD* pdwSize);
// One receive on the game connection and one local delivery; the receive's result.
HRESULT PumpNetworkMessages(IDirectPlay4A* pPlay);
// A message a player sent, as the link of dpidFrom delivered it.
void DoNetworkMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom);
void DoSystemMessage(const uint8_t* pMessage, size_t cbReceived);
