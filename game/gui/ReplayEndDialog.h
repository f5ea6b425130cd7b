// The dialog shown when a replay has been played to its end: a line of text and an OK
// picture button.
#pragma once

#include "DDDialog.h"

// 300 x 150 without a title: text 171 in (10, 20)-(290, 45), the button "repok.bmp" (id 1)
// in (115, 90)-(185, 122). The button ends it with 1.
class CReplayEndDialog : public CDDDialog {
public:
    CReplayEndDialog();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
};

// Shows the dialog modally; its result.
int ShowReplayEndDialog();
