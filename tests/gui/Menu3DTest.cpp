/*
 * Exercises the menu's 3D controls without drawing them: models come from a small library written
 * for each test, and the checks read the nodes' state. Mouse messages enter at a recording parent,
 * which passes them to the button; the button picks a segment of its model's frame line and sends
 * its command back to the parent. Time moves only when a test changes g_dwMenuTime and animates
 * the model. Buttons and statics do not free their models, so the tests save the model pointer,
 * remove the control from its parent, delete it and then delete the model.
 */
#include "GuiTestSupport.h"

#include "gui/Menu3D.h"

#include "Model.h"
#include "ModelAnim.h"
#include "Viewport.h"

#include <cstring>
#include <utility>

using namespace guitest;

namespace {

// A button model as the menus draw them: a root holding the materials and a keyed face whose
// key times are the segment ends of the frame line.
std::vector<uint8_t> ButtonModel(const char* pszTexture, float fWidth)
{
    // fWidth is half the plate's width, since x runs from -fWidth to fWidth. Four vertices give
    // the fan two faces, (0,1,2) and (0,2,3). The keys cut the line at 0, 166, 333, 500 and 666,
    // and only the one at 333 shifts the face, by 3 along x.
    return KeyedFanModel(pszTexture, true,
                         {{-fWidth, 140, -5, 0, 0, -1, 0, 0},
                          {-fWidth, 200, -5, 0, 0, -1, 0, 1},
                          {fWidth, 200, -5, 0, 0, -1, 1, 1},
                          {fWidth, 140, -5, 0, 0, -1, 1, 0}},
                         {{0, 0.0f}, {166, 0.0f}, {333, 3.0f}, {500, 0.0f}, {666, 0.0f}});
}

// A parent that records the commands its children send as (id, sender).
class CCommandRecorder : public CDDStatic {
public:
    // Covers the whole 640x480 screen, so the points and hit rectangles used by the tests lie
    // inside it.
    CCommandRecorder() : CDDStatic(0, 0, 640, 480, "", WS_VISIBLE) {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of wParam is the control's id and lParam its address. Other messages are
        // swallowed without reaching the base class.
        if (msg == WM_COMMAND)
            got.emplace_back(int(wParam & 0xFFFF), lParam);
        return 0;
    }
    std::vector<std::pair<int, LPARAM>> got;
};

class Menu3DTest : public GuiTest {
public:
    // Public because the comparison operator below is a free function that has to name it.
    struct Segment {
        int first, last, mode;
    };

protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // "mainb1 2.a3d" is the checked look of "mainb1"; "single" has no such partner, and
        // "broken" is cut off after three bytes. Buttons load from this library, so it must be
        // open before one is constructed.
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("models.QBL").c_str(),
                                     {{"mainb1.a3d", ButtonModel("mb01.bmp", 120)},
                                      {"mainb1 2.a3d", ButtonModel("mb01.bmp", 121)},
                                      {"single.a3d", ButtonModel("MB01.BMP", 50)},
                                      {"broken.a3d", {'A', '3', 'D'}}},
                                     nullptr));
        ASSERT_EQ(g_ModelsLibrary.Open(m_dir.Path("models.QBL").c_str()), 1);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the models' library closes before the base fixture frees the
        // materials and shuts down the display.
        g_ModelsLibrary.Close();
        GuiTest::TearDown();
    }
    // Runs the button's animation on the menu clock until it stops.
    static void Play(C3DButton* b)
    {
        // 2000 is longer than the whole line of 666, so one call reaches the end of whichever
        // segment is set.
        g_dwMenuTime += 2000;
        b->m_pModel->Animate(g_dwMenuTime);
    }
    static Segment SegmentOf(const C3DButton* b)
    {
        return {b->m_pModel->GetFirstFrame(), b->m_pModel->GetLastFrame(), b->m_pModel->GetAnimMode()};
    }
};

// EXPECT_EQ finds this by argument-dependent lookup, so it has to stay in the same unnamed
// namespace as Menu3DTest.
bool operator==(const Menu3DTest::Segment& a, const Menu3DTest::Segment& b)
{
    return a.first == b.first && a.last == b.last && a.mode == b.mode;
}

} // namespace

