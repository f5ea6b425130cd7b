// The resource panel's send page over a small economy world: what it offers for the
// selection, the recipients it lists, and the gift it sends.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "BuildingTestWorld.h"

#include "economy/ProcessingPlant.h"
#include "economy/windows/ResourcePanel.h"
#include "economy/windows/SendResourcesPage.h"
#include "gui/DDComboBox.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/ObjectIdList.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture that puts the panel's send page over a small economy of four players, two human and two
// computer, and works it the way the interface does. Open brings the page up through the panel's
// tab command, Choose and Drag set a control and then send the page the message that goes with it,
// and Rows turns the slider rows into strings that can be compared in one check.
class SendResourcesPageTest : public guitest::GuiTest {
protected:
    // The player counts, names and local player are written after the world is constructed, so
    // nothing its constructor does to the globals can overwrite them.
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_pWorld = std::make_unique<BuildingTestWorld>();
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 2;
        const char* const kNames[4] = {"Ada", "Bo", "Cy", "Di"};
        for (int p = 0; p < 4; ++p) std::snprintf(g_aPlayers[p].m_szName, sizeof(g_aPlayers[p].m_szName), "%s", kNames[p]);
        g_nLocalPlayer = 0;
        ResetLocalDelivery();
    }
    // Undoes SetUp from the top down: the panel goes while the world and the GUI it was opened on
    // still exist, then the globals are put back, then the world, and the GUI base last.
    void TearDown() override
    {
        m_pPanel.reset();
        g_OwnSelection.Clear();
        g_nHumanPlayers = g_nComputerPlayers = 0;
        g_nLocalPlayer = 0;
        ResetLocalDelivery();
        m_pWorld.reset();
        guitest::GuiTest::TearDown();
    }
    // The page belongs to the panel, so the pointer is good only while m_pPanel lives, and a
    // second Open replaces both. The cast gives null when the tab command did not bring up the
    // send page, which is why callers assert on the result first.
    CSendResourcesPage* Open()
    {
        m_pPanel = std::make_unique<CResourcePanel>();
        m_pPanel->Show();
        m_pPanel->WndProc(WM_COMMAND, IDC_RES_SEND_TAB, 0);
        return dynamic_cast<CSendResourcesPage*>(m_pPanel->GetPage());
    }
    // The labels of the rows, top first, with their ids and tops.
    static std::vector<std::string> Rows(const CSendResourcesPage* pPage)
    {
        // Each string reads "id top max": "8011 113 400" is slider 8011 at y 113 that goes up to
        // 400, the amount on offer.
        std::vector<std::string> out;
        for (const CSendResourcesPage::Row& r : pPage->GetRows())
            out.push_back(std::to_string(r.pSlider->GetId()) + " " + std::to_string(r.pSlider->m_rcWindow.top) + " " +
                          std::to_string(r.pSlider->GetMax()));
        return out;
    }
    // The position is set first because the handler gets only the slider in lParam, not the new
    // value.
    static void Drag(CSendResourcesPage* pPage, size_t nRow, int nPos)
    {
        CDDTrackBar* pSlider = pPage->GetRows()[nRow].pSlider;
        pSlider->SetPos(nPos);
        pPage->WndProc(WM_HSCROLL, DDSB_THUMBMOVED, reinterpret_cast<LPARAM>(pSlider));
    }
    // nEntry is a place in the list, not a player number. The assertion leaves only this helper,
    // so the calling test would carry on after a failure here.
    static void Choose(CSendResourcesPage* pPage, int nEntry)
    {
        auto* pCombo = dynamic_cast<CDDComboBox*>(pPage->FindChild(IDC_SEND_RECIPIENT));
        ASSERT_NE(pCombo, nullptr);
        pCombo->SetCurSel(nEntry);
        pPage->WndProc(WM_COMMAND, IDC_SEND_RECIPIENT, 0);
    }

    std::unique_ptr<BuildingTestWorld> m_pWorld;
    std::unique_ptr<CResourcePanel> m_pPanel;
};

