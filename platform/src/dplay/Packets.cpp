// The session layer's packets, little-endian, field by field.
#include "Packets.h"

#include <nettle/hmac.h>
#include <nettle/memops.h>

#include <cstring>

namespace kv::dplay {
namespace {

// Turns packets, enumeration datagrams and compound addresses into bytes and back, and makes and
// compares the proofs used in joining. The encoders append fields to a Writer and move its buffer
// out; the decoders pull the same fields in the same order from a bounds-checked Reader. Nothing
// in the bytes names a field, so an encoder and its decoder must change together. Session packets
// start with a kind byte, enumeration datagrams with one of two 8-byte marks, and addresses with a
// 4-byte mark and their total size.
const char kEnumRequestMagic[8] = {'K', 'V', 'D', 'P', 'E', 'N', 'Q', '1'};
const char kEnumReplyMagic[8] = {'K', 'V', 'D', 'P', 'E', 'N', 'R', '1'};
// Written low byte first, the number 0x4441564B becomes 4B 56 41 44, which reads as the text
// beside it.
const uint32_t kAddressMagic = 0x4441564Bu; // "KVAD"

// Grows a byte buffer field by field. Integers are split by shifts, so the bytes do not depend on
// the byte order of the machine: U16(0x1234) appends 34 12.
class Writer {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { for (int i = 0; i < 2; ++i) m_bytes.push_back(uint8_t(v >> (8 * i))); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(v >> (8 * i))); }
    void U64(uint64_t v) { for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(v >> (8 * i))); }
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    // The three integer parts go out low byte first and the last eight bytes as they stand, 16
    // bytes in all.
    void Guid(const GUID& g)
    {
        U32(g.Data1);
        U16(g.Data2);
        U16(g.Data3);
        Bytes(g.Data4, 8);
    }
    // Texts of at most 255 bytes (longer ones are cut: names never are).
    void Text8(const std::string& s)
    {
        // The length has to fit the single byte before the text. The text carries no terminator.
        size_t n = s.size() > 255 ? 255 : s.size();
        U8(uint8_t(n));
        Bytes(s.data(), n);
    }
    // Gives a reference so that the encoders can move the buffer out rather than copy it; the
    // Writer is not used after that.
    std::vector<uint8_t>& Out() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Walks a buffer it does not own, which must outlive it. m_at never passes m_n, since each step
// forward is checked against Left() first. A read made of several parts may fail after its first
// part has been consumed, so a Reader is given up after a failure.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool U8(uint8_t* v) { return Get(v, 1); }
    bool U16(uint16_t* v)
    {
        uint8_t b[2];
        if (!Get(b, 2)) return false;
        *v = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool U32(uint32_t* v)
    {
        // The bytes are widened to uint32_t before the shift, because a top byte of 0x80 or more
        // shifted by 24 would not fit a signed int.
        uint8_t b[4];
        if (!Get(b, 4)) return false;
        *v = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
        return true;
    }
    bool U64(uint64_t* v)
    {
        // The low half comes first, matching the byte order of Writer::U64.
        uint32_t lo, hi;
        if (!U32(&lo) || !U32(&hi)) return false;
        *v = uint64_t(lo) | (uint64_t(hi) << 32);
        return true;
    }
    bool Guid(GUID* g)
    {
        return U32(&g->Data1) && U16(&g->Data2) && U16(&g->Data3) && Get(g->Data4, 8);
    }
    bool Text8(std::string* s)
    {
        uint8_t n;
        if (!U8(&n) || Left() < n) return false;
        s->assign(reinterpret_cast<const char*>(m_p + m_at), n);
        m_at += n;
        return true;
    }
    bool Bytes(uint8_t* out, size_t n) { return Get(out, n); }
    // Reads a 16-bit length and that many bytes. The length is tested against both the caller's
    // limit and the bytes left before anything is copied, so a false length causes no large
    // allocation.
    bool Blob16(std::vector<uint8_t>* v, size_t nMax)
    {
        uint16_t n;
        if (!U16(&n) || n > nMax || Left() < n) return false;
        v->assign(m_p + m_at, m_p + m_at + n);
        m_at += n;
        return true;
    }
    // Takes what is left, possibly nothing, and so cannot fail. It suits only the last field of a
    // packet.
    void Rest(std::vector<uint8_t>* v)
    {
        v->assign(m_p + m_at, m_p + m_n);
        m_at = m_n;
    }
    size_t Left() const { return m_n - m_at; }
    bool AtEnd() const { return m_at == m_n; }

private:
    bool Get(void* out, size_t n)
    {
        // Comparing with the bytes left, rather than adding n to m_at, cannot overflow. On failure
        // neither the output nor the position changes.
        if (Left() < n) return false;
        std::memcpy(out, m_p + m_at, n);
        m_at += n;
        return true;
    }
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
};

// Lets a decoder store its reason and return false in one statement; a null pWhy means the caller
// wants no reason.
bool Fail(std::string* pWhy, const char* why)
{
    if (pWhy) *pWhy = why;
    return false;
}

} // namespace

