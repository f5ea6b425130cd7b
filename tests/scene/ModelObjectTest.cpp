// Model objects: preparing a tree (roots, model states, bounds over the animation), the
// choice among level-of-detail and frame children, key-frame poses, taking children
// over, and the registry's clean-up.
#include "3DObject.h"
#include "3derr.h"
#include "Model.h"
#include "Material.h"
#include "ModelAnim.h"
#include "Viewport.h"

#include "DescribedModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// n triangles of material 0 in a node description.
std::string Triangles(int n, const std::string& material = "grey")
{
    std::string s;
    // Triangle i gets three vertices of its own at x = 2i, so i = 1 gives vertices at x = 2 and
    // the face 3 4 5. Face numbers start at 0 in every call, so two calls in one node name the
    // same corners.
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(i * 2);
        s += "    vertex " + x + " 0 0 0 0 -1 0 0\n    vertex " + x + " 1 0 0 0 -1 0 0\n    vertex " + x +
             " 1 1 0 0 -1 0 0\n";
        s += "    face " + std::to_string(3 * i) + " " + std::to_string(3 * i + 1) + " " + std::to_string(3 * i + 2) +
             " " + material + "\n";
    }
    return s;
}

const char* kMaterial = "material grey\n    colour 128 128 128\nend\n";

// Puts distance and frame into every node reachable through the render children before drawing, as
// each node holds its own copy of both. The global triangle counter is reset first, so the result
// belongs to this one draw.
int32_t TrianglesDrawnAt(C3DModel* m, float fDistance, uint32_t dwFrame = 0)
{
    g_nTrianglesDrawn = 0;
    std::vector<C3DModel*> stack{m};
    while (!stack.empty()) {
        C3DModel* n = stack.back();
        stack.pop_back();
        n->m_fDetailDistance = fDistance;
        n->m_dwFrame = dwFrame;
        for (C3DModel* c : n->m_RenderChildren)
            stack.push_back(c);
    }
    m->Draw(nullptr);
    return g_nTrianglesDrawn;
}

