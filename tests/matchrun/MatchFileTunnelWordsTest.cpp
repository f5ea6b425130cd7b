// The script words that send units through doors and drive tunnels, each with its
// command's layout, and the clear error of a broken one.
#include "ScriptWordsTest.h"

#include "match/GameMessage.h"

#include <string>
#include <utility>
#include <vector>

TEST(MatchFileTunnelWords, BecomeTheirCommands)
{
    MatchFile m;
    std::string error;
    // Parsing is asserted, since everything below reads the script it fills.
    ASSERT_TRUE(ParseMatchFile(kSeat0 + "1 0 enter 30 31 32\n"
                                        "2 0 dig 40\n"
                                        "3 0 breakout 40 41\n",
                               &m, &error)) << error;
    // Each payload starts at byte 12, after the i32 type at 0 and the i32 size at 4. Enter puts
    // the building first, then the object count and the ids: 12 + 2 + 2 + 2 * 2 = 20 bytes. The
    // other two start with the count.
    struct Case {
        int32_t nType;
        size_t nSize;
        std::vector<std::pair<size_t, uint16_t>> words;   // u16 fields at their offsets
    } const kCases[] = {
        {CMD_ENTER, 20, {{12, 30}, {14, 2}, {16, 31}, {18, 32}}},
        {CMD_TUNNEL_TOGGLE_DIGGING, 16, {{12, 1}, {14, 40}}},
        {CMD_TUNNEL_BREAK_OUT, 18, {{12, 2}, {14, 40}, {16, 41}}},
    };
    ASSERT_EQ(m.script.size(), std::size(kCases));
    for (size_t i = 0; i < m.script.size(); ++i) {
        const std::vector<uint8_t>& b = m.script[i].message;
        EXPECT_EQ(ReadMessageI32(b.data(), 0), kCases[i].nType) << i;
        // A wrong size ends the test here, before the fields at the table's offsets are read from
        // a message too short for them.
        ASSERT_EQ(b.size(), kCases[i].nSize) << i;
        EXPECT_EQ(ReadMessageI32(b.data(), 4), int32_t(kCases[i].nSize)) << i;
        for (const auto& [nOffset, wValue] : kCases[i].words) EXPECT_EQ(ReadMessageU16(b.data(), nOffset), wValue) << i;
        EXPECT_EQ(m.script[i].nTypeOffset, -1) << i;
    }
}

TEST(MatchFileTunnelWords, BrokenLinesAreRefused)
{
    // 70000 is refused because ids travel as u16, which ends at 65535.
    ExpectRefused({
        {"enter", "missing building id"},
        {"enter 30", "no object ids"},
        {"enter 70000 1", "building id \"70000\""},
        {"dig", "no object ids"},
        {"breakout", "no object ids"},
    });
}
