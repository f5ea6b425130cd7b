/*
 * Builds a row-major table of static texts as children of the grid and lets callers print into
 * them by column and row. PrintCell formats into one static buffer that all grids share, so its
 * content lasts only until the next call.
 */
#include "CellGrid.h"

#include "gui/DDControls.h"

#include <cstdarg>
#include <cstdio>

namespace {
char s_szCellText[kCellTextChars];
}

CCellGrid::CCellGrid(int left, int top, int right, int bottom, int nIdBase, int nRows, int nColumns, int nRowHeight,
                     const CellGridColumn* pColumns)
{
    Create(right - left, bottom - top, "");
    MoveTo(left, top, true);
    SetId(nIdBase);
    SetStyle(GetStyle() | WS_VISIBLE);
    m_nRows = nRows > 0 ? nRows : 0;
    // A null column table counts as no columns, so the loops below never read pColumns.
    m_nColumns = nColumns > 0 && pColumns ? nColumns : 0;
    m_apCells.assign(size_t(m_nRows) * size_t(m_nColumns), nullptr);
    for (int r = 0; r < m_nRows; ++r) {
        const int y = r * nRowHeight;
        for (int c = 0; c < m_nColumns; ++c) {
            const int i = r * m_nColumns + c;
            const CellGridColumn& column = pColumns[c];
            CDDStatic* pCell = new CDDStatic(column.nLeft, y, column.nRight, y + nRowHeight, "", column.dwStyle);
            m_apCells[size_t(i)] = pCell;
            // With 5 rows, rows 0 and 1 take the upper font and rows 2 to 4 the lower.
            pCell->SetFonts(r < m_nRows / 2 ? column.pUpperFont : column.pLowerFont, nullptr);
            pCell->SetId(nIdBase + 1 + i);
            AddChild(pCell);
        }
    }
}

// Only the pointers are dropped; the cells were handed to AddChild and are not deleted here.
CCellGrid::~CCellGrid() { m_apCells.clear(); }

void CCellGrid::Draw(bool) { CDDWindow::Draw(true); }

CDDStatic* CCellGrid::GetCell(int nColumn, int nRow) const
{
    if (nColumn < 0 || nColumn >= m_nColumns || nRow < 0 || nRow >= m_nRows) return nullptr;
    return m_apCells[size_t(nColumn + nRow * m_nColumns)];
}

void CCellGrid::PrintCell(int nColumn, int nRow, const char* pszFormat, ...)
{
    CDDStatic* pCell = GetCell(nColumn, nRow);
    if (!pCell || !pszFormat) return;
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(s_szCellText, sizeof s_szCellText, pszFormat, args);
    va_end(args);
    pCell->SetText(s_szCellText);
}

void CCellGrid::ClearCells()
{
    for (CDDStatic* pCell : m_apCells) pCell->SetText("");
}
