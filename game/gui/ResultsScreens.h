// The results after a match: the round results (a row per player with insignia, name,
// country and score, the winner's side on the left) and the performance screen (a line graph
// of one statistic per player, the local player's figures for it, his best unit and the game
// time), run one after the other until the performance screen is left with OK.
#pragma once

#include "LineGraph.h"
#include "MenuScreen.h"

#include <cstdint>

// A player's insignia in a frame of his colour.
class PlayerPreview : public CDDWindow {
public:
    PlayerPreview(int left, int top, int right, int bottom, int nId, const char* pszInsignia, COLORREF colour);
    bool IsKindOf(const char* pszTypeName) const override;
    void DrawContents() override;
    // No name, an empty name or colour -1 hides the preview.
    void SetInsignia(const char* pszName, COLORREF colour);
};

// A square of a player's colour.
class PlayerLegend : public CDDWindow {
public:
    PlayerLegend(int left, int top, int right, int bottom, COLORREF colour);
    bool IsKindOf(const char* pszTypeName) const override;
    // -1 hides the square.
    void SetColour(COLORREF colour);
};

class CRoundResultsScreen : public CMenuScreen {
public:
    CRoundResultsScreen();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // The rows shown (tests).
    int GetRowCount() const { return m_nRows; }

private:
    int m_nRows = 0;
};

// The statistic toggle buttons, by their ids.
enum : int {
    ID_STAT_DAMAGE_SUSTAINED = 1601,
    ID_STAT_KILLS = 1602,
    ID_STAT_DEATHS = 1603,
    ID_STAT_MINED = 1604,
    ID_STAT_REFINED = 1605,
    ID_STAT_FLAGS_HELD = 1607,
    ID_STAT_FLAG_TIME = 1608,
    ID_STAT_DAMAGE_INFLICTED = 1324,
    ID_RESULTS_GRAPH = 1345,
};

class CPerformanceScreen : public CMenuScreen {
public:
    CPerformanceScreen();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    CDDWindow* CreateControl(int nId, const char* pszClassName, const char* pszText, const RECT* pRect,
                             uint32_t dwStyle, uint32_t dwExStyle, HWND hControl) override;
    // Shows the statistic of the toggle button nId.
    void SelectStatistic(int nId);
    int GetSelected() const { return m_nSelected; }
    CResultsGraph* GetGraph() const { return m_pGraph; }

private:
    CResultsGraph* m_pGraph = nullptr;
    int m_nSelected = 0;
};

// Runs the two screens after a match (guarded: a failure ends the results).
void DoGameResults();
