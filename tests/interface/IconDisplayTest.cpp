// The unit icons over the 3D view: which units get icons, where the strip lies, picking by point
// and by box, the labels, the parts of an icon's picture, and the shapes and colours of the
// selection markers, on real objects of a small world (no display: nothing is drawn).
#include "InterfaceTestWorld.h"

#include "economy/Factory.h"
#include "effects/HsvColour.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "interface/IconDisplay.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionHistory.h"
#include "interface/SelectionMarkers.h"
#include "input/SelectionBox.h"
#include "interface/UnitInfoWindow.h"
#include "shell/Shell.h"
#include "objects/Armed.h"
#include "objects/Door.h"

#include "EngineConfig.h"
#include "Render.h"
#include "Viewport.h"

#include <cmath>
#include <cstring>

namespace {

using namespace uitest;

class IconDisplayTest : public InterfaceWorld {
protected:
    void SetUp() override
    {
        InterfaceWorld::SetUp();
        std::memcpy(m_szDefines, g_EngineConfig.Defines, sizeof m_szDefines);
        m_rcMain = viewport[Main_Viewport()].m_rcScreen;
        viewport[Main_Viewport()].m_rcScreen = {0, 0, 640, 444};
        g_IconDisplay.m_nIconSize = 25;
        g_IconDisplay.m_nIconSpacing = 0;
        g_IconDisplay.m_bIconsEnabled = 1;
        g_IconDisplay.m_bReady = 1;
    }
    void TearDown() override
    {
        g_IconDisplay.m_Icons.clear();
        g_IconDisplay.m_bIconsEnabled = 0;
        g_IconDisplay.m_bReady = 0;
        g_HighlightSet.clear();
        viewport[Main_Viewport()].m_rcScreen = m_rcMain;
        std::memcpy(g_EngineConfig.Defines, m_szDefines, sizeof m_szDefines);
        InterfaceWorld::TearDown();
    }
    // Icons of the objects, laid out in one row from x 10, y 100, 25 pixels apart.
    void Row(const std::vector<uint16_t>& ids)
    {
        g_IconDisplay.m_Icons.clear();
        for (uint16_t oi : ids) g_IconDisplay.m_Icons.emplace_back(oi, ICON_VALID, 1.0f);
        LayoutIcons(g_IconDisplay.m_Icons, 25, 0, {10, 35, 100, 125}, 100, 3);
    }
    static std::vector<uint16_t> IconIds()
    {
        std::vector<uint16_t> out;
        for (const CUnitIcon& icon : g_IconDisplay.m_Icons) out.push_back(icon.m_oi);
        return out;
    }

    char m_szDefines[sizeof g_EngineConfig.Defines] = {};
    RECT m_rcMain = {};
};

TEST_F(IconDisplayTest, OnlyTheLocalPlayersUnitsGetAnIconAndEachOnlyOnce)
{
    // Nothing selected, nothing sticky, nothing highlighted: no icons, nothing under the cursor.
    UpdateUnitIcons();
    EXPECT_TRUE(g_IconDisplay.m_Icons.empty());
    EXPECT_EQ(g_IconDisplay.HitTest(300.0f, 430.0f), 0xFFFF);
    EXPECT_EQ(g_oiIconUnderCursor, 0xFFFF);

    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTruck);
    CGameObject* c = Birth(0, kRifles);
    CGameObject* foreign = Birth(1, kTank);
    g_OwnSelection.Add(b->m_oi);
    g_OwnSelection.Add(a->m_oi);
    g_OwnSelection.Add(foreign->m_oi);
    g_StickyIcons.insert(a->m_oi);
    g_HighlightSet.insert(a->m_oi);
    g_HighlightSet.insert(c->m_oi);
    g_HighlightSet.insert(foreign->m_oi);
    UpdateUnitIcons();
    // Ascending ids, the unit listed three times once, the other player's unit left out.
    EXPECT_EQ(IconIds(), (std::vector<uint16_t>{a->m_oi, b->m_oi, c->m_oi}));
    const auto& icons = g_IconDisplay.m_Icons;
    EXPECT_EQ(icons[0].m_dwIconFlags, ICON_VALID | ICON_SELECTED | ICON_HIGHLIGHTED);
    EXPECT_EQ(icons[1].m_dwIconFlags, ICON_VALID | ICON_SELECTED);
    EXPECT_EQ(icons[2].m_dwIconFlags, ICON_VALID | ICON_HIGHLIGHTED);
    g_StickyIcons.clear();
}

