// What a boot from the lobby shows, in this process on the set-up screens' bench: the
// information screen with the reason's text and, for an old program (reason 100), the link line
// at y 360 that opens the download page.
#include "../setup/SetupScreenTest.h"

#include "gui/Hyperlink.h"
#include "lobby/LobbyLogon.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CRecordingOpener : CWebPageOpener {
    bool Open(const char* pszAddress) override
    {
        m_Opened.push_back(pszAddress);
        return true;
    }
    std::vector<std::string> m_Opened;
};

class LobbyMessageScreenTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        // The texts as the starter data words them.
        SetGameText(768, "Wrong password.");
        SetGameText(770, "A newer version is needed to play online.");
        SetGameText(884, "Download the new version");
        SetGameText(885, "http://www.kolvane.example/");
        SetWebPageOpener(&m_Opener);
    }
    void TearDown() override
    {
        SetWebPageOpener(nullptr);
        SetupScreenTest::TearDown();
    }
    CRecordingOpener m_Opener;
};

TEST_F(LobbyMessageScreenTest, ANewVersionBootShowsItsLinkLineWhichOpensTheDownloadPage)
{
    const LobbyBootMessage message = GetLobbyBootMessage(kLobbyBootNewVersion);
    ASSERT_NE(message.pszLinkText, nullptr);
    CHookedScreen<CLobbyMessageScreen> screen(
        [](CHookedScreen<CLobbyMessageScreen>&, int nFrame) {
            if (nFrame == 4) guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "lobby_new_version");
            return nFrame < 4 ? 0 : 1;
        },
        message.pszText, message.pszLinkText, message.pszLinkAddress);
    screen.DoModal();
    // A click on the line opens the page.
    CDDWindow* pLine = nullptr;
    for (CDDWindow* p = screen.GetFirstChild(); p; p = p->GetNext())
        if (dynamic_cast<CHyperlinkLine*>(p)) pLine = p;
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->m_rcWindow.top, 360);
    pLine->WndProc(WM_LBUTTONDOWN, 0, MAKELPARAM(320, 10));
    EXPECT_EQ(m_Opener.m_Opened, std::vector<std::string>{"http://www.kolvane.example/"});
}

TEST_F(LobbyMessageScreenTest, AnyOtherBootShowsItsTextAlone)
{
    const LobbyBootMessage message = GetLobbyBootMessage(3);
    EXPECT_STREQ(message.pszText, "Wrong password.");
    EXPECT_EQ(message.pszLinkText, nullptr);
    EXPECT_EQ(message.pszLinkAddress, nullptr);
}

} // namespace
