// The first viewport made again (the program makes viewport 0 in the render pass's start and
// once more for the menus): render-state changes then go through the new one.
#include "SceneDevice.h"

#include "RenderStates.h"

namespace {

class FirstViewportTest : public SceneDeviceTest {};

TEST_F(FirstViewportTest, RemakingTheFirstViewportMakesTheNewOneFirst)
{
    Start();
    ASSERT_TRUE(viewport[0].IsPrimary());
    ASSERT_TRUE(viewport[0].Create(0, 0, 20, 20));
    EXPECT_TRUE(viewport[0].IsPrimary()) << "the released viewport is no longer the device's first";
    EXPECT_EQ(g_pFirstD3DViewport, viewport[0].m_pViewport);
    g_RenderStates.SetFog(0, 700.0f, 702.0f, 705.0f);
    EXPECT_NE(g_pCurrentD3DViewport, nullptr);
}

} // namespace
