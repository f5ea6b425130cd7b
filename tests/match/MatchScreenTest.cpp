// The match screen and its initial-units panel on the toolkit's test display: the rules'
// messages as child windows, the panel's choosing, which never touches the credits, the
// command it sends, the countdown that opens and closes it, and its picture.

#define KV_GUI_TEST_DIR KV_MATCH_TEST_DIR
#include "../gui/GuiTestSupport.h"

#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "match/InitialUnitsPanel.h"
#include "match/LocalDelivery.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "campaign/WavManager.h"
#include "match/Player.h"
#include "match/PlayerModels.h"
#include "match/Slices.h"
#include "gui/InGameSeams.h"
#include "gui/InterfaceWindow.h"
#include "gui/ModelPreview.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Render.h"
#include "SpinningModel.h"
#include "Viewport.h"

#include <algorithm>
#include <memory>

namespace {

using guitest::GuiTest;

// Filled by the engine's trace sink while a test runs. SetUp empties it before installing the
// sink, so a search finds lines of the current test only.
std::vector<std::string> g_Trace;
// Copies the line into a string, so the caller's buffer need not outlive the call.
void KeepTrace(const char* pszLine) { g_Trace.emplace_back(pszLine); }
// True if some kept line contains the text. It is a substring match, so neither the rest of the
// line, nor how often it came, nor its place among the others is checked.
bool Traced(const std::string& what)
{
    return std::any_of(g_Trace.begin(), g_Trace.end(), [&](const std::string& s) { return s.find(what) != std::string::npos; });
}

// Kinds of the local player's table: costs 75, 255 and 40 (see the command's tests).
constexpr int kTank = 0;
constexpr int kCarrier = 1;
constexpr int kRifles = 2;
// Lies inside the counted part of the table but is not offered for choosing: the chooser is
// expected to list only kinds 0 to 2.
constexpr int kMine = 3;
// Doubles as the table's count at set-up. With a count of 4 only kinds 0 to 3 exist, and this
// entry, though filled in, stays out of reach until a test raises the count to 5.
constexpr int kDesign = 4;

// Builds a two-player match with identical kind tables and the match screen on top of it. The
// order in SetUp matters: pictures, fonts, kinds, settings and texts are all in place before the
// screen is created last.
class MatchScreenTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        WritePanelPictures();
        LoadPanelFonts();
        g_Trace.clear();
        SetEngineTraceSink(KeepTrace);
        // Comes before the tables, stocks and settings below are filled, so what the test sets is
        // not mixed with what an earlier test left.
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            UnitSpec* s = g_aUnitSpecs[p];
            auto kind = [&](int n, const char* pszName, int32_t nType, int nPrice, int nWeapons) {
                // Starts from an empty record, because TearDown resets only the counts: weapon
                // slots, models or designs from an earlier test would otherwise still be in the
                // table.
                s[n] = UnitSpec{};
                s[n].nIndex = n;
                s[n].pszName = pszName;
                s[n].nTypeCode = nType;
                s[n].nPrice = nPrice;
                s[n].nWeaponCount = int16_t(nWeapons);
                s[n].nHitPoints = 2500;
                // The panel shows this in km/h: 15 x 3.6 = 54, the figure the choosing test looks
                // for.
                s[n].ground.wSpeed = 15;
            };
            kind(kTank, "Tank", 0xA01, 100, 0);
            kind(kCarrier, "Carrier", 0x408201, 60, 2);
            kind(kRifles, "Rifles", 0xCA01, 40, 0);
            kind(kMine, "Mine", 0x2000201, 10, 0);
            kind(kDesign, "Design", 0xA01, 100, 0);
            // Leaves the design just past the end of the table; see the constant.
            g_anUnitSpecCount[p] = kDesign;
            g_aPlayers[p].m_anStocks[STOCK_CREDITS] = 500;
        }
        CGameSettings s;
        // The selection time is in minutes: 5 gives the countdown total of 300 s that the
        // countdown test expects.
        s.m_nTimeSelect = 5;
        // The most units a player may choose. The panel's "Ordered n - 4" line and the disabling
        // of its select button both follow from it.
        s.m_nUnitInitial = 4;
        s.m_nPlayerCount = 2;
        g_GameRules.SetSettings(s);
        const std::pair<int, const char*> texts[] = {{42, "Fuel"}, {47, "Weapon"}, {54, "Name"}, {57, "Armour"},
                                                     {59, "Ammunition"}, {60, "Speed"}, {175, "Add"}, {176, "Remove"},
                                                     {177, "Finish"}, {178, "Ordered"}, {179, "Cost"}, {180, "Credits"},
                                                     {181, "Time left"}};
        // The panel's captions are looked up by these numbers, so the strings the tests compare,
        // such as "Credits: 425", are built from the words given here.
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        LevelInfoRecord info;
        std::snprintf(info.szName, sizeof(info.szName), "%s", "Lakeland");
        m_pScreen = CreateMasterInterface(info);
    }

    void TearDown() override
    {
        // The screen goes before the globals and texts it was built on. Some tests have already
        // destroyed it themselves, so this also runs when there is no screen.
        DestroyMasterInterface();
        // The map window's top-down map made the map's view (and with it the master light) on
        // this test's device: both go with it, as the level's release lets them go in a match.
        for (CViewport& v : viewport) v.Release();
        ResetAllGlobals();
        // The records stay in the table and only the counts go to 0, which is why SetUp clears
        // each record before filling it.
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        FreeGameText();
        // Detached before the base class tears down, so nothing logged from there on lands in the
        // kept trace.
        SetEngineTraceSink(nullptr);
        GuiTest::TearDown();
    }

    void WritePanelPictures()
    {
        // Buttons: two cells, normal then pressed; the arrows and the bar of the chooser.
        auto button = [](int x, int y, int w, int h) -> uint32_t {
            // The width covers both cells: 56 gives two of 28 pixels, 320 gives two of 160.
            const int cw = w / 2;
            // A two-pixel border is drawn round each cell separately. In a 56-pixel picture
            // columns 0, 1, 26 and 27 frame the left cell and 28, 29, 54 and 55 the right one.
            const bool edge = x % cw < 2 || x % cw >= cw - 2 || y < 2 || y >= h - 2;
            return edge ? 0xD0D0D0 : (x < cw ? 0x206020 : 0x602020);
        };
        guitest::WritePicture(DataPath("finishi2.bmp"), 56, 28, button);
        guitest::WritePicture(DataPath("removei.bmp"), 56, 28, button);
        guitest::WritePicture(DataPath("selecti2.bmp"), 320, 32, button);
        // Two halves of 12 pixels in different shades, so the picture shows which one was drawn.
        guitest::WritePicture(DataPath("smscrr.bmp"), 24, 8, [](int x, int, int, int) -> uint32_t {
            return x < 12 ? 0xC0C000 : 0x808000;
        });
        guitest::WritePicture(DataPath("ScrollBar.bmp"), 24, 8, [](int, int, int, int) -> uint32_t { return 0x404080; });
    }

    // The panel's figures use fonts 5 and 6 of the interface, which the bench does not load.
    void LoadPanelFonts()
    {
        // One grey font serves the four names no figure depends on; the two loaded below get
        // colours of their own, so a mix-up of fonts 5 and 6 shows in the picture.
        const std::vector<uint8_t> grey = guitest::BoxFont(0x00C0C0C0);
        // A failed ASSERT leaves only this function, and SetUp carries on after it, so later
        // failures of the same test may stem from here.
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("panelfonts.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntHUD1.QFT", grey}, {"FntHUD2.QFT", guitest::BoxFont(0x0000C0C0)},
                                      {"FntHUD3.QFT", guitest::BoxFont(0x00C0C000)}},
                                     nullptr));
        // The new library takes the place of the one that was open; the fonts loaded below are
        // found by name in it.
        g_DataLibrary.Close();
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("panelfonts.QBL").c_str()), 1);
        for (int i : {5, 6}) {
            // The old font is released before its slot is overwritten, since the slot holds the
            // pointer needed to release it.
            ReleaseBitmapFont(g_pDDFonts[i]);
            g_pDDFonts[i] = LoadBitmapFont(i == 5 ? "FntHUD2" : "FntHUD3");
            ASSERT_NE(g_pDDFonts[i], nullptr);
        }
    }

    // Asks the current screen each time. Tests that make a second screen must call it again, as a
    // pointer taken earlier belongs to the old one, and it is null for the bare screen of an
    // automatic demo.
    CInitialUnitsPanel* Panel() { return m_pScreen->GetInitialUnitsPanel(); }

    // The commands the panel queued for the next slice.
    static std::vector<const CGameMessage*> Queued()
    {
        // The messages lie back to back and differ in length, so the walk steps by each header's
        // own size: after a 4820-byte message the next begins at offset 4820. The pointers lead
        // into the pending bundle itself and should not be used once that bundle has been run or
        // refilled.
        std::vector<const CGameMessage*> out;
        size_t off = 0;
        for (int i = 0; i < g_PendingCommands.nCount; ++i) {
            const auto* m = reinterpret_cast<const CGameMessage*>(g_PendingCommands.abMessages + off);
            out.push_back(m);
            off += size_t(m->nSize);
        }
        return out;
    }

    std::string StaticText(int nId)
    {
        // Zeroed first, so the result is an empty string if nothing is written to the buffer.
        char sz[512] = {};
        Panel()->GetDlgItemText(nId, sz, sizeof(sz));
        return sz;
    }

    // Not owned here: CreateMasterInterface makes the screen and DestroyMasterInterface ends it. A
    // test that replaces or destroys it must update this pointer, because Panel() goes through it.
    CMasterInterface* m_pScreen = nullptr;
};

