// What a game object does in each slice and around its death: burning, looking around,
// its children and animations, the map square of moving units, destruction and removal
// with their effects and survivors, sounds and attached effects.
#include "interface/InterfaceSeams.h"
#include "objects/GameObject.h"

#include "EngineConfig.h"
#include "ModelAnim.h"
#include "PresentationRandom.h"
#include "ai/CompPlayer.h"
#include "economy/Building.h"
#include "economy/Extractor.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/CountedArray.h"
#include "landscape/DecalBitmap.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/SimpleCamera.h"
#include "match/GameMessage.h"
#include "match/GameRand.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/Armed.h"
#include "objects/ObjectFactory.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"
#include "objects/Weapon.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"
#include "shell/Sounds.h"
#include "units/Aircraft.h"

#include <algorithm>
#include <cmath>

namespace {

// Each full step takes an object through burning, death or ordinary life. An impact costs hit
// points, and at zero the object is destroyed but stays in memory; a later step finds
// STATE_DESTROYED and DeathStep leaves the marks and survivors and deletes it. A living object
// looks around, then steps its children and its animation. Destroy and Remove tell every other
// object, so that references can be dropped while this one still exists. Squares, sounds and
// attached effects are kept up by separate calls.
constexpr uint32_t kLookAroundInterval = 2500;

void CountLoopStep(int* pnSteps)
{
    // Ends a walk over a chain that has closed into a ring by throwing, where it would otherwise
    // never end. Each loop keeps its own counter, starting at 0.
    if (++*pnSteps > kLoopSentryLimit)
        throw "loop sentry";
}

// Unarmed kinds that look around at most every 2500 ms.
bool LooksAroundSeldom(uint32_t dwType)
{
    return HasType(dwType, TYPE_STRUCTURE) || dwType == 0x201 || dwType == 0x204 || HasType(dwType, TYPE_LANDMINE) ||
           HasType(dwType, TYPE_WORKER);
}

bool HasResigned(int nPlayer)
{
    // A player number outside the table counts as not resigned, so the array is not read for it.
    return nPlayer >= 0 && nPlayer < kPlayerCount && g_aPlayers[nPlayer].m_bQuit != 0;
}

// One scorch decal of a death: which bitmap, its half width and its paint mode.
struct ScorchDecal {
    int nBitmap = -1;  // index into g_aScorchBitmaps
    float fSize = 0.0f;
    char acMode[2] = {0, 1};
};

// Indexes into g_aScorchBitmaps, so they must follow the order of that array.
enum : int { SCORCH_TANK = 0, SCORCH_MAN = 1, SCORCH_BUILDING = 2, SCORCH_IMPACT3 = 4, SCORCH_IMPACT1 = 5 };

void PaintScorch(const ScorchDecal& decal, float x, float z)
{
    // A decal left at its default of -1 paints nothing, which lets DeathStep pass both of its
    // decals without asking which were chosen.
    if (decal.nBitmap < 0)
        return;
    // A counted reference is held while the decal paints; a bitmap never loaded is skipped.
    CDecalBitmapPtr ref(g_aScorchBitmaps[decal.nBitmap]);
    if (!ref)
        return;
    // The size reaches to both sides of the point: a size of 6 at x = 100 covers 94 to 106.
    g_LandscapeDecals.Paint(ref.Get(), x - decal.fSize, z - decal.fSize, x + decal.fSize, z + decal.fSize,
                            decal.acMode);
}

// An effect request of a destruction: flags, kind, position and a square size.
EffectSpawnInfo MakeEffect(uint32_t dwFlags, int32_t nKind, const Vec3& vPos, float fSize)
{
    EffectSpawnInfo info;
    info.m_dwFlags = dwFlags;
    info.m_nKind = nKind;
    info.m_vPos = vPos;
    info.m_fWidth = info.m_fHeight = fSize;
    return info;
}

}  // namespace

// ---- The slice step -------------------------------------------------------------------------

