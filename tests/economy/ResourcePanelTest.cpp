// The resource panel and its priority page on the toolkit's headless display: which page the
// panel opens with, and the priority command the page sends for a reset and a trackbar.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "economy/windows/ResourcePanel.h"
#include "gui/RangeControls.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The eleven priorities a command 18 carries, after checking its fixed fields.
std::vector<int32_t> Priorities(const Bytes& b, int nPlayer)
{
    // These are EXPECT checks, so a wrong header is reported and the eleven values are still read
    // and compared.
    EXPECT_EQ(ReadMessageI32(b.data(), 0), CMD_RESOURCE_PRIORITIES);
    EXPECT_EQ(ReadMessageI32(b.data(), 4), 64);
    EXPECT_EQ(ReadMessageI32(b.data(), 12), 11);
    EXPECT_EQ(ReadMessageI32(b.data(), 16), nPlayer);
    std::vector<int32_t> out;
    // The values start at byte 20 and take 4 bytes each, so the last ends at 20 + 11 x 4 = 64, the
    // number checked at offset 4.
    for (int i = 0; i < 11; ++i) out.push_back(ReadMessageI32(b.data(), 20 + 4 * size_t(i)));
    return out;
}

class ResourcePanelTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        g_nLocalPlayer = 1;
        // Each priority equals its own index, so a value read from or sent in the wrong place
        // shows up at once.
        const int32_t an[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        std::copy(std::begin(an), std::end(an), g_aPlayers[1].m_anPriorities);
        ResetLocalDelivery();
        m_pPanel = std::make_unique<CResourcePanel>();
    }
    void TearDown() override
    {
        // The panel is destroyed before the base fixture is torn down, and before the globals it
        // was opened on are put back.
        m_pPanel.reset();
        std::fill(std::begin(g_aPlayers[1].m_anPriorities), std::end(g_aPlayers[1].m_anPriorities), 5);
        g_nLocalPlayer = 0;
        ResetLocalDelivery();
        guitest::GuiTest::TearDown();
    }
    // Null while the panel has no page; Bar and Drag use the result unchecked, so a test must call
    // Show first.
    CResourcePriorityPage* Page() { return dynamic_cast<CResourcePriorityPage*>(m_pPanel->GetPage()); }
    CDDRangeControl* Bar(int nId) { return dynamic_cast<CDDRangeControl*>(Page()->FindChild(nId)); }
    // Moves the bar first, then sends the scroll message: the message carries only the code and
    // the bar's pointer, not the position.
    void Drag(int nId, int nPos, int nCode)
    {
        CDDRangeControl* pBar = Bar(nId);
        pBar->SetPos(nPos);
        Page()->WndProc(WM_HSCROLL, WPARAM(nCode), reinterpret_cast<LPARAM>(pBar));
    }

    std::unique_ptr<CResourcePanel> m_pPanel;
};

TEST_F(ResourcePanelTest, TheFirstOpeningShowsTheRecordsPriorities)
{
    m_pPanel->Show();
    ASSERT_NE(Page(), nullptr);
    EXPECT_TRUE(m_pPanel->IsDlgButtonChecked(IDC_RES_PRIORITY_TAB));
    EXPECT_EQ(m_pPanel->GetModelPreview(), nullptr);
    // The row's code serves as the expected position too, because the fixture gave priority n the
    // value n.
    for (const PriorityRow& row : kPriorityRowTable) EXPECT_EQ(Bar(row.nTrackBarId)->GetPos(), row.nCode) << row.nCode;
    EXPECT_TRUE(uitest::SentCommands().empty());
}

TEST_F(ResourcePanelTest, SteelAtSevenSendsAllElevenWithSevenAtIndexThree)
{
    m_pPanel->Show();
    Drag(1170, 7, DDSB_THUMBMOVED);
    EXPECT_TRUE(uitest::SentCommands().empty()) << "a thumb still moving sends nothing";
    Drag(1170, 7, DDSB_THUMBRELEASED);
    const std::vector<Bytes> sent = uitest::SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    // Only index 3 changes, from 3 to 7; the second 7 is the untouched priority at index 7.
    EXPECT_EQ(Priorities(sent[0], 1), (std::vector<int32_t>{0, 1, 2, 7, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(ResourcePanelTest, ResetSetsAllElevenToTheMiddle)
{
    m_pPanel->Show();
    Page()->WndProc(WM_COMMAND, IDC_RES_RESET, 0);
    const std::vector<Bytes> sent = uitest::SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Priorities(sent[0], 1), std::vector<int32_t>(11, 5));
    for (const PriorityRow& row : kPriorityRowTable) EXPECT_EQ(Bar(row.nTrackBarId)->GetPos(), 5);
}

TEST_F(ResourcePanelTest, AComingBackPageShowsTheRecordNotTheClosedPage)
{
    m_pPanel->Show();
    // This bar opens at 2; the drag to 9 moves only the control, not the player's record, so the
    // page built by the second Show reads 2 again.
    Drag(1141, 9, DDSB_LINEDOWN);
    m_pPanel->Hide();
    EXPECT_EQ(m_pPanel->GetPage(), nullptr);
    m_pPanel->Show();
    EXPECT_EQ(Bar(1141)->GetPos(), 2) << "the command has not run yet";
}

TEST_F(ResourcePanelTest, AScrollFromAnotherControlChangesNothing)
{
    m_pPanel->Show();
    // The stray bar has the same id as the steel bar and sends a release, which would send a
    // command from the real one; only its pointer differs.
    CDDTrackBar stray(0, 0, 10, 10, 1170, WS_VISIBLE);
    Page()->WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(&stray));
    EXPECT_TRUE(uitest::SentCommands().empty());
}

} // namespace
