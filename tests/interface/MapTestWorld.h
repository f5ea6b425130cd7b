// The bench of the map windows' tests: the interface's screen over a landscape of 3000 units
// from the origin, the extent of the world's squares.
#pragma once

#include "InterfaceTestWorld.h"

#include "interface/InGameOptions.h"
#include "interface/MapWindow.h"
#include "interface/RadioMessages.h"
#include "interface/ResourceWindow.h"
#include "landscape/Landscape.h"

namespace uitest {

// The match screen with the map window and the in-game options in the order the screen makes
// its windows: the map window, then the options, which apply the saved settings to windows not
// shown yet, then the radio messages and the resource window shown as the screen shows them
// last.
inline CMasterInterface* AddMapAndOptions(CMasterInterface* pScreen, const char* pszLevel = "pocket")
{
    if (!pScreen) return nullptr;
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->Hide();
    if (g_pResourceWindow) g_pResourceWindow->Hide();
    pScreen->AddChild(new CMapWindow(pszLevel));
    pScreen->AddChild(new CInGameOptionsWindow());
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->Show();
    if (g_pResourceWindow) g_pResourceWindow->Show();
    UpdateInterfaceWindows(pScreen);
    return pScreen;
}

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