int CGameObject::UpdateSlice(int bStep)
{
    // Without a step nothing changes, and the answer 1 is that of an object that did not die.
    if (!bStep)
        return 1;
    Time_Last_AI = g_dwGameTime;

    if (fImpact > 0.0f) {
        // The impact fades by a tenth first, and the damage is worked out from the value SetImpact
        // leaves. An fImpact of 0.5 with an nImpact of 2 costs 0.5 * 50 * 2 = 50 points, or 20 for
        // the two types below.
        SetImpact(fImpact * 0.9f, nImpact);
        float fDamage = fImpact * 50.0f * float(nImpact);
        if (Type == 0xCA03 || Type == 0xAA03)
            fDamage *= 0.4f;
        const int nDamage = FloatToInt(fDamage);
        TakeDamage(nDamage);
        // The fire goes out only when the impact has become too weak to cost a point and at least
        // a fifth of the hit points is left: 40 of 200. Below that the object keeps burning
        // visibly.
        if (nDamage == 0 && float(m_dwCurrentHitPoints) >= 0.2f * float(m_dwMaxHitPoints) &&
            (State & STATE_DAMAGE_FIRE)) {
            RemoveEffects(4, -1, -1);
            State &= ~STATE_DAMAGE_FIRE;
        }
        // An object already destroyed is not destroyed a second time; it falls through to its
        // death step.
        if (m_dwCurrentHitPoints == 0 && !(State & STATE_DESTROYED)) {
            // Every machine reaches this point alike: the notice is not sent.
            DestroyObjectById(m_oi);
            // Destroyed in this step: removed at its next full step.
            return 0;
        }
    }

    if (State & STATE_DESTROYED) {
        // The object no longer exists after this call, so the return must not read a member.
        DeathStep();
        return 0;
    }

    if (!HasType(Type, TYPE_ARMED)) {
        // Seldom lookers wait until more than the interval has passed: after a look at 10000 the
        // next comes at 12501 at the earliest. Other unarmed kinds look at every full step. Armed
        // objects are left out here altogether.
        if (!LooksAroundSeldom(Type) || m_dwLastSeen + kLookAroundInterval < g_dwGameTime) {
            m_dwLastSeen = g_dwGameTime;
            LookAround();
        }
    }

    const int nResult = UpdateChildren(bStep);
    if (pModelAnim)
        pModelAnim->Update(g_dwGameTime);

    if (m_bLightsPending && m_dwLightsDue <= g_dwGameTime) {
        // Cleared before the sending, so one pending change goes out once.
        m_bLightsPending = 0;
        SendSetGroup(m_oi, m_bLightsPendingValue);
    }
    return nResult;
}

// Steps all scene children, plain nodes included, and answers 1 only when every child object did.
// A single child that dies in its step turns the answer to 0.
int CGameObject::UpdateChildren(int bStep)
{
    // Nothing in the step touches a child without a model, a controller or a step of its own.
    if (!m_bSteppedChildren)
        return 1;
    int nResult = 1;
    int nSteps = 0;
    for (C3DObject* pNode = pFirstChild; pNode;) {
        CountLoopStep(&nSteps);
        // The next sibling is taken first: a child that dies in its step is deleted.
        C3DObject* pNext = pNode->pNext;
        if (pNode->pModelAnim)
            pNode->pModelAnim->Update(g_dwGameTime);
        if (CGameObject* pChild = AsGameObject(pNode)) {
            // A child takes its parent's square before its step, so that whatever reads m_wSquare
            // during the step sees where the whole object stands.
            pChild->m_wSquare = m_wSquare;
            nResult &= pChild->UpdateSlice(bStep);
        }
        pNode = pNext;
    }
    return nResult;
}

