// The day cycle: the light envelopes and their file, the time of day's steps, the light of an
// hour and the saved game's block.
#include "effects/DayCycle.h"
#include "effects/DayOrders.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/Slices.h"
#include "effects/EffectSeams.h"
#include "effects/HsvColour.h"
#include "match/GameSetup.h"
#include "match/MatchGlobals.h"

#include "EngineConfig.h"
#include "Light.h"
#include "RecordBytes.h"
#include "RenderStates.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks the day cycle from the colour tables up to the commands that change it. The first tests
// work on envelopes alone, lists of hour and colour points that are evaluated, tinted or parsed
// from text. The others drive the one global cycle: the fixture resets it, Start writes the match
// settings and begins the day, and RunTo moves the game clock and asks for a step. Because cycle,
// clock, settings and device option are globals, a test relies on the fixture's setup and on Start
// coming before any step.
LightEnvelope Envelope(std::initializer_list<EnvelopePoint> points) { return LightEnvelope(points); }

EnvelopePoint At(float h, float r, float g, float b) { return EnvelopePoint{h, {r, g, b}}; }

// Red sits in the lowest byte here, while Direct3D's order has blue there. Comparing a colour with
// a render state therefore needs the swapped form.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

// Three blocks of two points each: ambient, sun, fog, each one colour all day.
const char* const kThreeFlatBlocks = "# flat\n2\n0 10 20 30\n24 10 20 30\n"
                                     "2\n0 40 50 60\n24 40 50 60\n"
                                     "2\n0 70 80 90\n24 70 80 90\n";

// A fresh cycle with a match's settings, the clock at 0 and the light on.
class DayCycleTest : public ::testing::Test {
protected:
    // Device is set to 3 because 0 would stop the light. The envelope file is one that does not
    // exist, so no test picks up colours from a file it did not write.
    void SetUp() override
    {
        m_nDevice = g_EngineConfig.Device;
        g_EngineConfig.Device = 3;
        g_dwGameTime = 0;
        g_GameSetup.m_Settings.SetDefaults();
        g_DayCycle.ResetState();
        g_DayCycle.SetEnvelopeFile((m_folder / "missing.txt").string());
    }
    void TearDown() override
    {
        g_EngineConfig.Device = m_nDevice;
        g_DayCycle.SetEnvelopeFile("");
        g_DayCycle.ResetState();
        g_dwGameTime = 0;
    }
    // Both values are in minutes, and the start time counts within the day's own length: 150 of
    // 300 is noon. The settings must be written before StartForGame, which takes the day from them
    // and leaves the last update at 1, not 0.
    void Start(int32_t nDayMinutes, int32_t nStartMinutes)
    {
        g_GameSetup.m_Settings.m_nDayLength = nDayMinutes;
        g_GameSetup.m_Settings.m_nStartTime = nStartMinutes;
        g_dwGameTime = 0;
        g_DayCycle.StartForGame();
    }
    // Moves the clock on to the time and lets the cycle take its step.
    void RunTo(uint32_t dwTime)
    {
        g_dwGameTime = dwTime;
        g_DayCycle.Update(dwTime, false);
    }
    // Binary mode keeps the line ends as given. The name is the same on every call, so a new text
    // replaces the one before, and the stream is closed before the path is returned.
    std::string WriteFile(const std::string& strText)
    {
        const std::string path = (m_folder / "light envelopes.txt").string();
        std::ofstream(path, std::ios::binary) << strText;
        return path;
    }

    ScratchFolder m_folder{"kv-daycycle"};
    int32_t m_nDevice = 0;
};

} // namespace

