// The scene-graph node: transforms and their angles, the hierarchy and its traces,
// culling against the camera's view volume, visibility, death and small helpers.
#include "3DObject.h"
#include "3derr.h"
#include "Camera.h"
#include "Model.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives the scene node C3DObject without a device. Setters change the local matrix and mark the
// node as moved, UpdateTransform derives the world matrix, position and angles through the parent,
// and Prerender culls the model boxes against the current camera and projection, which NodeTest
// supplies through globals. Engine traces are gathered in one static list while a TraceScope
// lives. An attached child belongs to its parent, so the tests delete only nodes that have no
// parent.
std::vector<std::string>& Traces()
{
    static std::vector<std::string> s;
    return s;
}

struct TraceScope {
    TraceScope()
    {
        Traces().clear();
        // The sink is a plain function pointer, so the lambda can capture nothing and has to reach
        // the list through Traces().
        SetEngineTraceSink([](const char* p) { Traces().push_back(p); });
    }
    ~TraceScope() { SetEngineTraceSink(nullptr); }
    bool Has(const std::string& part) const
    {
        for (const std::string& l : Traces())
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
};

// A model of a box, unprepared: only its bounds are read by the node.
C3DModel* BoxModel(float lo, float hi)
{
    // The caller owns the model. Nodes only point at it, so it must outlive their use of it.
    C3DModel* m = new C3DModel();
    const Vec3 a(lo, lo, lo), b(hi, hi, hi);
    m->SetBounds(&a, &b);
    return m;
}

// Compares bits, not values: a change in the last place shows, and 0.0 differs from -0.0.
bool SameMatrix(const C3DMatrix& a, const C3DMatrix& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class NodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_bSceneChanged = 0;
        g_bCullingOff = 0;
        g_bForceCull = 0;
        g_pCurrentCamera = &m_Camera;
        // The engine's projection for a 4:3 rectangle, near 1, far 1000.
        m_Proj = C3DMatrix(1);
        m_Proj._44 = 0.0f;
        // A point is in view sideways while 2 * |x| <= z, so at z = 10 the right plane stands at x
        // = 5.
        m_Proj._11 = 2.0f;
        m_Proj._22 = 2.0f;
        // With _34 = 1 and _44 = 0 the divisor is the view depth z, and the projected depth is
        // (1000 / 999) * (z - 1) / z: 0 at z = 1 and 1 at z = 1000.
        m_Proj._33 = 1000.0f / 999.0f;
        m_Proj._34 = 1.0f;
        m_Proj._43 = -1000.0f / 999.0f;
        g_pCurrentProjection = &m_Proj;
        m_pModel = BoxModel(-1.0f, 1.0f);
    }
    void TearDown() override
    {
        g_pCurrentCamera = nullptr;
        g_pCurrentProjection = nullptr;
        // Culling goes back off, as the camera and the projection it reads are no longer set.
        g_bCullingOff = 1;
        delete m_pModel;
    }
    CCamera m_Camera;
    C3DMatrix m_Proj;
    C3DModel* m_pModel = nullptr;
};

TEST_F(NodeTest, RotateByZeroChangesNothing)
{
    C3DObject n;
    n.SetRotation(0.3f, 0.2f, 0.1f);
    // SetRotation has just marked the node and the scene, so both marks are cleared to show that a
    // turn by zero sets neither.
    n.dwFlags = 0;
    g_bSceneChanged = 0;
    const C3DMatrix before = n.mLocal;
    const CEuler angles = n.eRot;
    n.RotateY(0.0f);
    EXPECT_TRUE(SameMatrix(before, n.mLocal));
    EXPECT_EQ(angles.x, n.eRot.x);
    EXPECT_EQ(0u, n.dwFlags);
    EXPECT_EQ(0, g_bSceneChanged);
}

