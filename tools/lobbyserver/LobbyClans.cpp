// Clans of the stand-in lobby server: their tables in the accounts file, and the requests of
// the clans window (3042 list and own clan, 3044 a clan's members, 3045 a new clan, 3046 the
// operations). The one who acts is always the user logged on at the transport's sender; an
// operation on another member needs the clan's administrator.
#include "LobbyAccounts.h"
#include "LobbyServer.h"
#include "LobbyServerWire.h"
#include "LobbyStatement.h"

#include <algorithm>

namespace {

// These two bits belong to different words: kClanOpen to a clan's flags, kClanAdmin to a member's
// flags within a clan.
constexpr uint32_t kClanOpen = 0x1;
constexpr uint32_t kClanAdmin = 0x2;
constexpr size_t kMinClanName = 3;

// Compared with the operation word of a received message, so the numbers are part of the protocol
// and cannot be changed on the server alone.
enum : uint32_t {
    CLANOP_CLOSE = 0,
    CLANOP_OPEN = 1,
    CLANOP_JOIN = 2,
    CLANOP_LEAVE = 3,
    CLANOP_MAKE_ADMIN = 4,
    CLANOP_GIVE_UP_ADMIN = 5,
    CLANOP_JOINED = 6,
};

} // namespace

// ---- The tables --------------------------------------------------------------------------

std::vector<CLobbyAccounts::Clan> CLobbyAccounts::ListClans()
{
    // The members lists stay empty here; GetClan is what fills them.
    std::vector<Clan> clans;
    CLobbyStatement q(m_pDb, "SELECT clan_id, name, flags FROM clans ORDER BY clan_id");
    while (q.Row()) {
        Clan clan;
        clan.nClanId = int32_t(sqlite3_column_int(q.get(), 0));
        clan.name = q.Text(1);
        clan.dwFlags = uint32_t(sqlite3_column_int64(q.get(), 2));
        clans.push_back(clan);
    }
    return clans;
}

// Gives -1 for a failed query as well as for no clan. The members table would let a user be in
// several clans; the rule of one clan is kept by CreateClan and the join operation, which both ask
// here first.
int32_t CLobbyAccounts::ClanOf(int32_t nUserId)
{
    CLobbyStatement q(m_pDb, "SELECT clan_id FROM members WHERE user_id = ?");
    if (!q) return -1;
    sqlite3_bind_int(q.get(), 1, nUserId);
    return q.Row() ? int32_t(sqlite3_column_int(q.get(), 0)) : -1;
}

// Reads the clan's row, then its members by a second query. pClan is untouched when the clan is
// not found. A clan without members still gives true with an empty list, which RemoveClanMember
// relies on.
bool CLobbyAccounts::GetClan(int32_t nClanId, Clan* pClan)
{
    CLobbyStatement q(m_pDb, "SELECT name, flags FROM clans WHERE clan_id = ?");
    if (!q) return false;
    sqlite3_bind_int(q.get(), 1, nClanId);
    if (!q.Row()) return false;
    pClan->nClanId = nClanId;
    pClan->name = q.Text(0);
    pClan->dwFlags = uint32_t(sqlite3_column_int64(q.get(), 1));
    // Lets the caller pass a Clan that was filled before without old members staying in it.
    pClan->members.clear();
    CLobbyStatement m(m_pDb, "SELECT m.user_id, m.flags, u.name FROM members m JOIN users u ON u.user_id = m.user_id"
                    " WHERE m.clan_id = ? ORDER BY m.user_id");
    if (!m) return false;
    sqlite3_bind_int(m.get(), 1, nClanId);
    while (m.Row()) {
        ClanMember member;
        member.nUserId = int32_t(sqlite3_column_int(m.get(), 0));
        member.dwFlags = uint32_t(sqlite3_column_int64(m.get(), 1));
        member.name = m.Text(2);
        pClan->members.push_back(member);
    }
    return true;
}

