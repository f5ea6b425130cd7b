// Services of other parts of the game that the toolkit uses before their owners exist.
#include "GuiSeams.h"

#include "shell/ShellState.h"

#include <cstdlib>

void CSelectionBox::Begin(int x, int y, int nButton)
{
    if (m_bPressed || m_nDragButton)
        return;
    m_bPressed = true;
    m_nButton = nButton;
    m_ptStart = m_ptCurrent = {x, y};
}

void CSelectionBox::Move(int x, int y)
{
    if (m_nDragButton) {
        m_ptCurrent = {x, y};
        return;
    }
    if (m_bPressed && (std::abs(x - m_ptStart.x) > 2 || std::abs(y - m_ptStart.y) > 2)) {
        m_nDragButton = m_nButton;
        m_ptCurrent = {x, y};
    }
}

void CSelectionBox::End(int x, int y, int nCursor)
{
    m_bPressed = false;
    if (m_nDragButton) {
        Move(x, y);
        SetGameCursor(nCursor);
        m_nDragButton = 0;
    }
}

CSysMemSurface* GrowSurfaceArray(CSysMemSurface* pArray, int* pCount, int n)
{
    CSysMemSurface* grown = new CSysMemSurface[static_cast<size_t>(*pCount + n)];
    for (int i = 0; i < *pCount; ++i)
        grown[i].m_lpSurface = pArray[i].m_lpSurface;
    delete[] pArray;
    *pCount += n;
    return grown;
}