// Works in three stages: choose the scorch size and blast by type, leave marks and survivors, then
// remove the object. The order matters, because the second stage still reads the object and the
// third deletes it.
void CGameObject::DeathStep()
{
    float fScorch = 0.0f;
    float fBlast = 0.0f;
    const bool bMoving = HasType(Type, TYPE_MOVING);
    if (bMoving) {
        // For a unit that went aboard both values stay 0, which skips the whole block of marks,
        // pilot and survivors below.
        const CMoveable* pMover = AsMoveableObject();
        // A unit that went aboard leaves the world without a blast of its stocks or survivors.
        if (!pMover || !pMover->m_bEnteredTransport) {
            const float fLoad = pMover ? float(pMover->GetKamikazeBlastStrength()) : 0.0f;
            fBlast = fLoad * 0.4f;
            // The scorch is three times the horizontal radius, in half units: a radius of 5 gives
            // 15.
            fScorch = float(FloatToInt(fRadiusXZ * 6.0f)) * 0.5f;
        }
    } else {
        // The starting size for everything that does not move; the exact types below multiply it.
        // Something that is no structure and matches none of them keeps a blast of 0 and leaves no
        // mark.
        fScorch = fRadius * 1.5f;
        if (HasType(Type, TYPE_STRUCTURE))
            fBlast = 1200.0f;
        if (Type == 0x60101) {
            const CExtractor* pPlant = AsExtractor(this);
            if (pPlant && pPlant->MyProduct == 2) {
                const int nRemaining = pPlant->Remaining;
                fScorch *= 2.0f;
                // The blast grows with what is left in the plant: a remainder of 25000 adds 1000
                // to the 1200. The scorch comes to three radii, against 2.25 for another product.
                fBlast = 1200.0f + float(nRemaining) * 2000.0f / 50000.0f;
            } else {
                fScorch *= 1.5f;
            }
        } else if (Type == 0x60105) {
            fScorch *= 2.0f;
            fBlast = 3600.0f;
        } else if (Type == 0x60106) {
            fScorch *= 4.0f;
            fBlast = 2400.0f;
        } else if (Type == 0x8801) {
            const CArmed* pArmed = AsArmedObject();
            fBlast = pArmed ? pArmed->GetWeaponsBlast() : 0.0f;
        }
    }

    // In this method the blast counts only as above zero or not. A moving unit whose blast
    // strength is 0 therefore leaves neither marks nor survivors, and no pilot bails out.
    if (fBlast > 0.0f && fScorch > 0.0f) {
        ScorchDecal first, second;
        first.fSize = second.fSize = fScorch;
        const bool bAircraft = HasType(Type, TYPE_AIRCRAFT);
        const bool bShip = HasType(Type, TYPE_SHIP);
        if (HasType(Type, TYPE_PERSON) && Type != 0x1CA01) {
            first = {SCORCH_MAN, fScorch * 0.3f, {0, 0}};
        } else if (bMoving && !bAircraft && !bShip) {
            // The wide mark goes first and the one of half its size second, since they are painted
            // in that order.
            first = {SCORCH_IMPACT1, fScorch, {0, 1}};
            second = {SCORCH_TANK, fScorch * 0.5f, {0, 0}};
        } else if (bAircraft && !bShip) {
            // An aircraft destroyed in the air: its pilot bails out towards the ground under it.
            CAircraft* pAircraft = AsAircraft(this);
            if (!HasResigned(m_wPlayer) && Type != 0x1CA01 && pAircraft && pAircraft->IsAirborne()) {
                // The pilot is sent to the height of the ground, not of the aircraft; without a
                // landscape that height is 0.
                const float fGround = g_pLandscape ? g_pLandscape->GetHeight(vWorldPos.x, vWorldPos.z, 0.0f) : 0.0f;
                pAircraft->EjectPilot(vWorldPos.x, fGround, vWorldPos.z);
            }
        } else if (HasType(Type, TYPE_STRUCTURE) && Type != 0x60104) {
            // Type 0x60104 gets no marks, but the survivors' test below still lets it through.
            first = {SCORCH_BUILDING, fScorch, {0, 1}};
            second = {SCORCH_IMPACT3, fScorch * 0.2f, {1, 1}};
        } else if (Type == 0x8801) {
            first = {SCORCH_IMPACT1, fScorch, {1, 1}};
        }

        // Must come before the removal, since the survivors take their owner, position and record
        // from this object.
        if (HasType(Type, TYPE_STRUCTURE) || Type == 0x8801 || (bMoving && !bAircraft && !bShip))
            SpawnSurvivors(this);

        if (g_bTextureResolutionFull) {
            PaintScorch(first, vWorldPos.x, vWorldPos.z);
            PaintScorch(second, vWorldPos.x, vWorldPos.z);
        }
    }

    // What the ping needs is copied now, because the object is gone when the ping is added. Its
    // size is a tenth of the radius, held between 0.5 and 3: a radius of 20 gives 2.
    const float fPing = std::clamp(fRadius / 10.0f, 0.5f, 3.0f);
    const bool bWasVisible = IsVisible();
    const Vec3 vPos = vWorldPos;
    const int nOwner = m_wPlayer;
    const uint16_t oi = m_oi;

    SetState(STATE_REMOVED);
    // Deletes the object: nothing of it may be touched afterwards.
    RemoveObjectById(oi);

    if (bWasVisible && MapShowsPings())
        AddMapPing(0x27, fPing, &vPos, PlayerMapColour(nOwner));
}

