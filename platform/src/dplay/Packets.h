// The session layer's own packets: what members of a session say to each other over
// their links, and the two datagrams of session enumeration. Every packet is read by
// one checked reader: lengths within the packet, names of at most 255 bytes, member lists of at most kMaxMembers, payloads of at most kMaxMessageSize,
// nothing left over. A packet that fails is dropped by the caller with a trace.
#pragma once

#include "win/dplay.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv::dplay {

constexpr size_t kMaxMessageSize = 1u << 20;  // the largest message a player may send
constexpr size_t kMaxPacketSize = kMaxMessageSize + 64;
constexpr size_t kMaxMembers = 64;
constexpr size_t kMaxPlayerData = 1024;
constexpr size_t kMaxChatText = 4096;

// Joining a session with a password: the session host sends every new link a fresh
// random challenge, and the guest answers with a keyed hash of it under the password.
// The password itself never travels, and an answer is good for its own challenge only.
constexpr size_t kChallengeSize = 32;
using JoinChallenge = std::array<uint8_t, kChallengeSize>;
using JoinProof = std::array<uint8_t, kChallengeSize>;
// HMAC-SHA256 keyed with the password over a label and the challenge.
JoinProof MakeJoinProof(const std::string& password, const JoinChallenge& challenge);
// Compares in a time that does not depend on where the two differ.
bool SameJoinProof(const JoinProof& a, const JoinProof& b);

enum class PacketKind : uint8_t {
    JoinRequest = 1,   // guest -> session host: application, instance, the answer to the challenge
    Welcome = 2,       // session host -> guest: its DPID, the session, the members
    Refused = 3,       // session host -> guest: the reason (a DPERR_ code)
    MemberJoining = 4, // session host -> members: a new member and its link secret
    Hello = 5,         // new member -> member: its DPID and the link secret
    HelloAck = 6,      // member -> new member: the same, proving the other side
    CreatePlayer = 7,  // guest -> session host: the guest's player name
    PlayerCreated = 8, // session host -> members
    PlayerGone = 9,    // session host -> members
    LinkLost = 10,     // member -> session host: a link to another member broke
    SessionDesc = 11,  // session host -> members: flags, maximum, name
    Data = 12,         // any bound link: from, to, the message
    Chat = 13,         // any bound link: from, to, flags, text
    PlayerData = 14,   // any bound link: the sender's player data
    Challenge = 15,    // session host -> a new link: the challenge its join must answer
};

struct MemberInfo {
    DPID dpid = 0;
    uint32_t ipv4 = 0;  // network byte order, as the session host sees the member
    uint16_t port = 0;
    uint64_t token = 0; // the secret of the link between this member and the newcomer
    bool bHasPlayer = false;
    std::string name;
    std::vector<uint8_t> data;
};

struct Packet {
    PacketKind kind = PacketKind::Data;
    GUID guidApplication{};
    GUID guidInstance{};
    JoinChallenge challenge{};    // Challenge
    JoinProof proof{};            // JoinRequest
    DPID dpid = 0;                // Welcome (yours), MemberJoining, Hello(Ack), PlayerCreated/Gone, LinkLost
    DPID dpidHost = 0;            // Welcome
    DPID dpidNext = 0;            // Welcome, MemberJoining
    uint32_t dwFlags = 0;         // Welcome, SessionDesc; Chat flags
    uint32_t dwMaxPlayers = 0;    // Welcome, SessionDesc
    uint32_t dwCurrentPlayers = 0;// PlayerCreated
    uint32_t dwReason = 0;        // Refused
    uint64_t token = 0;           // MemberJoining, Hello, HelloAck
    std::string name;             // session name (Welcome, SessionDesc) or player name
    std::vector<MemberInfo> members; // Welcome
    DPID from = 0, to = 0;        // Data, Chat
    std::vector<uint8_t> payload; // Data, Chat text, PlayerData, CreatePlayer's player data
};

std::vector<uint8_t> EncodePacket(const Packet& packet);
// False (with the reason) for anything short, long, unknown or inconsistent.
bool DecodePacket(const uint8_t* pData, size_t nSize, Packet* pPacket, std::string* pWhy);

// Session enumeration: a request names the application, the answer one session.
struct EnumRequest {
    GUID guidApplication{};
    uint32_t cookie = 0;
};
struct EnumReply {
    uint32_t cookie = 0;
    GUID guidInstance{};
    GUID guidApplication{};
    uint32_t dwFlags = 0;
    uint32_t dwMaxPlayers = 0;
    uint32_t dwCurrentPlayers = 0;
    std::string name;
};
std::vector<uint8_t> EncodeEnumRequest(const EnumRequest& request);
std::vector<uint8_t> EncodeEnumReply(const EnumReply& reply);
// Both readers answer false for anything that is not exactly their datagram.
bool IsEnumDatagram(const uint8_t* pData, size_t nSize);
bool DecodeEnumRequest(const uint8_t* pData, size_t nSize, EnumRequest* pRequest);
bool DecodeEnumReply(const uint8_t* pData, size_t nSize, EnumReply* pReply);

// Compound addresses: a header (the 32-bit mark "KVAD" and the address's whole size,
// which the calls that take an address without its size read), then per element its
// 16-byte GUID, a 32-bit size and the data. The header is no element of its own.
constexpr size_t kMaxAddressSize = 65536;
std::vector<uint8_t> EncodeAddress(const DPCOMPOUNDADDRESSELEMENT* pElements, DWORD nCount);
// The whole size of the address at pData, when it carries a sound header and fits the
// nAvailable bytes the caller vouches for.
bool AddressSize(const uint8_t* pData, size_t nAvailable, size_t* pSize);
struct AddressElement {
    GUID guid{};
    std::vector<uint8_t> data;
};
// False for an address without its header or whose sizes run past its end.
bool DecodeAddress(const uint8_t* pData, size_t nSize, std::vector<AddressElement>* pElements);

} // namespace kv::dplay
