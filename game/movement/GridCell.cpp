// Landscape objects filed in the cells of the object grid.
#include "movement/GridCell.h"

#include <algorithm>

GridCellHooks g_GridCellHooks;

void CGridCell::AddItem(C3DObject* pObject)
{
    if (std::find(m_Items.begin(), m_Items.end(), pObject) == m_Items.end())
        m_Items.push_back(pObject);
}

void CGridCell::RemoveItem(C3DObject* pObject)
{
    const auto it = std::find(m_Items.begin(), m_Items.end(), pObject);
    if (it != m_Items.end())
        m_Items.erase(it);
}

CGridCell* FindGridCell(float x, float z)
{
    return g_GridCellHooks.pfnCellAt ? g_GridCellHooks.pfnCellAt(x, z) : nullptr;
}
