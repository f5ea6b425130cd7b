#include "EffectSeams.h"

#include "DayCycle.h"
#include "DayOrders.h"
#include "VertexAnimation.h"
#include "effects/Debris.h"
#include "effects/EffectSpawn.h"
#include "effects/HeadLight.h"
#include "effects/ShadowRenderer.h"
#include "effects/TrailManager.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"

#include "3dmath.h"
#include "Direct3DDevice.h"
#include "Light.h"
#include "Material.h"
#include "MaterialDesc.h"

#include <cstdio>

// Asked by the shell, the front end and the toolkit.

void DrawEffectLists(IDirect3DDevice3* pDevice) { g_TrailManager.Render(pDevice); }
void AdvanceVertexAnimation(uint32_t dwNow)
{
    if (g_pLandscapeVertexAnimation) g_pLandscapeVertexAnimation->Animate(int(dwNow));
}
void FreeDebrisTemplates() { FreeAllDebrisSets(); }
namespace {
// Minutes the console typed, as the day cycle takes them: what is not a number or below 0
// is 0, what is past the longest day the longest day.
uint32_t ConsoleMinutes(float fMinutes)
{
    if (!(fMinutes > 0.0f)) return 0;
    return fMinutes >= float(kLongestDayMinutes) ? kLongestDayMinutes : uint32_t(TruncateToInt(fMinutes));
}
} // namespace

bool GetDayCycle(float* pfLengthMinutes, float* pfTimeMinutes)
{
    *pfLengthMinutes = float(g_DayCycle.m_dwDayLength / 60000u);
    *pfTimeMinutes = float(g_DayCycle.m_dwTimeOfDay / 60000u);
    return true;
}

// The world's clock changes on every machine at once: the console sends a game command.
void SetDayLength(float fMinutes) { SendSetDay(DAY_SET_LENGTH, ConsoleMinutes(fMinutes)); }

void SetDayTime(float fMinutes) { SendSetDay(DAY_SET_TIME, ConsoleMinutes(fMinutes)); }

// Asked by the match session and its slices.

namespace {
CMatchEffectsStandIn* s_pMatchEffectsStandIn = nullptr;
} // namespace

void LoadEffects() { LoadLevelEffects(); }

void EvaluateLightEnvelopes(uint32_t dwGameTime)
{
    if (s_pMatchEffectsStandIn)
        s_pMatchEffectsStandIn->EvaluateLightEnvelopes(dwGameTime);
    else
        g_DayCycle.Update(dwGameTime, false);
}

void UpdateEffectsSlice()
{
    if (s_pMatchEffectsStandIn) s_pMatchEffectsStandIn->UpdateEffectsSlice();
    ::UpdateLevelEffectsSlice();
}

uint32_t GetTimeOfDay() { return g_DayCycle.m_dwTimeOfDay; }
uint32_t GetDayLength() { return g_DayCycle.m_dwDayLength; }

float HourOfDay(uint32_t dwTimeOfDay, uint32_t dwDayLength)
{
    if (dwDayLength == 0) return 12.0f;
    return float(dwTimeOfDay) * 24.0f / float(dwDayLength);
}

float GetHourOfDay(uint32_t dwGameTime)
{
    if (s_pMatchEffectsStandIn) return s_pMatchEffectsStandIn->GetHourOfDay(dwGameTime);
    return HourOfDay(GetTimeOfDay(), GetDayLength());
}

void SetMatchEffectsStandIn(CMatchEffectsStandIn* pStandIn) { s_pMatchEffectsStandIn = pStandIn; }

// Asked by the game commands and the economy.

namespace {
OrderEffectListener* s_pOrderListener = nullptr;
} // namespace

void SetOrderEffectListener(OrderEffectListener* pListener) { s_pOrderListener = pListener; }

void SpawnEffectAt(int nKind, const Vec3* pPos)
{
    if (s_pOrderListener) s_pOrderListener->SpawnEffectAt(nKind, pPos);
    SpawnLevelEffectAt(nKind, pPos);
}

void SetShipWake(CGameObject* pShip, bool bOn)
{
    if (s_pOrderListener) s_pOrderListener->SetShipWake(pShip, bOn);
}

void ShowServiceSparks(CGameObject* pTarget, const Vec3* pAt, uint32_t dwColour)
{
    if (s_pOrderListener) s_pOrderListener->ShowServiceSparks(pTarget, pAt, dwColour);
}

C3DObject* PlaceRotationMarker(CGameObject* pBuilding, C3DObject* pMarker, const Vec3* pPos, const CEuler* pTarget)
{
    return s_pOrderListener ? s_pOrderListener->PlaceRotationMarker(pBuilding, pMarker, pPos, pTarget) : pMarker;
}

void DeleteRotationMarker(C3DObject* pMarker)
{
    if (s_pOrderListener) s_pOrderListener->DeleteRotationMarker(pMarker);
}

