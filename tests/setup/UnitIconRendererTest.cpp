// The unit icon renderer: the fitting maths and the screen bounds on small cases, and, on the
// starter data, the icon pictures and production buttons every kind of a player gets from its
// own model as a match's level loads, with the fog and background given back.
#include "../scene/ScenePicture.h"
#include "StarterLevelTest.h"

#include "interface/IconDisplay.h"
#include "interface/UnitIconImages.h"
#include "landscape/LandscapeScene.h"
#include "match/ComponentData.h"
#include "match/InitialUnitsPanel.h"
#include "match/LevelLoad.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "match/GameMessage.h"
#include "match/ProductionOrders.h"
#include "setup/DesignMaths.h"
#include "setup/GameSettings.h"
#include "setup/DesignPictureQueue.h"
#include "setup/FavouriteDesigns.h"
#include "setup/SetupSeams.h"
#include "setup/UnitDesign.h"
#include "setup/UnitIconRenderer.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3DObject.h"
#include "Model.h"
#include "SpinningModel.h"
#include "DataLibrary.h"
#include "ReferencePicture.h"
#include "RenderStates.h"
#include "Texture.h"
#include "surface.h"
#include "win/ddlayer.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A viewport of 640 x 480 with a projection of the given diagonal and depth entries.
struct ViewFixture {
    ViewFixture(float p0, float p1, float p2)
    {
        saved = viewport[0];
        viewport[0].m_rcScreen = RECT{0, 0, 640, 480};
        viewport[0].m_mProjection = ZeroMatrix();
        viewport[0].m_mProjection._11 = p0;
        viewport[0].m_mProjection._22 = p1;
        viewport[0].m_mProjection._34 = p2;
    }
    ~ViewFixture()
    {
        viewport[0].m_rcScreen = saved.m_rcScreen;
        viewport[0].m_mProjection = saved.m_mProjection;
    }
    CViewport saved;
};

void SetBox(C3DObject& o, Vec3 lo, Vec3 hi)
{
    o.aBox[0] = lo;
    o.aBox[7] = hi;
}

TEST(UnitIconFitting, TheFitPositionOfABoxFacingTheCamera)
{
    ViewFixture view(1.0f, 1.3333334f, 1.0f);
    C3DObject o;
    o.SetRotation(0.0f, 0.0f, 0.0f);
    const RECT target = {232, 152, 408, 328};
    // A box from (-10, -5) to (10, 5), 8 deep: fx = 0.5, fy = 0.5; W = 10, H = 10;
    // xr = 320, yr = 240; qx = 88 / 320 = 0.275, qy = 88 / 240; the height test
    // 1.333 * 10 * 0.275 / 10 = 0.3667 is not above qy (0.3667, the same figure in single
    // precision), so the width decides: z = 10 / 0.275.
    SetBox(o, Vec3(-10.0f, -5.0f, -8.0f), Vec3(10.0f, 5.0f, 8.0f));
    Vec3 at;
    ASSERT_EQ(ComputeFitPosition(&at, &o, &target), &at);
    EXPECT_FLOAT_EQ(at.x, 0.0f);
    EXPECT_FLOAT_EQ(at.y, -5.0f);
    EXPECT_NEAR(at.z, 10.0f / 0.275f, 1e-3f);
    // A tall box: the height limits the size. W = 10, H = 40, fy = 0.5 again;
    // qx becomes qy * W / (1.333 H) = 0.36667 * 10 / 53.333.
    SetBox(o, Vec3(-10.0f, -20.0f, -8.0f), Vec3(10.0f, 20.0f, 8.0f));
    ASSERT_EQ(ComputeFitPosition(&at, &o, &target), &at);
    const float qx = (88.0f / 240.0f) * 1.0f * 10.0f / (1.3333334f * 40.0f);
    EXPECT_NEAR(at.z, 10.0f / qx, 1e-2f);
    EXPECT_FLOAT_EQ(at.y, -20.0f);
}

