/*
 * Helpers for the trade windows: they set up panels and labels, change or hide a child found by
 * its id, and pass finished messages to the host. SetItemText and ShowItem do nothing when the
 * window or the child is missing.
 */
#include "economy/windows/TradeWindowParts.h"

#include "gui/GameDialog.h"
#include "interface/InterfaceKinds.h"

#include "3derr.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"

#include <cstdarg>
#include <cstdio>

namespace tradeui {

namespace {

void SmallTrackThumb(DDPartInfo* p) { ui::SetPartPicture(p, "trckbtn.bmp", 8, 10); }

} // namespace

CBitmapFont* HudFont(int n) { return g_pDDFonts[4 + n]; }

CDDStatic* AddStatic(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, int nId,
                     uint32_t dwStyle)
{
    auto* p = new CDDStatic(left, top, right, bottom, pszText ? pszText : "", dwStyle);
    // With -1 the control keeps the id its constructor gave it.
    if (nId != -1) p->SetId(nId);
    // SS_BITMAP is 14, a value of several bits, so the whole mask is compared; SS_RIGHT is 2 and
    // shares one of them.
    if ((dwStyle & SS_BITMAP) != SS_BITMAP) p->SetFonts(HudFont(0), HudFont(1));
    pParent->AddChild(p);
    return p;
}

void UseSmallTrackThumb() { g_pfnTrackThumbPart = SmallTrackThumb; }

void MakeSubPanel(CDDWindow* pWindow)
{
    // pWindow has to be a CGameDialog, as the cast does not check it.
    auto* p = static_cast<CGameDialog*>(pWindow);
    p->CreatePanel(160, 316);
    p->SetColors(0, kDDTransparentKey);
    p->SetColorKey(kDDTransparentKey);
    p->m_dwFrameStyle = 0;
}

void SendToHost(const std::vector<uint8_t>& message)
{
    // Anything shorter than 12 bytes is dropped without a trace, so the read of the command number
    // stays inside the buffer.
    if (message.size() < 12) return;
    EngineTrace("%d - The trade toolbar sends command %d", g_nAISlice, ReadMessageI32(message.data(), 0));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()), g_dpidHost);
}

void SetItemText(CDDWindow* pWindow, int nId, const char* pszFormat, ...)
{
    CDDWindow* p = pWindow ? pWindow->FindChild(nId) : nullptr;
    if (!p) return;
    char sz[128];
    va_list args;
    va_start(args, pszFormat);
    // Longer text is cut to 127 characters.
    std::vsnprintf(sz, sizeof(sz), pszFormat, args);
    va_end(args);
    p->SetText(sz);
    p->Draw(true);
}

void ShowItem(CDDWindow* pWindow, int nId, bool bShow)
{
    CDDWindow* p = pWindow ? pWindow->FindChild(nId) : nullptr;
    if (!p) return;
    // Only the style bit changes; the caller has to redraw.
    if (bShow) p->m_dwStyle |= WS_VISIBLE;
    else p->m_dwStyle &= ~WS_VISIBLE;
}

} // namespace tradeui
