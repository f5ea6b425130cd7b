// The designer's part pages on a small fixture of player 7's tables: the chassis range of each
// tab and the first chassis of a new design, the scroll bars stepping through parts, the
// mount points the fitted weapons take on the chassis model, empty slots, a submarine's
// torpedo-only slots, slots that offer nothing, and the tilt and turn of the rebuilt model.
#include "GuiTestSupport.h"

#include "gui/InterfaceWindow.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "setup/DesignMaths.h"
#include "setup/DesignPages.h"
#include "setup/UnitDesign.h"

#include "Camera.h"
#include "Model.h"
#include "Render.h"
#include "SpinningModel.h"
#include "Viewport.h"

#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using guitest::GuiTest;
using guitest::TestMatchScreen;

// Index of the table rows the fixture fills and clears. The sheet's nPlayer is set to the same
// value, so the pages find these records.
constexpr int P = 7;

// The point starts zeroed, and snprintf cuts a name that is too long and still ends it with a
// terminator.
CNamedPoint NamedPoint(const char* pszName, const Vec3& v)
{
    CNamedPoint p = {};
    std::snprintf(p.m_szName, sizeof p.m_szName, "%s", pszName);
    p.m_vPosition = v;
    return p;
}

// A one-triangle model with the given named points.
C3DModel* SmallModel(std::vector<CNamedPoint> points)
{
    // The model is assembled as data, written to bytes and read back through C3DModel::Load, so
    // the tests work with a model that went through the real loader.
    C3DModelData root;
    root.SetName("part");
    root.m_MaterialDescs.push_back(CMaterialDesc());
    root.m_Vertices = {{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 0}, {0, 1, 0, 0, 0, -1, 0, 0}};
    root.m_Faces = {{{0, 1, 2}, Vec3(0, 0, -1), 0}};
    // A model without points gets no points flag at all. The points are moved out, so the
    // parameter must not be read after this line.
    if (!points.empty()) root.AddFlags(MODELF_POINTS)->m_Points = std::move(points);
    const std::vector<uint8_t> bytes = root.Write();
    CMemoryModelSource src(bytes.data(), bytes.size());
    // The caller owns the model; the fixture keeps it in m_Models and deletes it in TearDown.
    C3DModel* m = new C3DModel();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return the model.
    EXPECT_EQ(1, m->Load(&src)) << m->GetReadError();
    return m;
}

// The designer as far as its pages see it: a right panel with the model preview.
class TestDesigner : public InterfaceToolWindow, public CDesignPageOwner {
public:
    // The panel is created before the preview. Both must exist before a page opens, since the
    // tests hand the preview to each page's constructor.
    TestDesigner()
    {
        CreateRightPanel(7300, -1);
        CreateModelPreview(true);
    }
    CDDDialog* GetPageParent() override { return this; }
    int32_t GetDesignKindCode() const override { return nKindCode; }
    DesignGroups* GetDesignGroups() override { return &groups; }
    // Like the setters below, this only records what a page reported, so a test can check it after
    // opening a page or choosing a part.
    void SetCurrentGroupOther(bool bOther) override { bGroupOther = bOther; }
    int GetOpenWeaponSlot() const override { return nOpenSlot; }
    // A null name is recorded as visible text, because assigning a null pointer to a std::string
    // is undefined.
    void SetPartName(const char* pszName) override { strPartName = pszName ? pszName : "(null)"; }
    void SyncControls() override { ++nSyncs; }
    void SetPageControls(bool bChassis, bool bBase) override
    {
        bChassisControls = bChassis;
        bBaseControls = bBase;
        ++nPageControls;
    }

    // Tests set this and nOpenSlot before they open a page, which asks for them through the
    // overrides above.
    int32_t nKindCode = kDesignKindLand;
    DesignGroups groups;
    bool bGroupOther = false;
    int nOpenSlot = -1;
    std::string strPartName;
    int nSyncs = 0;
    int nPageControls = 0;
    bool bChassisControls = false, bBaseControls = false;
};

