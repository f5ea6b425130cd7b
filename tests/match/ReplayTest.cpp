#include "RecordBytes.h"
#include "../support/FileContents.h"
#include "match/Eliminations.h"
#include "match/GameMessage.h"
#include "match/GameSetup.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Replay.h"
#include "shell/Shell.h"
#include "gui/DDWindow.h"
#include "gui/MessageBox.h"
#include "gui/ScreenMessage.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads a little-endian word byte by byte, so the result depends neither on alignment nor on the
// host's byte order. There is no bounds check: pos + 3 must lie inside the vector. The shifts are
// done unsigned, because a set top bit would not fit a signed int.
int32_t GetI32(const std::vector<uint8_t>& in, size_t pos)
{
    return int32_t(uint32_t(in[pos]) | uint32_t(in[pos + 1]) << 8 | uint32_t(in[pos + 2]) << 16 |
                   uint32_t(in[pos + 3]) << 24);
}

// One record to be put in a test file. nSize counts the 12 header bytes that start at the type
// word but not the slice number in front of them, so a record takes 4 + nSize bytes in the file
// and nSize must be at least 12.
struct Record {
    int32_t nSlice;
    int32_t nType;
    int32_t nSize;
    float fValue = 0.0f;   // the first body word (a camera record's flags are 1: the pitch follows)
};
// One note to be put in a test file. The text is stored with its length, which leaves out the
// closing zero, followed by that zero.
struct Note {
    int32_t nSlice;
    int32_t nKind;
    std::string text;
};

// A replay file as the game writes it.
std::vector<uint8_t> MakeReplay(const std::vector<Record>& records, const std::vector<Note>& notes, int32_t nSlices,
                                int32_t nPlayer, int32_t bNetwork = 0)
{
    std::vector<uint8_t> out(kGameSetupSize);
    CGameSetup setup;
    setup.m_nHumans = 1;
    setup.Write(out.data());
    PutI32(out, 2);          // division
    PutI32(out, bNetwork);
    PutI32(out, 77);         // start seed
    out.push_back(0);        // practice
    PutI32(out, 4242);       // GameRand's seed
    for (const Record& r : records) {
        PutI32(out, r.nSlice);
        // The size is counted from here, after the slice number. The resize below therefore fills
        // up what the three header words leave: a size of 20 adds 8 zero bytes, a size of 12 adds
        // none.
        const size_t at = out.size();
        PutI32(out, r.nType);
        PutI32(out, r.nSize);
        PutI32(out, 0);
        out.resize(at + size_t(r.nSize), 0);
        // Only a record with room for two body words gets the flags at byte 12 and the value at
        // byte 16. Playback tests read the value back from that same offset 16.
        if (r.nSize >= 20) {
            const uint32_t flags = 1;
            std::memcpy(out.data() + at + 12, &flags, 4);
            std::memcpy(out.data() + at + 16, &r.fValue, 4);
        }
    }
    // The notes begin where the records end. There is no record count in the file, so this offset
    // in the trailer is what marks the end of the records.
    const int32_t nOffset = int32_t(out.size());
    PutI32(out, int32_t(notes.size()));
    for (const Note& n : notes) {
        PutI32(out, n.nSlice);
        PutI32(out, n.nKind);
        PutI32(out, int32_t(n.text.size()));
        out.insert(out.end(), n.text.begin(), n.text.end());
        out.push_back(0);
    }
    // The trailer is three words: notes offset, slice count, local player. Tests find the offset
    // 12 bytes before the end of the file and patch the other two at +4 and +8 from it.
    PutI32(out, nOffset);
    PutI32(out, nSlices);
    PutI32(out, nPlayer);
    return out;
}

