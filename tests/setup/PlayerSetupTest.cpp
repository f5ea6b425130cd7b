// The player set-up screen on the starter data: its start from the slot or the settings
// file, the weapon sets, countries, colour schemes and patterns, the insignia, the ring on
// the globe and the preview, and what OK and Back leave behind.
#include "SetupScreenTest.h"

#include "match/Countries.h"
#include "setup/CamoPreview.h"
#include "setup/PlayerSetup.h"
#include "setup/SpinningGlobe.h"

#include "gui/Menu3D.h"
#include "gui/RangeControls.h"
#include "net/NetSeams.h"
#include "setup/Camouflage.h"
#include "shell/Shell.h"

#include "Model.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class PlayerSetupTest : public SetupScreenTest {
protected:
    void TearDown() override
    {
        // The flag is a global that some tests set to 1; left so, it would carry over into the
        // tests that follow.
        g_bNetworkPlay = 0;
        SetupScreenTest::TearDown();
    }
    static bool Visible(CDDDialog& screen, int nId)
    {
        // An item that does not exist counts as not visible. Otherwise the window's own style bit
        // decides, whether or not anything has been drawn.
        const CDDWindow* p = screen.GetDlgItem(nId);
        return p && (p->GetStyle() & WS_VISIBLE);
    }
    std::string Ini() const
    {
        std::ifstream in(DataPath("KOLVANE.INI"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A reference into the global set-up, the same slot the screens get with index 0, so what a
    // screen writes is seen here without any copying.
    CSetupPlayer& Slot0() { return g_GameSetup.m_aPlayers[0]; }
};

TEST_F(PlayerSetupTest, TheRingShowsTheCountryOnTheGlobe)
{
    std::vector<uint32_t> ringPixels;
    CHookedScreen<CPlayerSetupScreen> screen(
        [&](CHookedScreen<CPlayerSetupScreen>& s, int nFrame) {
            // Returning 0 keeps the screen running. The pixels are taken at frame 200 inside the
            // hook, while the screen is still up, and IDOK then ends it.
            if (nFrame < 200) return 0;
            ringPixels = guitest::Pixels(g_lpPrimary, *s.m_pGlobe->GetRing()->GetScreenRect(0));
            return IDOK;
        },
        &g_GameSetup, 0);
    screen.DoModal();
    size_t nRed = 0;
    // Counts strongly red pixels: 0xE02010 has red 224 and green 32 and counts, white has green
    // 255 and does not. Blue is not looked at.
    for (uint32_t p : ringPixels)
        if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 120) ++nRed;
    EXPECT_GT(nRed, 10u) << "the ring shows on the globe";
}

TEST_F(PlayerSetupTest, AnEmptySlotStartsAtTheFirstOfEverything)
{
    Slot0().m_nCamoId = -1;
    {
        CPlayerSetupScreen screen(&g_GameSetup, 0);
        EXPECT_EQ(Slot0().m_nTeam, 1);
        EXPECT_EQ(Slot0().m_nModels, 1);
        EXPECT_EQ(screen.m_nInsignia, 0);
        EXPECT_STREQ(Slot0().m_szInsignia, "star.bmp");
        for (int c = 0; c < 8; ++c) EXPECT_EQ(screen.IsDlgButtonChecked(IDC_SETUP_COLOUR + c), 0) << c;
        EXPECT_EQ(screen.m_apszCamos, ListCamoNames(-1)) << "no colour: every registered pattern";
        EXPECT_TRUE(screen.m_pCamoBar->GetStyle() & WS_VISIBLE);
    }
    // The first screen has filled in the slot's names, and a slot with names is not treated as
    // empty; a new one is needed for each start.
    Slot0() = CSetupPlayer();
    Slot0().m_nCamoId = 5;
    {
        // The starter data's five blue patterns, the first chosen.
        CPlayerSetupScreen screen(&g_GameSetup, 0);
        // Colours count from 1 and their buttons from 0, so colour 5 is the button at offset 4.
        EXPECT_EQ(screen.IsDlgButtonChecked(IDC_SETUP_COLOUR + 4), 1);
        // The scheme's patterns lie 8 numbers apart: 5, 13, 21, 29 and 37.
        EXPECT_EQ(screen.m_apszCamos, (std::vector<std::string>{"05chas11.bmp", "13chas11.bmp", "21chas11.bmp",
                                                                 "29chas11.bmp", "37chas11.bmp"}));
        EXPECT_TRUE(screen.m_pCamoBar->GetStyle() & WS_VISIBLE);
        EXPECT_STREQ(Slot0().m_szCamo, "05chas11.bmp");
    }
    // A list of one pattern a scheme.
    WriteIniInt("Camos", "Num", 8);
    Slot0() = CSetupPlayer();
    Slot0().m_nCamoId = 5;
    {
        CPlayerSetupScreen screen(&g_GameSetup, 0);
        // With the registered list cut to 8 entries, one of the scheme's five patterns is left.
        ASSERT_EQ(screen.m_apszCamos.size(), 1u);
        EXPECT_FALSE(screen.m_pCamoBar->GetStyle() & WS_VISIBLE) << "one pattern has no scroll bar";
        EXPECT_STREQ(Slot0().m_szCamo, "05chas11.bmp") << "and is chosen";
    }
}

TEST_F(PlayerSetupTest, AnInsigniaNoLongerRegisteredStartsAtTheFirst)
{
    // A single name in the slot is enough to make it a used one; here both are set, and just the
    // insignia is unknown to the list.
    std::strcpy(Slot0().m_szInsignia, "gone.bmp");
    std::strcpy(Slot0().m_szCamo, "03chas11.bmp");
    Slot0().m_nTeam = 7;
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    EXPECT_EQ(screen.m_nInsignia, 0);
    EXPECT_STREQ(Slot0().m_szInsignia, "star.bmp");
    EXPECT_EQ(Slot0().m_nTeam, 7) << "a slot with names is not read from the settings file";
    // The test sets no colour number. The screen finds colour 3, the button at offset 2, from the
    // name 03chas11.bmp.
    EXPECT_EQ(screen.IsDlgButtonChecked(IDC_SETUP_COLOUR + 2), 1) << "the colour of the slot's pattern";
}

TEST_F(PlayerSetupTest, TheArrowsGoRoundTheCountries)
{
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    // The last country, so that one step right must pass the end and come to 1, and one step left
    // must come back to 32. Country 0 is not part of the round.
    screen.SetCountry(32);
    screen.WndProc(WM_COMMAND, IDC_SETUP_RIGHT, 0);
    EXPECT_EQ(Slot0().m_nTeam, 1);
    screen.WndProc(WM_COMMAND, IDC_SETUP_LEFT, 0);
    EXPECT_EQ(Slot0().m_nTeam, 32);
    EXPECT_EQ(screen.m_pGlobe->GetCountry(), 32);
    // A click beside every country keeps the country there was.
    screen.WndProc(WM_COMMAND, WPARAM(0xFFFFu << 16 | IDC_SETUP_GLOBE), 0);
    EXPECT_EQ(Slot0().m_nTeam, 32);
    // The globe sends the clicked country in the high word, here 5, above its own id in the low
    // word. 0xFFFF in that place, as in the command before, means no country.
    screen.WndProc(WM_COMMAND, WPARAM(5u << 16 | IDC_SETUP_GLOBE), 0);
    EXPECT_EQ(Slot0().m_nTeam, 5);
}

TEST_F(PlayerSetupTest, AColourSchemeChoosesItsFirstPatternForThePreview)
{
    Slot0().m_nCamoId = 1;
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    // The argument counts from 0, so 2 is weapon set 3; the preview below reports the set counted
    // from 1. Choosing the set before the colour makes the scheme look for its pattern with that
    // set.
    screen.SetWeaponSet(2);
    screen.WndProc(WM_COMMAND, IDC_SETUP_COLOUR + 3, 0);
    EXPECT_EQ(Slot0().m_nCamoId, 4);
    EXPECT_STREQ(Slot0().m_szCamo, "04chas31.bmp") << "the pattern of weapon set 3";
    EXPECT_EQ(screen.m_nCamo, 0);
    EXPECT_EQ(screen.m_pPreview->GetWeaponSet(), 3);
    // The material is an index, for which 0 is already a valid value.
    EXPECT_GE(screen.m_pPreview->GetChassisMaterial(), 0) << "the chassis carries the insignia";
}

TEST_F(PlayerSetupTest, AnEarlierWeaponSetPlaysTheCannonBackwards)
{
    g_EngineConfig.MenuAnimations = 1;
    std::vector<int> frames;
    // nChanged is both a frame number and a flag: 0 means that the cannon has not yet been turned
    // back.
    int nMode = -1, nFirst = -1, nLast = -1, nChanged = 0;
    CHookedScreen<CPlayerSetupScreen> screen(
        [&](CHookedScreen<CPlayerSetupScreen>& s, int nFrame) {
            if (nFrame == 1) s.SetWeaponSet(2);
            // Waits until the cannon stands at frame 900, the place of weapon set 3, so that the
            // way back starts from rest at the end. If it never gets there, nChanged stays 0 and
            // the assertion after the loop reports it.
            if (nFrame > 1 && !nChanged && s.m_pCannon->GetCurrentFrame() == 900) {
                s.SetWeaponSet(0);
                nChanged = nFrame;
                // Read straight after the change, before another frame can alter the animation's
                // state.
                nMode = s.m_pCannon->GetAnimMode();
                nFirst = s.m_pCannon->GetFirstFrame();
                nLast = s.m_pCannon->GetLastFrame();
            }
            if (nChanged && nFrame > nChanged) frames.push_back(s.m_pCannon->GetCurrentFrame());
            // Ends when the cannon is back at frame 0. The limit of 600 frames keeps a cannon that
            // stands still from running the test forever; the checks below then fail instead.
            return nFrame > 600 || (nChanged && !frames.empty() && frames.back() == 0) ? IDOK : 0;
        },
        &g_GameSetup, 0);
    screen.DoModal();
    ASSERT_GT(nChanged, 0) << "the cannon reached weapon set 3";
    EXPECT_EQ(nMode, 4) << "backwards";
    // Playing backwards does not swap the range: the first frame stays the lower one, and the mode
    // alone gives the direction.
    EXPECT_EQ(nFirst, 0);
    EXPECT_EQ(nLast, 900);
    ASSERT_FALSE(frames.empty());
    // Reading from the back in rising order is the same as never rising from the front. Equal
    // neighbours pass, so 900, 600, 600, 0 is accepted.
    EXPECT_TRUE(std::is_sorted(frames.rbegin(), frames.rend())) << "the frames only go down";
    EXPECT_EQ(frames.back(), 0);
}

TEST_F(PlayerSetupTest, OKWritesTheChoiceAndBackLeavesTheFileButKeepsTheSlot)
{
    const std::string before = Ini();
    {
        CHookedScreen<CPlayerSetupScreen> screen(
            [](CHookedScreen<CPlayerSetupScreen>& s, int) {
                s.SetCountry(9);
                s.SetWeaponSet(1);
                // The hook returns 0 after this, so it is the screen's own handling of the command
                // that ends DoModal and gives the result.
                s.WndProc(WM_COMMAND, IDCANCEL, 0);
                return 0;
            },
            &g_GameSetup, 0);
        EXPECT_EQ(screen.DoModal(), IDCANCEL);
    }
    EXPECT_EQ(Ini(), before) << "Back writes nothing";
    EXPECT_EQ(Slot0().m_nTeam, 9) << "the slot keeps the changes";
    EXPECT_EQ(Slot0().m_nModels, 2);
    // With false, as after Back, the second argument decides where the road leads; with true it
    // goes on to the next screen.
    EXPECT_EQ(PlayerSetupNextCommand(false, 2), 19021);
    EXPECT_EQ(PlayerSetupNextCommand(false, 1), 19030) << "boot camp";
    EXPECT_EQ(PlayerSetupNextCommand(true, 1), 19023);
    {
        // Nothing is changed in this second screen. It opens on the slot as Back left it, and OK
        // writes those values.
        CHookedScreen<CPlayerSetupScreen> screen(
            [](CHookedScreen<CPlayerSetupScreen>& s, int) {
                s.WndProc(WM_COMMAND, IDOK, 0);
                return 0;
            },
            &g_GameSetup, 0);
        EXPECT_EQ(screen.DoModal(), IDOK);
    }
    // The default of 0 differs from the expected 9, so the value must really come from the file.
    EXPECT_EQ(ReadIniInt("Player", "Country", 0), 9u);
    EXPECT_EQ(ReadIniInt("Player", "WeaponSet", 0), 2u);
    EXPECT_STREQ(ReadIniString("Player", "Insignia", ""), Slot0().m_szInsignia);
    EXPECT_STREQ(ReadIniString("Player", "Camo", ""), Slot0().m_szCamo);
    // The next empty slot starts from the file.
    g_GameSetup.m_aPlayers[1] = CSetupPlayer();
    // Slot 1 has no names, so the constructor fills it from the settings that OK has just written
    // through slot 0.
    CPlayerSetupScreen next(&g_GameSetup, 1);
    EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nTeam, 9);
    EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nModels, 2);
    g_bNetworkPlay = 1;
    EXPECT_EQ(PlayerSetupNextCommand(true, 2), 0) << "the session's screens take the result";
    EXPECT_EQ(PlayerSetupNextCommand(false, 1), 0);
}