class DesignPagesTest : public GuiTest {
protected:
    // The tables must be filled before any page opens, since a page picks a part and builds the
    // model in its constructor. Rendering and the viewport come first, then the screen, the
    // records and last the designer.
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_EQ(1, InitRender());
        ASSERT_TRUE(viewport[1].Create(0, 0, 160, 93));
        viewport[1].SetCamera(&g_Cameras[1]);
        m_pScreen = new TestMatchScreen;
        g_pMasterInterface = m_pScreen;
        g_GameRules.Reset();
        ClearArmyData();
        // The chassis model: a gun point and two turret points; weapons are models of their own.
        m_Models.push_back(SmallModel({NamedPoint("t1", Vec3(1, 2, 3)), NamedPoint("t2", Vec3(4, 5, 6)), NamedPoint("m1", Vec3(7, 8, 9))}));
        m_Models.push_back(SmallModel({}));
        for (int i = 0; i < kChassisRecords; ++i) {
            ChassisRecord& c = g_aChassis[P][i];
            c.nIndex = i;
            // Neighbouring chassis get different names, so a step of one shows in the part name.
            c.pszName = kChassisNames[i % 4];
            c.pModel = m_Models[0];
            c.nA = 40;
            c.nTopSpeed = 30;
            c.nKind = 2;
            c.nAttachments = 3;
            // Turret, gun, turret: the turrets count among themselves, the gun on its own.
            c.anAttachValue32[0] = 0;
            c.anAttachValue32[1] = 1;
            c.anAttachValue32[2] = 0;
        }
        for (int i = 0; i < kWeaponRecords; ++i) {
            g_aWeapons[P][i].nIndex = i;
            // Records from kEmptyWeapon on have neither name nor model and stand for an empty
            // slot.
            g_aWeapons[P][i].pszName = i < kEmptyWeapon ? "Cannon" : nullptr;
            g_aWeapons[P][i].pModel = i < kEmptyWeapon ? m_Models[1] : nullptr;
        }
        m_pDesigner = new TestDesigner;
        // The screen owns the designer from here on, so TearDown deletes only the screen.
        m_pScreen->AddChild(m_pDesigner);
        m_pDesigner->Show();
        m_Sheet.nPlayer = P;
        m_Sheet.nCategory = kDesignLand;
        m_Sheet.nKind = kDesignedUnitKind;
        // With no chassis chosen, the first chassis page has to pick one itself.
        m_Sheet.nChassis = kNoChassis;
    }
    void TearDown() override
    {
        // The screen goes first, because the preview's objects still use the models deleted below.
        // The records are reset before those models go, so that no table keeps a pointer to a
        // deleted one.
        delete m_pScreen;   // the designer, its preview and its pages with it
        g_pMasterInterface = nullptr;
        for (CViewport& v : viewport) v.m_pRoot = nullptr;
        for (ChassisRecord& c : g_aChassis[P]) c = ChassisRecord();
        for (WeaponRecord& w : g_aWeapons[P]) w = WeaponRecord();
        for (C3DModel* m : m_Models) delete m;
        ClearArmyData();
        g_GameRules.Reset();
        DoneRender();
        for (CSplineCamera& c : g_Cameras) c.DestroyAttached();
        GuiTest::TearDown();
    }
    CModelPreviewWnd* Preview() const { return m_pDesigner->GetModelPreview(); }
    // The rebuilt model's weapons, in the order they were attached.
    std::vector<C3DObject*> Weapons() const
    {
        // Fitted weapons are direct children of the chassis object, linked through pNext. Without
        // a model the list is empty.
        std::vector<C3DObject*> v;
        if (C3DObject* m = Preview()->GetModel())
            for (C3DObject* c = m->pFirstChild; c; c = c->pNext) v.push_back(c);
        return v;
    }
    CChassisPage* OpenChassisPage()
    {
        // The page is not deleted by the test: as the designer's child it goes with the screen.
        // Several pages can therefore exist side by side in one test.
        auto* page = new CChassisPage(m_pDesigner, &m_Sheet, Preview());
        EXPECT_EQ(page->GetParent(), m_pDesigner) << "the page is the designer's child from the start";
        return page;
    }
    CWeaponPage* OpenWeaponPage(int nSlot)
    {
        // Set before the page is made, because its constructor already builds the model, and the
        // tilt depends on the slot that is open.
        m_pDesigner->nOpenSlot = nSlot;
        auto* page = new CWeaponPage(nSlot, m_pDesigner, &m_Sheet, Preview());
        EXPECT_EQ(page->GetParent(), m_pDesigner);
        return page;
    }

    static constexpr const char* kChassisNames[4] = {"Scout Car", "Light Tank", "Heavy Tank", "Halftrack"};
    TestMatchScreen* m_pScreen = nullptr;
    TestDesigner* m_pDesigner = nullptr;
    DesignSheet m_Sheet;
    std::vector<C3DModel*> m_Models;
};

