// The top-down map's marker library and the arithmetic of its passes: player colours, marker
// shapes, ping styles and their keyframes, the unit markers' look, tunnel headings, the camera
// arrow and the view-area frame. Nothing is drawn here.
#include "interface/map/CameraArrow.h"
#include "interface/map/MapTunnels.h"
#include "interface/map/MarkerLibrary.h"
#include "interface/map/ResourceDiscs.h"
#include "interface/map/TimedPings.h"
#include "interface/map/TopdownRender.h"
#include "interface/map/UnitMarkers.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

TEST(TopdownMarkerLibrary, PlayerColoursKeepHueAndHalveSaturation)
{
    struct Case {
        uint32_t dwPacked;  // red in the low byte
        Vec3 vWant;
    } cases[] = {
        {0x0000FF, Vec3(0.95f, 0.4465f, 0.4465f)},   // pure red: hue 0, saturation 0.53
        {0x808080, Vec3(0.95f, 0.95f, 0.95f)},       // grey stays grey at 0.95
        {0x000000, Vec3(0.95f, 0.95f, 0.95f)},       // black has no saturation either
        {0xFF0000, Vec3(0.4465f, 0.4465f, 0.95f)},   // blue
    };
    for (const Case& c : cases) {
        const Vec3 v = MapPlayerColour(c.dwPacked);
        EXPECT_NEAR(v.x, c.vWant.x, 1e-5f) << std::hex << c.dwPacked;
        EXPECT_NEAR(v.y, c.vWant.y, 1e-5f) << std::hex << c.dwPacked;
        EXPECT_NEAR(v.z, c.vWant.z, 1e-5f) << std::hex << c.dwPacked;
    }
}

TEST(TopdownMarkerLibrary, ShapesByTypeCode)
{
    std::map<uint32_t, Marker_Shape> shapes;
    Marker_Shape def;
    // An entry from an earlier set-up for a code that draws nothing is kept.
    shapes[0x60102] = Marker_Shape(3);
    FillMarkerShapes(&shapes, &def);
    EXPECT_EQ(def.size(), 3u);
    EXPECT_FLOAT_EQ(def[1].z, 2.0f);  // the nose points to +z
    EXPECT_EQ(shapes.count(0x8801), 0u);  // drawn with the default arrow
    struct Case {
        uint32_t dwType;
        size_t nVertices;
    } cases[] = {
        {0x101, 0},      {0x20101, 0},    {0x60101, 0},  {0x60103, 0},    {0x60102, 3},
        {0x60104, 15},   {0x60105, 9},    {0x200102, 9}, {0x60106, 12},   {0x60107, 6},
        {0x200101, 3},   {0x2000201, 3},  {0x202, 6},    {0x203, 6},      {0xAA02, 6},
        {0xA02, 6},      {0xCA03, 3},     {0x80C201, 3}, {0x118A03, 6},   {0x18A04, 9},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(shapes.count(c.dwType), 1u) << std::hex << c.dwType;
        EXPECT_EQ(shapes[c.dwType].size(), c.nVertices) << std::hex << c.dwType;
    }
    for (const auto& [code, shape] : shapes)
        for (const Vec3& p : shape) EXPECT_EQ(p.y, 0.0f) << std::hex << code;
    EXPECT_FLOAT_EQ(shapes[0x60107][3].x, -1.3f);
}

