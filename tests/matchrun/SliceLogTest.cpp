// The slice log: its text read back, malformed logs refused by line, and a run compared with a
// log naming the first slice and object where they part.
#include "MatchRun.h"
#include "SliceLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ObjectState Object(uint16_t nObject, uint32_t dwChecksum)
{
    ObjectState o;
    o.nObject = nObject;
    o.dwChecksum = dwChecksum;
    return o;
}

// The time follows from the index, 300 for each slice played: slice 0 ends at 300, slice 1 at 600.
SliceRecord Slice(int32_t nSlice, uint32_t dwChecksum, std::vector<ObjectState> objects)
{
    SliceRecord s;
    s.nSlice = nSlice;
    s.dwGameTime = 300u * uint32_t(nSlice + 1);
    s.dwChecksum = dwChecksum;
    s.objects = std::move(objects);
    return s;
}

// The run that the tests below compare against: two slices with the same two objects, each
// checksum different so that a mix-up shows.
const std::vector<SliceRecord> kRun = {
    Slice(0, 0x11, {Object(1, 0xa), Object(1025, 0xb)}),
    Slice(1, 0x22, {Object(1, 0xc), Object(1025, 0xd)}),
};

} // namespace

TEST(SliceLog, ReadsBackWhatItWrites)
{
    const std::string text = FormatSliceLog(kRun);
    // The inner find gives the end of the first line and the outer one the end of the second, so
    // the slice line and its first object are compared, newlines included.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "slice 0 time 300 checksum 00000011 objects 2\n  1 0000000a\n");
    std::vector<SliceRecord> read;
    std::string error;
    // The comment and the blank line put in front must be skipped without counting as slices.
    ASSERT_TRUE(ParseSliceLog("# a comment\n\n" + text, &read, &error)) << error;
    // A slice of -1 means that no difference was found.
    EXPECT_EQ(CompareWithLog(kRun, read).nSlice, -1);
    // Formatting again also covers what the log text holds beyond the checksums, such as the time.
    EXPECT_TRUE(FormatSliceLog(read) == text);
    // An empty log is a run of no slices.
    ASSERT_TRUE(ParseSliceLog("", &read, &error));
    // read still held two slices from the parse above, so this also shows that a successful parse
    // replaces the old contents.
    EXPECT_TRUE(read.empty());
}

TEST(SliceLog, MalformedLogsAreRefusedByLine)
{
    struct Case {
        const char* pszText;
        // The error must begin with this text, line number included. Missing objects are noticed
        // at the next slice line, or at the log's end, where the last slice's own line is named.
        // An equal slice index is refused like a falling one, 70000 does not fit the 16-bit object
        // index, and 1ffffffff does not fit 32 bits.
        const char* pszError;
    } const kCases[] = {
        {"slice 0 time 300 checksum 0000001 objects 0\nslice x\n", "line 2: not \"slice"},
        {"  1 0000000a\n", "line 1: an object before the first slice"},
        {"slice 0 time 300 checksum 00000011 objects 1\n", "line 1: the last slice has not as many objects"},
        {"slice 0 time 300 checksum 00000011 objects 1\nslice 1 time 600 checksum 00000011 objects 0\n",
         "line 2: the slice before has not as many objects"},
        {"slice 0 time 300 checksum 00000011 objects 0\n  1 0000000a\n", "line 2: more objects than the slice line says"},
        {"slice 1 time 300 checksum 00000011 objects 0\nslice 1 time 600 checksum 00000011 objects 0\n",
         "line 2: the slices are not in order"},
        {"slice 0 time 300 checksum 00000011 objects 1\n  70000 0000000a\n", "line 2: not \"  INDEX HHHHHHHH\""},
        {"slice 0 time 300 checksum 1ffffffff objects 0\n", "line 1: not \"slice"},
        {"slice 0 time 300 checksum 00000011 objects 0 and more\n", "line 1: not \"slice"},
        {"object 1\n", "line 1: neither a slice nor an object"},
    };
    for (const Case& c : kCases) {
        // Filled beforehand, so that the size check below can tell an untouched result from a
        // cleared one.
        std::vector<SliceRecord> read = kRun;
        std::string error;
        EXPECT_FALSE(ParseSliceLog(c.pszText, &read, &error)) << c.pszText;
        // rfind from position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(error.rfind(c.pszError, 0), 0u) << error;
        EXPECT_EQ(read.size(), kRun.size()) << "a refused log changes nothing";
    }
}