TEST_F(PlayerSetupTest, AnImportedInsigniaIsRegisteredOnceAndChosen)
{
    WriteTestBitmap(m_dir.Path("pics/eagle.bmp"), 96, 96, 8);
    const std::string folder = m_dir.Path("pics/");
    const std::string path = folder + "eagle.bmp";
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    const int nBefore = GetInsigniaCount();
    ASSERT_TRUE(screen.TakeImportedInsignia(path.c_str(), "eagle", folder.c_str()));
    ASSERT_EQ(GetInsigniaCount(), nBefore + 1);
    // Entries count from 0, so the old count is the index of the entry added at the end.
    EXPECT_EQ(screen.m_nInsignia, nBefore) << "the new last entry is chosen";
    const std::string name = Slot0().m_szInsignia;
    EXPECT_TRUE(InsigniaFileExists(name.c_str()));
    // Moves the choice away first; otherwise the check after the second import would hold even if
    // that import chose nothing.
    screen.SetInsignia(0);
    ASSERT_TRUE(screen.TakeImportedInsignia(path.c_str(), "eagle", folder.c_str()));
    EXPECT_EQ(GetInsigniaCount(), nBefore + 1) << "the same file twice is registered once";
    EXPECT_EQ(screen.m_nInsignia, nBefore) << "and the last entry is chosen again";
    // The second import gives the same registered name, which is how the picture is known again.
    EXPECT_EQ(name, Slot0().m_szInsignia);
    // A picture that cannot be copied registers nothing.
    EXPECT_FALSE(screen.TakeImportedInsignia((folder + "none.bmp").c_str(), "none", folder.c_str()));
    EXPECT_EQ(GetInsigniaCount(), nBefore + 1);

    WriteTestBitmap(m_dir.Path("pics/sand.bmp"), 256, 256, 8);
    screen.SetColour(6);
    // Taken after the colour is set, since SetColour fills the list anew with that scheme's
    // patterns.
    const size_t nPatterns = screen.m_apszCamos.size();
    ASSERT_TRUE(screen.TakeImportedCamo((folder + "sand.bmp").c_str(), "sand", folder.c_str()));
    ASSERT_EQ(screen.m_apszCamos.size(), nPatterns + 1) << "the scheme's patterns and the new one";
    EXPECT_TRUE(CamoFileExists(screen.m_apszCamos.back().c_str()));
    // At least two patterns are listed now, and the bar is hidden just for a single one.
    EXPECT_TRUE(screen.m_pCamoBar->GetStyle() & WS_VISIBLE);
}

