// The selection box (rubber band): the rectangle the player drags with a mouse button held.
// A press arms it, pointer moves stretch it once they leave a dead zone of two pixels, and the
// release ends it. The match views' box is g_SelectionBox; the minimap, the battle-plan map,
// the spinning globe and other windows keep boxes of their own to tell a click from a drag.
#pragma once

#include "win/windows.h"

#include <atomic>
#include <cstdint>

class CSelectionBox {
public:
    CSelectionBox() = default;

    // Clears the press and the drag; bInViews makes it the match views' box, which is clipped
    // to the view it started in (the frame draws its outline).
    void Reset(bool bInViews);
    // The box stops being the match views' (at the end of the program and between matches).
    void DestroyBoxObject();
    // Ignored while a press or a drag exists.
    void Begin(int x, int y, int nButton);
    // True when a drag with the button is under way or starts now.
    bool CheckDrag(int x, int y, int nButton);
    void Move(int x, int y);
    // Ends the press and the drag; after a drag the cursor nCursor is shown again.
    void End(int x, int y, int nCursor);
    // The normalised box, clipped to the view it started in when the box has its 3D object.
    void GetRect(RECT* pOut) const;

    bool IsDragging(int nButton) const { return nDragButton.load() == nButton; }
    bool IsDragging() const { return nDragButton.load() != 0; }
    int GetDragButton() const { return nDragButton.load(); }
    bool IsPressed() const { return nPressedButton != 0; }
    POINT GetStart() const { return {nStartX, nStartY}; }
    POINT GetCurrent() const { return {nCurX, nCurY}; }
    // A drag that measures its steps moves its start along.
    void SetStart(int x, int y)
    {
        nStartX = x;
        nStartY = y;
    }
    bool HasBoxObject() const { return bInViews; }

    int32_t nStartX = 0, nStartY = 0;
    int32_t nCurX = 0, nCurY = 0;
    int32_t nPressedButton = 0;  // 0 none, 1 left, 2 right
    bool bInViews = false;
    // The button whose drag is under way (0 none); the keyboard thread reads it.
    std::atomic<int32_t> nDragButton{0};
};

extern CSelectionBox g_SelectionBox;

// The current press of the match views began inside the small window.
extern uint8_t g_bPressInSmallView;
