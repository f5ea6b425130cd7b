// Effect spawning, ground markers and the effects' level life.
#include "effects/EffectSpawn.h"

#include "effects/Debris.h"
#include "effects/EffectLight.h"
#include "effects/EffectSeams.h"
#include "effects/ShadowRenderer.h"
#include "effects/SpriteEffect.h"
#include "effects/TrailManager.h"

#include "Camera.h"
#include "3derr.h"
#include "DebugStream.h"
#include "EngineConfig.h"
#include "Model.h"
#include "ModelAnim.h"
#include "NamedTexture.h"
#include "StatsOverlay.h"
#include "gui/GuiSeams.h"
#include "interface/map/TopdownMap.h"
#include "effects/HeadLight.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"
#include "units/Projectile.h"
#include "LightObject.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

// Turns spawn requests into sprites and ground markers and carries the level's effects through
// load, slice and unload. SpawnLevelEffect passes kinds 0 to 8 to the sprite code and makes kinds
// 9 and 10 into marker nodes, held both in a linked list and on a landscape tile. LoadLevelEffects
// fills in the batches and models of the two tables here, so it has to come before the first
// marker can appear. Each slice then ages markers, debris and light flashes and records the
// highest counts for the trace. UnloadLevelEffects frees the batches, debris and flashes but
// leaves the markers to the scene.
SpriteEffectKind g_SpriteEffectKinds[kSpriteEffectKinds] = {
    {0, "smoke1.bmp", 4, 4, 6.0f, 6.0f, nullptr},  {1, "miscfx2.bmp", 4, 4, 6.0f, 6.0f, nullptr},
    {2, "expl1.bmp", 4, 4, 6.0f, 6.0f, nullptr},   {3, "expl2.bmp", 4, 4, 6.0f, 6.0f, nullptr},
    {4, "fire1.bmp", 4, 4, 6.0f, 6.0f, nullptr},   {5, "blood1.bmp", 4, 3, 4.0f, 4.0f, nullptr},
    {6, "miscfx.bmp", 4, 4, 2.0f, 2.0f, nullptr},  {7, "miscfx2.bmp", 4, 4, 2.0f, 2.0f, nullptr},
    {8, "flamer.bmp", 4, 4, 2.0f, 20.0f, nullptr},
};

// Indexed by kind minus 9, so the rows must stay in the order of their kinds.
MarkerEffectKind g_MarkerEffectKinds[2] = {{9, "arrow.a3d", nullptr}, {10, "cross.a3d", nullptr}};

IDirect3DTexture2* g_pSmokeTexture = nullptr;
IDirect3DTexture2* g_apPingTextures[kPingTextures] = {};
const char* const g_apszPingTextureNames[kPingTextures] = {"expl3.bmp", "expl4.bmp", "expl5.bmp", "death1.bmp",
                                                           "expl6.bmp", "expl7.bmp", "moveto1.bmp"};

// Ends of the doubly linked marker list: new markers join at the tail, and the destructor unlinks
// them wherever they stand.
CEffectMarker* g_pFirstEffectMarker = nullptr;
CEffectMarker* g_pLastEffectMarker = nullptr;

namespace {

// Whether a point lies within the far distance of the main camera along x and along z.
bool IsNearMainCamera(const EffectVec3& p)
{
    // The test is a square around the camera, not a circle, and height plays no part: with a far
    // distance of 100, a point 90 away along both x and z still counts as near.
    Vec3 c;
    g_Cameras[0].GetPosition(&c);
    return std::fabs(p.x - c.x) < g_fYon && std::fabs(p.z - c.z) < g_fYon;
}

// Works down the tree by recursion, so every child model carries the flag as well as the root.
void SetModelFlagTree(C3DModelData* pModel, uint32_t dwFlag)
{
    pModel->m_dwFlags |= dwFlag;
    for (auto& pChild : pModel->m_Children)
        SetModelFlagTree(pChild.get(), dwFlag);
}

} // namespace

// ---- Markers --------------------------------------------------------------------------------

CEffectMarker::CEffectMarker() { dwKind = 0x20000000; }

