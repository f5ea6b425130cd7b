/*
 * Builds and tears down the window that fills the screen during a match and carries the initial
 * units panel. The current one is held in g_pMasterInterface; CreateMasterInterface deletes the
 * previous screen before it registers and draws the new one. The lookups check the window's type
 * name before casting and give null when it does not match.
 */
#include "MatchScreen.h"

#include "InitialUnitsPanel.h"
#include "gui/InterfaceWindow.h"
#include "shell/Shell.h"

#include "ShellServices.h"

CMasterInterface::CMasterInterface(const LevelInfoRecord& info) : m_LevelInfo(info)
{
    // The name may fill its whole array, so the last byte is forced to zero.
    m_LevelInfo.szName[sizeof(m_LevelInfo.szName) - 1] = '\0';
    SetId(0);
    SetRect(0, 0, g_nScreenWidth, g_nScreenHeight, true, false);
    auto* panel = new CInitialUnitsPanel();
    AddChild(panel);
}

CMasterInterface::~CMasterInterface()
{
    // A screen that is no longer the registered one leaves the pointer alone.
    if (g_pMasterInterface == this) g_pMasterInterface = nullptr;
}

bool CMasterInterface::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CMasterInterface") || CGameDialog::IsKindOf(pszTypeName);
}

CInitialUnitsPanel* CMasterInterface::GetInitialUnitsPanel()
{
    CDDWindow* w = GetDlgItem(kInitialUnitsPanelId);
    return w && w->IsKindOf("CInitialUnitsPanel") ? static_cast<CInitialUnitsPanel*>(w) : nullptr;
}

void CMasterInterface::Update()
{
    ++m_dwFrames;
    UpdateInterfaceWindows(this);
    CGameDialog::Update();
}

CMasterInterface* GetMasterInterface()
{
    CDDWindow* w = g_pMasterInterface;
    return w && w->IsKindOf("CMasterInterface") ? static_cast<CMasterInterface*>(w) : nullptr;
}

CMasterInterface* CreateMasterInterface(const LevelInfoRecord& info)
{
    DestroyMasterInterface();
    auto* screen = new CMasterInterface(info);
    g_pMasterInterface = screen;
    screen->Draw(true);
    return screen;
}

void DestroyMasterInterface()
{
    CMasterInterface* screen = GetMasterInterface();
    if (!screen)
        return;
    // Cleared before the delete, so GetMasterInterface already gives null while the destructor
    // runs.
    g_pMasterInterface = nullptr;
    delete screen;
}
