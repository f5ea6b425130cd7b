// The cells of the object grid: landscape items and the two passability tests of moving units.
#include "movement/GridCell.h"

#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"

#include <algorithm>

int CGridCell::AddItem(C3DObject* pItem)
{
    // The search keeps each item at most once in the cell, which is why RemoveItem can stop after
    // erasing one entry.
    const int n = FindItem(pItem);
    if (n >= 0)
        return n;
    // The array grows to its exact new size.
    m_Items.reserve(m_Items.size() + 1);
    m_Items.push_back(pItem);
    return int(m_Items.size()) - 1;
}

void CGridCell::RemoveItem(C3DObject* pItem)
{
    const int n = FindItem(pItem);
    if (n < 0)
        return;
    m_Items.erase(m_Items.begin() + n);
    m_Items.shrink_to_fit();
}

int CGridCell::FindItem(const C3DObject* pItem) const
{
    const auto it = std::find(m_Items.begin(), m_Items.end(), pItem);
    return it == m_Items.end() ? -1 : int(it - m_Items.begin());
}

bool CGridCell::IsFreeFor(CGameObject* pUnit) const
{
    const GridMover mover = DescribeMover(pUnit);
    if (!(dwFlags & mover.dwPassMask) || !m_Items.empty())
        return false;
    // The unit's own cell is excused only from the object and structure tests; missing pass bits
    // or a landscape item have already refused it above.
    if (pUnit->nFieldOn == nIndex)
        return true;
    return !pFirstObject && !(dwFlags & (CELL_STRUCTURE | CELL_BLOCKED));
}

bool CGridCell::CanEnter(CGameObject* pUnit) const
{
    const GridMover mover = DescribeMover(pUnit);
    if (!(dwFlags & mover.dwPassMask) || (dwFlags & (CELL_STRUCTURE | CELL_BLOCKED)) || !m_Items.empty())
        return false;
    // Here the own cell comes after the structure and blocked bits, so those refuse even the unit
    // standing on it.
    if (pUnit->nFieldOn == nIndex)
        return true;
    // The walk ends at the unit itself, so objects filed behind it in the chain are not looked at.
    for (CGameObject* p = pFirstObject; p && p != pUnit; p = p->m_pNextInCell) {
        if ((p->Type & 0x100) && !(p->State & 0x30000000))
            return false;
    }
    return true;
}

CGridCell* FindGridCell(float x, float z)
{
    return g_pObjectGrid ? g_pObjectGrid->CellAt(x, z) : nullptr;
}