// The folder must exist already, since an ofstream creates the file but not its directory.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Kept at file scope so that the static Fresh() can set it back to zero without a fixture object.
int g_nEndDialogs = 0;

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "kvreplayXXXXXX";
        // mkdtemp replaces the X characters in the buffer itself, so pattern holds the real folder
        // name only after this call. The replays folder is not made here; tests that place files
        // in it create it first.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Folder = pattern;
        fs::create_directories(m_Folder / "data");
        fs::create_directories(m_Folder / "user");
        PlatformSetFoldersForTest(m_Folder.string(), (m_Folder / "user").string());
        Fresh();
        SetReplayEndStandIn(&m_EndDialog);
        SetMatchStartStandIn(&m_Start);
        // The match's screen, where the notes' texts show.
        g_pMasterInterface = &m_Screen;
    }
    void TearDown() override
    {
        Fresh();
        g_pMasterInterface = nullptr;
        // A note shown during playback leaves its text window as a child of m_Screen. It is
        // detached before it is deleted, so that the screen does not keep a pointer to a destroyed
        // child.
        if (CDDWindow* pText = m_Screen.FindChild(kScreenMessageId)) {
            m_Screen.RemoveChild(pText);
            delete pText;
        }
        SetReplayEndStandIn(nullptr);
        SetMatchStartStandIn(nullptr);
        std::error_code ec;
        // Gives the owner full rights again so that the removal can work. The error code keeps
        // both calls from throwing, for example when a test never had a replays folder.
        fs::permissions(m_Folder / "data" / "replays", fs::perms::owner_all, ec);
        fs::remove_all(m_Folder, ec);
    }
    // Tests that play several rounds call this at the top of each one, because recording and
    // playback leave their flags changed: after a playback is closed, for example, g_bRecordReplay
    // is 1.
    static void Fresh()
    {
        ResetReplayGlobals();
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        g_bNetworkGame = 0;
        g_bDemoMode = 0;
        g_nAISlice = 0;
        g_nLocalPlayer = 0;
        g_nEndDialogs = 0;
        ResetEliminations();
        std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "Replay");
    }
    fs::path Replays() const { return m_Folder / "data" / "replays"; }

    // Records a small match by the game's road: header and seed through the match start's
    // hooks, two records, a note, then the close.
    void RecordSmallMatch()
    {
        // Both records have no body. Both notes fall in slice 4, so the second one takes the place
        // of the first, and the slice left in g_nAISlice, 6, becomes the slice count in the
        // trailer. The file is still open on return: callers set the save name and then call
        // CloseReplay().
        g_bRecordReplay = 1;
        CGameSetup setup;
        setup.m_nHumans = 1;
        ASSERT_TRUE(WriteReplayHeader(&setup, 1, 0, 5, 0));
        AppendReplaySeed(99);
        CGameMessage message;
        message.Init(87, 12);
        g_nAISlice = 3;
        WriteReplayRecord(g_nAISlice, &message);
        g_nAISlice = 4;
        WriteReplayRecord(g_nAISlice, &message);
        AddReplayMessage(kNoteScreenText, "first");
        AddReplayMessage(kNoteMessageBox, "second");
        g_nAISlice = 6;
    }

    fs::path m_Folder;
    // The end dialog is modal: the test counts it.
    struct EndDialog : CReplayEndStandIn {
        void ShowReplayEnd() override { ++g_nEndDialogs; }
    } m_EndDialog;
    // The display of a match needs a screen the test has none of; a replay's match is an empty
    // world of the arena's size.
    struct EmptyWorld : CMatchStartStandIn {
        bool InitMainGameMode() override { return true; }
        bool LoadLevel(const StartGameMessage* pMessage) override
        {
            LoadEmptyWorld(pMessage);
            return true;
        }
    } m_Start;
    // The match's screen of the test: a plain toolkit window.
    struct CScreen : CDDWindow {
        // Says no to every class name, so a class test on this window never succeeds.
        bool IsKindOf(const char*) const override { return false; }
    } m_Screen;
};

