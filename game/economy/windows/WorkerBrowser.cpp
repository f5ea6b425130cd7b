/*
 * Lays a transparent dialog over the client area of an installation window and turns each step of
 * a thin scroll bar into a fresh spinning model in that window's preview. The base constructor
 * sizes the dialog and looks up the worker kind. The derived constructors then add the bar and
 * call Select(0), so the first model appears once the bar is in place. From then on a WM_HSCROLL
 * from the bar runs through WndProc to Select and ShowWorkerModel. The entries share one model
 * kind, so a step changes only the index and the model object.
 */
#include "economy/windows/WorkerBrowser.h"

#include "economy/windows/InstallationWindow.h"

#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"

#include "SpinningModel.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int32_t kWorkerType = 0x80C201;
// The model leans 15 degrees towards the viewer.
constexpr float kPreviewPitch = 0.2617994f;
constexpr DWORD kPreviewNodeKind = 0x10000000;

void FillPart(DDPartInfo* p, const char* pszBitmap)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", pszBitmap);
    p->nWidth = 24;
    p->nHeight = 8;
}
void LeftArrowPart(DDPartInfo* p) { FillPart(p, "smscrl.bmp"); }
void RightArrowPart(DDPartInfo* p) { FillPart(p, "smscrr.bmp"); }
void ThumbPart(DDPartInfo* p) { FillPart(p, "smscrbtnlr.bmp"); }

int EntriesOf(const CInstallationWindow* pOwner, bool bBludgers)
{
    if (!pOwner) return 0;
    return int(bBludgers ? pOwner->GetBludgers().size() : pOwner->GetWorkers().size());
}

// The strip right under the preview, in the owner's coordinates.
RECT StripUnderPreview(const CModelPreviewWnd* pPreview)
{
    // Eight pixels high, the height FillPart gives the arrow and thumb pictures.
    const RECT& r = pPreview->m_rcWindow;
    return {r.left, r.bottom, r.right, r.bottom + 8};
}

} // namespace

CWorkerBrowser::CWorkerBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview)
    : m_pPreview(pPreview), m_pOwner(pOwner), m_nPlayer(nPlayer)
{
    // The frame offset comes off both sides: a window 200 wide with an offset of 4 gives a dialog
    // 192 wide, placed at 4.
    const POINT off = pOwner->GetFrameOffset();
    const int w = pOwner->m_rcWindow.right - pOwner->m_rcWindow.left;
    const int h = pOwner->m_rcWindow.bottom - pOwner->m_rcWindow.top;
    Create(w - 2 * off.x, h - 2 * off.y, nullptr);
    m_Background.Release();
    MoveTo(off.x, off.y, true);
    // Transparent: only the scroll bar shows over the window.
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    m_dwStyle |= WS_VISIBLE;
    // An out-of-range player number looks in the first player's table, which keeps the index below
    // kMaxPlayers.
    const int nPlayerIndex = nPlayer >= 0 && nPlayer < kMaxPlayers ? nPlayer : 0;
    m_nWorkerSpec = FindSpecIndexByType(kWorkerType, g_aUnitSpecs[nPlayerIndex], g_anUnitSpecCount[nPlayerIndex]);
}

