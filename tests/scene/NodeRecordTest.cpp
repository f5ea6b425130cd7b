// The node's save record, the group node and the light-carrying node.
#include "SceneDevice.h"

#include "3DObject.h"
#include "LightObject.h"
#include "Model.h"
#include "ModelAnim.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Writes a scene node with Save, checks single bytes of the record, and loads it into a fresh
// node. Refused records must leave the node exactly as it was. The same file checks that a group's
// bounds ignore its children and that a light node passes its position to its light in Prerender.
// Only the light test needs a display, so it calls Start first.
TEST(NodeRecord, FortyBytesOrEightyFourWithAController)
{
    C3DObject n;
    n.SetPosition(1.5f, -2.0f, 3.0f);
    n.SetRotation(0.1f, 0.2f, 0.3f);
    n.poly = 77;
    std::vector<uint8_t> rec;
    n.Save(rec);
    ASSERT_EQ(40u, rec.size());
    // Byte 36 tells whether a controller follows the 40 fixed bytes: 0 here, 1 below, where the
    // controller adds 84 - 40 = 44 bytes.
    EXPECT_EQ(0x00u, rec[36]);
    EXPECT_EQ(77u, rec[32]);
    // The rotation order, low byte first: 1 + 2 * 256 = 513.
    EXPECT_EQ(513u, uint32_t(rec[28]) | uint32_t(rec[29]) << 8);

    n.pModelAnim = new CModelAnimController();
    n.pModelAnim->Init(0, 9, 2);
    n.pModelAnim->m_nCurrent = 4;
    rec.clear();
    n.Save(rec);
    ASSERT_EQ(84u, rec.size());
    EXPECT_EQ(1u, rec[36]);

    C3DObject m;
    // The last argument is the load time. The 5000 turns up below as the controller's
    // m_dwLastUpdate.
    ASSERT_TRUE(m.Load(rec.data(), uint32_t(rec.size()), 5000));
    EXPECT_EQ(-2.0f, m.vPos.y);
    EXPECT_EQ(0.3f, m.eRot.z);
    EXPECT_EQ(77, m.poly);
    ASSERT_NE(nullptr, m.pModelAnim) << "a controller is made to hold the loaded one";
    EXPECT_EQ(nullptr, m.pModelAnim->m_pNode) << "and stays unbound";
    EXPECT_EQ(4, m.pModelAnim->m_nCurrent);
    EXPECT_EQ(5000u, m.pModelAnim->m_dwLastUpdate);
    EXPECT_TRUE(m.dwFlags & NODE_MOVED);
    // A matrix built from the loaded angles would have an element below 1 here. NODE_MOVED is set
    // all the same.
    EXPECT_EQ(1.0f, m.mLocal._11) << "the local matrix is not rebuilt";
}

TEST(NodeRecord, SpriteAndDeathFlagsComeBack)
{
    std::vector<uint8_t> rec(40, 0);
    rec[0] = NODE_SPRITE | NODE_VISIBLE;
    C3DObject n;
    ASSERT_TRUE(n.Load(rec.data(), 40, 0));
    ASSERT_NE(nullptr, n.pSprite);
    EXPECT_EQ(0u, n.pSprite->dwShape);
    // The same node is loaded again, so the sprite from the first load has to go.
    rec[0] = NODE_DEAD | NODE_VISIBLE;
    ASSERT_TRUE(n.Load(rec.data(), 40, 0));
    EXPECT_EQ(nullptr, n.pSprite);
    EXPECT_FALSE(n.dwFlags & NODE_SPRITE);
    EXPECT_EQ(0, n.Animate(0));
    EXPECT_EQ(0, n.Render() && n.pModel);
}

TEST(NodeRecord, ShortOrDamagedRecordsChangeNothing)
{
    C3DObject src;
    src.pModelAnim = new CModelAnimController();
    src.pModelAnim->Init(0, 9, 2);
    std::vector<uint8_t> rec;
    src.Save(rec);
    C3DObject n;
    n.SetPosition(9, 9, 9);
    // 0 and 39 are short of the fixed part. 40 holds it, but byte 36 announces a controller, and
    // 83 is one byte short of that controller's end.
    for (uint32_t len : {0u, 39u, 40u, 83u}) {
        EXPECT_FALSE(n.Load(rec.data(), len, 0)) << len;
        EXPECT_EQ(9.0f, n.vPos.x);
        EXPECT_EQ(nullptr, n.pModelAnim);
    }
    // The length is right this time, so the refusal comes from the value alone, and it must come
    // before any field of the node is written.
    rec[40 + 24] = 99;   // play mode 99
    EXPECT_FALSE(n.Load(rec.data(), uint32_t(rec.size()), 0));
    EXPECT_EQ(9.0f, n.vPos.x);
}

TEST(NodeRecord, GroupKeepsItsBoundsWhenChildrenChange)
{
    C3DModel* m = new C3DModel();
    const Vec3 lo(-5, -5, -5), hi(5, 5, 5);
    m->SetBounds(&lo, &hi);
    C3DGroup g;
    C3DObject* child = new C3DObject();
    child->SetModel(m);
    g.Attach(child, 1);
    // The child's box runs from -5 to 5, so merged bounds would show 5 in corner 7 and -5 in
    // corner 0.
    EXPECT_EQ(0.0f, g.aBox[7].x);
    g.Detach(child, 1);
    EXPECT_EQ(0.0f, g.aBox[0].x);
    // After Detach the child belongs to the test again, which frees the node and the model itself.
    child->SetModel(nullptr);
    delete child;
    delete m;
}

class LightObjectTest : public SceneDeviceTest {};

TEST_F(LightObjectTest, HiddenAndMovedSwitchesOffAndStillMoves)
{
    Start();
    // Prerender is called here without RenderFrame, so the test sets the camera itself and clears
    // it at the end.
    g_pCurrentCamera = &g_Cameras[0];
    C3DGroup root;
    C3DLightObject* light = new C3DLightObject();
    root.Attach(light, 0);
    light->SetColour(0x00FFFFFF);
    root.Show();
    light->C3DObject::SetPosition(10, 20, 30);
    root.Prerender();
    ASSERT_NE(nullptr, light->m_D3DLight.m_pLight);
    EXPECT_TRUE(light->m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
    EXPECT_EQ(20.0f, light->m_Desc.m_vPosition.y);
    // The node was never turned, so its z axis is still (0, 0, 1).
    EXPECT_EQ(1.0f, light->m_Desc.m_vDirection.z) << "the node's z axis";

    light->Hide();
    light->C3DObject::SetPosition(-10, 0, 0);
    root.Prerender();
    EXPECT_FALSE(light->m_D3DLight.m_dwFlags & LIGHTF_INVIEWPORT);
    EXPECT_EQ(-10.0f, light->m_Desc.m_vPosition.x);
    g_pCurrentCamera = nullptr;
}

} // namespace
