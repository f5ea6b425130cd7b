// The game object base: birth and deletion, the state word, quantisation and checksum.
#include "interface/InterfaceSeams.h"
#include "objects/GameObject.h"

#include "EngineConfig.h"
#include "economy/Resources.h"
#include "economy/TransportDispatch.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/CountedArray.h"
#include "landscape/Landscape.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "movement/ObjectGrid.h"
#include "objects/ArmedWeapons.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Sounds.h"
#include "units/Tunnel.h"

namespace {

// The caller has set truncating rounding (QuantizeTransform does, once per object).
float Quantize(float v)
{
    // Cuts towards zero to whole thousandths: 1.2345 becomes 1234 and then 1.234, and -1.2345
    // becomes -1.234.
    return float(TruncateToInt(v * 1000.0f)) / 1000.0f;
}

// Throws the loop sentry once a walk has gone past its limit.
void CountLoopStep(int* pnSteps)
{
    // The count is raised before the test, so 10000 steps pass and the next one throws. What is
    // thrown is a plain string, so a handler must catch const char*.
    if (++*pnSteps > kLoopSentryLimit)
        throw "loop sentry";
}

}  // namespace

CGameObject::CGameObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    m_bLightsInitial = m_bLightsOn = IsNight() ? 1 : 0;
    ++g_nObjects;

    m_dwMaxHitPoints = m_dwCurrentHitPoints = pSpec ? uint32_t(pSpec->nHitPoints) : 10u;
    // A marker object ends here: it keeps the id 0xFFFF and 10 hit points and enters no table,
    // square, grid or owner's chain. The derived class has to call Init itself, as CFlag does.
    if (!pMsg || !pSpec) {
        QuantizeTransform();
        return;
    }

    g_bObjectSetChanged = true;
    if (pSpec->nPrice != 0)
        m_dwPersistValue = m_wPersistValue = uint16_t(pSpec->nPrice);
    m_pSpec = pSpec;
    Type = uint32_t(pSpec->nTypeCode);
    m_oi = pMsg->oi;
    if (m_oi < kMaxObjects)
        g_apObjects[m_oi] = this;
    m_wPlayer = pMsg->nPlayer;
    // An owner number outside the player table means no owner; every use of g_aPlayers here and in
    // the destructor depends on this test.
    const bool bOwned = m_wPlayer < kPlayerCount;

    C3DModel* pModel = pSpec->pModel;
    // A kind built from parts shows the model its turrets are mounted on.
    if (pSpec->nDesignKind == 5 && pSpec->pPartRecord && pSpec->pPartRecord->pModel)
        pModel = pSpec->pPartRecord->pModel;
    Init(pModel, bOwned ? &g_aPlayers[m_wPlayer] : nullptr, NODE_KIND_GAME_OBJECT);
    SetPosition(pMsg->vPos.x, pMsg->vPos.y, pMsg->vPos.z);
    SetRotation(pMsg->vRot.x, pMsg->vRot.y, pMsg->vRot.z);
    SetRotationOrder(pMsg->nOrder);

    if (m_wPlayer == g_nLocalPlayer || ArePlayersAllied(m_wPlayer, g_nLocalPlayer))
        Show();
    if (g_pLandscape)
        g_pLandscape->AssignToTile(this);
    if (!HasType(Type, TYPE_UNCOUNTED)) {
        // A person's mask 0xC200 contains the moving bit 0x200, so persons must be asked for first
        // or they would be placed with mode 2.
        const int nMode = HasType(Type, TYPE_PERSON) ? 0 : HasType(Type, TYPE_MOVING) ? 2 : 0;
        if (g_pLandscape)
            g_pLandscape->PlaceOnGround(this, nMode, 0.0f);
        if ((g_EngineConfig.Effects & 0x20) && !HasType(Type, TYPE_SHIP))
            AllocSpriteCache();
    }
    // Comes after the placing on the ground, so that the height found there is cut to thousandths
    // as well.
    QuantizeTransform();

    AppendToSquare(this, ComputeMapSquare(pMsg->vPos.x, pMsg->vPos.z));
    AddToGrid(this);

    if (!HasType(Type, TYPE_UNCOUNTED) && bOwned) {
        g_aPlayers[m_wPlayer].AddObject(this);
        g_aPlayers[m_wPlayer].m_ObjectsBySpec.Add(this);
        // Only counted objects with an owner start at -1; the others keep the member's initial 0.
        m_nAITask = -1;
    }
    if (HasType(Type, TYPE_STRUCTURE))
        PlaySound(5, &pMsg->vPos);

    // The object takes the phase as it stands, and only an armed birth moves it on afterwards.
    m_nNextAiToStep = GetBirthPhase();
    if (HasType(Type, TYPE_ARMED))
        StepBirthPhase();
    num = int32_t(Type);
}