TEST_F(IconDisplayTest, FortySelectedUnitsAreListedThirtyDrawnInThreeRows)
{
    std::vector<CGameObject*> units;
    for (int i = 0; i < 40; ++i) units.push_back(Birth(0, kTank, 100.0f + float(i) * 10.0f, 300.0f));
    for (CGameObject* p : units) {
        g_OwnSelection.Add(p->m_oi);
        g_HighlightSet.insert(p->m_oi);
    }
    // Without the information window the strip starts at spacing + 4; 25-pixel icons with 5
    // apart fill (640 - 9) / 30 = 21 a row.
    g_IconDisplay.m_nIconSpacing = 5;
    UpdateUnitIcons();
    const auto& icons = g_IconDisplay.m_Icons;
    ASSERT_EQ(icons.size(), 40u);
    EXPECT_EQ(icons[0].m_rcScreen.left, 9.0f);
    EXPECT_EQ(icons[0].m_rcScreen.right, 34.0f);
    EXPECT_EQ(icons[0].m_rcScreen.top, 444.0f - 25 - 5 - 4);
    EXPECT_EQ(icons[1].m_rcScreen.left, 39.0f);
    EXPECT_EQ(icons[20].m_rcScreen.left, 9.0f + 20 * 30);
    // The second row stands one icon and gap higher, back at the left.
    EXPECT_EQ(icons[21].m_rcScreen.left, 9.0f);
    EXPECT_EQ(icons[21].m_rcScreen.top, icons[0].m_rcScreen.top - 30);
    for (size_t i = 0; i < icons.size(); ++i) {
        EXPECT_TRUE(icons[i].m_bPlaced) << i;
        // The first 30 are drawn and keep their highlight; the drawing pass clears the others'.
        EXPECT_EQ((icons[i].m_dwIconFlags & ICON_HIGHLIGHTED) != 0, i < 30) << i;
    }
}

TEST_F(IconDisplayTest, RowsEndAfterThreeAndNarrowViewsKeepOneRow)
{
    std::vector<CUnitIcon> icons;
    for (uint16_t i = 0; i < 10; ++i) icons.emplace_back(uint16_t(5000 + i), ICON_VALID, 1.0f);
    // Three a row, three rows: the tenth icon gets no place.
    LayoutIcons(icons, 20, 2, {4, 24, 400, 420}, 3, 3);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(icons[size_t(i)].m_bPlaced) << i;
    EXPECT_FALSE(icons[9].m_bPlaced);
    EXPECT_EQ(icons[8].m_rcScreen.top, 400.0f - 2 * 22);
    EXPECT_EQ(icons[8].m_rcScreen.left, 4.0f + 2 * 22);
    // Room for none: every icon stays in the first row.
    LayoutIcons(icons, 20, 2, {4, 24, 400, 420}, 0, 3);
    for (const CUnitIcon& icon : icons) EXPECT_EQ(icon.m_rcScreen.top, 400.0f);
    // Icons of units that are gone are marked so.
    EXPECT_EQ(icons[0].m_dwIconFlags, ICON_GONE);
}

TEST_F(IconDisplayTest, TheHitTestIsStrictAndTheIconOnTopWins)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    Row({a->m_oi, b->m_oi});
    g_IconDisplay.m_Icons[1].m_rcScreen = {20, 45, 100, 125};   // b overlaps a from the right
    const struct {
        float x, y;
        uint16_t expected;
    } cases[] = {
        {11, 101, a->m_oi}, {10, 110, 0xFFFF}, {35, 110, b->m_oi}, {34.9f, 110, b->m_oi},
        {15, 100, 0xFFFF},  {15, 125, 0xFFFF}, {45, 110, 0xFFFF},  {30, 110, b->m_oi},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(g_IconDisplay.HitTest(k.x, k.y), k.expected) << k.x << "," << k.y;
        EXPECT_EQ(g_oiIconUnderCursor, k.expected);
    }
    // The hit icon is highlighted, except while a box is dragged.
    EXPECT_NE(g_IconDisplay.m_Icons[1].m_dwIconFlags & ICON_HIGHLIGHTED, 0u);
    // A pointer move clears the highlights and takes the move over an icon only.
    EXPECT_TRUE(g_IconDisplay.OnMouseMove(15, 110));
    EXPECT_EQ(g_IconDisplay.m_Icons[1].m_dwIconFlags & ICON_HIGHLIGHTED, 0u);
    EXPECT_NE(g_IconDisplay.m_Icons[0].m_dwIconFlags & ICON_HIGHLIGHTED, 0u);
    EXPECT_FALSE(g_IconDisplay.OnMouseMove(300, 300));
    EXPECT_EQ(g_oiIconUnderCursor, 0xFFFF);
    g_SelectionBox.nDragButton = 1;
    EXPECT_EQ(g_IconDisplay.HitTest(40, 110), b->m_oi);
    EXPECT_EQ(g_IconDisplay.m_Icons[1].m_dwIconFlags & ICON_HIGHLIGHTED, 0u) << "no highlight while a box is dragged";
    g_SelectionBox.nDragButton = 0;
    // With the icons off a move is never taken.
    g_IconDisplay.m_bIconsEnabled = 0;
    EXPECT_FALSE(g_IconDisplay.OnMouseMove(15, 110));
}