// Asked by the game objects and movement.

#include "3DObject.h"
#include "match/Slices.h"

namespace {
ObjectEffectListener* s_pObjectEffectListener = nullptr;
} // namespace

void SetObjectEffectListener(ObjectEffectListener* pListener) { s_pObjectEffectListener = pListener; }

C3DObject* CreateHeadLight(float fSize, uint32_t dwColour, int nFlag, bool bGlare)
{
    auto* pLight = new CHeadLight(fSize, dwColour, nFlag != 0);
    pLight->m_bGlare = bGlare;
    return pLight;
}

void SpawnEffect(const EffectSpawnInfo* pInfo)
{
    if (s_pObjectEffectListener) s_pObjectEffectListener->SpawnEffect(pInfo);
    SpawnLevelEffect(pInfo);
}

bool IsNight() { return !GetSliceLoopState().bDay; }

// Asked by the unit kinds, the landscape and the cameras.

namespace {
UnitEffectStandIn* s_pEffectStandIn = nullptr;
}

void SetUnitEffectStandIn(UnitEffectStandIn* pStandIn) { s_pEffectStandIn = pStandIn; }

void EmitEffect(const EffectSpawnInfo* pInfo, C3DObject* pObject)
{
    if (!pInfo) return;
    CEffectEmitter emitter;
    emitter.SetEffect(pInfo);
    emitter.SetObject(pObject);
    emitter.OnFrameChanged(true);
}

void SpawnDebris(C3DObject* pObject, uint32_t dwTime, CLandscape* pLandscape, const float afSize[2], int nFlags,
                 float f1, float f2, float f3)
{
    if (s_pEffectStandIn) s_pEffectStandIn->SpawnDebris(pObject, dwTime, pLandscape, afSize, nFlags, f1, f2, f3);
    SpawnDebrisPieces(pObject, dwTime, pLandscape, afSize, DWORD(nFlags), f1, f2, f3);
}

void PrepareDebrisModel(C3DModel* pModel, int nKind) { PrepareDebris(pModel, nKind); }

void ReleaseDebrisModel(C3DModel* pModel) { FreeDebrisSet(pModel); }

void AttachFlareLights(CProjectile* pFlare)
{
    if (s_pEffectStandIn) s_pEffectStandIn->AttachFlareLights(pFlare);
    AttachFlareLightAndGlare(pFlare);
}


void CreateLandscapeVertexAnimation(CLandscape* pLandscape, const CLandscapeFile* pLevel)
{
    ReleaseLandscapeVertexAnimation();
    if (!pLandscape || !pLevel) return;
    // The tiles as the scene holds them (the tile list of the level is made after the scene).
    std::vector<CLandscapeTile*> tiles;
    for (C3DObject* c = pLandscape->pFirstChild; c; c = c->pNext)
        if (IsLandscapeTile(c)) tiles.push_back(static_cast<CLandscapeTile*>(c));
    g_pLandscapeVertexAnimation = new CLandscapeVertexAnimation(tiles, pLevel->m_TerrainMap);
}

void SetUpEffectSprites(CLandscape* pLandscape, C3DObject* pRoot)
{
    if (!g_pShadowRenderer || !pRoot) return;
    g_pShadowRenderer->SetScene(pLandscape, &g_MasterLight);
    if (!g_pShadowRenderer->pParent) pRoot->Attach(g_pShadowRenderer, 0);
}

void ReleaseAllEffects() { UnloadLevelEffects(); }
void ResetLightEnvelopes() { g_DayCycle.StartForGame(); }

// ---- The top-down map's ping pictures ----------------------------------------------------

#include <strings.h>

IDirect3DTexture2* GetEffectTexture(const char* pszPicture)
{
    if (!pszPicture) return nullptr;
    for (int i = 0; i < kPingTextures; ++i)
        if (strcasecmp(pszPicture, g_apszPingTextureNames[i]) == 0) {
            // A map shown before the level's effects were loaded loads its picture itself.
            if (!g_apPingTextures[i] && g_lpD3DDevice3) {
                // A map shown while no level's effects are loaded: the material table keeps the
                // texture until it is freed with the device objects (a second request finds it).
                CMaterialDesc d = {};
                d.m_dwColour = 0xFFFFFF;
                d.m_dwMaterialFlags = MATF_DOUBLESIDED;
                d.m_bTextured = 1;
                std::snprintf(d.m_szTexture, sizeof d.m_szTexture, "%s", g_apszPingTextureNames[i]);
                CMaterial material;
                material.Create(d);
                return material.m_pCurrentTexture;
            }
            return g_apPingTextures[i];
        }
    return nullptr;
}

#include "RenderStates.h"

uint32_t GetDayAmbient()
{
    if (DayLightEvaluated()) return g_dwCurrentAmbient;
    // The render states keep Direct3D's order (blue in the low byte).
    const uint32_t c = g_RenderStates.m_dwAmbient;
    return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