std::vector<uint8_t> EncodePacket(const Packet& p)
{
    Writer w;
    // The kind is the first byte, since DecodePacket needs it to choose the layout of the rest.
    w.U8(uint8_t(p.kind));
    switch (p.kind) {
    case PacketKind::JoinRequest:
        w.Guid(p.guidApplication);
        w.Guid(p.guidInstance);
        w.Bytes(p.proof.data(), p.proof.size());
        break;
    case PacketKind::Challenge:
        w.Bytes(p.challenge.data(), p.challenge.size());
        break;
    case PacketKind::Welcome:
        w.U32(p.dpid);
        w.U32(p.dpidHost);
        w.U32(p.dpidNext);
        w.Guid(p.guidInstance);
        w.U32(p.dwFlags);
        w.U32(p.dwMaxPlayers);
        w.Text8(p.name);
        // The count and the loop below use the same limit, so the count written always matches the
        // members that follow.
        w.U8(uint8_t(p.members.size() > kMaxMembers ? kMaxMembers : p.members.size()));
        for (size_t i = 0; i < p.members.size() && i < kMaxMembers; ++i) {
            const MemberInfo& m = p.members[i];
            w.U32(m.dpid);
            w.U32(m.ipv4);
            w.U16(m.port);
            w.U64(m.token);
            w.U8(m.bHasPlayer ? 1 : 0);
            w.Text8(m.name);
            // Data over the limit is cut here, because Blob16 on the decoding side would refuse
            // the whole packet.
            size_t n = m.data.size() > kMaxPlayerData ? kMaxPlayerData : m.data.size();
            w.U16(uint16_t(n));
            w.Bytes(m.data.data(), n);
        }
        break;
    case PacketKind::Refused:
        w.U32(p.dwReason);
        break;
    case PacketKind::MemberJoining:
        w.U32(p.dpid);
        w.U64(p.token);
        w.U32(p.dpidNext);
        break;
    case PacketKind::Hello:
    // Both kinds share one layout and differ in the kind byte alone: 1 + 4 + 8 = 13 bytes.
    case PacketKind::HelloAck:
        w.U32(p.dpid);
        w.U64(p.token);
        break;
    case PacketKind::CreatePlayer:
        w.Text8(p.name);
        break;
    case PacketKind::PlayerCreated:
        w.U32(p.dpid);
        w.U32(p.dwCurrentPlayers);
        w.Text8(p.name);
        break;
    case PacketKind::PlayerGone:
    case PacketKind::LinkLost:
        w.U32(p.dpid);
        break;
    case PacketKind::SessionDesc:
        w.U32(p.dwFlags);
        w.U32(p.dwMaxPlayers);
        w.Text8(p.name);
        break;
    case PacketKind::Data:
        w.U32(p.from);
        w.U32(p.to);
        // The payload has no length of its own; it runs to the end of the packet. Callers must
        // keep it within kMaxMessageSize, as DecodePacket refuses more.
        w.Bytes(p.payload.data(), p.payload.size());
        break;
    case PacketKind::Chat:
        w.U32(p.from);
        w.U32(p.to);
        w.U32(p.dwFlags);
        // The length and the byte count on the next line apply the same cut and must stay in step.
        w.U16(uint16_t(p.payload.size() > kMaxChatText ? kMaxChatText : p.payload.size()));
        w.Bytes(p.payload.data(), p.payload.size() > kMaxChatText ? kMaxChatText : p.payload.size());
        break;
    case PacketKind::PlayerData:
        w.U32(p.from);
        w.U16(uint16_t(p.payload.size() > kMaxPlayerData ? kMaxPlayerData : p.payload.size()));
        w.Bytes(p.payload.data(), p.payload.size() > kMaxPlayerData ? kMaxPlayerData : p.payload.size());
        break;
    }
    // Out() returns a reference, so without the move the buffer would be copied.
    return std::move(w.Out());
}