// Unlinks the marker from its neighbours, or moves the list's ends when it stood at one. The ends
// are compared with this first, so deleting a marker that was never linked leaves the list as it
// was. Leaving the parent here means a plain delete is enough from anywhere.
CEffectMarker::~CEffectMarker()
{
    if (m_pPrev)
        m_pPrev->m_pNext = m_pNext;
    else if (g_pFirstEffectMarker == this)
        g_pFirstEffectMarker = m_pNext;
    if (m_pNext)
        m_pNext->m_pPrev = m_pPrev;
    else if (g_pLastEffectMarker == this)
        g_pLastEffectMarker = m_pPrev;
    m_pNext = m_pPrev = nullptr;
    if (pParent)
        pParent->Detach(this, 0);
}

// Returns the result of Init, 0 when the model could not be set. The animation starts on the same
// game clock that UpdateEffectMarkers later passes to Animate, so the two must not be given
// different clocks.
int CEffectMarker::SetModel(C3DModel* pModel)
{
    const int nResult = Init(pModel, nullptr, 0x20000000);
    if (nResult) {
        Show();
        // Played once from now; the node dies as the animation ends.
        if (pModelAnim) {
            pModelAnim->m_dwKinds |= ANIMKIND_KILL;
            pModelAnim->SetMode(1);
            pModelAnim->Start(g_dwGameTime);
        }
    }
    return nResult;
}

int CEffectMarker::Render()
{
    // A base result of 0 ends the marker's life here; the caller must not touch the node after
    // getting 0 back.
    if (!C3DObject::Render()) {
        delete this;
        return 0;
    }
    return 1;
}

// Gives null for a kind other than 9 or 10, without a scene root, when the kind's model did not
// load, or when the place is too far from the main camera. The marker returned is in the list but
// has no parent yet: the caller has to place it on a tile or delete it.
CEffectMarker* CreateEffectMarker(const EffectSpawnInfo* pInfo)
{
    if (!g_pSceneRoot || pInfo->m_nKind < 9 || pInfo->m_nKind > 10)
        return nullptr;
    C3DModel* pModel = g_MarkerEffectKinds[pInfo->m_nKind - 9].pModel;
    if (!pModel || !IsNearMainCamera(pInfo->m_vPos))
        return nullptr;
    auto* pMarker = new CEffectMarker;
    pMarker->m_pPrev = g_pLastEffectMarker;
    if (g_pLastEffectMarker)
        g_pLastEffectMarker->m_pNext = pMarker;
    else
        g_pFirstEffectMarker = pMarker;
    g_pLastEffectMarker = pMarker;
    pMarker->SetModel(pModel);
    pMarker->SetPosition(pInfo->m_vPos.x, pInfo->m_vPos.y, pInfo->m_vPos.z);
    return pMarker;
}

void UpdateEffectMarkers()
{
    for (CEffectMarker* pMarker = g_pFirstEffectMarker; pMarker;) {
        // Read before Animate, since the marker may be deleted below and its link would go with
        // it.
        CEffectMarker* pNext = pMarker->m_pNext;
        if (!pMarker->Animate(g_dwGameTime))
            delete pMarker;
        pMarker = pNext;
    }
}

// ---- Spawning -------------------------------------------------------------------------------

void SpawnLevelEffect(const EffectSpawnInfo* pInfo)
{
    // Kinds outside 0 to 10 are dropped, which covers the -1 of a request that was never given a
    // kind.
    if (!pInfo || pInfo->m_nKind < 0 || pInfo->m_nKind > 10)
        return;
    if (pInfo->m_nKind < 9) {
        CreateSpriteEffect(pInfo);
        return;
    }
    // The ping comes before the marker's distance test, so a place far from the main camera still
    // shows on the map.
    if (pInfo->m_nKind == 9 && g_pTopdownMap && g_bTopdownMapShown) {
        PingInfo ping;
        ping.fScale = 15.0f;
        ping.vPosition = pInfo->m_vPos;
        ping.vRotation = Vec3(0.0f, 0.0f, 0.0f);
        const Vec3 vUp(0.0f, 1.0f, 0.0f);
        g_pTopdownMap->Add_Timed_Ping(38, &ping, &vUp);
    }
    if (CEffectMarker* pMarker = CreateEffectMarker(pInfo)) {
        if (g_pLandscape) {
            g_pLandscape->AssignToTile(pMarker);
            g_pLandscape->PlaceOnGround(pMarker, 2, 0.0f);
        }
        // A marker no tile took would belong to nobody.
        if (!pMarker->pParent)
            delete pMarker;
    }
}