// The session's table, owned by the test.
class PlayerSetupNetworkTest : public PlayerSetupTest {
protected:
    void SetUp() override
    {
        PlayerSetupTest::SetUp();
        g_bNetworkPlay = 1;
        // The id of the player at this screen. The row with id 1 in the tests' tables is therefore
        // his own, and the others belong to other players.
        m_Table.m_dpidLocal = 1;
        // With its names filled in, the slot is not read from the settings file, and each test
        // starts from colour 3 unless it says otherwise.
        std::strcpy(Slot0().m_szInsignia, "star.bmp");
        std::strcpy(Slot0().m_szCamo, "03chas11.bmp");
        Slot0().m_nCamoId = 3;
    }
    static CNetPlayerInfo Row(int32_t dpid, int nColour, const char* pszCamo, const char* pszInsignia, bool bAnnounced)
    {
        CNetPlayerInfo row;
        row.m_dpid = dpid;
        row.m_Setup.m_nCamoId = nColour;
        std::strcpy(row.m_Setup.m_szCamo, pszCamo);
        std::strcpy(row.m_Setup.m_szInsignia, pszInsignia);
        // Without the flag a row stands in the table, but its pattern and insignia have not been
        // announced to the others.
        row.m_dwFlags = bAnnounced ? uint32_t(NETROW_ANNOUNCED_CAMO) : 0u;
        return row;
    }
    static void Announce(CPlayerSetupScreen& screen)
    {
        const uint32_t dwType = 1010;
        // The message carries nothing but its type. The screen takes the choices from the table,
        // so the rows must be in place before this call.
        screen.OnApplicationMessage(nullptr, const_cast<uint32_t*>(&dwType), 2, 1);
    }
    // The screens get its address and are locals of the test bodies, so the table outlives them.
    CNetPlayerTable m_Table;
};

