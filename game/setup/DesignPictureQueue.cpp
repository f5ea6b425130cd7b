/*
 * Keeps a first-in, first-out line of icon and button surfaces for designs that were sent but have
 * no unit kind yet. HandDesignToIconQueue adds an entry at the back; AttachQueuedDesignPictures
 * and DropQueuedDesignPictures each take one from the front. Nothing but that order ties an entry
 * to its design, so each design queued must lead to one of those two calls. The designer's own
 * pictures wait in a separate single slot until a sheet without a favourite number is handed over.
 * RenderRestoredDesignPictures bypasses the line and works on records already in the local
 * player's table.
 */
#include "setup/DesignPictureQueue.h"
#include "3derr.h"

#include "setup/SetupSeams.h"
#include "setup/UnitIconRenderer.h"

#include "interface/IconDisplay.h"
#include "interface/MasterInterface.h"
#include "interface/InterfaceSeams.h"
#include "interface/ProductionPanel.h"
#include "interface/UnitIconImages.h"
#include "match/MatchGlobals.h"
#include "match/ProductionOrders.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "surface.h"

#include <algorithm>
#include <deque>

namespace {

struct QueuedPictures {
    std::unique_ptr<CSurface> pIcon;
    std::unique_ptr<CSurface> pButton;
    // Asks for a button in a production panel. It is separate from pButton: a true value with no
    // picture still adds the panel button.
    bool bButton = false;
};

std::deque<QueuedPictures> s_Queue;
QueuedPictures s_Designer;

void Free(std::unique_ptr<CSurface>& p)
{
    // Release comes before the wrapper is deleted, and the pointer ends up null, so freeing an
    // entry twice does no harm.
    if (p) p->Release();
    p.reset();
}

void Free(QueuedPictures& q)
{
    Free(q.pIcon);
    Free(q.pButton);
}

// Takes a favourite's pictures out of the renderer's arrays (the arrays keep empty entries).
std::unique_ptr<CSurface> TakeFavouriteSurface(CSysMemSurface* pArray, int nCount, int i)
{
    if (!pArray || i < 0 || i >= nCount || !pArray[i].m_lpSurface) return nullptr;
    auto p = std::make_unique<CSurface>();
    p->m_lpSurface = pArray[i].m_lpSurface;
    // The surface now belongs to the new wrapper. With the array entry nulled, taking the same
    // index again returns null instead of a second owner.
    pArray[i].m_lpSurface = nullptr;
    return p;
}

// The production panel that offers kinds of that category.
CUnitPanel* PanelOfCategory(int nCategory)
{
    for (CUnitPanel* p : {static_cast<CUnitPanel*>(g_pVehiclePanel), static_cast<CUnitPanel*>(g_pAircraftPanel),
                          static_cast<CUnitPanel*>(g_pShipPanel), static_cast<CUnitPanel*>(g_pBuildingPanel)})
        if (p && p->GetCategory() == nCategory) return p;
    return nullptr;
}

} // namespace

void SetDesignerPictures(std::unique_ptr<CSurface> pIcon, std::unique_ptr<CSurface> pButton)
{
    // A pair set earlier and not yet handed over is freed, so the slot holds the latest design's
    // pictures.
    Free(s_Designer);
    s_Designer.pIcon = std::move(pIcon);
    s_Designer.pButton = std::move(pButton);
}

int QueuedDesignPictureCount() { return int(s_Queue.size()); }

void ClearDesignPictureQueue()
{
    for (QueuedPictures& q : s_Queue) Free(q);
    s_Queue.clear();
    Free(s_Designer);
}

void HandDesignToIconQueue(const DesignSheet&, int nFavourite, bool bButton)
{
    if (g_bPlayingReplay) return;
    QueuedPictures q;
    if (nFavourite >= 0) {
        q.pIcon = TakeFavouriteSurface(g_aFavouriteIconSurfaces, g_nFavouriteIconSurfaces, nFavourite);
        q.pButton = TakeFavouriteSurface(g_aFavouriteButtonBitmaps, g_nFavouriteButtonBitmaps, nFavourite);
    } else {
        q.pIcon = std::move(s_Designer.pIcon);
        q.pButton = std::move(s_Designer.pButton);
        Free(s_Designer);
    }
    q.bButton = bButton;
    s_Queue.push_back(std::move(q));
}

void AttachQueuedDesignPictures(int nSpecIndex)
{
    if (s_Queue.empty()) return;
    QueuedPictures q = std::move(s_Queue.front());
    // The entry leaves the line before the record is looked up, so an unknown index still uses up
    // its place and the next design keeps its own pictures.
    s_Queue.pop_front();
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpecIndex);
    if (!pSpec) {
        Free(q);
        return;
    }
    EngineTrace("%d - Unit kind %d \"%.63s\" takes its pictures: %s, %s", g_nAISlice, nSpecIndex,
                pSpec->pszName ? pSpec->pszName : "", q.pIcon ? "an icon" : "no icon",
                q.bButton && q.pButton ? "a production button" : "no production button");
    // The texture has to be made before SetRenderedUnitPictures takes pIcon away by move.
    if (q.pIcon) g_IconDisplay.CreateIconTexture(nSpecIndex, q.pIcon->m_lpSurface);
    const bool bButton = q.bButton;
    SetRenderedUnitPictures(nSpecIndex, std::move(q.pButton), std::move(q.pIcon));
    if (bButton)
        if (CUnitPanel* pPanel = PanelOfCategory(pSpec->nCategory)) pPanel->AddUnitButton(nSpecIndex, nSpecIndex);
    RefreshUnitPanels();
}

void DropQueuedDesignPictures()
{
    if (s_Queue.empty()) return;
    Free(s_Queue.front());
    s_Queue.pop_front();
}

void RenderRestoredDesignPictures()
{
    if (g_bPlayingReplay || g_bMatchEnding) return;
    const int nLocal = int(g_nLocalPlayer);
    if (nLocal < 0 || nLocal >= kMaxPlayers) return;
    const int nCount = std::min<int>(g_anUnitSpecCount[nLocal], kMaxUnitSpecs);
    // The added designs are the last records of the player's table.
    const int nFirst = nCount - int(GetAddedDesigns(nLocal).size());
    // With 40 records of which 3 are added designs, nFirst is 37 and records 37 to 39 are
    // rendered. No added designs gives nFirst equal to nCount, and there is nothing to do.
    if (nFirst < 0 || nFirst >= nCount) return;
    RenderUnitIconsFrom(nFirst);
    for (int i = nFirst; i < nCount; ++i) {
        const UnitSpec& spec = g_aUnitSpecs[nLocal][i];
        EngineTrace("%d - The restored match's unit kind %d \"%.63s\" takes its pictures: %s, %s", g_nAISlice, i,
                    spec.pszName ? spec.pszName : "", GetKindIconTexture(i) ? "an icon" : "no icon",
                    GetUnitButtonImage(i) ? "a button picture" : "no button picture");
    }
    // Each panel offers the designs of its category as it offers the level's kinds.
    for (CUnitPanel* p : {static_cast<CUnitPanel*>(g_pVehiclePanel), static_cast<CUnitPanel*>(g_pAircraftPanel),
                          static_cast<CUnitPanel*>(g_pShipPanel), static_cast<CUnitPanel*>(g_pBuildingPanel),
                          static_cast<CUnitPanel*>(g_pManPanel)})
        if (p) p->Populate(nFirst);
    RefreshUnitPanels();
    // The captures drew over the whole back buffer: the match screen is drawn whole again.
    if (g_pMasterInterface) g_pMasterInterface->Draw(true);
}
