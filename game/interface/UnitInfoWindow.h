// The unit information window at the left edge of the 3D view: rows of a label and a text, or
// of a label, a coloured bar (a ColoredGraph) and its number, about the unit the command
// panel shows.
#pragma once

#include "gui/InterfaceWindow.h"
#include "gui/ColoredGraph.h"

#include <cstdint>
#include <vector>

class CUnitInfoWindow : public InterfaceWindow {
public:
    CUnitInfoWindow();
    ~CUnitInfoWindow() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CUnitInfoWindow") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    // Mouse messages reach the plain dialog handling: the window lets clicks through.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override { return CDDDialog::WndProc(msg, wParam, lParam); }
    void Refresh() override;

    // Rows are added only while the window is shown.
    void AddTextRow(const char* pszLabel, const char* pszText);
    // A bar of value x 100 / maximum percent and the value; a maximum of 0 gives an empty bar.
    void AddRow(const char* pszLabel, int nValue, int nMax, COLORREF crStart, COLORREF crEnd);
    // The same with "%.1f"; a value or quotient that is not finite shows 0.
    void AddFloatRow(const char* pszLabel, float fValue, float fMax, COLORREF crStart, COLORREF crEnd);
    void DeleteAll();
    void FitToRows();
    int GetRowCount() const { return int(m_Rows.size()); }

    struct Row {
        CDDWindow* pLabel = nullptr;
        ColoredGraph* pBar = nullptr;
        CDDWindow* pValue = nullptr;
    };
    const Row& GetRow(int n) const { return m_Rows[size_t(n)]; }

private:
    Row& NewRow(const char* pszLabel);
    void AddBarRow(const char* pszLabel, int nPercent, const char* pszValue, COLORREF crStart, COLORREF crEnd);
    std::vector<Row> m_Rows;
};

// The column widths of the rows (compact texts, or wide ones for the languages that need them).
extern int g_nInfoLabelWidth;
extern int g_nInfoBarRight;
extern int g_nInfoWindowWidth;

// The unit information window while it exists, else null.
extern CUnitInfoWindow* g_pUnitInfoWindow;
