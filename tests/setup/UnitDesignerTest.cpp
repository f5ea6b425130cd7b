// The unit designer on the starter data of a loaded level: the tabs and what each starts, the
// base tab's rows and cost, the air engines past chassis 17, the slot buttons of every chassis,
// the rows of a weapon page, and saving and loading through the file dialogs: each save sends
// command 16 and writes the file, a load sends it only for a name not yet added, and the
// pictures the designer captured go to the kind the command adds.
#include "../scene/ScenePicture.h"
#include "StarterLevelTest.h"

#include "gui/DDComboBox.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/IconDisplay.h"
#include "interface/UnitDesignFileDialog.h"
#include "interface/UnitIconImages.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
#include "objects/UnitRecord.h"
#include "setup/DesignMaths.h"
#include "setup/DesignPictureQueue.h"
#include "setup/SetupSeams.h"
#include "setup/UnitDesign.h"
#include "setup/UnitDesigner.h"

#include "ReferencePicture.h"
#include "Viewport.h"
#include "surface.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test calls LoadAndMake first, because the helpers below use the designer without checking
// that it exists. A test then drives the window with WM_COMMAND messages through Command, and
// reads the outcome in three places: the design sheet, the state and text of the controls, and the
// commands queued for the next slice.
class UnitDesignerTest : public StarterLevelTest {
protected:
    UnitDesignerTest() : StarterLevelTest("kvdesigner") {}
    void SetUp() override
    {
        StarterLevelTest::SetUp();
        // TearDown switches this back off. The saving test needs it on, as it expects this display
        // to hold a texture for each kind added.
        g_IconDisplay.m_bIconsEnabled = 1;
    }
    void TearDown() override
    {
        // The designer goes first, while the level it was made on is still loaded. The calls after
        // it clear state shared by the whole process: a design name left known, for example, would
        // make a later test's load send no command.
        m_pDesigner.reset();
        ClearDesignPictureQueue();
        ClearKnownDesignNames();
        ResetLocalDelivery();
        FreeUnitIconCaches();
        g_IconDisplay.ReleaseTextures();
        g_IconDisplay.m_bIconsEnabled = 0;
        StarterLevelTest::TearDown();
    }
    // The level for two players, designs allowed; Full Strategy unless bSkirmish.
    void LoadAndMake(bool bSkirmish = false)
    {
        StartGameMessage m = Message("lakeland", 2);
        // Or-ed in, so the other unit flags set by Message stay as they are.
        m.setup.m_Settings.m_nUnitFlags |= UNITFLAG_DESIGNER;
        m.setup.m_Settings.m_nPlayStyle = bSkirmish ? 0 : 1;
        m.setup.m_Settings.m_nUnitCustom = 10;
        // The qualified name is needed: this class's own Load(const char*) hides the base class's
        // Load. A failed assertion here leaves only this helper, not the test that called it.
        ASSERT_TRUE(StarterLevelTest::Load(m)) << GetLevelLoadError();
        // Empties the command queue after loading, so that SentDesigns counts only what the test
        // itself causes.
        ResetLocalDelivery();
        m_pDesigner.reset(static_cast<CUnitDesigner*>(CreateDesignerWindow()));
        ASSERT_NE(m_pDesigner, nullptr);
    }
    CUnitDesigner* D() const { return m_pDesigner.get(); }
    // Packs the control id into the low 16 bits and the notification code into the high 16, as
    // WM_COMMAND expects: id 5 with code 2 becomes 0x20005. Code 0 is a plain button click.
    // WndProc is called directly, so the command has been handled when this returns.
    void Command(int nId, int nCode = 0, CDDWindow* pFrom = nullptr)
    {
        D()->WndProc(WM_COMMAND, WPARAM(uint32_t(nId) | (uint32_t(nCode) << 16)), reinterpret_cast<LPARAM>(pFrom));
    }
    // Reads the control's own WS_VISIBLE bit and not its parent's, so it works while the designer
    // itself is still hidden. A missing control counts as not visible, so a false result does not
    // prove that the control exists.
    bool Visible(int nId) const
    {
        CDDWindow* p = D()->GetDlgItem(nId);
        return p && (p->GetStyle() & WS_VISIBLE);
    }
    // A missing control counts as disabled.
    bool Enabled(int nId) const
    {
        CDDWindow* p = D()->GetDlgItem(nId);
        return p && !(p->GetStyle() & WS_DISABLED);
    }
    // Gives an empty string both for a missing control and for one whose text is null.
    std::string Text(int nId) const
    {
        CDDWindow* p = D()->GetDlgItem(nId);
        return p && p->Text() ? p->Text() : "";
    }
    // Null when the id is missing or belongs to another type of control, so a caller should test
    // the result before using it.
    CDDComboBox* List(int nId) const { return dynamic_cast<CDDComboBox*>(D()->GetDlgItem(nId)); }
    // Types the name into the open save dialog and presses its button (1 save, 4009 favourite).
    void Save(const char* pszName, int nButton = IDC_UDF_CONFIRM)
    {
        CUnitDesignFileDialog* p = D()->GetSaveDialog();
        ASSERT_NE(p, nullptr);
        p->SetDlgItemText(IDC_UDF_NAME, pszName);
        // The edit notification is sent by hand, as if the user had typed, so the dialog takes the
        // name before the button is pressed. Do not use p after the press: a successful save
        // closes the dialog.
        p->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_NAME) | (uint32_t(EN_UPDATE) << 16)), 0);
        p->WndProc(WM_COMMAND, WPARAM(uint32_t(nButton)), 0);
    }
    void Load(const char* pszName)
    {
        CUnitDesignFileDialog* p = D()->GetLoadDialog();
        ASSERT_NE(p, nullptr);
        CDDListBox* pList = p->GetFileList();
        ASSERT_NE(pList, nullptr);
        // A negative index means the name is not listed. The list belongs to the open dialog, so
        // the file must be written before the load tab is chosen.
        const int n = pList->FindString(pszName);
        ASSERT_GE(n, 0) << pszName;
        // Selecting the row is followed by an explicit selection notice and only then by the
        // confirm button, the order in which a user's click would produce them.
        pList->SetCurSel(n);
        p->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_LIST) | (uint32_t(LBN_SELCHANGE) << 16)), 0);
        p->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_CONFIRM)), 0);
    }
    // Fits the first weapon each slot offers, through the slot buttons and the pages.
    void FitEveryWeapon()
    {
        const int nSlots = D()->GetGroups().nSlots;
        for (int i = 0; i < nSlots; ++i) {
            Command(IDC_DSGN_SLOT0 + i);
            // Fetched anew for each slot, since the slot button has just changed the page.
            auto* pPage = dynamic_cast<CWeaponPage*>(D()->GetPage());
            ASSERT_NE(pPage, nullptr);
            // A slot that offers no weapons is left as it is, so callers that need an armed design
            // check the count of mounted weapons themselves.
            if (pPage->OffersWeapons()) pPage->SelectWeapon(pPage->GetFirstWeapon());
        }
        Command(IDC_DSGN_CHASSIS);
    }
    // The commands 16 waiting for the next slice, as sheets.
    static std::vector<DesignSheet> SentDesigns()
    {
        std::vector<DesignSheet> out;
        for (const std::vector<uint8_t>& m : QueuedCommands()) {
            // The size is tested first, so a message shorter than its 12 leading bytes plus a full
            // sheet is skipped before its type is read. Reading leaves the queue untouched: after
            // two saves this finds two sheets, not just the latest.
            if (m.size() < 12 + kDesignSheetBytes || reinterpret_cast<const CGameMessage*>(m.data())->nType != CMD_ADD_DESIGN)
                continue;
            DesignSheet s;
            ReadDesignSheet(m.data() + 12, &s);
            out.push_back(s);
        }
        return out;
    }
    // Runs the waiting commands 16 as the next slice would.
    static void RunSentDesigns()
    {
        // A copy, because the reset on the next line empties the queue before the commands run.
        // Commands of other types are dropped without being run, and SentDesigns starts again from
        // nothing afterwards.
        const std::vector<std::vector<uint8_t>> commands = QueuedCommands();
        ResetLocalDelivery();
        for (const std::vector<uint8_t>& m : commands)
            if (reinterpret_cast<const CGameMessage*>(m.data())->nType == CMD_ADD_DESIGN)
                OnCommandAddDesign(reinterpret_cast<const CGameMessage*>(m.data()));
    }

    // Owns the window; D() and the page and dialog getters hand out plain pointers that must not
    // outlive it.
    std::unique_ptr<CUnitDesigner> m_pDesigner;
};