TEST_F(MatchScreenTest, TheScreenHoldsAHiddenPanelAndTheRulesMessages)
{
    ASSERT_EQ(GetMasterInterface(), m_pScreen);
    EXPECT_EQ(g_pMasterInterface, m_pScreen);
    EXPECT_STREQ(m_pScreen->GetLevelInfo().szName, "Lakeland");
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(m_pScreen->GetDlgItem(kInitialUnitsPanelId), Panel());
    EXPECT_FALSE(Panel()->IsShown());
    EXPECT_TRUE(m_pScreen->IsScenarioSpeechFinished());
    // The screen's speech manager: the briefing's set-up at level load (nothing to say outside
    // a tournament), then the end sequence's spoken result, 3 s after its set-up.
    ASSERT_NE(m_pScreen->GetWavManager(), nullptr);
    EXPECT_EQ(m_pScreen->GetWavManager()->GetDelay(), 19000u);
    // (From loose files: the test's data libraries stay as they are.)
    const uint8_t bLibraries = g_EngineConfig.ReadFromLibrary;
    g_EngineConfig.ReadFromLibrary = 0;
    StartEndSequence(1, -1, 1);
    g_EngineConfig.ReadFromLibrary = bLibraries;
    EXPECT_EQ(m_pScreen->GetWavManager()->GetDelay(), 3000u);
    EXPECT_TRUE(m_pScreen->IsScenarioSpeechFinished()) << "no cue loads here: the end is not held up";

    // Two messages under different ids, so that removing the first also shows that removal takes
    // only the id asked for.
    m_pScreen->ShowRulesMessage(27800, MSG_CENTRED, "Attack!", 5000, 0xFF);
    m_pScreen->ShowRulesMessage(27801, MSG_LARGE_BOX, "Hold on", 5000, 0xFF);
    ASSERT_NE(m_pScreen->FindChild(27800), nullptr);
    ASSERT_NE(m_pScreen->FindChild(27801), nullptr);
    m_pScreen->RemoveRulesMessage(27800);
    EXPECT_EQ(m_pScreen->FindChild(27800), nullptr);
    EXPECT_NE(m_pScreen->FindChild(27801), nullptr);
    // Never the panel, whatever id is asked for.
    m_pScreen->RemoveRulesMessage(kInitialUnitsPanelId);
    EXPECT_EQ(m_pScreen->FindChild(kInitialUnitsPanelId), Panel());

    // Compared with the count at this moment, so frames drawn earlier do not matter.
    const uint32_t nFrames = m_pScreen->GetFrameCount();
    m_pScreen->Update();
    m_pScreen->Update();
    EXPECT_EQ(m_pScreen->GetFrameCount(), nFrames + 2);

    // A second screen replaces the first; destroying it leaves none.
    LevelInfoRecord info;
    // Fills the whole array and leaves no terminator. The expected length of 15 shows that the
    // screen's copy is cut short and terminated rather than read past the end.
    std::memset(info.szName, 'x', sizeof(info.szName));
    m_pScreen = CreateMasterInterface(info);
    EXPECT_EQ(std::strlen(m_pScreen->GetLevelInfo().szName), 15u);
    DestroyMasterInterface();
    // The pointer would dangle now; TearDown goes through the interface functions and does not use
    // it.
    m_pScreen = nullptr;
    EXPECT_EQ(g_pMasterInterface, nullptr);
    EXPECT_EQ(GetMasterInterface(), nullptr);
}

