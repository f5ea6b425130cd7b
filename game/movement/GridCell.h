// One cell of the world's object grid: its terrain flags, its average ground height, its
// reference point, the chain of game objects filed on it and the landscape items (trees,
// rocks) standing in it. The grid itself is CObjectGrid (ObjectGrid.h); the landscape
// decorations find their cell with FindGridCell.
#pragma once

#include <cstdint>
#include <vector>

class C3DObject;
class CGameObject;

// Cell flag bits.
enum : uint32_t {
    CELL_LAND = 0x01,
    CELL_WATER = 0x20,
    CELL_STRUCTURE = 0x100,
    CELL_BLOCKED = 0x200,
    CELL_RESERVED = 0x400,
    CELL_FLAT = 0x800,
    CELL_OPEN_WATER = 0x1000,
    CELL_SHORE = 0x2000,
    CELL_COAL = 0x4000,
    CELL_IRON = 0x8000,
    CELL_PHOSNIT = 0x10000,
    CELL_OIL = 0x20000,
    CELL_SHORE_ONE = 0x40000,
    CELL_ROUGH_EDGE = 0x80000,
};

class CGridCell {
public:
    // Appends the item unless present; returns its position.
    int AddItem(C3DObject* pItem);
    // Removes the item when present.
    void RemoveItem(C3DObject* pItem);
    // The item's position, or -1.
    int FindItem(const C3DObject* pItem) const;
    int nItems() const { return int(m_Items.size()); }

    // Whether the moving unit may stand on the cell (step driving): the cell must carry
    // one of the unit's pass bits and no items; its own cell always; otherwise no object
    // and neither 0x100 nor 0x200.
    bool IsFreeFor(CGameObject* pUnit) const;
    // Whether the moving unit may drive into the cell: passable, no 0x100/0x200, no
    // items; then only a standing structure met before the unit itself in the chain bars it.
    bool CanEnter(CGameObject* pUnit) const;

    uint32_t dwFlags = 0;
    float fHeight = 0.0f;
    int32_t nIndex = 0;
    float fCentreX = 0.0f;
    float fCentreZ = 0.0f;
    CGameObject* pFirstObject = nullptr;
    // The landscape items on the cell (owned by the landscape).
    std::vector<C3DObject*> m_Items;
};

// The cell under (x, z), its row and column clamped into the grid; null while there is no grid.
CGridCell* FindGridCell(float x, float z);