TEST(TopdownMarkerLibrary, ResourceColoursConvertToTheSurfaceFormat)
{
    EXPECT_EQ(MapResourceColour(4), 0xFF1919E5u);
    EXPECT_EQ(MapResourceColour(10), 0u);
    EXPECT_EQ(MapResourceColour(11), 0u);
    EXPECT_EQ(MapResourceColour(-1), 0u);
    struct Case {
        uint32_t dwArgb, r, g, b, a, want;
    } cases[] = {
        {0xFFFFFFFF, 0x7C00, 0x03E0, 0x001F, 0x8000, 0xFFFF},      // 1-5-5-5
        {0xFFE53300, 0xF800, 0x07E0, 0x001F, 0, 0xE180},           // 5-6-5: 0x1C, 0x0C, 0
        {0xFF1919E5, 0x7C00, 0x03E0, 0x001F, 0, 0x0C7C},           // 5-5-5 without alpha
        {0x80FFFF00, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0x80FFFF00},  // 32-bit stays as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArgbToPixel(c.dwArgb, c.r, c.g, c.b, c.a), c.want) << std::hex << c.dwArgb << " " << c.r;
}

TEST(TopdownMarkerLibrary, PingStylesOfEachKind)
{
    struct Case {
        int nKind;
        std::vector<const char*> textures;
        float fLastKey;  // of the first style
    } cases[] = {
        {0, {"flare.bmp"}, 1.8f},
        {3, {"headl.bmp", "flare.bmp"}, 2.0f},
        {7, {"headl.bmp", "expl4.bmp"}, 2.0f},
        {34, {"expl5.bmp"}, 1.65f},
        {8, {"expl7.bmp", "expl4.bmp"}, 1.95f},
        {13, {"flare.bmp"}, 1.2f},
        {19, {"flare.bmp", "expl6.bmp"}, 1.5f},
        {24, {"expl7.bmp", "expl4.bmp"}, 1.5f},
        {38, {"moveto1.bmp"}, 1.36f},
        {39, {"death1.bmp"}, 2.2f},
        {58, {"flare.bmp"}, 1.8f},
        {59, {}, 0.0f},
        {-1, {}, 0.0f},
    };
    for (const Case& c : cases) {
        const std::vector<Ping_Style_Def> styles = PingStylesOfKind(c.nKind);
        ASSERT_EQ(styles.size(), c.textures.size()) << c.nKind;
        for (size_t i = 0; i < styles.size(); ++i) EXPECT_STREQ(styles[i].pszTexture, c.textures[i]) << c.nKind;
        if (!styles.empty()) {
            EXPECT_FLOAT_EQ(styles[0].keys.rbegin()->first, c.fLastKey) << c.nKind;
        }
        for (const Ping_Style_Def& s : styles)
            for (const auto& [t, key] : s.keys) EXPECT_EQ(key.bValid, 1) << c.nKind << " at " << t;
    }
    // The burst of kind 4 turns: 4.0 radians at one second.
    EXPECT_FLOAT_EQ(PingStylesOfKind(4)[1].keys.at(1.0f).fRotation, 4.0f);
}

Ping_Style StyleOf(std::initializer_list<std::pair<float, float>> sizes)
{
    Ping_Style s;
    for (const auto& [t, size] : sizes) s.m_Keys[t] = Ping_Key(size, 0.0f, Vec3(1, 1, 1));
    return s;
}

TEST(TopdownTimedPings, KeyOfAnAge)
{
    const Ping_Style two = StyleOf({{0.0f, 10.0f}, {2.0f, 30.0f}});
    const Ping_Style one = StyleOf({{0.5f, 10.0f}});
    const Ping_Style none;
    struct Case {
        const Ping_Style* pStyle;
        float fAge;
        float fSize;
        bool bValid;
    } cases[] = {
        {&two, 0.5f, 15.0f, true},
        {&two, 0.0f, 10.0f, true},
        {&two, -1.0f, 10.0f, true},   // before the first key: the first key's values
        {&two, 2.0f, 0.0f, false},    // at the last key the quad collapses
        {&two, 9.0f, 0.0f, false},
        {&one, 0.5f, 0.0f, false},    // one key: the key after it is always the end
        {&one, 0.0f, 0.0f, false},
        {&none, 0.0f, 0.0f, false},
        {&two, NAN, 10.0f, true},    // an age that is no number is held to the first key
    };
    for (const Case& c : cases) {
        const Ping_Key k = PingKeyAt(*c.pStyle, c.pStyle->Clamp_Time(c.fAge));
        EXPECT_FLOAT_EQ(k.fSize, c.fSize) << c.fAge;
        EXPECT_EQ(k.bValid != 0, c.bValid) << c.fAge;
    }
    EXPECT_EQ(none.Clamp_Time(3.0f), -FLT_MAX);
    EXPECT_EQ(two.Clamp_Time(5.0f), 2.0f);
    EXPECT_EQ(two.Clamp_Time(-5.0f), 0.0f);
}

TEST(TopdownTimedPings, LerpHoldsItsFraction)
{
    const Ping_Key lo(2.0f, 0.0f, Vec3(0, 0, 0)), hi(4.0f, 1.0f, Vec3(1, 0.5f, 0));
    const Ping_Key a = Ping_Key_Lerp(lo, hi, 0.5f);
    EXPECT_FLOAT_EQ(a.fSize, 3.0f);
    EXPECT_FLOAT_EQ(a.fRotation, 0.5f);
    EXPECT_FLOAT_EQ(a.vColour.y, 0.25f);
    EXPECT_FLOAT_EQ(Ping_Key_Lerp(lo, hi, 7.0f).fSize, 4.0f);
    EXPECT_FLOAT_EQ(Ping_Key_Lerp(lo, hi, -7.0f).fSize, 2.0f);
}

TEST(TopdownTimedPings, DiffuseColour)
{
    struct Case {
        Vec3 vKey;
        bool bHasColour;
        Vec3 vBase;
        uint32_t dwWant;
    } cases[] = {
        {Vec3(1, 0, 0), false, Vec3(), 0xFFA50000},
        {Vec3(0.6f, 0.6f, 0.6f), false, Vec3(), 0xFF636363},
        // A white key gives the ping's own colour, held to 0..1.
        {Vec3(1, 1, 1), true, Vec3(1.0f, 0.5f, 2.0f), 0xFFA552A5},
        // A half-grey key gives half of it.
        {Vec3(0.5f, 0.5f, 0.5f), true, Vec3(1.0f, 0.0f, 0.0f), 0xFF520000},
        {Vec3(0, 0, 0), true, Vec3(1, 1, 1), 0xFF000000},
    };
    for (const Case& c : cases) {
        Ping_Key k(1.0f, 0.0f, c.vKey);
        EXPECT_EQ(PingDiffuse(k, c.bHasColour, c.vBase), c.dwWant) << std::hex << c.dwWant;
    }
}

TEST(TopdownUnitMarkers, LookOfAUnit)
{
    const float fTurret = 1.25f;
    struct Case {
        uint32_t T, S;
        float fRadius;
        const float* pTurret;
        Unit_Marker_Look want;
    } cases[] = {
        {0x202, 0, 1.0f, nullptr, {7.0f, 700.0f, 2.0f, 0.5f}},
        {0x202, 0, 20.0f, nullptr, {25.0f, 700.0f, 2.0f, 0.5f}},
        {0x202, 0, NAN, nullptr, {7.0f, 700.0f, 2.0f, 0.5f}},
        // A resource transporter: 11.5 x 0.75, 5 lower, owner colour x 2.2.
        {0x201, 0, 5.0f, nullptr, {8.625f, 695.0f, 2.2f, 0.5f}},
        // Inside a tunnel: x 0.6 and half the colour.
        {0x202, 0x10000, 5.0f, nullptr, {6.9f, 700.0f, 1.0f, 0.5f}},
        // A turret's unit turns with it; without a turret node it keeps its own yaw.
        {0x802, 0, 5.0f, &fTurret, {9.2f, 700.0f, 1.5f, 1.25f}},
        {0x802, 0, 5.0f, nullptr, {9.2f, 700.0f, 1.5f, 0.5f}},
        // A building: x 1.3, 3 higher.
        {0x60105, 0, 5.0f, nullptr, {14.95f, 703.0f, 2.0f, 0.5f}},
        // A land mine is a tenth.
        {0x2000201, 0, 5.0f, nullptr, {1.15f, 700.0f, 2.0f, 0.5f}},
    };
    for (const Case& c : cases) {
        const Unit_Marker_Look l = UnitMarkerLook(c.T, c.S, c.fRadius, 0.0f, 0.5f, c.pTurret);
        EXPECT_NEAR(l.fSize, c.want.fSize, 1e-4f) << std::hex << c.T;
        EXPECT_FLOAT_EQ(l.fHeight, c.want.fHeight) << std::hex << c.T;
        EXPECT_FLOAT_EQ(l.fColourFactor, c.want.fColourFactor) << std::hex << c.T;
        EXPECT_FLOAT_EQ(l.fYaw, c.want.fYaw) << std::hex << c.T;
    }
    EXPECT_FLOAT_EQ(UnitMarkerLook(0x202, 0, 1.0f, 250.0f, 0.0f, nullptr).fHeight, 950.0f);
}

TEST(TopdownUnitMarkers, Colours)
{
    EXPECT_EQ(MarkerOwnerColour(0x402010, 2.0f), 0xFF204080u);
    EXPECT_EQ(MarkerOwnerColour(0x0000FF, 2.0f), 0xFFFF0000u);  // held to 1
    EXPECT_EQ(MarkerOwnerColour(0x402010, 2.2f), 0xFF23468Cu);
    struct Case {
        uint32_t dwCurrent, dwMaximum, dwWant;
    } cases[] = {
        {100, 100, 0xFF00B200},  // dark green
        {50, 100, 0xFFB2B200},   // dark yellow
        {0, 100, 0xFFB20000},    // dark red
        {10, 0, 0xFFB20000},     // no maximum: no health
    };
    for (const Case& c : cases)
        EXPECT_EQ(MarkerHealthColour(c.dwCurrent, c.dwMaximum), c.dwWant) << c.dwCurrent << "/" << c.dwMaximum;
}

TEST(TopdownUnitMarkers, DrawRectWidensAwayFromTheOrigin)
{
    float r[4] = {-1400.0f, 1600.0f, -1700.0f, 1300.0f};
    WidenDrawRect(r);
    EXPECT_FLOAT_EQ(r[0], -1540.0f);
    EXPECT_FLOAT_EQ(r[1], 1760.0f);
    EXPECT_FLOAT_EQ(r[2], -1870.0f);
    EXPECT_FLOAT_EQ(r[3], 1430.0f);
    float s[4] = {100.0f, -50.0f, 0.0f, -200.0f};
    WidenDrawRect(s);
    EXPECT_FLOAT_EQ(s[0], 90.0f);
    EXPECT_FLOAT_EQ(s[1], -45.0f);
    EXPECT_FLOAT_EQ(s[2], 0.0f);
    EXPECT_FLOAT_EQ(s[3], -180.0f);
}

TEST(TopdownTunnels, HeadingAndPitchOfASection)
{
    struct Case {
        Vec3 d;
        float fHeading, fPitch;
    } cases[] = {
        {Vec3(-100, 0, -100), kPi + kPi / 4, 0.0f},
        {Vec3(0, 0, 100), 0.0f, 0.0f},
        {Vec3(100, 0, 0), kPi / 2, 0.0f},  // d.z 0 counts with the southern half: pi - pi / 2
        {Vec3(100, 0, 100), kPi / 4, 0.0f},
        {Vec3(-100, 0, 100), 2 * kPi - kPi / 4, 0.0f},
        {Vec3(0, -50, 0), 0.0f, kPi / 2},  // straight down
        {Vec3(0, 0, 0), 0.0f, 0.0f},
        {Vec3(1.0f, 0.0f, 1e-5f), kPi / 2, 0.0f},  // ground length rounds to |d.x|
        {Vec3(NAN, 0, 1), 0.0f, 0.0f},
        {Vec3(INFINITY, 0, 1), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(TunnelHeading(c.d), c.fHeading, 1e-4f) << c.d.x << "," << c.d.y << "," << c.d.z;
        EXPECT_NEAR(TunnelPitch(c.d), c.fPitch, 1e-4f) << c.d.x << "," << c.d.y << "," << c.d.z;
    }
    // The strip points along its heading.
    const C3DMatrix m = TunnelStripMatrix(Vec3(10, 5, 20), kPi / 2);
    Vec3 tip;
    const Vec3 far(0, 0, 100);
    VectorTransform(&tip, &far, &m);
    EXPECT_NEAR(tip.x, 110.0f, 1e-3f);
    EXPECT_NEAR(tip.z, 20.0f, 1e-3f);
    EXPECT_FLOAT_EQ(tip.y, 5.0f);
}

C3DMatrix CameraLookingAt(float fPitch)
{
    // Right axis +x; pitched down by fPitch about it; standing at (100, 500, 200).
    C3DMatrix m(1);
    const float c = std::cos(fPitch), s = std::sin(fPitch);
    m._21 = 0; m._22 = c; m._23 = s;      // up
    m._31 = 0; m._32 = -s; m._33 = c;     // forward
    m._41 = 100; m._42 = 500; m._43 = 200;
    return m;
}

TEST(TopdownCameraArrow, ArrowFollowsTheAxisNearerTheGround)
{
    Vec3 p[4];
    // Looking level: the forward axis (+z) points the arrow; the wings reach back to -z.
    CameraArrowCorners(CameraLookingAt(0.0f), 300.0f, p);
    EXPECT_FLOAT_EQ(p[1].x, 100.0f);
    EXPECT_FLOAT_EQ(p[1].z, 200.0f);
    EXPECT_NEAR(p[0].x, 40.0f, 1e-3f);
    EXPECT_NEAR(p[0].z, 0.0f, 1e-3f);
    EXPECT_NEAR(p[3].z, 80.0f, 1e-3f);
    for (const Vec3& v : p) EXPECT_EQ(v.y, 300.0f);
    // Looking straight down: the up axis (+z on the ground) points it, at full length.
    CameraArrowCorners(CameraLookingAt(kPi / 2), 300.0f, p);
    EXPECT_NEAR(p[2].x, 160.0f, 1e-3f);
    EXPECT_NEAR(p[2].z, 0.0f, 1e-3f);
    // A steep camera still makes an arrow of full length.
    CameraArrowCorners(CameraLookingAt(1.2f), 300.0f, p);
    EXPECT_NEAR(p[3].z, 80.0f, 1e-3f);
    // A tie takes the forward axis: up along +x and forward along +z, both level.
    C3DMatrix tie(1);
    tie._21 = 1; tie._22 = 0; tie._23 = 0;
    tie._31 = 0; tie._32 = 0; tie._33 = 1;
    tie._11 = 0; tie._12 = 1; tie._13 = 0;
    CameraArrowCorners(tie, 0.0f, p);
    EXPECT_NEAR(p[3].z, -120.0f, 1e-3f);
    EXPECT_NEAR(p[3].x, 0.0f, 1e-3f);
}

TEST(TopdownViewArea, FrameOfTheShownPart)
{
    const RECT rc = {384, 224, 640, 480};
    float f[4];
    // Zoom 1 centred: the whole viewport.
    ASSERT_TRUE(ViewAreaFrame(rc, 6000.0f, 6000.0f, 6000.0f, 0.0f, 0.0f, f));
    EXPECT_FLOAT_EQ(f[0], 384.0f);
    EXPECT_FLOAT_EQ(f[1], 640.0f);
    EXPECT_FLOAT_EQ(f[2], 224.0f);
    EXPECT_FLOAT_EQ(f[3], 480.0f);
    // Zoom 0.5 centred on (L / 4, 0): the right half across, the middle half up and down.
    ASSERT_TRUE(ViewAreaFrame(rc, 6000.0f, 3000.0f, 3000.0f, 1500.0f, 0.0f, f));
    EXPECT_FLOAT_EQ(f[0], 512.0f);
    EXPECT_FLOAT_EQ(f[1], 640.0f);
    EXPECT_FLOAT_EQ(f[2], 288.0f);
    EXPECT_FLOAT_EQ(f[3], 416.0f);
    const RECT empty = {10, 10, 10, 50};
    EXPECT_FALSE(ViewAreaFrame(empty, 6000.0f, 6000.0f, 6000.0f, 0.0f, 0.0f, f));
    EXPECT_FALSE(ViewAreaFrame(rc, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, f));
    EXPECT_FALSE(ViewAreaFrame(rc, 6000.0f, INFINITY, 1.0f, 0.0f, 0.0f, f));
}

TEST(TopdownResourceDiscs, OneMeshOfNineRimPointsAndACentre)
{
    const Disc_Mesh& m = DiscMesh();
    EXPECT_EQ(&m, &DiscMesh());  // every map draws the one mesh
    ASSERT_EQ(m.Model.size(), 10u);
    ASSERT_EQ(m.Indices.size(), 27u);
    ASSERT_EQ(m.Colours.size(), 10u);
    EXPECT_NEAR(m.Model[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(m.Model[0].z, 50.0f, 1e-4f);
    EXPECT_NEAR(m.Model[3].x, 50.0f * std::sin(2.0f * kPi / 3.0f), 1e-3f);
    EXPECT_NEAR(m.Model[3].z, 50.0f * std::cos(2.0f * kPi / 3.0f), 1e-3f);
    EXPECT_EQ(m.Model[9].x, 0.0f);
    EXPECT_EQ(m.Colours[0], 0xFF7F7F7Fu);
    EXPECT_EQ(m.Colours[9], 0xFFFFFFFFu);
    // The last rim triangle closes the circle.
    EXPECT_EQ(m.Indices[24], 8);
    EXPECT_EQ(m.Indices[25], 0);
    EXPECT_EQ(m.Indices[26], 9);
    for (uint16_t i : m.Indices) EXPECT_LT(i, 10);
    // Each set is the circle of radius 0.25 about the middle of one quarter of the texture.
    const Point2 centres[4] = {{0.25f, -0.25f}, {-0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, 0.25f}};
    for (int s = 0; s < 4; ++s) {
        ASSERT_EQ(m.TexCoords[s].size(), 10u);
        EXPECT_FLOAT_EQ(m.TexCoords[s][9].x, centres[s].x);
        EXPECT_FLOAT_EQ(m.TexCoords[s][9].y, centres[s].y);
        EXPECT_NEAR(m.TexCoords[s][0].y, centres[s].y + 0.25f, 1e-5f);
    }
    struct Case {
        int nKind, nSet;
    } cases[] = {{4, 2}, {5, 3}, {7, 0}, {9, 1}, {6, 0}, {8, 0}, {-3, 0}, {99, 0}};
    for (const Case& c : cases) EXPECT_EQ(DiscTextureSet(c.nKind), c.nSet) << c.nKind;
}

TEST(TopdownRender, AmbientAndCamera)
{
    // Each channel at 0.8, held to 0.1..1: black lifts to 0.1, full red gives 0.8.
    EXPECT_EQ(TopdownAmbient(0x000000), 0xFF191919u);
    EXPECT_EQ(TopdownAmbient(0x0080FF), 0xFFCC6619u);
    // The camera 1000 above the centre looks down: +x right, +z up, depth 1000 at the ground.
    const C3DMatrix v = TopdownViewMatrix(100.0f, 200.0f);
    const Vec3 points[3] = {Vec3(100, 0, 200), Vec3(110, 0, 200), Vec3(100, 0, 210)};
    const Vec3 want[3] = {Vec3(0, 0, 1000), Vec3(10, 0, 1000), Vec3(0, 10, 1000)};
    for (int i = 0; i < 3; ++i) {
        Vec3 out;
        VectorTransform(&out, &points[i], &v);
        EXPECT_NEAR(out.x, want[i].x, 1e-3f) << i;
        EXPECT_NEAR(out.y, want[i].y, 1e-3f) << i;
        EXPECT_NEAR(out.z, want[i].z, 1e-3f) << i;
    }
}

TEST(TopdownRender, TheTerrainPreviewIsStretchedOntoTheLandscape)
{
    // The starter previews are 120 units across about the origin; pocket's ground is 800.
    struct Case {
        const char* pszName;
        Vec3 vMin, vMax;
        float fArenaScale;
        Vec3 corner, expected;   // the preview's corner and where it lies in the world
    } cases[] = {
        {"a preview 120 across", Vec3(-60, -2, -60), Vec3(60, 9, 60), 1.0f, Vec3(60, 3, -60), Vec3(400, 20, -400)},
        {"a preview off the centre", Vec3(0, 0, 0), Vec3(120, 9, 60), 1.0f, Vec3(0, 0, 0), Vec3(-400, 0, -400)},
        {"no extent keeps the arena's scale", Vec3(0, 0, 0), Vec3(0, 0, 0), 2.0f, Vec3(10, 3, 10), Vec3(20, 3, 20)},
        {"a NaN box keeps the arena's scale", Vec3(NAN, 0, 0), Vec3(1, 0, 1), 1.0f, Vec3(10, 3, 10), Vec3(10, 3, 10)},
    };
    for (const Case& c : cases) {
        const C3DMatrix m = TopdownTerrainMatrix(c.vMin, c.vMax, -400.0f, 400.0f, -400.0f, 400.0f, c.fArenaScale);
        Vec3 out;
        VectorTransform(&out, &c.corner, &m);
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f) << c.pszName;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f) << c.pszName;
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f) << c.pszName;
    }
}

} // namespace
