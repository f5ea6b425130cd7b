// The speed gauge: the km/h figure of its sibling label, where the line bends and what it
// looks like at no speed, at half the maximum, at the maximum and past it.
#include "GuiTestSupport.h"

#include "setup/SpeedGauge.h"

using namespace guitest;

namespace {

class CGaugeParent : public CDDStatic {
public:
    CGaugeParent() : CDDStatic(0, 0, 640, 480, "", WS_VISIBLE) { SetColors(0, 0); }
};

class SpeedGaugeTest : public GuiTest {};

} // namespace

TEST_F(SpeedGaugeTest, TheLabelShowsTruncatedMetresPerSecondInKilometresPerHour)
{
    CGaugeParent root;
    auto* pLabel = new CDDStatic(100, 10, 160, 24, "", WS_VISIBLE);
    pLabel->SetId(7247);
    root.AddChild(pLabel);
    const RECT rc = {10, 10, 90, 36};
    auto* pGauge = new CSpeedGauge(&rc, 7246, 7247);
    root.AddChild(pGauge);
    const struct {
        float fSpeed;
        const char* pszText;
    } cases[] = {{0.0f, "0 km/h"}, {10.0f, "36 km/h"}, {11.9f, "39 km/h"}, {1.0f, "3 km/h"}};
    for (const auto& c : cases) {
        pGauge->SetValues(20.0f, c.fSpeed, 5.0f, 5.0f);
        char sz[32];
        EXPECT_STREQ(pLabel->GetText(sz, sizeof sz), c.pszText) << c.fSpeed;
    }
}

TEST_F(SpeedGaugeTest, TheKneeLiesAtTwoThirdsOfTheWidthAndAsHighAsTheSpeedIsOfTheMaximum)
{
    const RECT rc = {0, 0, 80, 26};
    CSpeedGauge gauge(&rc, 7246, -1);
    const struct {
        float fMaximum, fSpeed, fNumerator, fDenominator;
        int x, y;
    } cases[] = {
        {20.0f, 0.0f, 5.0f, 5.0f, 53, 26},   // no speed: the bottom edge (2w/3 = 53)
        {20.0f, 10.0f, 5.0f, 5.0f, 53, 14},  // half: 26 - trunc(25 * 0.5)
        {20.0f, 20.0f, 5.0f, 5.0f, 53, 1},   // at the maximum: the top row but one
        {20.0f, 35.0f, 5.0f, 5.0f, 53, 1},   // past it: clamped
        {0.0f, 10.0f, 5.0f, 5.0f, 53, 26},   // no maximum: no height
        {20.0f, 10.0f, 0.0f, 5.0f, 10, 14},  // knee share 0: at w/8
        {20.0f, 10.0f, 5.0f, 0.0f, 10, 14},  // a denominator of 0 counts as share 0
    };
    for (const auto& c : cases) {
        gauge.SetValues(c.fMaximum, c.fSpeed, c.fNumerator, c.fDenominator);
        const POINT p = gauge.Knee(80, 26);
        EXPECT_EQ(p.x, c.x) << c.fSpeed << " " << c.fNumerator << "/" << c.fDenominator;
        EXPECT_EQ(p.y, c.y) << c.fSpeed << " of " << c.fMaximum;
    }
}

TEST_F(SpeedGaugeTest, ThePictureOfTheGaugeFromStandingToFullSpeed)
{
    CGaugeParent root;
    const float afSpeeds[] = {0.0f, 5.0f, 10.0f, 20.0f, 30.0f};
    CSpeedGauge* apGauges[5] = {};
    for (int i = 0; i < 5; ++i) {
        const RECT rc = {10, 10 + 32 * i, 90, 36 + 32 * i};
        apGauges[i] = new CSpeedGauge(&rc, 7246 + i, -1);
        apGauges[i]->SetColors(0, 0);
        root.AddChild(apGauges[i]);
    }
    root.Draw(true);
    for (int i = 0; i < 5; ++i) apGauges[i]->SetValues(20.0f, afSpeeds[i], 5.0f, 5.0f);
    root.Draw(true);
    // Standing: the line lies on the row below the control, so nothing of it shows.
    for (uint32_t p : Pixels(g_lpPrimary, RECT{10, 10, 90, 36})) ASSERT_EQ(p, 0u);
    // At full speed the flat part runs along the top row but one, green; a quarter runs lower
    // and mostly red.
    const uint32_t full = PixelAt(g_lpPrimary, 80, 10 + 32 * 3 + 1);
    EXPECT_EQ(full & 0xFF0000u, 0u);
    EXPECT_GT(full & 0x00FF00u, 0x00F000u);
    const uint32_t quarter = PixelAt(g_lpPrimary, 80, 10 + 32 * 1 + 20);
    EXPECT_GT((quarter >> 16) & 0xFF, (quarter >> 8) & 0xFF);
    EXPECT_GT((quarter >> 8) & 0xFF, 0u);
    ExpectPicture(g_lpPrimary, RECT{0, 0, 100, 180}, "speed_gauge");
}
