// The advert banner and the lobby's files on the toolkit's bench: the frames of a packed
// picture and their times, the colour key, refused pictures, the banner's requests and clicks,
// the announcements and files the server sends (through the lobby's message handler), the
// arena texture, and the three frames of the starter advert as pictures.
#include "GuiTestSupport.h"
#include "LobbyTestSupport.h"
#include "ProgramRunner.h"
#include "QdlbWriter.h"

#include "LobbyAccounts.h"
#include "LobbyScenario.h"
#include "LobbyServer.h"

#include "gui/Hyperlink.h"
#include "landscape/LandscapeScene.h"
#include "lobby/AnimatedPicture.h"
#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/LobbyFiles.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/Packers.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"
#include "shell/TraceFile.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using lobbytest::Bytes;
using lobbytest::DebugTextAfterTheFrontEnd;
using lobbytest::Text;
using lobbytest::Words;
using lobbytest::operator+;

using lobbytest::RecordingOpener;

// A picture of three 4 x 2 frames of the given times, each frame one palette colour.
qdlb::Picture SmallPicture(std::vector<uint32_t> times, uint32_t dwKey = 0xFFFFFFFFu)
{
    // The frames are built from the number of times given, so a test chooses its frame count by
    // the length of that list. Palette entry 5 (16, 32, 48) is used by no frame and serves the
    // colour key test.
    qdlb::Picture picture;
    picture.nWidth = 4;
    picture.nHeight = 2;
    picture.dwKey = dwKey;
    picture.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 10, 10}, {16, 32, 48}};
    // Each frame is 4 x 2 = 8 palette indices of the one value 1 + i % 3, so frames 0, 1 and 2 are
    // red, green and blue, and frame 3 would be red again. The times are moved into the picture
    // only after this loop, which still needs their count.
    for (size_t i = 0; i < times.size(); ++i) picture.frames.emplace_back(8, uint8_t(1 + i % 3));
    picture.times = std::move(times);
    return picture;
}

// The fixture puts the global state of the lobby into a known condition for each test: a fresh
// model, lobby mode on, sends and opened web pages recorded instead of carried out, and the trace
// kept in memory. A test can then drive the banner with server messages and read the outcome from
// the recorders, the trace and the lobby folder.
class LobbyBannerTest : public guitest::GuiTest {
protected:
    // The base set-up runs first. The values of lobby mode and of the trace switches are saved
    // before they are changed, because TearDown writes them back for the tests that follow.
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        // The C library takes up a changed TZ only at tzset, so the two calls belong together;
        // with them the tests do not depend on the time zone of the machine.
        setenv("TZ", "UTC", 1);
        tzset();
        g_LobbyModel = CLobbyModel();
        // The player's own id, 7, is what the requests must carry as their second word; the tests
        // compare whole messages with it.
        g_LobbyModel.m_dpidOwn = 7;
        g_LobbyModel.m_pConnection = &m_Connection;
        m_nSavedLobbyMode = g_bLobbyMode;
        g_bLobbyMode = 1;
        SetLobbySendStandIn(&m_Sent);
        SetWebPageOpener(&m_Opener);
        m_bSavedTrace = g_BugTrace.m_bEnabled;
        m_nSavedTraceLimit = g_BugTrace.m_nLimit;
        // Many tests judge by trace lines, so the trace must be on, its limit high and its old
        // lines gone before the test begins.
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_nLimit = 100000;
        g_BugTrace.m_Lines.clear();
        m_pScreen = new guitest::TestMatchScreen();
        SetArenaTexture("stadium.bmp");
    }
    // The screen goes first, while the recorders are still in place, and the pointers to them are
    // taken back before the fixture's members are destroyed. The application is set active again
    // because a click that opens a web page leaves it inactive.
    void TearDown() override
    {
        delete m_pScreen;
        SetArenaTexture("stadium.bmp");
        SetWebPageOpener(nullptr);
        SetLobbySendStandIn(nullptr);
        g_bLobbyMode = m_nSavedLobbyMode;
        g_bAppActive = 1;
        g_BugTrace.m_bEnabled = m_bSavedTrace;
        g_BugTrace.m_nLimit = m_nSavedTraceLimit;
        g_LobbyModel = CLobbyModel();
        guitest::GuiTest::TearDown();
    }
    // Turns a path as the game writes it into one the host's file functions take. A failed mapping
    // is recorded as a test failure but does not stop the test.
    std::string HostPath(const std::string& gamePath)
    {
        std::string host;
        EXPECT_TRUE(PlatformMapPath(gamePath.c_str(), &host));
        return host;
    }
    // Writes bytes as a file of the lobby folder; its game path.
    std::string WriteLobbyFolderFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The game path is built by the lobby's own function, so the file lies exactly where the
        // code under test will look for it; only the writing goes through the host path.
        const std::string path = GetLobbyFilePath(name.c_str());
        std::ofstream(HostPath(path), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // Writes a file into the test's own directory, outside the lobby folder, and returns its game
    // path, the form Load takes. The stream is a temporary closed at the end of its statement, so
    // the file is complete before the path is handed out.
    std::string WriteScratch(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string host = m_dir.Path(name);
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return PlatformGamePathOf(host);
    }
    // The corners give a window of 481 - 9 = 472 by 478 - 414 = 64 pixels, the rectangle the
    // starter advert's reference pictures cover. The banner becomes a child of the screen, so the
    // screen's visibility and its Update reach it.
    CAdvertBanner* NewBanner()
    {
        auto* pBanner = new CAdvertBanner(9, 414, 481, 478, 1999);
        m_pScreen->AddChild(pBanner);
        return pBanner;
    }
    // Looks for the text anywhere within any line kept since the lines were last cleared, so a
    // test that repeats a step must clear them first if an earlier pass could have left the same
    // text.
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : g_BugTrace.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // A 3011 as the server sends it.
    static Bytes FileData(uint32_t dwKind, const std::string& name, const std::vector<uint8_t>& file)
    {
        // The message is put together as the type word, the kind word, a name field of fixed size,
        // the length word from PackBlock and then the packed bytes.
        std::vector<uint8_t> packed;
        const uint32_t dwLength = PackBlock(file.data(), &packed, uint32_t(file.size()), kPackCabinetFirst);
        Bytes m = Words({LOBBY_FILE_DATA, dwKind});
        // The field starts as zeros, so a shorter name ends with a terminator. A name as long as
        // the field fills it and leaves none, which the test of ignored files uses on purpose.
        Bytes field(kLobbyNameField, 0);
        std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
        m = m + field + Words({dwLength});
        m.insert(m.end(), packed.begin(), packed.end());
        return m;
    }
    static Bytes Announce(uint32_t dwKind, const std::string& text) { return Words({LOBBY_FILE_ANNOUNCE, dwKind}) + Text(text); }
    // Hands a message to the lobby's handler as the server's, then, when it is taken, to the
    // lobby window's file handling.
    bool FromServer(const Bytes& m, CAdvertBanner* pBanner)
    {
        // A message the first handler drops never reaches the file handling, so false here can
        // mean it was refused at the door. A message that is taken but ignored, such as one naming
        // a path, still gives true.
        if (!HandleLobbyMessage(&m_Connection, m.data(), m.size(), kLobbyServerDpid, 7)) return false;
        return HandleLobbyFileMessage(m.data(), m.size(), pBanner);
    }

    guitest::TestMatchScreen* m_pScreen = nullptr;
    CNetDPlay m_Connection;
    lobbytest::SendRecorder m_Sent;
    RecordingOpener m_Opener;
    int32_t m_nSavedLobbyMode = 0;
    bool m_bSavedTrace = false;
    int m_nSavedTraceLimit = 0;
};