TEST(LightEnvelopeTest, ColourOfAnHour)
{
    // The ramp rises for twelve hours and falls for twelve, so the hour of 6 gives half of 240,
    // 120 and 60. Channels are cut to whole numbers, not rounded. In the row with two points at
    // hour 0, the second one starts the segment: from 9 to 120 half way is 64.5, which becomes 64.
    // Before the first point the line is extended backwards: 10 a step from 100 at 6 gives 70 at
    // 3.
    const LightEnvelope ramp = Envelope({At(0, 0, 0, 0), At(12, 240, 120, 60), At(24, 0, 0, 0)});
    struct Case {
        const char* pszWhat;
        LightEnvelope envelope;
        float fHour;
        uint32_t dwExpected;
    } const kCases[] = {
        {"no points: grey", {}, 12.0f, 0x808080},
        {"one point: grey", Envelope({At(0, 1, 2, 3)}), 12.0f, 0x808080},
        {"on a point", ramp, 12.0f, Rgb(240, 120, 60)},
        {"half way, truncated", ramp, 6.0f, Rgb(120, 60, 30)},
        {"a quarter way: 22.5 is 22", Envelope({At(0, 0, 0, 0), At(4, 90, 0, 0)}), 1.0f, Rgb(22, 0, 0)},
        {"past 24 held to 24", ramp, 30.0f, Rgb(0, 0, 0)},
        {"below 0 held to 0", ramp, -5.0f, Rgb(0, 0, 0)},
        {"before the first point, along the first segment", Envelope({At(6, 100, 0, 0), At(12, 160, 0, 0)}), 3.0f,
         Rgb(70, 0, 0)},
        {"past the last point, its colour", Envelope({At(0, 0, 0, 0), At(12, 50, 60, 70)}), 18.0f, Rgb(50, 60, 70)},
        {"two points of one hour make no segment", Envelope({At(0, 0, 0, 0), At(0, 9, 9, 9), At(12, 120, 0, 0)}),
         6.0f, Rgb(64, 4, 4)},
        {"one hour before the first: no division", Envelope({At(12, 10, 0, 0), At(12, 90, 0, 0)}), 6.0f,
         Rgb(90, 0, 0)},
        {"a channel past 255 keeps its low byte", Envelope({At(0, 300, 0, 0), At(24, 300, 0, 0)}), 5.0f,
         Rgb(300 & 0xFF, 0, 0)},
    };
    for (const Case& c : kCases) EXPECT_EQ(EvalEnvelope(c.envelope, c.fHour), c.dwExpected) << c.pszWhat;
}