// Covers three of the four flag pairs; the fourth, both flags off, is the screen SetUp builds for
// the other tests.
TEST_F(MatchScreenTest, AnAutomaticDemoBuildsTheBareScreen)
{
    // The demo flag alone (a match started while it was set) or a replay alone keep the
    // panel; an automatic demo, a replay with the demo flag, builds no window.
    struct Case {
        int32_t bReplay, bDemo;
        bool bPanel;
    } cases[] = {{0, 1, true}, {1, 0, true}, {1, 1, false}};
    for (const Case& c : cases) {
        // The flags matter while the screen is being built. They are cleared straight afterwards,
        // so what follows depends on the windows that were made and not on flags still set.
        g_bPlayingReplay = c.bReplay;
        g_bDemoMode = c.bDemo;
        LevelInfoRecord info;
        std::strcpy(info.szName, "Lakeland");
        m_pScreen = CreateMasterInterface(info);
        g_bPlayingReplay = 0;
        g_bDemoMode = 0;
        // The message prints the two flags side by side, so "11" is the automatic demo.
        EXPECT_EQ(Panel() != nullptr, c.bPanel) << c.bReplay << c.bDemo;
        // Nothing of the selection opens without the panel.
        m_pScreen->SelectionTimeOver();
        EXPECT_EQ(m_pScreen->GetDlgItem(kInitialUnitsPanelId) != nullptr, c.bPanel);
    }
}