TEST(UnitIconFitting, BoxesAndViewsThatCannotBeFittedLeaveTheObjectWhereItIs)
{
    const RECT target = {232, 152, 408, 328};
    const struct {
        Vec3 lo, hi;
        float p0, p2;
        const char* pszWhat;
    } cases[] = {
        {Vec3(0, 0, 0), Vec3(0, 0, 0), 1.0f, 1.0f, "an empty box"},
        {Vec3(-1, 0, 0), Vec3(1, 0, 0), 1.0f, 1.0f, "no height"},
        {Vec3(0, -1, 0), Vec3(0, 1, 0), 1.0f, 1.0f, "no width"},
        {Vec3(-1, -1, -1), Vec3(1, 1, 1), 0.0f, 1.0f, "no projection"},
        {Vec3(-1, -1, -1), Vec3(1, 1, 1), 1.0f, 0.0f, "no depth into w"},
    };
    for (const auto& c : cases) {
        ViewFixture view(c.p0, 1.0f, c.p2);
        C3DObject o;
        SetBox(o, c.lo, c.hi);
        Vec3 at(7.0f, 8.0f, 9.0f);
        EXPECT_EQ(ComputeFitPosition(&at, &o, &target), nullptr) << c.pszWhat;
        EXPECT_EQ(at.z, 9.0f) << c.pszWhat;
    }
}

TEST(UnitIconFitting, ScreenBoundsJoinTheDirectChildrenOnly)
{
    C3DObject root;
    auto* child = new C3DObject;
    auto* grandchild = new C3DObject;
    root.Attach(child, 0);
    child->Attach(grandchild, 0);
    const RECT r0 = {100, 100, 200, 150}, r1 = {90, 120, 180, 170}, r2 = {0, 0, 400, 400};
    root.SetScreenRect(&r0, 0);
    child->SetScreenRect(&r1, 0);
    grandchild->SetScreenRect(&r2, 0);
    RECT r;
    ASSERT_EQ(GetObjectScreenBounds(&r, &root), &r);
    EXPECT_EQ(r.left, 90);
    EXPECT_EQ(r.top, 100);
    EXPECT_EQ(r.right, 200);
    EXPECT_EQ(r.bottom, 170);
}

// The starter data's level "lakeland" loaded for two players: the level load renders player
// 0's pictures.
class UnitIconRendererTest : public StarterLevelTest {
protected:
    UnitIconRendererTest() : StarterLevelTest("kvicons") {}
    void SetUp() override
    {
        StarterLevelTest::SetUp();
        g_IconDisplay.m_bIconsEnabled = 1;
    }
    void TearDown() override
    {
        FreeUnitIconCaches();
        g_IconDisplay.ReleaseTextures();
        g_IconDisplay.m_bIconsEnabled = 0;
        StarterLevelTest::TearDown();
    }
    static bool Load(int nModelSet, bool bDesigns = true)
    {
        StartGameMessage m = Message("lakeland", 2);
        if (!bDesigns) m.setup.m_Settings.m_nUnitFlags &= ~UNITFLAG_DESIGNER;
        for (int i = 0; i < 2; ++i) m.setup.m_aPlayers[i].m_nModels = nModelSet;
        const bool bLoaded = StarterLevelTest::Load(m);
        EXPECT_TRUE(bLoaded) << GetLevelLoadError();
        return bLoaded;
    }
};

// The pixels of a picture surface as 0x00RRGGBB.
kvtest::Picture PictureOf(CSurface* p)
{
    return p && p->m_lpSurface ? ScenePictureOf(p->m_lpSurface) : kvtest::Picture{};
}

// All of player 0's kinds side by side: each kind's 64 x 64 icon picture above its button.
kvtest::Picture SheetOfKinds(int nKinds)
{
    constexpr int kColumns = 8, kCellW = 100, kCellH = 116;
    kvtest::Picture sheet;
    sheet.width = kColumns * kCellW;
    sheet.height = ((nKinds + kColumns - 1) / kColumns) * kCellH;
    sheet.pixels.assign(size_t(sheet.width) * size_t(sheet.height), 0x404040u);
    const auto paste = [&](const kvtest::Picture& p, int x0, int y0) {
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                sheet.pixels[size_t((y0 + y) * sheet.width + x0 + x)] = p.pixels[size_t(y * p.width + x)];
    };
    for (int i = 0; i < nKinds; ++i) {
        const int x0 = (i % kColumns) * kCellW + 2, y0 = (i / kColumns) * kCellH + 2;
        paste(PictureOf(GetUnitIconPicture(i)), x0, y0);
        paste(PictureOf(GetUnitButtonImage(i)), x0, y0 + 66);
    }
    return sheet;
}