TEST(LightEnvelopeTest, TintMovesTheDayTowardsTheColour)
{
    // All points start with one red, so any difference afterwards comes from the tint and the hour
    // alone.
    LightEnvelope e = Envelope({At(3, 200, 10, 10), At(6, 200, 10, 10), At(9, 200, 10, 10), At(12, 200, 10, 10),
                                At(18, 200, 10, 10), At(21, 200, 10, 10)});
    const uint32_t dwBlue = Rgb(20, 40, 180);
    TintEnvelope(&e, dwBlue);
    // Packs a single point's colour. One point alone would give grey, so the point is passed
    // twice; two points of one hour make no segment and yield the colour itself, whatever hour is
    // asked for.
    const auto colour = [](const EnvelopePoint& p) { return EvalEnvelope(Envelope({p, p}), 0.0f); };
    EXPECT_EQ(colour(e[0]), Rgb(200, 10, 10)) << "03:00 lies outside the day";
    EXPECT_EQ(colour(e[1]), Rgb(200, 10, 10)) << "06:00 keeps its colour";
    EXPECT_EQ(colour(e[4]), Rgb(200, 10, 10)) << "18:00 keeps its colour";
    EXPECT_EQ(colour(e[5]), Rgb(200, 10, 10)) << "21:00 lies outside the day";
    // Noon takes the colour's hue, saturation and value fully (within a rounding).
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(e[3].afColour[c], float((dwBlue >> (8 * c)) & 0xFF), 0.01f) << c;
    // 09:00 lies half way in hue, saturation and value.
    float afFrom[3], afTo[3], afMid[3];
    // The blend is checked in HSV because a half-way mix in RGB would be another colour, (110, 25,
    // 95). The tolerance grows with the target's component, as hue, saturation and value need not
    // share a scale.
    RgbToHsv(afFrom, 200, 10, 10);
    RgbToHsv(afTo, 20, 40, 180);
    RgbToHsv(afMid, e[2].afColour[0], e[2].afColour[1], e[2].afColour[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(afMid[i], (afFrom[i] + afTo[i]) / 2.0f, 0.01f * (1.0f + afTo[i])) << i;
}

TEST(LightEnvelopeTest, FileText)
{
    // 128 characters are the shortest line that ends the reading; the 127 of another row still
    // pass.
    const std::string kLong(128, '1');
    struct Case {
        const char* pszWhat;
        std::string strText;
        bool bTaken;
        std::vector<size_t> points;   // of each block
    } const kCases[] = {
        {"three blocks and comments", kThreeFlatBlocks, true, {2, 2, 2}},
        {"empty", "", true, {}},
        {"a line without a number is a block of none", "hello\n2\n0 1 2 3\n24 1 2 3\n", true, {0, 2}},
        {"point lines are points whatever they start with", "2\n# 1 2 3\n0 1 2 3\n", true, {1}},
        {"points that do not read are dropped", "4\n0 1 2 3\nnan 1 2 3\n5 1 2\n24 1 2 3\n", true, {2}},
        {"a block cut short by the end", "3\n0 1 2 3\n", true, {1}},
        {"CR LF line ends", "1\r\n0 1 2 3\r\n", true, {1}},
        {"a negative count is none", "-4\n1\n0 1 2 3\n", true, {0, 1}},
        {"127 characters are a line", std::string(127, '#') + "\n1\n0 1 2 3\n", true, {1}},
        {"128 characters end the reading", kLong + "\n", false, {}},
        {"an over-long point line ends the reading", "1\n0 1 2 3" + std::string(125, ' ') + "\n", false, {}},
        {"256 points are a block", "256\n", true, {0}},
        {"257 points are too many", "257\n", false, {}},
        {"5000 points", "5000\n0 1 2 3\n", false, {}},
    };
    // The count line promises how many lines follow, not how many points result: the row with 4
    // lines loses the one with nan and the one with three numbers and keeps 2. A line starting
    // with # is skipped only where a count is expected; among the points it uses up one of the
    // promised lines.
    for (const Case& c : kCases) {
        // The list starts with one empty envelope, so a refused text can be seen to leave it alone
        // and a taken one to replace it.
        std::vector<LightEnvelope> blocks{LightEnvelope{}};
        std::string strError;
        EXPECT_EQ(ParseLightEnvelopes(c.strText, &blocks, &strError), c.bTaken) << c.pszWhat;
        if (!c.bTaken) {
            EXPECT_FALSE(strError.empty()) << c.pszWhat;
            EXPECT_EQ(blocks.size(), 1u) << c.pszWhat << ": nothing taken";
            continue;
        }
        // The sizes must agree before the loop, which indexes the expected points by block.
        ASSERT_EQ(blocks.size(), c.points.size()) << c.pszWhat;
        for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(blocks[i].size(), c.points[i]) << c.pszWhat << " " << i;
    }
}

TEST_F(DayCycleTest, TheDefaultMatchStartsAtNoon)
{
    // 150 of 300 minutes is half the day, so the hour is 0.5 x 24 = 12.
    Start(300, 150);
    EXPECT_EQ(g_DayCycle.m_dwDayLength, 300u * 60000u);
    EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 150u * 60000u);
    EXPECT_FLOAT_EQ(g_DayCycle.Hour(), 12.0f);
    EXPECT_TRUE(g_DayCycle.IsDaylight());
    EXPECT_EQ(g_DayCycle.m_dwUpdatePeriod, 10000u);
    EXPECT_EQ(g_DayCycle.m_dwLastUpdate, 1u);
    // Azimuth 0; f = 6 / 14, so the sun stands at -30 + (-50) x 12 / 14 degrees.
    const float e = (-30.0f - 50.0f * 12.0f / 14.0f) * 0.017453292f;
    // The slope and the length n turn the elevation into a unit vector. At about -72.86 degrees y
    // is 3.24 and n 3.39, so the direction is near (-0.295, -0.956, 0).
    const float y = -std::tan(e), n = std::sqrt(1.0f + y * y);
    const Vec3& d = *g_MasterLight.GetDirection();
    EXPECT_NEAR(d.x, -1.0f / n, 1e-5f);
    EXPECT_NEAR(d.y, -y / n, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-5f);
    EXPECT_LT(d.y, 0.0f) << "the sun shines down";
}

TEST_F(DayCycleTest, NightsPassTwiceAsFastAsGameTimeDaysAtThreeQuarters)
{
    // A day of 24 minutes: a minute of the day is an hour. Dawn is 06:00, dusk 18:00.
    const uint32_t kHour = 60000;
    struct Case {
        const char* pszWhat;
        uint32_t dwTimeOfDay;
        uint32_t dwExpected;   // after 20001 ms of game time
    } const kCases[] = {
        {"noon", 12 * kHour, 12 * kHour + 15000},   // 20001 x 0.75, truncated
        {"exactly at dawn counts as day", 6 * kHour, 6 * kHour + 15000},
        {"exactly at dusk counts as day", 18 * kHour, 18 * kHour + 15000},
        {"a millisecond before dawn is night", 6 * kHour - 1, 6 * kHour - 1 + 40002},
        {"a millisecond after dusk is night", 18 * kHour + 1, 18 * kHour + 1 + 40002},
        {"midnight passes over the end of the day", 24 * kHour - 10000, 30002},
    };
    // The rate is chosen once, from the time at which the step begins. A step that starts a
    // millisecond before dawn runs at the double rate throughout, although it ends well after
    // dawn.
    for (const Case& c : kCases) {
        Start(24, 0);
        // This has to follow Start, which sets the period from the day's length, 10000 for 24
        // minutes. With the longer period the first RunTo below takes no step.
        g_DayCycle.m_dwUpdatePeriod = 20000;
        g_DayCycle.m_dwTimeOfDay = c.dwTimeOfDay;
        // The start's last update is at 1: 20000 ms later is not past the period yet.
        RunTo(20001);
        EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, c.dwTimeOfDay) << c.pszWhat << ": not past the period yet";
        RunTo(20002);
        EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, c.dwExpected) << c.pszWhat;
        EXPECT_EQ(g_DayCycle.m_dwLastUpdate, 20002u) << c.pszWhat;
    }
}

