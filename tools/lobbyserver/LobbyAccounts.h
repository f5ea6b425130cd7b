// The stand-in lobby server's accounts, in one SQLite file: users (name, salt, PBKDF2-SHA256 of
// the password, user id, flags, rank, country, values A and B), clans, clan members, the ladder
// and the results of lobby games. No password is kept or written anywhere in the clear.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct sqlite3;

// Flags of a user: the lock is the server's own; the others travel in the user's record
// (0x2 may create rooms and tournaments, 0x20 games, 0x40 may play), which a new user has.
constexpr uint32_t kLobbyUserLocked = 0x1;
constexpr uint32_t kLobbyUserNewRights = 0x2 | 0x20 | 0x40;

// What the lobby shows of a user.
struct LobbyAccountRecord {
    int32_t nUserId = 0;
    uint32_t dwFlags = 0; // without the lock
    int32_t nRank = 0;
    int32_t nCountry = 0;
    int32_t nValueA = 0;
    int32_t nValueB = 0;
};

// PBKDF2-SHA256 rounds of a new password, and the salt and digest sizes.
constexpr unsigned kPasswordRounds = 100000;
constexpr size_t kPasswordSaltBytes = 16;
constexpr size_t kPasswordDigestBytes = 32;

enum class LogonCheck { Accepted, UnknownUser, WrongPassword, Locked };

class CLobbyAccounts {
public:
    CLobbyAccounts() = default;
    ~CLobbyAccounts();
    CLobbyAccounts(const CLobbyAccounts&) = delete;
    CLobbyAccounts& operator=(const CLobbyAccounts&) = delete;

    // Opens (and makes when new) the database file with its tables; false with a message.
    bool Open(const std::string& path, std::string* pError);
    void Close();

    // A new user with the password; false with a message when the name is taken or not
    // acceptable (empty, 64 characters or more) or the password is empty.
    bool AddUser(const std::string& name, const std::string& password, std::string* pError,
                 unsigned nRounds = kPasswordRounds);
    bool SetUserFlags(const std::string& name, uint32_t dwFlags);
    // The log-on of a user: its id when accepted.
    LogonCheck CheckLogon(const std::string& name, const std::string& password, int32_t* pnUserId);
    // The record of a user; false when there is none.
    bool GetUser(const std::string& name, LobbyAccountRecord* pRecord);

    // A ladder (item 0 the world's, else a tournament's), best first: points, then fewer games.
    struct LadderRow {
        int32_t nUserId = 0;
        std::string name;
        int32_t nPoints = 0;
        int32_t nGames = 0;
    };
    std::vector<LadderRow> GetLadder(uint32_t dwItemId);
    // Sets a user's place in a ladder (the results keep it; tools and tests set it).
    bool SetLadder(const std::string& name, uint32_t dwItemId, int32_t nPoints, int32_t nGames);

    // Clans (LobbyClans.cpp). A clan's flags: 0x1 open; a member's: 0x2 administrator.
    struct ClanMember {
        int32_t nUserId = 0;
        uint32_t dwFlags = 0;
        std::string name;
    };
    struct Clan {
        int32_t nClanId = 0;
        uint32_t dwFlags = 0;
        std::string name;
        std::vector<ClanMember> members; // by user id
    };
    std::vector<Clan> ListClans(); // ids and names, by id
    // The clan of a user, -1 for none.
    int32_t ClanOf(int32_t nUserId);
    bool GetClan(int32_t nClanId, Clan* pClan);
    // A new clan (open) with its founder as administrator; its id, or 0 with a message.
    int32_t CreateClan(const std::string& name, int32_t nFounder, std::string* pError);
    // Adds a member (flags 0), removes one (an empty clan goes, a clan left without an
    // administrator gets its first member as one), sets flags.
    bool AddClanMember(int32_t nClanId, int32_t nUserId);
    bool RemoveClanMember(int32_t nClanId, int32_t nUserId);
    bool SetClanFlags(int32_t nClanId, uint32_t dwFlags);
    bool SetClanMemberFlags(int32_t nClanId, int32_t nUserId, uint32_t dwFlags);

    // A lobby game's results as a player sent them: the game id, the sender's user id and the
    // record (checked by the caller); false with a message when the database refuses it.
    bool AddResult(int32_t nGameId, int32_t nUserId, const std::vector<uint8_t>& record, std::string* pError);
    // Each stored result as one line: its number, game, user name, and each entry's lobby id
    // and score, in the order received.
    void DumpResults(std::FILE* pOut);

private:
    bool Exec(const char* pszSql, std::string* pError);
    sqlite3* m_pDb = nullptr;
};

// PBKDF2-SHA256 of a password and salt (the digest's bytes).
std::string HashLobbyPassword(const std::string& password, const std::string& salt, unsigned nRounds);