void CWorkerBrowser::AddScrollBar(const RECT& rect, int nEntries, bool bPicture)
{
    // The part callbacks are globals, so they have to be set before the bar is constructed and put
    // back straight after it.
    g_pfnScrollUpPart = LeftArrowPart;
    g_pfnScrollDownPart = RightArrowPart;
    g_pfnScrollBoxPart = ThumbPart;
    m_pScrollBar = new CDDScrollBar(rect.left, rect.top, rect.right, rect.bottom, -1, WS_VISIBLE);
    // Scroll bars made later keep the toolkit's own parts.
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    m_pScrollBar->SetLineStep(1);
    m_pScrollBar->SetPageStep(1);
    // Positions are entry indexes: five entries give 0 to 4, and an empty list gives 0 to 0
    // instead of a negative end.
    m_pScrollBar->SetRange(0, std::max(nEntries - 1, 0));
    m_pScrollBar->SetPos(0);
    if (bPicture) {
        m_pScrollBar->SetBackgroundImage("ScrollBar.bmp", 0, 0);
    } else {
        m_pScrollBar->SetColors(0, 0);
        m_pScrollBar->SetColorKey(0);
    }
    AddChild(m_pScrollBar);
    // The resting workers' bar reaches past the client area: the dialog grows to hold it.
    const RECT own = m_rcWindow;
    // The bar's rectangle is in this dialog's coordinates, so its right and bottom edges compare
    // directly with the width and height. A dialog 192 wide grows to 200 for a bar ending at 200,
    // and it never shrinks.
    const int w = std::max(int(own.right - own.left), int(rect.right));
    const int h = std::max(int(own.bottom - own.top), int(rect.bottom));
    if (w != own.right - own.left || h != own.bottom - own.top) {
        SetRect(own.left, own.top, own.left + w, own.top + h, true, false);
        SetColors(0, kDDTransparentKey);
        SetColorKey(kDDTransparentKey);
    }
}

LRESULT CWorkerBrowser::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The scroll message carries its sender in lParam; messages from other controls go to the
    // default handling.
    if (msg == WM_HSCROLL && m_pScrollBar && reinterpret_cast<CDDWindow*>(lParam) == m_pScrollBar) {
        Select(m_pScrollBar->GetPos());
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}

void CWorkerBrowser::Select(int nIndex)
{
    ShowWorkerModel(m_nWorkerSpec, nIndex);
    m_nPosition = nIndex;
}

void CWorkerBrowser::ShowWorkerModel(int nSpec, int nIndex)
{
    // The kind and index are recorded even when there is no preview to draw them in.
    m_nShownSpec = nSpec;
    m_nCurrentIndex = nIndex;
    if (!m_pPreview) return;
    float fHeading = 0.0f;
    // The heading has to be read before SetModel replaces the old model, or each step would start
    // the turn again from 0.
    if (const C3DObject* pOld = m_pPreview->GetModel()) fHeading = pOld->eRot.y;
    // A player without a worker kind (or a kind without a model) shows an empty preview.
    const UnitSpec* pSpec = nSpec >= 0 && nSpec != 0xFFFF ? GetUnitSpec(m_nPlayer, nSpec) : nullptr;
    if (!pSpec || !pSpec->pModel) {
        m_pPreview->SetModel(nullptr);
        return;
    }
    // The kind comes from the browsed player's table, but the model is set up with the local
    // player's record.
    const int nLocal = int(g_nLocalPlayer) < kMaxPlayers ? int(g_nLocalPlayer) : 0;
    auto* pModel = new CSpinningModel(g_dwFrameTime);
    pModel->Init(pSpec->pModel, &g_aPlayers[nLocal], kPreviewNodeKind);
    pModel->Show();
    pModel->SetRotation(kPreviewPitch, fHeading, 0.0f);
    pModel->StartSpin(g_dwFrameTime);
    m_pPreview->SetModel(pModel);
}

CEmployeeBrowser::CEmployeeBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview)
    : CWorkerBrowser(pOwner, nPlayer, pPreview)
{
    const POINT off = pOwner->GetFrameOffset();
    RECT r = StripUnderPreview(pPreview);
    // The dialog itself sits at the frame offset, so the strip is moved back by it: a top of 150
    // in the owner becomes 130 here for an offset of 20.
    r = {r.left - off.x, r.top - off.y, r.right - off.x, r.bottom - off.y};
    AddScrollBar(r, EntriesOf(pOwner, false), true);
    Select(0);
}

CBludgerBrowser::CBludgerBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview)
    : CWorkerBrowser(pOwner, nPlayer, pPreview)
{
    AddScrollBar(StripUnderPreview(pPreview), EntriesOf(pOwner, true), false);
    Select(0);
}