void SpawnLevelEffectAt(int nKind, const Vec3* pPos)
{
    static EffectSpawnInfo s_Info;
    // The request is static, so it is cleared on each call; otherwise a null pPos would reuse the
    // last position. With no flags set, the kind and position are all it asks for.
    s_Info = EffectSpawnInfo();
    s_Info.m_nKind = nKind;
    if (pPos)
        s_Info.m_vPos = *pPos;
    SpawnLevelEffect(&s_Info);
}

namespace {

void SpawnPuff(int nKind, const Vec3* pPos, const float size[2], float fEndJitter)
{
    EffectSpawnInfo info;
    info.m_nKind = nKind;
    // The bits are FX_END_POS, FX_SIZE and FX_END_SIZE (0x7), FX_FRAME_RATE (0x1000), and the
    // jitter of end position, size and end size (0xE0000). FX_POS_JITTER is absent: only the end
    // position is scattered.
    info.m_dwFlags = 0xE1007;
    info.m_vPos = *pPos;
    info.m_vEndPos = *pPos;
    info.m_fWidth = info.m_fEndWidth = size[0];
    info.m_fHeight = info.m_fEndHeight = size[1];
    info.m_nFrameRate = 6;
    // The scatter grows with the width: a blast puff 30 wide gets 0.2 * 30 = 6 on each axis, a
    // smoke puff of that width 3.
    const float j = fEndJitter * size[0];
    info.m_vEndPosJitter = Vec3(j, j, j);
    info.m_fWidthJitter = info.m_fEndWidthJitter = 0.1f * size[0];
    info.m_fHeightJitter = info.m_fEndHeightJitter = 0.1f * size[1];
    // Sent through SpawnEffect rather than straight to SpawnLevelEffect, so that a listener set
    // for object effects is told of it too.
    SpawnEffect(&info);
}

} // namespace

void SpawnSmokePuff(const Vec3* pPos, const float size[2]) { SpawnPuff(0, pPos, size, 0.1f); }

void SpawnBlastPuff(const Vec3* pPos, const float size[2]) { SpawnPuff(2, pPos, size, 0.2f); }

void SpawnBloodSplash(const Vec3* pPos, const float size[2])
{
    EffectSpawnInfo info;
    info.m_nKind = 5;
    info.m_dwFlags = FX_SIZE;
    info.m_vPos = *pPos;
    info.m_fWidth = size[0];
    info.m_fHeight = size[1];
    SpawnEffect(&info);
}

// ---- The level's effects --------------------------------------------------------------------

EffectCounts g_MostLiveEffects;

namespace {
// The flares lit since the level loaded, and the count of queued glare quads at the last slice.
int s_nFlaresLit = 0;
int s_nGlareQuadsAtSlice = 0;
} // namespace

