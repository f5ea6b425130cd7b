// What the trade windows share: their controls' fonts, the statics they are built from, the
// part pictures of their sliders, and the hand-over of a command to the session host.
#pragma once

#include "gui/DDControls.h"
#include "gui/DDWindow.h"
#include "match/GameMessage.h"

#include <cstdint>
#include <vector>

namespace tradeui {

CBitmapFont* HudFont(int n);
// A static with the small interface font (and its highlight), added to the parent.
CDDStatic* AddStatic(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, int nId,
                     uint32_t dwStyle = WS_VISIBLE);
// The small slider thumb for the next track bar made.
void UseSmallTrackThumb();
// A 160 x 316 sub-window of the toolbar with a transparent background.
void MakeSubPanel(CDDWindow* pWindow);
// Sends the command to the session host.
void SendToHost(const std::vector<uint8_t>& message);
// Sets the static's text (bounded) and redraws it; nothing without the control.
void SetItemText(CDDWindow* pWindow, int nId, const char* pszFormat, ...) __attribute__((format(printf, 3, 4)));
void ShowItem(CDDWindow* pWindow, int nId, bool bShow);

} // namespace tradeui