// Two records share slice 0, which is allowed: slice numbers may repeat but not fall. The index
// finds notes by their slice, and a note with an empty text counts as well formed.
TEST_F(ReplayTest, AWellFormedReplayIsIndexed)
{
    const std::vector<uint8_t> bytes =
        MakeReplay({{0, 87, 12}, {0, 68, 20}, {4, 87, 16}}, {{2, kNoteChat, "hi"}, {5, kNoteMessageBox, ""}}, 9, 3);
    ReplayIndex index;
    std::string strWhy;
    ASSERT_TRUE(CheckReplayBytes(bytes.data(), bytes.size(), &index, &strWhy)) << strWhy;
    EXPECT_EQ(index.nRecords, 3u);
    EXPECT_EQ(index.nSlices, 9);
    EXPECT_EQ(index.nLocalPlayer, 3);
    ASSERT_EQ(index.notes.size(), 2u);
    EXPECT_EQ(index.notes.at(2).text, "hi");
    EXPECT_EQ(index.notes.at(5).nKind, kNoteMessageBox);
}

TEST_F(ReplayTest, DamagedReplaysAreRefusedWithAReason)
{
    const std::vector<uint8_t> good = MakeReplay({{0, 87, 12}, {2, 87, 16}}, {{1, kNoteScreenText, "note"}}, 5, 0);
    const size_t cbTrailer = good.size() - kReplayTrailerSize;
    // Note fields as patched below, counted from here: the note count at +0, then the first note's
    // slice at +4, kind at +8, length at +12 and text at +16.
    const size_t cbNotes = size_t(GetI32(good, cbTrailer));
    // The first record takes 4 + 12 bytes, then come the second record's slice and type, which
    // puts its size 24 bytes after the start of the records. Its slice is therefore 8 bytes before
    // this position.
    const size_t cbSecondSize = kReplayRecordsOffset + 4 + 12 + 4 + 4;   // the second record's size field
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
    };
    // Returns a copy of the good file with one little-endian word replaced, so each case differs
    // from a valid replay in a single field.
    auto patched = [&](size_t pos, int32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        return b;
    };
    // Most values sit just past a limit. A record size of 11 is one short of the 12-byte header; a
    // slice of -1 comes after slice 0 and so runs backwards; a length of 3 for "note" puts the
    // letter e where the closing zero has to be.
    const Case cases[] = {
        {"empty", {}},
        {"only a header", std::vector<uint8_t>(good.begin(), good.begin() + kReplayRecordsOffset)},
        {"notes offset past the end", patched(cbTrailer, int32_t(good.size()))},
        {"notes offset inside the trailer", patched(cbTrailer, int32_t(cbTrailer - 2))},
        {"notes offset inside the header", patched(cbTrailer, 100)},
        {"notes offset negative", patched(cbTrailer, -4)},
        {"negative slice count", patched(cbTrailer + 4, -1)},
        {"local player 9", patched(cbTrailer + 8, 9)},
        {"local player -1", patched(cbTrailer + 8, -1)},
        {"huge record", patched(cbSecondSize, 0x40000000)},
        {"record past the notes", patched(cbSecondSize, 40)},
        {"record smaller than a header", patched(cbSecondSize, 11)},
        {"record size negative", patched(cbSecondSize, -12)},
        {"slices out of order", patched(cbSecondSize - 8, -1)},
        {"note count huge", patched(cbNotes, 0x7FFFFFFF)},
        {"note count negative", patched(cbNotes, -1)},
        {"note kind 3", patched(cbNotes + 8, 3)},
        {"note length past the trailer", patched(cbNotes + 12, 5000)},
        {"note length negative", patched(cbNotes + 12, -1)},
        {"note text without its zero", patched(cbNotes + 12, 3)},
        {"damaged set-up", patched(kGameSettingsSize + 4, 99)},
        {"bytes between notes and trailer",
         [&] {
             // The extra byte goes in after the notes, so the notes offset and all records remain
             // right. Only the rule that the notes end exactly at the trailer is broken.
             std::vector<uint8_t> b = good;
             b.insert(b.begin() + ptrdiff_t(cbTrailer), 0);
             return b;
         }()},
    };
    std::string strWhy;
    // The unpatched file has to pass first; otherwise the refusals below would prove nothing about
    // the patched fields.
    ASSERT_TRUE(CheckReplayBytes(good.data(), good.size(), nullptr, &strWhy)) << strWhy;
    for (const Case& c : cases) {
        strWhy.clear();
        EXPECT_FALSE(CheckReplayBytes(c.bytes.data(), c.bytes.size(), nullptr, &strWhy)) << c.pszWhat;
        EXPECT_FALSE(strWhy.empty()) << c.pszWhat;
    }
    // A replay cut anywhere is refused.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(CheckReplayBytes(good.data(), n, nullptr, nullptr)) << "cut at " << n;
}