TEST_F(UnitDesignerTest, ItIsMadeHiddenOnTheLandTabAndASkirmishHasNoBaseTab)
{
    for (bool bSkirmish : {false, true}) {
        SCOPED_TRACE(bSkirmish ? "Skirmish" : "Full Strategy");
        LoadAndMake(bSkirmish);
        EXPECT_EQ(D()->GetId(), 7300);
        EXPECT_FALSE(D()->IsShown());
        EXPECT_TRUE(D()->IsDlgButtonChecked(IDC_DSGN_TAB_LAND));
        EXPECT_TRUE(D()->IsDlgButtonChecked(IDC_DSGN_CHASSIS));
        EXPECT_EQ(D()->GetSheet().nCategory, kDesignLand);
        EXPECT_EQ(D()->GetSheet().nChassis, 0) << "the tab's first chassis";
        EXPECT_EQ(D()->GetSheet().nPlayer, 0);
        EXPECT_NE(dynamic_cast<CChassisPage*>(D()->GetPage()), nullptr);
        EXPECT_EQ(Enabled(IDC_DSGN_TAB_BASE), !bSkirmish);
        // The window is released before its level, as in TearDown, so the second pass can load and
        // build both afresh.
        m_pDesigner.reset();
        ReleaseLevel();
    }
}