// ---- frames and times ------------------------------------------------------------------------

TEST_F(LobbyBannerTest, EachFrameShowsForItsOwnTimeAndTheAnimationLoops)
{
    // Steps are absolute times since the load, not gaps between updates, and they run upwards
    // within a case because one picture lives through all of them.
    struct Step {
        uint32_t dwElapsed; // since the picture started
        int32_t nFrame;
    };
    struct Case {
        const char* pszName;
        std::vector<uint32_t> times;
        std::vector<Step> steps;
    };
    // A frame still shows at the very end of its time and changes one millisecond later. With 100,
    // 200 and 300 ms, frame 0 lasts to 100, frame 1 from 101 to 300, frame 2 from 301 to 600, and
    // 601 is frame 0 again. In the last case 600 x 1000000 ms are whole rounds, so the 150 ms left
    // over fall into frame 1 and 400 ms into frame 2.
    const Case cases[] = {
        {"one frame never changes", {100}, {{50, 0}, {100, 0}, {101, 0}, {100000, 0}}},
        {"100, 200 and 300 ms", {100, 200, 300}, {{100, 0}, {101, 1}, {300, 1}, {301, 2}, {600, 2}, {601, 0}, {701, 1}}},
        {"0 ms counts as 1 ms", {0, 0, 0}, {{1, 0}, {2, 1}, {3, 2}, {4, 0}}},
        {"a long pause is taken off whole rounds", {100, 200, 300}, {{600u * 1000000u + 150, 1}, {600u * 1000000u + 400, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        const std::string path = WriteScratch("frames.qdl", qdlb::Encode(SmallPicture(c.times)));
        CAnimatedPicture picture(0, 0, 4, 2, 5);
        ASSERT_TRUE(picture.Load(path.c_str()));
        EXPECT_EQ(picture.FrameCount(), int32_t(c.times.size()));
        // Taken once, before any update, so that all the steps of the case count from the moment
        // of loading.
        const uint32_t dwStart = picture.m_dwLastUpdate;
        EXPECT_EQ(picture.ShownFrame(), 0);
        for (const Step& step : c.steps) {
            // The qualified name calls the controller's own Update with a time the test chooses,
            // so the result does not hang on the real clock or on how fast the test runs.
            picture.CAnimController::Update(dwStart + step.dwElapsed);
            EXPECT_EQ(picture.ShownFrame(), step.nFrame) << "after " << step.dwElapsed << " ms";
        }
        // After 100000 ms a lone frame of 100 ms has gone round many times; the remainder must not
        // have grown along with it. The cast to unsigned makes a negative remainder fail as well.
        if (c.times.size() == 1) {
            EXPECT_LE(uint32_t(picture.m_nRemainder), 100u) << "the step keeps the remainder";
        }
    }
}

TEST_F(LobbyBannerTest, TheFrameDisplayPutsTheCurrentFramesPixelsIntoTheWindow)
{
    const std::string path = WriteScratch("frames.qdl", qdlb::Encode(SmallPicture({100, 200, 300})));
    CAnimatedPicture picture(0, 0, 4, 2, 5);
    ASSERT_TRUE(picture.Load(path.c_str()));
    const RECT r = {0, 0, 4, 2};
    // The pixels are copied before the update, since the same surface holds the next frame
    // afterwards.
    const std::vector<uint32_t> red = guitest::Pixels(picture.m_Surface.m_lpSurface, r);
    // 101 ms is the first moment of the second frame, whose pixels are all palette entry 2.
    picture.CAnimController::Update(picture.m_dwLastUpdate + 101);
    const std::vector<uint32_t> green = guitest::Pixels(picture.m_Surface.m_lpSurface, r);
    // All 8 pixels must be there before the loop below indexes them, hence an assertion that ends
    // the test.
    ASSERT_EQ(red.size(), 8u);
    EXPECT_NE(red, green);
    for (size_t i = 1; i < red.size(); ++i) {
        EXPECT_EQ(red[i], red[0]) << "one colour a frame";
        EXPECT_EQ(green[i], green[0]);
    }
}

TEST_F(LobbyBannerTest, TheTransparentColourIsThePaletteEntryAsRedGreenAndBlue)
{
    // Red lies in the lowest byte of a COLORREF, so entry 5 (16, 32, 48) gives 16 + 32 * 256 + 48
    // * 65536 = 3153936. Entry 0 is black and gives 0, which is a real key; only -1 stands for no
    // key.
    struct Case {
        uint32_t dwKey;
        COLORREF crExpected;
    } const cases[] = {
        {5, COLORREF(16 + 32 * 256 + 48 * 65536)},
        {0, 0},
        {0xFFFFFFFFu, COLORREF(-1)},
        {256, COLORREF(-1)}, // past the palette: no colour
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dwKey);
        const std::string path = WriteScratch("key.qdl", qdlb::Encode(SmallPicture({100}, c.dwKey)));
        CAnimatedPicture picture(0, 0, 4, 2, 5);
        ASSERT_TRUE(picture.Load(path.c_str()));
        EXPECT_EQ(picture.PictureColorKey(), c.crExpected);
    }
}

TEST_F(LobbyBannerTest, APictureThatCannotBeShownIsRefusedAtLoadAndLeavesTheWindowEmpty)
{
    const std::vector<uint8_t> good = qdlb::Encode(SmallPicture({100, 200, 300}));
    // A single byte missing at the end is the smallest cut there is, so it checks that the pixel
    // data is measured against the file's length and not just the header read.
    std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    std::vector<uint8_t> compressed = good;
    compressed[16 + 16] = 1; // the header's compression word
    // The second argument of Encode sets the frame count written into the file apart from the
    // frames it holds: 0 claims none, and 4 claims one more than the three that are there.
    struct Case {
        const char* pszName;
        std::vector<uint8_t> bytes;
    } const cases[] = {
        {"no frames", qdlb::Encode(SmallPicture({100, 200, 300}), 0)},
        {"frames past the pixel block", qdlb::Encode(SmallPicture({100, 200, 300}), 4)},
        {"cut short", cut},
        {"compressed rows", compressed},
        {"no packed picture", std::vector<uint8_t>(200, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Cleared for each case, so that the failure line found below comes from this load.
        g_BugTrace.m_Lines.clear();
        const std::string path = WriteScratch("bad.qdl", c.bytes);
        CAnimatedPicture picture(0, 0, 4, 2, 5);
        EXPECT_FALSE(picture.Load(path.c_str()));
        EXPECT_FALSE(picture.HasPicture());
        EXPECT_TRUE(Traced("Failed to load " + path));
        // An update long after the refused load has no frame to move to and must get through
        // without one.
        picture.CAnimController::Update(picture.m_dwLastUpdate + 1000);
    }
    CAnimatedPicture picture(0, 0, 4, 2, 5);
    EXPECT_FALSE(picture.Load(nullptr));
    // The good picture is written, but the "x" appended to its path names a file that does not
    // exist, so this load fails on the missing file and not on its contents.
    EXPECT_FALSE(picture.Load(WriteScratch("missing-dir-file.qdl", good).append("x").c_str()));
}

TEST_F(LobbyBannerTest, APictureInsideACabinetLoads)
{
    const std::string plain = WriteScratch("advert.qdl", qdlb::Encode(SmallPicture({100, 200, 300})));
    std::vector<uint8_t> cabinet;
    // A return of 0 means nothing was packed, and the rest of the test would then have no cabinet
    // to read.
    ASSERT_NE(PackFileToCabinet(plain.c_str(), &cabinet), 0u);
    const std::string path = WriteScratch("advert.cab", cabinet);
    CAnimatedPicture picture(0, 0, 4, 2, 5);
    // The same Load call takes the plain and the packed form; the caller does not say which one it
    // passes.
    ASSERT_TRUE(picture.Load(path.c_str()));
    EXPECT_EQ(picture.FrameCount(), 3);
}

// ---- the banner --------------------------------------------------------------------------------

TEST_F(LobbyBannerTest, AHiddenBannerAsksForItsAdvertOnlyOnceItIsShown)
{
    CAdvertBanner* pBanner = NewBanner();
    EXPECT_NE(pBanner->GetDeadline(), kNoAdvertDeadline) << "the lobby time of its construction";
    // Only the parent's style is changed. The banner's own stays as it was, so this shows that
    // visibility is judged through the parent too.
    m_pScreen->m_dwStyle &= ~WS_VISIBLE;
    // Five seconds in the past makes the request due at once, which leaves the hidden parent as
    // the only reason for silence.
    pBanner->SetDeadline(GetLobbyTime() - 5);
    pBanner->Update();
    EXPECT_TRUE(m_Sent.m_Sent.empty()) << "hidden with its parent";
    m_pScreen->m_dwStyle |= WS_VISIBLE;
    pBanner->Update();
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, Words({LOBBY_ADVERT_REQUEST, 7}));
    EXPECT_EQ(m_Sent.m_Sent[0].to, DPID(1));
    EXPECT_EQ(m_Sent.m_Sent[0].dwFlags, 0u) << "not guaranteed";
    // Sending the request clears the deadline, and that is what keeps the following updates quiet.
    // Without it each update would send another request until the server answered.
    EXPECT_EQ(pBanner->GetDeadline(), kNoAdvertDeadline);
    pBanner->Update();
    EXPECT_EQ(m_Sent.m_Sent.size(), 1u) << "one request until the next advert";

    // 0 and the no-deadline value both mean that nothing is due, and a time 30 seconds ahead has
    // not come yet, so the count of requests stays at one.
    for (uint32_t dwDeadline : {0u, kNoAdvertDeadline, GetLobbyTime(30)}) {
        pBanner->SetDeadline(dwDeadline);
        pBanner->Update();
    }
    EXPECT_EQ(m_Sent.m_Sent.size(), 1u) << "no deadline, or one still to come";
}

TEST_F(LobbyBannerTest, TheBannerOpensItsLinkWhenItHasAPictureAndALinkOfMoreThanThreeCharacters)
{
    const std::string path = WriteScratch("advert.qdl", qdlb::Encode(SmallPicture({100})));
    // The answer is 1 when the banner reacts, which takes both a picture and a link of at least
    // four characters: "abc" gives 0 and "abcd" gives 1. Whether a page opens is a further
    // question, decided by the link being a web address.
    struct Case {
        const char* pszLink;
        bool bPicture;
        LRESULT nAnswer;
        bool bOpened;
    } const cases[] = {
        {"abc", true, 0, false},
        {"abcd", true, 1, false}, // reacts, but only web addresses are opened
        {"http://www.kolvane.example/a", true, 1, true},
        {"http://www.kolvane.example/a", false, 0, false},
        {"", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLink);
        CAdvertBanner* pBanner = NewBanner();
        pBanner->SetLink(c.pszLink);
        if (c.bPicture) {
            ASSERT_TRUE(pBanner->Load(path.c_str()));
        }
        m_Opener.m_Opened.clear();
        // Set afresh for each case, because a case that opens a page leaves the application
        // inactive and would spoil the check of the next.
        g_bAppActive = 1;
        EXPECT_EQ(pBanner->WndProc(WM_MOUSEMOVE, 0, MAKELPARAM(20, 20)), c.nAnswer);
        EXPECT_EQ(pBanner->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20)), c.nAnswer);
        EXPECT_EQ(m_Opener.m_Opened.size(), c.bOpened ? 1u : 0u);
        EXPECT_EQ(g_bAppActive != 0, !c.bOpened) << "the program steps back for the browser";
        EXPECT_EQ(pBanner->WndProc(WM_LBUTTONUP, 0, 0), 0);
        // The banner is taken off the screen before it is deleted, so the screen keeps no pointer
        // to it and the next case starts with a screen of its own.
        m_pScreen->RemoveChild(pBanner);
        delete pBanner;
    }
    CAdvertBanner banner(0, 0, 10, 10, 1999);
    // An overlong link is cut to the maximum length rather than refused.
    banner.SetLink(std::string(80, 'h').c_str());
    EXPECT_EQ(std::string(banner.GetLink()).size(), kMaxAdvertLink);
}

TEST_F(LobbyBannerTest, TheThreeFramesOfTheStarterAdvert)
{
    const std::string path = WriteScratch("advert.qdl", qdlb::Encode(qdlb::StarterAdvert()));
    CAdvertBanner* pBanner = NewBanner();
    ASSERT_TRUE(pBanner->Load(path.c_str()));
    // Black is a real colour key here; a picture without one would answer -1.
    EXPECT_EQ(pBanner->PictureColorKey(), COLORREF(0));
    const RECT r = {0, 0, 472, 64};
    const uint32_t dwStart = pBanner->m_dwLastUpdate;
    // Times since the load: the first frame is compared as Load left it, without an update, and
    // the other two just after each change.
    const uint32_t elapsed[] = {0, 401, 801};
    for (int f = 0; f < 3; ++f) {
        if (f) pBanner->CAnimController::Update(dwStart + elapsed[f]);
        // An assertion, so that a wrong frame is reported as such and not compared with another
        // frame's reference picture.
        ASSERT_EQ(pBanner->ShownFrame(), f);
        guitest::ExpectPicture(pBanner->m_Surface.m_lpSurface, r, "advert_frame" + std::to_string(f));
    }
}

// ---- announcements and files ---------------------------------------------------------------------

TEST_F(LobbyBannerTest, AnnouncementsAreReadWithinTheirFields)
{
    // 64 characters are one too many for a link or a name; substr(1) leaves 63, the longest that
    // is still taken together with its terminator.
    const std::string longWord(64, 'a');
    // A null link or file name in a case that parses means that the text is not compared; the
    // other parsed values still are.
    struct Case {
        const char* pszName;
        Bytes message;
        bool bParsed;
        const char* pszLink;
        int32_t nSeconds;
        const char* pszFile;
    } const cases[] = {
        {"an advert", Announce(0, "http://x.example/a\n30\nad.qdl"), true, "http://x.example/a", 30, "ad.qdl"},
        {"display time 0", Announce(0, "-\n0\nad.qdl"), true, "-", 0, "ad.qdl"},
        {"negative time", Announce(1, "-\n-5\nfloor.bmp"), true, "-", -5, "floor.bmp"},
        {"text ending with the message", Words({LOBBY_FILE_ANNOUNCE, 0}) + Bytes{'l', '\n', '1', '\n', 'n'}, true, "l", 1, "n"},
        {"63 characters", Announce(0, longWord.substr(1) + "\n1\n" + longWord.substr(1)), true, nullptr, 1, nullptr},
        {"a link of 64", Announce(0, longWord + "\n1\nad.qdl"), false, nullptr, 0, nullptr},
        {"a name of 64", Announce(0, "l\n1\n" + longWord), false, nullptr, 0, nullptr},
        {"no name", Announce(0, "l\n1\n"), false, nullptr, 0, nullptr},
        {"seconds no number", Announce(0, "l\nsoon\nad.qdl"), false, nullptr, 0, nullptr},
        {"seconds past 32 bits", Announce(0, "l\n99999999999\nad.qdl"), false, nullptr, 0, nullptr},
        {"no text", Words({LOBBY_FILE_ANNOUNCE, 0}), false, nullptr, 0, nullptr},
        {"another type", Words({LOBBY_FILE_DATA, 0}) + Text("l\n1\nad.qdl"), false, nullptr, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        LobbyFileAnnouncement a{};
        ASSERT_EQ(ParseLobbyFileAnnouncement(c.message.data(), c.message.size(), &a), c.bParsed);
        // A refused message promises nothing about the output, so only the answer counts.
        if (!c.bParsed) continue;
        if (c.pszLink) {
            EXPECT_STREQ(a.szLink, c.pszLink);
        }
        if (c.pszFile) {
            EXPECT_STREQ(a.szName, c.pszFile);
        }
        EXPECT_EQ(a.nDisplayTime, c.nSeconds);
        // The kind is the second word of the message, four bytes in, and must come through
        // unchanged.
        EXPECT_EQ(size_t(a.nKind), size_t(ReadLobbyWord(c.message.data() + 4)));
    }
}

TEST_F(LobbyBannerTest, OnlyPlainFileNamesAreTaken)
{
    // A plain name has 1 to 63 characters and no separator of either slant, no drive colon, no
    // control character, and is not "..". This rule keeps a name sent by the server inside the
    // lobby folder.
    struct Case {
        std::string name;
        bool bPlain;
    } const cases[] = {
        {"advert1.qdl", true},    {"stadium.bmp", true},        {std::string(63, 'n'), true},
        {std::string(64, 'n'), false}, {"", false},             {"..\\x.qdl", false},
        {"C:x.qdl", false},       {"c:\\windows\\x.qdl", false}, {"dir/x.qdl", false},
        {"dir\\x.qdl", false},    {"..", false},                {"a\tb", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPlainLobbyFileName(c.name.c_str()), c.bPlain) << c.name;
    EXPECT_FALSE(IsPlainLobbyFileName(nullptr));
}

TEST_F(LobbyBannerTest, AMissingAnnouncedFileIsAskedForAndAPathIsIgnored)
{
    CAdvertBanner* pBanner = NewBanner();
    for (const char* pszName : {"..\\evil.qdl", "C:evil.qdl"}) {
        // The answer is true although the name is ignored: the message was a file message and has
        // been dealt with, and no request may follow from it.
        EXPECT_TRUE(FromServer(Announce(0, std::string("http://x.example/\n30\n") + pszName), pBanner));
        EXPECT_TRUE(Traced("ignored: no plain file name")) << pszName;
    }
    EXPECT_TRUE(m_Sent.m_Sent.empty());
    EXPECT_TRUE(FromServer(Announce(0, "http://x.example/\n30\nnew.qdl"), pBanner));
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, Words({LOBBY_FILE_REQUEST, 7, 0}) + Text("new.qdl"));
    // Three words make 12 bytes and the terminator one more, so the seven characters of "new.qdl"
    // give 20 bytes.
    EXPECT_EQ(m_Sent.m_Sent[0].bytes.size(), 13u + 7u) << "13 bytes longer than the name";
    EXPECT_EQ(m_Sent.m_Sent[0].to, DPID(1));
    EXPECT_EQ(m_Sent.m_Sent[0].dwFlags, 0u);
    EXPECT_FALSE(pBanner->HasPicture());
    EXPECT_STREQ(pBanner->GetLink(), "") << "nothing is taken until the file is there";
}

TEST_F(LobbyBannerTest, AnAnnouncedAdvertThatIsThereSetsTheBannersLinkDeadlineAndPicture)
{
    // The file is put into the folder before the announcement, so the picture is loaded at once
    // and no request goes out.
    WriteLobbyFolderFile("ad.qdl", qdlb::Encode(SmallPicture({100, 200, 300})));
    CAdvertBanner* pBanner = NewBanner();
    ASSERT_TRUE(FromServer(Announce(0, "http://x.example/a\n0\nad.qdl"), pBanner));
    EXPECT_TRUE(m_Sent.m_Sent.empty()) << "a file already there is not asked for";
    EXPECT_STREQ(pBanner->GetLink(), "http://x.example/a");
    EXPECT_EQ(pBanner->GetDeadline(), kNoAdvertDeadline) << "display time 0";
    EXPECT_EQ(pBanner->FrameCount(), 3);

    // The clock may tick between the announcement and the checks, so the deadline is held between
    // a value taken before and one taken after, not compared with a single number.
    const uint32_t dwBefore = GetLobbyTime(30);
    ASSERT_TRUE(FromServer(Announce(0, "http://x.example/b\n30\nad.qdl"), pBanner));
    EXPECT_GE(pBanner->GetDeadline(), dwBefore);
    EXPECT_LE(pBanner->GetDeadline(), GetLobbyTime(30));

    // Outside lobby mode the banner is left alone.
    g_bLobbyMode = 0;
    // Called directly, past the first handler, so that only the file handling's own look at lobby
    // mode is tested. The message still counts as handled, but the link stays at the second
    // announcement's.
    ASSERT_TRUE(HandleLobbyFileMessage(Announce(0, "http://x.example/c\n30\nad.qdl").data(),
                                       Announce(0, "http://x.example/c\n30\nad.qdl").size(), pBanner));
    EXPECT_STREQ(pBanner->GetLink(), "http://x.example/b");
}

TEST_F(LobbyBannerTest, AReceivedAdvertIsWrittenIntoTheLobbyFolderAndShownAndAnimates)
{
    CAdvertBanner* pBanner = NewBanner();
    const std::vector<uint8_t> file = qdlb::Encode(qdlb::StarterAdvert());
    // The announcement must come first: the file message carries only a name and the data, so the
    // banner's link can come only from what was remembered here.
    ASSERT_TRUE(FromServer(Announce(0, "http://www.kolvane.example/a\n30\nadvert1.qdl"), pBanner));
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    ASSERT_TRUE(FromServer(FileData(0, "advert1.qdl", file), pBanner));
    std::ifstream in(HostPath(GetLobbyFilePath("advert1.qdl")), std::ios::binary);
    const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, file);
    ASSERT_EQ(pBanner->FrameCount(), 3);
    EXPECT_STREQ(pBanner->GetLink(), "http://www.kolvane.example/a") << "as announced";
    // The screen's update moves the banner on by the clock.
    PlatformAdvanceClock(450);
    // The update goes to the screen, not to the banner, which shows that the screen passes it on
    // to its child; 450 ms are past the first frame's time.
    m_pScreen->Update();
    EXPECT_EQ(pBanner->ShownFrame(), 1);

    // Damaged data leaves the old file, which is shown again.
    Bytes damaged = FileData(0, "advert1.qdl", file);
    // Only bytes behind the header are changed, so the type, the name and the length still read
    // well and the failure comes from unpacking. Each seventh byte is altered, and XOR with a
    // value other than zero is certain to change it.
    for (size_t i = kLobbyFileDataHeader; i < damaged.size(); i += 7) damaged[i] ^= 0x5A;
    EXPECT_TRUE(FromServer(damaged, pBanner));
    EXPECT_TRUE(Traced("does not unpack"));
    EXPECT_EQ(pBanner->FrameCount(), 3);
}

TEST_F(LobbyBannerTest, ReceivedFilesWithAPathOrOfAnotherKindAreIgnored)
{
    CAdvertBanner* pBanner = NewBanner();
    const std::vector<uint8_t> file = qdlb::Encode(SmallPicture({100}));
    for (const char* pszName : {"..\\evil.qdl", "C:evil.qdl"}) {
        g_BugTrace.m_Lines.clear();
        EXPECT_TRUE(FromServer(FileData(0, pszName, file), pBanner));
        EXPECT_TRUE(Traced("ignored")) << pszName;
    }
    // Kind 2 is neither an advert nor an arena texture, so even a plain name and good data must
    // leave no file behind.
    EXPECT_TRUE(FromServer(FileData(2, "other.qdl", file), pBanner));
    EXPECT_FALSE(LobbyFileExists("other.qdl"));
    // The lobby folder lies directly in the game folder, so "..\evil.qdl" would land here if the
    // path were followed.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path("game/evil.qdl")));
    EXPECT_FALSE(pBanner->HasPicture());

    // A name that fills its field without a terminator is dropped by the handler already, and
    // refused by the reader.
    Bytes unterminated = FileData(0, std::string(64, 'n'), file);
    EXPECT_FALSE(FromServer(unterminated, pBanner));
    EXPECT_FALSE(ParseLobbyFileData(unterminated.data(), unterminated.size(), nullptr, nullptr, nullptr, nullptr));
    Bytes shortData = FileData(0, "ad.qdl", file);
    // One byte less at the end must be enough for the reader to refuse the message.
    shortData.resize(shortData.size() - 1);
    EXPECT_FALSE(ParseLobbyFileData(shortData.data(), shortData.size(), nullptr, nullptr, nullptr, nullptr));
}

TEST_F(LobbyBannerTest, AReceivedArenaTextureBecomesTheArenaTextureNameAndALongNameIsRefused)
{
    // These 600 equal bytes are no bitmap. Receiving a texture stores the file and sets the name
    // without looking at the contents, and no banner is needed for it.
    std::vector<uint8_t> bmp(600, 7);
    ASSERT_TRUE(FromServer(FileData(1, "floor.bmp", bmp), nullptr));
    EXPECT_TRUE(Traced("Set arena texture to floor.bmp"));
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");
    EXPECT_TRUE(LobbyFileExists("floor.bmp"));

    // Announced again later, the file is there and used at once.
    SetArenaTexture("stadium.bmp");
    // The name was set back to the stadium's own just before, so "floor.bmp" can only come from
    // this announcement.
    ASSERT_TRUE(FromServer(Announce(1, "-\n0\nfloor.bmp"), nullptr));
    EXPECT_TRUE(m_Sent.m_Sent.empty());
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");

    g_BugTrace.m_Lines.clear();
    // The 15 characters are fine as a lobby file name but too long for an arena texture name, so
    // the name in use must stay as it was.
    ASSERT_TRUE(FromServer(FileData(1, "floorlonger.bmp", bmp), nullptr));
    EXPECT_TRUE(Traced("refused")) << "15 characters";
    EXPECT_FALSE(Traced("Set arena texture to floorlonger.bmp"));
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");
    // 11 characters fit.
    ASSERT_TRUE(FromServer(FileData(1, "floor11.bmp", bmp), nullptr));
    EXPECT_STREQ(GetArenaTexture(), "floor11.bmp");
}

TEST_F(LobbyBannerTest, TheNextLevelSetUpTakesAReceivedArenaTextureFromTheLobbyFolderOrFallsBack)
{
    ASSERT_TRUE(FromServer(FileData(1, "floor.bmp", std::vector<uint8_t>(600, 7)), nullptr));
    // The level set-up is run for real and the trace it writes is caught, since that trace tells
    // which path the texture was taken from.
    const std::string traced = DebugTextAfterTheFrontEnd([] { LoadStadiumModels(1.0f, 1.0f); });
    EXPECT_NE(traced.find("Alternate Stadium Texture from: " + GetLobbyFilePath("floor.bmp")), std::string::npos)
        << traced;
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");
    FreeLandscapeScene();

    // Announced but never received: the set-up finds no file and takes the stadium's own.
    ASSERT_TRUE(FromServer(Announce(1, "-\n0\ngone.bmp"), nullptr));
    // The announcement alone only sends a request and does not change the texture's name, so the
    // next line sets the name by hand to bring about a set-up with a missing file.
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u) << "asked for";
    SetLobbyArenaTexture("gone.bmp");
    const std::string missing = DebugTextAfterTheFrontEnd([] { LoadStadiumModels(1.0f, 1.0f); });
    EXPECT_NE(missing.find("Alternate Stadium Texture not found at: " + GetLobbyFilePath("gone.bmp")), std::string::npos)
        << missing;
    // The fallback also changes the name back, so a later level set-up does not search for the
    // missing file again.
    EXPECT_STREQ(GetArenaTexture(), "stadium.bmp");
    FreeLandscapeScene();
}