int CGameObject::UpdateAnimations()
{
    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        CountLoopStep(&nSteps);
        pChild->UpdateAnimations();
    }
    // Effects of a hidden object stay attached but do not advance until it is visible again.
    if (m_nEffects > 0 && IsVisible())
        for (int i = 0; i < m_nEffects; ++i)
            m_pEffects[i].Update(g_dwGameTime);
    return 1;
}

void CGameObject::UpdateSquare()
{
    if (!HasType(Type, TYPE_MOVING))
        return;
    const uint16_t wSquare = ComputeMapSquare(vWorldPos.x, vWorldPos.z);
    // A unit whose position lies on no square keeps its last one rather than dropping out of the
    // chains.
    if (wSquare != m_wSquare && wSquare != kNoObject) {
        if (m_wSquare != kNoObject) {
            // A unit missing from the chain is reported, and the move goes on: it is still
            // appended to its new square.
            if (!UnlinkFromSquare(this, m_wSquare))
                ReportObjectNotOnSquare(m_wSquare, this);
            m_wSquare = kNoObject;
        }
        AppendToSquare(this, wSquare);
    }
    // The grid is refiled on every call, even when the map square stays the same. Removing first
    // keeps the unit from being filed twice.
    RemoveFromGrid(this);
    const CNavigator* pNav = GetNavigator(this);
    // Moving units other than mines are in the grid only while their navigator's planner is
    // active.
    const bool bOnGrid = HasType(Type, TYPE_LANDMINE) || (pNav && pNav->IsPlannerActive());
    if (bOnGrid)
        AddToGrid(this);
}

// ---- Damage, destruction and removal --------------------------------------------------------

int CGameObject::TakeDamage(int nAmount)
{
    const int nLeft = CDamageable::TakeDamage(nAmount);
    // The warning comes below a quarter, in whole numbers: with a maximum of 250 the limit is 62.
    // A burning object posts none, as it would otherwise do so at every step's damage.
    if (m_dwCurrentHitPoints < m_dwMaxHitPoints / 4 && m_wPlayer == g_nLocalPlayer && fImpact == 0.0f)
        PostRadioEvent(23, m_oi);
    return nLeft;
}

namespace {

// Tells every other object of the chain of all objects that this one goes.
void NotifyObjectRemoved(CGameObject* pGone)
{
    int nSteps = 0;
    // The next link is read after the call, so OnObjectRemoved must leave its own object in the
    // chain and alive.
    for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject) {
        CountLoopStep(&nSteps);
        if (p != pGone)
            p->OnObjectRemoved(pGone);
    }
}

}  // namespace