TEST_F(DayCycleTest, ShortDaysUpdateEverySecondLongerDaysEveryTen)
{
    const struct {
        int32_t nMinutes;
        uint32_t dwPeriod;
    } kCases[] = {{1, 1000}, {10, 1000}, {11, 10000}, {300, 10000}};
    // The limit lies between 10 and 11 minutes. The elapsed time must exceed the period: with
    // 1000, the clock at 1001 has 1000 ms behind it and does nothing, while 1002 steps. Starting
    // at midnight, even the one-minute day moves by only 2002 of its 60000 ms, so it cannot come
    // round to the same time.
    for (const auto& c : kCases) {
        Start(c.nMinutes, 0);
        EXPECT_EQ(g_DayCycle.m_dwUpdatePeriod, c.dwPeriod) << c.nMinutes;
        const uint32_t dwStart = g_DayCycle.m_dwTimeOfDay;
        RunTo(c.dwPeriod + 1);
        EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, dwStart) << c.nMinutes << ": the start's last update is 1";
        RunTo(c.dwPeriod + 2);
        EXPECT_NE(g_DayCycle.m_dwTimeOfDay, dwStart) << c.nMinutes;
    }
}

TEST_F(DayCycleTest, AClockBehindTheLastUpdateIsNoTimePassed)
{
    Start(24, 0);
    // The start leaves the last update one millisecond ahead of the clock: -1 is not more
    // than the period, however the two compare as unsigned numbers.
    RunTo(0);
    // As an unsigned number 0 - 1 would be 4294967295, far beyond any period, and the day would
    // jump.
    EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 0u);
    EXPECT_EQ(g_DayCycle.m_dwLastUpdate, 1u);
}

TEST_F(DayCycleTest, ADayOfNoLengthKeepsTheLightAndStepsNoTime)
{
    // The colour is set before Start so that a light written by the start itself would show, too.
    g_MasterLight.SetColour(0x123456);
    Start(0, 150);
    EXPECT_EQ(g_DayCycle.m_dwDayLength, 0u);
    // With no length there is nothing to divide the time by, and the hour is fixed at noon.
    EXPECT_FLOAT_EQ(g_DayCycle.Hour(), 12.0f);
    const uint32_t dwTime = g_DayCycle.m_dwTimeOfDay;
    for (uint32_t t = 1000; t <= 60000; t += 1000) RunTo(t);
    EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, dwTime);
    EXPECT_EQ(g_MasterLight.GetColour(), 0x123456u) << "the level's light stays";
    EXPECT_FALSE(DayLightEvaluated());
}

