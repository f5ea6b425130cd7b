// The stand-in lobby server's accounts, in one SQLite file: users (name, salt, PBKDF2-SHA256 of
// the password, user id, flags, rank, country, values A and B), clans, clan members, the ladder
// and the results of lobby games. No password is kept or written anywhere in the clear.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct sqlite3;

// Flags of a user.
constexpr uint32_t kLobbyUserLocked = 0x1;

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
    bool AddUser(const std::string& name, const std::string& password, std::string* pError);
    bool SetUserFlags(const std::string& name, uint32_t dwFlags);
    // The log-on of a user: its id when accepted.
    LogonCheck CheckLogon(const std::string& name, const std::string& password, int32_t* pnUserId);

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