TEST(ModelObject, LevelOfDetailFollowsTheThresholds)
{
    const std::string text = std::string(kMaterial) + "node root\n" + "  node fine\n    lod 100\n" + Triangles(1) +
                             "  end\n  node middle\n    lod 300\n" + Triangles(2) + "  end\n  node coarse\n    lod 1000\n" +
                             Triangles(3) + "  end\n  node empty\n    lod 2000\n  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    // A threshold is the first distance at which its child no longer draws: 99.9 still shows the
    // fine one, 100 the middle one. Beyond the last threshold the coarse child stays, and the
    // child without triangles is passed over, or 5000 would draw nothing.
    struct Case {
        float distance;
        int32_t triangles;
    } cases[] = {{50, 1}, {99.9f, 1}, {100, 2}, {200, 2}, {999, 3}, {5000, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(c.triangles, TrianglesDrawnAt(m, c.distance)) << c.distance;
    delete m;
}

TEST(ModelObject, FrameChildrenDrawOnTheirFrameOnly)
{
    const std::string text = std::string(kMaterial) + "node root\n" + "  node f0\n    frame 0 100\n" + Triangles(1) +
                             "  end\n  node f1\n    frame 1 100\n" + Triangles(2) + "  end\n  node also0\n    frame 0 100\n" +
                             Triangles(4) + "  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    // Two children share frame 0, and both draw: 1 + 4 triangles.
    EXPECT_EQ(5, TrianglesDrawnAt(m, 0, 0));
    EXPECT_EQ(2, TrianglesDrawnAt(m, 0, 1));
    EXPECT_EQ(0, TrianglesDrawnAt(m, 0, 7));
    EXPECT_EQ(MODELSTATE_FRAMES, m->m_dwModelState & MODELSTATE_FRAMES);

    // The node's controller plays the frames with the children's period.
    C3DObject node;
    node.SetModel(m);
    ASSERT_NE(nullptr, node.pModelAnim);
    EXPECT_EQ(ANIMKIND_FRAMES, node.pModelAnim->m_dwKinds);
    EXPECT_EQ(0, node.pModelAnim->m_nFirst);
    // The end is one past the highest frame number, 1.
    EXPECT_EQ(2, node.pModelAnim->m_nLast);
    node.pModelAnim->SetMode(2);
    node.pModelAnim->Start(1000);
    // 150 have passed since the start: one step of 100, with 50 carried over to the next update.
    node.pModelAnim->Update(1150);
    EXPECT_EQ(1, node.pModelAnim->m_nCurrent);
    EXPECT_EQ(50, node.pModelAnim->m_nRemainder);
    // Detaches the model before it is deleted, so the node, which is destroyed later, holds no
    // pointer to freed memory.
    node.SetModel(nullptr);
    delete m;
}

TEST(ModelObject, KeyFramesPoseTheNode)
{
    std::vector<std::string> traces;
    // The sink is a lambda without captures, so it reaches the local vector through this static
    // pointer.
    static std::vector<std::string>* s_pTraces;
    s_pTraces = &traces;
    SetEngineTraceSink([](const char* p) { s_pTraces->push_back(p); });
    const std::string text = std::string(kMaterial) + "node root\n  node arm\n" + Triangles(1) +
                             "    key 100 position 0 0 0\n    key 300 position 10 0 0 scale 2 2 2\n  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    C3DModel* arm = m->GetRenderChild(0);
    EXPECT_EQ(MODELSTATE_KEYS, m->m_dwModelState & MODELSTATE_KEYS) << "the root learns of its child's keys";

    // Copied out of the returned pointer, so later calls cannot change it. Time 50 lies before the
    // first key at 100, which gives the identity values and a trace line.
    const C3DMatrix before = *C3DModel::GetAnimationMatrix(arm, 50);
    EXPECT_EQ(1.0f, before._11);
    EXPECT_EQ(0.0f, before._41);
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ("Unexpected. did not find a valid start frame for 'arm'. dwTime=50", traces.back());

    // 200 is halfway between the keys at 100 and 300: x = 5 between 0 and 10, and scale 1.5
    // between the default 1 and 2.
    const C3DMatrix mid = *C3DModel::GetAnimationMatrix(arm, 200);
    EXPECT_FLOAT_EQ(5.0f, mid._41);
    EXPECT_FLOAT_EQ(1.5f, mid._11);
    // Past the last key its pose holds; nothing is extrapolated.
    const C3DMatrix after = *C3DModel::GetAnimationMatrix(arm, 900);
    EXPECT_FLOAT_EQ(10.0f, after._41);
    EXPECT_FLOAT_EQ(2.0f, after._22);

    // The bounds cover the whole movement (sampled from 0 to the last key).
    Vec3 lo, hi;
    m->GetBounds(&lo, &hi);
    EXPECT_GT(hi.x, 9.0f) << "the samples stop one step short of the last key";
    EXPECT_LE(lo.x, 0.0f);
    // The sink must go before traces leaves scope, since it writes through a pointer to it.
    SetEngineTraceSink(nullptr);
    delete m;
}

TEST(ModelObject, EqualKeyTimesHoldTheStartPose)
{
    const std::string text = std::string(kMaterial) + "node root\n  node arm\n" + Triangles(1) +
                             "    key 100 position 1 0 0\n    key 150 position 9 0 0\n    key 200 position 3 0 0\n  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    // Set after loading, so the track the loader saw was still in order.
    m->GetRenderChild(0)->m_Keys[1].m_dwTime = 100;   // a damaged track: two keys at one time
    const C3DMatrix at = *C3DModel::GetAnimationMatrix(m->GetRenderChild(0), 100);
    EXPECT_TRUE(std::isfinite(at._41));
    // The later of the two keys at time 100 is the start, so x is 9. Blending between the equal
    // times would divide by 100 - 100 = 0, which the finite check would catch.
    EXPECT_FLOAT_EQ(9.0f, at._41);
    delete m;
}

TEST(ModelObject, AddChildMovesMaterialsAndFaces)
{
    std::string a, b;
    for (int i = 0; i < 5; ++i)
        a += "material m" + std::to_string(i) + "\nend\n";
    for (int i = 0; i < 3; ++i)
        b += "material n" + std::to_string(i) + "\nend\n";
    a += "node root\n" + Triangles(1, "m0") + "end\n";
    // The three faces name the same corners 0 1 2 and differ by material alone, which is what the
    // index checks need.
    b += "node child\n" + Triangles(1, "n0") + Triangles(1, "n1") + Triangles(1, "n2") + "end\n";
    C3DModel* parent = LoadDescribedModel(a);
    C3DModel* child = LoadDescribedModel(b);
    ASSERT_TRUE(parent && child);
    // Taken after both loads, so the drop by one below is due to AddChild.
    const size_t registered = g_Models.size();
    parent->AddChild(child);
    EXPECT_EQ(registered - 1, g_Models.size()) << "the parent owns the child now";
    EXPECT_EQ(8, parent->GetMaterialCount());
    EXPECT_EQ(0, child->GetMaterialCount());
    // The child's materials are appended after the parent's five, so its indices move up by 5: 0
    // becomes 5 and 2 becomes 7.
    EXPECT_EQ(5, child->m_Faces[0].m_nMaterial);
    EXPECT_EQ(7, child->m_Faces[2].m_nMaterial);
    // Adding a child is followed by a new Prepare, after which the child's root pointer must name
    // the parent.
    parent->Prepare();
    EXPECT_EQ(parent, child->m_pRoot);
    // Frees the child as well; deleting it separately would free it twice.
    delete parent;
}

TEST(ModelObject, CleanUpDeletesPreparedTopModelsOnce)
{
    const size_t before = g_Models.size();
    const std::string text = std::string(kMaterial) + "node root\n" + Triangles(1) + "  node c\n" + Triangles(1) +
                             "  end\nend\n";
    // The returned pointers can be dropped because the registry still lists the models and the
    // clean-up deletes them.
    LoadDescribedModel(text);
    LoadDescribedModel(text);
    C3DModel* unprepared = new C3DModel();
    EXPECT_EQ(before + 5, g_Models.size()) << "children are registered too";
    // Two top models are counted and their children go with them. The count assumes that no
    // earlier test left a prepared top model behind.
    EXPECT_EQ(2, CleanUpModels());
    EXPECT_EQ(before + 1, g_Models.size());
    EXPECT_NE(g_Models.end(), std::find(g_Models.begin(), g_Models.end(), unprepared));
    delete unprepared;
}

TEST(ModelObject, ControllerScansKeyTimesAsSigned16Bit)
{
    // As a signed 16-bit number 40000 is 40000 - 65536 = -25536, which is below the first key's 0
    // and so does not become the new end.
    const std::string text = std::string(kMaterial) + "node root\n  node arm\n" + Triangles(1) +
                             "    key 0 position 0 0 0\n    key 40000 position 1 0 0\n  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    C3DObject node;
    node.SetModel(m);
    ASSERT_NE(nullptr, node.pModelAnim);
    EXPECT_EQ(ANIMKIND_KEYS, node.pModelAnim->m_dwKinds);
    EXPECT_EQ(40000, node.pModelAnim->m_nLastIndex);
    EXPECT_EQ(0, node.pModelAnim->m_nLast) << "40000 as int16 is negative: Init keeps first";
    node.SetModel(nullptr);
    delete m;

    // Nothing to play: no controller.
    C3DModel* still = LoadDescribedModel(std::string(kMaterial) + "node root\n" + Triangles(1) + "end\n");
    C3DObject n2;
    n2.SetModel(still);
    EXPECT_EQ(nullptr, n2.pModelAnim);
    n2.SetModel(nullptr);
    delete still;
}

} // namespace

namespace {

TEST(FrameController, PeriodFromFramesPerSecondAndStepsByIt)
{
    CFrameAnimController c;
    EXPECT_EQ(100, c.m_nPeriod);
    c.SetFramesPerSecond(3);
    // 1000 / 3 in whole numbers. A rate of 0 must not reach that division.
    EXPECT_EQ(333, c.m_nPeriod);
    c.SetFramesPerSecond(0);
    EXPECT_EQ(333, c.m_nPeriod) << "no frame rate keeps the period";
    c.Init(0, 9, 2);
    c.Start(0);
    // 1000 holds three periods of 333, and 1000 - 999 = 1 remains.
    c.Update(1000);
    EXPECT_EQ(3, c.m_nCurrent);
    EXPECT_EQ(1, c.m_nRemainder);
    // Without an animated material the controller binds to nothing.
    CMaterial plain;
    c.Bind(nullptr, &plain, 2);
    EXPECT_EQ(nullptr, c.m_pMaterial);
    // No check follows: the call just has to return with no material bound.
    c.ApplyFrame();
}

TEST(ModelController, FramePeriodOfZeroMovesNothing)
{
    const std::string text = std::string(kMaterial) + "node root\n  node f0\n    frame 0 100\n" + Triangles(1) +
                             "  end\n  node f1\n    frame 1 100\n" + Triangles(1) + "  end\nend\n";
    C3DModel* m = LoadDescribedModel(text);
    ASSERT_TRUE(m);
    // Version 9 files store the frame number as the period too: frame 0 gives period 0.
    static_cast<C3DModel*>(m->m_Children[0].get())->m_pSwitch->m_nFramePeriod = 0;
    // The model is attached after the period was changed, so the controller is set up with the 0.
    C3DObject node;
    node.SetModel(m);
    ASSERT_NE(nullptr, node.pModelAnim);
    node.pModelAnim->Start(0);
    // The elapsed 500 would have to be divided by a period of 0, so the update must leave the
    // frame where it is.
    node.pModelAnim->Update(500);
    EXPECT_EQ(0, node.pModelAnim->m_nCurrent);
    node.SetModel(nullptr);
    delete m;
}

} // namespace