// Each step starts from the choice the previous one left, so the rows cannot be reordered or run
// alone.
TEST_F(MatchScreenTest, ChoosingShowsWhatIsLeftButChargesNothing)
{
    CInitialUnitsPanel* panel = Panel();
    panel->Show();
    ASSERT_NE(panel->GetChooser(), nullptr);
    // The mine is counted in the table but not offered, and the design lies beyond its end.
    EXPECT_EQ(panel->GetChooser()->GetKinds(), (std::vector<int32_t>{kTank, kCarrier, kRifles}));
    EXPECT_FALSE(panel->MayChooseShips());
    EXPECT_FALSE(panel->GetDlgItem(9201)->m_dwStyle & WS_VISIBLE) << "nothing chosen: no finish button";

    struct Step {
        const char* name;
        // A place in the chooser's list, which here equals the kind's number because the list is
        // 0, 1, 2.
        int nPosition;   // the kind shown
        int nButton;     // 9202 select, 9203 remove
        std::vector<int32_t> chosen;
        int nLeft;
    };
    // The credits run 500 - 75 = 425, - 255 = 170, - 75 = 95. A second carrier at 255 exceeds 95
    // and is refused; rifles leave 95 - 40 = 55. Removing a tank takes the earliest of the two
    // from the list and gives back 75, making 130, and the carrier's 255 then makes 385. A kind
    // that is not in the list changes nothing.
    const Step steps[] = {
        {"a tank", 0, 9202, {kTank}, 425},
        {"a carrier", 1, 9202, {kTank, kCarrier}, 170},
        {"another tank", 0, 9202, {kTank, kCarrier, kTank}, 95},
        {"a carrier too many", 1, 9202, {kTank, kCarrier, kTank}, 95},
        {"rifles reach the limit of 4", 2, 9202, {kTank, kCarrier, kTank, kRifles}, 55},
        {"past the limit", 0, 9202, {kTank, kCarrier, kTank, kRifles}, 55},
        {"the first tank goes", 0, 9203, {kCarrier, kTank, kRifles}, 130},
        {"no carrier is removed twice", 1, 9203, {kTank, kRifles}, 385},
        {"nothing to remove", 1, 9203, {kTank, kRifles}, 385},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        panel->GetChooser()->ShowPosition(s.nPosition);
        // Sent to the panel itself and not through the button, so the step past the limit reaches
        // the panel although its select button is disabled. The refusal must therefore come from
        // the panel's own check.
        DDSendMessage(panel, WM_COMMAND, WPARAM(s.nButton), 0);
        EXPECT_EQ(panel->GetChosen(), s.chosen);
        EXPECT_EQ(panel->GetCreditsLeft(), s.nLeft);
        // The player's stock stays at 500 throughout: what is left is worked out by the panel, and
        // payment happens when the command runs.
        EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 500);
        EXPECT_EQ(StaticText(9205), "Credits: " + std::to_string(s.nLeft));
        EXPECT_EQ(StaticText(9207), "Ordered " + std::to_string(s.chosen.size()) + " - 4");
        EXPECT_EQ(bool(panel->GetDlgItem(9202)->m_dwStyle & WS_DISABLED), s.chosen.size() >= 4);
        // Visible after every step because the list never becomes empty again here.
        EXPECT_TRUE(panel->GetDlgItem(9201)->m_dwStyle & WS_VISIBLE);
    }
    // Scrolling shows the kind at the scroll bar's place.
    panel->GetChooser()->ShowPosition(1);
    EXPECT_EQ(panel->GetChooser()->GetShownSpec(), kCarrier);
    // The carrier was removed two steps before the end, so none is counted although its cost is
    // still shown.
    EXPECT_EQ(StaticText(9206), "Ordered: 0   Cost: 255");
    EXPECT_NE(StaticText(9204).find("Name:     Carrier\n"), std::string::npos);
    EXPECT_NE(StaticText(9204).find("Speed:    54 km/h\n"), std::string::npos);
    EXPECT_NE(StaticText(9204).find("Ammunition:     400\n"), std::string::npos);
    // The line comes from the weapon count of 2, not from the slots, which are still empty.
    EXPECT_NE(StaticText(9204).find("Weapon 2: "), std::string::npos);
    // The weapons' names follow their numbers.
    WeaponRecord cannon;
    cannon.pszName = "Cannon";
    // Slot 1 is the panel's "Weapon 2"; slot 0 stays empty, so its line keeps its number without a
    // name.
    g_aUnitSpecs[0][kCarrier].apWeapons[1] = &cannon;
    panel->RefreshPanel();
    EXPECT_NE(StaticText(9204).find("Weapon 1: \nWeapon 2: Cannon\n"), std::string::npos);
    // The record is a local of this test while the table outlives it, so the pointer must not stay
    // behind.
    g_aUnitSpecs[0][kCarrier].apWeapons[1] = nullptr;
}

