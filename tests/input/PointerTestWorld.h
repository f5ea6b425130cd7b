// The bench of the match pointer's tests: the in-game interface's small world of real objects,
// the keyboard's polled state set key by key, and each object's screen rectangle as the last
// frame would have left it.
#pragma once

#define KV_INTERFACE_TEST_DIR KV_INPUT_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "input/Keyboard.h"
#include "input/SelectionBox.h"
#include "input/ViewMouse.h"
#include "interface/ObjectIdList.h"
#include "match/Slices.h"

#include "Render.h"
#include "Viewport.h"

#include <initializer_list>

namespace pointertest {

using namespace uitest;

constexpr uint8_t kShift = 42, kCtrl = 29, kAlt = 56, kSpace = 57;

inline std::vector<uint16_t> Ids(const CObjectIdList& list)
{
    return std::vector<uint16_t>(list.Ids(), list.Ids() + list.GetCount());
}

class PointerWorld : public ::testing::Test, public WorldBench {
protected:
    void SetUp() override
    {
        BuildWorld();
        ResetKeyboardState();
        ResetViewMouse();
        m_SavedView = viewport[0].m_rcScreen;
        viewport[0].m_rcScreen = RECT{0, 0, 640, 400};
    }
    void TearDown() override
    {
        viewport[0].m_rcScreen = m_SavedView;
        ResetKeyboardState();
        g_SelectionBox.Reset(false);
        TearDownWorld();
    }

    // The keys held, as the keyboard thread polled them and as the key events left them.
    static void Hold(std::initializer_list<uint8_t> keys)
    {
        ResetKeyboardState();
        for (uint8_t k : keys) {
            g_abKeyboardState[k] = 0x80;
            if (k == kAlt) g_bAltHeld = true;
            if (k == kSpace) g_bSpaceHeld = true;
            if (k == kCtrl) g_bCtrlHeld = true;
            if (k == kShift) g_bShiftHeld = true;
        }
    }

    // An object drawn last frame at the screen rectangle.
    CGameObject* Drawn(int nPlayer, int nKind, RECT r, float x = 300.0f, float z = 300.0f)
    {
        CGameObject* p = Birth(nPlayer, nKind, x, z);
        p->SetVisibleInView(true, 0);
        p->SetCulled(false, 0);
        p->SetScreenRect(&r, 0);
        RebuildObjectChain();
        return p;
    }

    RECT m_SavedView = {};
};

} // namespace pointertest