TEST_F(Menu3DTest, TextureSubstitutionsIgnoreCaseAndANullListChangesNothing)
{
    // The second entry is the one that matches, so the search has to go past the first.
    CTextureSubstitutionList list(2);
    std::strcpy(list[0].m_szTexture, "tmain1.bmp");
    std::strcpy(list[0].m_szReplacement, "bc1.bmp");
    std::strcpy(list[1].m_szTexture, "mb01.bmp");
    std::strcpy(list[1].m_szReplacement, "gamefor.bmp");
    EXPECT_STREQ(FindTextureSubstitution(&list, "MB01.bmp"), "gamefor.bmp");
    EXPECT_EQ(FindTextureSubstitution(&list, "mb02.bmp"), nullptr);
    EXPECT_EQ(FindTextureSubstitution(nullptr, "mb01.bmp"), nullptr);

    CMenuModel node;
    // The name is built printf-style, giving "single.a3d". That model's texture is stored as
    // "MB01.BMP", so the lower-case entry applies only if case is ignored.
    EXPECT_TRUE(node.AddModel(&list, "%s.a3d", "single"));
    ASSERT_EQ(node.m_Models.size(), 1u);
    ASSERT_NE(node.m_Models[0], nullptr);
    EXPECT_EQ(node.pModel, node.m_Models[0]);
    char szName[15];
    node.m_Models[0]->m_MaterialDescs.at(0).GetTextureName(szName);
    EXPECT_STREQ(szName, "gamefor.bmp") << "the texture is replaced before its material is made";
    EXPECT_NE(node.pModelAnim, nullptr) << "the keyed face gives the node its controller";
    EXPECT_EQ(node.GetAnimationEnd(), 666u);

    CMenuModel plain;
    EXPECT_TRUE(plain.AddModel(nullptr, "single.a3d"));
    plain.m_Models[0]->m_MaterialDescs.at(0).GetTextureName(szName);
    EXPECT_STREQ(szName, "MB01.BMP");
}

TEST_F(Menu3DTest, AMissingOrDamagedModelLeavesANullEntryAndOnlyTheFirstEntryIsTheNodesModel)
{
    CMenuModel node;
    EXPECT_FALSE(node.AddModel(nullptr, "%s.a3d", "nothere"));
    EXPECT_FALSE(node.AddModel(nullptr, "broken.a3d"));
    EXPECT_TRUE(node.AddModel(nullptr, "single.a3d"));
    // Failed loads keep their place, so an index into m_Models tells which load it was. Here
    // entries 0 and 1 are null and the good model is entry 2.
    ASSERT_EQ(node.m_Models.size(), 3u);
    EXPECT_EQ(node.m_Models[0], nullptr);
    EXPECT_EQ(node.m_Models[1], nullptr);
    EXPECT_NE(node.m_Models[2], nullptr);
    EXPECT_EQ(node.pModel, nullptr) << "a later load does not become the node's model";
    // A node without a model still answers the animation queries, with mode 1, frame 0 and end 0.
    EXPECT_EQ(node.GetAnimMode(), 1);
    EXPECT_EQ(node.GetCurrentFrame(), 0);
    EXPECT_EQ(node.GetAnimationEnd(), 0u);
}

TEST_F(Menu3DTest, HoverPressAndReleasePlayTheSegmentsAndSendOneCommand)
{
    CCommandRecorder root;
    C3DButton* b = new C3DButton(101, "mainb1", nullptr);
    root.AddChild(b);
    b->SetHitRect(200, 40, 440, 100);
    ASSERT_NE(b->m_pModel->pModelAnim, nullptr);
    // A fixed start for the clock; the three Play calls move it to 7000, 9000 and 11000.
    g_dwMenuTime = 5000;

    root.HandleMessage(WM_MOUSEMOVE, 0, Point(300, 60));
    EXPECT_EQ(SegmentOf(b), (Segment{0, 166, 1})) << "hover plays 0..166 forward";
    EXPECT_TRUE(b->m_bHighlighted);
    EXPECT_EQ(g_pCaptureWnd, b);
    Play(b);
    EXPECT_EQ(b->m_pModel->GetCurrentFrame(), 166);

    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(300, 60));
    EXPECT_EQ(SegmentOf(b), (Segment{166, 333, 1})) << "press plays 166..333 forward";
    Play(b);
    EXPECT_EQ(b->m_pModel->GetCurrentFrame(), 333);
    EXPECT_TRUE(root.got.empty());

    root.HandleMessage(WM_LBUTTONUP, 0, Point(300, 60));
    ASSERT_EQ(root.got.size(), 1u) << "exactly one command";
    EXPECT_EQ(root.got[0].first, 101);
    EXPECT_EQ(root.got[0].second, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(b->GetCheck(), 1);
    EXPECT_EQ(b->m_pModel->pModel, b->m_pModel->m_Models[1]) << "the checked look is the second model";
    EXPECT_EQ(SegmentOf(b), (Segment{0, 333, 4})) << "release plays back from 333 to 0";
    // Mode 4 runs from the last frame down to the first, so the button is still at 333 until the
    // clock moves.
    EXPECT_EQ(b->m_pModel->GetCurrentFrame(), 333);
    EXPECT_EQ(g_pCaptureWnd, nullptr);
    Play(b);
    EXPECT_EQ(b->m_pModel->GetCurrentFrame(), 0);

    root.HandleMessage(WM_LBUTTONUP, 0, Point(300, 60));
    EXPECT_EQ(root.got.size(), 1u) << "a second button-up without a press sends nothing";

    // The release is the only owner of the models once the button is gone.
    CMenuModel* pModel = b->m_pModel;
    root.RemoveChild(b);
    delete b;
    delete pModel;
}