TEST_F(PlayerSetupNetworkTest, AColourAnnouncedByAnotherIsTakenFromThePlayer)
{
    // Both rows hold colour 3, but the other player's alone is announced, so it is the local
    // player who must give way.
    m_Table.m_Rows = {Row(1, 3, "03chas11.bmp", "star.bmp", false), Row(2, 3, "03chas11.bmp", "cross.bmp", true)};
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    // Without a table nothing is taken yet, and the button shows.
    EXPECT_TRUE(Visible(screen, IDC_SETUP_COLOUR + 2));
    screen.SetNetPlayerTable(&m_Table);
    Announce(screen);
    EXPECT_FALSE(Visible(screen, IDC_SETUP_COLOUR + 2)) << "button 122 hides at once";
    EXPECT_EQ(screen.m_nColour, 1) << "the first free colour";
    EXPECT_EQ(Slot0().m_nCamoId, 1);
    EXPECT_STREQ(Slot0().m_szCamo, "01chas11.bmp") << "and its first pattern";
    EXPECT_EQ(screen.IsDlgButtonChecked(IDC_SETUP_COLOUR), 1);

    // The other player leaves the session: his colour is free again.
    m_Table.m_Rows.pop_back();
    const uint32_t dwLeft = 5;
    // The row is removed before the message is sent, because the screen works out the free colours
    // from what the table holds at that moment.
    screen.OnSystemMessage(nullptr, const_cast<uint32_t*>(&dwLeft), 0, 1);
    EXPECT_TRUE(Visible(screen, IDC_SETUP_COLOUR + 2));
}

