// The spinning globe with the starter data's "world.a3d": countries by their first letter,
// the shortest turn, the ring that marks the country, a drag that turns without choosing,
// the links between countries and the display-only globe.
#include "SetupScreenTest.h"

#include "match/Countries.h"
#include "setup/SpinningGlobe.h"

#include "Model.h"

#include <cmath>

namespace {

// A bare menu screen holds one globe, and the tests drive it in two ways: one runs the screen's
// modal loop and samples the drawn ring, the others feed keys and mouse messages straight to the
// globe, with no frames running. What the globe reports comes back as WM_COMMAND messages to the
// screen, which keeps them in order. The fixture opens the models and textures first, so a globe
// is built only inside a test body. The letter search needs no globe and is tested without the
// fixture.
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
    // Keeps the high word of each command from control 110 and then passes the message on, so the
    // screen still behaves as an ordinary one. The word is widened through int16_t so that a
    // country of -1, sent as 0xFFFF, would be recorded as -1 and not as 65535.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_COMMAND && LOWORD(wParam) == 110) m_Notices.push_back(int(int16_t(HIWORD(wParam))));
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    CSpinningGlobe* m_pGlobe = nullptr;
    std::vector<int> m_Notices;
};

class SpinningGlobeTest : public SetupScreenTest {};

// The search goes by the English names, not by the country numbers, and wraps round: from Sweden,
// 'S' starts again at Saudi Arabia. With no match, as for 'Z', the country it started from comes
// back, so a caller can use the result without a check.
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
    // Returning 0 keeps the loop going, so the first 199 frames only let the turn play out. Frame
    // 200 copies the pixels under the ring while the screen is still up, then ends the loop with
    // IDOK. The vector is declared before the screen because the hook writes to it by reference.
    CHookedScreen<CGlobeScreen> screen([&](CHookedScreen<CGlobeScreen>& s, int nFrame) {
        if (nFrame < 200) return 0;
        const RECT* r = s.m_pGlobe->GetRing()->GetScreenRect(0);
        ringPixels = guitest::Pixels(g_lpPrimary, *r);
        return IDOK;
    });
    // Chosen before the screen runs, as the set-up screens choose theirs.
    screen.m_pGlobe->SelectCountry(GetCountryIndexEnglish("France"));
    // SetUp leaves menu animations off; they are turned on here before the background models load
    // and the loop starts.
    g_EngineConfig.MenuAnimations = 1;
    screen.LoadBackgroundModels("player");
    screen.DoModal();
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("France"));
    EXPECT_TRUE(pGlobe->IsRingAttached());
    EXPECT_EQ(pGlobe->GetTurnTrack().GetKeyCount(), 0u) << "the turn is over after two seconds";
    size_t nRed = 0;
    // Pixels are 0xRRGGBB. Red must be above 200 and green below 120, so a white pixel (green 255)
    // does not count as part of the ring.
    for (uint32_t p : ringPixels)
        if ((p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 120) ++nRed;
    EXPECT_GT(nRed, 10u) << "the ring shows on the globe";
}

// Packs a mouse position as the messages carry it, x in the low word and y in the high: At(320,
// 240) is 0x00F00140. The cut to 16 bits keeps the sign of a negative x out of the y half.
LPARAM At(int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

// The three notices match the three letter keys, which also shows that SelectCountry, called by
// the program for Russia, sends none. They can be read at once because the globe delivers them
// during HandleInput, without a message loop.
TEST_F(SpinningGlobeTest, LettersChooseAndNotifyEvenWhenNoNameFits)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    pGlobe->SelectCountry(GetCountryIndexEnglish("Russia"));
    EXPECT_EQ(pGlobe->HandleInput(WM_KEYDOWN, 'S', 0), 1);
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("Saudi Arabia"));
    pGlobe->HandleInput(WM_KEYDOWN, 'S', 0);
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("Scotland"));
    // No name begins with 'Z': the country stays and the owner hears of it all the same.
    pGlobe->HandleInput(WM_KEYDOWN, 'Z', 0);
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("Scotland"));
    EXPECT_EQ(screen.m_Notices, (std::vector<int>{GetCountryIndexEnglish("Saudi Arabia"), GetCountryIndexEnglish("Scotland"),
                                                  GetCountryIndexEnglish("Scotland")}));
    EXPECT_EQ(pGlobe->HandleInput(WM_KEYDOWN, '1', 0), 0) << "only letters are taken";
}

TEST_F(SpinningGlobeTest, CountryNoneHidesTheRingWithoutTurning)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    pGlobe->SelectCountry(GetCountryIndexEnglish("Japan"));
    EXPECT_TRUE(pGlobe->IsRingAttached());
    // The first choice leaves a track of two keys, start and end. The count is kept to show that
    // choosing no country leaves that track as it was.
    const size_t nKeys = pGlobe->GetTurnTrack().GetKeyCount();
    EXPECT_EQ(nKeys, 2u);
    pGlobe->SelectCountry(0);
    EXPECT_EQ(pGlobe->GetCountry(), -1);
    EXPECT_FALSE(pGlobe->IsRingAttached());
    EXPECT_FALSE(pGlobe->GetRing()->IsVisible());
    EXPECT_EQ(pGlobe->GetTurnTrack().GetKeyCount(), nKeys) << "no new turn";
    pGlobe->SelectCountry(33);
    EXPECT_EQ(pGlobe->GetCountry(), -1) << "numbers beyond the countries are ignored";
}