// Follows a choice from the panel into the pending bundle and then runs the bundle, to separate
// the moment of sending from the moment of paying.
TEST_F(MatchScreenTest, FinishingSendsTheChoiceWhichIsPaidWhenItRuns)
{
    CInitialUnitsPanel* panel = Panel();
    g_aPlayers[0].m_vStartPosition = Vec3{600.0f, 0.0f, 700.0f};
    panel->Show();
    panel->GetChooser()->ShowPosition(1);
    panel->SelectUnit();
    panel->GetChooser()->ShowPosition(2);
    panel->SelectUnit();
    DDSendMessage(panel, WM_COMMAND, WPARAM(9201), 0);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_TRUE(panel->HasFinished());
    // Sending hands the list over to the command and empties the panel's own.
    EXPECT_TRUE(panel->GetChosen().empty());
    EXPECT_TRUE(Traced("Sending initial 2 units for player 0 to"));
    const std::vector<const CGameMessage*> queued = Queued();
    // Must hold before the first entry is read below.
    ASSERT_EQ(queued.size(), 1u);
    const auto* msg = reinterpret_cast<const InitialUnitsMessage*>(queued[0]);
    EXPECT_EQ(msg->header.nType, CMD_INITIAL_UNITS);
    EXPECT_EQ(msg->header.nSize, 4820);
    EXPECT_EQ(msg->nPlayer, 0);
    EXPECT_EQ(msg->nCount, 2);
    // The kinds travel in the order they were chosen.
    EXPECT_EQ(msg->anSpec[0], kCarrier);
    EXPECT_EQ(msg->anSpec[1], kRifles);
    // Without land known around the start the units stand on it.
    EXPECT_FLOAT_EQ(msg->afPosition[0][0], 600.0f);
    EXPECT_FLOAT_EQ(msg->afPosition[1][2], 700.0f);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 500);

    // Only now are the units paid for and born: 500 - 255 - 40 leaves 205. The message pointers
    // above lead into this bundle and are not used after it.
    RunCommandBundle(&g_PendingCommands);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 500 - 255 - 40);
    int nUnits = 0;
    // Empty slots are skipped before the owner is read; the two units found are the carrier and
    // the rifles.
    for (int i = 0; i < kMaxObjects; ++i) nUnits += g_apObjects[i] && g_apObjects[i]->m_wPlayer == 0 ? 1 : 0;
    EXPECT_EQ(nUnits, 2);
    EXPECT_TRUE(g_GameRules.m_adwPlayerState[0] & PSTATE_UNITS_ARRIVED);
}

TEST_F(MatchScreenTest, TheCountdownOpensThePanelOnceAndItsEndSendsTheChoice)
{
    CInitialUnitsPanel* panel = Panel();
    // Closing a panel that is not open sends nothing; a replay never opens it.
    panel->Hide();
    g_bPlayingReplay = 1;
    m_pScreen->SelectionTimeLeft(200000);
    g_bPlayingReplay = 0;
    EXPECT_FALSE(panel->IsShown());
    EXPECT_TRUE(Queued().empty());

    // The time left is in milliseconds, so 200000 shows as 200 s, while the total stays the full 5
    // x 60 = 300.
    m_pScreen->SelectionTimeLeft(200000);
    ASSERT_TRUE(panel->IsShown());
    EXPECT_TRUE(m_pScreen->m_bInitialUnitsMode);
    EXPECT_EQ(panel->GetCountdownSeconds(), 200);
    EXPECT_EQ(panel->GetCountdownTotal(), 300);

    // A design added while designs are allowed appears at the next countdown.
    CGameSettings s = g_GameRules.GetSettings();
    s.m_nUnitFlags |= UNITFLAG_DESIGNER;
    g_GameRules.SetSettings(s);
    // Rifles, the last place before the list grows, so the check below shows that the update keeps
    // the shown place instead of jumping to the start.
    panel->GetChooser()->ShowPosition(2);
    // Brings the design inside the table. The list changes only at the next countdown call, and
    // only because the designer flag was set above.
    g_anUnitSpecCount[0] = kDesign + 1;
    m_pScreen->SelectionTimeLeft(199000);
    EXPECT_TRUE(Traced("Update new units"));
    EXPECT_EQ(panel->GetChooser()->GetKinds(), (std::vector<int32_t>{kTank, kCarrier, kRifles, kDesign}));
    EXPECT_EQ(panel->GetChooser()->GetShownPosition(), 2);

    panel->SelectUnit();
    // The end of the time does what the finish button does: it closes the panel and sends what was
    // chosen, here the one rifles unit.
    m_pScreen->SelectionTimeOver();
    EXPECT_FALSE(panel->IsShown());
    EXPECT_FALSE(m_pScreen->m_bInitialUnitsMode);
    ASSERT_EQ(Queued().size(), 1u);
    // Once sent, the countdown does not open it again.
    m_pScreen->SelectionTimeLeft(1000);
    EXPECT_FALSE(panel->IsShown());
    EXPECT_EQ(Queued().size(), 1u);
}