TEST_F(DayCycleTest, DeviceZeroStopsOnlyTheLight)
{
    g_EngineConfig.Device = 0;
    g_MasterLight.SetColour(0x123456);
    Start(24, 6);   // a minute of this day is an hour: 06:00
    EXPECT_EQ(g_DayCycle.m_bDisabled, 1);
    EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 6u * 60000u) << "the day starts where every machine's starts";
    // The clock at 10002 is 10001 ms past the last update at 1, just over the period of 10000.
    // Dawn itself counts as day, hence the factor 0.75. The time of day must not depend on the
    // device, or machines in one match would drift apart.
    RunTo(10002);
    EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 6u * 60000u + 7500u) << "10001 x 0.75, truncated";
    EXPECT_EQ(g_MasterLight.GetColour(), 0x123456u);
    EXPECT_FALSE(DayLightEvaluated());
}

TEST_F(DayCycleTest, TheFileReplacesTheEnvelopesOnlyWithThreeBlocks)
{
    const std::string kTwo = "2\n0 1 1 1\n24 1 1 1\n2\n0 2 2 2\n24 2 2 2\n";
    struct Case {
        const char* pszWhat;
        std::string strText;
        bool bTaken;
    } const kCases[] = {
        {"two blocks", kTwo, false},
        {"four blocks", kTwo + kTwo, false},
        {"three blocks", kThreeFlatBlocks, true},
        {"an over-long line", std::string(kThreeFlatBlocks) + std::string(200, '#') + "\n", false},
        {"a block of 5000 points", std::string(kThreeFlatBlocks) + "5000\n", false},
    };
    // The last two rows put a bad line after three good blocks: the text counts as a whole, so
    // nothing of it is used.
    for (const Case& c : kCases) {
        // Leads away from the file the previous row wrote before the cycle starts again.
        g_DayCycle.SetEnvelopeFile((m_folder / "missing.txt").string());
        Start(24, 0);
        g_DayCycle.m_AmbientEnvelope = Envelope({At(0, 5, 5, 5), At(24, 5, 5, 5)});
        g_DayCycle.m_SunEnvelope.clear();
        // Must come after the two envelopes above are set by hand, since a file of three blocks
        // replaces them. Ambient 5, 5, 5 and an empty sun list then show that nothing was taken.
        g_DayCycle.SetEnvelopeFile(WriteFile(c.strText));
        g_DayCycle.Evaluate();
        EXPECT_EQ(g_dwCurrentAmbient, c.bTaken ? Rgb(10, 20, 30) : Rgb(5, 5, 5)) << c.pszWhat;
        EXPECT_EQ(g_DayCycle.m_SunEnvelope.size(), c.bTaken ? 2u : 0u) << c.pszWhat;
    }
    // A missing file leaves the light as it was.
    g_DayCycle.SetEnvelopeFile(WriteFile(kThreeFlatBlocks));
    g_DayCycle.Evaluate();
    // The envelopes of the last good file stay in use when the new name leads nowhere.
    g_DayCycle.SetEnvelopeFile((m_folder / "none.txt").string());
    g_DayCycle.Evaluate();
    EXPECT_EQ(g_dwCurrentAmbient, Rgb(10, 20, 30));
}