// Local player 9 makes the file invalid. The refusal leaves g_nLocalPlayer at 2 and the file's
// bytes alone, but recording is switched off, and playback counts as over, so a slice loop would
// have nothing to play.
TEST_F(ReplayTest, ARefusedReplayChangesNothing)
{
    std::vector<uint8_t> bytes = MakeReplay({{0, 87, 12}}, {}, 5, 9);
    WriteFile(m_Folder / "bad.dat", bytes);
    g_nLocalPlayer = 2;
    g_bRecordReplay = 1;
    std::string strWhy;
    EXPECT_FALSE(OpenReplayForPlayback((m_Folder / "bad.dat").string(), &strWhy));
    EXPECT_NE(strWhy.find("local player"), std::string::npos) << strWhy;
    EXPECT_EQ(g_nLocalPlayer, 2);
    EXPECT_EQ(g_bPlayingReplay, 0);
    EXPECT_EQ(g_bRecordReplay, 0);
    EXPECT_TRUE(IsReplayPlaybackOver());
    EXPECT_EQ(ReadFileBytes(m_Folder / "bad.dat"), bytes);
    EXPECT_FALSE(OpenReplayForPlayback((m_Folder / "missing.dat").string(), &strWhy));
}

TEST_F(ReplayTest, RecordingKeepsTheLastNoteOfASliceAndSavesUnderTheSaveName)
{
    RecordSmallMatch();
    std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", "evening");
    CloseReplay();
    EXPECT_FALSE(fs::exists(Replays() / "replay.dat"));
    const std::vector<uint8_t> bytes = ReadFileBytes(Replays() / "evening.dat");
    ReplayIndex index;
    std::string strWhy;
    ASSERT_TRUE(CheckReplayBytes(bytes.data(), bytes.size(), &index, &strWhy)) << strWhy;
    EXPECT_EQ(index.nRecords, 2u);
    EXPECT_EQ(index.nSlices, 6);
    EXPECT_EQ(GetI32(bytes, kReplaySeedOffset), 99);
    ASSERT_EQ(index.notes.size(), 1u);
    EXPECT_EQ(index.notes.at(4).nKind, kNoteMessageBox);
    EXPECT_EQ(index.notes.at(4).text, "second");
    // Each of the two records is a slice number and a bare 12-byte header, 16 bytes in all, so the
    // notes start 32 bytes after the first record.
    EXPECT_EQ(index.cbNotesOffset, kReplayRecordsOffset + 2 * 16);
}

