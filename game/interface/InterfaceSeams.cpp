#include "InterfaceSeams.h"

// Asked by the shell, the front end and the toolkit.

// Asked by the match session and its slices.

namespace {
CMatchInterfaceStandIn* s_pMatchStandIn = nullptr;
} // namespace

void SetMatchInterfaceStandIn(CMatchInterfaceStandIn* pStandIn) { s_pMatchStandIn = pStandIn; }

void SetupMatchCamera() {}

void ShowCountdownBox(bool) {}

void OpenSaveReplayWindow()
{
    if (s_pMatchStandIn) s_pMatchStandIn->OpenSaveReplayWindow();
}

void MarkEndOfMatchButton() {}

void StartEndSequence(int nValue1, int nValue2, int nWinner)
{
    if (s_pMatchStandIn) s_pMatchStandIn->StartEndSequence(nValue1, nValue2, nWinner);
}

void ShowRulesCountdownBox(const char* pszText, uint32_t dwColour)
{
    if (s_pMatchStandIn) s_pMatchStandIn->ShowRulesCountdownBox(pszText, dwColour);
}

void HideRulesCountdownBox() {}

void ClearUnitInfo() {}

void ShowDesignCountdown(const char*, int, int) {}

void ClearOwnSelection() {}

void ToggleBarButton(int) {}

void SetBarButtonEnabled(int nId, bool bEnable)
{
    if (s_pMatchStandIn) s_pMatchStandIn->SetBarButtonEnabled(nId, bEnable);
}

void RefreshBuildPanelIfOpen()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshBuildPanelIfOpen();
}

void UpdateReplayBar() {}

void RefreshUnitPanels()
{
    if (s_pMatchStandIn) s_pMatchStandIn->RefreshUnitPanels();
}

void RefreshFramePanels() {}

void SelectNextUnit(int) {}

// Asked by the game commands and the economy.

// Asked by the game objects and movement.

// Asked by the unit kinds, the landscape and the cameras.