TEST_F(UnitIconRendererTest, EveryStarterKindGetsItsIconAndButtonFromItsOwnModel)
{
    ASSERT_TRUE(Load(1));
    const int nKinds = g_anUnitSpecCount[0];
    ASSERT_GT(nKinds, 0);
    ASSERT_EQ(UnitButtonImageCount(), nKinds);
    for (int i = 0; i < nKinds; ++i) {
        SCOPED_TRACE(i);
        CSurface* pButton = GetUnitButtonImage(i);
        CSurface* pPicture = GetUnitIconPicture(i);
        ASSERT_NE(pButton, nullptr);
        ASSERT_NE(pPicture, nullptr);
        EXPECT_EQ(PictureOf(pButton).width, 96);
        EXPECT_EQ(PictureOf(pButton).height, 48);
        EXPECT_EQ(PictureOf(pPicture).width, 64);
        EXPECT_NE(g_IconDisplay.GetKindTexture(g_aUnitSpecs[0][i].nIndex), nullptr);
    }
    // The match's own fog and background are back, and the render states say so.
    EXPECT_EQ(g_RenderStates.m_bFog, 1);
    EXPECT_NE(g_RenderStates.GetBackgroundColour(), 0u);
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(fs::path(pszRoot) / "setup" / "ref", "unit_icons_of_the_starter_kinds",
                                   SheetOfKinds(nKinds));
}

TEST_F(UnitIconRendererTest, AWeaponSetOutsideOneToFourKeepsTheModelsAtTheirStartingPose)
{
    ASSERT_TRUE(Load(1));
    const kvtest::Picture fitted = PictureOf(GetUnitButtonImage(0));
    // The same level rendered again with the fitting step left out: the first kind's button
    // differs (its model stands at 150 instead of filling the square).
    g_aPlayers[0].m_nModels = 7;
    RenderLevelUnitIcons();
    const kvtest::Picture unfitted = PictureOf(GetUnitButtonImage(0));
    ASSERT_EQ(unfitted.pixels.size(), fitted.pixels.size());
    EXPECT_NE(unfitted.pixels, fitted.pixels);
}

// The box of the picture's pixels, within (l, t)-(r, b), that differ from the colour found
// most there (the background: the template's, or black): {left, top, right, bottom}, right and
// bottom outside; all -1 when there are none.
std::array<int, 4> DrawnBox(const kvtest::Picture& p, int l, int t, int r, int b)
{
    std::map<uint32_t, int> counts;
    for (int y = t; y < b && y < p.height; ++y)
        for (int x = l; x < r && x < p.width; ++x) ++counts[p.pixels[size_t(y * p.width + x)] & 0xFFFFFFu];
    uint32_t background = 0;
    int nMost = 0;
    for (const auto& [colour, n] : counts)
        if (n > nMost) background = colour, nMost = n;
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int y = t; y < b && y < p.height; ++y)
        for (int x = l; x < r && x < p.width; ++x) {
            if ((p.pixels[size_t(y * p.width + x)] & 0xFFFFFFu) == background) continue;
            if (box[0] < 0) box = {x, y, x + 1, y + 1};
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
        }
    return box;
}

int FirstKindOfType(int nTypeCode)
{
    for (int i = 0; i < g_anUnitSpecCount[0]; ++i)
        if (g_aUnitSpecs[0][i].nTypeCode == nTypeCode) return i;
    return -1;
}

// The button's first picture slot, (2, 2) to (46, 46), and the 64 x 64 icon picture.
constexpr int kSlotLeft = 2, kSlotTop = 2, kSlotRight = 46, kSlotBottom = 46;