// The recording is made as replay.dat and gets its final name at the close. The table covers the
// name that discards it, in either case of letters, an older file that must give way, and names
// with a path in them, which leave the recording under its working name.
TEST_F(ReplayTest, SaveNames)
{
    struct Case {
        const char* pszSaveName;
        const char* pszKept;      // the file holding the recording afterwards, null: none
        bool bReadOnlyTarget;     // an older replay of the save name, made read-only
    };
    const Case cases[] = {
        {"DONTSAVE_REPLAY", nullptr, false},
        {"dontsave_replay", nullptr, false},
        {"older", "older.dat", true},
        {"REPLAY", "replay.dat", false},       // the working name itself: nothing is renamed
        {"../outside", "replay.dat", false},   // not a plain name: the recording stays where it is
        {"sub/inner", "replay.dat", false},
    };
    for (const Case& c : cases) {
        fs::remove_all(Replays());
        fs::create_directories(Replays());
        if (c.bReadOnlyTarget) {
            WriteFile(Replays() / "older.dat", {1, 2, 3});
            fs::permissions(Replays() / "older.dat", fs::perms::owner_read);
        }
        RecordSmallMatch();
        std::snprintf(g_szReplaySaveName, sizeof(g_szReplaySaveName), "%s", c.pszSaveName);
        CloseReplay();
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(Replays())) files.push_back(e.path().filename().string());
        // No kept file means an empty folder: the working file must be gone too, not merely left
        // without its new name.
        if (!c.pszKept) {
            EXPECT_TRUE(files.empty()) << c.pszSaveName;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << c.pszSaveName;
        EXPECT_EQ(files[0], c.pszKept) << c.pszSaveName;
        const std::vector<uint8_t> bytes = ReadFileBytes(Replays() / c.pszKept);
        EXPECT_TRUE(CheckReplayBytes(bytes.data(), bytes.size(), nullptr, nullptr)) << c.pszSaveName;
        // "../outside" joined to the replays folder would end up here, one level higher.
        EXPECT_FALSE(fs::exists(m_Folder / "data" / "outside.dat"));
    }
}

// Notes start in slices 2, 5 and 9. Deleting 5 works once and fails the second time, and the note
// added in slice 7 brings the list back to three: 2, 7 and 9.
TEST_F(ReplayTest, DeletingANoteDuringPlaybackWritesTheShorterList)
{
    const std::vector<Record> records = {{1, 87, 12}, {3, 87, 12}};
    const std::vector<uint8_t> bytes =
        MakeReplay(records, {{2, kNoteScreenText, "a"}, {5, kNoteScreenText, "bb"}, {9, kNoteChat, "c"}}, 12, 1);
    fs::create_directories(Replays());
    WriteFile(Replays() / "notes.dat", bytes);
    std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "notes");
    ASSERT_TRUE(OpenReplayFile(g_szReplayName, false));
    EXPECT_EQ(g_nLocalPlayer, 1);
    EXPECT_EQ(g_nReplaySlices, 12);
    EXPECT_TRUE(DeleteReplayMessage(5));
    EXPECT_FALSE(DeleteReplayMessage(5));
    g_nAISlice = 7;
    AddReplayMessage(kNoteMessageBox, "added");
    CloseReplay();

    const std::vector<uint8_t> after = ReadFileBytes(Replays() / "notes.dat");
    ReplayIndex index;
    std::string strWhy;
    ASSERT_TRUE(CheckReplayBytes(after.data(), after.size(), &index, &strWhy)) << strWhy;
    // The first trailer word of the original file, which is where its records end. Everything
    // before it must come back byte for byte, since only the notes are rewritten.
    const size_t cbRecordsEnd = size_t(GetI32(bytes, bytes.size() - 12));
    EXPECT_EQ(index.cbNotesOffset, cbRecordsEnd);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + ptrdiff_t(cbRecordsEnd), after.begin()));
    // Still 12, although the close came in slice 7: during playback the trailer keeps the recorded
    // length and does not take the current slice.
    EXPECT_EQ(index.nSlices, 12);
    EXPECT_EQ(index.nLocalPlayer, 1);
    ASSERT_EQ(index.notes.size(), 3u);
    EXPECT_EQ(index.notes.count(5), 0u);
    EXPECT_EQ(index.notes.at(7).text, "added");
    EXPECT_FALSE(fs::exists(Replays() / "notes.dat.new"));
}