TEST_F(IconDisplayTest, TheBoxTakesAnIconItCoversByMoreThanHalf)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    CGameObject* c = Birth(0, kTank);
    // 20-pixel icons: 10-30, 30-50, 50-70 across, 100-120 down; half an icon is 200 pixels.
    g_IconDisplay.m_nIconSize = 20;
    g_IconDisplay.m_Icons.clear();
    for (uint16_t oi : {a->m_oi, b->m_oi, c->m_oi}) g_IconDisplay.m_Icons.emplace_back(oi, ICON_VALID, 1.0f);
    LayoutIcons(g_IconDisplay.m_Icons, 20, 0, {10, 30, 100, 120}, 100, 3);
    const struct {
        const char* pszWhat;
        IconRect box;
        std::vector<uint16_t> expected;
    } cases[] = {
        {"exactly half of the first", {10, 20, 90, 200}, {}},
        {"a column more than half of the first", {10, 21, 90, 200}, {a->m_oi}},
        {"fractions are cut off", {10, 20.9f, 90, 200}, {}},
        {"all three: the last first", {0, 100, 0, 200}, {c->m_oi, b->m_oi, a->m_oi}},
        {"half the height of the middle one", {30, 50, 110, 200}, {}},
        {"nothing", {200, 300, 0, 50}, {}},
    };
    for (const auto& k : cases) {
        std::vector<uint16_t> got;
        g_IconDisplay.GetObjectsInRect(k.box, &got);
        EXPECT_EQ(got, k.expected) << k.pszWhat;
    }
}

TEST_F(IconDisplayTest, TheIconSizeComesFromTheDefines)
{
    const struct {
        const char* pszDefines;
        int nSize, nSpacing;
    } cases[] = {{"ICON_SIZE=10", 25, 0}, {"", 25, 0}, {"ICON_SIZE=64;ICON_SPACING=3", 64, 3}, {"ICON_SIZE=-8", 25, 0}};
    for (const auto& k : cases) {
        std::snprintf(g_EngineConfig.Defines, sizeof g_EngineConfig.Defines, "%s", k.pszDefines);
        g_IconDisplay.ReadDefines();
        EXPECT_EQ(g_IconDisplay.m_nIconSize, k.nSize) << k.pszDefines;
        EXPECT_EQ(g_IconDisplay.m_nIconSpacing, k.nSpacing) << k.pszDefines;
    }
}

TEST_F(IconDisplayTest, NeighbouringLabelsAlternateSixteenPixelsHigher)
{
    std::vector<CUnitIcon> icons;
    for (int i = 0; i < 6; ++i) icons.emplace_back(Birth(0, kTank)->m_oi, ICON_VALID, 1.0f);
    LayoutIcons(icons, 25, 0, {10, 35, 100, 125}, 10, 3);
    // Four neighbours highlighted, then a plain one, then a selected one.
    for (int i = 0; i < 4; ++i) icons[size_t(i)].m_dwIconFlags |= ICON_HIGHLIGHTED;
    icons[5].m_dwIconFlags |= ICON_SELECTED;
    auto tops = [](const std::vector<IconLabelPlace>& places) {
        std::vector<float> out;
        for (const auto& p : places) out.push_back(p.rc.top);
        return out;
    };
    EXPECT_EQ(tops(PlaceIconLabels(icons, false)), (std::vector<float>{100, 84, 100, 84}));
    // With the label key held the selected icon is labelled too, after a plain one: not raised.
    EXPECT_EQ(tops(PlaceIconLabels(icons, true)), (std::vector<float>{100, 84, 100, 84, 100}));
}

