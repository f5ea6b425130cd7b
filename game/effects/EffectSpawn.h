// Starting the short-lived effects of a match (sprites with their light flashes, and the
// small models that mark a move order on the ground), and the effects' level life: loaded
// with the level, stepped every slice, released when the match screen closes.
#pragma once

#include "3DObject.h"
#include "effects/EffectEmitter.h"

#include <cstdint>

class C3DModel;
class CSpriteEffectBatch;
struct IDirect3DTexture2;

// One row of the sprite kinds 0 to 8.
struct SpriteEffectKind {
    int nKind;
    const char* pszBitmap;
    int nColumns, nRows;
    float fWidth, fHeight;
    CSpriteEffectBatch* pBatch;   // made at level load; null without one (a kind may share the previous kind's)
};
constexpr int kSpriteEffectKinds = 9;
extern SpriteEffectKind g_SpriteEffectKinds[kSpriteEffectKinds];

// The two marker kinds 9 ("arrow.a3d") and 10 ("cross.a3d").
struct MarkerEffectKind {
    int nKind;
    const char* pszModel;
    C3DModel* pModel;
};
extern MarkerEffectKind g_MarkerEffectKinds[2];

// Set by the level load: the trail pools' smoke, and the top-down map's seven ping
// pictures in the order "expl3.bmp", "expl4.bmp", "expl5.bmp", "death1.bmp", "expl6.bmp",
// "expl7.bmp", "moveto1.bmp".
extern IDirect3DTexture2* g_pSmokeTexture;
constexpr int kPingTextures = 7;
extern IDirect3DTexture2* g_apPingTextures[kPingTextures];
extern const char* const g_apszPingTextureNames[kPingTextures];

// A small animated model on the ground that plays its animation once and goes.
class CEffectMarker : public C3DObject {
public:
    CEffectMarker();
    ~CEffectMarker() override;
    int Render() override;
    int SetModel(C3DModel* pModel);

    CEffectMarker* m_pNext = nullptr;
    CEffectMarker* m_pPrev = nullptr;
};
extern CEffectMarker* g_pFirstEffectMarker;
extern CEffectMarker* g_pLastEffectMarker;

// What SpawnEffect and SpawnEffectAt (effects/EffectSeams.h) start: one effect; kinds
// outside 0 to 10 do nothing. The second takes kind and position only (the move-order
// markers 9 and 10).
void SpawnLevelEffect(const EffectSpawnInfo* pInfo);
void SpawnLevelEffectAt(int nKind, const Vec3* pPos);
// The puffs of flying debris: smoke, a blast and a splash of blood.
void SpawnSmokePuff(const Vec3* pPos, const float size[2]);
void SpawnBlastPuff(const Vec3* pPos, const float size[2]);
void SpawnBloodSplash(const Vec3* pPos, const float size[2]);

CEffectMarker* CreateEffectMarker(const EffectSpawnInfo* pInfo);
void UpdateEffectMarkers();

// The level's effects: loaded with the level (1 when loaded), stepped once per slice (by
// UpdateEffectsSlice), released when the match screen closes.
int LoadLevelEffects();
void UpdateLevelEffectsSlice();
void UnloadLevelEffects();

// The flare's point light and glare, attached to the shell.
class CProjectile;
void AttachFlareLightAndGlare(CProjectile* pFlare);

// Counts of what lives now (sprites of all batches, markers, light flashes, debris, the trails
// the four pools hold, the head lights of the scene), for the traces and tests; the slice's
// trace adds the glare quads queued since the slice before and the flares lit since the level
// loaded.
struct EffectCounts {
    int nSprites = 0;
    int nMarkers = 0;
    int nLights = 0;
    int nBatches = 0;
    int nDebris = 0;
    int nTrails = 0;
    int nHeadLights = 0;
    int nGlareQuads = 0;
    int nFlaresLit = 0;
    bool Any() const
    {
        return nSprites || nMarkers || nLights || nBatches || nDebris || nTrails || nHeadLights || nGlareQuads ||
               nFlaresLit;
    }
};
// Slices between two traces of the live counts during a match, and the most of each count seen
// at a slice since the last trace.
constexpr int kLiveEffectsTracePeriod = 20;
extern EffectCounts g_MostLiveEffects;
EffectCounts CountLiveEffects();