TEST_F(UnitIconRendererTest, TheWorkerStandsAtTheLeftEdgeAndAWideKindsIconIsStretchedWhileItsButtonIsNot)
{
    ASSERT_TRUE(Load(1));
    // The worker (0x80C201), narrow and tall, is drawn against the left edge of its square;
    // the same model under another type code is centred.
    const int nWorker = FirstKindOfType(0x80C201);
    ASSERT_GE(nWorker, 0);
    const std::array<int, 4> atEdge = DrawnBox(PictureOf(GetUnitButtonImage(nWorker)), kSlotLeft, kSlotTop, kSlotRight, kSlotBottom);
    g_aUnitSpecs[0][nWorker].nTypeCode = 0x80C202;
    RenderLevelUnitIcons();
    const std::array<int, 4> centred = DrawnBox(PictureOf(GetUnitButtonImage(nWorker)), kSlotLeft, kSlotTop, kSlotRight, kSlotBottom);
    g_aUnitSpecs[0][nWorker].nTypeCode = 0x80C201;
    ASSERT_GE(atEdge[0], 0);
    ASSERT_GE(centred[0], 0);
    EXPECT_LE(atEdge[0], kSlotLeft + 1) << "against the slot's left edge";
    EXPECT_GT(centred[0], atEdge[0] + 8) << "centred in the slot";
    // The same picture, moved (the square's averaging down to 44 may round its width by a
    // pixel at another offset).
    EXPECT_NEAR(centred[2] - centred[0], atEdge[2] - atEdge[0], 1);

    // A ship is wider than high: its icon picture is the capture stretched to the square (drawn
    // from edge to edge both ways), its button keeps the proportions (as wide as the slot and
    // less high).
    const int nShip = FirstKindOfType(0x80A01);
    ASSERT_GE(nShip, 0);
    const kvtest::Picture icon = PictureOf(GetUnitIconPicture(nShip));
    ASSERT_EQ(icon.width, 64);
    const std::array<int, 4> stretched = DrawnBox(icon, 0, 0, 64, 64);
    EXPECT_LE(stretched[1], 1);
    EXPECT_GE(stretched[3], 63);
    EXPECT_LE(stretched[0], 1);
    EXPECT_GE(stretched[2], 63);
    const std::array<int, 4> kept = DrawnBox(PictureOf(GetUnitButtonImage(nShip)), kSlotLeft, kSlotTop, kSlotRight, kSlotBottom);
    ASSERT_GE(kept[0], 0);
    EXPECT_GE(kept[2] - kept[0], 42);
    EXPECT_LT(kept[3] - kept[1], 34) << "its height in proportion";
}

// The pixels of a rectangle of a picture.
std::vector<uint32_t> Crop(const kvtest::Picture& p, int l, int t, int r, int b)
{
    std::vector<uint32_t> out;
    for (int y = t; y < b && y < p.height; ++y)
        for (int x = l; x < r && x < p.width; ++x) out.push_back(p.pixels[size_t(y * p.width + x)]);
    return out;
}

TEST_F(UnitIconRendererTest, AMineCarriesTheResourceTrucksMiniIconInItsCorner)
{
    ASSERT_TRUE(Load(1));
    // A mine (0x20101) has the mini icon of the first kind of type 0x201 (the resource
    // truck) in the lower right quarter of its picture; without such a kind it has none.
    const int nMine = FirstKindOfType(0x20101);
    const int nTruck = FirstKindOfType(0x201);
    ASSERT_GE(nMine, 0);
    ASSERT_GE(nTruck, 0);
    RenderLevelUnitIcons();
    const kvtest::Picture with = PictureOf(GetUnitButtonImage(nMine));
    g_aUnitSpecs[0][nTruck].nTypeCode = 0x2F1;
    RenderLevelUnitIcons();
    g_aUnitSpecs[0][nTruck].nTypeCode = 0x201;
    const kvtest::Picture without = PictureOf(GetUnitButtonImage(nMine));
    constexpr int kMid = (kSlotLeft + kSlotRight) / 2;
    EXPECT_NE(Crop(with, kMid, kMid, kSlotRight, kSlotBottom), Crop(without, kMid, kMid, kSlotRight, kSlotBottom));
    EXPECT_EQ(Crop(with, kSlotLeft, kSlotTop, kMid, kMid), Crop(without, kSlotLeft, kSlotTop, kMid, kMid));
}