TEST_F(IconDisplayTest, LabelsNameTheProductTheTargetAndTheRepairedUnit)
{
    CGameObject* factory = Birth(0, kFactory);
    CGameObject* tank = Birth(0, kTank);
    CGameObject* truck = Birth(0, kTruck);
    CGameObject* repair = Birth(0, kRepair);
    auto* pFactory = dynamic_cast<CFactory*>(factory);
    ASSERT_NE(pFactory, nullptr);
    EXPECT_EQ(GetIconLabel(factory), "");
    // The unit in the building's door, "Unnamed" when it is gone; a product in the making
    // takes its place.
    if (!pFactory->m_pDoor) pFactory->m_pDoor = new CDoor(nullptr, nullptr, factory, 0.0f);
    pFactory->m_pDoor->m_oiUnit = truck->m_oi;
    EXPECT_EQ(GetIconLabel(factory), "Truck");
    pFactory->m_pDoor->m_oiUnit = 7000;
    EXPECT_EQ(GetIconLabel(factory), "Unnamed");
    pFactory->m_pDoor->m_oiUnit = 0xFFFF;
    pFactory->m_nVehicleOnOrder = kTank;
    const struct {
        int nPercent;
        const char* pszLabel;
    } progress[] = {{45, "Tank 45%"}, {0, ""}, {100, "Tank 100%"}, {101, ""}, {-1, ""}};
    for (const auto& k : progress) {
        pFactory->m_nProgressShown = k.nPercent;
        EXPECT_EQ(GetIconLabel(factory), k.pszLabel) << k.nPercent;
    }
    // A unit record out of the table names nothing.
    pFactory->m_nVehicleOnOrder = 900;
    pFactory->m_nProgressShown = 45;
    EXPECT_EQ(GetIconLabel(factory), "");

    CArmed* pArmed = tank->AsArmedObject();
    ASSERT_NE(pArmed, nullptr);
    EXPECT_EQ(GetIconLabel(tank), "");
    pArmed->foc = truck->m_oi;
    EXPECT_EQ(GetIconLabel(tank), "Truck");
    auto* pRepair = dynamic_cast<CRepairVehicle*>(repair);
    ASSERT_NE(pRepair, nullptr);
    pRepair->m_oiRepairing = tank->m_oi;
    EXPECT_EQ(GetIconLabel(repair), "Tank");
    pRepair->m_oiRepairing = 7000;   // no such object
    EXPECT_EQ(GetIconLabel(repair), "");
}

TEST_F(IconDisplayTest, IconTexturesAreLookedUpByKindAndRefusedOutOfRange)
{
    CGameObject* tank = Birth(0, kTank);
    EXPECT_EQ(g_IconDisplay.GetIconTexture(tank->m_oi), nullptr);
    EXPECT_EQ(g_IconDisplay.GetIconTexture(0xFFFF), nullptr);
    EXPECT_EQ(g_IconDisplay.GetKindTexture(-1), nullptr);
    EXPECT_EQ(g_IconDisplay.GetKindTexture(100000), nullptr);
    // Without a display, or with the icons off, no texture is made.
    EXPECT_FALSE(g_IconDisplay.CreateIconTexture(kTank, nullptr));
    g_IconDisplay.m_bIconsEnabled = 0;
    EXPECT_FALSE(g_IconDisplay.CreateIconTexture(kTank, nullptr));
}

