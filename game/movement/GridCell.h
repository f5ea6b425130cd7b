// The cells of the world's object grid as the landscape objects use them: each cell keeps
// the landscape objects that stand in it. The grid itself (origin, cell size, rows and
// columns) belongs to the movement code, which is not built yet: it installs the cell
// lookup in g_GridCellHooks; without it nothing is filed.
#pragma once

#include <vector>

class C3DObject;

class CGridCell {
public:
    // Appends the object unless it is there already.
    void AddItem(C3DObject* pObject);
    // Removes the object when present.
    void RemoveItem(C3DObject* pObject);

    std::vector<C3DObject*> m_Items;
};

struct GridCellHooks {
    // The cell under (x, z), its row and column clamped into the grid; null without a grid.
    CGridCell* (*pfnCellAt)(float x, float z) = nullptr;
};
extern GridCellHooks g_GridCellHooks;

// The cell under (x, z), or null while there is no grid.
CGridCell* FindGridCell(float x, float z);