int LoadLevelEffects()
{
    g_MostLiveEffects = EffectCounts();
    s_nFlaresLit = 0;
    // The queue count is not reset here; its present value becomes the baseline, so the first
    // slice reports only quads queued after this point.
    s_nGlareQuadsAtSlice = CHeadLight::CountQueued();
    // What an earlier level left (a match that ended without its screen) goes first.
    UnloadLevelEffects();
    // The level load's own screen and bar stand while the effects load: a bar of their own
    // would pump the message loop more times and move the start of every match.

    for (int k = 0; k < kSpriteEffectKinds; ++k) {
        SpriteEffectKind& kind = g_SpriteEffectKinds[k];
        // Only the row just before is compared. Kinds 1 and 7 both name miscfx2.bmp but are not
        // neighbours, so each has its own batch.
        if (k > 0 && strcasecmp(kind.pszBitmap, g_SpriteEffectKinds[k - 1].pszBitmap) == 0) {
            kind.pBatch = g_SpriteEffectKinds[k - 1].pBatch;
            continue;
        }
        auto* pBatch = new CSpriteEffectBatch;
        if (!pBatch->Init(kind.pszBitmap, kind.nColumns, kind.nRows, kSpriteBatchCapacity)) {
            // A batch that fails leaves null in its row, which counting and unloading skip; the
            // other kinds load on.
            delete pBatch;
            pBatch = nullptr;
        }
        kind.pBatch = pBatch;
    }

    for (MarkerEffectKind& marker : g_MarkerEffectKinds) {
        if (marker.pModel)
            continue;   // the models stay in the model list from one level to the next
        auto* pModel = new C3DModel;
        if (LoadGameModel(pModel, marker.pszModel)) {
            SetModelFlagTree(pModel, MODELF_UNLIT);
            pModel->Prepare();
            marker.pModel = pModel;
        } else {
            // The row's model stays null, so requests for this marker give nothing, and the next
            // level load tries again.
            DebugStreamPrintf(g_DebugStream, "Failed to load 3D Effect: %s\n", marker.pszModel);
            delete pModel;
        }
    }

    g_dwDebrisFlagMask = (uint32_t(g_EngineConfig.Effects) & 1) ? 0xFFFFFFFFu : ~uint32_t(DEBRIS_NO_SPAWN_PUFFS);
    g_pSmokeTexture = LoadTextureByName("smoke.bmp", true);
    // The trail scripts, once the game's folder is known: opened and left unread.
    static bool s_bTrailScriptsOpened = false;
    if (!s_bTrailScriptsOpened) {
        g_TrailManager.LoadScripts();
        s_bTrailScriptsOpened = true;
    }
    for (int i = 0; i < kPingTextures; ++i)
        g_apPingTextures[i] = LoadTextureByName(g_apszPingTextureNames[i], false);

    if (uint32_t(g_EngineConfig.Effects) & 0x20) {
        auto* pShadows = new CShadowRenderer;
        if (!pShadows->Init("shadow.bmp", kShadowCapacity))
            delete pShadows;
    }

    for (int p = 0; p < kMaxPlayers; ++p)
        for (int i = 0; i < g_anUnitSpecCount[p]; ++i) {
                const UnitSpec& spec = g_aUnitSpecs[p][i];
            if (!spec.pModel)
                continue;
            // Bit 0x200 is tested first, so a type code with both bits is prepared with 8; one
            // with neither gets no debris prepared here.
            if (uint32_t(spec.nTypeCode) & 0x200)
                PrepareDebrisModel(spec.pModel, 8);
            else if (uint32_t(spec.nTypeCode) & 0x100)
                PrepareDebrisModel(spec.pModel, 5);
        }
    return 1;
}

void UpdateLevelEffectsSlice()
{
    UpdateEffectMarkers();
    UpdateAllDebris(g_dwGameTime);
    RemoveFinishedLightFlashes(false);
    // What the battle shows, every few seconds of play the most of each kind at any slice since
    // the last trace: what the level's release later counts is only what outlived the match.
    EffectCounts live = CountLiveEffects();
    // The difference of two readings gives this slice's quads: 150 now after 120 at the last slice
    // is 30.
    live.nGlareQuads = CHeadLight::CountQueued() - s_nGlareQuadsAtSlice;
    s_nGlareQuadsAtSlice = CHeadLight::CountQueued();
    // This one is a total since the level loaded, so it returns in full at the slice after the
    // peaks are cleared.
    live.nFlaresLit = s_nFlaresLit;
    EffectCounts& most = g_MostLiveEffects;
    most.nSprites = std::max(most.nSprites, live.nSprites);
    most.nMarkers = std::max(most.nMarkers, live.nMarkers);
    most.nLights = std::max(most.nLights, live.nLights);
    most.nBatches = std::max(most.nBatches, live.nBatches);
    most.nDebris = std::max(most.nDebris, live.nDebris);
    most.nTrails = std::max(most.nTrails, live.nTrails);
    most.nHeadLights = std::max(most.nHeadLights, live.nHeadLights);
    most.nGlareQuads = std::max(most.nGlareQuads, live.nGlareQuads);
    most.nFlaresLit = std::max(most.nFlaresLit, live.nFlaresLit);
    // The peaks start afresh at each period's end, whether or not there was anything to trace;
    // most is a reference, so this clears g_MostLiveEffects itself.
    if (g_nAISlice % kLiveEffectsTracePeriod == 0) {
        if (most.Any())
            EngineTrace("Effects live by slice %d: %d sprites in %d batches, %d light flashes, %d debris, %d trails, "
                        "%d head lights, %d glare quads drawn, %d flares lit",
                        int(g_nAISlice), most.nSprites, most.nBatches, most.nLights, most.nDebris, most.nTrails,
                        most.nHeadLights, most.nGlareQuads, most.nFlaresLit);
        most = EffectCounts();
    }
}

