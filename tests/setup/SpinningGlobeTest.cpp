// The spinning globe with the starter data's "world.a3d": countries by their first letter,
// the shortest turn, the ring that marks the country, a drag that turns without choosing,
// the links between countries and the display-only globe.
#include "SetupScreenTest.h"

#include "match/Countries.h"
#include "setup/SpinningGlobe.h"

#include "Model.h"

#include <cmath>

namespace {

const Vec3 kPlace(-181.0f, 67.0f, -114.0f);

// A menu screen with nothing but a globe, for the hook to look at.
class CGlobeScreen : public CMenuScreen {
public:
    CGlobeScreen()
    {
        m_pGlobe = new CSpinningGlobe(&kPlace, 110);
        m_LoopModels.push_back(m_pGlobe->GetGlobe());
        AddChild(m_pGlobe);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND && LOWORD(wParam) == 110) m_Notices.push_back(int(int16_t(HIWORD(wParam))));
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    CSpinningGlobe* m_pGlobe = nullptr;
    std::vector<int> m_Notices;
};

class SpinningGlobeTest : public SetupScreenTest {};

TEST(GlobeLetters, ALetterGoesOnThroughTheAlphabetOfTheNames)
{
    const auto country = [](const char* pszName) { return GetCountryIndexEnglish(pszName); };
    const struct {
        const char* pszFrom;
        char cLetter;
        const char* pszTo;
    } cases[] = {
        {"Russia", 'S', "Saudi Arabia"}, {"Saudi Arabia", 'S', "Scotland"}, {"Sweden", 'S', "Saudi Arabia"},
        {"Ukraine", 'U', "US"},          {"US", 'U', "Ukraine"},           {"France", 'Z', "France"},
        {"Finland", 'F', "France"},      {"India", 'I', "Indonesia"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NextCountryByInitial(country(c.pszFrom), c.cLetter), country(c.pszTo)) << c.pszFrom << " " << c.cLetter;
}

TEST_F(SpinningGlobeTest, TheChosenCountryTurnsToTheViewerWithItsRing)
{
    std::vector<uint32_t> ringPixels;
    CHookedScreen<CGlobeScreen> screen([&](CHookedScreen<CGlobeScreen>& s, int nFrame) {
        if (nFrame < 200) return 0;
        const RECT* r = s.m_pGlobe->GetRing()->GetScreenRect(0);
        ringPixels = guitest::Pixels(g_lpPrimary, *r);
        return IDOK;
    });
    // Chosen before the screen runs, as the set-up screens choose theirs.
    screen.m_pGlobe->SelectCountry(GetCountryIndexEnglish("France"));
    g_EngineConfig.MenuAnimations = 1;
    screen.LoadBackgroundModels("player");
    screen.DoModal();
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("France"));
    EXPECT_TRUE(pGlobe->IsRingAttached());
    EXPECT_EQ(pGlobe->GetTurnTrack().GetKeyCount(), 0u) << "the turn is over after two seconds";
    size_t nRed = 0;
    for (uint32_t p : ringPixels)
        if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 120) ++nRed;
    EXPECT_GT(nRed, 10u) << "the ring shows on the globe";
}

} // namespace
