// The mouse engine's thread reads the height field's bounds and the main camera's target
// while the main thread runs frames and resets the field.
#include "CameraFixture.h"

#include <atomic>
#include <thread>

namespace {

using CameraThreadTest = CameraTest;

TEST_F(CameraThreadTest, BoundsAndTargetReadFromAnotherThreadAreWhole)
{
    TestGround ground;
    ground.fMinX = -500.0f;
    ground.fMaxX = 500.0f;
    ground.fMinZ = -500.0f;
    ground.fMaxZ = 500.0f;
    InstallGround(&ground);
    g_bGameCamera = true;
    _Terrain_Camera& camera = Camera();
    camera._Keep_Above_Terrain = false;
    std::atomic<bool> bStop{false};
    std::atomic<int> nBad{0};
    std::thread mouse([&] {
        while (!bStop) {
            const std::shared_ptr<const HeightField> pField = g_pHeightField.GetOrCreate();
            // A record is either empty or whole.
            if (!pField->IsEmpty() && (pField->fMinX != -500.0f || pField->fMaxZ != 500.0f)) ++nBad;
            // Targets are always written as (k, y, 3k).
            const Vec3 p = camera.Get_Published_Position();
            if (p.z != 3.0f * p.x) ++nBad;
        }
    });
    float t = camera._Last_Time;
    camera.Set_Position(Vec3());
    for (int i = 0; i < 2000; ++i) {
        const float k = float(i % 100);
        camera.Set_Position(Vec3(k, 2.0f * k, 3.0f * k));
        // The level reset; the next frame fills the bounds again.
        if (i % 50 == 0) ResetHeightField(&g_pHeightField);
        camera.Update(t += 0.01f);
        camera.Set_Position(Vec3(k, 2.0f * k, 3.0f * k));
    }
    bStop = true;
    mouse.join();
    EXPECT_EQ(nBad.load(), 0);
}

} // namespace