TEST_F(IconDisplayTest, ThePartsOfAnIconsPicture)
{
    // Highlighted icons grow by a fifth from their top-left corner, small ones to 20 x 20.
    const IconRect big = HighlightedIconRect({100, 125, 200, 225});
    EXPECT_EQ(big.left, 100.0f);
    EXPECT_EQ(big.top, 200.0f);
    EXPECT_FLOAT_EQ(big.right, 130.0f);
    EXPECT_FLOAT_EQ(big.bottom, 230.0f);
    const IconRect small = HighlightedIconRect({100, 110, 200, 210});
    EXPECT_EQ(small.left, 95.0f);
    EXPECT_EQ(small.right, 115.0f);
    EXPECT_EQ(small.top, 195.0f);
    EXPECT_EQ(small.bottom, 215.0f);

    EXPECT_FLOAT_EQ(IconGlowBrightness(ICON_VALID | ICON_SELECTED), 0.3f);
    EXPECT_FLOAT_EQ(IconGlowBrightness(ICON_VALID | ICON_HIGHLIGHTED), 0.35f);
    EXPECT_FLOAT_EQ(IconGlowBrightness(ICON_VALID | ICON_HIGHLIGHTED | ICON_SELECTED), 0.55f);
    // Full health glows green, half health yellow (hue 60), none red.
    const struct {
        float fHealth;
        D3DCOLOR colour;
    } glows[] = {{1.0f, 0xFF004C00}, {0.5f, 0xFF4C4C00}, {0.0f, 0xFF4C0000}};
    for (const auto& k : glows) EXPECT_EQ(IconGlowColour(k.fHealth, 0.3f), k.colour) << k.fHealth;

    // The experience glow: half size 0.75 r at merit 0, r at merit 1, about the point halfway
    // to the top-right corner; hue 1.8 (from the least merit 0.015) to 108 degrees.
    const IconRect s = {0, 40, 0, 40};
    const float r = std::sqrt(200.0f);
    const IconRect m0 = MeritGlowRect(s, 0.0f), m1 = MeritGlowRect(s, 1.0f);
    EXPECT_FLOAT_EQ((m0.right - m0.left) / 2, 0.75f * r);
    EXPECT_FLOAT_EQ((m1.right - m1.left) / 2, r);
    EXPECT_FLOAT_EQ((m1.left + m1.right) / 2, 30.0f);
    EXPECT_FLOAT_EQ((m1.top + m1.bottom) / 2, 10.0f);
    float rgb[3];
    HsvToRgb(rgb, 1.8f, 0.8f, 0.8f);
    const auto argb = [](const float* c) {
        return 0xFF000000u | uint32_t(c[0] * 255.0f) << 16 | uint32_t(c[1] * 255.0f) << 8 | uint32_t(c[2] * 255.0f);
    };
    EXPECT_EQ(MeritGlowColour(0.0f), argb(rgb));
    HsvToRgb(rgb, 108.0f, 0.8f, 0.8f);
    EXPECT_EQ(MeritGlowColour(1.0f), argb(rgb));
}

TEST_F(IconDisplayTest, ResourceColoursComeOutOneBelowTheByte)
{
    const struct {
        int nResource;
        D3DCOLOR colour;
    } cases[] = {
        {2, 0xFFFFC300},   // 0x00C4FF: red 255 stays, green 0xC4 becomes 0xC3
        {3, 0xFF7F7F7F},   // 0x808080
        {7, 0xFF131313},   // 0x141414
        {8, 0xFF7F6699},   // fuel
        {0, 0xFF000000},
        {11, 0xFF7F6699},  // out of range: no index past the table
        {-1, 0xFF7F6699},
    };
    for (const auto& k : cases) EXPECT_EQ(ResourceColour(k.nResource), k.colour) << k.nResource;
}

TEST_F(IconDisplayTest, BarsFillFromTheBottomAndStepAlong)
{
    // Without a device nothing is drawn; the next bar's place still follows.
    const IconRect next = DrawIconBar({10, 12, 20, 40}, -3.0f, 0.5f, 0xFF00FF00, true);
    EXPECT_EQ(next.left, 7.0f);
    EXPECT_EQ(next.right, 9.0f);
    EXPECT_EQ(next.top, 20.0f);
    EXPECT_EQ(next.bottom, 40.0f);
}

// ---- Markers --------------------------------------------------------------------------------