TEST_F(DesignPagesTest, ANewDesignStartsFromTheFirstChassisOfItsTabWithTheBarAtItsLeftEnd)
{
    struct Case {
        int32_t nKindCode;
        int nFirst, nLast;
        bool bBase;
    };
    // The tabs divide the chassis table without gaps: each range starts one after the last index
    // of the one before it.
    const Case cases[] = {{kDesignKindLand, 0, 15, false},
                          {kDesignKindAir, 16, 27, false},
                          {kDesignKindSea, 28, 37, false},
                          {kDesignKindBase, 38, 41, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nKindCode);
        m_pDesigner->nKindCode = c.nKindCode;
        // Cleared in each round, or the sheet would still hold the chassis of the tab before.
        m_Sheet.nChassis = kNoChassis;
        CChassisPage* page = OpenChassisPage();
        EXPECT_EQ(page->GetFirstChassis(), c.nFirst);
        EXPECT_EQ(page->GetLastChassis(), c.nLast);
        EXPECT_EQ(m_Sheet.nChassis, c.nFirst);
        ASSERT_NE(page->GetScrollBar(), nullptr);
        EXPECT_EQ(page->GetScrollBar()->GetMin(), c.nFirst);
        EXPECT_EQ(page->GetScrollBar()->GetMax(), c.nLast);
        EXPECT_EQ(page->GetScrollBar()->GetPos(), c.nFirst);
        // The base tab starts at 38, and 38 % 4 = 2, so its first name is "Heavy Tank".
        EXPECT_EQ(m_pDesigner->strPartName, kChassisNames[c.nFirst % 4]);
        EXPECT_TRUE(m_pDesigner->bChassisControls);
        EXPECT_EQ(m_pDesigner->bBaseControls, c.bBase);
        EXPECT_NE(Preview()->GetModel(), nullptr);
        // The bar lies under the preview, as wide as it, 8 pixels high.
        const RECT bar = page->GetScrollBar()->GetScreenRect(), pr = Preview()->GetScreenRect();
        EXPECT_EQ(bar.left, pr.left);
        EXPECT_EQ(bar.right, pr.right);
        EXPECT_EQ(bar.top, pr.bottom);
        EXPECT_EQ(bar.bottom, pr.bottom + 8);
    }
}

TEST_F(DesignPagesTest, AnOpenedDesignKeepsItsChassisAndTheBarStepsThroughTheTab)
{
    OpenChassisPage();
    // Index 5 lies in the land range 0 to 15, so the second page must keep it and not go back to
    // 0.
    m_Sheet.nChassis = 5;
    CChassisPage* page = OpenChassisPage();
    EXPECT_EQ(page->GetScrollBar()->GetPos(), 5);
    EXPECT_EQ(m_Sheet.nChassis, 5);
    // Taken after the page has opened, so that only the syncs of the arrow step are counted.
    const int nSyncs = m_pDesigner->nSyncs;
    // The bar's right arrow steps one chassis on and tells the page.
    page->GetScrollBar()->LineRight();
    EXPECT_EQ(page->GetScrollBar()->GetPos(), 6);
    EXPECT_EQ(m_Sheet.nChassis, 6);
    EXPECT_EQ(m_pDesigner->strPartName, kChassisNames[6 % 4]);
    EXPECT_EQ(m_pDesigner->nSyncs, nSyncs + 1);
    // A chassis of another tab is not this page's to choose.
    page->SelectChassis(16);
    EXPECT_EQ(m_Sheet.nChassis, 6);
}