TEST_F(UnitDesignerTest, EachTabStartsANewDesignOfItsKindAndTheBaseTabHasNoEngineOrSpeed)
{
    LoadAndMake();
    // The engine columns are a first index and a count: air starts at 10 with 10 engines, so 10 to
    // 19, and sea at 20 with 6, so 20 to 25. For the base row the first engine is only a filler,
    // as its list is empty and the value is not compared.
    struct Case {
        int nTab;
        int32_t nCategory, nKindCode;
        int nFirstChassis, nFirstEngine, nEngines;
        bool bBase;
    };
    const Case cases[] = {
        {0, kDesignLand, kDesignKindLand, 0, 0, 10, false},
        {1, kDesignAir, kDesignKindAir, 16, 10, 10, false},
        {2, kDesignSea, kDesignKindSea, 28, 20, 6, false},
        {3, kDesignBase, kDesignKindBase, 38, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nTab);
        Command(IDC_DSGN_TAB_LAND + c.nTab);
        const DesignSheet& s = D()->GetSheet();
        EXPECT_EQ(s.nCategory, c.nCategory);
        EXPECT_EQ(D()->GetDesignKindCode(), c.nKindCode);
        EXPECT_EQ(s.nChassis, c.nFirstChassis);
        EXPECT_EQ(s.nKind, kDesignedUnitKind);
        // Runs over six consecutive tab ids, two more than the design kinds, so those two must be
        // unchecked as well.
        for (int t = 0; t < 6; ++t) EXPECT_EQ(D()->IsDlgButtonChecked(IDC_DSGN_TAB_LAND + t) != 0, t == c.nTab) << t;
        ASSERT_NE(List(IDC_DSGN_ENGINES), nullptr);
        EXPECT_EQ(List(IDC_DSGN_ENGINES)->GetCount(), c.nEngines);
        EXPECT_EQ(Visible(IDC_DSGN_ENGINES), !c.bBase);
        EXPECT_EQ(Visible(IDC_DSGN_FUEL), !c.bBase);
        EXPECT_TRUE(Visible(IDC_DSGN_ARMOUR));
        EXPECT_TRUE(Visible(IDC_DSGN_THICKNESS));
        EXPECT_FALSE(Visible(IDC_DSGN_SHELLS));
        EXPECT_EQ(Visible(IDC_DSGN_GAUGE), !c.bBase);
        if (!c.bBase) { EXPECT_EQ(D()->GetFirstEngine(), c.nFirstEngine); }
        // The figures shown are the sheet's; a base shows its cost with ammunition and fuel.
        EXPECT_EQ(Text(IDC_DSGN_WEIGHT), ": " + std::to_string(s.nWeight) + " kg");
        // With a cost of 500, ammunition worth 40 and fuel of 60, a base would show 600 where any
        // other kind would show 500.
        const int nCost = c.bBase ? s.nCost + s.nAmmoValue + s.nFuel : s.nCost;
        EXPECT_EQ(Text(IDC_DSGN_COST), ": " + std::to_string(nCost) + " kg");
        EXPECT_EQ(Text(IDC_DSGN_COST_CAPTION), GetGameText(c.bBase ? 180 : 62));
        EXPECT_EQ(Text(IDC_DSGN_HITPOINTS), ": " + std::to_string(s.nHitPoints) + " " + GetGameText(68));
        // Worked out again from armour, thickness and chassis, so the sheet's stored figure is
        // checked against the formula and not only against the text on screen.
        EXPECT_EQ(s.nHitPoints, CalcDesignHitPoints(g_aArmour[0][s.nArmour].nPercent, s.nThickness, s.nChassis));
        // A null result means no fault was found in the sheet's figures.
        EXPECT_EQ(DesignFiguresFault(s), nullptr);
    }
}

