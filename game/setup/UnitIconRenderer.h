// The unit icon renderer: as a level loads, every unit kind of the local player is drawn from
// its own model through the main view into the back buffer, and the model's rectangle of the
// frame becomes the kind's 64 x 64 icon texture and its 96 x 48 production button. It borrows
// the main view, its camera and the render pass for the time of one level load; the fog and
// background it switches off for the captures come back on every path. A kind whose model
// draws nothing keeps the stand-in picture of its category in its place.
#pragma once

#include "surface.h"

#include "LightDesc.h"
#include "Light.h"

#include "3dmath.h"
#include "win/windows.h"

#include <memory>

class C3DObject;
struct UnitSpec;
struct UnitDesign;
struct DesignRecord;

// The pictures of the favourite designs read for the match (FavouriteDesigns.h), one icon
// picture (64 x 64) and one button (96 x 48) each, in the order of the favourite table; the
// queue of the designs' pictures takes each as its favourite is sent.
extern CSysMemSurface* g_aFavouriteButtonBitmaps;
extern int g_nFavouriteButtonBitmaps;
extern CSysMemSurface* g_aFavouriteIconSurfaces;
extern int g_nFavouriteIconSurfaces;
// A design's production button (96 x 48, null without the template "UNITB.BMP"): the
// captured picture, proportions kept, in both picture slots of the template.
std::unique_ptr<CSurface> MakeDesignButtonPicture(CSurface& picture);
// Releases both arrays of the favourites' pictures (their counts go to 0).
void FreeFavouritePictures();

// The type codes whose kinds lend their picture as a mini icon to the overlay kinds, in the
// order of the renderer's mini icons.
constexpr int kMiniIconTypes[4] = {0x201, 0xAA01, 0x18A04, 0x80A01};

class CUnitIconRenderer {
public:
    CUnitIconRenderer();
    ~CUnitIconRenderer();
    CUnitIconRenderer(const CUnitIconRenderer&) = delete;
    CUnitIconRenderer& operator=(const CUnitIconRenderer&) = delete;

    // Renders the pictures of every kind of the local player from unit record nFirstKind on
    // (the favourites' too when from the first): 1, or 0 when the pass over the kinds was
    // broken off by a thrown text (the kinds left keep their stand-in pictures).
    int RenderAll(int nFirstKind = 0);
    // Renders the first kind of the player with that type code into its mini icon (88 x 88);
    // nothing when the player has no such kind.
    void RenderMiniIcon(int nTypeCode, int nPlayer);
    // Turns the object to (pitch, yaw) in degrees, places it so that it fills the fit square
    // in the middle of the main view, renders a frame and gives the object's screen bounds.
    // Without the fitting step (a weapon set outside 1 to 4, or extents that cannot be
    // fitted) the object stays where it is.
    void FitAndRender(C3DObject* pObject, RECT* pResult, int nPitch, int nYaw);

    C3DObject* m_pRoot = nullptr;
    CLightDesc m_aLightDesc[2];
    CD3DLight m_aLights[2];
    CSysMemSurface m_aMiniIcons[4];

private:
    // One frame with the icon scene as the main view's root.
    void RenderIconScene();
    // Hangs the tree at the capture pose under the root, shows it and renders a frame.
    void PoseAndRender(C3DObject* pTree);
    void RemoveTree(C3DObject* pTree);
    // The pictures of one kind; false when its capture was empty.
    bool RenderKind(const UnitSpec& spec);
    int MiniIconOf(int nTypeCode) const;
    // The favourite designs' pass: each design of the favourite table drawn.
    void RenderFavourites();
    void RenderFavourite(const UnitDesign& design);

    bool m_bFit = true;
};

// Where the object must stand for its bounding box (children included) turned as it is to
// fill the target rectangle of the main view; null (and the result untouched) when the box
// has no width or height or the view has no size or projection to fit against.
Vec3* ComputeFitPosition(Vec3* pResult, C3DObject* pObject, const RECT* pTarget);
// The union of the main view's screen rectangles of the object and of its direct children
// from the last frame (grandchildren not included, no clipping).
RECT* GetObjectScreenBounds(RECT* pResult, C3DObject* pObject);
// The index of the player's first unit kind with that type code; -1 when none.
int FindUnitKindIndex(int nTypeCode, int nPlayer);

// Fills a zeroed kind and part record for the preview of a design (nothing for a type code
// of 0): the design kind, type code, category and weapon count, and for a designed unit the
// local player's chassis and weapons by the design's indices with their mount names. Indices
// outside the tables leave their part empty; the records borrow (ResetUnitSpecPointers and
// ResetDesignPartsPointers forget them).
void UnitDesignToPreviewKind(const UnitDesign* pDesign, UnitSpec* pSpec, DesignRecord* pParts);

// The renderer's run at the level load: a renderer made, RenderAll, and the renderer gone.
void RenderLevelUnitIcons();
// The renderer's run over the local player's kinds from unit record nFirstKind on, in a match
// that runs (a restored match's designs, added after its level load drew the icons).
void RenderUnitIconsFrom(int nFirstKind);