TEST_F(UnitIconRendererTest, AKindOfCategoryTenGetsNoPicturesAndTheNextKindsKeepTheirs)
{
    ASSERT_TRUE(Load(1));
    const int k = 10;
    ASSERT_LT(k + 1, g_anUnitSpecCount[0]);
    // Drawn again as they are, then with the kind made one of category 10.
    RenderLevelUnitIcons();
    const kvtest::Picture next = PictureOf(GetUnitButtonImage(k + 1));
    const kvtest::Picture own = PictureOf(GetUnitButtonImage(k));
    const int32_t nCategory = g_aUnitSpecs[0][k].nCategory;
    g_aUnitSpecs[0][k].nCategory = 10;
    RenderLevelUnitIcons();
    g_aUnitSpecs[0][k].nCategory = nCategory;
    // The kind keeps the stand-in it had before any rendering (or none), never a rendered picture.
    const kvtest::Picture skipped = PictureOf(GetUnitButtonImage(k));
    EXPECT_TRUE(skipped.pixels.empty() || skipped.pixels != own.pixels);
    EXPECT_EQ(PictureOf(GetUnitButtonImage(k + 1)).pixels, next.pixels) << "the next kind keeps its place";
}

// A land design of player 0 on the starter tables: the first chassis with its first slot's
// first weapon, figures worked out as the designer does.
DesignSheet RaiderSheet()
{
    DesignSheet sheet;
    DesignGroups groups;
    sheet.nPlayer = 0;
    sheet.nCategory = kDesignLand;
    sheet.nKind = kDesignedUnitKind;
    EXPECT_TRUE(SelectDesignChassis(&sheet, &groups, 0));
    int nFirst = -1, nLast = -1;
    EXPECT_TRUE(GetDesignWeaponRange(groups.anSlotKinds[0], sheet.nTypeCode, &nFirst, &nLast));
    EXPECT_TRUE(SelectDesignWeapon(&sheet, &groups, 0, nFirst));
    AssignDesignMountNames(&sheet, groups);
    // The starter chassis and weapons name no type code of their own yet: the design takes
    // the one a saved land design with a gun would.
    if (sheet.nTypeCode == 0) sheet.nTypeCode = kArtilleryTypeCode;
    std::snprintf(sheet.szName, sizeof sheet.szName, "%s", "Raider");
    RecalcDesignSheet(&sheet);
    return sheet;
}

std::vector<uint8_t> AddDesignMessage(const DesignSheet& sheet)
{
    std::vector<uint8_t> b(12 + kDesignSheetBytes, 0);
    reinterpret_cast<CGameMessage*>(b.data())->Init(CMD_ADD_DESIGN, int32_t(b.size()));
    WriteDesignSheet(sheet, b.data() + 12);
    return b;
}

std::unique_ptr<CSurface> Filled(int w, int h, COLORREF colour)
{
    auto p = std::make_unique<CSurface>();
    EXPECT_TRUE(p->Create(w, h));
    p->Fill(colour);
    return p;
}

TEST_F(UnitIconRendererTest, ASentDesignsPicturesGoToTheKindTheCommandAddsAndARefusedOnesAreDropped)
{
    ASSERT_TRUE(Load(1));
    const DesignSheet sheet = RaiderSheet();
    DesignSheet forged = sheet;
    forged.nCost -= 100;   // cheaper than its parts: the handler refuses it
    // Two designs sent in this order: the forged one first.
    SetDesignerPictures(Filled(64, 64, RGB(255, 0, 0)), Filled(96, 48, RGB(255, 0, 0)));
    HandDesignToIconQueue(forged, -1, true);
    SetDesignerPictures(Filled(64, 64, RGB(0, 0, 255)), Filled(96, 48, RGB(0, 0, 255)));
    HandDesignToIconQueue(sheet, -1, true);
    ASSERT_EQ(QueuedDesignPictureCount(), 2);
    const int nBefore = g_anUnitSpecCount[0];
    const std::vector<uint8_t> bad = AddDesignMessage(forged), good = AddDesignMessage(sheet);
    OnCommandAddDesign(reinterpret_cast<const CGameMessage*>(bad.data()));
    EXPECT_EQ(g_anUnitSpecCount[0], nBefore) << "refused";
    EXPECT_EQ(QueuedDesignPictureCount(), 1) << "the refused design's pictures are dropped";
    OnCommandAddDesign(reinterpret_cast<const CGameMessage*>(good.data()));
    ASSERT_EQ(g_anUnitSpecCount[0], nBefore + 1);
    EXPECT_EQ(QueuedDesignPictureCount(), 0);
    const kvtest::Picture button = PictureOf(GetUnitButtonImage(nBefore));
    ASSERT_EQ(button.width, 96);
    EXPECT_EQ(button.pixels[0], 0x0000FFu) << "the second design's button, on the kind really added";
    EXPECT_NE(g_IconDisplay.GetKindTexture(nBefore), nullptr);
    // Nothing is waiting any more: a kind added without pictures of this machine gets none.
    OnCommandAddDesign(reinterpret_cast<const CGameMessage*>(good.data()));
    EXPECT_EQ(g_anUnitSpecCount[0], nBefore + 2);
    EXPECT_EQ(GetUnitButtonImage(nBefore + 1), nullptr);
}

