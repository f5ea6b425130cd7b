/*
 * Photographs unit models: a kind's tree is built, hung under a private root, rendered through
 * viewport 0, and the rectangle it covers in the back buffer is copied and shrunk into pictures.
 * PoseAndRender must come before FitAndRender, which turns and moves the tree, renders again and
 * reports the bounds to capture; RemoveTree then ends the tree. RenderAll prepares view, lights
 * and background once for the whole run, draws the mini icons before the kinds that carry them in
 * a corner, then the favourites, and puts the view back. Black counts as transparent throughout,
 * so the captures depend on the black background set there.
 */
#include "setup/UnitIconRenderer.h"

#include "setup/DesignPictureQueue.h"
#include "setup/FavouriteDesigns.h"
#include "setup/UnitDesign.h"

#include "gui/DDWindow.h"
#include "interface/IconDisplay.h"
#include "interface/UnitIconImages.h"
#include "landscape/MainView.h"
#include "gui/GuiSeams.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "match/InitialUnitsPanel.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "shell/TraceFile.h"

#include "3DObject.h"
#include "Camera.h"
#include "ModelAnim.h"
#include "directx.h"
#include "Render.h"
#include "RenderStates.h"
#include "ShellServices.h"
#include "SpinningModel.h"
#include "StatsOverlay.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

// Both arrays grow by one entry per favourite, so index j in either belongs to favourite j. An
// entry may hold no surface when its picture could not be made.
CSysMemSurface* g_aFavouriteButtonBitmaps = nullptr;
int g_nFavouriteButtonBitmaps = 0;
CSysMemSurface* g_aFavouriteIconSurfaces = nullptr;
int g_nFavouriteIconSurfaces = 0;

