// The briefing room in this process on the starter data: what it shows of a table (pictures of
// the host's and a guest's view and of one player's line), how it answers the messages that
// have been applied to the table, and that hostile messages change neither the table nor it.
#include "../setup/SetupScreenTest.h"
#include "StarterTexts.h"

#include "gui/DDControls.h"
#include "match/GameMessage.h"
#include "net/BriefingMessages.h"
#include "net/BriefingRoom.h"
#include "net/ChatControls.h"
#include "net/ConnectRequest.h"
#include "net/GameTransport.h"
#include "net/PlayerTable.h"
#include "shell/Shell.h"

#include "BitmapFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

CNetPlayerInfo Player(int32_t dpid, const char* pszName, int nColour, const char* pszInsignia,
                      std::initializer_list<uint32_t> pings)
{
    CNetPlayerInfo row;
    row.m_dpid = dpid;
    row.m_nSortKey = dpid;
    std::snprintf(row.m_szName, sizeof row.m_szName, "%s", pszName);
    std::snprintf(row.m_Team.m_szName, sizeof row.m_Team.m_szName, "%s", pszName);
    row.m_Team.m_anMembers[0] = dpid;
    row.m_Setup.m_nModels = nColour % 4 + 1;
    row.m_Setup.m_nTeam = 3 + nColour;
    row.m_Setup.m_nCamoId = nColour;
    std::snprintf(row.m_Setup.m_szCamo, sizeof row.m_Setup.m_szCamo, "camo%d.bmp", nColour);
    std::snprintf(row.m_Setup.m_szInsignia, sizeof row.m_Setup.m_szInsignia, "%s", pszInsignia);
    row.m_dwFlags = NETROW_ANNOUNCED_CAMO | NETROW_READY;
    for (uint32_t d : pings) row.AddPing(d);
    return row;
}

class BriefingRoomScreenTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        g_NetPlayers.Clear();
        // The headings, countries and settings in the starter data's words.
        ReadStarterTexts();
        g_NetPlayers.m_Rows = {Player(1, "hal", 1, "star.bmp", {40, 60}), Player(2, "eve", 3, "ring.bmp", {100, 200, 300})};
        g_NetPlayers.m_Settings.m_nPlayerCount = 2;
        g_dwFixedSettings = FIXED_ALL;
        g_bNeedsPlayerSetup = 0;
        g_bBriefingActive = 1;
        g_LocalMessageQueue.clear();
        m_nSavedNetworkPlay = g_bNetworkPlay;
    }
    void TearDown() override
    {
        g_NetPlayers.Clear();
        g_dwFixedSettings = 0;
        g_LocalMessageQueue.clear();
        g_bNetworkPlay = m_nSavedNetworkPlay;
        SetupScreenTest::TearDown();
    }
    // This machine is the player of that DPID; the host is DPID 1.
    static void BePlayer(int32_t dpid)
    {
        g_NetPlayers.m_dpidLocal = dpid;
        g_NetPlayers.m_dpidHost = 1;
    }
    // A message of another machine, as the session's poll hands it on: the handler applies it,
    // then the room hears of it (of a message the handler dropped it hears nothing).
    static void Receive(CBriefingRoom& room, Bytes m, int32_t dpidFrom)
    {
        std::memcpy(m.data() + 8, &dpidFrom, 4);
        if (HandleSessionMessage(m.data(), m.size(), DPID(dpidFrom)))
            room.OnApplicationMessage(nullptr, m.data(), uint32_t(dpidFrom), 0);
    }
    int32_t m_nSavedNetworkPlay = 0;
};

CDDWindow* Control(CBriefingRoom& room, int nId) { return room.GetDlgItem(nId); }
bool IsShown(CDDWindow* p) { return p && p->IsVisible() && !(p->GetStyle() & WS_DISABLED); }

