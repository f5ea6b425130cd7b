// The pictures of the local player's unit kinds, made once a level is loaded: for each unit
// record a 64 x 64 icon picture (black transparent; the icon strip's texture is made from it)
// and a 96 x 48 button image for the production panels, its left half the normal look and
// its right half the pressed one. Until kinds are rendered from their designs, the pictures
// come from the starter pictures of the kind's category, until the unit icon renderer puts
// the pictures of the kind's own model in their place; no kind is left without one.
#pragma once

#include <cstdint>
#include <memory>

class CSurface;
struct IDirect3DTexture2;

constexpr int kUnitIconPictureSize = 64;
constexpr int kUnitButtonImageWidth = 96;
constexpr int kUnitButtonImageHeight = 48;

// The button image of the local player's unit record (96 x 48; left normal, right pressed);
// null when the record has none (no match loaded, index out of range). The image belongs to
// the cache: callers copy from it and keep no pointer past the level.
CSurface* GetUnitButtonImage(int nSpecIndex);

// The 64 x 64 picture of the local player's unit record, the source of its icon texture
// (null: none).
CSurface* GetUnitIconPicture(int nSpecIndex);

// The icon texture of a unit kind (the unit record's index): what the icon strip draws for
// the kind's units (null: none, drawn untextured).
IDirect3DTexture2* GetKindIconTexture(int nKind);

// Makes the pictures of every unit record of the local player and hands each kind's
// picture to the icon display as its texture.
void MakeUnitIconImages();

// Puts the pictures rendered from a kind's own model in place of its stand-in pictures (the
// cache takes both surfaces, and grows for a kind added in the match; an index outside the
// unit table frees them).
void SetRenderedUnitPictures(int nSpecIndex, std::unique_ptr<CSurface> pButton, std::unique_ptr<CSurface> pPicture);

// Frees both image caches (button images and icon pictures); their counts go to 0. The
// designs' pictures waiting for their kinds and the favourites' pictures go with them.
void FreeUnitIconCaches();
int UnitButtonImageCount();
int UnitIconPictureCount();
