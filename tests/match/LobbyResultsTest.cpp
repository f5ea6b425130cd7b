// The lobby results: the record of message 3052, "lobbyres.dat" that keeps it while the lobby
// cannot be reached, and the refusal of damaged files.
#include "match/LobbyResults.h"
#include "lobby/LobbySeams.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The lobby connection of a test: connected or not, its user and what it was sent.
struct LobbyState : CLobbyConnection {
    // Off by default, so a test that never sets it sees every send refused.
    bool bConnected = false;
    std::string strUser = "Mira";
    std::vector<std::vector<uint8_t>> sent;
    // Copies the bytes, so a test can compare them after the caller's buffer is gone. A refusal
    // leaves no trace in sent, which therefore lists accepted records only.
    bool SendToLobby(const uint8_t* p, size_t cb) override
    {
        if (!bConnected) return false;
        sent.emplace_back(p, p + cb);
        return true;
    }
    // The pointer is into strUser, so it holds only until a test assigns another name.
    const char* UserName() override { return strUser.c_str(); }
    int32_t GameId() override { return 0; }
    bool GetPlayerData(int32_t, int32_t*) override { return false; }
};

// Gives each test an empty game and user folder and a lobby that starts unconnected. The tests
// drive the code through m_Lobby and look at two results: what sent holds and what lies in the
// data folder.
class LobbyResultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_folder = fs::temp_directory_path() / ("kvlobbyres-" + std::to_string(::getpid()));
        fs::create_directories(m_folder / "game" / "data");
        fs::create_directories(m_folder / "user");
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
        SetLobbyConnection(&m_Lobby);
    }
    void TearDown() override
    {
        // m_Lobby is a member of the fixture and dies with it, so the pointer set in SetUp must be
        // withdrawn first.
        SetLobbyConnection(nullptr);
        // With an error code remove_all does not throw, so a failed cleanup does not fail the
        // test.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    fs::path File() const { return m_folder / "game" / "data" / "lobbyres.dat"; }
    // A file that does not exist reads as an empty vector.
    std::vector<uint8_t> ReadFile() const
    {
        std::ifstream in(File(), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    // Every entry gets its own values, so a mixed-up index shows: entry 2 has id 102, score 20,
    // pools 2.0 and points 2.5.
    static std::vector<uint8_t> Record(int nEntries)
    {
        LobbyResultHead head;
        head.nVersion = 1234;
        head.nLobbyGame = 88;
        head.nLocalLobbyId = 7;
        std::vector<LobbyResultEntry> entries(static_cast<size_t>(nEntries));
        for (int i = 0; i < nEntries; ++i) {
            entries[size_t(i)].nLobbyId = 100 + i;
            entries[size_t(i)].nScore = 10 * i;
            entries[size_t(i)].detail.afPools[0] = float(i);
            entries[size_t(i)].detail.afPoints[0] = float(i) + 0.5f;
        }
        return BuildLobbyResultRecord(head, entries);
    }

    fs::path m_folder;
    LobbyState m_Lobby;
};

// Copies the four bytes out, so the offset needs no alignment. The caller must keep at + 4 within
// the vector.
int32_t At(const std::vector<uint8_t>& v, size_t at)
{
    int32_t n;
    std::memcpy(&n, v.data() + at, 4);
    return n;
}

TEST_F(LobbyResultsTest, TheRecordsLayout)
{
    const std::vector<uint8_t> r = Record(3);
    // A head of 100 bytes and 48 for each entry, 244 here. It is an ASSERT because the reads below
    // would run past a shorter record.
    ASSERT_EQ(100u + 3 * 48, r.size());
    EXPECT_EQ(3052, At(r, 0));
    EXPECT_EQ(-1, At(r, 12));
    EXPECT_EQ(1234, At(r, 44));
    EXPECT_EQ(88, At(r, 48));
    EXPECT_EQ(7, At(r, 52));
    float f;
    // Byte 56 lies in the head, ahead of the entries. The three entries have pools 0, 1 and 2, and
    // the last one's value is found there.
    std::memcpy(&f, r.data() + 56, 4);
    EXPECT_EQ(2.0f, f) << "the pools of the last entry";
    EXPECT_EQ(3, At(r, 96));
    // Entry 2 starts at 100 + 2 * 48 = 196: its id there, its score at 200, its points from 204.
    EXPECT_EQ(102, At(r, 100 + 2 * 48));
    EXPECT_EQ(20, At(r, 104 + 2 * 48));
    std::memcpy(&f, r.data() + 108 + 2 * 48, 4);
    EXPECT_EQ(2.5f, f) << "the points of the entry";
    // No more than eight entries are taken.
    EXPECT_EQ(100u + 8 * 48, Record(9).size());
}

TEST_F(LobbyResultsTest, WithoutTheLobbyTheRecordWaitsInTheFileAndGoesLater)
{
    const std::vector<uint8_t> record = Record(2);
    // The refused send is what writes the file; the false result says the record has not gone out.
    EXPECT_FALSE(SendLobbyScores(record));
    std::string user;
    std::vector<uint8_t> kept;
    const std::vector<uint8_t> file = ReadFile();
    ASSERT_TRUE(ParseLobbyResultsFile(file.data(), file.size(), &user, &kept, nullptr));
    EXPECT_EQ("Mira", user);
    EXPECT_EQ(record, kept);

    // Still no lobby: the file stays.
    ResendSavedLobbyScores();
    EXPECT_TRUE(fs::exists(File()));
    // Another user's results are left alone.
    m_Lobby.bConnected = true;
    // The lobby would accept a record now, so an empty sent shows that the name alone held it
    // back.
    m_Lobby.strUser = "Other";
    ResendSavedLobbyScores();
    EXPECT_TRUE(m_Lobby.sent.empty());
    EXPECT_TRUE(fs::exists(File()));
    // The user's own (the name compared without case) go and the file is deleted, even a
    // read-only one.
    m_Lobby.strUser = "MIRA";
    fs::permissions(File(), fs::perms::owner_read, fs::perm_options::replace);
    ResendSavedLobbyScores();
    ASSERT_EQ(1u, m_Lobby.sent.size());
    EXPECT_EQ(record, m_Lobby.sent[0]);
    EXPECT_FALSE(fs::exists(File()));
    // No file is no error.
    ResendSavedLobbyScores();
    // Still one: the record is not sent a second time once its file is gone.
    EXPECT_EQ(1u, m_Lobby.sent.size());
}

TEST_F(LobbyResultsTest, DamagedFilesAreRefusedAndPutAside)
{
    const std::vector<uint8_t> good = FormatLobbyResultsFile("Mira", Record(1));
    ASSERT_TRUE(ParseLobbyResultsFile(good.data(), good.size(), nullptr, nullptr, nullptr));
    // Patches a fresh copy of the good file, so each case differs from a valid one in a single
    // number.
    auto with32 = [&good](size_t at, int32_t n) {
        std::vector<uint8_t> v = good;
        std::memcpy(v.data() + at, &n, 4);
        return v;
    };
    // The file is a 4-byte name length that counts the closing zero, the name, a 4-byte record
    // size and the record. For "Mira" the size stands at 9 and the record at 13; with one entry
    // the file is 13 + 148 = 161 bytes.
    const size_t kSize = 4 + 5;         // the record size's place after "Mira\0"
    const size_t kRecord = kSize + 4;   // the record
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"cut inside the name length", {5, 0}},
        {"a name length of 0", with32(0, 0)},
        {"a negative name length", with32(0, -5)},
        {"a huge name length", with32(0, 0x7FFFFFFF)},
        {"the name runs past its zero", with32(0, 4)},
        {"a zero inside the name", [&] { auto v = good; v[5] = 0; return v; }()},
        {"a negative record size", with32(kSize, -1)},
        {"a record size past the end", with32(kSize, 100 + 48 + 1)},
        {"bytes after the record", [&] { auto v = good; v.push_back(0); return v; }()},
        {"cut inside the record", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"not a 3052 record", with32(kRecord, 3051)},
        {"nine entries", with32(kRecord + 96, 9)},
        {"an entry count the size does not hold", with32(kRecord + 96, 2)},
        {"a negative entry count", with32(kRecord + 96, -1)},
    };
    for (const Case& c : cases) {
        // The outputs start with recognisable values, because a refused file must leave both
        // untouched, even when the name was readable and only the record is bad.
        std::string user = "unchanged", error;
        std::vector<uint8_t> record{1};
        EXPECT_FALSE(ParseLobbyResultsFile(c.bytes.data(), c.bytes.size(), &user, &record, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ("unchanged", user) << c.what;
        EXPECT_EQ(std::vector<uint8_t>{1}, record) << c.what;
    }
    // A damaged file in the data folder is neither sent nor deleted: it is put aside whole, where
    // the next results kept for later do not replace it.
    m_Lobby.bConnected = true;
    // Case 12 is "nine entries", counted from 0; a case inserted before it shifts this index.
    const std::vector<uint8_t>& damaged = cases[12].bytes;
    // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
    // before the resend reads them.
    std::ofstream(File(), std::ios::binary).write(reinterpret_cast<const char*>(damaged.data()),
                                                  std::streamsize(damaged.size()));
    ResendSavedLobbyScores();
    EXPECT_TRUE(m_Lobby.sent.empty());
    EXPECT_FALSE(fs::exists(File()));
    const fs::path aside = File().string() + ".damaged";
    // Reads the file anew at each call, since its content is checked at three points.
    auto asideBytes = [&aside] {
        std::ifstream in(aside, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(damaged, asideBytes());
    m_Lobby.bConnected = false;
    // With the lobby away again this writes a new results file under the usual name, next to the
    // one put aside.
    EXPECT_FALSE(SendLobbyScores(Record(1)));
    EXPECT_TRUE(fs::exists(File()));
    EXPECT_EQ(damaged, asideBytes());
    // A file too large to be results is put aside as well.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    m_Lobby.bConnected = true;
    ResendSavedLobbyScores();
    EXPECT_TRUE(m_Lobby.sent.empty());
    EXPECT_FALSE(fs::exists(File()));
    // The name for files put aside is fixed, so this one has taken the place of the 161 bytes kept
    // before.
    EXPECT_EQ(4096u, asideBytes().size());
}

TEST_F(LobbyResultsTest, AnOverlongUserNameIsCutToWhatTheReaderTakes)
{
    const std::string name(1000, 'n');
    // A record without entries is valid too: the head alone, with a count of 0.
    const std::vector<uint8_t> file = FormatLobbyResultsFile(name, Record(0));
    std::string user;
    ASSERT_TRUE(ParseLobbyResultsFile(file.data(), file.size(), &user, nullptr, nullptr));
    // The limit counts the closing zero, which leaves one character less for the name itself.
    EXPECT_EQ(name.substr(0, kMaxLobbyNameLength - 1), user);
}

} // namespace