TEST_F(NodeTest, AnglesComeBackFromTheMatrix)
{
    // x stays within a quarter turn and y and z within a half turn to either side. Beyond that,
    // another set of angles gives the same matrix, and the comparison would fail.
    const float cases[][3] = {{0.4f, -2.5f, 3.0f}, {-1.2f, 1.0f, -0.5f}, {1.5f, 0.0f, 2.9f}, {0.0f, -3.1f, 0.0f}};
    for (const auto& c : cases) {
        C3DObject n;
        n.SetRotation(c[0], c[1], c[2]);
        // Overwritten so that the angles checked below can come only from the matrix.
        n.eRot.x = n.eRot.y = n.eRot.z = 9.0f;
        n.UpdateRotationFromMatrix();
        EXPECT_NEAR(c[0], n.eRot.x, 1e-4f);
        EXPECT_NEAR(c[1], n.eRot.y, 1e-4f);
        EXPECT_NEAR(c[2], n.eRot.z, 1e-4f);
    }
    // Order 258 the same way; order 528 builds no rotation.
    C3DObject n;
    // Set before the angles, so that SetRotation builds the matrix in this order.
    n.SetRotationOrder(258);
    n.SetRotation(0.3f, -0.7f, 1.1f);
    n.UpdateRotationFromMatrix();
    EXPECT_NEAR(0.3f, n.eRot.x, 1e-4f);
    EXPECT_NEAR(-0.7f, n.eRot.y, 1e-4f);
    EXPECT_NEAR(1.1f, n.eRot.z, 1e-4f);
    C3DObject m;
    m.SetPosition(1, 2, 3);
    m.eRot.m_nOrder = 528;
    m.SetRotation(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(1.0f, m.mLocal._11);
    EXPECT_EQ(0.0f, m.mLocal._12);
    EXPECT_EQ(3.0f, m.mLocal._43) << "the position stays in the translation row";
}

TEST_F(NodeTest, TranslateMovesAlongTheNodesOwnAxes)
{
    C3DObject n;
    n.SetPosition(10, 0, 0);
    n.SetRotation(0, 1.5707964f, 0);   // yaw by 90 degrees (order 513): local +z is world -x
    // Five units along the node's own z are five along world -x, so x goes from 10 to 5 and z
    // stays 0.
    n.Translate(0, 0, 5);
    EXPECT_NEAR(5.0f, n.vPos.x, 1e-4f);
    EXPECT_NEAR(0.0f, n.vPos.z, 1e-4f);
    // Compared exactly: vPos and the translation row must hold the same value after a move.
    EXPECT_EQ(n.vPos.x, n.mLocal._41);
    Vec3 p;
    // One more unit along the same axis: 5 - 1 = 4.
    n.TransformPoint(0, 0, 1, &p);
    EXPECT_NEAR(4.0f, p.x, 1e-4f);
}

TEST_F(NodeTest, AttachTracesOnlyTheLastChildTwice)
{
    TraceScope trace;
    C3DObject* root = new C3DObject();
    C3DObject* a = new C3DObject();
    C3DObject* b = new C3DObject();
    C3DObject* c = new C3DObject();
    EXPECT_EQ(0, root->Attach(nullptr, 0));
    root->Attach(a, 0);
    root->Attach(b, 0);
    root->Attach(c, 0);
    // As the last child, c has no next sibling, just like a node in no list, so it takes the path
    // that traces. The call still returns 1 and the list stays as it was.
    EXPECT_EQ(1, root->Attach(c, 0));
    EXPECT_TRUE(trace.Has("being attached to"));
    EXPECT_TRUE(trace.Has("already in list"));
    // Emptied so that the next check sees only what attaching b traces.
    Traces().clear();
    EXPECT_EQ(1, root->Attach(b, 0)) << "a middle child has a next sibling";
    EXPECT_TRUE(Traces().empty());
    EXPECT_EQ(a, root->pFirstChild);
    EXPECT_EQ(c, root->pLastChild);
    EXPECT_EQ(b, a->pNext);
    EXPECT_EQ(c, b->pNext);

    // A node of another parent leaves it first: it never stands in two lists.
    C3DObject* other = new C3DObject();
    other->Attach(c, 0);
    EXPECT_EQ(other, c->pParent);
    EXPECT_EQ(b, root->pLastChild);
    EXPECT_EQ(nullptr, b->pNext);
    delete other;
    delete root;
}

TEST_F(NodeTest, DetachOfTheOnlyChildEmptiesTheList)
{
    C3DObject root;
    C3DObject* a = new C3DObject();
    root.Attach(a, 0);
    // Attach may have set the mark, so it is cleared to show that Detach sets it too.
    g_bSceneChanged = 0;
    root.Detach(a, 0);
    EXPECT_EQ(nullptr, root.pFirstChild);
    EXPECT_EQ(nullptr, root.pLastChild);
    EXPECT_EQ(nullptr, a->pParent);
    EXPECT_EQ(1, g_bSceneChanged);
    delete a;
}

TEST_F(NodeTest, MovingARootLeavesChildrenUntilTheSubtreeIsMarked)
{
    C3DObject root;
    C3DObject* child = new C3DObject();
    root.Attach(child, 0);
    child->SetPosition(1, 0, 0);
    child->UpdateTransform(0);
    EXPECT_EQ(1.0f, child->vWorldPos.x);

    root.SetPosition(100, 0, 0);
    root.UpdateTransform(0);   // the root alone
    // With its own mark cleared and the parent link cut for one call, nothing tells the child that
    // the root has moved. The link is put back at once, so the root still owns the child.
    child->dwFlags &= ~uint32_t(NODE_MOVED);
    child->pParent = nullptr;  // asked without its parent's change
    child->UpdateTransform(0);
    child->pParent = &root;
    EXPECT_EQ(1.0f, child->vWorldPos.x) << "the child's world matrix is not recomputed";

    // Marks the root and everything below it, so the child's next update adds the root's position:
    // 1 + 100 = 101.
    root.SetMoved(true, true);
    child->UpdateTransform(0);
    EXPECT_EQ(101.0f, child->vWorldPos.x);
}

TEST_F(NodeTest, WorldAnglesFollowTheParent)
{
    C3DObject root;
    C3DObject* child = new C3DObject();
    root.Attach(child, 0);
    root.SetRotation(0, 0.5f, 0);
    child->SetRotation(0, 0.25f, 0);
    child->SetPosition(0, 0, 10);
    // No UpdateTransform comes first, so the getter has to bring the world matrix up to date
    // itself. Both turns are about y and add up: 0.5 + 0.25 = 0.75.
    const CEuler* e = child->GetWorldRotation();
    EXPECT_NEAR(0.75f, e->y, 1e-5f);
    EXPECT_EQ(513, e->m_nOrder);
    const Vec3* p = child->GetWorldPosition();
    // The child lies 10 along the parent's z axis, which a positive yaw swings towards -x: -10 *
    // sin(0.5) is about -4.79.
    EXPECT_NEAR(-10.0f * std::sin(0.5f), p->x, 1e-4f);
}

// Whatever happened to the node since, its world angles after an update are those its world
// matrix gives, to the bit: a move without a turn, a turn, the parent's turn, another order, a
// turn back, and angles written over in between (as the game's rounding of them does).
TEST_F(NodeTest, WorldAnglesAreAlwaysThoseOfTheWorldMatrix)
{
    C3DObject root;
    C3DObject* child = new C3DObject();
    root.Attach(child, 0);
    // The steps run in sequence on the same two nodes, so each one starts from the state the one
    // before it left.
    struct Step {
        const char* what;
        void (*pfnDo)(C3DObject& root, C3DObject& child);
    } steps[] = {
        {"first update", [](C3DObject&, C3DObject& c) { c.SetRotation(0.3f, -0.7f, 1.1f); }},
        {"a move without a turn", [](C3DObject&, C3DObject& c) { c.SetPosition(5, 0, 2); }},
        {"angles written over, then a move", [](C3DObject&, C3DObject& c) {
             // An update that kept the old angles because only the position changed would leave
             // these nines in place.
             c.eWorldRot.x = c.eWorldRot.y = c.eWorldRot.z = 9.0f;
             c.SetPosition(6, 0, 2);
         }},
        {"a turn", [](C3DObject&, C3DObject& c) { c.SetRotation(0.3f, -0.6f, 1.1f); }},
        {"the parent's turn", [](C3DObject& r, C3DObject&) { r.SetRotation(0, 0.5f, 0); }},
        {"another order", [](C3DObject&, C3DObject& c) { c.SetRotationOrder(258); }},
        {"the order back", [](C3DObject&, C3DObject& c) { c.SetRotationOrder(513); }},
        {"a turn back", [](C3DObject&, C3DObject& c) { c.SetRotation(0.3f, -0.7f, 1.1f); }},
    };
    for (const Step& step : steps) {
        step.pfnDo(root, *child);
        root.SetMoved(true, true);
        child->UpdateTransform(0);
        CEuler expected;
        // The order is set before FromMatrix, since the same matrix gives different angles in
        // another order.
        expected.m_nOrder = child->eRot.m_nOrder;
        expected.FromMatrix(&child->mWorld);
        EXPECT_EQ(expected.m_nOrder, child->eWorldRot.m_nOrder) << step.what;
        // Compared as bits, so neither a rounding difference nor the sign of a zero goes
        // unnoticed.
        EXPECT_EQ(std::bit_cast<uint32_t>(expected.x), std::bit_cast<uint32_t>(child->eWorldRot.x)) << step.what;
        EXPECT_EQ(std::bit_cast<uint32_t>(expected.y), std::bit_cast<uint32_t>(child->eWorldRot.y)) << step.what;
        EXPECT_EQ(std::bit_cast<uint32_t>(expected.z), std::bit_cast<uint32_t>(child->eWorldRot.z)) << step.what;
    }
}

TEST_F(NodeTest, BoxBeyondTheFarPlaneCullsTheSubtreeAndStraddlingBoxesAreClipped)
{
    C3DObject root;
    C3DObject* far = new C3DObject();
    C3DObject* grandchild = new C3DObject();
    C3DObject* edge = new C3DObject();
    C3DObject* inside = new C3DObject();
    root.Attach(far, 0);
    far->Attach(grandchild, 0);
    root.Attach(edge, 0);
    root.Attach(inside, 0);
    far->SetModel(m_pModel);
    grandchild->SetModel(m_pModel);
    edge->SetModel(m_pModel);
    inside->SetModel(m_pModel);
    // The box spans z from 4999 to 5001, well past the far plane at 1000.
    far->SetPosition(0, 0, 5000);
    // The right plane is at x = z / 2, from 4.5 to 5.5 over the depth of this box, so the box lies
    // partly on each side.
    edge->SetPosition(5, 0, 10);    // x from 4 to 6 at z 9 to 11: crosses the right plane
    inside->SetPosition(0, 0, 20);
    root.Show();
    root.Prerender();
    EXPECT_TRUE(far->IsCulled());
    EXPECT_TRUE(grandchild->IsCulledInView(0)) << "the whole subtree is culled";
    EXPECT_FALSE(edge->IsCulled());
    // dwClip is 1 for a box that crosses a plane and 2 for one that lies wholly inside, as the
    // next node shows.
    EXPECT_EQ(1u, edge->dwClip);
    EXPECT_FALSE(inside->IsCulled());
    EXPECT_EQ(2u, inside->dwClip);
    // The view box is sorted nearest first.
    EXPECT_EQ(19.0f, inside->aViewBox[0].z);
    EXPECT_EQ(21.0f, inside->aViewBox[7].z);
}

TEST_F(NodeTest, HiddenNodeSkipsItsVisibleChildren)
{
    C3DObject root;
    C3DObject* hidden = new C3DObject();
    C3DObject* child = new C3DObject();
    root.Attach(hidden, 0);
    hidden->Attach(child, 0);
    hidden->SetModel(m_pModel);
    child->SetModel(m_pModel);
    root.Show();
    // Comes after root.Show(), which made the whole subtree visible, so only this node is hidden
    // and its child keeps its own visibility.
    hidden->SetVisibleInView(false, 0);
    // Far enough to be culled if Prerender reached it, so a child that is not culled proves the
    // walk stopped at the hidden parent.
    child->SetPosition(0, 0, 5000);
    root.Prerender();
    EXPECT_FALSE(child->IsCulledInView(0)) << "the child was never culled";
    EXPECT_EQ(0, root.Render() == 0);
    EXPECT_EQ(0, hidden->Render());
}

TEST_F(NodeTest, CullingOffLeavesEveryNodeDrawable)
{
    g_bCullingOff = 1;
    C3DObject n;
    n.SetModel(m_pModel);
    // Behind the camera, where the box would be culled if culling were on.
    n.SetPosition(0, 0, -100);
    n.Show();
    n.Prerender();
    EXPECT_TRUE(n.IsDrawable());
    g_bForceCull = 1;
    n.Prerender();
    EXPECT_FALSE(n.IsDrawable()) << "a forced cull works while culling is off";
}

TEST_F(NodeTest, KilledNodeDrawsNothing)
{
    C3DObject root;
    C3DObject* n = new C3DObject();
    C3DObject* child = new C3DObject();
    root.Attach(n, 0);
    n->Attach(child, 0);
    n->SetModel(m_pModel);
    n->Show();
    // From here on the child pointer is dangling and must not be used. The killed node itself is
    // not freed and stays with the test, which deletes it at the end.
    n->Kill();
    EXPECT_EQ(nullptr, root.pFirstChild) << "Kill detaches the node";
    EXPECT_EQ(nullptr, n->pFirstChild) << "and destroys its children";
    EXPECT_EQ(0, n->Animate(0));
    // Making a dead node visible again must not bring it back to drawing.
    n->SetVisibleInView(true, 0);
    EXPECT_EQ(0, n->Render());
    delete n;
}

TEST_F(NodeTest, ImpactIsClampedAndSmallAmountsClear)
{
    // Amounts above 1 are cut to 1. Very small and negative ones clear both the amount and the
    // value, so 0.005 leaves 0 and 0 although 7 was passed.
    struct Case {
        float amount;
        float expectAmount;
        int expectValue;
    } cases[] = {{1.5f, 1.0f, 7}, {0.5f, 0.5f, 7}, {0.005f, 0.0f, 0}, {-1.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        C3DObject n;
        n.SetImpact(c.amount, 7);
        EXPECT_EQ(c.expectAmount, n.fImpact) << c.amount;
        EXPECT_EQ(c.expectValue, n.nImpact) << c.amount;
    }
}

TEST_F(NodeTest, BoundsMergeChildrenAndGiveTheRadii)
{
    C3DModel* big = BoxModel(-3.0f, 4.0f);
    C3DObject root;
    C3DObject* child = new C3DObject();
    root.Attach(child, 0);
    // The model is set after the child was attached, so the new bounds have to travel up to the
    // root.
    child->SetModel(big);
    root.SetModel(m_pModel);
    EXPECT_EQ(-3.0f, root.aBox[0].x);
    EXPECT_EQ(4.0f, root.aBox[7].y);
    // Corner 0 is the minimum and corner 7 the maximum, while corner 2 pairs the high x with the
    // low z.
    EXPECT_EQ(4.0f, root.aBox[2].x);
    EXPECT_EQ(-3.0f, root.aBox[2].z);
    // The larger distance from the origin on this axis: 4, not the 3 on the negative side.
    EXPECT_EQ(4.0f, root.vExtent.x);
    // Both radii come from the extent of 4 on each axis: 4 * 4 twice is 32 in the xz plane, and
    // three times is 48 in space.
    EXPECT_FLOAT_EQ(std::sqrt(32.0f), root.fRadiusXZ);
    EXPECT_FLOAT_EQ(std::sqrt(48.0f), root.fRadius);
    // The child still points at the big model, so the tree is destroyed before the model is
    // deleted.
    root.Destroy();
    delete big;
}

TEST_F(NodeTest, OverlapUsesTheOctagonalDistance)
{
    C3DObject a, b;
    // The nodes overlap while h stays below the sum of the radii, 10. The longer side counts in
    // full and the shorter one by half, so 11 misses and 8 hits.
    a.fRadiusXZ = b.fRadiusXZ = 5.0f;
    b.vPos = Vec3(8, 0, 6);   // h = 14 - 3 = 11
    EXPECT_EQ(0, a.Overlaps(&b));
    b.vPos = Vec3(6, 0, 4);   // h = 10 - 2 = 8
    EXPECT_EQ(1, a.Overlaps(&b));
}

TEST_F(NodeTest, ChildrenSortByProjectedDepth)
{
    C3DObject root;
    const float z[] = {0.5f, 0.2f, 0.9f, 0.2f};
    C3DObject* n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = new C3DObject();
        // The depth is written straight into the projected box, so no Prerender is needed.
        n[i]->aProjBox[0].z = z[i];
        root.Attach(n[i], 0);
    }
    // One walk: a child moves forward past the followers it exceeds, and the walk goes on
    // with the child that followed it (not a full sort).
    root.SortChildrenByDepth(true);
    std::vector<C3DObject*> order;
    for (C3DObject* c = root.pFirstChild; c; c = c->pNext)
        order.push_back(c);
    // n[0] at 0.5 moves past n[1] at 0.2 and stops before 0.9, then n[2] at 0.9 moves past n[3].
    // That leaves 0.2, 0.5, 0.2, 0.9, with n[3] still behind n[0].
    EXPECT_EQ((std::vector<C3DObject*>{n[1], n[0], n[3], n[2]}), order);
    // The last link changed hands during the walk, so pLastChild has to follow it.
    EXPECT_EQ(n[2], root.pLastChild);
}

TEST_F(NodeTest, SpriteShapeHasSixCorners)
{
    C3DObject n;
    SpriteShapeRecord r;
    n.GetSpriteShape(&r);
    EXPECT_EQ(4u, r.dwShape);
    // The texture coordinates are in 64ths: 1/64 here and 17/64 below, 16/64 apart.
    EXPECT_EQ(0.015625f, r.aVertices[1].tu);
    EXPECT_EQ(0.265625f, r.aVertices[3].tv);
    n.AllocSpriteCache();
    n.pSprite->dwShape = 4;
    n.SetPosition(1, 1, 1);
    C3DObject parent;
    C3DObject* child = new C3DObject();
    parent.Attach(child, 0);
    child->AllocSpriteCache();
    // Stands for a shape that is already built. The child is new and has not been updated yet, so
    // it counts as moved without a SetPosition.
    child->pSprite->dwShape = 4;
    child->UpdateTransform(0);
    EXPECT_EQ(0u, child->pSprite->dwShape) << "a moved node rebuilds its sprite";
}

} // namespace