TEST_F(DayCycleTest, TheLightOfAnHourComesFromTheTintedEnvelopes)
{
    // Night blue ambient at midnight, grey at noon; the level's ambient day colour is
    // 1.3 times brighter at noon.
    g_RenderStates.m_dwAmbient = 0x00503C28;   // Direct3D's order: red 0x50, green 0x3C, blue 0x28
    g_DayCycle.SetEnvelopeFile(WriteFile("3\n0 0 0 100\n12 100 100 100\n24 0 0 100\n"
                                         "2\n0 40 50 60\n24 40 50 60\n2\n0 70 80 90\n24 70 80 90\n"));
    // The level's ambient must be in the render state before this call: the start keeps it as the
    // day colour, with its bytes swapped, and then overwrites the render state with the light of
    // midnight.
    Start(24, 0);
    EXPECT_EQ(g_DayCycle.m_dwAmbientDay, Rgb(0x50, 0x3C, 0x28));
    EXPECT_EQ(g_dwCurrentAmbient, Rgb(0, 0, 100)) << "midnight";
    EXPECT_EQ(g_RenderStates.m_dwAmbient, 100u) << "set in Direct3D's order";
    EXPECT_EQ(GetDayAmbient(), Rgb(0, 0, 100));
    // Takes hours, unlike the minutes of Start, and the light follows at once without a step of
    // the clock.
    g_DayCycle.SetTimeOfDay(12);
    // 0x50 x 1.3 = 104, 0x3C x 1.3 = 78, 0x28 x 1.3 = 52.
    const uint32_t c = g_dwCurrentAmbient;
    // One unit of slack covers the way through HSV and the cut to whole numbers.
    EXPECT_NEAR(int(c & 0xFF), 104, 1);
    EXPECT_NEAR(int((c >> 8) & 0xFF), 78, 1);
    EXPECT_NEAR(int((c >> 16) & 0xFF), 52, 1);
}

TEST_F(DayCycleTest, TheSavedBlockIsWrittenFieldByFieldAndReadBack)
{
    Start(10, 7);
    g_DayCycle.SetSunColours(0x010203, 0x040506);
    // The clock is 4999 ms past the last update, more than this day's period of 1000, so a step is
    // taken and the block holds a last update of 5000.
    RunTo(5000);
    std::vector<uint8_t> block;
    g_DayCycle.WriteState(block);
    ASSERT_EQ(block.size(), kDayCycleStateBytes);
    // The byte offsets are the saved format: the first sun colour at 0, the day's length at 40,
    // the time of day at 48 and the last update at 108. Moving a field would make existing saved
    // games unreadable.
    EXPECT_EQ(GetU32(block.data() + 0), 0x010203u);
    EXPECT_EQ(GetU32(block.data() + 40), 600000u);
    EXPECT_EQ(GetU32(block.data() + 48), g_DayCycle.m_dwTimeOfDay);
    EXPECT_EQ(GetU32(block.data() + 108), 5000u);
    for (size_t i = 60; i < 96; ++i) EXPECT_EQ(block[i], 0) << "the lists' place, " << i;

    // A full copy, because the reset below clears the cycle and dusk and dawn are compared on the
    // object, not through the block.
    const CDayCycle before = g_DayCycle;
    g_DayCycle.ResetState();
    std::string strError;
    ASSERT_TRUE(g_DayCycle.ReadState(block.data(), block.size(), &strError)) << strError;
    std::vector<uint8_t> again;
    g_DayCycle.WriteState(again);
    EXPECT_EQ(again, block);
    EXPECT_EQ(g_DayCycle.m_dwDusk, before.m_dwDusk);
    EXPECT_EQ(g_DayCycle.m_dwDawn, before.m_dwDawn);

    // An old saved game's block of zeros: a day of no length, always noon.
    const std::vector<uint8_t> zeros(kDayCycleStateBytes, 0);
    // Time 0 is not below length 0, so a day of no length has to be exempt from the rule that the
    // time lies within the day.
    ASSERT_TRUE(g_DayCycle.ReadState(zeros.data(), zeros.size(), &strError)) << strError;
    EXPECT_FLOAT_EQ(g_DayCycle.Hour(), 12.0f);
}