TEST_F(Menu3DTest, TheSegmentTablePicksTheRangeFromTheCurrentFrame)
{
    CCommandRecorder root;
    C3DButton* b = new C3DButton(101, "mainb1", nullptr);
    root.AddChild(b);
    struct Row {
        int frame;
        void (C3DButton::*op)();
        Segment want;
    };
    // An interrupted move mostly goes on from where it stands. Highlighting at 250 gives {166,
    // 250, 4}, back down to 166, while at 400 it gives {400, 500, 1}, on to 500. Some rows jump
    // instead: pressing at 500 starts over at 166, and returning to normal from 166 plays 500 to
    // 666.
    const Row rows[] = {
        {0, &C3DButton::AnimateHighlight, {0, 166, 1}},   {666, &C3DButton::AnimateHighlight, {0, 166, 1}},
        {250, &C3DButton::AnimateHighlight, {166, 250, 4}}, {400, &C3DButton::AnimateHighlight, {400, 500, 1}},
        {600, &C3DButton::AnimateHighlight, {500, 600, 4}}, {100, &C3DButton::AnimatePress, {100, 333, 1}},
        {500, &C3DButton::AnimatePress, {166, 333, 1}},   {400, &C3DButton::AnimatePress, {166, 400, 4}},
        {166, &C3DButton::AnimateNormal, {500, 666, 1}},  {200, &C3DButton::AnimateNormal, {0, 200, 4}},
        {400, &C3DButton::AnimateNormal, {400, 666, 1}},
    };
    for (const Row& r : rows) {
        // The row before left a narrower range, such as 0 to 166 ahead of the row that starts at
        // 666. The full line is restored so that the start frame lies within it.
        b->m_pModel->SetFrameRange(0, 666);
        b->m_pModel->pModelAnim->SetFrame(r.frame);
        (b->*r.op)();
        EXPECT_EQ(SegmentOf(b), r.want) << "from frame " << r.frame;
        EXPECT_EQ(b->m_pModel->GetCurrentFrame(), r.want.mode == 4 ? r.want.last : r.want.first);
    }
    CMenuModel* pModel = b->m_pModel;
    root.RemoveChild(b);
    delete b;
    delete pModel;
}

TEST_F(Menu3DTest, HotKeysClickAndAButtonWithoutASecondModelKeepsItsCheck)
{
    CCommandRecorder root;
    C3DButton* b = new C3DButton(102, "single", nullptr);
    root.AddChild(b);
    // The slot for the checked model exists even though its load failed, so m_Models[1] can be
    // read and tested for null.
    EXPECT_EQ(b->m_pModel->m_Models.size(), 2u);
    EXPECT_EQ(b->m_pModel->m_Models[1], nullptr);
    EXPECT_EQ(b->WndProc(WM_KEYDOWN, VK_LEFT, 0), 0) << "no hot key: no click";
    EXPECT_TRUE(root.got.empty());
    b->m_nHotKey = VK_LEFT;
    EXPECT_EQ(b->WndProc(WM_KEYDOWN, VK_RIGHT, 0), 0);
    // A return of 1 marks the key as used; the other keys gave 0 and sent no command.
    EXPECT_EQ(b->WndProc(WM_KEYDOWN, VK_LEFT, 0), 1);
    ASSERT_EQ(root.got.size(), 1u);
    EXPECT_EQ(root.got[0].first, 102);
    EXPECT_EQ(b->GetCheck(), 0) << "SetCheck does nothing without the checked model";
    EXPECT_EQ(b->m_pModel->pModel, b->m_pModel->m_Models[0]);
    EXPECT_TRUE(b->IsKindOf("3d"));
    EXPECT_TRUE(b->IsKindOf("check"));
    EXPECT_FALSE(b->IsKindOf("button"));
    CMenuModel* pModel = b->m_pModel;
    root.RemoveChild(b);
    delete b;
    delete pModel;
}

