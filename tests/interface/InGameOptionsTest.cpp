// The in-game options: the saved settings applied when the match screen is built (with and
// without a settings file), the general page's switches, the sound page's bars and the music
// player, the camera page's switches, what each page writes and when, and the pictures of the
// four pages.
#include "InterfaceTestWorld.h"

#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "input/CameraController.h"
#include "input/CameraHandles.h"
#include "interface/CommandPanel.h"
#include "interface/IconDisplay.h"
#include "interface/InGameOptions.h"
#include "interface/RadioMessages.h"
#include "interface/ResourceWindow.h"
#include "interface/UnitInfoWindow.h"
#include "landscape/LandscapeScene.h"
#include "shell/MusicPlayer.h"
#include "shell/SoundEngine.h"

#include "win/platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace uitest;

// Drives the in-game options window on a built match screen and compares the live state, the
// controls on the page and the settings file. A test writes its settings first, because they are
// applied while Screen() builds the interface; then it shows the window, changes pages with tab
// commands and works the controls by message. Showing the window or choosing a tab makes a page
// and hiding the window drops it, so a page pointer is good only until the next such step.
class InGameOptionsTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        const std::pair<int, const char*> texts[] = {
            {288, "Map"}, {289, "Unit buttons"}, {290, "Unit information"}, {291, "Radio messages"},
            {292, "Resources"}, {433, "Division"}, {999, "Unit icons"}, {1000, "Sticky icons"},
            {759, "Effects"}, {760, "Voices"}, {761, "Music"}, {858, "Score weights"}, {633, "Damage dealt"},
            {634, "Damage taken"}, {635, "Kills"}, {636, "Losses"}, {637, "Mined"}, {638, "Refined"},
            {591, "Last standing"}, {860, "Flags held"}, {859, "Flag time"}, {1072, "Stadium"},
            {1073, "Auto track"}, {1074, "Constrain turns"}, {1075, "Filtered"}, {1076, "Show focus"}};
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        g_CameraController.Create();
        g_SoundEngine.SetSFXVolume(50);
        g_SoundEngine.SetVoiceVolume(70);
    }
    void TearDown() override
    {
        DestroyMusicPlayer();
        InterfaceScreen::TearDown();
    }
    static void Settings(int nPlayStyle, int nTimeTotal)
    {
        // Changes a copy and hands it back, so the other rules keep their values. It has to run
        // before Screen(), since the rules decide which windows the new interface gets.
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nPlayStyle = nPlayStyle;
        s.m_nTimeTotal = nTimeTotal;
        g_GameRules.SetSettings(s);
    }
    static CInGameOptionsWindow* Options()
    {
        // Looked up anew on each call, so the result stays right after the interface is destroyed
        // and built again. It is null with no interface, no such child or a child of another type.
        return g_pMasterInterface ? dynamic_cast<CInGameOptionsWindow*>(g_pMasterInterface->FindChild(kInGameOptionsId))
                                  : nullptr;
    }
    static std::string IniText()
    {
        std::string host;
        if (!PlatformMapPath(GetIniPath(), &host)) return "";
        std::ifstream in(host);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // These tests never write -7, so getting it back means that the key is missing from the file.
    // That tells a value not yet written from a saved 0.
    static int Ini(const char* pszSection, const char* pszKey) { return int(ReadIniInt(pszSection, pszKey, -7)); }
    static CDDToggle* Box(CDDWindow* pPage, int nId) { return dynamic_cast<CDDToggle*>(pPage->FindChild(nId)); }
    // A click on a check box of the page: its mark flips, then its command reaches the page.
    static void Click(CDDWindow* pPage, int nId)
    {
        // The command goes straight to the page, past the control, so the mark has to be flipped
        // by hand. With no such box the command is still sent.
        if (CDDToggle* p = Box(pPage, nId)) p->SetCheck(p->GetCheck() ? 0 : 1);
        DDSendMessage(pPage, WM_COMMAND, WPARAM(nId), 0);
    }
    static void Slide(CDDWindow* pPage, int nId, int nPos)
    {
        auto* pBar = dynamic_cast<CDDRangeControl*>(pPage->FindChild(nId));
        ASSERT_NE(pBar, nullptr);
        pBar->SetPos(nPos);
        // As with a Windows trackbar, lParam names the bar that moved. wParam is 0 and carries no
        // position, so the new value is found only in the bar itself and SetPos has to come first.
        DDSendMessage(pPage, WM_HSCROLL, 0, LPARAM(pBar));
    }
};