// Checks exact bits instead of a tolerance, so another rounding mode, another sine or a changed
// order of the float operations makes it fail.
TEST_F(NodeTest, RotationsGiveTheSameBitsOnEveryMachine)
{
    // The simulation turns nodes with rounding toward zero; sines and cosines are our own.
    std::fesetround(FE_TOWARDZERO);
    C3DObject n;
    n.SetRotationOrder(513);
    n.SetRotation(0.1f, 0.2f, 0.3f);
    n.RotateY(0.7f);
    n.RotateX(-2.0f);
    // About 636 full turns, which also puts the sine's handling of large angles to the test.
    n.RotateZ(4000.0f);
    const uint32_t expected[9] = {0xBF7CD8EBu, 0xBC258088u, 0xBE1FE026u, 0x3E1BCF5Au, 0x3E2E5471u,
                                  0xBF793CC1u, 0x3D152760u, 0xBF7C3FE7u, 0xBE2A9BE9u};
    // Walks the 3 by 3 rotation part row by row: i = 5 is row 1, column 2.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(n.mLocal.m(i / 3, i % 3)), expected[i]) << "element " << i;
    // The first angle is about 1.34 and not 0.1 - 2.0 = -1.9: the turns go into the matrix, and
    // the angles are read back from it.
    const uint32_t angles[3] = {0x3FAB9347u, 0xC018DFD2u, 0x3F3AB753u};
    EXPECT_EQ(std::bit_cast<uint32_t>(n.eRot.x), angles[0]);
    EXPECT_EQ(std::bit_cast<uint32_t>(n.eRot.y), angles[1]);
    EXPECT_EQ(std::bit_cast<uint32_t>(n.eRot.z), angles[2]);
}