namespace {

// One degree in radians (pi / 180); rotations are written in degrees here and converted when they
// are set.
constexpr float kDegrees = 0.017453292f;
// The fit square in the middle of the main view, and its half.
constexpr int kFitSquare = 176;
constexpr int kFitHalf = 88;
constexpr int kMiniIconSize = 88;
constexpr int kButtonPicture = 44;
// Both slots are 44 x 44 (46 - 2 and 95 - 51), the size of kButtonPicture, so the shrunk picture
// lands in them without further scaling.
constexpr RECT kPictureSlot1 = {2, 2, 46, 46};
constexpr RECT kPictureSlot2 = {51, 3, 95, 47};
// Where every model waits for its first frame: before the fitting moves it.
constexpr float kStartDistance = 150.0f;
// When fitting is off, this pose and kStartDistance are also the ones the picture is taken at.
constexpr int kStartPitch = 15, kStartYaw = 200;

int Scaled(float v) { return FloatToInt(v + 0.5f); }
// The composite square is the fit square in screen scale. Its sides differ when the two scales do;
// the resize to a square icon evens that out.
int CompositeWidth() { return Scaled(float(kFitSquare) * g_fScreenScaleX); }
int CompositeHeight() { return Scaled(float(kFitSquare) * g_fScreenScaleY); }

struct Pose {
    int nPitch, nYaw;
};

// The category is tested before the type code, so the code decides only for kinds outside
// categories 6 and 4.
Pose KindPose(const UnitSpec& spec)
{
    if (spec.nCategory == 6) return {15, 200};
    if (spec.nCategory == 4) return {30, 210};
    if (uint32_t(spec.nTypeCode) == 0x2000201) return {15, 260};
    return {15, 200};
}

// The mini icon an overlay kind shows in its corner (an index of kMiniIconTypes), -1: none.
int OverlayOf(int nTypeCode)
{
    // The result indexes m_aMiniIcons, whose order is that of kMiniIconTypes: 0x60102 gives 1, the
    // picture of kind 0xAA01. Changing the order of one table means changing the other.
    switch (uint32_t(nTypeCode)) {
    case 0x60101: case 0x20101: case 0x60105: return 0;
    case 0x60102: return 1;
    case 0x60103: return 2;
    case 0x60104: return 3;
    default: return -1;
    }
}

// Puts the key-framed parts of a tree at their last key.
void ShowKeysAtTheirEnd(C3DObject* pNode)
{
    // The masked comparison holds only when ANIMKIND_KEYS is set and ANIMKIND_FRAMES is not; a
    // part with both is left at its current frame.
    CModelAnimController* pAnim = pNode->pModelAnim;
    if (pAnim && (pAnim->m_dwKinds & (ANIMKIND_FRAMES | ANIMKIND_KEYS)) == ANIMKIND_KEYS) pAnim->SetFrame(pAnim->m_nLast);
    for (C3DObject* c = pNode->pFirstChild; c; c = c->pNext) ShowKeysAtTheirEnd(c);
}

// The model tree of a kind: the preview's own tree of chassis, weapons and doors, held still.
C3DObject* BuildKindTree(int nPlayer, const UnitSpec& spec)
{
    // The caller owns the tree and hands it to RemoveTree when done. Null means the kind has no
    // model to draw.
    CSpinningModel* pTree = BuildInitialKindModel(nPlayer, spec);
    if (!pTree) return nullptr;
    pTree->Stop();
    // A building, and the depot a base design stands on, grow out of the ground on their keys:
    // the picture shows them grown (a base design's weapon on the roof, not above walls still
    // in the ground). The keys of other kinds start from the pose they drive in.
    if (spec.nCategory == 5 || spec.nCategory == 6) ShowKeysAtTheirEnd(pTree);
    return pTree;
}

// A w x h surface holding the rectangle r of the back buffer.
bool CaptureBackBuffer(CSurface& out, const RECT& r)
{
    // The rectangle must have a positive size, which the callers test first. A rectangle {100, 50,
    // 160, 90} gives a 60 x 40 surface filled from its own corner (0, 0). After a failed copy the
    // surface may still exist, so callers release it either way.
    if (!out.Create(r.right - r.left, r.bottom - r.top)) return false;
    const RECT whole = {0, 0, r.right - r.left, r.bottom - r.top};
    return out.Blt(&whole, g_BackSurface, &r, DDBLT_WAIT) != FALSE;
}

// The picture's placement in the fit square, proportions kept (step 5 of a kind).
RECT PlacementOf(int w, int h, bool bLeftEdge)
{
    // The longer side becomes 176 and the other follows. A 120 x 60 capture gives w2 = 176 and h2
    // = 176 * 60 / 120 = 88, placed at {0, 44, 176, 132}. Multiplying before dividing keeps the
    // integer result from collapsing to 0, and m must not be 0.
    const int m = std::max(w, h);
    const int w2 = kFitSquare * w / m, h2 = kFitSquare * h / m;
    RECT p;
    p.left = bLeftEdge ? 2 : FloatToInt(float(kFitSquare - w2) / 2.0f);
    p.right = p.left + w2;
    p.top = FloatToInt(float(kFitSquare - h2) / 2.0f);
    p.bottom = p.top + h2;
    return p;
}

// The button: a fresh template with the picture S (black transparent) shrunk into both of its
// picture slots; S goes into the whole composite square or into the placement P.
std::unique_ptr<CSurface> MakeButton(CSurface& s, const RECT* pPlacement)
{
    // Null comes back when the template, the composite or the final image fails, so a caller has
    // one case to handle. The picture s keeps the colour key set here after the call.
    auto pButton = std::make_unique<CSurface>();
    if (!pButton->LoadBitmap("UNITB.BMP")) {
        pButton->Release();
        return nullptr;
    }
    s.SetColorKey(0);
    CSurface u;
    if (!u.Create(CompositeWidth(), CompositeHeight())) {
        pButton->Release();
        return nullptr;
    }
    u.Fill(0);
    u.Blt(pPlacement, s, nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
    // The shrink takes two steps, to 88 x 88 and then to 44 x 44.
    u.Resize(kMiniIconSize, kMiniIconSize);
    u.Resize(kButtonPicture, kButtonPicture);
    // The key on s only governed the copy into u; u needs its own, or its black surround would
    // cover the template in both slots.
    u.SetColorKey(0);
    pButton->Blt(&kPictureSlot1, u, nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
    pButton->Blt(&kPictureSlot2, u, nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
    u.Release();
    // The button image is exactly the template's 96 x 48.
    auto pImage = std::make_unique<CSurface>();
    const RECT button = {0, 0, kUnitButtonImageWidth, kUnitButtonImageHeight};
    // On failure pImage is emptied, so a half-made button is never returned.
    if (!pImage->Create(kUnitButtonImageWidth, kUnitButtonImageHeight) ||
        !pImage->Blt(&button, *pButton, &button, DDBLT_WAIT)) {
        pImage->Release();
        pImage.reset();
    }
    pButton->Release();
    return pImage;
}

void FreeSurfaceArray(CSysMemSurface*& pArray, int& nCount)
{
    // The surfaces are released before the array that holds them goes. Pointer and count are
    // references, so the caller's own variables end as null and 0 and a second call does nothing.
    for (int i = 0; i < nCount; ++i) pArray[i].Release();
    delete[] pArray;
    pArray = nullptr;
    nCount = 0;
}

// Appends a copy of the surface to the array (grown by one).
void AppendCopy(CSysMemSurface*& pArray, int& nCount, CSurface& source)
{
    // The entry is looked up only after the growth, which replaces the array pointer. If its
    // surface cannot be created, the entry stays in the array, empty, and later indices do not
    // shift.
    pArray = GrowSurfaceArray(pArray, &nCount, 1);
    CSysMemSurface& entry = pArray[nCount - 1];
    const RECT whole = source.GetRect();
    if (entry.Create(whole.right, whole.bottom)) entry.Blt(nullptr, source, nullptr, DDBLT_WAIT);
}

} // namespace

std::unique_ptr<CSurface> MakeDesignButtonPicture(CSurface& picture)
{
    const RECT whole = picture.GetRect();
    // An empty picture is turned away here because PlacementOf divides by the longer side.
    if (whole.right <= 0 || whole.bottom <= 0) return nullptr;
    const RECT placement = PlacementOf(whole.right, whole.bottom, false);
    return MakeButton(picture, &placement);
}

void FreeFavouritePictures()
{
    FreeSurfaceArray(g_aFavouriteButtonBitmaps, g_nFavouriteButtonBitmaps);
    FreeSurfaceArray(g_aFavouriteIconSurfaces, g_nFavouriteIconSurfaces);
}

void UnitDesignToPreviewKind(const UnitDesign* pDesign, UnitSpec* pSpec, DesignRecord* pParts)
{
    // A missing argument or a type code of 0 leaves both records exactly as they came in.
    if (!pDesign || !pSpec || !pParts || pDesign->nTypeCode == 0) return;
    pSpec->nDesignKind = int16_t(pDesign->nKind);
    pSpec->nTypeCode = pDesign->nTypeCode;
    pSpec->nCategory = pDesign->nCategory;
    pSpec->nWeaponCount = int16_t(pDesign->nWeaponCount);
    // Only a designed unit gets a part record; for other kinds pSpec->pDesign is not touched.
    if (pDesign->nKind == kDesignedUnitKind) {
        const int nPlayer = int(g_nLocalPlayer);
        // Checked once for the chassis and all weapons, since both tables are indexed by player
        // first.
        const bool bPlayer = nPlayer >= 0 && nPlayer < kMaxPlayers;
        pParts->nTypeCode = pDesign->nTypeCode;
        pParts->pChassis = bPlayer && pDesign->nChassis >= 0 && pDesign->nChassis < kChassisRecords
                               ? &g_aChassis[nPlayer][pDesign->nChassis]
                               : nullptr;
        // The smaller of the two limits counts because the loop reads the design's slots and
        // writes the part record's. A negative count becomes 0.
        const int nWeapons = std::clamp(int(pDesign->nWeaponCount), 0, std::min(kDesignSlots, kMaxSpecWeapons));
        for (int i = 0; i < nWeapons; ++i) {
            const DesignWeaponEntry& w = pDesign->aWeapons[i];
            // The mount name is four bytes that need not end: at most three characters are taken.
            std::snprintf(pParts->aszAttachNames[i], sizeof pParts->aszAttachNames[i], "%.*s",
                          kDesignMountBytes - 1, w.szMount);
            // A weapon index outside the table leaves a null in its own slot; the slot is still
            // counted, so the later weapons stay beside their mount names.
            pParts->apWeapons[i] =
                bPlayer && w.nWeapon >= 0 && w.nWeapon < kWeaponRecords ? &g_aWeapons[nPlayer][w.nWeapon] : nullptr;
        }
        pParts->nWeaponCount = uint16_t(nWeapons);
        // The kind now points at the caller's part record, which must live at least as long as the
        // kind is used.
        pSpec->pDesign = pParts;
    }
}

int FindUnitKindIndex(int nTypeCode, int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return -1;
    // The count is capped at the table size, so a larger stored count cannot lead the search past
    // the end.
    const int n = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
    for (int i = 0; i < n; ++i)
        if (g_aUnitSpecs[nPlayer][i].nTypeCode == nTypeCode) return i;
    return -1;
}

RECT* GetObjectScreenBounds(RECT* pResult, C3DObject* pObject)
{
    // The union starts from the object's own rectangle and widens: {10, 10, 50, 40} with a child
    // at {30, 5, 70, 20} gives {10, 5, 70, 40}. The rectangles date from the last frame, so a
    // render must come first.
    RECT r = *pObject->GetScreenRect(0);
    for (C3DObject* c = pObject->pFirstChild; c; c = c->pNext) {
        const RECT& q = *c->GetScreenRect(0);
        r.left = std::min(r.left, q.left);
        r.top = std::min(r.top, q.top);
        r.right = std::max(r.right, q.right);
        r.bottom = std::max(r.bottom, q.bottom);
    }
    *pResult = r;
    return pResult;
}

Vec3* ComputeFitPosition(Vec3* pResult, C3DObject* pObject, const RECT* pTarget)
{
    const CViewport& v = viewport[0];
    // Corner 0 supplies the low x and y of the box and corner 7 the high ones.
    const float xmin = pObject->aBox[0].x, ymin = pObject->aBox[0].y;
    const float xmax = pObject->aBox[7].x, ymax = pObject->aBox[7].y, zmax = pObject->aBox[7].z;
    const float hw = float((v.m_rcScreen.right - v.m_rcScreen.left) / 2);
    const float hh = float((v.m_rcScreen.bottom - v.m_rcScreen.top) / 2);
    const float p0 = v.m_mProjection._11, p1 = v.m_mProjection._22, p2 = v.m_mProjection._34;
    // A box without width or height, or a view without size or projection, has nothing to
    // fit against: the divisions below would have no value.
    if (!(xmax - xmin > 0.0f) || !(ymax - ymin > 0.0f) || !(hw > 0.0f) || !(hh > 0.0f) || p0 == 0.0f ||
        p1 == 0.0f || p2 == 0.0f)
        return nullptr;
    // The present rotation enters here, so it must be set before the call. Absolute sines make a
    // turn to either side widen the box alike: at yaw 0 the width w is xmax, at 90 degrees xmax +
    // zmax. Pitch adds part of the depth d to the height in the same way.
    const float s1 = std::fabs(std::sin(pObject->eRot.y)), s2 = std::fabs(std::sin(pObject->eRot.x));
    const float w = s1 * zmax + xmax;
    const float d = s1 * xmax + zmax;
    const float h = s2 * d + ymax - ymin;
    // The share of the box on the positive side of its origin. A box from -2 to 2 gives fx = 0.5,
    // so the origin belongs 88 pixels into a 176 wide target; a box standing on y = 0 gives fy = 1
    // and needs no vertical shift.
    const float fx = xmax / (xmax - xmin), fy = ymax / (ymax - ymin);
    const RECT& t = *pTarget;
    const int xr = FloatToInt(float(t.left) + float(t.right - t.left) * fx);
    const int yr = FloatToInt(float(t.top) + float(t.bottom - t.top) * fy);
    // qx and qy are the room right of and above the origin point, as fractions of half the view.
    float qx = float(t.right - xr) / hw;
    const float qy = float(yr - t.top) / hh;
    if (w == 0.0f || h == 0.0f) return nullptr;
    // Height at the depth that fills the width is p1 * h * qx / (p0 * w); if it exceeds qy, height
    // sets the depth instead. With p0 = p1 = p2 = 1, w = 2, h = 4, qx = 0.2 and qy = 0.3 it is
    // 0.4, so qx drops to 0.15 and the distance grows from 10 to about 13.3.
    if (p1 * h * qx / (p0 * w) > qy) qx = qy * p0 * w / (p1 * h);
    if (qx == 0.0f) return nullptr;
    *pResult = Vec3(0.0f, (fy - 1.0f) * h, p0 * w / (p2 * qx));
    return pResult;
}

CUnitIconRenderer::CUnitIconRenderer() : m_pRoot(new C3DObject) {}

CUnitIconRenderer::~CUnitIconRenderer()
{
    // The root belongs to the renderer. The mini icons are released here too because
    // RenderMiniIcon can be called without RenderAll, which otherwise frees them.
    m_pRoot->Hide();
    delete m_pRoot;
    for (CSysMemSurface& s : m_aMiniIcons) s.Release();
}

void CUnitIconRenderer::RenderIconScene()
{
    CViewport& v = viewport[0];
    // The view's own root is kept and put back after the frame, so the view does not go on
    // pointing at the icon scene.
    C3DObject* pOld = v.m_pRoot;
    v.m_pRoot = m_pRoot;
    // Every capture must draw: the frame is marked changed, whatever moved or did not.
    g_bSceneChanged = 1;
    RenderFrame(g_dwGameTime);
    v.m_pRoot = pOld;
}

void CUnitIconRenderer::PoseAndRender(C3DObject* pTree)
{
    // The tree is placed before it is attached and shown, so its first frame already has the
    // capture pose. With fitting off this is also the frame the capture reads.
    pTree->SetPosition(0.0f, 0.0f, kStartDistance);
    pTree->SetRotation(float(kStartPitch) * kDegrees, float(kStartYaw) * kDegrees, 0.0f);
    m_pRoot->Attach(pTree, 1);
    pTree->Show();
    RenderIconScene();
}

void CUnitIconRenderer::RemoveTree(C3DObject* pTree)
{
    // Detaching comes before the delete, or the root would keep a pointer to a freed child. The
    // caller's pointer is dead afterwards.
    pTree->Hide();
    m_pRoot->Detach(pTree, 1);
    delete pTree;
}

void CUnitIconRenderer::FitAndRender(C3DObject* pObject, RECT* pResult, int nPitch, int nYaw)
{
    // With fitting off the pitch and yaw passed in go unused, and the bounds below are those of
    // the frame PoseAndRender drew.
    if (m_bFit) {
        const RECT& s = viewport[0].m_rcScreen;
        const int cx = (s.left + s.right) / 2, cy = (s.top + s.bottom) / 2;
        pObject->SetRotation(float(nPitch) * kDegrees, float(nYaw) * kDegrees, 0.0f);
        // In a 1024 x 768 view the centre is (512, 384) and the target {424, 296, 600, 472}.
        const RECT target = {cx - kFitHalf, cy - kFitHalf, cx + kFitHalf, cy + kFitHalf};
        Vec3 at;
        // If no fit exists, the object keeps its distance but is still drawn in the new rotation.
        if (ComputeFitPosition(&at, pObject, &target)) pObject->SetPosition(at);
        // The bounds and the back buffer both describe the last frame, so the moved object must be
        // drawn again before either is read.
        RenderIconScene();
    }
    GetObjectScreenBounds(pResult, pObject);
}

int CUnitIconRenderer::MiniIconOf(int nTypeCode) const
{
    for (int i = 0; i < 4; ++i)
        if (kMiniIconTypes[i] == nTypeCode) return i;
    return -1;
}

void CUnitIconRenderer::RenderMiniIcon(int nTypeCode, int nPlayer)
{
    const int nSlot = MiniIconOf(nTypeCode);
    const int nKind = FindUnitKindIndex(nTypeCode, nPlayer);
    // Both lookups must succeed: one gives the slot to fill, the other the model to draw.
    if (nSlot < 0 || nKind < 0) return;
    C3DObject* pTree = BuildKindTree(nPlayer, g_aUnitSpecs[nPlayer][nKind]);
    if (!pTree) return;
    PoseAndRender(pTree);
    RECT r;
    FitAndRender(pTree, &r, 15, 220);
    CSurface temp;
    if (r.right > r.left && r.bottom > r.top && CaptureBackBuffer(temp, r)) {
        temp.SetColorKey(0);
        CSysMemSurface& icon = m_aMiniIcons[nSlot];
        // An earlier picture in the slot is dropped first, so a repeated call replaces it.
        icon.Release();
        if (icon.Create(r.right - r.left, r.bottom - r.top)) {
            icon.Blt(nullptr, temp, nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
            // The capture is stretched to a square whatever its proportions.
            icon.Resize(kMiniIconSize, kMiniIconSize);
            icon.SetColorKey(0);
        }
    }
    temp.Release();
    RemoveTree(pTree);
}

bool CUnitIconRenderer::RenderKind(const UnitSpec& spec)
{
    const int nPlayer = int(g_nLocalPlayer);
    C3DObject* pTree = BuildKindTree(nPlayer, spec);
    if (!pTree) return false;
    PoseAndRender(pTree);
    const Pose pose = KindPose(spec);
    RECT r;
    FitAndRender(pTree, &r, pose.nPitch, pose.nYaw);
    const int w = r.right - r.left, h = r.bottom - r.top;
    bool bDone = false;
    if (w > 0 && h > 0) {
        // Kind 0x80C201 sits at the left edge of the square (x = 2) instead of in the middle.
        const RECT placement = PlacementOf(w, h, uint32_t(spec.nTypeCode) == 0x80C201);
        const int nOverlay = OverlayOf(spec.nTypeCode);
        CSurface s;
        bool bHave = false;
        if (nOverlay >= 0) {
            // The overlay kinds' picture is the proportional fit square, the mini icon to come
            // in its corner.
            CSurface temp;
            if (temp.Create(CompositeWidth(), CompositeHeight())) {
                temp.Fill(0);
                temp.Blt(&placement, g_BackSurface, &r, DDBLT_WAIT);
                bHave = s.Create(CompositeWidth(), CompositeHeight()) && s.Blt(nullptr, temp, nullptr, DDBLT_WAIT);
            }
            temp.Release();
        } else {
            bHave = CaptureBackBuffer(s, r);
        }
        if (bHave) {
            // The icon texture: the picture squeezed to 64 x 64 (a wide capture loses its
            // proportions here, the button keeps them).
            const RECT whole = s.GetRect();
            CSurface icon;
            // The icon is resized on a copy because s is still needed at full size for the button.
            // The copy is taken before the mini icon is drawn into s, so the corner picture shows
            // on the button only, not in the icon texture.
            const bool bIcon = icon.Create(whole.right, whole.bottom) && icon.Blt(nullptr, s, nullptr, DDBLT_WAIT) &&
                               icon.Resize(kUnitIconPictureSize, kUnitIconPictureSize);
            if (bIcon && spec.nIndex >= 0 && spec.nIndex < kMaxUnitSpecs)
                g_IconDisplay.CreateIconTexture(spec.nIndex, icon.m_lpSurface);
            // The slot is empty when the player has no kind of that type; the button then goes
            // without a corner picture.
            if (nOverlay >= 0 && m_aMiniIcons[nOverlay].m_lpSurface) {
                // The corner is the lower right quarter of the composite, from 88 to 176 in both
                // directions before screen scaling.
                const RECT corner = {Scaled(88.0f * g_fScreenScaleX), Scaled(88.0f * g_fScreenScaleY), CompositeWidth(),
                                     CompositeHeight()};
                s.Blt(&corner, m_aMiniIcons[nOverlay], nullptr, DDBLT_KEYSRC | DDBLT_WAIT);
            }
            // An overlay kind's picture already fills the composite square, so it gets no second
            // placement.
            std::unique_ptr<CSurface> pButton = MakeButton(s, nOverlay >= 0 ? nullptr : &placement);
            if (pButton && bIcon) {
                auto pPicture = std::make_unique<CSurface>();
                // The surface changes owner by hand: the pointer moves to pPicture and is cleared
                // in icon, so that icon.Release() below cannot free a picture that has been given
                // away.
                pPicture->m_lpSurface = icon.m_lpSurface;
                icon.m_lpSurface = nullptr;
                SetRenderedUnitPictures(spec.nIndex, std::move(pButton), std::move(pPicture));
                bDone = true;
            } else if (pButton) {
                pButton->Release();
            }
            icon.Release();
        }
        s.Release();
    }
    RemoveTree(pTree);
    return bDone;
}

void CUnitIconRenderer::RenderFavourite(const UnitDesign& design)
{
    // Every path through this method adds one entry to each of the two arrays, which keeps their
    // indices equal to the favourite's. A new early exit would have to do the same.
    UnitSpec spec;
    DesignRecord parts;
    UnitDesignToPreviewKind(&design, &spec, &parts);
    C3DObject* pTree = BuildKindTree(int(g_nLocalPlayer), spec);
    if (pTree) {
        PoseAndRender(pTree);
        RECT r;
        FitAndRender(pTree, &r, design.nCategory == kDesignAir ? 30 : 15, design.nCategory == kDesignAir ? 210 : 200);
        const int w = r.right - r.left, h = r.bottom - r.top;
        CSurface s;
        if (w > 0 && h > 0 && CaptureBackBuffer(s, r)) {
            AppendCopy(g_aFavouriteIconSurfaces, g_nFavouriteIconSurfaces, s);
            // Only the stored copy shrinks; s stays at full size for the button made next.
            g_aFavouriteIconSurfaces[g_nFavouriteIconSurfaces - 1].Resize(kUnitIconPictureSize, kUnitIconPictureSize);
            std::unique_ptr<CSurface> pButton = MakeDesignButtonPicture(s);
            if (pButton) {
                AppendCopy(g_aFavouriteButtonBitmaps, g_nFavouriteButtonBitmaps, *pButton);
                pButton->Release();
            } else {
                g_aFavouriteButtonBitmaps = GrowSurfaceArray(g_aFavouriteButtonBitmaps, &g_nFavouriteButtonBitmaps, 1);
            }
        } else {
            // Nothing drawn: empty entries keep the favourites' places in both arrays.
            g_aFavouriteIconSurfaces = GrowSurfaceArray(g_aFavouriteIconSurfaces, &g_nFavouriteIconSurfaces, 1);
            g_aFavouriteButtonBitmaps = GrowSurfaceArray(g_aFavouriteButtonBitmaps, &g_nFavouriteButtonBitmaps, 1);
        }
        s.Release();
        RemoveTree(pTree);
    } else {
        g_aFavouriteIconSurfaces = GrowSurfaceArray(g_aFavouriteIconSurfaces, &g_nFavouriteIconSurfaces, 1);
        g_aFavouriteButtonBitmaps = GrowSurfaceArray(g_aFavouriteButtonBitmaps, &g_nFavouriteButtonBitmaps, 1);
    }
    // The records borrowed the player's chassis and weapon entries, so their pointers are cleared
    // before the two locals end.
    ResetUnitSpecPointers(&spec);
    ResetDesignPartsPointers(&parts);
}

void CUnitIconRenderer::RenderFavourites()
{
    // Freeing first makes a repeated run start from index 0 instead of appending a second set.
    // Without a favourite table both arrays stay empty.
    FreeFavouritePictures();
    if (!g_pFavouriteDesigns) return;
    for (int j = 0; j < g_nFavouriteDesigns; ++j) RenderFavourite(g_pFavouriteDesigns[j]);
}

int CUnitIconRenderer::RenderAll(int nFirstKind)
{
    g_StatsOverlay.Hide();
    const int nPlayer = int(g_nLocalPlayer);
    // This exit comes before any view, light or background setting is changed, so there is nothing
    // to put back; it still counts as success.
    if (nPlayer < 0 || nPlayer >= kMaxPlayers) return 1;
    const int nWeaponSet = g_aPlayers[nPlayer].m_nModels;
    TracePrint(2, "My weapons set = %d", nWeaponSet);
    m_bFit = nWeaponSet >= 1 && nWeaponSet <= 4;
    m_pRoot->Show();
    CCamera& camera = MainEngineCamera();
    camera.Lock();
    camera.Reset();
    camera.Unlock();
    // Two white lights, one shining along z and one along y. A light that cannot be created is
    // left out and the run goes on.
    for (int i = 0; i < 2; ++i) {
        m_aLightDesc[i] = CLightDesc();
        m_aLightDesc[i].m_nType = 3;
        m_aLightDesc[i].m_dwColour = 0xFFFFFFFF;
        m_aLightDesc[i].m_vDirection = i == 0 ? Vec3(0.0f, 0.0f, 1.0f) : Vec3(0.0f, 1.0f, 0.0f);
        if (m_aLights[i].Create(m_aLightDesc[i])) m_aLights[i].AddToViewport(0);
    }
    // Both settings are read before they are changed, for the restore at the end.
    const DWORD dwBackground = g_RenderStates.GetBackgroundColour();
    const int bFog = g_RenderStates.m_bFog;
    g_RenderStates.EnableFog(0);
    // Black is the colour key of the captures: any other background would appear as a solid box
    // around the model.
    g_RenderStates.SetBackgroundColour(0);
    RenderIconScene();
    CViewport& v = viewport[0];
    // In a match that runs, the panels may have cut the main view short: it is given back.
    const RECT rcView = v.m_rcScreen;
    // The view takes the whole screen, so the fit square lies at the middle of it.
    v.SetRect(0, 0, g_nScreenWidth, g_nScreenHeight);
    v.SetCamera(&camera);
    v.m_bActive = 1;
    // The mini icons must exist before the loop below, where overlay kinds copy them into their
    // corner.
    for (int nType : kMiniIconTypes) RenderMiniIcon(nType, nPlayer);

    int nResult = 1;
    // A thrown text ends the loop over the kinds but not the method, so the favourites and the
    // restoring steps below still run.
    try {
        const int nCount = std::min<int>(g_anUnitSpecCount[nPlayer], kMaxUnitSpecs);
        // A negative start counts as 0, and the stored count is capped at the table size.
        for (int i = std::max(nFirstKind, 0); i < nCount; ++i) {
            const UnitSpec& spec = g_aUnitSpecs[nPlayer][i];
            if (spec.nCategory == 10) continue;
            RenderKind(spec);
        }
    } catch (const char* pszText) {
        TracePrint(1, "%s", pszText ? pszText : "");
        nResult = 0;
    }

    // A run that starts at a later kind leaves the favourites' pictures as they are.
    if (nFirstKind <= 0 && g_GameRules.IsDesignAllowed()) RenderFavourites();

    for (CSysMemSurface& s : m_aMiniIcons) s.Release();
    // The lights leave the viewport before they are released, so it does not keep one that is
    // gone.
    for (CD3DLight& light : m_aLights) {
        light.RemoveFromViewport(0);
        light.Release();
    }
    g_RenderStates.EnableFog(bFog);
    g_RenderStates.SetBackgroundColour(dwBackground);
    const RECT& rcNow = v.m_rcScreen;
    // The old rectangle is set again only if it had an area and differs from the present one.
    // SetRect takes a width and height, hence the subtractions.
    if (rcView.right > rcView.left && rcView.bottom > rcView.top &&
        (rcView.left != rcNow.left || rcView.top != rcNow.top || rcView.right != rcNow.right || rcView.bottom != rcNow.bottom))
        v.SetRect(rcView.left, rcView.top, rcView.right - rcView.left, rcView.bottom - rcView.top);
    RenderIconScene();
    // The captures' last frame must not reach the screen before the match's first frame
    // (which draws all of it): the page goes back to black.
    if (g_lpBackBuffer && g_BackSurface.m_lpSurface == g_lpBackBuffer) g_BackSurface.Fill(0);
    return nResult;
}

void RenderLevelUnitIcons()
{
    // The queue is cleared and the images are made before the render, so neither step can undo the
    // pictures it stores.
    ClearDesignPictureQueue();
    MakeUnitIconImages();
    CUnitIconRenderer renderer;
    renderer.RenderAll();
}

void RenderUnitIconsFrom(int nFirstKind)
{
    // Neither the design picture queue nor the existing images are reset here, so kinds before
    // nFirstKind keep their pictures. The renderer and its root end with this scope.
    CUnitIconRenderer renderer;
    renderer.RenderAll(nFirstKind);
}