// The level set-up reads the stands' models from the models library (the starter's) whichever
// texture they wear: a received one switches the library off for the texture alone.
TEST_F(LobbyBannerTest, TheStandsModelsComeFromTheModelsLibraryWhateverTheirTexture)
{
    ASSERT_EQ(g_ModelsLibrary.Open((GameFolder() / "models.QBL").string().c_str()), 1);
    const uint8_t nSavedFromLibrary = g_EngineConfig.ReadFromLibrary;
    // Library reading is switched on here so that the check after each set-up means something: a
    // received texture turns it off for a while, and it must be 1 again afterwards.
    g_EngineConfig.ReadFromLibrary = 1;
    ASSERT_TRUE(FromServer(FileData(1, "floor.bmp", std::vector<uint8_t>(600, 7)), nullptr));
    // The three ways a set-up can go: a texture that lies in the lobby folder, one that was never
    // received and falls back to the stadium's, and the stadium's own from the start.
    const struct {
        const char* pszTexture;
        const char* pszWorn;
    } kCases[] = {{"floor.bmp", "floor.bmp"}, {"gone.bmp", "stadium.bmp"}, {"stadium.bmp", "stadium.bmp"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszTexture);
        SetArenaTexture(c.pszTexture);
        const std::string traced = DebugTextAfterTheFrontEnd([] { LoadStadiumModels(1.0f, 1.0f); });
        EXPECT_NE(g_pStadiumModel, nullptr) << traced;
        EXPECT_NE(g_pStadiumCornerModel, nullptr) << traced;
        EXPECT_STREQ(GetArenaTexture(), c.pszWorn);
        EXPECT_EQ(g_EngineConfig.ReadFromLibrary, 1);
        // The scene is freed in each pass, before the next set-up loads its models again.
        FreeLandscapeScene();
    }
    g_EngineConfig.ReadFromLibrary = nSavedFromLibrary;
    g_ModelsLibrary.Close();
}