TEST_F(DesignPagesTest, TurretsTakeT1AndT2AndTheGunM1WhateverLiesBetweenThem)
{
    OpenChassisPage();
    // Slot 0 gets weapon 10, slot 1 gun 2 and slot 2 weapon 12. Guns are 0 to 5 and turret weapons
    // start at 6, so each choice suits its slot's kind.
    for (int slot = 0; slot < 3; ++slot) OpenWeaponPage(slot)->SelectWeapon(slot == 1 ? 2 : 10 + slot);
    EXPECT_STREQ(m_Sheet.aWeapons[0].szMount, "t1");
    EXPECT_STREQ(m_Sheet.aWeapons[1].szMount, "m1");
    // The mount number counts slots of the same kind, not all slots: the third slot is the second
    // turret, hence "t2".
    EXPECT_STREQ(m_Sheet.aWeapons[2].szMount, "t2");
    const std::vector<C3DObject*> w = Weapons();
    ASSERT_EQ(w.size(), 3u);
    // Weapons are attached in slot order, so the gun's point stands between the two turret points,
    // although the model lists m1 last.
    const Vec3 want[3] = {Vec3(1, 2, 3), Vec3(7, 8, 9), Vec3(4, 5, 6)};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(w[i]->vPos.x, want[i].x);
        EXPECT_FLOAT_EQ(w[i]->vPos.y, want[i].y);
        EXPECT_FLOAT_EQ(w[i]->vPos.z, want[i].z);
    }
}

TEST_F(DesignPagesTest, AnEmptySlotGetsNeitherModelNorMountName)
{
    OpenChassisPage();
    OpenWeaponPage(0);   // fits the first turret weapon at once
    EXPECT_EQ(m_Sheet.aWeapons[0].nWeapon, 6);
    // Slot 1's page is never opened, so nothing was fitted there.
    EXPECT_EQ(m_Sheet.aWeapons[1].nWeapon, kEmptyWeapon);
    OpenWeaponPage(2)->SelectWeapon(20);
    EXPECT_STREQ(m_Sheet.aWeapons[0].szMount, "t1");
    EXPECT_STREQ(m_Sheet.aWeapons[1].szMount, "");
    EXPECT_STREQ(m_Sheet.aWeapons[2].szMount, "t2");
    // Three slots, but the empty one adds no child to the chassis object.
    EXPECT_EQ(Weapons().size(), 2u);
}

TEST_F(DesignPagesTest, ASubmarineOffersTorpedoesOnlyInEverySlot)
{
    m_pDesigner->nKindCode = kDesignKindSea;
    m_Sheet.nCategory = kDesignSea;
    OpenChassisPage();
    // Must be set before the weapon pages open. The chassis record still says turret, gun, turret,
    // yet this type code turns all three slots into kind 4.
    m_Sheet.nTypeCode = kSubTypeCode;
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(slot);
        // Reset in each round, so a true afterwards can only come from the page just opened.
        m_pDesigner->bGroupOther = false;
        CWeaponPage* page = OpenWeaponPage(slot);
        EXPECT_EQ(page->GetSlotKind(), 4);
        // First and last are the same weapon, so the slot has a single choice and it is fitted at
        // once.
        EXPECT_EQ(page->GetFirstWeapon(), 46);
        EXPECT_EQ(page->GetLastWeapon(), 46);
        EXPECT_EQ(m_Sheet.aWeapons[slot].nWeapon, 46);
        EXPECT_TRUE(m_pDesigner->bGroupOther) << "torpedoes are of the other group";
        EXPECT_FALSE(m_pDesigner->bChassisControls);
    }
}