TEST_F(BriefingRoomScreenTest, TheHostsAndTheGuestsViewOfTwoReadyPlayers)
{
    for (int32_t dpid : {1, 2}) {
        BePlayer(dpid);
        CHookedScreen<CBriefingRoom> room([dpid](CHookedScreen<CBriefingRoom>& r, int nFrame) {
            if (nFrame == 1) r.ChatList()->AddChatMessage(2, "eve> ready when you are");
            if (nFrame == 4) {
                guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480},
                                       dpid == 1 ? "briefing_room_host" : "briefing_room_guest");
                if (dpid == 2) guitest::ExpectPicture(g_lpBackBuffer, {0, 101, 468, 129}, "briefing_room_line");
            }
            return nFrame < 4 ? 0 : 2;
        });
        EXPECT_EQ(room.DoModal(), 2);
        EXPECT_EQ(IsShown(Control(room, 1)), dpid == 1) << "only the host starts, and only when everybody is ready";
        EXPECT_EQ(room.Row(1)->ReadyBox()->GetTextInt(), 200) << "the average of 100, 200 and 300";
        g_LocalMessageQueue.clear();
    }
}

TEST_F(BriefingRoomScreenTest, TheHostsViewOfThreePlayersTwoInOneTeamAndTheirChat)
{
    g_NetPlayers.m_Rows = {Player(1, "hal", 1, "star.bmp", {40, 60}), Player(2, "ann", 2, "ring.bmp", {80}),
                           Player(3, "eve", 3, "ring.bmp", {100, 200, 300})};
    g_NetPlayers.SetTeamMember(3, 2);
    g_NetPlayers.m_Settings.m_nPlayerCount = 3;
    BePlayer(1);
    CHookedScreen<CBriefingRoom> room([](CHookedScreen<CBriefingRoom>& r, int nFrame) {
        if (nFrame == 1) {
            r.ChatList()->AddChatMessage(2, "ann> hello");
            r.ChatList()->AddChatMessage(3, "eve> we are a team now");
            r.ChatList()->AddChatMessage(1, "hal> then I start");
        }
        if (nFrame == 4) guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "briefing_room_three");
        return nFrame < 4 ? 0 : 2;
    });
    EXPECT_EQ(room.DoModal(), 2);
    EXPECT_TRUE(IsShown(Control(room, 1))) << "three ready players in two teams";
}

TEST_F(BriefingRoomScreenTest, TheHostAloneOrWithAPlayerNotReadyCannotStart)
{
    BePlayer(1);
    CBriefingRoom room;
    EXPECT_TRUE(IsShown(Control(room, 1)));
    // The guest's "not ready" comes back through the host's relay.
    Receive(room, FlagsMessage(2, NETROW_READY, 0), 2);
    EXPECT_FALSE(IsShown(Control(room, 1)));
    g_NetPlayers.RemovePlayer(2);
    room.RefreshAll();
    EXPECT_FALSE(IsShown(Control(room, 1))) << "the host alone";
}

TEST_F(BriefingRoomScreenTest, AGuestInAnotherPlayersTeamCannotChangeItsOptions)
{
    BePlayer(2);
    CBriefingRoom room;
    EXPECT_TRUE(IsShown(Control(room, IDC_ROOM_SHARED_ARMY))) << "he leads his own team";
    Receive(room, JoinTeamMessage(2, 1), 1);
    EXPECT_FALSE(IsShown(Control(room, IDC_ROOM_SHARED_ARMY))) << "the host leads the team now";
    EXPECT_FALSE(IsShown(Control(room, IDC_ROOM_TEAM_NAME)));
    char szName[64] = {};
    Control(room, IDC_ROOM_TEAM_NAME)->GetText(szName, sizeof szName);
    EXPECT_STREQ(szName, "hal") << "the leader's team name";
}