TEST_F(LobbyBannerTest, TheLobbyFolderIsBesideTheDataFolder)
{
    const std::string host = HostPath(GetLobbyFolder());
    EXPECT_TRUE(std::filesystem::is_directory(host));
    EXPECT_EQ(std::filesystem::path(host).filename(), "lobby");
    // Both sides are made canonical, so links or differing spellings of one directory do not count
    // as a difference.
    EXPECT_EQ(std::filesystem::canonical(std::filesystem::path(host).parent_path()),
              std::filesystem::canonical(HostPath(PlatformGamePathOf(m_dir.Path("game")))));
    EXPECT_STREQ(GetArenaTextureFolder(), GetLobbyFolder());
}

// ---- against the stand-in lobby server ------------------------------------------------------------

class LobbyBannerServerTest : public LobbyBannerTest {
protected:
    // The base set-up must come first, as it resets the lobby model; the own id is then changed
    // from 7 to 2 at the end, the id under which the server knows this player.
    void SetUp() override
    {
        LobbyBannerTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Accounts.Open(m_dir.Path("lobby.db"), &error)) << error;
        ASSERT_TRUE(m_Accounts.AddUser("alice", "alice-pw", &error, 1)) << error;
        m_Server.m_Log = [this](const std::string& line) { m_Log += line + "\n"; };
        // What the server sends is only queued here. Exchange delivers it later, so the server is
        // never called again from within its own handling.
        m_Server.m_Sent = [this](DPID to, const Bytes& m) { m_Out.push_back({to, m}); };
        ASSERT_TRUE(AcquireLobbyCipher());
        const std::filesystem::path files = m_dir.Path("files");
        std::filesystem::create_directories(files);
        auto write = [&](const char* pszName, const std::vector<uint8_t>& bytes) {
            std::ofstream(files / pszName, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   std::streamsize(bytes.size()));
        };
        // The first advert has three frames and the second only one, so the banner's frame count
        // tells which of them is showing.
        write("advert1.qdl", qdlb::Encode(qdlb::StarterAdvert()));
        write("advert2.qdl", qdlb::Encode(SmallPicture({100})));
        write("floor.bmp", std::vector<uint8_t>(900, 3));
        LobbyServerOptions options;
        options.filesFolder = files.string();
        // The two adverts have different times, 20 and 30 seconds, and different links, so a
        // mix-up of one advert's file with the other's announcement would show.
        ASSERT_TRUE(ReadLobbyScenario("room 10 0 Main hall\n"
                                      "advert advert1.qdl 20 http://www.kolvane.example/a\n"
                                      "advert advert2.qdl 30 http://www.kolvane.example/b\n"
                                      "arena floor.bmp\n",
                                      &options.scenario, &error))
            << error;
        m_Server.Configure(options);
        g_LobbyModel.m_dpidOwn = 2;
    }
    // Carries messages both ways until neither side has anything more to say.
    void Exchange(CAdvertBanner* pBanner)
    {
        // Handling a message can bring forth new ones on either side, so each queue is swapped out
        // before it is walked; adding to it during the walk would invalidate the loop. Twenty
        // rounds are the limit, so two sides that keep answering each other cannot hang the test.
        for (int nRound = 0; nRound < 20 && (!m_Out.empty() || !m_Sent.m_Sent.empty()); ++nRound) {
            std::vector<std::pair<DPID, Bytes>> out;
            out.swap(m_Out);
            for (const auto& [to, m] : out)
                if (to == 2) FromServer(m, pBanner);
            std::vector<lobbytest::SentMessage> sent;
            sent.swap(m_Sent.m_Sent);
            for (const lobbytest::SentMessage& m : sent) {
                // Requests are counted as they pass, because the recorder's list is emptied each
                // round and could not be counted at the end.
                if (ReadLobbyWord(m.bytes.data()) == LOBBY_FILE_REQUEST) ++m_nFileRequests;
                if (ReadLobbyWord(m.bytes.data()) == LOBBY_ADVERT_REQUEST) ++m_nAdvertRequests;
                m_Server.HandleMessage(2, m.bytes.data(), m.bytes.size());
            }
        }
    }

    CLobbyAccounts m_Accounts;
    // The server holds a pointer to the accounts, so it is declared after them: it is built later
    // and destroyed earlier.
    CLobbyServer m_Server{&m_Accounts};
    std::vector<std::pair<DPID, Bytes>> m_Out;
    std::string m_Log;
    int m_nFileRequests = 0;
    int m_nAdvertRequests = 0;
};