// Accepts a packet only if each field is present, within its limit and followed by nothing. On
// false *p may be partly filled and must not be used.
bool DecodePacket(const uint8_t* pData, size_t nSize, Packet* p, std::string* pWhy)
{
    if (!pData || nSize == 0) return Fail(pWhy, "empty packet");
    if (nSize > kMaxPacketSize) return Fail(pWhy, "packet too large");
    Reader r(pData, nSize);
    uint8_t kind = 0;
    // Cannot fail, as an empty packet was refused above.
    r.U8(&kind);
    *p = Packet();
    p->kind = PacketKind(kind);
    // Stays false until a layout has been read in full. The && chains stop at the first field that
    // fails, so later fields are not read from a wrong position.
    bool ok = false;
    switch (p->kind) {
    case PacketKind::JoinRequest:
        ok = r.Guid(&p->guidApplication) && r.Guid(&p->guidInstance) && r.Bytes(p->proof.data(), p->proof.size());
        break;
    case PacketKind::Challenge:
        ok = r.Bytes(p->challenge.data(), p->challenge.size());
        break;
    case PacketKind::Welcome: {
        uint8_t count = 0;
        ok = r.U32(&p->dpid) && r.U32(&p->dpidHost) && r.U32(&p->dpidNext) && r.Guid(&p->guidInstance) &&
             r.U32(&p->dwFlags) && r.U32(&p->dwMaxPlayers) && r.Text8(&p->name) && r.U8(&count);
        // Refused before any member is read, with a reason of its own instead of the general one
        // below.
        if (ok && count > kMaxMembers) return Fail(pWhy, "too many members");
        for (unsigned i = 0; ok && i < count; ++i) {
            MemberInfo m;
            uint8_t has = 0;
            // The flag must be exactly 0 or 1; a member joins the list only when all its fields
            // have been read.
            ok = r.U32(&m.dpid) && r.U32(&m.ipv4) && r.U16(&m.port) && r.U64(&m.token) && r.U8(&has) &&
                 has <= 1 && r.Text8(&m.name) && r.Blob16(&m.data, kMaxPlayerData);
            m.bHasPlayer = has != 0;
            if (ok) p->members.push_back(std::move(m));
        }
        break;
    }
    case PacketKind::Refused:
        ok = r.U32(&p->dwReason);
        break;
    case PacketKind::MemberJoining:
        ok = r.U32(&p->dpid) && r.U64(&p->token) && r.U32(&p->dpidNext);
        break;
    case PacketKind::Hello:
    case PacketKind::HelloAck:
        ok = r.U32(&p->dpid) && r.U64(&p->token);
        break;
    case PacketKind::CreatePlayer:
        ok = r.Text8(&p->name);
        break;
    case PacketKind::PlayerCreated:
        ok = r.U32(&p->dpid) && r.U32(&p->dwCurrentPlayers) && r.Text8(&p->name);
        break;
    case PacketKind::PlayerGone:
    case PacketKind::LinkLost:
        ok = r.U32(&p->dpid);
        break;
    case PacketKind::SessionDesc:
        ok = r.U32(&p->dwFlags) && r.U32(&p->dwMaxPlayers) && r.Text8(&p->name);
        break;
    case PacketKind::Data:
        ok = r.U32(&p->from) && r.U32(&p->to);
        // Checked before Rest copies the payload. An empty payload is valid and makes a packet of
        // 1 + 4 + 4 = 9 bytes.
        if (ok && r.Left() > kMaxMessageSize) return Fail(pWhy, "message too large");
        if (ok) r.Rest(&p->payload);
        break;
    case PacketKind::Chat:
        ok = r.U32(&p->from) && r.U32(&p->to) && r.U32(&p->dwFlags) && r.Blob16(&p->payload, kMaxChatText);
        break;
    case PacketKind::PlayerData:
        ok = r.U32(&p->from) && r.Blob16(&p->payload, kMaxPlayerData);
        break;
    default:
        return Fail(pWhy, "unknown packet kind");
    }
    if (!ok) return Fail(pWhy, "short or malformed packet");
    // Catches a packet that is longer than its layout, such as a Hello of 14 bytes instead of 13.
    if (!r.AtEnd()) return Fail(pWhy, "bytes past the end of the packet");
    return true;
}

// HMAC-SHA256 with the password as key, over a fixed label and then the challenge. The same
// password gives another proof for another challenge, and the password itself is not part of the
// message. Both sides must feed the same bytes in the same order.
JoinProof MakeJoinProof(const std::string& password, const JoinChallenge& challenge)
{
    static const char kLabel[] = "Kolvane session join";
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, password.size(), reinterpret_cast<const uint8_t*>(password.data()));
    // The size less one leaves out the terminating zero, so the 20 characters of the label are
    // hashed.
    hmac_sha256_update(&ctx, sizeof(kLabel) - 1, reinterpret_cast<const uint8_t*>(kLabel));
    hmac_sha256_update(&ctx, challenge.size(), challenge.data());
    JoinProof proof{};
    hmac_sha256_digest(&ctx, proof.size(), proof.data());
    return proof;
}

bool SameJoinProof(const JoinProof& a, const JoinProof& b)
{
    // memeql_sec takes the same time wherever the bytes differ, unlike memcmp, so timing does not
    // tell how much of a proof matched.
    return memeql_sec(a.data(), b.data(), a.size()) != 0;
}