TEST_F(UnitDesignerTest, AnAirChassisPastSeventeenListsEnginesFromEleven)
{
    LoadAndMake();
    Command(IDC_DSGN_TAB_AIR);
    auto* pPage = dynamic_cast<CChassisPage*>(D()->GetPage());
    ASSERT_NE(pPage, nullptr);
    // The last engine stays 19 while the first one moves: chassis 17 lists 10 to 19, which is 10
    // engines, and chassis 18 lists 11 to 19, which is 9.
    for (const auto& [nChassis, nFirst] : {std::pair{17, 10}, std::pair{18, 11}}) {
        pPage->SelectChassis(nChassis);
        EXPECT_EQ(D()->GetFirstEngine(), nFirst) << nChassis;
        EXPECT_EQ(List(IDC_DSGN_ENGINES)->GetCount(), 19 - nFirst + 1) << nChassis;
    }
}

TEST_F(UnitDesignerTest, EveryChassisShowsOneSlotButtonPerSlot)
{
    LoadAndMake(false);
    // Collects the different slot counts met. If every chassis had the same count, the loop would
    // never see the buttons change.
    std::set<int> counts;
    for (int nTab = 0; nTab < 4; ++nTab) {
        Command(IDC_DSGN_TAB_LAND + nTab);
        auto* pPage = dynamic_cast<CChassisPage*>(D()->GetPage());
        ASSERT_NE(pPage, nullptr);
        // Both ends are included. The chassis are selected one after another on the same page, so
        // buttons left over from the previous chassis would show up as a mismatch.
        for (int c = pPage->GetFirstChassis(); c <= pPage->GetLastChassis(); ++c) {
            pPage->SelectChassis(c);
            const int nSlots = GetChassisSlotCount(g_aChassis[0][c]);
            counts.insert(nSlots);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(Visible(IDC_DSGN_SLOT0 + i), i < nSlots) << "chassis " << c << " slot " << i;
        }
    }
    // The starter chassis have slot counts of several sizes, so buttons are hidden and shown again.
    EXPECT_GE(counts.size(), 2u);
    EXPECT_TRUE(counts.count(3) || counts.count(2) || counts.count(1)) << "a chassis with fewer slots than buttons";
}