TEST_F(IconDisplayTest, MarkerBandsSitLowerOnBuildingsAndPeople)
{
    const Vec3 lo(-10, 0, -20), hi(10, 100, 20);
    const struct {
        const char* pszWhat;
        uint32_t dwType;
        int nStyle;
        float a, b, x0;
    } cases[] = {
        {"vehicle", 0xA01, 0, 23.0f, 37.0f, -11.0f},
        {"building", 0x60102, 0, 11.5f, 18.5f, -11.0f},
        {"infantry", 0xCA01, 0, 23.0f * 0.9f, 37.0f * 0.9f, -8.8f},
        {"highlighted vehicle", 0xA01, 1, 25.0f, 39.0f, -10.0f},
    };
    for (const auto& k : cases) {
        const MarkerShape s = BuildMarkerShape(lo, hi, k.dwType, k.nStyle);
        EXPECT_EQ(s.nVertices, k.nStyle == 0 ? 12 : 9) << k.pszWhat;
        EXPECT_FLOAT_EQ(s.a, k.a) << k.pszWhat;
        EXPECT_FLOAT_EQ(s.b, k.b) << k.pszWhat;
        EXPECT_FLOAT_EQ(s.v[0].x, k.x0) << k.pszWhat;
    }
    // The highlight's triangle points forward: its tip at the front, in the middle.
    const MarkerShape t = BuildMarkerShape(lo, hi, 0xA01, 1);
    EXPECT_EQ(t.v[2].x, 0.0f);
    EXPECT_EQ(t.v[2].z, 20.0f);
    EXPECT_FLOAT_EQ(t.v[4].z, 24.0f);
}

TEST_F(IconDisplayTest, MarkerColoursFollowHealthAndFireMode)
{
    float hsv[3];
    const struct {
        float fHealth;
        float fHue;
    } bands[] = {{1.0f, 120.0f}, {0.5f, 60.0f}, {0.0f, 0.0f}};
    for (const auto& k : bands) {
        MarkerBaseColour(hsv, 0, k.fHealth, false, -1);
        EXPECT_FLOAT_EQ(hsv[0], k.fHue) << k.fHealth;
        EXPECT_FLOAT_EQ(hsv[1], 1.0f);
        EXPECT_FLOAT_EQ(hsv[2], 1.0f);
    }
    EXPECT_FLOAT_EQ(MarkerShimmer(1.0f), 0.05f);
    EXPECT_FLOAT_EQ(MarkerShimmer(0.0f), 0.35f);
    const float kFireHues[4] = {0.0f, 120.0f, 240.0f, 60.0f};
    for (int nMode = 0; nMode < 4; ++nMode) {
        MarkerBaseColour(hsv, 1, 0.8f, false, nMode);
        EXPECT_FLOAT_EQ(hsv[0], kFireHues[nMode]) << nMode;
        EXPECT_FLOAT_EQ(hsv[1], 1.0f) << nMode;
    }
    // The plain highlight is dim, brighter while the camera follows.
    MarkerBaseColour(hsv, 1, 0.8f, false, -1);
    const float fDim = hsv[2];
    MarkerBaseColour(hsv, 1, 0.8f, true, -1);
    EXPECT_GT(hsv[2], fDim * 2);
}

TEST_F(IconDisplayTest, OutlinesOfFarObjectsOnlyWithoutLineAntialiasing)
{
    const struct {
        bool bAntialias;
        int nStyle;
        float d;
        bool bStructure, bDrawn;
    } cases[] = {
        {false, 0, 450.0f, false, false}, {false, 0, 451.0f, false, true}, {false, 1, 451.0f, false, true},
        {false, 0, 1000.0f, true, false}, {false, 0, 1501.0f, true, true}, {true, 0, 10.0f, false, true},
        {true, 1, 10.0f, false, false},
    };
    for (const auto& k : cases)
        EXPECT_EQ(MarkerOutlineWanted(k.bAntialias, k.nStyle, k.d, k.bStructure), k.bDrawn)
            << k.bAntialias << " " << k.nStyle << " " << k.d << " " << k.bStructure;
}

TEST_F(IconDisplayTest, ATransportersRouteIsItsTripElseItsStandingRoute)
{
    const int kTransporterKind = kTransport;
    // A resource transporter of its own kind: the bench's kinds have none, so one is made.
    UnitSpec& spec = g_aUnitSpecs[0][kTransporterKind];
    spec.nTypeCode = 0x201;
    CGameObject* p = Birth(0, kTransporterKind);
    auto* t = dynamic_cast<CResourceTransporter*>(p);
    ASSERT_NE(t, nullptr);
    uint16_t s = 0, d = 0;
    TransporterRouteEnds(p, &s, &d);
    EXPECT_EQ(s, 0xFFFF);
    EXPECT_EQ(d, 0xFFFF);
    t->m_oiTransferFrom = 10;
    t->m_oiTransferTo = 11;
    t->m_bOnDedicatedPath = 1;
    TransporterRouteEnds(p, &s, &d);
    EXPECT_EQ(s, 10);
    EXPECT_EQ(d, 11);
    t->m_oiSource = 20;
    t->m_oiDestination = 21;
    TransporterRouteEnds(p, &s, &d);
    EXPECT_EQ(s, 20);
    EXPECT_EQ(d, 21);
    // Anything else has no route.
    TransporterRouteEnds(Birth(0, kTank), &s, &d);
    EXPECT_EQ(s, 0xFFFF);
}