CGameObject::~CGameObject()
{
    // Removal takes an object out of the table, its square and the chain of all objects
    // before deleting it. One deleted otherwise (with its scene parent, or by the factory
    // when a birth fails half-way) takes itself out, so that nothing points at it.
    if (m_wSquare != kNoObject) {
        UnlinkFromSquare(this, m_wSquare);
        m_wSquare = kNoObject;
    }
    // The entry is cleared only while it still points here; another object may have been
    // registered under the same id.
    if (m_oi < kMaxObjects && g_apObjects[m_oi] == this) {
        g_apObjects[m_oi] = nullptr;
        UnlinkFromObjectChain(this);
    }

    const bool bOwned = m_wPlayer < kPlayerCount;
    if (bOwned && m_wPlayer == g_nLocalPlayer)
        g_bLocalObjectLost = true;

    delete m_pItemLists;
    m_pItemLists = nullptr;

    if (HasType(Type, TYPE_STRUCTURE) && bOwned)
        ForgetTransportBuilding(m_wPlayer, m_oi);

    --g_nObjects;
    if (m_oi != kNoObject)
        g_bObjectSetChanged = true;

    // The same condition as at birth, so each addition to the owner's lists is matched by one
    // removal. Type and owner must therefore not change in between without the lists being changed
    // too.
    if (!HasType(Type, TYPE_UNCOUNTED) && bOwned) {
        g_aPlayers[m_wPlayer].RemoveObject(this);
        g_aPlayers[m_wPlayer].m_ObjectsBySpec.Remove(this);
    }
    // The worker's mask 0x80C200 includes all the person bits, so workers have to be excluded by
    // name. The lists above are already without this object when the count is updated.
    if (bOwned && m_wPlayer == g_nLocalPlayer && m_pSpec &&
        ((HasType(Type, TYPE_PERSON) && !HasType(Type, TYPE_WORKER)) || HasType(Type, TYPE_STRUCTURE)))
        UpdateBuildCount(this);

    StopLoopSound();
    // Called by its class name to reach the scene node's own clean-up; the plain name would mean
    // CGameObject::Destroy, the game operation.
    C3DObject::Destroy();
    RemoveFromGrid(this);

    FreeEffectArray(&m_pEffects, &m_nEffects);
}

void CGameObject::ForgetOwnerForTeardown()
{
    // With no owner and no square the destructor skips the player's lists, the build count and the
    // unlinking. Neighbours in the chains are not joined up again, so this suits only a teardown
    // in which the chains are dropped whole.
    m_wPlayer = kNoObject;
    m_pNextOwned = m_pPrevOwned = nullptr;
    m_pNextInSquare = nullptr;
    m_wSquare = kNoObject;
    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        CountLoopStep(&nSteps);
        pChild->ForgetOwnerForTeardown();
    }
}

namespace {

// Whether the slice's step of the children has anything to do for a node: a game object takes
// its own step, and a node with a model may carry an animation (its controllers come with a
// model). A node with neither, such as a lamp, only follows its parent.
bool IsSteppedChild(const C3DObject* pNode)
{
    return IsGameObjectNode(pNode) || pNode->pModel || pNode->pModelAnim;
}

} // namespace