// A repair truck built from parts, as a match may carry one in command 16 (no chassis or
// weapon the designer offers makes one): the truck chassis "APC 2" with the service crane in
// its first slot ("t1") and the crane's arm in its second ("m1"), or with nothing fitted.
DesignSheet RepairTruckSheet(bool bFitted)
{
    constexpr int kTruckChassis = 4;
    DesignSheet sheet;
    DesignGroups groups;
    sheet.nPlayer = 0;
    sheet.nCategory = kDesignLand;
    sheet.nKind = kDesignedUnitKind;
    EXPECT_TRUE(SelectDesignChassis(&sheet, &groups, kTruckChassis));
    sheet.nTypeCode = 0x203;
    sheet.nWeaponCount = 0;
    if (bFitted) {
        const struct {
            int nWeapon;
            const char* pszMount;
        } aParts[] = {{kWeaponRepairTurret, "t1"}, {kWeaponRepairMuzzle, "m1"}};
        for (const auto& part : aParts) {
            DesignWeaponEntry& w = sheet.aWeapons[sheet.nWeaponCount++];
            w.nWeapon = part.nWeapon;
            std::snprintf(w.szMount, sizeof w.szMount, "%s", part.pszMount);
        }
    }
    std::snprintf(sheet.szName, sizeof sheet.szName, "%s", bFitted ? "Mender" : "Bare truck");
    RecalcDesignSheet(&sheet);
    return sheet;
}

TEST_F(UnitIconRendererTest, ARepairTruckFromPartsHangsTheArmUnderTheCraneAndIsDrawnWithBoth)
{
    ASSERT_TRUE(Load(1));
    const int nFitted = g_anUnitSpecCount[0];
    for (bool bFitted : {true, false}) {
        const std::vector<uint8_t> m = AddDesignMessage(RepairTruckSheet(bFitted));
        OnCommandAddDesign(reinterpret_cast<const CGameMessage*>(m.data()));
    }
    ASSERT_EQ(g_anUnitSpecCount[0], nFitted + 2) << "both sheets add up to their parts";
    const UnitSpec& fitted = g_aUnitSpecs[0][nFitted];
    ASSERT_EQ(fitted.nDesignKind, kDesignedUnitKind);
    C3DModel* pCraneModel = g_aWeapons[0][kWeaponRepairTurret].pModel;
    C3DModel* pArmModel = g_aWeapons[0][kWeaponRepairMuzzle].pModel;
    ASSERT_NE(pCraneModel, nullptr);
    ASSERT_NE(pArmModel, nullptr);

    // The kind's tree: the crane at the chassis's "t1", the arm at the crane's own "m1", a
    // child of the crane and not of the chassis (so the capture, which joins the chassis's
    // direct children only, leaves out what of the arm lies outside them).
    CSpinningModel* pTree = BuildInitialKindModel(0, fitted);
    ASSERT_NE(pTree, nullptr);
    C3DObject* pCrane = pTree->pFirstChild;
    ASSERT_NE(pCrane, nullptr);
    EXPECT_EQ(pCrane->pNext, nullptr) << "one part on the chassis";
    EXPECT_EQ(pCrane->pModel, pCraneModel);
    Vec3 vT1, vM1;
    ASSERT_TRUE(pTree->pModel->FindPoint("t1", &vT1));
    ASSERT_TRUE(pCraneModel->FindPoint("m1", &vM1));
    EXPECT_EQ(pCrane->vPos.x, vT1.x);
    EXPECT_EQ(pCrane->vPos.y, vT1.y);
    EXPECT_EQ(pCrane->vPos.z, vT1.z);
    C3DObject* pArm = pCrane->pFirstChild;
    ASSERT_NE(pArm, nullptr);
    EXPECT_EQ(pArm->pModel, pArmModel);
    EXPECT_EQ(pArm->vPos.x, vM1.x);
    EXPECT_EQ(pArm->vPos.y, vM1.y);
    EXPECT_EQ(pArm->vPos.z, vM1.z);
    delete pTree;

    // Drawn as a level load draws the kinds its player has: the crane and its arm are in the
    // pictures (the bare truck's differ), and the kind has its icon texture.
    RenderLevelUnitIcons();
    const kvtest::Picture withParts = PictureOf(GetUnitButtonImage(nFitted));
    const kvtest::Picture bare = PictureOf(GetUnitButtonImage(nFitted + 1));
    ASSERT_EQ(withParts.width, 96);
    ASSERT_EQ(bare.width, 96);
    EXPECT_NE(Crop(withParts, kSlotLeft, kSlotTop, kSlotRight, kSlotBottom), Crop(bare, kSlotLeft, kSlotTop, kSlotRight, kSlotBottom));
    EXPECT_NE(g_IconDisplay.GetKindTexture(nFitted), nullptr);
}