TEST_F(LobbyBannerServerTest, TheBannerGetsItsAdvertsAndTheArenaTextureFromTheServerAndAnimates)
{
    CAdvertBanner* pBanner = NewBanner();
    const Bytes logon = BuildLobbyLogon(2, "alice", "alice-pw", 990);
    Bytes wrapped(kEncryptedLobbyBufferSize);
    // The logon goes to the server in its encrypted form, which is why the set-up acquires the
    // cipher first. The buffer has the full size, and only the length read back from the message
    // is handed on.
    ASSERT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 4242));
    m_Server.HandleMessage(2, wrapped.data(), GetEncryptedLobbyMessageSize(wrapped.data()));
    Exchange(pBanner);
    EXPECT_EQ(m_nFileRequests, 2) << "the arena texture and the first advert were missing\n" << m_Log;
    EXPECT_STREQ(GetArenaTexture(), "floor.bmp");
    EXPECT_TRUE(LobbyFileExists("floor.bmp"));
    ASSERT_EQ(pBanner->FrameCount(), 3) << m_Log;
    // The advert that had to be asked for still shows with its announced link and time.
    EXPECT_STREQ(pBanner->GetLink(), "http://www.kolvane.example/a");
    // The deadline was set from the advert's 20 seconds at some moment before this check; the
    // lower bound of 19 allows for one tick of the clock in between.
    EXPECT_GE(pBanner->GetDeadline(), GetLobbyTime(19));
    EXPECT_LE(pBanner->GetDeadline(), GetLobbyTime(20));

    // The advert animates with the screen's updates.
    PlatformAdvanceClock(450);
    m_pScreen->Update();
    EXPECT_EQ(pBanner->ShownFrame(), 1);

    // Its time is up (a deadline passed): the banner asks, the server names the next advert,
    // which is missing and asked for, and shown with its link.
    pBanner->SetDeadline(GetLobbyTime() - 1);
    // The deadline has been put one second into the past, so there is no waiting: this update
    // sends the advert request, and the exchange after it carries the server's answer, the file
    // request and the file.
    m_pScreen->Update();
    Exchange(pBanner);
    EXPECT_EQ(m_nAdvertRequests, 1);
    EXPECT_EQ(m_nFileRequests, 3);
    EXPECT_EQ(pBanner->FrameCount(), 1);
    EXPECT_STREQ(pBanner->GetLink(), "http://www.kolvane.example/b");
    EXPECT_NE(pBanner->GetDeadline(), kNoAdvertDeadline) << "it asks again in its time";

    // The first advert comes round again: the file is there, so link and deadline come with it.
    pBanner->SetDeadline(GetLobbyTime() - 1);
    // Only two adverts are in the scenario, so the third advert shown is the first one again. Its
    // file is already in the folder, and the count of file requests must stay at 3.
    m_pScreen->Update();
    Exchange(pBanner);
    EXPECT_EQ(m_nFileRequests, 3) << "kept in the lobby folder";
    EXPECT_EQ(pBanner->FrameCount(), 3);
    EXPECT_STREQ(pBanner->GetLink(), "http://www.kolvane.example/a");
    EXPECT_GE(pBanner->GetDeadline(), GetLobbyTime(19));
    EXPECT_EQ(pBanner->WndProc(WM_LBUTTONDOWN, MK_LBUTTON, 0), 1);
    // The whole list is compared, so the one click must have opened exactly one page, that of the
    // advert now showing.
    EXPECT_EQ(m_Opener.m_Opened, (std::vector<std::string>{"http://www.kolvane.example/a"}));
}

} // namespace
