// Services of other parts of the game that the toolkit uses before their owners exist: the
// mouse-drag detector of the player input, the grow helper of surface arrays of the set-up
// screens, and the game's model loader. Each is the smallest form the toolkit needs; the owners
// replace them.
#pragma once

#include "surface.h"

class C3DModel;

// Detects mouse drags: a press becomes a drag once the pointer is more than 2 pixels away.
class CSelectionBox {
public:
    CSelectionBox() = default;
    void Begin(int x, int y, int nButton);
    void Move(int x, int y);
    void End(int x, int y, int nCursor);
    int GetDragButton() const { return m_nDragButton; }
    bool IsPressed() const { return m_bPressed; }
    bool IsDragging() const { return m_nDragButton != 0; }
    POINT GetStart() const { return m_ptStart; }
    POINT GetCurrent() const { return m_ptCurrent; }
    // A drag that measures its steps moves its start along.
    void SetStart(int x, int y) { m_ptStart = {x, y}; }

private:
    bool m_bPressed = false;
    int m_nButton = 0;
    int m_nDragButton = 0;
    POINT m_ptStart = {0, 0};
    POINT m_ptCurrent = {0, 0};
    RECT m_rcBox = {0, 0, 0, 0};
};

// A new array of count + n empty surfaces with the old ones copied to its start; the old array
// is freed and the count grows by n.
CSysMemSurface* GrowSurfaceArray(CSysMemSurface* pArray, int* pCount, int n);

// Loads a model file from the models library (setting "ReadFromLibrary") or the models folder;
// non-zero when loaded. A model that cannot be loaded asks "Could not load model: %s" with OK
// (the caller goes on without it) and Cancel (the program ends with exit code 1).
int LoadGameModel(C3DModel* pModel, const char* pszFileName);