TEST_F(UnitIconRendererTest, EachStarterFavouriteIsDrawnAndItsPicturesGoWithItsSheet)
{
    // The starter favourites, Hawk and Raider, and a damaged file beside them (skipped).
    std::string strHost;
    ASSERT_TRUE(PlatformMapPath(GetDesignFilePath("Broken", true).c_str(), &strHost));
    std::ofstream(strHost, std::ios::binary) << "short";
    ASSERT_TRUE(Load(1));
    ASSERT_EQ(g_nFavouriteDesigns, 2);
    ASSERT_EQ(g_nFavouriteIconSurfaces, 2);
    ASSERT_EQ(g_nFavouriteButtonBitmaps, 2);
    // Both pictures of each favourite, side by side: icon above button.
    kvtest::Picture sheet;
    sheet.width = 2 * 100;
    sheet.height = 64 + 48 + 4;
    sheet.pixels.assign(size_t(sheet.width * sheet.height), 0x404040u);
    for (int j = 0; j < 2; ++j) {
        CSurface icon, button;
        icon.m_lpSurface = g_aFavouriteIconSurfaces[j].m_lpSurface;
        button.m_lpSurface = g_aFavouriteButtonBitmaps[j].m_lpSurface;
        const kvtest::Picture i = PictureOf(&icon), b = PictureOf(&button);
        ASSERT_EQ(i.width, 64) << j;
        ASSERT_EQ(b.width, 96) << j;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) sheet.pixels[size_t(y * sheet.width + j * 100 + x)] = i.pixels[size_t(y * 64 + x)];
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x)
                sheet.pixels[size_t((66 + y) * sheet.width + j * 100 + x)] = b.pixels[size_t(y * 96 + x)];
    }
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(fs::path(pszRoot) / "setup" / "ref", "starter_favourites_icons_and_buttons", sheet);
    // Sent as the feed sends it, a favourite's pictures leave the arrays for the queue.
    DesignSheet raider;
    UnitDesignToDesignSheet(&raider, &g_pFavouriteDesigns[1]);
    HandDesignToIconQueue(raider, 1, true);
    EXPECT_EQ(g_aFavouriteIconSurfaces[1].m_lpSurface, nullptr);
    EXPECT_EQ(g_aFavouriteButtonBitmaps[1].m_lpSurface, nullptr);
    EXPECT_NE(g_aFavouriteButtonBitmaps[0].m_lpSurface, nullptr);
    EXPECT_EQ(QueuedDesignPictureCount(), 1);
}

TEST_F(UnitIconRendererTest, WithoutDesignsNoFavouriteIsDrawn)
{
    ASSERT_TRUE(Load(1, false));
    EXPECT_EQ(g_nFavouriteDesigns, 0);
    EXPECT_EQ(g_nFavouriteButtonBitmaps, 0);
    EXPECT_EQ(g_nFavouriteIconSurfaces, 0);
}

} // namespace
