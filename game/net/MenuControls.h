// Showing and hiding the controls of the network screens, their 3D buttons with their models.
#pragma once

#include "gui/DDWindow.h"
#include "gui/Menu3D.h"

inline void ShowControl(CDDWindow* pWindow, bool bShow)
{
    if (!pWindow) return;
    pWindow->SetStyle(bShow ? (pWindow->GetStyle() | WS_VISIBLE) : (pWindow->GetStyle() & ~uint32_t(WS_VISIBLE)));
}

// A 3D button of the screen: its model follows the button's style on its next update, and
// must not show for a frame after it was hidden.
inline void ShowMenuButton(CDDWindow* pScreen, int nId, bool bShow)
{
    C3DButton* pButton = dynamic_cast<C3DButton*>(pScreen->FindChild(nId));
    if (!pButton) return;
    ShowControl(pButton, bShow);
    if (!bShow && pButton->m_pModel) pButton->m_pModel->Hide();
}

inline bool IsMenuButtonShown(CDDWindow* pScreen, int nId)
{
    const CDDWindow* pButton = pScreen->FindChild(nId);
    return pButton && (pButton->GetStyle() & WS_VISIBLE) != 0;
}