TEST_F(SpinningGlobeTest, ATurnGoesTheShortWayRoundInASecond)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    pGlobe->GetGlobe()->SetRotationOrder(513);
    pGlobe->GetGlobe()->SetRotation(0.0f, 3.0f, 0.0f);
    ASSERT_FLOAT_EQ(pGlobe->GetGlobe()->eRot.y, 3.0f);
    // A point whose turn is a yaw of -3 radians.
    const float fAngle = 3.14159265f - 3.0f;
    // From yaw 3.0 the straight way to -3.0 would be 6 radians back. Adding a full turn to the
    // target gives about 3.283, a step of only 0.283, so the end key lies beyond pi and is not
    // folded back into the range of -pi to pi.
    pGlobe->TurnTo(Vec3(std::sin(fAngle), 0.0f, std::cos(fAngle)));
    const CSpline& track = pGlobe->GetTurnTrack();
    ASSERT_EQ(track.GetKeyCount(), 2u);
    EXPECT_EQ(track.GetDuration(), 1000u);
    CEuler end;
    track.GetEndRotation(&end);
    EXPECT_NEAR(end.y, 2.0f * 3.14159265f - 3.0f, 1e-4f) << "through pi, not back through 0";
}

TEST_F(SpinningGlobeTest, ADragTurnsTheGlobeCancelsTheTurnAndChoosesNothing)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    pGlobe->SelectCountry(GetCountryIndexEnglish("France"));
    ASSERT_EQ(pGlobe->GetTurnTrack().GetKeyCount(), 2u);
    // No frame runs in this test, so the pending turn to France cannot move the globe; a change of
    // yaw after this line comes from the drag alone.
    const float fYaw = pGlobe->GetGlobe()->eRot.y;
    pGlobe->HandleInput(WM_LBUTTONDOWN, 0, At(200, 200));
    pGlobe->HandleInput(WM_MOUSEMOVE, 0, At(230, 200));
    EXPECT_EQ(pGlobe->GetTurnTrack().GetKeyCount(), 0u) << "the drag cancels the turn";
    EXPECT_NE(pGlobe->GetGlobe()->eRot.y, fYaw) << "and turns the globe";
    pGlobe->HandleInput(WM_LBUTTONUP, 0, At(240, 200));
    EXPECT_TRUE(screen.m_Notices.empty()) << "the release after a drag chooses nothing";
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("France"));
}

TEST_F(SpinningGlobeTest, LinksStayThroughChoicesAndClearingThemKeepsTheRing)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    // Walks the globe's child list afresh at each call. The ring and the arcs hang on the same
    // list, so clearing the links must take off the arcs and leave the ring attached.
    const auto children = [&] {
        int n = 0;
        for (C3DObject* p = pGlobe->GetGlobe()->pFirstChild; p; p = p->pNext) ++n;
        return n;
    };
    pGlobe->SelectCountry(GetCountryIndexEnglish("France"));
    pGlobe->AddCountryLink(GetCountryIndexEnglish("France"), GetCountryIndexEnglish("Japan"), 0x0000FF);
    pGlobe->AddCountryLink(GetCountryIndexEnglish("US"), GetCountryIndexEnglish("India"), 0xFFFFFFFF);
    pGlobe->AddCountryLink(3, 3, 0x0000FF);
    EXPECT_EQ(children(), 3) << "the ring and two arcs; none from a country to itself";
    pGlobe->SelectCountry(GetCountryIndexEnglish("Japan"));
    pGlobe->SelectCountry(GetCountryIndexEnglish("Sweden"));
    EXPECT_EQ(children(), 3) << "the arcs survive the choices";
    pGlobe->ClearLinks();
    EXPECT_EQ(children(), 1);
    EXPECT_EQ(pGlobe->GetGlobe()->pFirstChild, pGlobe->GetRing());
    EXPECT_TRUE(pGlobe->GetRing()->IsVisible());
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("Sweden"));
}

TEST_F(SpinningGlobeTest, ADisplayOnlyGlobeTurnsButChoosesNothing)
{
    CGlobeScreen screen;
    CSpinningGlobe* pGlobe = screen.m_pGlobe;
    pGlobe->SelectCountry(GetCountryIndexEnglish("France"));
    pGlobe->SetSelectable(false);
    EXPECT_EQ(pGlobe->HandleInput(WM_KEYDOWN, 'J', 0), 0);
    // Press and release at one point, with no move between them, so this is a click and not a
    // drag; it must neither choose nor notify.
    pGlobe->HandleInput(WM_LBUTTONDOWN, 0, At(320, 240));
    pGlobe->HandleInput(WM_LBUTTONUP, 0, At(320, 240));
    EXPECT_EQ(pGlobe->GetCountry(), GetCountryIndexEnglish("France"));
    EXPECT_TRUE(screen.m_Notices.empty());
    const float fYaw = pGlobe->GetGlobe()->eRot.y;
    pGlobe->HandleInput(WM_LBUTTONDOWN, 0, At(200, 200));
    pGlobe->HandleInput(WM_MOUSEMOVE, 0, At(260, 200));
    pGlobe->HandleInput(WM_LBUTTONUP, 0, At(260, 200));
    EXPECT_NE(pGlobe->GetGlobe()->eRot.y, fYaw) << "dragging still turns it";
}

} // namespace