TEST_F(DayCycleTest, ADamagedSavedBlockIsRefusedAndChangesNothing)
{
    Start(10, 7);
    std::vector<uint8_t> good;
    g_DayCycle.WriteState(good);
    // Returns a copy of the good block with one 32-bit value replaced, lowest byte first, so each
    // row is damaged in one place only.
    const auto with = [&good](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
        return b;
    };
    // Bit patterns of single-precision floats, written as integers because the block is patched
    // byte by byte.
    const uint32_t kNaN = 0x7FC00000, kInfinity = 0x7F800000;
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> block;
    } const kCases[] = {
        {"short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"sun elevation NaN", with(24, kNaN)},
        {"sunset hour infinite", with(100, kInfinity)},
        {"time of day at the day's end", with(48, 600000)},
        {"a day of no whole minutes", with(40, 600001)},
    };
    // Valid times of this day run from 0 to 599999, so 600000 is already refused, and a length
    // must be a multiple of 60000.
    for (const Case& c : kCases) {
        // The good block holds 420000, so 1234 would be lost if a refused block were partly read.
        // ReadState has to check everything before it changes the cycle.
        g_DayCycle.m_dwTimeOfDay = 1234;
        std::string strError;
        EXPECT_FALSE(g_DayCycle.ReadState(c.block.data(), c.block.size(), &strError)) << c.pszWhat;
        EXPECT_FALSE(strError.empty()) << c.pszWhat;
        EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 1234u) << c.pszWhat;
    }
}

TEST_F(DayCycleTest, TheConsoleSetsLengthAndTimeInMinutes)
{
    Start(300, 150);
    float fLength = 0, fTime = 0;
    ASSERT_TRUE(GetDayCycle(&fLength, &fTime));
    EXPECT_FLOAT_EQ(fLength, 300.0f);
    EXPECT_FLOAT_EQ(fTime, 150.0f);
    // The console's changes are commands: the clock moves in their slice, on every machine.
    ResetLocalDelivery();
    // The reset after the run empties the pending commands, so the next slice does not carry out
    // the same ones again.
    const auto runSlice = [] {
        RunCommandBundle(&g_PendingCommands);
        ResetLocalDelivery();
    };
    // 1320 of 1440 minutes is 22:00. The length is sent first, since 1320 minutes lie beyond the
    // 300-minute day still in force.
    SetDayLength(24.0f * 60.0f);
    SetDayTime(22.0f * 60.0f);
    EXPECT_EQ(g_DayCycle.m_dwDayLength, 300u * 60000u) << "nothing changes before the slice";
    ASSERT_EQ(g_PendingCommands.nCount, 2);
    runSlice();
    EXPECT_FLOAT_EQ(g_DayCycle.Hour(), 22.0f);
    // A negative time and one that is no number both end as midnight.
    for (float f : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SetDayTime(f);
        runSlice();
        EXPECT_EQ(g_DayCycle.m_dwTimeOfDay, 0u) << f;
    }
    // The length is kept as unsigned 32-bit milliseconds: 71582 minutes are 4294920000, while
    // 71583 would be 4294980000, past the limit of 4294967295.
    SetDayLength(1e30f);
    runSlice();
    EXPECT_EQ(g_DayCycle.m_dwDayLength, 71582u * 60000u) << "the longest day the clock holds";
}

TEST_F(DayCycleTest, TheDayCommandIsCheckedBeforeItRuns)
{
    Start(300, 150);
    struct Case {
        const char* pszWhat;
        int32_t nField;
        uint32_t dwMinutes;
        bool bTaken;
    };
    // 71582 and 71583 stand on either side of the clock's limit. The check refuses too long a day
    // outright, whereas the console call cuts its value down before sending.
    const Case kCases[] = {
        {"the length", DAY_SET_LENGTH, 600, true},
        {"the time", DAY_SET_TIME, 60, true},
        {"the longest day", DAY_SET_LENGTH, 71582, true},
        {"a day longer than the clock holds", DAY_SET_LENGTH, 71583, false},
        {"no such field", 3, 60, false},
        {"field 0", 0, 60, false},
    };
    for (const Case& c : kCases) {
        // The buffer is aligned to 4 bytes because it is used as a CGameMessage. Clear comes
        // before the two writes, which place the field at byte 12 and the minutes at byte 16.
        alignas(4) uint8_t abMessage[kSetDaySize] = {};
        reinterpret_cast<CGameMessage*>(abMessage)->Clear(CMD_SET_DAY, kSetDaySize);
        WriteMessageI32(abMessage, 12, c.nField);
        WriteMessageI32(abMessage, 16, int32_t(c.dwMinutes));
        EXPECT_EQ(CheckSetDay(reinterpret_cast<const CGameMessage*>(abMessage), 0), c.bTaken) << c.pszWhat;
    }
}