TEST_F(InGameOptionsTest, WithoutASettingsFileTheWindowsShowAndIconsAreOn)
{
    std::string host;
    // The file has to be gone before Screen() applies the settings, or the defaults wouldn't be
    // what is tested. When there is no file, remove just returns false.
    if (PlatformMapPath(GetIniPath(), &host)) std::filesystem::remove(host);
    // In play style 0 a time total such as 30, rather than -1, gives the match a resource window,
    // which the loop below needs.
    Settings(0, 30);
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(Options(), nullptr);
    for (InterfaceWindow* p : std::initializer_list<InterfaceWindow*>{g_pCommandPanel, g_pUnitInfoWindow, g_pRadioMsgWindow,
                                                                      g_pResourceWindow}) {
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->IsShown()) << p->GetId();
    }
    EXPECT_EQ(g_IconDisplay.m_bIconsEnabled, 1);
    EXPECT_EQ(g_bIconsEnable, 1);
    EXPECT_EQ(g_bStickyIcons, 0);
    EXPECT_FALSE(IsStickyIconsOptionOn());
    // What was applied is written back, as decimal text.
    EXPECT_EQ(Ini("InGameOptions", "UnitButtons"), 1);
    EXPECT_EQ(Ini("InGameOptions", "IconsEnable"), 1);
    EXPECT_EQ(Ini("InGameOptions", "StickyIcons"), 0);
    EXPECT_NE(IniText().find("[InGameOptions]"), std::string::npos);
}

TEST_F(InGameOptionsTest, SavedSettingsStartTheMatchWithoutIconsAndWithSavedWindowsAlone)
{
    // This key isn't one of the options; it is there to show that their writes leave the rest of
    // the file alone.
    WriteIniString("Profile", "Name", "Ansgar");
    WriteIniInt("InGameOptions", "IconsEnable", 0);
    WriteIniInt("InGameOptions", "StickyIcons", 7);
    WriteIniInt("InGameOptions", "UnitInfo", 0);
    ASSERT_NE(Screen(), nullptr);
    EXPECT_EQ(g_IconDisplay.m_bIconsEnabled, 0);
    EXPECT_TRUE(IsStickyIconsOptionOn()) << "any value but 0 is on";
    EXPECT_FALSE(g_pUnitInfoWindow->IsShown()) << "a window whose setting is 0 keeps its first state";
    CInGameOptionsWindow* pOptions = Options();
    pOptions->Show();
    ASSERT_NE(pOptions->GetPage(), nullptr);
    EXPECT_EQ(Box(pOptions->GetPage(), IDC_OPT_ICONS)->GetCheck(), 0);
    EXPECT_EQ(Box(pOptions->GetPage(), IDC_OPT_STICKY)->GetCheck(), 1);
    // Switching the icons on writes the key at once; the player's other settings stay.
    Click(pOptions->GetPage(), IDC_OPT_ICONS);
    EXPECT_EQ(g_IconDisplay.m_bIconsEnabled, 1);
    EXPECT_EQ(Ini("InGameOptions", "IconsEnable"), 1);
    Click(pOptions->GetPage(), IDC_OPT_UNITINFO);
    EXPECT_TRUE(g_pUnitInfoWindow->IsShown());
    EXPECT_EQ(Ini("InGameOptions", "UnitInfo"), 1);
    EXPECT_STREQ(ReadIniString("Profile", "Name", ""), "Ansgar");
}

TEST_F(InGameOptionsTest, TheResourceSwitchOnlyWhereTheMatchHasAResourceWindow)
{
    struct Case {
        int nPlayStyle, nTimeTotal;
        bool bBox;
    };
    // Play style 0 is Skirmish.
    const Case cases[] = {{0, -1, false}, {0, 20, true}, {1, -1, true}};
    for (const Case& c : cases) {
        Settings(c.nPlayStyle, c.nTimeTotal);
        ASSERT_NE(Screen(), nullptr);
        Options()->Show();
        EXPECT_EQ(Box(Options()->GetPage(), IDC_OPT_RESOURCEINFO) != nullptr, c.bBox) << c.nPlayStyle << " " << c.nTimeTotal;
        // The resource window is decided when the interface is built, so the old interface has to
        // go before the next case can get one made from its own settings.
        DestroyMasterInterface();
    }
}