// Returns 0 for failure, which cannot be mistaken for a clan because the table's ids start at 1. A
// name already in use passes the checks here and is refused by the UNIQUE rule at the insert.
int32_t CLobbyAccounts::CreateClan(const std::string& name, int32_t nFounder, std::string* pError)
{
    if (name.size() < kMinClanName || name.size() >= kLobbyNameField) {
        if (pError) *pError = "a clan's name has 3 to 63 characters";
        return 0;
    }
    if (ClanOf(nFounder) >= 0) {
        if (pError) *pError = "the founder is in a clan";
        return 0;
    }
    CLobbyStatement insert(m_pDb, "INSERT INTO clans (name, flags) VALUES (?, ?)");
    if (!insert) return 0;
    sqlite3_bind_text(insert.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insert.get(), 2, kClanOpen);
    if (!insert.Done()) {
        if (pError) *pError = "the clan \"" + name + "\" cannot be made: " + sqlite3_errmsg(m_pDb);
        return 0;
    }
    // Must be read before AddClanMember, whose own insert replaces the connection's last row id.
    const int32_t nClanId = int32_t(sqlite3_last_insert_rowid(m_pDb));
    // The order matters: AddClanMember makes the row with flags 0, and only then is there a row
    // for SetClanMemberFlags to update.
    if (!AddClanMember(nClanId, nFounder) || !SetClanMemberFlags(nClanId, nFounder, kClanAdmin)) return 0;
    return nClanId;
}

// The tables refuse a repeated pair and an unknown clan or user. Membership of another clan is not
// tested here, so callers ask ClanOf first.
bool CLobbyAccounts::AddClanMember(int32_t nClanId, int32_t nUserId)
{
    CLobbyStatement insert(m_pDb, "INSERT INTO members (clan_id, user_id, flags) VALUES (?, ?, 0)");
    if (!insert) return false;
    sqlite3_bind_int(insert.get(), 1, nClanId);
    sqlite3_bind_int(insert.get(), 2, nUserId);
    return insert.Done();
}

// Deletes the membership, then looks at who is left, so that a clan has neither an empty list nor
// a list without an administrator. If administrator 4 leaves a clan of 4, 7 and 9, user 7 gets the
// administrator bit, as GetClan sorts by user id.
bool CLobbyAccounts::RemoveClanMember(int32_t nClanId, int32_t nUserId)
{
    CLobbyStatement remove(m_pDb, "DELETE FROM members WHERE clan_id = ? AND user_id = ?");
    if (!remove) return false;
    sqlite3_bind_int(remove.get(), 1, nClanId);
    sqlite3_bind_int(remove.get(), 2, nUserId);
    // Deleting a pair that is not there also succeeds in SQLite; the change count turns that into
    // false.
    if (!remove.Done() || sqlite3_changes(m_pDb) != 1) return false;
    Clan clan;
    if (!GetClan(nClanId, &clan)) return true;
    if (clan.members.empty()) {
        // The clan's row can go only now, since members rows refer to it and the foreign key would
        // block the deletion.
        CLobbyStatement drop(m_pDb, "DELETE FROM clans WHERE clan_id = ?");
        if (!drop) return false;
        sqlite3_bind_int(drop.get(), 1, nClanId);
        return drop.Done();
    }
    const bool bAdmin = std::any_of(clan.members.begin(), clan.members.end(),
                                    [](const ClanMember& m) { return (m.dwFlags & kClanAdmin) != 0; });
    if (!bAdmin)
        SetClanMemberFlags(nClanId, clan.members.front().nUserId, clan.members.front().dwFlags | kClanAdmin);
    return true;
}

// Writes the whole word, so a caller that changes one bit has to start from the clan's current
// flags.
bool CLobbyAccounts::SetClanFlags(int32_t nClanId, uint32_t dwFlags)
{
    CLobbyStatement update(m_pDb, "UPDATE clans SET flags = ? WHERE clan_id = ?");
    if (!update) return false;
    sqlite3_bind_int64(update.get(), 1, dwFlags);
    sqlite3_bind_int(update.get(), 2, nClanId);
    return update.Done() && sqlite3_changes(m_pDb) == 1;
}

