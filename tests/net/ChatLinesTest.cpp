// Chat lines from other machines go into the history as text, never as a format, and no
// longer than a line that could be typed.
#include "net/ChatControls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChatLinesTest, AReceivedLineIsDataAndCutToTheLongestTypedLine)
{
    CChatListBox history(0, 0, 400, 200, 7);
    history.SetSpeakerColour(5, 0x0000FF);
    history.AddChatMessage(5, "Eve> 100% %s%n%x");
    ASSERT_EQ(history.GetCount(), 1);
    EXPECT_STREQ(history.GetItemText(0), "Eve> 100% %s%n%x");
    EXPECT_EQ(history.GetItemData(0), 0x7F7FFFu) << "the speaker's colour, lightened";
    history.AddChatMessage(5, std::string(5000, 'x').c_str());
    ASSERT_EQ(history.GetCount(), 2);
    EXPECT_EQ(std::string(history.GetItemText(1)).size(), kMaxChatLineBytes);
}

} // namespace
