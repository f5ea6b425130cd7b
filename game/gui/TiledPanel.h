// A dialog of the match screen whose background is its picture repeated in 64 x 64 tiles from
// its top left corner (the frame's background when it has no picture). OK and Cancel end it.
#pragma once

#include "DDDialog.h"

class CTiledPanel : public CDDDialog {
public:
    CTiledPanel();
    bool IsKindOf(const char* pszTypeName) const override;
    void DrawBackground() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Each frame: drawn again over what it shows, without the background.
    void Update() override;

    static constexpr int kTile = 64;
};
