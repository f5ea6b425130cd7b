// The landscape preview and the landscape selection on the starter levels.
#include "SetupScreenTest.h"

#include "setup/LandscapeSelect.h"

#include "Model.h"

namespace {

class LandscapeSelectTest : public SetupScreenTest {};

TEST_F(LandscapeSelectTest, ThePreviewShowsTheLevelsModel)
{
    LandscapePreview preview(351, 101, 609, 263, 1018, true);
    preview.LoadLandscape("pocket", 1.0f, 1.0f);
    ASSERT_TRUE(preview.HasModel());
    C3DObject* p = preview.GetObject();
    // In front of the view, tilted by 30 degrees, as far off as twice its size.
    EXPECT_NEAR(p->vPos.z, 2.0f * p->fRadius, 0.01f);
    EXPECT_NEAR(p->mLocal._22, 0.866025f, 1e-5f);
}

} // namespace
