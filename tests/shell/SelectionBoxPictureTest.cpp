// The selection box as the match frame draws it: a scripted drag over a few frames, the
// box over units of both sides, compared exactly with its reference picture.
#include "../scene/RenderDeviceFixture.h"
#include "../scene/ScenePicture.h"

#include "interface/MarkerRenderStates.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "shell/SelectionOverlay.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "win/platform.h"

#include <cstdlib>
#include <string>

namespace {

// The drag the mouse makes: pressed at one point, a drag once more than 2 pixels away.
struct ScriptedDrag {
    bool bPressed = false;
    POINT start = {0, 0}, now = {0, 0};
    bool Dragging() const { return bPressed && (std::abs(now.x - start.x) > 2 || std::abs(now.y - start.y) > 2); }
};
ScriptedDrag g_Drag;

// The scene under the box: bands of grey, red and blue, so that the additive fill and the
// inverting outline show on each.
void DrawBackdrop()
{
    const struct {
        RECT rc;
        DWORD dwColour;
    } bands[] = {{{0, 0, 640, 160}, 0x4208}, {{0, 160, 640, 320}, 0x9800}, {{0, 320, 640, 480}, 0x0013}};
    for (const auto& b : bands) {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = b.dwColour;
        RECT rc = b.rc;
        g_lpBackBuffer->Blt(&rc, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }
}

class SelectionBoxPictureTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        PlatformSetVirtualClock(1);
        SetSelectionSource(&m_Selection);
        // Unit 5 is the local player's, unit 1030 another player's; both lie in the box.
        g_nLocalPlayer = 0;
        m_Own.m_wPlayer = 0;
        m_Foreign.m_wPlayer = 1;
        g_apObjects[5] = &m_Own;
        g_apObjects[1030] = &m_Foreign;
        g_Drag = ScriptedDrag();
        // No shake: its curves would draw from the presentation generator before the box's.
        g_bCameraShake = 0;
        // Presented by blits of the active views (none), the back buffer keeps the frame's picture.
        m_bUseFlip = g_bUseFlip;
        g_bUseFlip = 0;
        g_bScreenReady = 1;
        SeedVisualRand(1);
        ResetSelectionOverlay();
    }
    void TearDown() override
    {
        g_bScreenReady = 0;
        g_bCameraShake = 1;
        g_bUseFlip = m_bUseFlip;
        SetSelectionSource(nullptr);
        g_apObjects[5] = g_apObjects[1030] = nullptr;
        ResetSelectionOverlay();
        PlatformSetVirtualClock(0);
        RenderDeviceTest::TearDown();
    }
    // The drag of the test is the player's selection box; both units' icons lie in it.
    struct CDragSelection : CSelectionSource {
        bool GetBox(RECT* p, bool* pOther) override
        {
            *pOther = false;
            if (!g_Drag.Dragging()) return false;
            *p = {std::min(g_Drag.start.x, g_Drag.now.x), std::min(g_Drag.start.y, g_Drag.now.y),
                  std::max(g_Drag.start.x, g_Drag.now.x), std::max(g_Drag.start.y, g_Drag.now.y)};
            return true;
        }
        void ObjectsInIconRect(const RECT*, std::vector<uint16_t>* p) override { *p = {5, 1030}; }
    } m_Selection;
    CGameObject m_Own{nullptr, nullptr}, m_Foreign{nullptr, nullptr};
    BOOL m_bUseFlip = 0;

    // One frame of the match at a time of the virtual clock, over the backdrop that stands in
    // for the scene (the frame's render pass has no scene to draw, and its presentation no
    // active view to copy: the back buffer keeps the picture).
    static void Frame(DWORD dwTime)
    {
        PlatformSetVirtualTime(dwTime);
        DrawBackdrop();
        RunFrame(nullptr);
    }
};

TEST_F(SelectionBoxPictureTest, DraggedBoxOverUnitsOfBothSides)
{
    g_Drag.bPressed = true;
    g_Drag.start = g_Drag.now = {140, 110};
    Frame(20000);
    g_Drag.now = {142, 111};  // not yet a drag
    Frame(20040);
    EXPECT_EQ(BackPixel(140, 110), 0x4208) << "no box before the pointer has moved 3 pixels";
    g_Drag.now = {400, 300};
    Frame(20080);
    g_Drag.now = {470, 360};
    Frame(20120);
    EXPECT_EQ(g_bBoxHasOwn, 1);
    EXPECT_EQ(g_bBoxHasForeign, 1);

    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/shell/ref", "selection_box_match_frame",
                                   ScenePictureOf(g_lpBackBuffer));
}

TEST_F(SelectionBoxPictureTest, TheFrameLeavesTheMarkersRenderStatesOffForTheBox)
{
    g_Drag.bPressed = true;
    g_Drag.start = {10, 10};
    g_Drag.now = {60, 50};
    Frame(30000);
    DWORD dwCull = 0, dwFog = 0, dwBlend = 1;
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_CULLMODE, &dwCull);
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_FOGENABLE, &dwFog);
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, &dwBlend);
    EXPECT_EQ(dwCull, DWORD(D3DCULL_CCW));
    EXPECT_EQ(dwFog, DWORD(TRUE));
    EXPECT_EQ(dwBlend, DWORD(FALSE));

    SetMarkerRenderStates(g_lpD3DDevice3, true);
    DWORD dwSrc = 0, dwDest = 0;
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_CULLMODE, &dwCull);
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_FOGENABLE, &dwFog);
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_SRCBLEND, &dwSrc);
    g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_DESTBLEND, &dwDest);
    EXPECT_EQ(dwCull, DWORD(D3DCULL_NONE));
    EXPECT_EQ(dwFog, DWORD(FALSE));
    EXPECT_EQ(dwSrc, DWORD(D3DBLEND_ONE));
    EXPECT_EQ(dwDest, DWORD(D3DBLEND_ONE));
    SetMarkerRenderStates(nullptr, true);  // no device: nothing happens
}

} // namespace
