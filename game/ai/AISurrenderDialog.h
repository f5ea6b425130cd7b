// The question a beaten computer player asks the local player: accept its surrender?
#pragma once

#include "gui/DDDialog.h"

constexpr int kSurrenderDialogId = 4029;
constexpr int kSurrenderYes = 6;
constexpr int kSurrenderNo = 7;
constexpr int kSurrenderTextId = 1495;

class CSurrenderDialog : public CDDDialog {
public:
    explicit CSurrenderDialog(const char* pszQuestion);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
};