TEST(SliceLog, ComparisonNamesTheFirstSliceAndObjectWherePartingBegins)
{
    struct Case {
        std::vector<SliceRecord> log;
        int32_t nSlice;
        // The first object that differs or is missing on one side; -1 where the slice itself
        // differs, by its checksum or by being in only one of the two.
        int32_t nObject;
        const char* pszMessage;
    } const kCases[] = {
        // An object's checksum differs while the log's frame checksum agrees: found by the object.
        {{kRun[0], Slice(1, 0x22, {Object(1, 0xc), Object(1025, 0xe)})}, 1, 1025, "object 1025\n  run: object 1025"},
        {{kRun[0], Slice(1, 0x22, {Object(1, 0xc)})}, 1, 1025, "\n  log: (none)"},
        {{Slice(0, 0x11, {Object(1, 0xa), Object(2, 0x1), Object(1025, 0xb)}), kRun[1]}, 0, 2, "  run: (none)\n  log: object 2 checksum 00000001"},
        {{kRun[0], Slice(1, 0x23, {Object(1, 0xc), Object(1025, 0xd)})}, 1, -1, "checksum 00000022 and 00000023"},
        {{kRun[0]}, 1, -1, "differ in length: 2 and 1 slices; slice 1 is only in the run"},
        {{kRun[0], kRun[1], Slice(2, 0x33, {})}, 2, -1, "slice 2 is only in the log"},
    };
    for (const Case& c : kCases) {
        // The run goes first and the log second; swapped, the "only in the run" and "only in the
        // log" messages would not match.
        const LogDifference d = CompareWithLog(kRun, c.log);
        EXPECT_EQ(d.nSlice, c.nSlice) << d.strMessage;
        EXPECT_EQ(d.nObject, c.nObject) << d.strMessage;
        EXPECT_NE(d.strMessage.find(c.pszMessage), std::string::npos) << d.strMessage;
    }
}

// A log may begin before the run: slices are paired by their index, not by their place in the
// vector. The whole run's log therefore agrees with a run holding slice 1 alone, while a log with
// slices 0 and 2 fails at slice 1, though 1 lies within its range.
TEST(SliceLog, ARestoredRunIsLinedUpWithTheWholeRunsLogBySlice)
{
    // The run restored after slice 0 holds slice 1 only.
    const std::vector<SliceRecord> restored = {kRun[1]};
    struct Case {
        std::vector<SliceRecord> log;
        int32_t nSlice;
        // The empty text is found in every message, so the agreeing case is checked by its slice
        // of -1 alone.
        const char* pszMessage;
    } const kCases[] = {
        {kRun, -1, ""},
        {{kRun[0], Slice(1, 0x22, {Object(1, 0xc), Object(1025, 0xe)})}, 1, "differs from the log at slice 1"},
        {{kRun[0], kRun[1], Slice(2, 0x33, {})}, 2, "slice 2 is only in the log"},
        {{kRun[0], Slice(2, 0x33, {})}, 1, "the run begins at slice 1, which the log (slices 0 to 2) does not hold"},
    };
    for (const Case& c : kCases) {
        const LogDifference d = CompareWithLog(restored, c.log);
        EXPECT_EQ(d.nSlice, c.nSlice) << d.strMessage;
        EXPECT_NE(d.strMessage.find(c.pszMessage), std::string::npos) << d.strMessage;
    }
    // A log that begins later than the run is no restored run's: the slices must agree from
    // the run's first.
    EXPECT_EQ(CompareWithLog(kRun, restored).nSlice, 0);
}
