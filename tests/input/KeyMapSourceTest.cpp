// The default key map's text source and its rules.
#include "KeyMapSource.h"

#include <gtest/gtest.h>

#include <string>

using keymapmake::CheckDefaultMap;
using keymapmake::ParseKeyMapSource;

TEST(KeyMapSource, BindingsAndModifiersLandInTheirEntries)
{
    std::array<uint8_t, keymapmake::kMapSize> map{};
    std::string error;
    // The source holds a full-line comment, an empty line and a trailing comment, and the
    // modifiers come in mixed case and out of order.
    ASSERT_TRUE(ParseKeyMapSource("# comment\n\n4 63\n57 57 Alt ctrl # note\n88 46 shift\n", map, error)) << error;
    EXPECT_EQ(map[16], 63);
    EXPECT_EQ(map[17] + map[18] + map[19], 0);
    // Action 57 starts at byte 57 * 4 = 228. Its four bytes are the key, then the Ctrl, Shift and
    // Alt flags, whatever order the source names them in.
    EXPECT_EQ((std::array<uint8_t, 4>{map[228], map[229], map[230], map[231]}), (std::array<uint8_t, 4>{57, 1, 0, 1}));
    EXPECT_EQ(map[352], 46);
    EXPECT_EQ(map[354], 1);
}

TEST(KeyMapSource, MistakesAreRefusedWithTheirLine)
{
    struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"4\n", "line 1: expected"},
        {"89 30\n", "line 1: expected"},
        {"-1 30\n", "line 1: expected"},
        {"4 0\n", "line 1: expected"},
        {"4 256\n", "line 1: expected"},
        {"4 3x\n", "line 1: expected"},
        {"4 30 meta\n", "line 1: unknown or repeated modifier \"meta\""},
        {"4 30 ctrl CTRL\n", "line 1: unknown or repeated modifier"},
        {"4 30\n4 31\n", "line 2: action 4 is bound twice"},
        {"4 30 ctrl\n\n5 30 ctrl\n", "line 3: this key combination is already bound"},
    };
    for (const Case& c : cases) {
        std::array<uint8_t, keymapmake::kMapSize> map{};
        std::string error;
        EXPECT_FALSE(ParseKeyMapSource(c.source, map, error)) << c.source;
        // Only the start of the message is compared, so a case may leave out the tail of the
        // wording.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
    }
    // The same key with other modifiers is another binding.
    std::array<uint8_t, keymapmake::kMapSize> map{};
    std::string error;
    EXPECT_TRUE(ParseKeyMapSource("4 30\n5 30 ctrl\n6 30 shift\n", map, error)) << error;
}

TEST(KeyMapSource, TheDefaultMapRules)
{
    // A map binding every needed action to a key of its own passes; each fault is named.
    std::array<uint8_t, keymapmake::kMapSize> full{};
    // Actions 0 to 80 get keys 100 to 180, all different, fitting a byte and clear of the kept
    // keys 61, 87 and 88 used below.
    for (int a = 0; a <= 80; ++a) full[size_t(a) * 4] = uint8_t(100 + a);
    EXPECT_EQ(CheckDefaultMap(full), "");
    struct Case {
        int nAction;
        uint8_t nKey;
        const char* error;
    } cases[] = {{0, 0, "action 0 is not bound"},       {58, 0, "action 58 is not bound"},
                 {77, 0, "action 77 is not bound"},     {80, 0, "action 80 is not bound"},
                 {12, 61, "action 12 is bound to a key the program keeps (61)"},
                 {85, 87, "action 85 is bound to a key the program keeps (87)"},
                 {3, 88, "action 3 is bound to a key the program keeps (88)"}};
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so exactly one fault is there to be named.
        std::array<uint8_t, keymapmake::kMapSize> map = full;
        map[size_t(c.nAction) * 4] = c.nKey;
        EXPECT_EQ(CheckDefaultMap(map), c.error) << c.nAction;
    }
    // Actions 59-74 and 81-88 may stay unbound.
    std::array<uint8_t, keymapmake::kMapSize> map = full;
    // 59 and 74 are the two ends of the first optional range; 81 to 88 were never bound in this
    // map.
    map[59 * 4] = 0;
    map[74 * 4] = 0;
    EXPECT_EQ(CheckDefaultMap(map), "");
}