// Also replaces the whole word, and gives false when the user is not a member of that clan.
bool CLobbyAccounts::SetClanMemberFlags(int32_t nClanId, int32_t nUserId, uint32_t dwFlags)
{
    CLobbyStatement update(m_pDb, "UPDATE members SET flags = ? WHERE clan_id = ? AND user_id = ?");
    if (!update) return false;
    sqlite3_bind_int64(update.get(), 1, dwFlags);
    sqlite3_bind_int(update.get(), 2, nClanId);
    sqlite3_bind_int(update.get(), 3, nUserId);
    return update.Done() && sqlite3_changes(m_pDb) == 1;
}

// ---- The requests --------------------------------------------------------------------------

void CLobbyServer::SendClans(DPID to)
{
    const User& user = m_Users.at(to);
    std::vector<uint8_t> own;
    PutLobbyWord(&own, LOBBY_OWN_CLAN);
    // No clan, -1, travels as 0xFFFFFFFF.
    PutLobbyWord(&own, uint32_t(m_pAccounts->ClanOf(user.nUserId)));
    Send(to, own);
    // The second message holds the number of clans, then an id and a name for each. It is sent
    // after a clan was created too, so the founder receives the new list.
    const std::vector<CLobbyAccounts::Clan> clans = m_pAccounts->ListClans();
    std::vector<uint8_t> list;
    PutLobbyWord(&list, LOBBY_CLAN_LIST);
    PutLobbyWord(&list, uint32_t(clans.size()));
    for (const CLobbyAccounts::Clan& clan : clans) {
        PutLobbyWord(&list, uint32_t(clan.nClanId));
        PutLobbyName(&list, clan.name);
    }
    Send(to, list);
}

void CLobbyServer::SendClan(DPID to, int32_t nClanId)
{
    CLobbyAccounts::Clan clan;
    // An id below 1 is turned away without a query; this covers the -1 that SendClans reports for
    // no clan. The asker gets no answer, only the log has a line.
    if (nClanId < 1 || !m_pAccounts->GetClan(nClanId, &clan)) {
        Log("DPID %u asked for clan %d, which there is not", unsigned(to), int(nClanId));
        return;
    }
    std::vector<uint8_t> info;
    PutLobbyWord(&info, LOBBY_CLAN_INFO);
    PutLobbyWord(&info, uint32_t(clan.nClanId));
    PutLobbyWord(&info, clan.dwFlags);
    PutLobbyName(&info, clan.name);
    PutLobbyWord(&info, uint32_t(clan.members.size()));
    for (const CLobbyAccounts::ClanMember& member : clan.members) {
        PutLobbyWord(&info, uint32_t(member.nUserId));
        PutLobbyWord(&info, member.dwFlags);
        PutLobbyName(&info, member.name);
    }
    Send(to, info);
}