TEST_F(InGameOptionsTest, TheMusicBarStopsAndStartsThePlayerAndTheSoundKeysWriteOnLeaving)
{
    ASSERT_NE(Screen(), nullptr);
    CreateMusicPlayer(g_hwndMain);
    ASSERT_NE(g_pMusicPlayer, nullptr);
    g_pMusicPlayer->SetVolume(40);
    CInGameOptionsWindow* pOptions = Options();
    pOptions->Show();
    DDSendMessage(pOptions, WM_COMMAND, IDC_OPT_TAB_SOUND, 0);
    CDDWindow* pPage = pOptions->GetPage();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(dynamic_cast<CDDRangeControl*>(pPage->FindChild(IDC_OPT_SFX))->GetPos(), 50);
    EXPECT_EQ(dynamic_cast<CDDRangeControl*>(pPage->FindChild(IDC_OPT_VOICE))->GetPos(), 70);
    // Something has to be playing first, or finding the music stopped below would prove nothing.
    g_pMusicPlayer->PlaySegment(0);
    Slide(pPage, IDC_OPT_MUSIC, 0);
    EXPECT_EQ(Ini("Sounds", "MusicMute"), 1);
    EXPECT_EQ(Ini("Sounds", "MusicVol"), 0);
    // Both outcomes pass: the player may be gone altogether or still there but silent. The pointer
    // is therefore tested before it is used.
    EXPECT_TRUE(!g_pMusicPlayer || !g_pMusicPlayer->IsPlaying());
    Slide(pPage, IDC_OPT_MUSIC, 65);
    EXPECT_NE(g_pMusicPlayer, nullptr) << "moving the music up makes a player";
    EXPECT_EQ(Ini("Sounds", "MusicMute"), 0);
    EXPECT_STREQ(pPage->FindChild(IDC_OPT_MUSIC_LABEL)->Text(), "65%");
    Slide(pPage, IDC_OPT_SFX, 30);
    EXPECT_EQ(Ini("Sounds", "SFXVol"), -7) << "the effects and voices wait for the page to be left";
    // The same tab again rebuilds the page with the volumes as they are now.
    DDSendMessage(pOptions, WM_COMMAND, IDC_OPT_TAB_SOUND, 0);
    EXPECT_EQ(Ini("Sounds", "SFXVol"), 30);
    EXPECT_EQ(dynamic_cast<CDDRangeControl*>(pOptions->GetPage()->FindChild(IDC_OPT_SFX))->GetPos(), 30);
    // pPage points to the page that the tab command replaced, so the bar is looked up through
    // GetPage() again.
    Slide(pOptions->GetPage(), IDC_OPT_VOICE, 20);
    pOptions->Hide();
    EXPECT_EQ(pOptions->GetPage(), nullptr);
    EXPECT_EQ(Ini("Sounds", "VoiceVol"), 20);
    EXPECT_EQ(Ini("Sounds", "MusicVol"), 65);
}

TEST_F(InGameOptionsTest, TheCameraPageReadsAndWritesItsSwitches)
{
    WriteIniInt("CamOptions", "AutoTrack", 0);
    WriteIniInt("CamOptions", "Show Focus", 5);
    ASSERT_NE(Screen(), nullptr);
    CInGameOptionsWindow* pOptions = Options();
    pOptions->Show();
    DDSendMessage(pOptions, WM_COMMAND, IDC_OPT_TAB_CAMERA, 0);
    CDDWindow* pPage = pOptions->GetPage();
    ASSERT_NE(pPage, nullptr);
    const CCameraOptions& o = GetCameraOptions();
    EXPECT_FALSE(o.m_bAutoTrack);
    EXPECT_TRUE(o.m_bShowFocus);
    EXPECT_TRUE(o.m_bConstrainRot) << "a missing key is on";
    // Auto track starts off from its saved 0 and show focus starts on from its saved 5, so one
    // click on each tests both directions of a switch.
    Click(pPage, IDC_OPT_AUTOTRACK);
    Click(pPage, IDC_OPT_SHOWFOCUS);
    Click(pPage, IDC_OPT_FILTERED);
    EXPECT_TRUE(o.m_bAutoTrack);
    EXPECT_FALSE(o.m_bShowFocus);
    EXPECT_TRUE(o.m_bFiltered) << "the camera has no filtering to switch";
    EXPECT_EQ(Box(pPage, IDC_OPT_FILTERED)->GetCheck(), 1);
    // The stadium flag has to follow the click at once, while the file is read only after Hide,
    // when the page's keys must be in it.
    Click(pPage, IDC_OPT_STADIUM);
    EXPECT_FALSE(g_bStadiumShown);
    pOptions->Hide();
    EXPECT_EQ(Ini("CamOptions", "AutoTrack"), 1);
    EXPECT_EQ(Ini("CamOptions", "Show Focus"), 0);
    EXPECT_EQ(Ini("CamOptions", "StadVis"), 0);
    EXPECT_EQ(Ini("CamOptions", "Filtered"), 1);
    EXPECT_NE(IniText().find("Show Focus=0"), std::string::npos);
}

TEST_F(InGameOptionsTest, PicturesOfTheFourPages)
{
    // Play style 1 has a resource window even with a time total of -1, so the general page is
    // pictured with its resource switch.
    Settings(1, -1);
    ASSERT_NE(Screen(), nullptr);
    CInGameOptionsWindow* pOptions = Options();
    pOptions->Show();
    const struct {
        int nTab;
        const char* pszName;
    } pages[] = {{IDC_OPT_TAB_GENERAL, "options_general"},
                 {IDC_OPT_TAB_SOUND, "options_sound"},
                 {IDC_OPT_TAB_SCORES, "options_scores"},
                 {IDC_OPT_TAB_CAMERA, "options_camera"}};
    for (const auto& p : pages) {
        // The tab command only changes the page; the back buffer shows it once a frame has been
        // drawn, so the frames have to come between the command and the comparison.
        DDSendMessage(pOptions, WM_COMMAND, WPARAM(p.nTab), 0);
        Frame();
        Frame();
        guitest::ExpectPicture(g_lpBackBuffer, pOptions->GetScreenRect(), p.pszName);
    }
}

} // namespace
