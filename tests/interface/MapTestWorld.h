// The bench of the map windows' tests: the interface's screen over a landscape of 3000 units
// from the origin, the extent of the world's squares.
#pragma once

#include "InterfaceTestWorld.h"

#include "landscape/Landscape.h"

namespace uitest {

class MapScreen : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        m_Land.aBox[0] = Vec3(0.0f, 0.0f, 0.0f);
        m_Land.aBox[7] = Vec3(3000.0f, 100.0f, 3000.0f);
        g_pLandscape = &m_Land;
    }
    void TearDown() override
    {
        DestroyMasterInterface();
        g_pLandscape = nullptr;
        InterfaceScreen::TearDown();
    }

    CLandscape m_Land;
};

} // namespace uitest