void CGameObject::Destroy()
{
    // The first time of death is kept if Destroy runs again. Since 0 means not dead, a death at
    // game time 0 is stored as 1.
    if (m_dwTimeOfDeath == 0)
        m_dwTimeOfDeath = g_dwGameTime ? g_dwGameTime : 1;
    // The state is set before anyone is told, so those notified already see a destroyed object.
    SetState(STATE_DESTROYED);
    ShowDestructionEffects();
    // The local player hears the loss of an own object even when it is hidden, and of others only
    // when they are visible.
    if (m_wPlayer == g_nLocalPlayer || IsVisible())
        PlaySound(GetSoundId(7), &vWorldPos);
    NotifyObjectRemoved(this);
    for (CAITask* pTask : m_apAITask)
        if (pTask)
            AITargetObjectGone(pTask, m_oi);
}

// Tells the other objects as Destroy does, but without effects or sound and without setting a time
// of death.
void CGameObject::Remove()
{
    SetState(STATE_REMOVED);
    NotifyObjectRemoved(this);
}

void CGameObject::ShowDestructionEffects()
{
    if (!IsVisible())
        return;
    // Both settings are read once, at the first visible destruction, and hold for the rest of the
    // run.
    static const bool s_bExplosions = g_EngineConfig.GetDefine("NOEXPLODE") != 1;
    static const bool s_bScorches = g_EngineConfig.GetDefine("NOSCORCH") != 1;
    const float h = fRadiusXZ;
    const bool bPerson = HasType(Type, TYPE_PERSON);
    const bool bStructure = HasType(Type, TYPE_STRUCTURE);

    if (s_bExplosions) {
        int nFlags = 9;
        if (g_EngineConfig.Effects & 1)
            nFlags = bPerson ? 41 : 89;
        // The viewer is the camera.
        const float dx = vWorldPos.x - g_CameraMatrix._41;
        const float dz = vWorldPos.z - g_CameraMatrix._43;
        // Only the horizontal distance to the camera counts, so its height does not weaken the
        // shake.
        if (std::sqrt(dx * dx + dz * dz) < 450.0f) {
            const float afPos[3] = {vWorldPos.x, vWorldPos.y, vWorldPos.z};
            AddShakeSource(afPos, 2.0f * h);
        }
        // Debris is thrown once for each object, however often this is called; the flash below
        // does not depend on the flag.
        if (!m_bDestroyEffectsShown) {
            m_bDestroyEffectsShown = 1;
            const float afSize[2] = {2.0f * h, 2.0f * h};
            const float fFirst = bStructure ? vExtent.y * 4.0f : fRadius * 6.0f;
            const float fSecond = bStructure ? h : h * 4.0f;
            // The spread is pi/6 for structures and pi for everything else.
            const float fSpread = bStructure ? 0.5235988f : 3.14159265f;
            SpawnDebris(this, g_dwGameTime, g_pLandscape, afSize, nFlags, fFirst, fSecond, fSpread);
        }
        if (!bPerson) {
            // The blast's flash with a light shrinking from 4h to h.
            EffectSpawnInfo info = MakeEffect(0x702, 3, vWorldPos, 4.0f * h);
            info.m_dwLightColour = 0x40FFFF;
            info.m_fLightRange = 4.0f * h;
            info.m_fLightEndRange = h;
            SpawnEffect(&info);
        }
    }

    // This effect stands in for a painted mark and is used only while the landscape decals are
    // off. Aircraft and ships leave none.
    if (s_bScorches && !g_LandscapeDecals.m_bEnabled && !HasType(Type, TYPE_AIRCRAFT) && !HasType(Type, TYPE_SHIP)) {
        const Vec3 vAt(vWorldPos.x, vWorldPos.y + 1.0f, vWorldPos.z);
        // A flat mark in the plane of the node's up axis, atlas frame 4 (5 for persons) for 20 s.
        EffectSpawnInfo info = MakeEffect(0xD000000E, 6, vAt, 6.0f * h);
        info.m_fEndWidth = info.m_fEndHeight = h;
        info.m_nFirstFrame = bPerson ? 5 : 4;
        info.m_nLastFrame = 20000;
        info.m_vAxis = Vec3(mWorld._21, mWorld._22, mWorld._23);
        SpawnEffect(&info);
    }
}