TEST_F(BriefingRoomScreenTest, SettingsResetThePingsAndTheStartEndsEveryRoom)
{
    BePlayer(2);
    CHookedScreen<CBriefingRoom> room([](CHookedScreen<CBriefingRoom>& r, int nFrame) {
        if (nFrame == 1) {
            Bytes settings = SettingsMessage(g_NetPlayers.m_Settings);
            Receive(r, settings, 1);
            EXPECT_EQ(g_NetPlayers.m_Rows[1].m_Pings, (std::deque<uint32_t>{100})) << "its best round trip alone";
            EXPECT_EQ(g_NetPlayers.m_Rows[0].m_Pings, (std::deque<uint32_t>{40}));
        }
        if (nFrame == 3) {
            EXPECT_EQ(r.Row(1)->ReadyBox()->GetTextInt(), 100);
            Receive(r, DpidMessage(CMD_ROOM_START, 1), 1);
        }
        return nFrame > 6 ? 3 : 0;
    });
    EXPECT_EQ(room.DoModal(), 1) << "the host's start ends the guest's room with 1";
}

TEST_F(BriefingRoomScreenTest, AGuestTheHostRemovesLeavesTheRoom)
{
    BePlayer(2);
    CBriefingRoom room;
    Receive(room, DpidMessage(CMD_ROOM_HOST, 2), 1);
    EXPECT_EQ(room.GetResult(), 2);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, 0) << "he forgets the host";
}

TEST_F(BriefingRoomScreenTest, PicturesClearedByTheHostSendThePlayerBackToHisSetUp)
{
    BePlayer(2);
    CBriefingRoom room;
    PostedCommands();
    Receive(room, DpidMessage(CMD_ROOM_CLEAR_ART, 2), 1);
    EXPECT_EQ(g_bNeedsPlayerSetup, 1);
    room.CheckPendingScreens();
    EXPECT_EQ(PostedCommands(), (std::vector<int>{19022})) << "the player set-up opens";
    EXPECT_EQ(g_bBriefingActive, 0);
}

TEST_F(BriefingRoomScreenTest, HostileMessagesWhileTheRoomIsOpenChangeNothing)
{
    BePlayer(1);
    CBriefingRoom room;
    const CNetPlayerTable before = g_NetPlayers;
    auto same = [&before] {
        if (g_NetPlayers.m_Rows.size() != before.m_Rows.size()) return false;
        for (size_t i = 0; i < before.m_Rows.size(); ++i) {
            const CNetPlayerInfo &a = g_NetPlayers.m_Rows[i], &b = before.m_Rows[i];
            if (std::memcmp(&a.m_Setup, &b.m_Setup, sizeof a.m_Setup) != 0 || a.m_dwFlags != b.m_dwFlags ||
                a.m_dpid != b.m_dpid)
                return false;
        }
        return true;
    };
    // The guest announces a set-up for the host, and one whose insignia is a path.
    CSetupPlayer setup = g_NetPlayers.m_Rows[1].m_Setup;
    Receive(room, PlayerSetupMessage(1, setup), 2);
    std::strcpy(setup.m_szInsignia, "..\\x.ini");
    Receive(room, PlayerSetupMessage(2, setup), 2);
    // And clears the host's pictures, names himself the host and starts, which only the host may.
    Receive(room, DpidMessage(CMD_ROOM_CLEAR_ART, 1), 2);
    Receive(room, DpidMessage(CMD_ROOM_HOST, 2), 2);
    Receive(room, DpidMessage(CMD_ROOM_START, 2), 2);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, 1);
    EXPECT_TRUE(same());
    EXPECT_EQ(g_bNeedsPlayerSetup, 0);
    EXPECT_TRUE(IsShown(Control(room, 1))) << "the start stays allowed";
    EXPECT_EQ(room.GetResult(), 0);
}

