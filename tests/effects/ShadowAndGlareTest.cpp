// Blob shadows' opacity and families, the head light's facing, fades and colours, and which
// moving kinds carry head lights.
#include "effects/HeadLight.h"
#include "effects/HsvColour.h"
#include "effects/ShadowRenderer.h"
#include "objects/Moveable.h"

#include <gtest/gtest.h>

namespace {

// The rows fit a straight fade from 255 at the ground to 0 at 260, with the fraction cut off: 130
// leaves 127.5 and gives 127, 259 leaves 0.98 and gives 0.
TEST(ShadowOpacity, ByHeightAboveTheGround)
{
    const struct {
        float h;
        uint32_t a;
    } kCases[] = {{0.0f, 255}, {130.0f, 127}, {259.0f, 0}, {260.0f, 0}, {400.0f, 0},
                  {-10.0f, 255}};   // below the ground: the darkest, never wrapping into the colour
    for (const auto& c : kCases)
        EXPECT_EQ(ShadowOpacity(c.h), c.a) << c.h;
}

TEST(ShadowFamilies, TheHundredAndFirstSixCornerShadowIsDropped)
{
    CShadowRenderer r;
    // Set up by hand: four corners a quad, six a hexagon, with room for one shadow past the
    // capacity in each array.
    r.m_nCapacity = kShadowCapacity;
    r.m_QuadVertices.resize(4 * (kShadowCapacity + 1));
    r.m_HexVertices.resize(6 * (kShadowCapacity + 1));
    SpriteShapeRecord hex, quad;
    hex.dwShape = 3;
    quad.dwShape = 1;
    for (int i = 0; i < 101; ++i)
        r.AddShadow(&hex);
    // The quad comes after the hexagons have run out of room, so it shows that each family counts
    // against its own limit.
    r.AddShadow(&quad);
    EXPECT_EQ(r.m_nHexes, 100);
    EXPECT_EQ(r.m_nQuads, 1) << "the other family still drawn";
    SpriteShapeRecord none;
    r.AddShadow(&none);
    EXPECT_EQ(r.m_nQuads, 1) << "a record never built adds nothing";
}

// The rows fit k = (1 + |d|) / 2 with d the dot product of F and Z: -0.8 gives 0.9 and 0 gives
// 0.5. The picture goes by the sign of d alone.
TEST(HeadLightFacing, MaterialAndFactorByTheAngle)
{
    const struct {
        Vec3 F, Z;
        int nFacing;
        float k;
    } kCases[] = {
        {Vec3(0, 0, 1), Vec3(0, 0, -1), 0, 1.0f},   // looking into the lamp: the head-light picture
        {Vec3(0, 0, 1), Vec3(0, 0, 1), 1, 1.0f},    // from behind: the flare picture
        {Vec3(0, 0, 1), Vec3(1, 0, 0), 1, 0.5f},    // side-on: d = 0 counts as pointing away
        {Vec3(0, 0, 1), Vec3(0, 0.6f, -0.8f), 0, 0.9f},
    };
    for (const auto& c : kCases) {
        float k = 0.0f;
        EXPECT_EQ(HeadLightFacing(c.F, c.Z, &k), c.nFacing);
        EXPECT_FLOAT_EQ(k, c.k);
    }
}

TEST(HeadLight, FadesEndOnTheirLastValues)
{
    CHeadLight light(30.0f, 0x102030, true);
    EXPECT_TRUE(light.m_bGlare) << "the turning glare is on unless the maker clears it";
    light.SetColourFade(0xFF0000, 0x00FF00, 1000);
    light.SetSizeFade(20.0f, 5.0f, 3500);
    // No update runs after the setters, so the fields hold a fade's end value as soon as it is
    // set.
    EXPECT_EQ(light.m_dwColour, 0x00FF00u);
    EXPECT_EQ(light.m_fSize, 5.0f);
    EXPECT_EQ(light.m_Flicker.size(), 10u);
    for (const FlickerTerm& t : light.m_Flicker) {
        EXPECT_GE(t.fSpeed, 0.01f);
        EXPECT_LE(t.fSpeed, 3.01f);
    }
}

TEST(Flicker, ATableOfSilentTermsNeverTurns)
{
    FlickerTable table(3, FlickerTerm{0.0f, 1.0f, 0.5f});
    EXPECT_EQ(EvalFlicker(table, 12345), 0.0f);
    EXPECT_EQ(EvalFlicker(FlickerTable(), 12345), 0.0f);
    FlickerTable one(1, FlickerTerm{1.0f, 1.0f, 0.0f});
    // The term is a sine of the clock in seconds: 1571 ms is a quarter turn, where it peaks at 1,
    // and 6283 ms a whole one.
    EXPECT_NEAR(EvalFlicker(one, 1571), 1.0f, 1e-3f);
    EXPECT_NEAR(EvalFlicker(one, 6283 + 1571), 1.0f, 1e-3f) << "a turn later, the same";
}

TEST(RgbColours, PackUnpackAndThePlayersPaleLight)
{
    Vec3 v;
    UnpackRgbColour(&v, 0xFF8000);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_NEAR(v.y, 0.50196f, 1e-4f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(PackRgbColour(&v), 0xFF8000u);
    Vec3 hsv;
    RgbToHsvVec(&hsv, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(hsv.x, -1.0f) << "grey has no hue";
    EXPECT_EQ(hsv.y, 0.0f);
    float a[3], b[3];
    HsvToRgb(a, 360.0f, 1.0f, 1.0f);
    HsvToRgb(b, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(a[1], b[1]);
}

} // namespace

// 0x80A01 and 0x80A02 differ in the last digit alone, 0xA01 and 0xCA01 in the bits 0xC000 alone,
// and each pair gets two answers, so both the low digit and the higher bits of the type count.
TEST(HeadLightFitting, WhichMovingKindsGetHeadLights)
{
    const struct {
        uint32_t dwType;
        bool bLights;
        const char* pszWhat;
    } kCases[] = {
        {0xAA01, true, "a tank"},
        {0xA01, true, "a rocket launcher"},
        {0x100A04, true, "a transport"},
        {0x80A01, true, "a ship"},
        {0x80A02, false, "the submarine"},
        {0xCA01, false, "infantry"},
        {0x18A03, false, "an aircraft"},
        {0x8801, false, "a turret"},
        {0x2000201, false, "a land mine"},
        {0x60F, false, "a flare in flight"},
        {0x601, false, "a shell"},
        {0, false, "no type"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(CMoveable::HasHeadLights(c.dwType), c.bLights) << c.pszWhat;
}
