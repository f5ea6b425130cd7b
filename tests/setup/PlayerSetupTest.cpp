// The player set-up screen on the starter data: its start from the slot or the settings
// file, the weapon sets, countries, colour schemes and patterns, the insignia, the ring on
// the globe and the preview, and what OK and Back leave behind.
#include "SetupScreenTest.h"

#include "match/Countries.h"
#include "setup/CamoPreview.h"
#include "setup/PlayerSetup.h"
#include "setup/SpinningGlobe.h"

#include "Model.h"

namespace {

class PlayerSetupTest : public SetupScreenTest {};

TEST_F(PlayerSetupTest, TheRingShowsTheCountryOnTheGlobe)
{
    std::vector<uint32_t> ringPixels;
    CHookedScreen<CPlayerSetupScreen> screen(
        [&](CHookedScreen<CPlayerSetupScreen>& s, int nFrame) {
            if (nFrame < 200) return 0;
            ringPixels = guitest::Pixels(g_lpPrimary, *s.m_pGlobe->GetRing()->GetScreenRect(0));
            return IDOK;
        },
        &g_GameSetup, 0);
    screen.DoModal();
    size_t nRed = 0;
    for (uint32_t p : ringPixels)
        if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 120) ++nRed;
    EXPECT_GT(nRed, 10u) << "the ring shows on the globe";
}

} // namespace