TEST_F(ReplayTest, PlaybackRunsToTheTrailersSliceCount)
{
    // The records' slices are used one lower in the replay of a network game; the last
    // slices hold no record and still play; a record at or past the count is never read.
    struct Case {
        int32_t bNetwork;
        int32_t nFirstSlice;
    };
    for (const Case c : {Case{0, 2}, Case{1, 1}}) {
        Fresh();
        const std::vector<uint8_t> bytes =
            MakeReplay({{2, 68, 20, 0.5f}, {2, 87, 12}, {4, 68, 20, 0.75f}, {8, 68, 20, 9.0f}},
                       {{3, kNoteScreenText, "three"}}, 8, 0, c.bNetwork);
        WriteFile(m_Folder / "play.dat", bytes);
        ASSERT_TRUE(OpenReplayForPlayback((m_Folder / "play.dat").string(), nullptr));
        CGameSetup setup;
        int32_t nDivision = 0, bNetwork = 0, nSeed = 0;
        uint8_t bPractice = 0;
        // Header and seed are read in file order. Only after the seed does g_nNextRecordSlice hold
        // the first record's slice, 2 in the file, which becomes 1 for a network game.
        ASSERT_TRUE(ReadReplayHeader(&setup, &nDivision, &bNetwork, &nSeed, &bPractice));
        EXPECT_EQ(nSeed, 77);
        EXPECT_EQ(bNetwork, c.bNetwork);
        ASSERT_TRUE(ReadReplaySeed(&nSeed));
        EXPECT_EQ(nSeed, 4242);
        EXPECT_EQ(g_nNextRecordSlice, c.nFirstSlice) << c.bNetwork;

        float fPitch = 0.0f;
        int nSlices = 0;
        // The steps for slices 0 to 7 succeed and the one for slice 8 ends the loop, which gives 8
        // slices. The limit of 20 only stops a playback that fails to end. The pitch goes from 0.5
        // to 0.75 with the record of slice 4 and must never become the 9.0 of the last record.
        for (g_nAISlice = 0; g_nAISlice < 20 && ReplaySliceStep(); ++g_nAISlice) {
            ++nSlices;
            std::memcpy(&fPitch, ReplayCameraRecord() + 16, 4);
            if (g_nAISlice == c.nFirstSlice) {
                EXPECT_EQ(fPitch, 0.5f);
            }
        }
        EXPECT_EQ(nSlices, 8);
        EXPECT_EQ(fPitch, 0.75f);
        CDDWindow* pText = m_Screen.FindChild(kScreenMessageId);
        ASSERT_NE(pText, nullptr);
        EXPECT_STREQ(pText->Text(), "three");
        EXPECT_TRUE(IsReplayPlaybackOver());
        EXPECT_EQ(GetGameOverReason(), GO_MAIN_MENU);
        EXPECT_EQ(g_nEndDialogs, 0);  // the runner's road shows no dialog
        CloseReplay();
        EXPECT_EQ(ReadFileBytes(m_Folder / "play.dat"), bytes);  // no note changed: the file is untouched
        // The next match is played and recorded again.
        EXPECT_EQ(g_bPlayingReplay, 0);
        EXPECT_EQ(g_bRecordReplay, 1);
    }
}