void UnloadLevelEffects()
{
    const EffectCounts live = CountLiveEffects();
    if (live.Any())
        EngineTrace("Effects released: %d sprites in %d batches, %d markers, %d light flashes, %d debris, %d trails",
                    live.nSprites, live.nBatches, live.nMarkers, live.nLights, live.nDebris, live.nTrails);
    RemoveAllDebris();
    g_pSmokeTexture = nullptr;
    g_TrailManager.ClearAtMatchEnd();
    for (int k = 0; k < kSpriteEffectKinds; ++k) {
        CSpriteEffectBatch* pBatch = g_SpriteEffectKinds[k].pBatch;
        if (!pBatch)
            continue;
        // Every row that shares the batch is cleared before the delete; a later turn of the loop
        // would otherwise delete it a second time.
        for (SpriteEffectKind& other : g_SpriteEffectKinds)
            if (other.pBatch == pBatch)
                other.pBatch = nullptr;
        if (pBatch->pParent)
            pBatch->pParent->Detach(pBatch, 0);
        delete pBatch;
    }
    RemoveFinishedLightFlashes(true);
    // The pictures go with the level's device objects.
    for (IDirect3DTexture2*& pTexture : g_apPingTextures)
        pTexture = nullptr;
    // The markers stand on the landscape's tiles and go with the scene.
    if (live.Any()) {
        // Counted again after the release, so the trace shows what the steps above did not remove.
        const EffectCounts left = CountLiveEffects();
        EngineTrace("Effects left: %d sprites in %d batches, %d light flashes, %d debris, %d trails", left.nSprites,
                    left.nBatches, left.nLights, left.nDebris, left.nTrails);
    }
}

EffectCounts CountLiveEffects()
{
    EffectCounts counts;
    for (int k = 0; k < kSpriteEffectKinds; ++k) {
        CSpriteEffectBatch* pBatch = g_SpriteEffectKinds[k].pBatch;
        // A batch shared by neighbouring rows is counted once, matching the way LoadLevelEffects
        // shares them.
        if (!pBatch || (k > 0 && g_SpriteEffectKinds[k - 1].pBatch == pBatch))
            continue;
        ++counts.nBatches;
        counts.nSprites += pBatch->CountSprites();
    }
    for (CEffectMarker* p = g_pFirstEffectMarker; p; p = p->m_pNext)
        ++counts.nMarkers;
    counts.nLights = int(g_EffectLights.size());
    counts.nDebris = CountDebris();
    counts.nTrails = g_TrailManager.CountTrails();
    counts.nHeadLights = CHeadLight::CountLive();
    return counts;
}

// ---- The flare ------------------------------------------------------------------------------

void AttachFlareLightAndGlare(CProjectile* pFlare)
{
    if (!pFlare)
        return;
    // Both nodes become children of the flare and are not kept anywhere else here, so they move
    // with it.
    auto* pLight = new C3DLightObject;
    pLight->SetType(1);
    pLight->SetColour(0x64FFFF);
    pLight->SetRange(420.0f);
    pFlare->Attach(pLight, 1);
    auto* pGlare = new CHeadLight(30.0f, GetPlayerLightColour(g_nLocalPlayer), false);
    pGlare->SetSizeFade(20.0f, 20.0f, 3500);
    pGlare->m_bGlare = false;
    pFlare->Attach(pGlare, 1);
    ++s_nFlaresLit;
}