TEST_F(MatchScreenTest, WithADesignTimeThePanelWaitsForTheDesigner)
{
    CGameSettings s = g_GameRules.GetSettings();
    s.m_nTimeDesign = 2;
    g_GameRules.SetSettings(s);
    // The same call that opens the panel in the countdown test leaves it closed here, since the
    // local player's design phase is not over.
    m_pScreen->SelectionTimeLeft(200000);
    EXPECT_FALSE(Panel()->IsShown());
    m_pScreen->DesignTimeOver();
    EXPECT_TRUE(g_GameRules.IsDesignDone(0));
    ASSERT_TRUE(Panel()->IsShown());
    m_pScreen->SelectionTimeLeft(100000);
    // Three minutes: the 5 of the selection time less the 2 spent on design.
    EXPECT_EQ(Panel()->GetCountdownTotal(), 180);
    EXPECT_TRUE(IsInitialSelectionOpen());
}

// A match with a design time opens the designer at once (the DSGN tab pressed); closing it
// ends the local player's design phase and opens the initial-units panel.
TEST_F(MatchScreenTest, ADesignTimeOpensTheDesignerAndClosingItEndsThePhase)
{
    // SetUp's screen was built without a design time, and the designer opens while the screen is
    // being created, so the settings change first and a new screen follows.
    DestroyMasterInterface();
    CGameSettings s = g_GameRules.GetSettings();
    s.m_nTimeDesign = 2;
    g_GameRules.SetSettings(s);
    LevelInfoRecord info;
    std::snprintf(info.szName, sizeof(info.szName), "%s", "Lakeland");
    m_pScreen = CreateMasterInterface(info);
    ASSERT_NE(m_pScreen, nullptr);
    CDDWindow* pWindow = m_pScreen->FindChild(7300);
    ASSERT_NE(pWindow, nullptr);
    // Checked before the cast below, which does no check of its own.
    ASSERT_TRUE(pWindow->IsKindOf("InterfaceWindow"));
    auto* pDesigner = static_cast<InterfaceWindow*>(pWindow);
    EXPECT_TRUE(pDesigner->IsShown());
    EXPECT_FALSE(g_GameRules.IsDesignDone(0));
    EXPECT_FALSE(Panel()->IsShown());
    // The tab is already pressed, so toggling it closes the designer, and that ends the phase.
    ToggleBarButton(10020);
    EXPECT_FALSE(pDesigner->IsShown());
    EXPECT_TRUE(g_GameRules.IsDesignDone(0));
    EXPECT_TRUE(Panel()->IsShown());
}

// A model with named points and a small box.
std::unique_ptr<C3DModel> ModelWithPoints(std::initializer_list<std::pair<const char*, Vec3>> points)
{
    auto p = std::make_unique<C3DModel>();
    for (const auto& [pszName, v] : points) {
        CNamedPoint point = {};
        std::snprintf(point.m_szName, sizeof point.m_szName, "%s", pszName);
        point.m_vPosition = v;
        p->m_Points.push_back(point);
    }
    // Marks the model as having named points, even when the list is empty.
    p->m_dwFlags |= MODELF_POINTS;
    const Vec3 vMin(-2.0f, 0.0f, -3.0f), vMax(2.0f, 4.0f, 3.0f);
    p->SetBounds(&vMin, &vMax);
    return p;
}

// A part of a preview model: its model, where it sits on its parent and its own parts.
struct PreviewPart {
    const C3DModel* pModel;
    Vec3 vAt;
    std::vector<PreviewPart> parts;
};

// Compares a node's children with the expected parts in order and then goes down into each. The
// positions are relative to the parent and must match exactly.
void ExpectParts(const C3DObject* pNode, const std::vector<PreviewPart>& expected)
{
    size_t n = 0;
    for (const C3DObject* c = pNode->pFirstChild; c; c = c->pNext, ++n) {
        // Stops at the first child too many, before the list is read past its end. The count after
        // the loop catches children that are missing.
        ASSERT_LT(n, expected.size());
        EXPECT_EQ(c->pModel, expected[n].pModel) << "part " << n;
        EXPECT_EQ(c->vPos.x, expected[n].vAt.x) << "part " << n;
        EXPECT_EQ(c->vPos.y, expected[n].vAt.y) << "part " << n;
        EXPECT_EQ(c->vPos.z, expected[n].vAt.z) << "part " << n;
        ExpectParts(c, expected[n].parts);
    }
    EXPECT_EQ(n, expected.size());
}