TEST_F(UnitDesignerTest, AWeaponPageShowsItsShellsAndRoundsAndTheChassisPageTakesThemAway)
{
    LoadAndMake();
    Command(IDC_DSGN_SLOT0);
    auto* pPage = dynamic_cast<CWeaponPage*>(D()->GetPage());
    ASSERT_NE(pPage, nullptr);
    ASSERT_TRUE(pPage->OffersWeapons());
    pPage->SelectWeapon(pPage->GetFirstWeapon());
    EXPECT_EQ(D()->GetCurrentWeaponSlot(), 0);
    for (int nId : {IDC_DSGN_SHELLS, IDC_DSGN_ROUNDS, IDC_DSGN_ROUNDS_VALUE, IDC_DSGN_SLOT_ROUNDS, IDC_DSGN_RELOAD, IDC_DSGN_RANGE})
        EXPECT_TRUE(Visible(nId)) << nId;
    for (int nId : {IDC_DSGN_ENGINES, IDC_DSGN_FUEL, IDC_DSGN_ARMOUR, IDC_DSGN_THICKNESS}) EXPECT_FALSE(Visible(nId)) << nId;
    const WeaponRecord& weapon = g_aWeapons[0][pPage->GetFirstWeapon()];
    char sz[96];
    // Values of 50 and 800 would give the caption followed by ": (50m, 800m)".
    std::snprintf(sz, sizeof sz, "%s: (%dm, %dm)", GetGameText(819), int(weapon.nValue5), int(weapon.nValue6));
    EXPECT_EQ(Text(IDC_DSGN_RANGE), sz);
    // The rounds bar moves the slot's group total; the slot shows its share.
    const DesignGroups& g = D()->GetGroups();
    const int32_t nMaximum = GetDesignRoundsMaximum(D()->GetSheet(), g, 0);
    // A slot whose maximum is zero has no rounds to set, so the checks on the bar are skipped for
    // it.
    if (nMaximum > 0) {
        // Calls the bar's handler directly with the group's total; the two texts below then differ
        // whenever the group has more than one slot to share it.
        D()->OnRoundsChanged(nMaximum);
        EXPECT_EQ(Text(IDC_DSGN_ROUNDS_VALUE), std::to_string(nMaximum));
        EXPECT_EQ(Text(IDC_DSGN_SLOT_ROUNDS), std::to_string(D()->GetSheet().aShells[0].nRounds));
        EXPECT_EQ(DesignFiguresFault(D()->GetSheet()), nullptr);
    }
    // Text 880 is the tooltip the button must no longer carry once a weapon is fitted.
    EXPECT_STRNE(D()->GetDlgItem(IDC_DSGN_SLOT0)->m_pszToolTip, GetGameText(880)) << "the weapon's name";
    Command(IDC_DSGN_CHASSIS);
    // With the chassis page open no weapon slot is current, which is reported as -1.
    EXPECT_EQ(D()->GetCurrentWeaponSlot(), -1);
    EXPECT_FALSE(Visible(IDC_DSGN_SHELLS));
    EXPECT_TRUE(Visible(IDC_DSGN_ARMOUR));
}

