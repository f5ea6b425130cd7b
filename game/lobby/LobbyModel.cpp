/*
 * Holds the client's picture of the lobby: items, the users in them, the state word, and the
 * lobby's clock. Packed records become items and users through the Read methods, which unpack,
 * check everything in locals and only then change the object; the Write methods turn them back
 * into the same layout. Refresh walks the current item's members and sends requests for missing
 * names and pings through SendLobbyPlayMessage. All of it works on the one g_LobbyModel, whose
 * connection ClearLobbyModel sets before sending can work. The time functions at the end shift
 * calendar fields and rely on mktime reading them as local time.
 */
#include "lobby/LobbyModel.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"
#include "net/NetDPlay.h"
#include "shell/TraceFile.h"

#include "win/platform.h"

#include <algorithm>
#include <cstring>
#include <ctime>

CLobbyModel g_LobbyModel;
// The timeGetTime value of the last Refresh pass that got beyond the interval test, forced passes
// included.
uint32_t g_dwLastLobbyRefresh = 0;

namespace {

constexpr uint32_t kTraceCategory = 1;
// Milliseconds, as it is compared with timeGetTime differences; exactly 5000 elapsed still waits.
constexpr uint32_t kRefreshInterval = 5000;

// While this is set, it takes every message given to SendLobbyPlayMessage, and no connection is
// needed. The pointer is not owned here.
CLobbySendStandIn* g_pSendStandIn = nullptr;

// Reads little-endian words and byte runs of an unpacked record, never past its end.
class CRecordReader {
public:
    // Keeps a reference, not a copy: the vector must outlive the reader and keep its size while it
    // is read.
    CRecordReader(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    bool Word(uint32_t* pdw)
    {
        // m_nAt never passes the size, so the subtraction cannot wrap. With 10 bytes and m_nAt at
        // 8, 2 are left: the read fails and the position stays.
        if (m_Bytes.size() - m_nAt < 4) return false;
        *pdw = ReadLobbyWord(m_Bytes.data() + m_nAt);
        m_nAt += 4;
        return true;
    }
    bool Int(int32_t* pn)
    {
        uint32_t dw = 0;
        if (!Word(&dw)) return false;
        *pn = int32_t(dw);
        return true;
    }
    // A run of n bytes; n is checked against what is left before anything is made of it.
    const uint8_t* Take(size_t n)
    {
        // Comparing n with the remainder, rather than adding it to m_nAt, keeps a huge n from
        // wrapping round to a small sum.
        if (m_Bytes.size() - m_nAt < n) return nullptr;
        const uint8_t* p = m_Bytes.data() + m_nAt;
        m_nAt += n;
        return p;
    }
    size_t Left() const { return m_Bytes.size() - m_nAt; }
    const uint8_t* Here() const { return m_Bytes.data() + m_nAt; }

private:
    const std::vector<uint8_t>& m_Bytes;
    size_t m_nAt = 0;
};

// A name of n bytes, up to a zero byte among them.
std::string NameOf(const uint8_t* p, size_t n)
{
    const void* pZero = std::memchr(p, 0, n);
    if (pZero) n = size_t(static_cast<const uint8_t*>(pZero) - p);
    return std::string(reinterpret_cast<const char*>(p), n);
}

void PutWord(std::vector<uint8_t>* pOut, uint32_t dw)
{
    uint8_t b[4];
    WriteLobbyWord(b, dw);
    pOut->insert(pOut->end(), b, b + 4);
}

// The block needs at least 12 bytes; the blocks SetGameInfo stores are padded to
// kLobbyGameInfoSize.
uint32_t BlockFlags(const std::vector<uint8_t>& block) { return ReadLobbyWord(block.data() + 8); }

} // namespace

void SetLobbySendStandIn(CLobbySendStandIn* pStandIn) { g_pSendStandIn = pStandIn; }

bool SendLobbyPlayMessage(CNetDPlay* pConnection, DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD cbData)
{
    if (g_pSendStandIn) return g_pSendStandIn->Send(from, to, dwFlags, pData, cbData);
    if (!pConnection || !pConnection->GetDirectPlay()) return false;
    return pConnection->SendPlayMessage(from, to, dwFlags, pData, cbData, 0, 0, nullptr, nullptr);
}

// ---- Items ---------------------------------------------------------------------------------

CLobbyItem& CLobbyItem::operator=(const CLobbyItem& other)
{
    // Without this test Reset would empty the very object that is being copied.
    if (this == &other) return *this;
    // Clears the child list too, and it is not filled again: a copy starts without children.
    Reset();
    m_dwId = other.m_dwId;
    m_dwParentId = other.m_dwParentId;
    m_strName = other.m_strName;
    m_Members = other.m_Members;
    // Counted from the copied list, not taken from the other item's count, which may have come
    // from the server without a list.
    m_dwMemberCount = uint32_t(m_Members.size());
    if (other.HasGameInfo())
        SetGameInfo(other.m_Block.data(), other.m_Block.size());
    else
        SetGameInfo(nullptr, 0);
    // Must follow SetGameInfo, which stamps the item with the present time; the copy is to keep
    // the age of its source.
    m_dwTimeStamp = other.m_dwTimeStamp;
    return *this;
}

void CLobbyItem::Reset()
{
    m_Block.clear();
    m_dwFlags = 0;
    m_Members.clear();
    m_Children.clear();
    m_dwParentId = 0;
    m_dwId = 0;
    m_dwMemberCount = 0;
    m_dwTimeStamp = 0;
}

// Stamps the time and zeroes the flags before looking at the block, so a null or refused block
// leaves flags of 0 and does not touch m_Block. Read therefore empties m_Block before it calls
// this.
void CLobbyItem::SetGameInfo(const uint8_t* pBlock, size_t cbBlock)
{
    m_dwTimeStamp = GetLobbyTime();
    m_dwFlags = 0;
    if (!pBlock) return;
    if (!CheckLobbyGameInfo(pBlock, cbBlock)) {
        g_BugTrace.Printf(kTraceCategory, "Lobby item %u: settings block refused", m_dwId);
        return;
    }
    // The block's first word is its own length in bytes; CheckLobbyGameInfo has to accept it
    // before it is used for the copy.
    const uint32_t dwSize = ReadLobbyWord(pBlock);
    // A block shorter than kLobbyGameInfoSize is filled up with zeros, so fixed offsets can be
    // read in it. It is built aside and swapped in last, so pBlock may even point into the old
    // m_Block.
    std::vector<uint8_t> block(std::max<size_t>(dwSize, kLobbyGameInfoSize), 0);
    std::memcpy(block.data(), pBlock, dwSize);
    m_Block.swap(block);
    m_dwFlags = BlockFlags(m_Block);
}

// Returns the record's mask, which tells the caller which parts came, or 0 when the record was
// refused and the item is unchanged.
uint32_t CLobbyItem::Read(const uint8_t* pPacked, size_t cbPacked, uint32_t dwLengthWord)
{
    std::vector<uint8_t> bytes;
    if (!pPacked || (dwLengthWord & kPackedCountMask) > cbPacked || UnpackBlock(pPacked, &bytes, dwLengthWord) == 0)
        return 0;
    // Everything is read and checked first; the item changes only for a record that fits.
    CRecordReader r(bytes);
    // The locals start with the item's present values, so a part the record leaves out keeps what
    // the item had.
    uint32_t dwMask = 0, dwId = m_dwId, dwParent = m_dwParentId, dwFlags = m_dwFlags, dwCount = m_dwMemberCount;
    std::string strName = m_strName;
    std::vector<uint32_t> children;
    std::vector<LobbyMember> members;
    const uint8_t* pBlock = nullptr;
    size_t cbBlock = 0;
    bool bFits = r.Word(&dwMask);
    // Two words are left out when a later part supplies them: the flags when a block follows, the
    // count when a member list follows. BASIC alone is id, parent, flags, count, name length,
    // name; BASIC with MEMBERS has no count, and the list comes after the name.
    if (bFits && (dwMask & LOBBYRECORD_BASIC)) {
        uint32_t n = 0;
        bFits = r.Word(&dwId) && r.Word(&dwParent) && (!(dwMask & LOBBYRECORD_BLOCK) ? r.Word(&dwFlags) : true) &&
                (!(dwMask & LOBBYRECORD_MEMBERS) ? r.Word(&dwCount) : true) && r.Word(&n);
        const uint8_t* pName = bFits ? r.Take(n) : nullptr;
        bFits = bFits && (n == 0 || pName);
        if (bFits) strName = n ? NameOf(pName, n) : std::string();
    }
    if (bFits && (dwMask & LOBBYRECORD_CHILDREN)) {
        uint32_t c = 0;
        // Dividing what is left avoids an overflow of c * 4 and bounds the loop before anything is
        // stored: with 10 bytes left, 2 children pass and 3 are refused. The Word calls in the
        // loop can then not fail.
        bFits = r.Word(&c) && c <= r.Left() / 4;
        for (uint32_t i = 0; bFits && i < c; ++i) {
            uint32_t dwChild = 0;
            r.Word(&dwChild);
            children.push_back(dwChild);
        }
    }
    if (bFits && (dwMask & LOBBYRECORD_MEMBERS)) {
        uint32_t m = 0;
        bFits = r.Word(&m) && m <= r.Left() / kLobbyMemberEntrySize;
        for (uint32_t i = 0; bFits && i < m; ++i) {
            LobbyMember e;
            r.Word(&e.dpid);
            r.Word(&e.dwBits);
            r.Int(&e.nValueA);
            r.Int(&e.nValueB);
            members.push_back(e);
        }
    }
    if (bFits && (dwMask & LOBBYRECORD_BLOCK)) {
        // The block is the last part and is measured by its own length word, so bytes behind it,
        // such as the closing zero of BuildRecord, do no harm.
        bFits = CheckLobbyGameInfo(r.Here(), r.Left());
        if (bFits) {
            pBlock = r.Here();
            cbBlock = ReadLobbyWord(pBlock);
        }
    }
    // A mask of 0 is refused as well, since 0 is the value that reports failure.
    if (!bFits || dwMask == 0) {
        g_BugTrace.Printf(kTraceCategory, "Lobby item record refused: it does not fit its %zu bytes", bytes.size());
        return 0;
    }
    if (dwMask & LOBBYRECORD_BASIC) {
        m_dwId = dwId;
        m_dwParentId = dwParent;
        if (!(dwMask & LOBBYRECORD_BLOCK)) m_dwFlags = dwFlags;
        if (!(dwMask & LOBBYRECORD_MEMBERS)) m_dwMemberCount = dwCount;
        m_strName = strName;
    }
    // Three cases: a list replaces the old one, NO_CHILDREN empties it, and with neither bit the
    // old list stays.
    if (dwMask & LOBBYRECORD_CHILDREN)
        m_Children = children;
    else if (dwMask & LOBBYRECORD_NO_CHILDREN)
        m_Children.clear();
    if (dwMask & LOBBYRECORD_MEMBERS) {
        m_Members = members;
        m_dwMemberCount = uint32_t(m_Members.size());
    } else if (dwMask & LOBBYRECORD_NO_MEMBERS) {
        // The count is left alone here: the basic part may have given a number of members whose
        // list was not sent.
        m_Members.clear();
    }
    if (dwMask & LOBBYRECORD_BLOCK) {
        m_Block.clear();
        SetGameInfo(pBlock, cbBlock);
        m_dwFlags = BlockFlags(m_Block);
    }
    return dwMask;
}

// The mask goes in as the parts wanted and comes out as the parts written. Word order must match
// CLobbyItem::Read exactly, as the record has no field tags.
std::vector<uint8_t> CLobbyItem::BuildRecord(uint32_t* pdwMask)
{
    if (HasGameInfo()) m_dwFlags = BlockFlags(m_Block);
    // The two NO bits are worked out afresh from the lists. An empty list sets its bit even if the
    // caller did not ask for that part: BASIC with CHILDREN on an item with neither children nor
    // members becomes BASIC, NO_CHILDREN and NO_MEMBERS.
    uint32_t dwMask = *pdwMask & ~(LOBBYRECORD_NO_CHILDREN | LOBBYRECORD_NO_MEMBERS);
    if (m_Children.empty()) dwMask = (dwMask & ~LOBBYRECORD_CHILDREN) | LOBBYRECORD_NO_CHILDREN;
    if (m_Members.empty()) dwMask = (dwMask & ~LOBBYRECORD_MEMBERS) | LOBBYRECORD_NO_MEMBERS;
    if (!HasGameInfo()) dwMask &= ~LOBBYRECORD_BLOCK;
    *pdwMask = dwMask;
    std::vector<uint8_t> out;
    PutWord(&out, dwMask);
    if (dwMask & LOBBYRECORD_BASIC) {
        PutWord(&out, m_dwId);
        PutWord(&out, m_dwParentId);
        if (!(dwMask & LOBBYRECORD_BLOCK)) PutWord(&out, m_dwFlags);
        if (!(dwMask & LOBBYRECORD_MEMBERS)) PutWord(&out, m_dwMemberCount);
        PutWord(&out, uint32_t(m_strName.size()));
        out.insert(out.end(), m_strName.begin(), m_strName.end());
    }
    if (dwMask & LOBBYRECORD_CHILDREN) {
        PutWord(&out, uint32_t(m_Children.size()));
        for (uint32_t dwChild : m_Children) PutWord(&out, dwChild);
    }
    if (dwMask & LOBBYRECORD_MEMBERS) {
        PutWord(&out, uint32_t(m_Members.size()));
        for (const LobbyMember& e : m_Members) {
            PutWord(&out, e.dpid);
            PutWord(&out, e.dwBits);
            PutWord(&out, uint32_t(e.nValueA));
            PutWord(&out, uint32_t(e.nValueB));
        }
    }
    if (dwMask & LOBBYRECORD_BLOCK) {
        // Sends the block's own length, so the zeros SetGameInfo added stay behind; the minimum
        // keeps the copy inside m_Block.
        const uint32_t dwSize = std::min<uint32_t>(ReadLobbyWord(m_Block.data()), uint32_t(m_Block.size()));
        out.insert(out.end(), m_Block.begin(), m_Block.begin() + dwSize);
    }
    // One zero byte more than the record.
    out.push_back(0);
    return out;
}

// The mask is a copy, so the caller does not see BuildRecord's changes; a reader finds the final
// mask in the record's first word. The length word must travel with the bytes, as Read needs both.
void CLobbyItem::Write(std::vector<uint8_t>* pBlock, uint32_t* pdwLengthWord, uint32_t dwMask)
{
    const std::vector<uint8_t> record = BuildRecord(&dwMask);
    pBlock->clear();
    *pdwLengthWord = PackBlock(record.data(), pBlock, uint32_t(record.size()), kPackSmall);
}

// An entry exists only while it has a bit: setting a bit adds an unknown member, clearing the last
// one removes it. Bits of 0 remove the member whatever bSet says.
void CLobbyItem::UpdateMember(uint32_t dpid, uint32_t dwBits, bool bSet)
{
    if (dwBits == 0) {
        RemoveMember(dpid);
        return;
    }
    auto it = FindMember(dpid);
    if (it == m_Members.end()) {
        if (!bSet) return;
        m_Members.push_back(LobbyMember{dpid, dwBits, 0, 0});
        m_dwMemberCount = uint32_t(m_Members.size());
        return;
    }
    if (bSet) {
        it->dwBits |= dwBits;
        return;
    }
    it->dwBits &= ~dwBits;
    // Erasing invalidates the iterator, so this has to be its last use.
    if (it->dwBits == 0) RemoveMember(dpid);
}

void CLobbyItem::SetRoomMember(uint32_t dpid, bool bIn)
{
    // Leaving the room also ends game and host, but a tournament bit keeps the member in the list.
    UpdateMember(dpid, bIn ? LOBBYMEMBER_ROOM : LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, bIn);
}
void CLobbyItem::SetGameMember(uint32_t dpid, bool bIn)
{
    UpdateMember(dpid, bIn ? LOBBYMEMBER_GAME : LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, bIn);
}
void CLobbyItem::SetTournamentMember(uint32_t dpid, bool bIn) { UpdateMember(dpid, LOBBYMEMBER_TOURNAMENT, bIn); }

bool CLobbyItem::RemoveMember(uint32_t dpid)
{
    auto it = FindMember(dpid);
    const bool bRemoved = it != m_Members.end();
    if (bRemoved) m_Members.erase(it);
    // Set even when nobody was removed, so the count then follows the list again.
    m_dwMemberCount = uint32_t(m_Members.size());
    return bRemoved;
}

std::vector<LobbyMember>::iterator CLobbyItem::FindMember(uint32_t dpid)
{
    // The iterator holds only until m_Members next grows or shrinks.
    return std::find_if(m_Members.begin(), m_Members.end(), [&](const LobbyMember& e) { return e.dpid == dpid; });
}

LobbyMember CLobbyItem::GetMember(uint32_t dpid) const
{
    for (const LobbyMember& e : m_Members)
        if (e.dpid == dpid) return e;
    // An unknown DPID gives an empty entry, so callers such as GetMemberFlags need no separate
    // test.
    return LobbyMember{};
}

uint32_t CLobbyItem::GetMemberFlags(uint32_t dpid) const { return GetMember(dpid).dwBits; }

int CLobbyItem::CountMembers(uint32_t dwBits) const
{
    // A member counts only with all the bits asked for: ROOM with GAME leaves out those merely in
    // the room. Bits of 0 count everybody.
    return int(std::count_if(m_Members.begin(), m_Members.end(),
                             [&](const LobbyMember& e) { return (e.dwBits & dwBits) == dwBits; }));
}

void CLobbyItem::AddChild(uint32_t dwId)
{
    // The stamp is renewed even if the child is already known; the id itself is stored once.
    m_dwTimeStamp = GetLobbyTime();
    if (FindChild(dwId) == m_Children.end()) m_Children.push_back(dwId);
}

std::vector<uint32_t>::iterator CLobbyItem::FindChild(uint32_t dwId)
{
    return std::find(m_Children.begin(), m_Children.end(), dwId);
}

// ---- Users ---------------------------------------------------------------------------------

bool CLobbyUser::Read(const uint8_t* pPacked, size_t cbPacked, uint32_t dwLengthWord)
{
    std::vector<uint8_t> bytes;
    if (!pPacked || (dwLengthWord & kPackedCountMask) > cbPacked || UnpackBlock(pPacked, &bytes, dwLengthWord) == 0)
        return false;
    CRecordReader r(bytes);
    uint32_t n = 0;
    const uint8_t* pName = nullptr;
    uint32_t dwFlags = 0;
    int32_t nRank = 0, nA = 0, nB = 0, nCountry = 0;
    // The order is fixed: name length, name, flags, rank, two values, country. A name length of 0
    // passes, because Take then still returns a pointer.
    if (!r.Word(&n) || !(pName = r.Take(n)) || !r.Word(&dwFlags) || !r.Int(&nRank) || !r.Int(&nA) || !r.Int(&nB) ||
        !r.Int(&nCountry)) {
        g_BugTrace.Printf(kTraceCategory, "Lobby user record refused: it does not fit its %zu bytes", bytes.size());
        return false;
    }
    m_strName = n ? NameOf(pName, n) : std::string();
    // Replaces the whole flag word, so LOBBYUSER_ASKED and LOBBYUSER_PINGED are afterwards as the
    // record has them.
    m_dwFlags = dwFlags;
    m_nRank = nRank;
    m_nValueA = nA;
    m_nValueB = nB;
    m_nCountry = nCountry;
    return true;
}

void CLobbyUser::Write(std::vector<uint8_t>* pBlock, uint32_t* pdwLengthWord) const
{
    std::vector<uint8_t> record;
    PutWord(&record, uint32_t(m_strName.size()));
    record.insert(record.end(), m_strName.begin(), m_strName.end());
    PutWord(&record, m_dwFlags);
    PutWord(&record, uint32_t(m_nRank));
    PutWord(&record, uint32_t(m_nValueA));
    PutWord(&record, uint32_t(m_nValueB));
    PutWord(&record, uint32_t(m_nCountry));
    pBlock->clear();
    *pdwLengthWord = PackBlock(record.data(), pBlock, uint32_t(record.size()), kPackSmall);
}

void CLobbyUser::AddPing(uint32_t dwRoundTrip)
{
    // Drops the oldest round trip first, so the queue holds the latest kMaxPings.
    if (m_Pings.size() >= kMaxPings) m_Pings.pop_front();
    m_Pings.push_back(dwRoundTrip);
}

// ---- The model -----------------------------------------------------------------------------

void CLobbyModel::Clear()
{
    // The state word, boot reason and connection are not cleared, so a boot can still be explained
    // afterwards.
    m_Items.clear();
    m_Users.clear();
    m_dpidOwn = 0;
    m_dwCurrentItem = 0;
}

void CLobbyModel::ClearLoggedOn() { m_dwState &= ~kLobbyStateLoggedOn; }

void CLobbyModel::SelectItem(uint32_t dwId)
{
    if (dwId != m_dwCurrentItem) m_dwCurrentItem = dwId;
}

// The index operator creates an empty item for an unknown id, so the current item exists before
// its record arrives.
void CLobbyModel::EnterItem(uint32_t dwId)
{
    SelectItem(dwId);
    (void)m_Items[dwId];
}

bool CLobbyModel::Refresh(bool bForce)
{
    const uint32_t dwNow = timeGetTime();
    // The unsigned difference stays right when timeGetTime wraps: from 0xFFFFFF00 to 0x1000 is
    // 4352 ms, so the pass still waits.
    if (!bForce && dwNow - g_dwLastLobbyRefresh <= kRefreshInterval) return false;
    g_dwLastLobbyRefresh = dwNow;
    if (m_dwCurrentItem == 0) return false;
    CLobbyItem& item = m_Items[m_dwCurrentItem];
    // Sending may not change the member list, but the list is copied all the same.
    const std::vector<LobbyMember> members = item.m_Members;
    for (const LobbyMember& member : members) {
        const uint32_t d = member.dpid;
        CLobbyUser& user = m_Users[d];
        user.m_dpid = d;
        if (user.m_strName.empty() && !(user.m_dwFlags & LOBBYUSER_ASKED)) {
            // Set before sending and whatever the send returns, so later passes do not repeat the
            // request while the bit stands.
            user.m_dwFlags |= LOBBYUSER_ASKED;
            uint8_t m[12];
            WriteLobbyWord(m, LOBBY_USER_REQUEST);
            WriteLobbyWord(m + 4, d);
            WriteLobbyWord(m + 8, m_dpidOwn);
            SendLobbyPlayMessage(m_pConnection, m_dpidOwn, m_dpidServer, 0, m, sizeof m);
        }
        if (user.m_dwFlags & LOBBYUSER_PINGED) {
            // The block's flags win over m_dwFlags, which may be older than the block.
            const uint32_t dwFlags = item.HasGameInfo() ? BlockFlags(item.m_Block) : item.m_dwFlags;
            // Both bits must be set to hold back the pings; one alone does not.
            const bool bRunningGame = (dwFlags & 0x2) && (dwFlags & 0x100000);
            if (!bRunningGame && d != m_dpidOwn) {
                uint8_t m[12];
                WriteLobbyWord(m, LOBBY_PING);
                WriteLobbyWord(m + 4, m_dpidOwn);
                // The receiver echoes this time in its 3026, so the round trip can be worked out
                // without a list of pings sent. It goes straight to the member, not through the
                // server.
                WriteLobbyWord(m + 8, dwNow);
                SendLobbyPlayMessage(m_pConnection, m_dpidOwn, d, 0, m, sizeof m);
            }
        }
    }
    return false;
}

// Gives the first match over all known items, or 0 when no member has that name.
uint32_t CLobbyModel::FindUserDpidByName(const char* pszName)
{
    // The ids first: a look-up inserts into the map being walked.
    std::vector<uint32_t> ids;
    for (const auto& entry : m_Items) ids.push_back(entry.first);
    for (uint32_t dwId : ids)
        if (const uint32_t dpid = FindMemberByName(pszName, dwId)) return dpid;
    return 0;
}

uint32_t CLobbyModel::FindMemberByName(const char* pszName, uint32_t dwItemId)
{
    // Item 0 means no item; turning it away also keeps the look-up below from creating an entry
    // for it.
    if (dwItemId == 0 || !pszName) return 0;
    const std::vector<LobbyMember> members = m_Items[dwItemId].m_Members;
    // The comparison is exact, case included. A member whose user record has not arrived gets an
    // entry with an empty name here.
    for (const LobbyMember& member : members)
        if (m_Users[member.dpid].m_strName == pszName) return member.dpid;
    return 0;
}

// Takes the player out of the room, game and host roles of the item the user was last in; the
// user's own entry stays.
void CLobbyModel::On_Player_Dropped(uint32_t dpid)
{
    g_BugTrace.Printf(kTraceCategory, "On_Player_Dropped(%d)\n", int(dpid));
    const auto it = m_Users.find(dpid);
    if (it == m_Users.end()) return;
    m_Items[it->second.m_dwItemId].SetRoomMember(dpid, false);
}

uint32_t GetLobbyState() { return g_LobbyModel.m_dwState; }
void SetLobbyState(uint32_t dwState) { g_LobbyModel.m_dwState = dwState; }
int32_t GetLobbyOwnDpid() { return int32_t(g_LobbyModel.m_dpidOwn); }
void SetLobbyOwnDpid(int32_t dpid) { g_LobbyModel.m_dpidOwn = uint32_t(dpid); }
int32_t GetLobbyBootReason() { return g_LobbyModel.m_nBootReason; }
uint32_t GetLobbyTimeNow() { return GetLobbyTime(); }
void ClearLobbyModel()
{
    // The lobby connection is being opened: the model sends on it from now on.
    g_LobbyModel.m_pConnection = &g_LobbyDPlay;
    g_LobbyModel.Clear();
}
void ClearLobbyLoggedOn() { g_LobbyModel.ClearLoggedOn(); }

// ---- Time ----------------------------------------------------------------------------------

namespace {
// mktime reads the fields as local time and carries those out of range: 90 seconds become 1 minute
// 30.
uint32_t FromFields(std::tm* pFields) { return uint32_t(std::mktime(pFields)); }
} // namespace

// Lobby time is the UTC clock read as if it were local: one hour east of UTC, the result is 3600
// below the true time. gmtime_r marks the fields as standard time, so summer time does not move
// it. The arguments are offsets and may be negative.
uint32_t GetLobbyTime(int nSeconds, int nMinutes, int nHours, int nDays)
{
    tzset();
    const std::time_t now = std::time_t(PlatformCalendarTime());
    std::tm t{};
    gmtime_r(&now, &t);
    t.tm_sec += nSeconds;
    t.tm_min += nMinutes;
    t.tm_hour += nHours;
    t.tm_mday += nDays;
    t.tm_yday += nDays;
    return FromFields(&t);
}

namespace {
// The calendar fields of a time (UTC or local), the seconds added, read back as local time.
uint32_t ShiftedFields(uint32_t dwTime, bool bUtc, long nSeconds)
{
    // 0 stands for no time and must stay 0 instead of becoming a shifted date.
    if (dwTime == 0) return 0;
    const std::time_t time = std::time_t(dwTime);
    std::tm t{};
    if (bUtc)
        gmtime_r(&time, &t);
    else
        localtime_r(&time, &t);
    t.tm_sec += int(nSeconds);
    return FromFields(&t);
}
} // namespace

// Local fields read back as local give the same time, so this in effect just adds the seconds:
// 1000000 and 60 give 1000060.
uint32_t LobbyToServerTime(uint32_t dwTime, int32_t nSeconds) { return ShiftedFields(dwTime, false, nSeconds); }

// UTC fields read back as local add the zone's shift to the difference: one hour east of UTC,
// 1000000 with 60 gives 996460.
uint32_t LocalToServerTime(uint32_t dwTime, int32_t nDifference) { return ShiftedFields(dwTime, true, nDifference); }

uint32_t LobbyTimeToLocal(uint32_t dwTime, int32_t nDifference)
{
    // The zone's offset is seconds west of UTC.
    tzset();
    // Undoes LocalToServerTime: one hour east timezone is -3600, so 3600 - 60 = 3540 is added and
    // 996460 becomes 1000000 again.
    return ShiftedFields(dwTime, false, -long(timezone) - nDifference);
}