TEST_F(IconDisplayTest, MarkersOfObjectsGoneSinceTheyWereDrawnAreSkipped)
{
    CGameObject* tank = Birth(0, kTank);
    MarkerRecord record = MarkerRecordOf(tank);
    g_MarkerRecords.push_back(record);
    // No device: nothing is drawn, and the records are emptied by the frame.
    DrawCollectedMarkers(nullptr);
    EXPECT_TRUE(g_MarkerRecords.empty());
    EXPECT_EQ(DrawSelectionMarkers(nullptr, &record, 0, 1.0f), 0);
    MarkerRecord gone;
    gone.pObject = nullptr;
    EXPECT_EQ(DrawSelectionMarkers(nullptr, &gone, 0, 1.0f), 0);
}

} // namespace

namespace {

using namespace uitest;

// The strip's start beside the command panel's unit information window, on the match screen.
class IconStripScreenTest : public InterfaceScreen {
protected:
    void TearDown() override
    {
        g_IconDisplay.m_Icons.clear();
        g_IconDisplay.m_bIconsEnabled = 0;
        g_IconDisplay.m_bReady = 0;
        g_nDisplayState = m_nDisplayState;
        g_bLangDefault = m_bLangDefault;
        g_bPlayingReplay = 0;
        viewport[Main_Viewport()].m_rcScreen = m_rcMain;
        InterfaceScreen::TearDown();
    }
    float FirstLeft()
    {
        g_IconDisplay.m_Icons.assign(1, CUnitIcon(m_oi, ICON_VALID, 1.0f));
        g_IconDisplay.ArrangeIcons();
        return g_IconDisplay.m_Icons[0].m_rcScreen.left;
    }
    int32_t m_nDisplayState = g_nDisplayState;
    int32_t m_bLangDefault = g_bLangDefault;
    RECT m_rcMain = viewport[Main_Viewport()].m_rcScreen;
    uint16_t m_oi = 0xFFFF;
};

TEST_F(IconStripScreenTest, TheStripStartsBesideTheInformationWindowOrAtTheEdge)
{
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(g_pUnitInfoWindow, nullptr);
    m_oi = Birth(0, kTank)->m_oi;
    viewport[Main_Viewport()].m_rcScreen = {0, 0, 640, 444};
    g_IconDisplay.m_nIconSize = 25;
    g_IconDisplay.m_nIconSpacing = 3;
    g_pUnitInfoWindow->Show();
    ASSERT_TRUE(g_pUnitInfoWindow->IsShown());
    g_nDisplayState = 0;
    g_bLangDefault = 1;
    EXPECT_EQ(FirstLeft(), 204.0f);
    g_bLangDefault = 0;
    EXPECT_EQ(FirstLeft(), 274.0f);
    // The view over the whole screen, or the information window hidden: the screen's edge.
    g_nDisplayState = 1;
    EXPECT_EQ(FirstLeft(), 7.0f);
    g_nDisplayState = 0;
    g_pUnitInfoWindow->Hide();
    EXPECT_EQ(FirstLeft(), 7.0f);
}

TEST_F(IconStripScreenTest, NoIconsDuringReplayPlayback)
{
    m_oi = Birth(0, kTank)->m_oi;
    g_OwnSelection.Add(m_oi);
    g_IconDisplay.m_bIconsEnabled = 1;
    g_IconDisplay.m_bReady = 1;
    g_bPlayingReplay = 1;
    UpdateUnitIcons();
    EXPECT_EQ(g_IconDisplay.m_bIconsEnabled, 0);
    EXPECT_FALSE(g_IconDisplay.m_Icons[0].m_bPlaced) << "nothing laid out, nothing to pick";
    EXPECT_EQ(g_IconDisplay.HitTest(210.0f, 430.0f), 0xFFFF);
}

} // namespace