// The acting user comes from the sender's log-on and not from the message. The type is the word at
// 0; an operation has its target user at 4, the clan at 8 and the operation at 12, while a
// creation has the name at 8. The message must be long enough for these reads and the name must
// end with a zero byte.
void CLobbyServer::HandleClanMessage(DPID from, const uint8_t* p, size_t cb)
{
    const int32_t nActor = m_Users.at(from).nUserId;
    switch (ReadLobbyWord(p)) {
    case LOBBY_CLAN_LIST_REQUEST: SendClans(from); break;
    case LOBBY_CLAN_REQUEST: SendClan(from, int32_t(ReadLobbyWord(p + 8))); break;
    case LOBBY_CREATE_CLAN: {
        std::string why;
        const std::string name(reinterpret_cast<const char*>(p + 8));
        if (const int32_t nClanId = m_pAccounts->CreateClan(name, nActor, &why)) {
            Log("clan %d \"%s\" made by user %d", int(nClanId), name.c_str(), int(nActor));
            SendClans(from);
        } else {
            Drop(from, p, cb, why.c_str());
        }
        break;
    }
    case LOBBY_CLAN_OPERATION: {
        const int32_t nUser = int32_t(ReadLobbyWord(p + 4));
        const int32_t nClanId = int32_t(ReadLobbyWord(p + 8));
        const uint32_t dwOperation = ReadLobbyWord(p + 12);
        CLobbyAccounts::Clan clan;
        if (nClanId < 1 || !m_pAccounts->GetClan(nClanId, &clan)) return Drop(from, p, cb, "no such clan");
        // Returns 64 bits so that -1, not a member, stays apart from every 32-bit flag word,
        // including 0 for a plain member.
        auto FlagsOf = [&](int32_t nUserId) -> int64_t {
            for (const CLobbyAccounts::ClanMember& member : clan.members)
                if (member.nUserId == nUserId) return member.dwFlags;
            return -1;
        };
        const int64_t nActorFlags = FlagsOf(nActor);
        // The test for a negative value is needed: -1 has all bits set, so the mask alone would
        // make an outsider an administrator.
        const bool bAdmin = nActorFlags >= 0 && (nActorFlags & kClanAdmin);
        const bool bSelf = nUser == nActor;
        bool bDone = false;
        switch (dwOperation) {
        case CLANOP_CLOSE:
        case CLANOP_OPEN:
            // Only the open bit changes: flags 0x5 become 0x4 on closing, and 0x5 again on
            // opening.
            bDone = bSelf && bAdmin &&
                    m_pAccounts->SetClanFlags(nClanId, dwOperation == CLANOP_OPEN ? clan.dwFlags | kClanOpen
                                                                                  : clan.dwFlags & ~kClanOpen);
            break;
        case CLANOP_JOIN:
            // The ClanOf test comes before the insert because the table itself would accept a
            // second clan.
            bDone = bSelf && (clan.dwFlags & kClanOpen) && m_pAccounts->ClanOf(nActor) < 0 &&
                    m_pAccounts->AddClanMember(nClanId, nActor);
            break;
        case CLANOP_JOINED: bDone = bSelf && nActorFlags >= 0; break; // the join confirmed: nothing more
        // In both cases the target must be a member of the clan named in the message, so an
        // administrator has no hold over other clans.
        case CLANOP_LEAVE:
            // Leaving one's clan, or an administrator booting a member.
            bDone = (bSelf ? nActorFlags >= 0 : bAdmin) && FlagsOf(nUser) >= 0 &&
                    m_pAccounts->RemoveClanMember(nClanId, nUser);
            break;
        case CLANOP_MAKE_ADMIN:
            // The bit is added to the target's present flags; a target who is already an
            // administrator simply keeps it.
            bDone = bAdmin && FlagsOf(nUser) >= 0 &&
                    m_pAccounts->SetClanMemberFlags(nClanId, nUser, uint32_t(FlagsOf(nUser)) | kClanAdmin);
            break;
        case CLANOP_GIVE_UP_ADMIN: {
            // After making another one administrator: only while another one is left.
            const bool bAnother = std::any_of(clan.members.begin(), clan.members.end(), [&](const auto& m) {
                return m.nUserId != nActor && (m.dwFlags & kClanAdmin);
            });
            // Without bAnother the clan could be left with members but no administrator, the state
            // RemoveClanMember repairs when someone leaves.
            bDone = bSelf && bAdmin && bAnother &&
                    m_pAccounts->SetClanMemberFlags(nClanId, nActor, uint32_t(nActorFlags) & ~kClanAdmin);
            break;
        }
        default: break;
        }
        // Unknown operations, refused ones and failed database changes all arrive here with bDone
        // false. A success is logged, and no reply is sent from here.
        if (!bDone) return Drop(from, p, cb, "the clan operation is not allowed");
        Log("clan %d: operation %u on user %d by user %d", int(nClanId), unsigned(dwOperation), int(nUser),
            int(nActor));
        break;
    }
    default: break;
    }
}
