#include "interface/UnitIconImages.h"

#include "interface/IconDisplay.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"
#include "setup/DesignPictureQueue.h"
#include "setup/UnitIconRenderer.h"

#include "surface.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Both caches, by the local player's unit record index.
std::vector<std::unique_ptr<CSurface>> s_ButtonImages;
std::vector<std::unique_ptr<CSurface>> s_IconPictures;

void FreeSurfaces(std::vector<std::unique_ptr<CSurface>>& cache)
{
    for (auto& p : cache)
        if (p) p->Release();
    cache.clear();
}

// The starter picture of a category ("uicon3.bmp" ...), any other kind "uicon0.bmp".
const char* CategoryPictureName(int nCategory, char (&szName)[16])
{
    const int n = (nCategory >= 3 && nCategory <= 7) ? nCategory : 0;
    std::snprintf(szName, sizeof(szName), "uicon%d.bmp", n);
    return szName;
}

// A kind whose category has no picture still shows something: a grey block on black.
bool DrawStandInPicture(CSurface& s)
{
    if (!s.Create(kUnitIconPictureSize, kUnitIconPictureSize)) return false;
    s.Fill(0);
    s.FillArea(12, 12, 52, 52, RGB(150, 156, 170));
    s.FillArea(22, 22, 42, 42, RGB(90, 94, 110));
    return true;
}

std::unique_ptr<CSurface> MakeIconPicture(int nCategory)
{
    auto p = std::make_unique<CSurface>();
    char szName[16];
    if (!p->LoadBitmapOfSize(CategoryPictureName(nCategory, szName), kUnitIconPictureSize, kUnitIconPictureSize)) {
        p->Release();
        if (nCategory != 0 && p->LoadBitmapOfSize(CategoryPictureName(0, szName), kUnitIconPictureSize,
                                                   kUnitIconPictureSize))
            return p;
        p->Release();
        if (!DrawStandInPicture(*p)) return nullptr;
    }
    return p;
}

// The button: the picture on the raised face (left half) and, one pixel down and right, on
// the darker pressed face (right half). Black of the picture is the face showing through.
std::unique_ptr<CSurface> MakeButtonImage(CSurface& picture)
{
    auto p = std::make_unique<CSurface>();
    if (!p->Create(kUnitButtonImageWidth, kUnitButtonImageHeight)) return nullptr;
    const int h = kUnitButtonImageHeight;
    p->FillArea(0, 0, h, h, RGB(62, 70, 84));
    p->FillArea(h, 0, 2 * h, h, RGB(40, 46, 56));
    // The normal half's bevel: light top and left, dark bottom and right; the pressed half's
    // the other way round.
    p->FillArea(0, 0, h, 1, RGB(132, 142, 160));
    p->FillArea(0, 0, 1, h, RGB(132, 142, 160));
    p->FillArea(0, h - 1, h, h, RGB(22, 24, 30));
    p->FillArea(h - 1, 0, h, h, RGB(22, 24, 30));
    p->FillArea(h, 0, 2 * h, 1, RGB(22, 24, 30));
    p->FillArea(h, 0, h + 1, h, RGB(22, 24, 30));
    p->FillArea(h, h - 1, 2 * h, h, RGB(132, 142, 160));
    p->FillArea(2 * h - 1, 0, 2 * h, h, RGB(132, 142, 160));
    picture.SetColorKey(0);
    const RECT src = {0, 0, kUnitIconPictureSize, kUnitIconPictureSize};
    const RECT normal = {2, 2, h - 2, h - 2};
    const RECT pressed = {h + 3, 3, 2 * h - 1, h - 1};
    p->Blt(&normal, picture, &src, DDBLT_KEYSRC | DDBLT_WAIT);
    p->Blt(&pressed, picture, &src, DDBLT_KEYSRC | DDBLT_WAIT);
    return p;
}

CSurface* CacheEntry(const std::vector<std::unique_ptr<CSurface>>& cache, int n)
{
    return (n >= 0 && size_t(n) < cache.size()) ? cache[size_t(n)].get() : nullptr;
}

} // namespace

CSurface* GetUnitButtonImage(int nSpecIndex) { return CacheEntry(s_ButtonImages, nSpecIndex); }
CSurface* GetUnitIconPicture(int nSpecIndex) { return CacheEntry(s_IconPictures, nSpecIndex); }
IDirect3DTexture2* GetKindIconTexture(int nKind) { return g_IconDisplay.GetKindTexture(nKind); }

void MakeUnitIconImages()
{
    FreeUnitIconCaches();
    if (g_nLocalPlayer >= kMaxPlayers) return;
    const int nCount = std::min<int>(g_anUnitSpecCount[g_nLocalPlayer], kMaxUnitSpecs);
    s_ButtonImages.resize(size_t(nCount));
    s_IconPictures.resize(size_t(nCount));
    for (int i = 0; i < nCount; ++i) {
        const UnitSpec& spec = g_aUnitSpecs[g_nLocalPlayer][i];
        std::unique_ptr<CSurface> pPicture = MakeIconPicture(spec.nCategory);
        if (!pPicture) continue;
        s_ButtonImages[size_t(i)] = MakeButtonImage(*pPicture);
        if (spec.nIndex >= 0 && spec.nIndex < kMaxUnitSpecs)
            g_IconDisplay.CreateIconTexture(spec.nIndex, pPicture->m_lpSurface);
        s_IconPictures[size_t(i)] = std::move(pPicture);
    }
}

void SetRenderedUnitPictures(int nSpecIndex, std::unique_ptr<CSurface> pButton, std::unique_ptr<CSurface> pPicture)
{
    if (nSpecIndex < 0 || nSpecIndex >= kMaxUnitSpecs) {
        if (pButton) pButton->Release();
        if (pPicture) pPicture->Release();
        return;
    }
    // A kind added in the match (a design) lies past the kinds of the level load.
    if (size_t(nSpecIndex) >= s_ButtonImages.size()) {
        s_ButtonImages.resize(size_t(nSpecIndex) + 1);
        s_IconPictures.resize(size_t(nSpecIndex) + 1);
    }
    for (auto pair : {std::make_pair(&s_ButtonImages, &pButton), std::make_pair(&s_IconPictures, &pPicture)}) {
        std::unique_ptr<CSurface>& slot = (*pair.first)[size_t(nSpecIndex)];
        if (slot) slot->Release();
        slot = std::move(*pair.second);
    }
}

void FreeUnitIconCaches()
{
    // The designs' pictures waiting for their kinds, and the favourites' pictures, go too.
    ClearDesignPictureQueue();
    FreeFavouritePictures();
    FreeSurfaces(s_ButtonImages);
    FreeSurfaces(s_IconPictures);
}

int UnitButtonImageCount() { return int(s_ButtonImages.size()); }
int UnitIconPictureCount() { return int(s_IconPictures.size()); }