// Always 28 bytes: the 8-byte mark, the 16-byte GUID and the 4-byte cookie.
std::vector<uint8_t> EncodeEnumRequest(const EnumRequest& request)
{
    Writer w;
    w.Bytes(kEnumRequestMagic, 8);
    w.Guid(request.guidApplication);
    w.U32(request.cookie);
    return std::move(w.Out());
}

// 57 bytes and the name: 8 for the mark, 4 for the cookie, 32 for two GUIDs, 12 for three numbers
// and 1 for the length of the name.
std::vector<uint8_t> EncodeEnumReply(const EnumReply& reply)
{
    Writer w;
    w.Bytes(kEnumReplyMagic, 8);
    w.U32(reply.cookie);
    w.Guid(reply.guidInstance);
    w.Guid(reply.guidApplication);
    w.U32(reply.dwFlags);
    w.U32(reply.dwMaxPlayers);
    w.U32(reply.dwCurrentPlayers);
    w.Text8(reply.name);
    return std::move(w.Out());
}

// Looks at the mark alone. A datagram that passes may still be refused by the decoder for its
// kind.
bool IsEnumDatagram(const uint8_t* pData, size_t nSize)
{
    return pData && nSize >= 8 &&
           (std::memcmp(pData, kEnumRequestMagic, 8) == 0 || std::memcmp(pData, kEnumReplyMagic, 8) == 0);
}

bool DecodeEnumRequest(const uint8_t* pData, size_t nSize, EnumRequest* pRequest)
{
    if (!pData || nSize < 8 || std::memcmp(pData, kEnumRequestMagic, 8) != 0) return false;
    Reader r(pData + 8, nSize - 8);
    // The final AtEnd makes the length exact. On false the request may be partly filled.
    return r.Guid(&pRequest->guidApplication) && r.U32(&pRequest->cookie) && r.AtEnd();
}

bool DecodeEnumReply(const uint8_t* pData, size_t nSize, EnumReply* pReply)
{
    if (!pData || nSize < 8 || std::memcmp(pData, kEnumReplyMagic, 8) != 0) return false;
    Reader r(pData + 8, nSize - 8);
    return r.U32(&pReply->cookie) && r.Guid(&pReply->guidInstance) && r.Guid(&pReply->guidApplication) &&
           r.U32(&pReply->dwFlags) && r.U32(&pReply->dwMaxPlayers) && r.U32(&pReply->dwCurrentPlayers) &&
           r.Text8(&pReply->name) && r.AtEnd();
}

std::vector<uint8_t> EncodeAddress(const DPCOMPOUNDADDRESSELEMENT* pElements, DWORD nCount)
{
    Writer w;
    w.U32(kAddressMagic);
    // Holds the place of the total size, which is known only once the elements are written.
    w.U32(0);
    for (DWORD i = 0; i < nCount; ++i) {
        w.Guid(pElements[i].guidDataType);
        w.U32(pElements[i].dwDataSize);
        if (pElements[i].dwDataSize) w.Bytes(pElements[i].lpData, pElements[i].dwDataSize);
    }
    std::vector<uint8_t>& out = w.Out();
    uint32_t total = uint32_t(out.size());
    // Fills in bytes 4 to 7, low byte first. The total includes the header, so an address without
    // elements says 8.
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(total >> (8 * i));
    return std::move(out);
}

// Reads only the header and reports how many of the available bytes the address takes up; *pSize
// is written only on success.
bool AddressSize(const uint8_t* pData, size_t nAvailable, size_t* pSize)
{
    if (!pData || nAvailable < 8) return false;
    Reader r(pData, 8);
    uint32_t magic = 0, total = 0;
    r.U32(&magic);
    r.U32(&total);
    // The lower bound keeps total - 8 in DecodeAddress from wrapping below zero, and the upper
    // ones keep the address inside the buffer and the size limit.
    if (magic != kAddressMagic || total < 8 || total > nAvailable || total > kMaxAddressSize) return false;
    *pSize = total;
    return true;
}

bool DecodeAddress(const uint8_t* pData, size_t nSize, std::vector<AddressElement>* pElements)
{
    pElements->clear();
    size_t total = 0;
    if (!AddressSize(pData, nSize, &total)) return false;
    // Bounded by the size in the header, not by nSize, so bytes after the address are ignored.
    Reader r(pData + 8, total - 8);
    while (!r.AtEnd()) {
        AddressElement e;
        uint32_t n = 0;
        // The length is checked before the resize below, so a false one cannot ask for a huge
        // block. An element takes at least 20 bytes, so a shorter tail fails here; elements
        // decoded before it stay in the list.
        if (!r.Guid(&e.guid) || !r.U32(&n) || n > r.Left()) return false;
        e.data.resize(n);
        for (uint32_t i = 0; i < n; ++i) r.U8(&e.data[i]);
        pElements->push_back(std::move(e));
    }
    return true;
}

} // namespace kv::dplay
