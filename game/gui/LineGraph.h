// The results' line graph: one polyline per series in its colour over grey axes, scaled so
// that every series and the value 0 fit with a margin of 5 percent on each side.
#pragma once

#include "DDWindow.h"

#include <cstdint>
#include <vector>

class CResultsGraph : public CDDWindow {
public:
    CResultsGraph(const RECT& rect, int nId);
    bool IsKindOf(const char* pszTypeName) const override;
    void DrawContents() override;

    void Clear();
    void AddSeries(const int32_t* pValues, int nCount, COLORREF colour);

    // The scale and offsets after the last series (tests read them).
    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    int32_t m_nHighest = 0;
    int32_t m_nLowest = 0;
    int m_nLongest = 0;

private:
    struct Series {
        std::vector<int32_t> values;
        COLORREF colour;
    };
    std::vector<Series> m_Series;
    // The y of a value on the graph.
    int ValueY(int32_t nValue) const;
};