int CGameObject::Attach(C3DObject* pChild, int bRecalcBounds)
{
    const int nResult = C3DObject::Attach(pChild, bRecalcBounds);
    // The base decides whether the child is taken; the flags rise only when it really hangs here.
    if (pChild && pChild->pParent == this) {
        if (IsGameObjectNode(pChild))
            m_bGameObjectChildren = true;
        if (IsSteppedChild(pChild))
            m_bSteppedChildren = true;
    }
    return nResult;
}

int CGameObject::Detach(C3DObject* pChild, int bRecalcBounds)
{
    const int nResult = C3DObject::Detach(pChild, bRecalcBounds);
    if (pChild && IsGameObjectNode(pChild)) {
        // Other game objects may remain among the children, so the flag is worked out again from
        // the list, stopping at the first one found. The child is still read after the base has
        // detached it and must be alive until then.
        m_bGameObjectChildren = false;
        for (C3DObject* pNode = pFirstChild; pNode && !m_bGameObjectChildren; pNode = pNode->pNext)
            m_bGameObjectChildren = IsGameObjectNode(pNode);
    }
    if (pChild && m_bSteppedChildren && IsSteppedChild(pChild)) {
        m_bSteppedChildren = false;
        for (C3DObject* pNode = pFirstChild; pNode && !m_bSteppedChildren; pNode = pNode->pNext)
            m_bSteppedChildren = IsSteppedChild(pNode);
    }
    return nResult;
}

CGameObject* CGameObject::GetFirstGameObjectChild() const
{
    // Spares objects that carry only lamps and effects the walk over their children.
    if (!m_bGameObjectChildren)
        return nullptr;
    for (C3DObject* pNode = pFirstChild; pNode; pNode = pNode->pNext)
        if (IsGameObjectNode(pNode))
            return static_cast<CGameObject*>(pNode);
    return nullptr;
}

CGameObject* CGameObject::NextGameObjectSibling(const C3DObject* pNode)
{
    for (C3DObject* p = pNode ? pNode->pNext : nullptr; p; p = p->pNext)
        if (IsGameObjectNode(p))
            return static_cast<CGameObject*>(p);
    return nullptr;
}

int CGameObject::GetSoundId(int)
{
    return -1;
}

// Sets a state here and in all game-object children. The switch compares the whole value, so pass
// a single named state: a combination of several is merely added, without clearing its group. The
// result tells only whether this object changed, not whether a child did.
bool CGameObject::SetState(uint32_t dwBits)
{
    bool bChanged = false;
    if ((State & dwBits) != dwBits) {
        State |= dwBits;
        switch (dwBits) {
        case STATE_ONE_SHOT:
            State &= ~STATE_ONE_SHOT;
            if (pParent && (pParent->dwKind & 0x20000000))
                pParent->Detach(this, 0);
            break;
        case STATE_ENGAGE_1:
        case STATE_ENGAGE_2:
        case STATE_ENGAGE_3:
            State &= ~STATE_ENGAGE_GROUP;
            break;
        case STATE_STOPPED:
        case STATE_MOTION_C:
        case STATE_MOVING:
        case STATE_STOPPED_KEPT:
        case STATE_MOVING_KEPT:
            // The old motion has to go before the new one is added below: stopped 0x4000000 with
            // moving 0x10000000 gives 0x14000000, the group is cleared to 0, and the last step
            // leaves 0x10000000.
            State &= ~STATE_MOTION_GROUP;
            break;
        case STATE_DESTROYED:
        case STATE_REMOVED:
            // A destroyed or removed object also drops its engagement. Removed contains the
            // destroyed bit, so asking for destroyed on a removed object changes nothing and it
            // stays removed.
            State &= ~(STATE_REMOVED | STATE_ENGAGE_GROUP);
            break;
        default:
            break;
        }
        State |= dwBits;
        bChanged = true;
    }
    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild;) {
        CountLoopStep(&nSteps);
        // Fetched before the call, because a child given the one-shot state may detach itself from
        // this list.
        CGameObject* pNext = NextGameObjectSibling(pChild);
        pChild->SetState(dwBits);
        pChild = pNext;
    }
    return bChanged;
}

