// The exit dialog behind the EXIT tab: quit the match, surrender, or go back to it. In a
// network game quit is offered only once the local side is out of the game: a player still
// in the match leaves it by surrendering.
#pragma once

#include "gui/InterfaceWindow.h"

constexpr int kExitDialogId = 8402;
enum ExitDialogControl : int { IDC_EXIT_QUIT = 1, IDC_EXIT_CANCEL = 2, IDC_EXIT_SURRENDER = 6 };

class CExitDialog : public InterfaceWindow {
public:
    CExitDialog();
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CExitDialog") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Show() override;
};

// False outside a network game; else whether the local player is out of the game, and his
// control partner too when he shares an army.
bool IsLocalSideOut();