void SpawnSurvivors(CGameObject* pObject)
{
    if (!pObject)
        return;
    const int nOwner = pObject->m_wPlayer;
    // The owner is checked against the table's size before it indexes the unit records further
    // down.
    if (nOwner >= kPlayerCount || HasResigned(nOwner) || HasType(pObject->Type, TYPE_LANDMINE) ||
        HasType(pObject->Type, TYPE_PERSON))
        return;
    int nCount = 1;
    if (HasType(pObject->Type, TYPE_STRUCTURE)) {
        const CBuilding* pBuilding = AsBuilding(pObject);
        const int nWorkers = pBuilding ? pBuilding->GetNumWorkers() : 0;
        // A structure without workers yields 2 survivors. Two workers already give 5.2, so from
        // there on the limit of 5 below decides.
        nCount = FloatToInt(float(nWorkers) * 1.6f + 2.0f);
    }
    nCount = std::min(nCount, 5);
    // The first kind is listed twice and so comes up for half of the draws.
    static const int32_t s_anKinds[4] = {0xCA01, 0xCA01, 0xCA04, 0xCA03};
    for (int i = 0; i < nCount; ++i) {
        // Asked again for each survivor, because every birth can fill the limit.
        if (IsUnitLimitReached(nOwner))
            continue;
        const uint16_t oi = GetNextObjectId(nOwner);
        if (oi == kNoObject)
            continue;
        // The kind and both offsets are drawn before the unit record is checked, so a survivor
        // that is then skipped has still taken three numbers. Moving the check up would shift all
        // later draws of GameRand.
        const int32_t nKind = s_anKinds[GameRand() % 4];
        const int nSpec = FindSpecIndexByType(nKind, g_aUnitSpecs[nOwner], g_anUnitSpecCount[nOwner]);
        // A draw of 0 gives -11 and one of 32767 gives 11, so survivors appear in a square around
        // the object.
        const float dx = (float(GameRand()) / 32767.0f * 2.0f - 1.0f) * 11.0f;
        const float dz = (float(GameRand()) / 32767.0f * 2.0f - 1.0f) * 11.0f;
        if (nSpec < 0 || nSpec >= g_anUnitSpecCount[nOwner])
            continue;
        const Vec3 vAt(pObject->vPos.x + dx, pObject->vPos.y, pObject->vPos.z + dz);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nOwner, nSpec, vAt, 0.0f);
        CGameObject* pNew = BirthObject(&msg);
        if (!pNew)
            continue;
        CNavigator* pNav = HasType(pNew->Type, TYPE_MOVING) ? GetNavigator(pNew) : nullptr;
        if (pNav)
            pNav->MoveAwayFrom(&vAt, 20.0f, 1);
        if (HasType(pObject->Type, TYPE_ARMED) && HasType(pNew->Type, TYPE_ARMED)) {
            const float g = float(GameRand());
            // Survivors start hurt, with between 25 and 95 percent: of 100 points, 25 for a draw
            // of 0 and 95 for 32767. This happens only when both the lost object and the survivor
            // are armed.
            pNew->m_dwCurrentHitPoints =
                uint32_t(FloatToInt(float(pNew->m_dwMaxHitPoints) * (g / 32767.0f * 0.7f + 0.25f)));
            // The count passed is the number planned, not the number actually born.
            if (CArmed* pSurvivor = pNew->AsArmedObject())
                pSurvivor->InheritRecord(pObject->AsArmedObject(), nCount);
        }
    }
}

// ---- Sounds ---------------------------------------------------------------------------------

CSound* CGameObject::PlaySound(int nSound, const Vec3* pPos)
{
    // Remembered even when no sound came of it, for PlayEventSound to pick up.
    g_pLastObjectSound = PlaySoundAt(nSound, pPos);
    return g_pLastObjectSound;
}