int CGameObject::IsAlive()
{
    // Also 0 for a removed object, since 0xC0000000 includes the destroyed bit 0x40000000.
    return (State & STATE_DESTROYED) ? 0 : 1;
}

void CGameObject::EnableRenderCallback()
{
    // Adds the callback bit to the flags already set for view 0, which would otherwise be lost.
    SetViewFlags(GetViewFlags(0) | NODE_CALLBACK, 0);
}

void CGameObject::OnObjectRemoved(CGameObject*) {}

void CGameObject::ScaleHitPoints(float fFactor)
{
    // Only the current points are scaled, not the maximum, so the share of damage changes and the
    // effects are looked at again.
    m_dwCurrentHitPoints = uint32_t(FloatToInt(float(m_dwCurrentHitPoints) * fFactor));
    UpdateDamageEffects();
}

// The leading colons in the body pick the free function; without them the name would find this
// method, which takes no argument.
void CGameObject::UpdateDamageEffects()
{
    ::UpdateDamageEffects(this);
}

void CGameObject::QuantizeTransform()
{
    // The mode has to be set before the first Quantize and is not put back here.
    SetTruncatingRounding();
    SetMoved(true, false);
    vPos = Vec3(Quantize(vPos.x), Quantize(vPos.y), Quantize(vPos.z));
    eRot.x = Quantize(eRot.x);
    eRot.y = Quantize(eRot.y);
    eRot.z = Quantize(eRot.z);
    // The world values are worked out from the local ones already cut, and then cut themselves,
    // since combining them with a parent's transform can bring back finer fractions.
    UpdateTransform(0);
    vWorldPos = Vec3(Quantize(vWorldPos.x), Quantize(vWorldPos.y), Quantize(vWorldPos.z));
    eWorldRot.x = Quantize(eWorldRot.x);
    eWorldRot.y = Quantize(eWorldRot.y);
    eWorldRot.z = Quantize(eWorldRot.z);
    int nSteps = 0;
    // Children follow last, because their world position builds on this object's finished one.
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        CountLoopStep(&nSteps);
        pChild->QuantizeTransform();
    }
}

CResourceHolder* CGameObject::AsResourceHolderObject() { return dynamic_cast<CResourceHolder*>(this); }

// Sums the fields that describe the object's state in the match. Lanes are simply added, so the
// order of fields does not matter and 5 and 3 in two fields give the same total as 3 and 5.
// Bookkeeping such as m_dwLocalSeenTime and the light bytes is left out; a field added here must
// be equal wherever checksums are compared.
void CGameObject::ComputeChecksum()
{
    ChecksumSum sum(0);
    auto add = [&sum](const void* p, uint32_t n, int /*bFloat*/) { sum.Add(p, n); };
    add(&m_oi, 2, 0);
    add(&Time_Last_AI, 4, 0);
    add(&vWorldPos.x, 4, 1);
    add(&vWorldPos.z, 4, 1);
    add(&eWorldRot.y, 4, 1);
    add(&Type, 4, 0);
    add(&State, 4, 0);
    add(&m_wSquare, 2, 0);
    add(&m_dwCurrentHitPoints, 4, 0);
    add(&m_dwSeenBy, 4, 0);
    add(&m_oiParent, 2, 0);
    add(&m_oiContainedBy, 2, 0);
    add(&nFieldOn, 4, 0);
    add(&m_wPlayer, 2, 0);
    add(&m_bGivenUnit, 4, 0);
    add(&m_nOriginalOwner, 4, 0);
    add(&m_dwLastSeen, 4, 0);
    add(&m_nNextAiToStep, 4, 0);
    // The tunnel item continues from the total so far, and its result becomes the start of a new
    // sum, so nothing added before is lost.
    if (m_ptItem)
        sum = ChecksumSum(ChecksumTunnelItem(sum.Total(), m_ptItem));
    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        CountLoopStep(&nSteps);
        // The child's checksum must be renewed before it is added, or the value of an earlier pass
        // would go in. Through it a change in any deeper child reaches this object's sum.
        pChild->ComputeChecksum();
        add(&pChild->Checksum, 4, 0);
    }
    Checksum = sum.Total();
}
