// What of the log-on needs no connection: the texts of the boot reasons, the log-on
// message, the details a log-on needs and the console's list of addresses.
#include "lobby/LobbyLoginWindow.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(LobbyLogon, EachBootReasonHasItsText)
{
    // Reason -1 shares text 772 with reason 2. The numbers 7, -2 and 99 share 756, so a reason
    // without a text of its own still gets one.
    const struct {
        int32_t nReason;
        int nText;
    } cases[] = {{0, 818}, {1, 771}, {2, 772}, {-1, 772}, {3, 768}, {4, 769},
                 {5, 757}, {6, 767}, {100, 770}, {7, 756}, {-2, 756}, {99, 756}};
    for (const auto& c : cases) EXPECT_EQ(LobbyBootReasonText(c.nReason), c.nText) << c.nReason;
}

TEST(LobbyLogon, TheLogOnMessageHoldsItsFieldsTerminated)
{
    // 80 characters overrun the name field, which spans bytes 16 to 79: 63 characters stay and the
    // 64th byte is the terminator.
    const std::string longName(80, 'n');
    const std::vector<uint8_t> logon = BuildLobbyLogon(7, longName.c_str(), "secret", 990);
    ASSERT_EQ(logon.size(), kLobbyLogonSize);
    EXPECT_EQ(ReadLobbyWord(logon.data()), LOBBY_LOGON);
    EXPECT_EQ(ReadLobbyWord(logon.data() + 4), 7u);
    EXPECT_EQ(ReadLobbyWord(logon.data() + 8), PackedProgramVersion());
    EXPECT_EQ(ReadLobbyWord(logon.data() + 12), 990u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(logon.data() + 16)), 63u) << "cut to its field";
    // The password field starts right behind the name's, at 16 + 64 = 80. An uncut name would run
    // into it, so this also shows that the cut name left it alone.
    EXPECT_STREQ(reinterpret_cast<const char*>(logon.data() + 80), "secret");
}

TEST(LobbyLogon, ALogOnNeedsAUserNameAndFiveCharacters)
{
    // The cases sit on both sides of the limit: four password characters are too few, five are
    // enough, and a long enough password does not make up for an empty user name.
    const struct {
        const char* pszUser;
        const char* pszPassword;
        bool bEnough;
    } cases[] = {{"ann", "1234", false}, {"ann", "12345", true}, {"", "12345", false}, {"ann", "", false}};
    for (const auto& c : cases) {
        CNetConnectRequest request;
        std::strcpy(request.m_szPlayerName, c.pszUser);
        std::strcpy(request.m_szPassword, c.pszPassword);
        EXPECT_EQ(HasLobbyLogonDetails(request), c.bEnough) << c.pszUser << "/" << c.pszPassword;
    }
}

TEST(LobbyLogon, TheAddressListShowsTheErrorLineBetweenTheRulesWhenThereIsNone)
{
    // An empty list still gets the heading and both rules; the error line takes the place where
    // the addresses would stand, one to a line behind a tab.
    EXPECT_EQ(FormatOwnAddresses({}),
              "Your IP addresses are:\n_________________\n\tError. you are not connected via TCP/IP!\n_________________\n");
    EXPECT_EQ(FormatOwnAddresses({"127.0.0.1", "10.0.0.2"}),
              "Your IP addresses are:\n_________________\n\t127.0.0.1\n\t10.0.0.2\n_________________\n");
}

} // namespace
