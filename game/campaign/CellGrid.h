// A grid of text cells: a rectangle cut into rows of equal height and columns of given
// extents, one static text a cell. The Round and Next battle screens show their meetings in
// one. It is a dialog that is never run modally and draws whenever its screen draws.
#pragma once

#include "gui/DDDialog.h"

#include <cstdint>
#include <vector>

class CBitmapFont;
class CDDStatic;

struct CellGridColumn {
    int32_t nLeft;
    int32_t nRight;
    uint32_t dwStyle;
    CBitmapFont* pUpperFont;
    CBitmapFont* pLowerFont;
};

class CCellGrid : public CDDDialog {
public:
    // The cells take the ids idBase + 1 onwards, row by row; the upper rows (rows / 2 of them)
    // take each column's upper font, the others its lower font.
    CCellGrid(int left, int top, int right, int bottom, int nIdBase, int nRows, int nColumns, int nRowHeight,
              const CellGridColumn* pColumns);
    ~CCellGrid() override;
    // Draws as a plain window: the grid is never modal.
    void Draw(bool bErase) override;
    // The grid takes no input: a dialog's own handling would end the grid, not its screen, on
    // Enter or Escape and keep the keys from the screen.
    LRESULT WndProc(UINT, WPARAM, LPARAM) override { return 0; }
    // nullptr for a cell outside the grid.
    CDDStatic* GetCell(int nColumn, int nRow) const;
    // A text longer than the shared buffer (1023 characters) is cut.
    void PrintCell(int nColumn, int nRow, const char* pszFormat, ...) __attribute__((format(printf, 4, 5)));
    void ClearCells();
    int GetRows() const { return m_nRows; }
    int GetColumns() const { return m_nColumns; }

private:
    std::vector<CDDStatic*> m_apCells;
    int32_t m_nRows = 0;
    int32_t m_nColumns = 0;
};

// The size of the formatting buffer every grid shares.
constexpr int kCellTextChars = 1024;