TEST_F(DesignPagesTest, SlotKindsWithoutWeaponsAndSlotsPastTheChassisOfferNothing)
{
    // Slots of kinds 2, 5 and 3, and a fifth slot the chassis does not have.
    ChassisRecord& c = g_aChassis[P][1];
    // Four attachments make slot 3 the last one, so slot 4 lies past the chassis. Slot 1 keeps the
    // gun kind from SetUp.
    c.nAttachments = 4;
    c.anAttachValue32[0] = 2;
    c.anAttachValue32[2] = 5;
    c.anAttachValue32[3] = 3;
    // The page opens on chassis 0, so the changed record has to be chosen explicitly.
    OpenChassisPage()->SelectChassis(1);
    for (int slot : {0, 2, 3, 4}) {
        SCOPED_TRACE(slot);
        CWeaponPage* page = OpenWeaponPage(slot);
        EXPECT_FALSE(page->OffersWeapons());
        EXPECT_EQ(page->GetScrollBar(), nullptr);
        // Weapon 6 exists and fits a turret, but a page that offers nothing must leave the slot
        // empty even when asked directly.
        page->SelectWeapon(6);
        EXPECT_EQ(m_Sheet.aWeapons[slot].nWeapon, kEmptyWeapon);
    }
    // The gun slot of the same chassis still offers the guns.
    CWeaponPage* gun = OpenWeaponPage(1);
    EXPECT_EQ(gun->GetFirstWeapon(), 0);
    EXPECT_EQ(gun->GetLastWeapon(), 5);
    EXPECT_FALSE(m_pDesigner->bGroupOther);
}

TEST_F(DesignPagesTest, TheRebuiltModelGoesOnTurningAndABombSlotTiltsItTheOtherWay)
{
    // Changed before the chassis page opens, so the page reads the new kind from the start.
    g_aChassis[P][0].anAttachValue32[2] = 4;   // a bomb bay
    OpenChassisPage();
    auto* model = dynamic_cast<CSpinningModel*>(Preview()->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->IsStopped());
    // 0.2617994 is pi / 12, a lean of 15 degrees.
    EXPECT_NEAR(model->eRot.x, 0.2617994f, 1e-6f);
    // A turn set by hand, so the check after the rebuild can tell a carried-over angle from a
    // fresh start.
    model->eRot.y = 1.25f;
    OpenWeaponPage(0);
    // Opening a page replaces the preview's model, so the pointer must be fetched again; the old
    // one may no longer be used.
    model = dynamic_cast<CSpinningModel*>(Preview()->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_NEAR(model->eRot.y, 1.25f, 1e-5f) << "the new model stands where the old one stood";
    EXPECT_NEAR(model->eRot.x, 0.2617994f, 1e-6f);
    CWeaponPage* bombs = OpenWeaponPage(2);
    // 38 is the first weapon for a bomb slot, fitted as soon as its page opens.
    EXPECT_EQ(m_Sheet.aWeapons[2].nWeapon, 38);
    model = dynamic_cast<CSpinningModel*>(Preview()->GetModel());
    ASSERT_NE(model, nullptr);
    EXPECT_NEAR(model->eRot.x, -0.2617994f, 1e-6f);
    EXPECT_TRUE(m_pDesigner->bGroupOther);
    // Back on another slot's page, the same design leans towards the viewer again.
    m_pDesigner->nOpenSlot = 0;
    // The page called is still the one for slot 2. The tilt comes from the slot the designer
    // reports as open, now 0, a turret, so the angle is positive again.
    bombs->BuildModel();
    EXPECT_NEAR(Preview()->GetModel()->eRot.x, 0.2617994f, 1e-6f);
}

} // namespace