TEST_F(UnitDesignerTest, SavingAddsEveryTimeAndLoadingOnlyANameNotYetAdded)
{
    LoadAndMake();
    D()->Show();
    FitEveryWeapon();
    ASSERT_GT(CountMountedWeapons(D()->GetSheet()), 0);
    // Saved twice: two commands 16 and the file.
    for (int n = 1; n <= 2; ++n) {
        // The tab is chosen again on each pass, because a successful save closes its dialog.
        Command(IDC_DSGN_TAB_SAVE);
        ASSERT_NE(D()->GetSaveDialog(), nullptr);
        Save("Raider");
        EXPECT_EQ(D()->GetSaveDialog(), nullptr) << "closed once saved";
        EXPECT_TRUE(D()->IsDlgButtonChecked(IDC_DSGN_TAB_LAND)) << "the design's tab again";
        // The queue is not emptied between passes, so the count grows from 1 to 2 even though both
        // saves use the same name.
        EXPECT_EQ(int(SentDesigns().size()), n);
        EXPECT_EQ(QueuedDesignPictureCount(), n);
    }
    // The player's count has already risen although neither command has run yet, so it follows the
    // sending and not the adding.
    EXPECT_EQ(g_aPlayers[0].m_nCustomDesigns, 2);
    UnitDesign saved;
    std::string strError;
    ASSERT_EQ(LoadUnitDesignByName("Raider", false, &saved, &strError), DesignFileResult::Loaded) << strError;
    // Copied by value, since the vector returned by SentDesigns is gone at the end of this
    // statement.
    const DesignSheet sent = SentDesigns().front();
    EXPECT_STREQ(sent.szName, "Raider");
    EXPECT_EQ(sent.nPlayer, 0);
    EXPECT_EQ(DesignFiguresFault(sent), nullptr);
    EXPECT_EQ(saved.nChassis, sent.nChassis);
    EXPECT_EQ(saved.nWeaponCount, sent.nWeaponCount);
    EXPECT_EQ(saved.nCost, sent.nCost);
    EXPECT_EQ(saved.nCost2, sent.nCost);
    EXPECT_EQ(saved.fAmmoPercent, float(g_GameRules.GetAmmoPercent()));
    // The kinds join; each gets the pictures its save captured, and a production button.
    const int nBefore = g_anUnitSpecCount[0];
    // Running the two commands uses up the two queued pictures, and also empties the queue for the
    // loads further down.
    RunSentDesigns();
    ASSERT_EQ(g_anUnitSpecCount[0], nBefore + 2);
    EXPECT_EQ(QueuedDesignPictureCount(), 0);
    for (int k : {nBefore, nBefore + 1}) {
        EXPECT_STREQ(g_aUnitSpecs[0][k].pszName, "Raider");
        EXPECT_EQ(g_aUnitSpecs[0][k].nHitPoints, sent.nHitPoints);
        ASSERT_NE(GetUnitButtonImage(k), nullptr) << k;
        EXPECT_NE(g_IconDisplay.GetKindTexture(k), nullptr) << k;
    }
    // The pictures, captured from the preview at the design's pose: icon above button.
    CSurface* pIcon = GetUnitIconPicture(nBefore);
    CSurface* pButton = GetUnitButtonImage(nBefore);
    ASSERT_NE(pIcon, nullptr);
    const kvtest::Picture icon = ScenePictureOf(pIcon->m_lpSurface), button = ScenePictureOf(pButton->m_lpSurface);
    ASSERT_EQ(icon.width, 64);
    ASSERT_EQ(button.width, 96);
    kvtest::Picture sheet;
    sheet.width = 96;
    // 64 rows of icon, a gap of 2 and 48 rows of button make 114. The grey fill stays visible in
    // the gap and in the 32 columns to the right of the narrower icon.
    sheet.height = 64 + 2 + 48;
    sheet.pixels.assign(size_t(sheet.width * sheet.height), 0x404040u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) sheet.pixels[size_t(y * sheet.width + x)] = icon.pixels[size_t(y * 64 + x)];
    // The button's rows start at 66, which is the icon's 64 plus the gap of 2.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 96; ++x) sheet.pixels[size_t((66 + y) * sheet.width + x)] = button.pixels[size_t(y * 96 + x)];
    // The reference pictures are found through this environment variable; without it the test
    // stops here as failed.
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(fs::path(pszRoot) / "setup" / "ref", "designer_raider_icon_and_button", sheet);
    // Loaded twice: added once (the saves never made the name known).
    for (int n = 0; n < 2; ++n) {
        Command(IDC_DSGN_TAB_LOAD);
        Load("Raider");
        EXPECT_EQ(D()->GetLoadDialog(), nullptr);
    }
    const std::vector<DesignSheet> loaded = SentDesigns();
    // Only the loads are counted, as the saves' commands were taken off the queue earlier. The
    // first load makes the name known, and the second therefore sends nothing.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_STREQ(loaded[0].szName, "Raider");
    EXPECT_EQ(loaded[0].nChassis, sent.nChassis);
    EXPECT_EQ(loaded[0].nWeaponCount, sent.nWeaponCount);
    EXPECT_EQ(DesignFiguresFault(loaded[0]), nullptr);
    EXPECT_TRUE(IsDesignNameKnown("Raider"));
    // Two saves and one load that sent its command; the repeated load adds nothing.
    EXPECT_EQ(g_aPlayers[0].m_nCustomDesigns, 3);
}