TEST_F(SendResourcesPageTest, ASelectedSteelWorksOffersItsSteelAndItsReservesOnly)
{
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 500;
    g_aPlayers[0].m_anStocks[STOCK_FUEL] = 70;
    auto* pWorks = m_pWorld->BirthAs<CProcessingPlant>(0, m_pWorld->m_nPlant, 700, 500.0f, 500.0f);
    // The works makes resource 3 (steel) and holds 400 of it. Its reserves are filled out of
    // order, 9 before 5, yet the rows are expected in index order: iron ore (5) ahead of coal (9),
    // each 14 pixels below the last.
    pWorks->MyProduct = 3;
    pWorks->Remaining = 400;
    pWorks->m_anInputReserves[9] = 30;
    pWorks->m_anInputReserves[5] = 20;
    g_OwnSelection.Add(pWorks->m_oi);
    CSendResourcesPage* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    pPage->Update();
    EXPECT_EQ(pPage->GetObject(), pWorks->m_oi);
    // Credits, steel, iron ore, coal: the player's fuel is not offered while the works is selected.
    EXPECT_EQ(Rows(pPage), (std::vector<std::string>{"8010 99 500", "8011 113 400", "8012 127 20", "8013 141 30"}));
    EXPECT_EQ(m_pPanel->GetModelPreview()->GetModel(), nullptr) << "a works without a model shows none";

    // With nothing selected the object is 0xFFFF and the second row changes its meaning: slider
    // 8011 now offers the 70 fuel of the stocks instead of the 400 steel of the works.
    g_OwnSelection.Clear();
    pPage->Update();
    EXPECT_EQ(pPage->GetObject(), 0xFFFF);
    // The whole holdings: the stocks (this world's works stands in none of the player's
    // production lists, which the holdings sum walks).
    EXPECT_EQ(Rows(pPage), (std::vector<std::string>{"8010 99 500", "8011 113 70"}));
}

// A stock of zero gets no row and leaves no gap, so steel moves up to the first id and the first
// position.
TEST_F(SendResourcesPageTest, WithoutCreditsTheFirstRowIsSteel)
{
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 0;
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 90;
    CSendResourcesPage* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Rows(pPage), std::vector<std::string>{"8010 99 90"});
}

TEST_F(SendResourcesPageTest, TheRecipientsLeaveTheLocalPlayerOut)
{
    // With player 1 local, the entries 0, 1 and 2 stand for players 0, 2 and 3. Entry 1 is
    // therefore the one that shows a mix-up of list place and player number.
    g_nLocalPlayer = 1;
    g_aPlayers[1].m_anStocks[STOCK_CREDITS] = 300;
    CSendResourcesPage* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    auto* pCombo = dynamic_cast<CDDComboBox*>(pPage->FindChild(IDC_SEND_RECIPIENT));
    ASSERT_NE(pCombo, nullptr);
    EXPECT_EQ(pCombo->GetCount(), 3);
    EXPECT_EQ(pPage->GetRecipient(), kNoRecipient);
    pPage->Send();
    EXPECT_TRUE(uitest::SentCommands().empty()) << "no recipient chosen";
    Choose(pPage, 1);
    EXPECT_EQ(pPage->GetRecipient(), 2);
    Choose(pPage, 0);
    EXPECT_EQ(pPage->GetRecipient(), 0);
}

TEST_F(SendResourcesPageTest, SendGivesTheChosenAmountsAndPutsEverySliderBackAtZero)
{
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 200;
    CSendResourcesPage* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    Choose(pPage, 0);
    Drag(pPage, 0, 250);
    Drag(pPage, 1, 10);
    EXPECT_STREQ(pPage->GetRows()[1].pValue->Text(), "10");
    pPage->WndProc(WM_COMMAND, IDC_SEND_RESOURCES, 0);
    // Credits travel as a number of their own (250) and only the steel goes into the vector. The
    // vector is cleared first because the whole message is compared byte for byte. Entry 0 is
    // player 1 here, and 0xFFFF says that no object was selected.
    ResourceVector amounts;
    amounts.Clear();
    amounts.an[VEC_STEEL] = 10;
    const std::vector<Bytes> sent = uitest::SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], BuildGiveResourcesMessage(0, 1, 250, 0xFFFF, amounts));
    ASSERT_EQ(pPage->GetRows().size(), 2u) << "the rows stay";
    for (const CSendResourcesPage::Row& r : pPage->GetRows()) {
        EXPECT_EQ(r.pSlider->GetPos(), 0);
        EXPECT_STREQ(r.pValue->Text(), "0");
    }
    // The amounts the page keeps are checked besides the sliders, since resetting the controls
    // alone would leave the old gift behind them.
    EXPECT_EQ(pPage->GetCredits(), 0);
    EXPECT_EQ(pPage->GetAmounts().an[VEC_STEEL], 0);
}

TEST_F(SendResourcesPageTest, HidingAndShowingThePanelKeepsTheSendTab)
{
    CSendResourcesPage* pPage = Open();
    ASSERT_NE(pPage, nullptr);
    // The page is asked for again after Show instead of using pPage, so the test does not depend
    // on the same page object surviving the Hide.
    m_pPanel->Hide();
    m_pPanel->Show();
    EXPECT_NE(dynamic_cast<CSendResourcesPage*>(m_pPanel->GetPage()), nullptr);
    EXPECT_NE(m_pPanel->GetModelPreview(), nullptr);
}

} // namespace