TEST_F(PlayerSetupNetworkTest, AnOpponentsInsigniaBlocksInAnyCapitalsAndATeamMatesDoesNot)
{
    m_Table.m_Rows = {Row(1, 3, "03chas11.bmp", "star.bmp", false), Row(4, 5, "05chas11.bmp", "Star.bmp", true)};
    // The team is read from the local player's own row: members 1 and 4 make player 4 a mate,
    // although his "Star.bmp" is the same insignia in other capitals.
    m_Table.m_Rows[0].m_Team.m_anMembers[0] = 1;
    m_Table.m_Rows[0].m_Team.m_anMembers[1] = 4;
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    screen.SetNetPlayerTable(&m_Table);
    Announce(screen);
    EXPECT_TRUE(screen.IsInsigniaUnique()) << "a team-mate may show the same insignia";
    EXPECT_TRUE(Visible(screen, IDOK));
    EXPECT_EQ(screen.m_pFrame->m_pOverlay, nullptr);

    // Player 7 is not among the members. The mate's row stays in the table, so the change in the
    // result comes from this row alone.
    m_Table.m_Rows.push_back(Row(7, 6, "06chas11.bmp", "STAR.BMP", true));
    Announce(screen);
    EXPECT_FALSE(screen.IsInsigniaUnique()) << "an opponent's in other capitals blocks it";
    EXPECT_FALSE(Visible(screen, IDOK));
    // The frame points at the screen's own surface while the insignia is blocked, and at nothing
    // while it is free.
    EXPECT_EQ(screen.m_pFrame->m_pOverlay, &screen.m_surfBadInsignia);
}

TEST_F(PlayerSetupNetworkTest, APlayersOwnAnnouncedColourStaysOffered)
{
    Slot0().m_nCamoId = 2;
    std::strcpy(Slot0().m_szCamo, "02chas11.bmp");
    // Here the local player's own row is announced too, which must not take his colour from him.
    m_Table.m_Rows = {Row(1, 2, "02chas11.bmp", "star.bmp", true), Row(2, 5, "05chas11.bmp", "cross.bmp", true)};
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    screen.SetNetPlayerTable(&m_Table);
    Announce(screen);
    EXPECT_TRUE(Visible(screen, IDC_SETUP_COLOUR + 1)) << "his own row marks colour 2, yet it stays his";
    EXPECT_FALSE(Visible(screen, IDC_SETUP_COLOUR + 4));
    EXPECT_EQ(screen.m_nColour, 2);
    // Asks the table alone, without a screen: his own announced pattern is still unlike the other
    // player's.
    EXPECT_TRUE(SetupOffersBack(m_Table));
    // Another player with the same pattern: his pictures are no longer his alone.
    m_Table.m_Rows.push_back(Row(3, 7, "02chas11.bmp", "ring.bmp", true));
    EXPECT_FALSE(SetupOffersBack(m_Table));
    Announce(screen);
    // The new row says colour 7 but holds the pattern 02chas11.bmp. Colour 2 is hidden all the
    // same, so it is the pattern that counts here, not the number beside it.
    EXPECT_FALSE(Visible(screen, IDC_SETUP_COLOUR + 1));
}

} // namespace