TEST_F(MatchScreenTest, ThePreviewModelCarriesTheKindsPartsAtTheirPoints)
{
    // The body's t1 is at (0, 4, 0) and the chassis's at (0, 3, 1), so a part's position tells
    // which model's points were used. Only the body has the door's point d.
    const auto body = ModelWithPoints({{"t1", {0.0f, 4.0f, 0.0f}}, {"A1", {1.0f, 2.0f, 3.0f}}, {"d", {0.0f, 0.0f, 5.0f}}});
    const auto chassis = ModelWithPoints({{"t1", {0.0f, 3.0f, 1.0f}}, {"A1", {2.0f, 2.0f, 0.0f}}});
    const auto crane = ModelWithPoints({{"m1", {0.0f, 1.0f, 2.0f}}});
    const auto arm = ModelWithPoints({});
    const auto gun = ModelWithPoints({});
    const auto door = ModelWithPoints({});
    WeaponRecord craneWeapon, armWeapon, gunWeapon;
    craneWeapon.pModel = crane.get();
    armWeapon.pModel = arm.get();
    gunWeapon.pModel = gun.get();
    ChassisRecord chassisRecord;
    chassisRecord.pModel = chassis.get();
    // Puts the global door slot back when the test leaves, also when a failed ASSERT returns
    // early. It takes the old value as it is created, so it must stand before the assignment
    // below.
    struct DoorOfPlayer1 {
        C3DModel* pKept = g_apDoorClosed[1];
        ~DoorOfPlayer1() { g_apDoorClosed[1] = pKept; }
    } keepDoor;
    g_apDoorClosed[1] = door.get();

    struct Case {
        const char* name;
        int32_t nType;
        int32_t nCategory;
        bool bDesign;
        std::vector<PreviewPart> parts;
    };
    const Vec3 origin(0.0f, 0.0f, 0.0f);
    // Designs take their places from the chassis: A1 gives (2, 2, 0) and t1 gives (0, 3, 1). The
    // arm is a child of the crane, so its place is the crane's own m1, (0, 1, 2), and not a point
    // of the chassis.
    const Case cases[] = {
        {"a kind not built from parts: its model alone", 0xA01, 0, false, {}},
        {"a building: the door at d", 0x101, 6, false, {{door.get(), {0.0f, 0.0f, 5.0f}, {}}}},
        {"a wall: no door", 0x8801, 6, false, {}},
        {"a design: weapons at their mount names on the chassis", 0xA01, 0, true,
         {{gun.get(), {2.0f, 2.0f, 0.0f}, {}}, {gun.get(), {0.0f, 3.0f, 1.0f}, {}}, {gun.get(), origin, {}}}},
        {"a repair vehicle: the crane at t1, the arm at its m1", 0x203, 0, true,
         {{crane.get(), {0.0f, 3.0f, 1.0f}, {{arm.get(), {0.0f, 1.0f, 2.0f}, {}}}}}},
        {"a supply ship likewise", 0x80201, 7, true,
         {{crane.get(), {0.0f, 3.0f, 1.0f}, {{arm.get(), {0.0f, 1.0f, 2.0f}, {}}}}}},
        {"a mine sweeper: its dish at t1", 0x206, 0, true, {{crane.get(), {0.0f, 3.0f, 1.0f}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitSpec spec;
        spec.nTypeCode = c.nType;
        spec.nCategory = c.nCategory;
        // Set for designs too, so the check that they show the chassis proves that the design's
        // model wins over the kind's.
        spec.pModel = body.get();
        DesignRecord design;
        design.pChassis = &chassisRecord;
        if (c.bDesign) {
            spec.nDesignKind = 5;
            spec.pDesign = &design;
            if (c.nType == 0xA01) {
                // The third mount names a point the chassis lacks: the gun sits at its origin.
                design.nWeaponCount = 3;
                for (int i = 0; i < 3; ++i) design.apWeapons[i] = &gunWeapon;
                std::snprintf(design.aszAttachNames[0], sizeof design.aszAttachNames[0], "A1");
                std::snprintf(design.aszAttachNames[1], sizeof design.aszAttachNames[1], "t1");
                std::snprintf(design.aszAttachNames[2], sizeof design.aszAttachNames[2], "zz");
            } else {
                // The first weapons of the kind's part record, as command 16 fills it (the
                // unit record's own slots stay empty).
                design.nWeaponCount = c.nType == 0x206 ? 1 : 2;
                design.apWeapons[0] = &craneWeapon;
                // Filled even when the count is 1, so the mine sweeper's single part shows that
                // the count decides and not the filled slots.
                design.apWeapons[1] = &armWeapon;
            }
        }
        // The caller owns the returned node; the models it points to stay with the test.
        std::unique_ptr<CSpinningModel> node(BuildInitialKindModel(1, spec));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->pModel, c.bDesign ? chassis.get() : body.get());
        EXPECT_EQ(node->pPlayerColour, &g_aPlayers[1]);
        ExpectParts(node.get(), c.parts);
    }
    UnitSpec none;
    EXPECT_EQ(BuildInitialKindModel(1, none), nullptr) << "a kind without a model shows none";
}

TEST_F(MatchScreenTest, ThePreviewTurnsToTheOldYawAndSpins)
{
    const auto body = ModelWithPoints({});
    // Both kinds share one model, so a new node in the preview comes from the change of kind and
    // not from a change of model.
    g_aUnitSpecs[0][kTank].pModel = body.get();
    g_aUnitSpecs[0][kCarrier].pModel = body.get();
    CInitialUnitsPanel* panel = Panel();
    panel->Show();
    CModelPreviewWnd* preview = panel->GetModelPreview();
    ASSERT_NE(preview, nullptr);
    C3DObject* first = preview->GetModel();
    ASSERT_NE(first, nullptr) << "the first kind is shown";
    // 15 degrees in radians, a fixed tilt that the turning leaves alone.
    EXPECT_EQ(first->eRot.x, 0.2617994f);
    EXPECT_EQ(first->eRot.y, 0.0f);
    // A quarter of the turning time later the yaw should be near pi / 2 = 1.57, just above the
    // limit of 1.5 tested below.
    first->Animate(g_dwFrameTime + CSpinningModel::DEFAULT_TURN_MS / 4);
    // Kept as a number, because the first node is not read again once the preview has changed to
    // another.
    const float fYaw = first->eRot.y;
    EXPECT_GT(fYaw, 1.5f) << "a quarter turn later";

    panel->GetChooser()->ShowPosition(1);
    panel->RefreshPanel();
    C3DObject* second = preview->GetModel();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->eRot.x, 0.2617994f);
    EXPECT_EQ(second->eRot.y, fYaw) << "the new kind starts where the old one had turned to";
    panel->RefreshPanel();
    EXPECT_EQ(preview->GetModel(), second) << "the same kind keeps its model";
    panel->GetChooser()->ShowPosition(2);
    panel->RefreshPanel();
    EXPECT_EQ(preview->GetModel(), nullptr) << "rifles without a model show none";
    // The table outlives the local model, so both pointers are cleared before it goes.
    g_aUnitSpecs[0][kTank].pModel = g_aUnitSpecs[0][kCarrier].pModel = nullptr;
}

TEST_F(MatchScreenTest, TheShownPanelDrawsItsPreviewInViewOne)
{
    // The render starts before the match screen, as in the program: its start drops the material
    // table without releasing it, so the screen the fixture made lets its materials go first and
    // is made again after it.
    DestroyMasterInterface();
    FreeAllMaterials();
    ASSERT_EQ(1, InitRender());
    LevelInfoRecord info;
    std::snprintf(info.szName, sizeof(info.szName), "%s", "Lakeland");
    m_pScreen = CreateMasterInterface(info);
    // Needs the render started above; the panel then switches this view on and off as it is shown
    // and hidden.
    MakePreviewView();
    ASSERT_NE(viewport[kPreviewView].GetViewport(), nullptr);
    EXPECT_EQ(viewport[kPreviewView].m_bActive, 0u) << "made switched off";
    CInitialUnitsPanel* panel = Panel();
    panel->Show();
    EXPECT_EQ(viewport[kPreviewView].m_bActive, 1u);
    EXPECT_EQ(viewport[kPreviewView].m_pRoot, panel->GetModelPreview()->GetRoot());
    panel->Hide();
    EXPECT_EQ(viewport[kPreviewView].m_bActive, 0u);
    // Hiding also lets go of the scene, so the view keeps no pointer into a preview that may be
    // gone later.
    EXPECT_EQ(viewport[kPreviewView].m_pRoot, nullptr);
    // The screen goes while the render is still up, and the pointer is cleared because TearDown
    // runs after this.
    DestroyMasterInterface();
    m_pScreen = nullptr;
    DoneRender();
}

TEST_F(MatchScreenTest, ThePictureOfThePanel)
{
    CInitialUnitsPanel* panel = Panel();
    panel->Show();
    panel->GetChooser()->ShowPosition(1);
    panel->SelectUnit();
    // Refused, since 500 - 255 = 245 does not pay for a second carrier. With the tank below the
    // picture shows two units ordered and 170 credits left.
    panel->SelectUnit();
    panel->GetChooser()->ShowPosition(0);
    panel->SelectUnit();
    // The frame lays the panel out beside a 640 x 400 main view and draws it; the docked map
    // window below it (its top at 480 - 156) ends the panel.
    const RECT view = {0, 0, 640, 400};
    SetMainViewRect(&view);
    // Lays the windows out from the rectangle just set, so it comes before the panel draws, and
    // the blits come last to bring the drawing to the back buffer that is compared.
    UpdateInterfaceWindows(m_pScreen);
    panel->Update();
    RunScreenBlits();
    // 480 - 156 = 324. An ASSERT, because with another layout the picture comparison would say
    // nothing useful.
    ASSERT_EQ(panel->GetScreenRect().bottom, 324);
    guitest::ExpectPicture(g_lpBackBuffer, panel->GetScreenRect(), "initial_units_panel");
}

} // namespace