TEST_F(UnitDesignerTest, AFavouriteGoesIntoTheFavouritesFolderAndADamagedFileIsRefusedClearly)
{
    LoadAndMake();
    D()->Show();
    FitEveryWeapon();
    Command(IDC_DSGN_TAB_SAVE);
    Save("Lancer", IDC_UDF_SAVEFAV);
    UnitDesign favourite;
    std::string strError;
    // The second argument selects the favourites folder.
    EXPECT_EQ(LoadUnitDesignByName("Lancer", true, &favourite, &strError), DesignFileResult::Loaded) << strError;
    // Saving as a favourite sends the design to the game too, just like an ordinary save.
    EXPECT_EQ(SentDesigns().size(), 1u);
    // A file of 60 bytes in the designs' folder: listed, refused with its reason, nothing sent.
    std::string strHost;
    // The game's own path is turned into one the host's file functions accept, since the stream
    // below opens the file directly.
    ASSERT_TRUE(PlatformMapPath(GetDesignFilePath("Broken", false).c_str(), &strHost));
    // The temporary stream is destroyed at the end of the statement, which closes the file, so all
    // 60 bytes are written before the dialog lists the folder.
    std::ofstream(strHost, std::ios::binary) << std::string(60, 'x');
    // Drops the command sent for Lancer, so the empty check below speaks only of the refused file.
    ResetLocalDelivery();
    Command(IDC_DSGN_TAB_LOAD);
    Load("Broken");
    EXPECT_TRUE(SentDesigns().empty());
    EXPECT_FALSE(Text(IDC_DSGN_PART_NAME).empty()) << "the reason is shown";
    EXPECT_FALSE(IsDesignNameKnown("Broken"));
}

TEST_F(UnitDesignerTest, ChoosingTheSaveTabAgainReplacesTheDialogAndCancelSendsNothing)
{
    LoadAndMake();
    FitEveryWeapon();
    Command(IDC_DSGN_TAB_SAVE);
    CUnitDesignFileDialog* pFirst = D()->GetSaveDialog();
    ASSERT_NE(pFirst, nullptr);
    Command(IDC_DSGN_TAB_SAVE);
    CUnitDesignFileDialog* pSecond = D()->GetSaveDialog();
    ASSERT_NE(pSecond, nullptr);
    EXPECT_NE(pSecond, pFirst);
    int nDialogs = 0;
    // A closed dialog can still be among the children, so those with the closed flag are left out
    // of the count.
    for (CDDWindow* c = D()->GetFirstChild(); c; c = c->GetNext())
        if (c->GetId() == IDC_DSGN_SAVE_DIALOG && !(c->m_dwState & DDWS_CLOSED)) ++nDialogs;
    EXPECT_EQ(nDialogs, 1);
    // A notification from the replaced dialog is not the open one's.
    Command(IDC_DSGN_SAVE_DIALOG, IDC_UDF_CONFIRM, pFirst);
    EXPECT_TRUE(SentDesigns().empty());
    pSecond->WndProc(WM_COMMAND, WPARAM(uint32_t(IDC_UDF_CANCEL)), 0);
    EXPECT_EQ(D()->GetSaveDialog(), nullptr);
    EXPECT_TRUE(SentDesigns().empty());
    // Cancelling leads back to the design's own tab, as a finished save does.
    EXPECT_TRUE(D()->IsDlgButtonChecked(IDC_DSGN_TAB_LAND));
}

} // namespace
