// The unit information window at the left edge of the 3D view: rows of a label and a text, or
// of a label, a coloured bar (a ColoredGraph) and its number, about the unit the command
// panel shows.
#pragma once

#include "gui/InterfaceWindow.h"
#include "gui/ColoredGraph.h"

#include <cstdint>
#include <string>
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
    // The rows added between the two calls are those the window is to show: when they are the
    // ones it shows already (the same labels, texts, bars and colours), it keeps its rows as
    // they are; otherwise it builds them anew and fits itself to them.
    void BeginRows();
    void EndRows();
    // Ends the rows since BeginRows without showing them: the window stays as it was.
    void DropRows()
    {
        m_bGathering = false;
        m_Gathered.clear();
    }
    int GetRowCount() const { return int(m_Rows.size()); }

    struct Row {
        CDDWindow* pLabel = nullptr;
        ColoredGraph* pBar = nullptr;
        CDDWindow* pValue = nullptr;
    };
    const Row& GetRow(int n) const { return m_Rows[size_t(n)]; }

private:
    // What a row shows.
    struct Shown {
        std::string strLabel, strValue;
        bool bBar = false;
        int nPercent = 0;
        COLORREF crStart = 0, crEnd = 0;
        bool operator==(const Shown&) const = default;
    };
    void AddShownRow(const Shown& shown);
    Row& NewRow(const char* pszLabel);
    std::vector<Row> m_Rows;
    std::vector<Shown> m_Shown;     // what each of m_Rows shows
    std::vector<Shown> m_Gathered;  // the rows since BeginRows
    bool m_bGathering = false;
    bool m_bFitted = false;         // fitted to m_Rows since they last changed
};

// The column widths of the rows (compact texts, or wide ones for the languages that need them).
extern int g_nInfoLabelWidth;
extern int g_nInfoBarRight;
extern int g_nInfoWindowWidth;

// The unit information window while it exists, else null.
extern CUnitInfoWindow* g_pUnitInfoWindow;
