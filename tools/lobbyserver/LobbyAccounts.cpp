/*
 * Keeps users, ladder places and game results in one SQLite file, reached through the single
 * connection m_pDb. Open comes first: it creates the file and tables where needed, and without it
 * the methods for users, ladders and results return their failure value or do nothing. A password
 * passes through HashLobbyPassword both when AddUser stores it and when CheckLogon tests it, with
 * the salt and round count kept in the user's row. The other methods each prepare one statement,
 * bind their values, step it and copy out what they read.
 */
#include "LobbyAccounts.h"
#include "LobbyStatement.h"

#include <nettle/pbkdf2.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <sys/stat.h>

namespace {

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes on
// from what is done. After false the string is only partly filled and must not be used.
bool RandomBytes(std::string* pOut, size_t cb)
{
    pOut->assign(cb, '\0');
    size_t done = 0;
    while (done < cb) {
        const ssize_t n = getrandom(pOut->data() + done, cb - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Copies the column, because SQLite's pointer is valid only until the statement is stepped or
// finalized. An empty blob comes back from SQLite as a null pointer, hence the test before the
// string is built.
std::string BlobColumn(sqlite3_stmt* pStatement, int nColumn)
{
    const void* p = sqlite3_column_blob(pStatement, nColumn);
    const int cb = sqlite3_column_bytes(pStatement, nColumn);
    return p && cb > 0 ? std::string(static_cast<const char*>(p), size_t(cb)) : std::string();
}

// Run at each Open. The foreign_keys setting belongs to the connection and not to the file, so it
// has to be given every time. IF NOT EXISTS leaves a present table as it is: a column added here
// does not reach an existing file. AUTOINCREMENT keeps the id of a deleted clan from being given
// again. The results table has no reference to users, so a result can be stored whatever its user
// id.
constexpr const char* kSchema =
    "PRAGMA foreign_keys = ON;"
    "CREATE TABLE IF NOT EXISTS users ("
    " user_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE,"
    " salt BLOB NOT NULL,"
    " hash BLOB NOT NULL,"
    " rounds INTEGER NOT NULL,"
    " flags INTEGER NOT NULL DEFAULT 0,"
    " rank INTEGER NOT NULL DEFAULT 0,"
    " country INTEGER NOT NULL DEFAULT 0,"
    " value_a INTEGER NOT NULL DEFAULT 0,"
    " value_b INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS clans ("
    " clan_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE,"
    " flags INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS members ("
    " clan_id INTEGER NOT NULL REFERENCES clans(clan_id),"
    " user_id INTEGER NOT NULL REFERENCES users(user_id),"
    " flags INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (clan_id, user_id));"
    "CREATE TABLE IF NOT EXISTS ladder ("
    " user_id INTEGER NOT NULL REFERENCES users(user_id),"
    " item_id INTEGER NOT NULL DEFAULT 0,"
    " points INTEGER NOT NULL DEFAULT 0,"
    " games INTEGER NOT NULL DEFAULT 0,"
    " wins INTEGER NOT NULL DEFAULT 0,"
    " PRIMARY KEY (user_id, item_id));"
    "CREATE TABLE IF NOT EXISTS results ("
    " result_id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " game_id INTEGER NOT NULL,"
    " user_id INTEGER,"
    " received INTEGER NOT NULL,"
    " record BLOB NOT NULL);";

} // namespace

// The same password, salt and rounds must give the same bytes again, or stored digests stop
// matching. nRounds must be above 0; AddUser and CheckLogon put kPasswordRounds in place of a 0
// before they call.
std::string HashLobbyPassword(const std::string& password, const std::string& salt, unsigned nRounds)
{
    std::string digest(kPasswordDigestBytes, '\0');
    pbkdf2_hmac_sha256(password.size(), reinterpret_cast<const uint8_t*>(password.data()), nRounds, salt.size(),
                       reinterpret_cast<const uint8_t*>(salt.data()), digest.size(),
                       reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}

CLobbyAccounts::~CLobbyAccounts() { Close(); }

// Can be called repeatedly, as the null handle marks the closed state. SQLite refuses to close a
// connection with statements not yet finalized, so none may outlive this call.
void CLobbyAccounts::Close()
{
    if (m_pDb) sqlite3_close(m_pDb);
    m_pDb = nullptr;
}

// Runs one or more statements separated by semicolons and stops at the first that fails. The
// message is allocated by SQLite, so it is copied and then given back with sqlite3_free, which
// accepts null.
bool CLobbyAccounts::Exec(const char* pszSql, std::string* pError)
{
    char* pszMessage = nullptr;
    if (sqlite3_exec(m_pDb, pszSql, nullptr, nullptr, &pszMessage) == SQLITE_OK) return true;
    if (pError) *pError = pszMessage ? pszMessage : "the database refused a change";
    sqlite3_free(pszMessage);
    return false;
}

bool CLobbyAccounts::Open(const std::string& path, std::string* pError)
{
    Close();
    // The file holds the password digests: the owner's alone.
    const mode_t old = umask(077);
    // The mask matters only when this call creates the file; an existing one keeps its mode. It
    // holds for the whole process, so it is put back straight after, before the result is looked
    // at.
    const int rc = sqlite3_open_v2(path.c_str(), &m_pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    umask(old);
    if (rc != SQLITE_OK) {
        // SQLite hands out a handle even when opening fails, except when memory runs out. The
        // message is read from it before Close releases it.
        if (pError) *pError = "cannot open the database \"" + path + "\": " + (m_pDb ? sqlite3_errmsg(m_pDb) : "no memory");
        Close();
        return false;
    }
    // A statement that meets another connection's lock retries for up to 2000 milliseconds before
    // it fails as busy.
    sqlite3_busy_timeout(m_pDb, 2000);
    if (!Exec(kSchema, pError)) {
        Close();
        return false;
    }
    return true;
}

bool CLobbyAccounts::AddUser(const std::string& name, const std::string& password, std::string* pError,
                             unsigned nRounds)
{
    if (!m_pDb) return false;
    // A zero byte is refused because GetLadder and DumpResults read names back as C strings, which
    // would end there.
    if (name.empty() || name.size() >= 64 || name.find('\0') != std::string::npos) {
        if (pError) *pError = "a user name has 1 to 63 characters";
        return false;
    }
    if (password.empty() || password.size() >= 64) {
        if (pError) *pError = "a password has 1 to 63 characters";
        return false;
    }
    std::string salt;
    if (!RandomBytes(&salt, kPasswordSaltBytes)) {
        if (pError) *pError = "no random bytes for the salt";
        return false;
    }
    if (nRounds == 0) nRounds = kPasswordRounds;
    const std::string digest = HashLobbyPassword(password, salt, nRounds);
    // The round count is stored with the user, so a later change of kPasswordRounds leaves
    // existing passwords valid. Parameters are numbered from 1, result columns from 0.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    CLobbyStatement insert(m_pDb, "INSERT INTO users (name, salt, hash, rounds, flags) VALUES (?, ?, ?, ?, ?)");
    if (!insert) return false;
    sqlite3_bind_text(insert.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert.get(), 2, salt.data(), int(salt.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert.get(), 3, digest.data(), int(digest.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(insert.get(), 4, int(nRounds));
    sqlite3_bind_int64(insert.get(), 5, kLobbyUserNewRights);
    // A taken name is found here, by the UNIQUE rule of the table, and not by a query beforehand.
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        if (pError) *pError = "the user \"" + name + "\" cannot be added: " + sqlite3_errmsg(m_pDb);
        return false;
    }
    return true;
}

// Replaces the whole flag word. To lock a new user and keep his rights, pass 0x62 | 0x1 = 0x63;
// 0x1 alone would take the rights away.
bool CLobbyAccounts::SetUserFlags(const std::string& name, uint32_t dwFlags)
{
    if (!m_pDb) return false;
    CLobbyStatement update(m_pDb, "UPDATE users SET flags = ? WHERE name = ?");
    if (!update) return false;
    sqlite3_bind_int64(update.get(), 1, dwFlags);
    sqlite3_bind_text(update.get(), 2, name.data(), int(name.size()), SQLITE_TRANSIENT);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the count of changed rows is
    // what reveals an unknown name.
    return sqlite3_step(update.get()) == SQLITE_DONE && sqlite3_changes(m_pDb) == 1;
}

// Looks up the row by its unique name, hashes the given password with that row's salt and rounds,
// and compares digests. The id is written only for Accepted.
LogonCheck CLobbyAccounts::CheckLogon(const std::string& name, const std::string& password, int32_t* pnUserId)
{
    if (!m_pDb) return LogonCheck::UnknownUser;
    CLobbyStatement select(m_pDb, "SELECT user_id, salt, hash, rounds, flags FROM users WHERE name = ?");
    if (!select) return LogonCheck::UnknownUser;
    sqlite3_bind_text(select.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select.get()) != SQLITE_ROW) return LogonCheck::UnknownUser;
    const int32_t nUserId = int32_t(sqlite3_column_int(select.get(), 0));
    const std::string salt = BlobColumn(select.get(), 1);
    const std::string stored = BlobColumn(select.get(), 2);
    const unsigned nRounds = unsigned(sqlite3_column_int(select.get(), 3));
    const uint32_t dwFlags = uint32_t(sqlite3_column_int64(select.get(), 4));
    const std::string digest = HashLobbyPassword(password, salt, nRounds ? nRounds : kPasswordRounds);
    // Compared in constant time.
    uint8_t diff = stored.size() == digest.size() ? 0 : 1;
    // Differences are gathered and not acted on inside the loop. A stored digest of 20 bytes
    // starts with diff at 1, so it fails even if those 20 bytes agree.
    for (size_t i = 0; i < digest.size() && i < stored.size(); ++i) diff |= uint8_t(stored[i] ^ digest[i]);
    if (diff) return LogonCheck::WrongPassword;
    // Tested after the password, so the lock is reported only to someone who gave the right one.
    if (dwFlags & kLobbyUserLocked) return LogonCheck::Locked;
    if (pnUserId) *pnUserId = nUserId;
    return LogonCheck::Accepted;
}

// The record is stored as raw bytes; its layout matters only to DumpResults.
bool CLobbyAccounts::AddResult(int32_t nGameId, int32_t nUserId, const std::vector<uint8_t>& record, std::string* pError)
{
    if (!m_pDb) return false;
    CLobbyStatement insert(m_pDb, "INSERT INTO results (game_id, user_id, received, record) VALUES (?, ?, ?, ?)");
    if (!insert) return false;
    sqlite3_bind_int(insert.get(), 1, nGameId);
    sqlite3_bind_int(insert.get(), 2, nUserId);
    sqlite3_bind_int64(insert.get(), 3, sqlite3_int64(std::time(nullptr)));
    sqlite3_bind_blob(insert.get(), 4, record.data(), int(record.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) {
        if (pError) *pError = std::string("the result cannot be stored: ") + sqlite3_errmsg(m_pDb);
        return false;
    }
    return true;
}

void CLobbyAccounts::DumpResults(std::FILE* pOut)
{
    if (!m_pDb) return;
    // The LEFT JOIN keeps results whose user id has no account; they are printed with an empty
    // name.
    CLobbyStatement select(m_pDb, "SELECT r.result_id, r.game_id, COALESCE(u.name, ''), r.record FROM results r "
                             "LEFT JOIN users u ON u.user_id = r.user_id ORDER BY r.result_id");
    if (!select) return;
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        const char* pszName = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
        const std::string record = BlobColumn(select.get(), 3);
        // Reads a little-endian 32-bit word; bytes beyond the record's end count as zero.
        auto word = [&record](size_t at) {
            uint32_t n = 0;
            for (size_t i = 0; i < 4 && at + i < record.size(); ++i) n |= uint32_t(uint8_t(record[at + i])) << (8 * i);
            return int32_t(n);
        };
        // Entries of 48 bytes follow the first 100 bytes. A record of 196 bytes has (196 - 100) /
        // 48 = 2 entries, with ids at 100 and 148 and scores at 104 and 152. A shorter record has
        // none, and the size test keeps the unsigned subtraction from wrapping.
        const size_t nEntries = record.size() >= 100 ? (record.size() - 100) / 48 : 0;
        std::fprintf(pOut, "result %lld game %d user \"%s\" entries %u", sqlite3_column_int64(select.get(), 0),
                     sqlite3_column_int(select.get(), 1), pszName ? pszName : "", unsigned(nEntries));
        for (size_t i = 0; i < nEntries; ++i)
            std::fprintf(pOut, " [id %d score %d]", word(100 + 48 * i), word(104 + 48 * i));
        std::fprintf(pOut, "\n");
    }
}

bool CLobbyAccounts::GetUser(const std::string& name, LobbyAccountRecord* pRecord)
{
    if (!m_pDb) return false;
    CLobbyStatement select(m_pDb, "SELECT user_id, flags, rank, country, value_a, value_b FROM users WHERE name = ?");
    if (!select) return false;
    sqlite3_bind_text(select.get(), 1, name.data(), int(name.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(select.get()) != SQLITE_ROW) return false;
    pRecord->nUserId = int32_t(sqlite3_column_int(select.get(), 0));
    // The lock stays inside the server: stored flags of 0x63 are handed out as 0x62.
    pRecord->dwFlags = uint32_t(sqlite3_column_int64(select.get(), 1)) & ~kLobbyUserLocked;
    pRecord->nRank = int32_t(sqlite3_column_int(select.get(), 2));
    pRecord->nCountry = int32_t(sqlite3_column_int(select.get(), 3));
    pRecord->nValueA = int32_t(sqlite3_column_int(select.get(), 4));
    pRecord->nValueB = int32_t(sqlite3_column_int(select.get(), 5));
    return true;
}

// An empty list can mean an empty ladder, a closed database or a failed statement. With equal
// points, 5 games rank before 8, and the name settles what is still equal.
std::vector<CLobbyAccounts::LadderRow> CLobbyAccounts::GetLadder(uint32_t dwItemId)
{
    std::vector<LadderRow> rows;
    if (!m_pDb) return rows;
    CLobbyStatement select(m_pDb, "SELECT u.user_id, u.name, l.points, l.games FROM ladder l JOIN users u"
                             " ON u.user_id = l.user_id WHERE l.item_id = ? ORDER BY l.points DESC, l.games, u.name");
    if (!select) return rows;
    sqlite3_bind_int64(select.get(), 1, dwItemId);
    while (sqlite3_step(select.get()) == SQLITE_ROW) {
        LadderRow row;
        row.nUserId = int32_t(sqlite3_column_int(select.get(), 0));
        const unsigned char* pszName = sqlite3_column_text(select.get(), 1);
        row.name = pszName ? reinterpret_cast<const char*>(pszName) : "";
        row.nPoints = int32_t(sqlite3_column_int(select.get(), 2));
        row.nGames = int32_t(sqlite3_column_int(select.get(), 3));
        rows.push_back(row);
    }
    return rows;
}

bool CLobbyAccounts::SetLadder(const std::string& name, uint32_t dwItemId, int32_t nPoints, int32_t nGames)
{
    if (!m_pDb) return false;
    // The SELECT turns the name into the user id. An unknown name gives no row to insert, so the
    // change count is 0 and the result false. For an existing place only points and games are
    // replaced; wins keeps its value.
    CLobbyStatement upsert(m_pDb, "INSERT INTO ladder (user_id, item_id, points, games) SELECT user_id, ?, ?, ? FROM users"
                             " WHERE name = ? ON CONFLICT (user_id, item_id) DO UPDATE SET points = excluded.points,"
                             " games = excluded.games");
    if (!upsert) return false;
    sqlite3_bind_int64(upsert.get(), 1, dwItemId);
    sqlite3_bind_int(upsert.get(), 2, nPoints);
    sqlite3_bind_int(upsert.get(), 3, nGames);
    sqlite3_bind_text(upsert.get(), 4, name.data(), int(name.size()), SQLITE_TRANSIENT);
    return sqlite3_step(upsert.get()) == SQLITE_DONE && sqlite3_changes(m_pDb) == 1;
}
