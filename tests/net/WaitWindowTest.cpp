// The wait window of the connection set-up on the starter data: its picture with the text the
// front end shows while it connects, and the one window every later call writes into.
#include "../setup/SetupScreenTest.h"
#include "StarterTexts.h"

#include "net/NetSeams.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class WaitWindowTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        ReadStarterTexts();
    }
    void TearDown() override
    {
        FreeWaitWindow();
        SetupScreenTest::TearDown();
    }
    // The band of the text, as the screen shows it.
    static std::vector<uint32_t> Band() { return guitest::Pixels(g_lpBackBuffer, RECT{0, 300, 640, 340}); }
};

TEST_F(WaitWindowTest, TheConnectingTextOverTheWholeScreenAndEachCallWritesTheSameWindow)
{
    ShowWaitWindow(GetGameText(742));
    guitest::ExpectPicture(g_lpBackBuffer, RECT{0, 0, 640, 480}, "wait_window");
    const std::vector<uint32_t> connecting = Band();
    // The lobby's log-on shows its own text in it; an empty text leaves the band bare.
    ShowWaitWindow(GetGameText(743));
    EXPECT_NE(Band(), connecting);
    ShowWaitWindow("");
    const std::vector<uint32_t> bare = Band();
    ShowWaitWindow(GetGameText(742));
    EXPECT_EQ(Band(), connecting) << "the same window, only its text changed";
    EXPECT_NE(bare, connecting);
}

} // namespace