TEST_F(ReplayTest, ThePlayCommandStartsTheMatchOrGoesBackToTheMenu)
{
    fs::create_directories(Replays());
    WriteFile(Replays() / "autodem1.dat", MakeReplay({}, {}, 2, 0));
    WriteFile(Replays() / "broken.dat", MakeReplay({}, {}, 2, 8));
    EXPECT_TRUE(AutoDemoExists());

    // A damaged replay: no match, the reason shown, back to the menu.
    std::vector<std::string> boxes;
    // A member function of a local class cannot use the automatic variables of the test around it,
    // so the list is reached through a static pointer.
    static std::vector<std::string>* s_pBoxes;
    s_pBoxes = &boxes;
    struct CBoxes : CMessageBoxStandIn {
        int Answer(const char* psz, UINT) override
        {
            s_pBoxes->push_back(psz);
            return IDOK;
        }
    } answers;
    SetMessageBoxStandIn(&answers);
    std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", "broken");
    // Set by hand before each start, as the play command expects; a failed start and CloseReplay()
    // both clear it again.
    g_bPlayingReplay = 1;
    EXPECT_FALSE(StartReplayPlayback());
    EXPECT_EQ(g_bPlayingReplay, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("local player"), std::string::npos) << boxes[0];

    // The automatic demos are taken one after the other; the end dialog shows on the game's road.
    g_bDemoMode = 1;
    g_bPlayingReplay = 1;
    g_nAutoDemoCount = 0;
    EXPECT_TRUE(StartReplayPlayback());
    EXPECT_EQ(g_nAutoDemoCount, 1);
    EXPECT_EQ(g_bMatchRunning, 1);
    // The demo holds 2 slices, so the steps for slices 0 and 1 succeed and the one for slice 2
    // fails, leaving g_nAISlice at 2.
    for (g_nAISlice = 0; g_nAISlice < 5 && ReplaySliceStep(); ++g_nAISlice) {}
    EXPECT_EQ(g_nAISlice, 2);
    EXPECT_EQ(g_nEndDialogs, 1);
    CloseReplay();
    g_bPlayingReplay = 1;
    // autodem2 is not there: back to the menu without a message, the demo mode off, and the
    // next idle period starts from autodem1 again.
    EXPECT_FALSE(StartReplayPlayback());
    EXPECT_EQ(g_bDemoMode, 0);
    EXPECT_EQ(g_bPlayingReplay, 0);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(g_nAutoDemoCount, 0);
    g_bDemoMode = 1;
    g_bPlayingReplay = 1;
    EXPECT_TRUE(StartReplayPlayback());
    EXPECT_EQ(g_nAutoDemoCount, 1);
    CloseReplay();
    g_bDemoMode = 0;
    // The answering object is a local of this test, so its pointer must be withdrawn before the
    // test returns.
    SetMessageBoxStandIn(nullptr);
    g_bMatchRunning = 0;
    ClearMatchStartedFlag();
    ResetAllGlobals();
}

} // namespace

namespace {

TEST_F(ReplayTest, ACommandOfANetworkGamePlaysBackInTheSliceItRanIn)
{
    // The file holds a network game's records one slice later; the playback takes them one lower.
    for (const int32_t bNetwork : {0, 1}) {
        Fresh();
        g_bNetworkGame = bNetwork;
        ASSERT_TRUE(BeginReplayRecording((m_Folder / "net.dat").string(), nullptr));
        CGameSetup setup;
        setup.m_nHumans = 1;
        ASSERT_TRUE(WriteReplayHeader(&setup, 1, bNetwork, 5, 0));
        AppendReplaySeed(9);
        CGameMessage message;
        message.Init(87, 12);
        RecordCommandInReplay(6, &message);
        g_nAISlice = 10;
        CloseReplay();
        // With the global cleared, the playback can learn that this was a network game only from
        // the header in the file. A command of slice 6 is stored as 7 there and must come back as
        // 6.
        g_bNetworkGame = 0;
        g_bRecordReplay = 0;

        const std::vector<uint8_t> bytes = ReadFileBytes(m_Folder / "net.dat");
        ASSERT_GT(bytes.size(), kReplayRecordsOffset + 4);
        EXPECT_EQ(GetI32(bytes, kReplayRecordsOffset), 6 + bNetwork);
        ASSERT_TRUE(OpenReplayForPlayback((m_Folder / "net.dat").string(), nullptr));
        int32_t nDivision = 0, bNetworkRead = 0, nSeed = 0;
        uint8_t bPractice = 0;
        ASSERT_TRUE(ReadReplayHeader(&setup, &nDivision, &bNetworkRead, &nSeed, &bPractice));
        ASSERT_TRUE(ReadReplaySeed(&nSeed));
        EXPECT_EQ(g_nNextRecordSlice, 6) << bNetwork;
        CloseReplay();
    }
}

} // namespace