// The local player's own line opens his set-up when clicked on his name or choices (not on the
// ready box at its left, nor in the team columns); another player's line never does.
TEST_F(BriefingRoomScreenTest, OnlyTheLocalPlayersLineOpensHisSetUpAndOnlyPastItsReadyBox)
{
    struct Case {
        const char* what;
        int nRow;
        int x;
        std::vector<int> posted;
    };
    const Case cases[] = {
        {"the own line's ready box, x 10", 1, 10, {}},
        {"the own line's name, x 100", 1, 100, {19022}},
        {"the own line's team columns", 1, 310, {}},
        {"another player's line, x 100", 0, 100, {}},
    };
    BePlayer(2);
    CBriefingRoom room;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PostedCommands();
        PlayerInfoWnd* pLine = room.Row(c.nRow);
        const RECT rc = pLine->GetScreenRect();
        const LPARAM at = MAKELPARAM(rc.left + c.x, rc.top + 14);
        EXPECT_EQ(pLine->WndProc(WM_LBUTTONDOWN, 0, at), 1) << "every click on a line is taken";
        EXPECT_EQ(PostedCommands(), c.posted);
        g_bBriefingActive = 1;
    }
}

// The room's chat in the bundled chat font: a speaker's colour lightened halfway to white (black
// shows as 127 in each channel, no colour as white); a line wider than 370 pixels goes on in a
// second row; a typed "%" is sent and shown as it was typed.
TEST_F(BriefingRoomScreenTest, ChatLinesShowInTheirSpeakersColourAndWrapPast370Pixels)
{
    BePlayer(2);
    CBriefingRoom room;
    CChatListBox* pList = room.ChatList();
    struct Colour {
        COLORREF set;
        COLORREF shown;
    };
    for (const Colour& c : {Colour{0x000000, 0x7F7F7F}, Colour{0x0000FF, 0x7F7FFF}, Colour{0xFFFFFF, 0xFFFFFF}}) {
        pList->SetSpeakerColour(9, c.set);
        EXPECT_EQ(pList->GetSpeakerColour(9), c.shown) << std::hex << c.set;
    }
    EXPECT_EQ(pList->GetSpeakerColour(77), COLORREF(0xFFFFFF)) << "a speaker without a colour";

    // A run of two letters, so many of each, of exactly that width in the list's font.
    CBitmapFont* pFont = g_pDDFonts[4];
    ASSERT_NE(pFont, nullptr);
    auto ofWidth = [pFont](int nWidth) {
        const std::string letters = "mwxitl1.";
        for (char wide : letters)
            for (char narrow : letters)
                for (int nWide = 0; nWide < 200; ++nWide)
                    for (int nNarrow = 0; nNarrow < 200; ++nNarrow) {
                        const std::string text = std::string(size_t(nWide), wide) + std::string(size_t(nNarrow), narrow);
                        const int cx = MeasureFontText(pFont, text.c_str()).cx;
                        if (cx == nWidth) return text;
                        if (cx > nWidth) break;
                    }
        return std::string();
    };
    struct Width {
        int nPixels;
        int nRows;
    };
    for (const Width& w : {Width{370, 1}, Width{371, 2}}) {
        const std::string text = ofWidth(w.nPixels);
        ASSERT_FALSE(text.empty()) << "no run of " << w.nPixels << " pixels";
        const int nBefore = pList->GetCount();
        pList->AddChatMessage(1, text.c_str());
        EXPECT_EQ(pList->GetCount() - nBefore, w.nRows) << w.nPixels << " pixels";
        std::string shown;
        for (int i = nBefore; i < pList->GetCount(); ++i) shown += pList->GetItemText(i);
        EXPECT_EQ(shown, text) << "nothing lost in the wrap";
    }

    const int nBefore = pList->GetCount();
    room.ChatLine()->SetText("100% sure");
    room.ChatLine()->SubmitLine();
    ASSERT_EQ(pList->GetCount(), nBefore + 1);
    EXPECT_EQ(std::string(pList->GetItemText(nBefore)), std::string(g_ConnectRequest.m_szPlayerName) + "> 100% sure");
}

} // namespace
