// The session object behind IDirectPlay4A, and what the layer's tests reach of it.
#pragma once

#include "win/dplay.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kv::dplay {

IDirectPlay4A* NewSessionObject();

// Packets and datagrams dropped so far by every session object (short, huge, unknown,
// from the wrong link or with a sender that is not the link's).
uint32_t DroppedPackets();

// Test tool: sends an already encoded packet over the bound link to the member with
// the given DPID, reliably; false when there is no such link.
bool SendRawPacketForTest(IDirectPlay4A* pPlay, DPID to, const std::vector<uint8_t>& bytes);
// Test tool: opens a fresh link to the member with the given DPID and sends the packets
// over it as soon as it is connected, in place of the handshake; false when the member
// or its address is unknown.
bool OpenRawLinkForTest(IDirectPlay4A* pPlay, DPID to, const std::vector<std::vector<uint8_t>>& packets);

// Test tool: every packet any session object sends over a link passes through the
// watch first, which may look at it or change it; an empty watch ends the watching.
void WatchSentPacketsForTest(std::function<void(std::vector<uint8_t>* pBytes)> watch);

} // namespace kv::dplay
