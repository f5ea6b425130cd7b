// The replay bar under the view while a replay plays: play, pause, fast and fastest, and a
// line with the replay's progress and name. Pause opens, after the next slice, the note
// dialog in which the viewer types a note of one of three kinds, kept in the replay at that
// slice; the bar then goes back to the speed it had.
#pragma once

#include "gui/DDDialog.h"
#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <string>

constexpr int kReplayBarId = 8407;
enum ReplayBarControl : int { IDC_REPLAY_PLAY = 6320, IDC_REPLAY_PAUSE = 6321, IDC_REPLAY_FAST = 6322,
                              IDC_REPLAY_TEXT = 6323, IDC_REPLAY_FASTEST = 6324 };
enum ReplayBarState : int { REPLAY_PLAY = 0, REPLAY_PAUSE = 1, REPLAY_FAST = 2, REPLAY_FASTEST = 3 };

class CReplayBar : public InterfaceWindow {
public:
    CReplayBar();
    ~CReplayBar() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CReplayBar") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Refresh() override;
    // False when the state was the current one already (only the buttons' look is restored).
    bool SetState(int nState);
    // After each slice: the note dialog when pause asked for it, then the progress line.
    void UpdateText();

    int m_nState = REPLAY_PLAY;
    int m_nPrevState = REPLAY_PLAY;
    uint8_t m_bAskMessage = 0;
};

// The note dialog: a text and its kind (1 shown as a screen text, 2 as a message box, 0 a chat line).
class CReplayMessageDialog : public CDDDialog {
public:
    CReplayMessageDialog();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int m_nKind = 1;
};

extern CReplayBar* g_pReplayBar;
// 0 with play, 1 with fast, 2 with fastest (unchanged by pause): at 2 the frame draws only
// every 20th slice.
extern int32_t g_nReplayRate;

// The slices' call after each slice of a playback.
void UpdateReplayBar();
// The bar's state, 0 without a bar.
int GetReplaySpeed();
// Runs the note dialog and files a note that is not empty.
void ShowReplayMessageDialog();
// The progress line for slices run of a count (a count of 0 shows 0 %).
std::string ReplayProgressText(int32_t nRun, int32_t nCount, bool bAltView, const char* pszName);