TEST_F(Menu3DTest, AnUnfixedHitRectStartsInvertedAndHiddenWindowsHideTheirModels)
{
    CCommandRecorder root;
    C3DButton* b = new C3DButton(101, "mainb1", nullptr);
    root.AddChild(b);
    // Left starts beyond the screen and right at 0, so the first rectangle replaces both when the
    // area grows by minimum and maximum.
    EXPECT_EQ(b->HitRect().left, 2000);
    EXPECT_EQ(b->HitRect().right, 0);
    RECT r = {100, 50, 200, 80};
    b->m_pModel->SetScreenRect(&r, 0);
    b->Update();
    r = {90, 60, 150, 90};
    b->m_pModel->SetScreenRect(&r, 0);
    b->Update();
    // The first two rectangles join to {90, 50, 200, 90}. Had this one counted, left would have
    // become -40.
    r = {-40, 60, 150, 90};   // too far off the screen
    b->m_pModel->SetScreenRect(&r, 0);
    b->Update();
    EXPECT_EQ(b->HitRect().left, 90);
    EXPECT_EQ(b->HitRect().top, 50);
    EXPECT_EQ(b->HitRect().right, 200);
    EXPECT_EQ(b->HitRect().bottom, 90);
    EXPECT_TRUE(b->m_pModel->IsVisible());
    b->SetStyle(b->GetStyle() & ~WS_VISIBLE);
    b->Update();
    EXPECT_FALSE(b->m_pModel->IsVisible());

    C3DStatic* s = new C3DStatic(100, 200, 300, 240, " ", WS_VISIBLE, "single.a3d", nullptr);
    root.AddChild(s);
    EXPECT_FALSE(s->m_pModel->IsVisible()) << "a one-space text shows no plate";
    s->SetText("Cell");
    s->Update();
    EXPECT_TRUE(s->m_pModel->IsVisible());
    // The model is scaled by half the window's size and placed at its centre, measured from the
    // screen centre with y up. The window is 200 x 40, giving 100 and 20; its centre (200, 220)
    // gives 200 - 320 = -120 and 240 - 220 = 20.
    EXPECT_FLOAT_EQ(s->m_pModel->mLocal._11, 100.0f);
    EXPECT_FLOAT_EQ(s->m_pModel->mLocal._22, 20.0f);
    EXPECT_FLOAT_EQ(s->m_pModel->vPos.x, -120.0f);
    EXPECT_FLOAT_EQ(s->m_pModel->vPos.y, 20.0f);

    CMenuModel* pModels[2] = {b->m_pModel, s->m_pModel};
    root.RemoveChild(b);
    root.RemoveChild(s);
    delete b;
    delete s;
    delete pModels[0];
    delete pModels[1];
}

TEST_F(Menu3DTest, TheWindowTakesTheViewportAndGivesItBack)
{
    C3DGroup previous;
    viewport[0].m_pRoot = &previous;
    {
        // The inner block makes the window's destructor run before the checks that the old root is
        // back and the menu clock is 0.
        C3DWindow window(0);
        // The cast gives the address of the window's C3DGroup part, which is what the viewport
        // stores.
        EXPECT_EQ(viewport[0].m_pRoot, static_cast<C3DGroup*>(&window));
        EXPECT_NE(g_dwMenuTime, 0u);
        EXPECT_EQ(window.CDDWindow::GetScreenRect().right, 640);
        EXPECT_EQ(window.CDDWindow::GetScreenRect().bottom, 480);
        // 0.003125 is 1/320, so x from -320 to 320 maps to -1 to 1.
        EXPECT_FLOAT_EQ(viewport[0].m_mProjection._11, 0.003125f);
        EXPECT_FLOAT_EQ(viewport[0].m_mProjection._33, 1.0f / 580.0f);
        window.Attach(new CMenuModel, 0);
    }
    EXPECT_EQ(viewport[0].m_pRoot, &previous);
    EXPECT_EQ(g_dwMenuTime, 0u);
    // previous is a local object, so the global viewport must let go of it before the test
    // returns.
    viewport[0].m_pRoot = nullptr;
}
