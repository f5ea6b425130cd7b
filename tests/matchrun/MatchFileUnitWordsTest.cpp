// The script words of carriers and mine layers, each with its command's layout, and the
// clear error of a broken one.
#include "ScriptWordsTest.h"

#include "match/GameMessage.h"

#include <string>
#include <utility>
#include <vector>

TEST(MatchFileUnitWords, BecomeTheirCommands)
{
    MatchFile m;
    std::string error;
    // Seven lines give eight commands: the two x z pairs after minepoints 40 become one command
    // each.
    ASSERT_TRUE(ParseMatchFile(kSeat0 + "1 0 load 30 31 32\n"
                                        "2 0 unload 30 -12.5 40\n"
                                        "3 0 prepareunload 30\n"
                                        "4 0 cancelunload 30\n"
                                        "5 0 unloadamount 2 30 33\n"
                                        "6 0 arm 40 41\n"
                                        "7 0 minepoints 40 1 2 3.5 -4\n",
                               &m, &error))
        << error;
    // Load keeps four bytes at 12 for the type code, so its carrier id is at 16, the count at 18
    // and the cargo from 20. Unload and minepoints hold three floats at 12 to 23, then a count of
    // 1 and the unit's id. Unloadamount has an i32 amount at 12, then the count and the ids.
    struct Case {
        int32_t nType;
        size_t nSize;
        std::vector<std::pair<size_t, uint16_t>> words;   // u16 fields at their offsets
    } const kCases[] = {
        {CMD_LOAD, 24, {{16, 30}, {18, 2}, {20, 31}, {22, 32}}},
        {CMD_GOTO_OR_UNLOAD, 28, {{24, 1}, {26, 30}}},
        {CMD_PREPARE_UNLOAD, 14, {{12, 30}}},
        {CMD_CANCEL_UNLOAD, 14, {{12, 30}}},
        {CMD_CARRIER_ORDER, 22, {{16, 2}, {18, 30}, {20, 33}}},
        {CMD_MINE_LAYER_START, 18, {{12, 2}, {14, 40}, {16, 41}}},
        {CMD_MINE_LAYER_PLACE, 28, {{24, 1}, {26, 40}}},
        {CMD_MINE_LAYER_PLACE, 28, {{24, 1}, {26, 40}}},
    };
    // The loop indexes both lists by i, so their lengths must agree first.
    ASSERT_EQ(m.script.size(), std::size(kCases));
    for (size_t i = 0; i < m.script.size(); ++i) {
        const std::vector<uint8_t>& b = m.script[i].message;
        EXPECT_EQ(ReadMessageI32(b.data(), 0), kCases[i].nType) << i;
        ASSERT_EQ(b.size(), kCases[i].nSize) << i;
        EXPECT_EQ(ReadMessageI32(b.data(), 4), int32_t(kCases[i].nSize)) << i;
        for (const auto& [nOffset, wValue] : kCases[i].words) EXPECT_EQ(ReadMessageU16(b.data(), nOffset), wValue) << i;
        // Only the carrier's type code is left for the sending.
        EXPECT_EQ(m.script[i].nTypeOffset, i == 0 ? 12 : -1) << i;
    }
    // The id at 16 is the carrier's, 30; its type code is what belongs in the gap at 12.
    EXPECT_EQ(m.script[0].nTypeOfIdOffset, 16);
    // Going to a point on the ground; the amount; each mine point its own command, in order.
    const uint8_t* pUnload = m.script[1].message.data();
    // The script gives x and z only, and the float between them is 0. Exact comparison works
    // because values such as -12.5 and 3.5 have exact binary forms.
    EXPECT_EQ(ReadMessageF32(pUnload, 12), -12.5f);
    EXPECT_EQ(ReadMessageF32(pUnload, 16), 0.0f);
    EXPECT_EQ(ReadMessageF32(pUnload, 20), 40.0f);
    EXPECT_EQ(ReadMessageI32(m.script[4].message.data(), 12), 2);
    EXPECT_EQ(ReadMessageF32(m.script[6].message.data(), 12), 1.0f);
    EXPECT_EQ(ReadMessageF32(m.script[6].message.data(), 20), 2.0f);
    EXPECT_EQ(ReadMessageF32(m.script[7].message.data(), 12), 3.5f);
    EXPECT_EQ(ReadMessageF32(m.script[7].message.data(), 20), -4.0f);
    // Both mine commands come from the one line for slice 7, and the second still carries that
    // slice and line. The line is counted over the whole text, with kSeat0's lines before the
    // script's.
    EXPECT_EQ(m.script[7].nSlice, 7);
    EXPECT_EQ(m.script[7].nLine, 12);
}

TEST(MatchFileUnitWords, BrokenLinesAreRefused)
{
    // A line is refused whole: minepoints 40 1 2 3 has one good pair, but its second lacks z. The
    // word nan is refused too, though common number parsers accept it.
    ExpectRefused({
        {"load 30", "no object ids"},
        {"load", "missing carrier id"},
        {"unload 30 1", "missing z"},
        {"unload 30 1 2 3", "\"3\" follows the whole command"},
        {"build 5 1 2 0.5 9", "\"9\" follows the whole command"},
        {"prepareunload", "missing carrier id"},
        {"cancelunload 70000", "carrier id \"70000\""},
        {"unloadamount -1 30", "amount \"-1\""},
        {"unloadamount 2", "no object ids"},
        {"arm", "no object ids"},
        {"minepoints 40", "no mine points"},
        {"minepoints 40 1 2 3", "missing z"},
        {"minepoints 40 1 nan", "z \"nan\" is not a number"},
    });
}