void CGameObject::PlayEventSound(uint32_t dwEvent, const Vec3* pPos)
{
    if (m_wPlayer == g_nLocalPlayer || IsVisible()) {
        // Stays -1 for events without a sound of their own. Only machines that can hear the event
        // get here, so the choice between two sounds must not draw from GameRand.
        int nSound = -1;
        if ((dwEvent >= 0x601 && dwEvent <= 0x606) || dwEvent == 0x60A || dwEvent == 0x60B)
            nSound = HasType(Type, TYPE_STRUCTURE) ? 4 : 8;
        else if (dwEvent == 0x607 || dwEvent == 0x608)
            nSound = HasType(Type, TYPE_PERSON) ? (PresentationRandom() > 16382 ? 81 : 80) : 9;
        if (nSound >= 0)
            PlaySound(nSound, pPos);
    }
    // The event's sound, else the object's last one while the engine still holds it: a sound
    // that has finished is deleted, and a pointer kept from an earlier step names nothing.
    PlayWeaponSoundPitch(IsSoundPlaying(g_pLastObjectSound) ? g_pLastObjectSound : nullptr, nullptr, false);
    // Forgotten, so that the next event does not act on this sound again.
    g_pLastObjectSound = nullptr;
}

// Can be called repeatedly with the same number: a loop already playing that sound runs on, a
// different one is stopped and replaced, and -1 ends it.
void CGameObject::SetLoopSound(int nSound)
{
    if (nSound == -1) {
        StopLoopSound();
        return;
    }
    if (!m_pLoopSound) {
        m_pLoopSound = PlaySoundAtObject(nSound, m_oi);
    } else if (m_pLoopSound->GetSoundId() != nSound) {
        m_pLoopSound->Stop();
        m_pLoopSound = PlaySoundAtObject(nSound, m_oi);
    }
    // A sound without the loop bit (2) is not kept; a fresh loop that is still suspended is.
    if (m_pLoopSound && !(m_pLoopSound->m_dwFlags & 2))
        m_pLoopSound = nullptr;
}

void CGameObject::StopLoopSound()
{
    if (m_pLoopSound)
        m_pLoopSound->Stop();
    // Cleared so that the next SetLoopSound starts a fresh sound.
    m_pLoopSound = nullptr;
}

// ---- Attached effects -----------------------------------------------------------------------

CEffectEmitter* CGameObject::AttachEffect(const EffectSpawnInfo* pInfo)
{
    // Callers must expect null: effects may be switched off, or the object hidden.
    if (!pInfo || !(g_EngineConfig.Effects & 1) || !IsVisible())
        return nullptr;
    // The array may move when it grows or shrinks, so an emitter returned earlier should not be
    // kept across another attach or removal.
    m_pEffects = GrowEffectArray(m_pEffects, &m_nEffects, 1);
    CEffectEmitter* pEmitter = &m_pEffects[m_nEffects - 1];
    // The request and the owning object are set before the emitter is initialised and started.
    pEmitter->SetEffect(pInfo);
    pEmitter->SetObject(this);
    pEmitter->Init(0, 10, 2);
    pEmitter->Start(g_dwGameTime);
    return pEmitter;
}

CEffectEmitter* CGameObject::FindEffect(int nKind)
{
    // With several effects of one kind, the one nearest the front of the array is returned.
    for (int i = 0; i < m_nEffects; ++i)
        if (m_pEffects[i].GetEffect().m_nKind == nKind)
            return &m_pEffects[i];
    return nullptr;
}

// A tag of -1 matches anything, and nTagB is looked at only when nTagA is given. The burning
// code's call with 4, -1, -1 therefore removes all effects of kind 4.
void CGameObject::RemoveEffects(int nKind, int nTagA, int nTagB)
{
    for (int i = 0; i < m_nEffects;) {
        const EffectSpawnInfo& info = m_pEffects[i].GetEffect();
        // The two tags are the request's frame range.
        bool bMatch = info.m_nKind == nKind;
        if (bMatch && nTagA != -1) {
            bMatch = info.m_nFirstFrame == nTagA;
            if (bMatch && nTagB != -1)
                bMatch = info.m_nLastFrame == nTagB;
        }
        // After a removal the index stays, because the following effect now stands in its place.
        if (bMatch)
            m_pEffects = RemoveEffectAt(m_pEffects, &m_nEffects, i);
        else
            ++i;
    }
}
