// Burrowers and the digging of tunnels (see Burrower.h).
#include "units/Burrower.h"

#include "3DObject.h"
#include "3derr.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "SimMath.h"
#include "landscape/GroundHeight.h"
#include "landscape/Landscape.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Slices.h"
#include "movement/ObjectGrid.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "shell/TraceFile.h"
#include "units/TunnelEntrance.h"

#include <cmath>
#include <new>

// ---- The burrower item -------------------------------------------------------------------------

CBurrower_Item::CBurrower_Item() : CTunnel_Item()
{
    // AsBurrowerItem casts on the strength of this kind, so every constructor has to set it.
    m_nKind = TUNNEL_KIND_BURROWER_ITEM;
    m_dwState |= ITEM_BURROWER;
}

CBurrower_Item::CBurrower_Item(CGameObject* pUnit, CGameObject* pDoor, CTunnel* pTunnel, int32_t nOrderValue,
                               int32_t nRefund)
    : CTunnel_Item(pUnit, pDoor, pTunnel, nOrderValue, nRefund)
{
    m_nKind = TUNNEL_KIND_BURROWER_ITEM;
    m_dwState |= ITEM_BURROWER;
}

CBurrower_Item::~CBurrower_Item() = default;

void CBurrower_Item::Save(std::vector<uint8_t>& out) const
{
    // The base record comes first, then the two fields in the order Load reads them; a change here
    // needs the same change there.
    CTunnel_Item::Save(out);
    PutU32(out, m_dwDigStartTime);
    PutF32(out, m_fDigRate);
}

// Both fields are read into locals and checked before either is stored, so a short or bad record
// leaves them as they were. Without bApply the call only checks and moves the reader on.
bool CBurrower_Item::Load(CRecordReader& in, int nVersion, bool bApply)
{
    if (!CTunnel_Item::Load(in, nVersion, bApply)) return false;
    uint32_t dwStart = 0;
    float fRate = 0.0f;
    if (!in.ReadU32(&dwStart) || !in.ReadF32(&fRate)) return false;
    // A rate that is not a finite figure of at least 0 would poison the tunnel's progress.
    if (!std::isfinite(fRate) || fRate < 0.0f) return false;
    if (bApply) {
        m_dwDigStartTime = dwStart;
        m_fDigRate = fRate;
    }
    return true;
}

CBurrower_Item* AsBurrowerItem(CTunnel_Item* pItem)
{
    return pItem && pItem->m_nKind == TUNNEL_KIND_BURROWER_ITEM ? static_cast<CBurrower_Item*>(pItem) : nullptr;
}

// ---- The dig target and the digging ------------------------------------------------------------

bool IsDigTargetValid(const Vec3& vTarget)
{
    // Only x and z are looked at; the target's height plays no part.
    return GridAreaFlagged(kDigGroundFlag, kDigTargetCellSize, vTarget.x, vTarget.z);
}

// A refused target leaves the tunnel unchanged. An accepted one starts progress again at 0, since
// distance dug along the old line means nothing on the new one.
bool SetDigTarget(CTunnel* pTunnel, const Vec3& vTarget)
{
    if (!pTunnel || !IsDigTargetValid(vTarget)) return false;
    pTunnel->m_vTarget = vTarget;
    pTunnel->m_fDigDistance = TunnelGroundDistance(pTunnel->m_vStart, vTarget);
    pTunnel->m_fDug = 0.0f;
    pTunnel->m_dwFlags |= TUNNEL_TARGET_SET;
    return true;
}

void StartDigging(CTunnel* pTunnel)
{
    // Digging needs a target and at least one item in queue B.
    if (!pTunnel || pTunnel->m_QueueB.Empty() || !(pTunnel->m_dwFlags & TUNNEL_TARGET_SET)) return;
    pTunnel->m_dwFlags |= TUNNEL_DIGGING | TUNNEL_TARGET_LOCKED;
    // The queue can hold items of other kinds; the cast skips them.
    for (CTunnel_Item* p = pTunnel->m_QueueB.m_pFirst; p; p = CTunnelItemQueue::Next(p))
        if (CBurrower_Item* pBurrower = AsBurrowerItem(p)) pBurrower->SetDigStart(g_dwGameTime);
}

void StopDigging(CTunnel* pTunnel)
{
    if (!pTunnel) return;
    // Only the digging flag goes. TUNNEL_TARGET_LOCKED stays set, so the target remains locked
    // through a pause.
    pTunnel->m_dwFlags &= ~uint32_t(TUNNEL_DIGGING);
    for (CTunnel_Item* p = pTunnel->m_QueueB.m_pFirst; p; p = CTunnelItemQueue::Next(p))
        if (CBurrower_Item* pBurrower = AsBurrowerItem(p)) pBurrower->ClearDigStart();
}

bool IsDigComplete(const CTunnel* pTunnel)
{
    // Exact comparison of floats works because DigStep caps the progress with the very value it is
    // compared to. A target on the start is complete at once, as 0 equals 0.
    return pTunnel && pTunnel->m_fDug == pTunnel->m_fDigDistance;
}

float GetDigRate(const CTunnel* pTunnel)
{
    float fRate = 0.0f;
    if (!pTunnel) return fRate;
    // Only the burrowers that stand at the dig head dig.
    for (CTunnel_Item* p = pTunnel->m_QueueB.m_pFirst; p; p = CTunnelItemQueue::Next(p))
        if (p->m_dwState & ITEM_AT_HEADING)
            if (CBurrower_Item* pBurrower = AsBurrowerItem(p)) fRate += pBurrower->m_fDigRate;
    return fRate;
}

// Completion is tested before digging, so the step that reaches the target still moves the head
// and lays the last section, and TUNNEL_DUG is set by the following call. Breaking out depends on
// that flag.
void DigStep(CTunnel* pTunnel)
{
    if (!pTunnel) return;
    if (IsDigComplete(pTunnel)) {
        pTunnel->m_dwFlags |= TUNNEL_DUG;
        StopDigging(pTunnel);
        return;
    }
    if (pTunnel->m_QueueB.Empty()) {
        StopDigging(pTunnel);
        return;
    }
    // The unsigned difference stays right when the clock wraps. m_dwLastStepTime is only read here
    // and has to be advanced outside, or the same time would be dug twice.
    const uint32_t dwElapsed = g_dwGameTime - pTunnel->m_dwLastStepTime;
    // The rate is per 1000 units of game time: rate 2 over 250 units digs 0.5.
    pTunnel->m_fLastDigStep = GetDigRate(pTunnel) / 1000.0f * float(dwElapsed);
    // The cap is what lets IsDigComplete become true; without it the progress would jump past the
    // distance and never equal it.
    pTunnel->m_fDug = std::min(pTunnel->m_fDug + pTunnel->m_fLastDigStep, pTunnel->m_fDigDistance);
    MoveDigHead(pTunnel);
}

void MoveDigHead(CTunnel* pTunnel)
{
    // A target on the start itself is dug at once (the tunnel is complete before it moves).
    const float q = pTunnel->m_fDigDistance > 0.0f ? pTunnel->m_fDug / pTunnel->m_fDigDistance : 1.0f;
    const Vec3& s = pTunnel->m_vStart;
    const Vec3& t = pTunnel->m_vTarget;
    // Linear between start and target: 30 dug of 120 puts the head a quarter of the way. The
    // height is left alone, and the sections are then drawn up to the new head.
    pTunnel->m_vDigHead.x = s.x + (t.x - s.x) * q;
    pTunnel->m_vDigHead.z = s.z + (t.z - s.z) * q;
    ExtendSections(pTunnel);
}

// The distance d is not limited, so a value above the line's length lands beyond the target. From
// (0, 0) towards (30, 40), 25 of 50 gives (15, 20). The height is the origin's, and a line without
// length returns the origin.
Vec3 PointAtDistance(const Vec3& vOrigin, const Vec3& vTarget, float d)
{
    const float L = TunnelGroundDistance(vOrigin, vTarget);
    Vec3 v = vOrigin;
    if (L > 0.0f) {
        v.x = vOrigin.x + (vTarget.x - vOrigin.x) * d / L;
        v.z = vOrigin.z + (vTarget.z - vOrigin.z) * d / L;
    }
    return v;
}

namespace {

// A new section of the given length after the chain's last one, laid along the line.
CTunnelSection* AppendPiece(CTunnel* pTunnel, float fPiece)
{
    CTunnelSection* pLast = pTunnel->m_Sections.m_pLast;
    // Each section begins where the last one ended, so the chain has no gaps.
    const Vec3 vFrom = pLast ? pLast->m_vEndB : pTunnel->m_vOrigin;
    const float fDistance = fPiece + (pLast ? pLast->m_fDistFromOrigin : 0.0f);
    // The end is measured from the origin along the whole line rather than added to the previous
    // end, so rounding errors do not pile up over many sections.
    const Vec3 vEndB = PointAtDistance(pTunnel->m_vOrigin, pTunnel->m_vTarget, fDistance);
    CTunnelSection* pSection = pTunnel->AppendSection(vEndB);
    if (!pSection) return nullptr;
    pSection->m_vEndA = vFrom;
    pSection->m_vEndB = vEndB;
    pSection->m_fLength = fPiece;
    pSection->m_fDistFromOrigin = fDistance;
    pSection->m_nDisplayLevel = 0;
    pSection->m_dwKnownTo = 0;
    return pSection;
}

} // namespace

// Closes the gap between the end of the chain and the dig head: it first fills up the last
// section, then appends new ones. If the maximum were 100, a last section of 80 and a gap of 150
// would give a full section, then one of 100 and one of 30.
void ExtendSections(CTunnel* pTunnel)
{
    if (!pTunnel) return;
    CTunnelSection* s = pTunnel->m_Sections.m_pLast;
    float f = 0.0f;
    if (s) {
        f = TunnelGroundDistance(s->m_vEndB, pTunnel->m_vDigHead);
        if (s->m_fLength < kMaxTunnelSectionLength) {
            const float fOld = s->m_fLength;
            s->m_fLength += f;
            if (s->m_fLength > kMaxTunnelSectionLength) {
                // Only the part that fitted into the last section is taken off the gap; the rest
                // goes to new sections.
                f -= kMaxTunnelSectionLength - fOld;
                s->m_fLength = kMaxTunnelSectionLength;
            } else {
                f = 0.0f;
            }
            const CTunnelSection* pPrev = s->Previous();
            // The length changed, so the distance from the origin is worked out again before the
            // end point that depends on it.
            s->m_fDistFromOrigin = pPrev ? pPrev->m_fDistFromOrigin + s->m_fLength : s->m_fLength;
            s->m_vEndB = PointAtDistance(pTunnel->m_vOrigin, pTunnel->m_vTarget, s->m_fDistFromOrigin);
        }
    } else {
        f = TunnelGroundDistance(pTunnel->m_vStart, pTunnel->m_vDigHead);
    }
    while (f > 0.0f) {
        const float fPiece = std::min(f, kMaxTunnelSectionLength);
        // After a failure the gap stays open; the next call measures it again from the last
        // section's end.
        if (!AppendPiece(pTunnel, fPiece)) return;
        f -= fPiece;
    }
}

// ---- Breaking out ------------------------------------------------------------------------------

void RequestBreakOut(CTunnel* pTunnel)
{
    // Refused when both doors exist, before the tunnel is fully dug, and when already requested; a
    // second request would throw a running break-out back to its first state.
    if (!pTunnel || (pTunnel->DoorA() && pTunnel->DoorB())) return;
    if (!(pTunnel->m_dwFlags & TUNNEL_DUG) || pTunnel->m_bBreakOutRequested != 0) return;
    pTunnel->m_bBreakOutRequested = 1;
    pTunnel->m_nBreakOutState = BREAKOUT_START;
}

float LastSectionHeading(const CTunnel* pTunnel)
{
    const CTunnelSection* s = pTunnel ? pTunnel->m_Sections.m_pLast : nullptr;
    if (!s) return 0.0f;
    // Taken from the last section's ground direction, so the exit model and the exit door face the
    // same way. A tunnel without sections gives 0.
    return SimAtan2(-(s->m_vEndB.x - s->m_vEndA.x), s->m_vEndB.z - s->m_vEndA.z);
}

C3DObject* MakeBreakOutModel(CTunnel* pTunnel)
{
    CGameObject* pDoorA = pTunnel ? pTunnel->DoorA() : nullptr;
    const UnitSpec* pSpec = pDoorA ? pDoorA->m_pSpec : nullptr;
    // Null is a normal result: UpdateBreakOut then skips the animation and goes on to the door.
    if (!pSpec || !pSpec->pConstructionModel) return nullptr;
    C3DObject* pModel = new (std::nothrow) C3DObject();
    if (!pModel) return nullptr;
    pModel->Init(pSpec->pModel, pDoorA->pPlayerColour, kBreakOutModelKind);
    // The model stands on the ground at the target (it only shows the break-out: the door
    // itself is made by the steps, whatever the model does).
    const Vec3& t = pTunnel->m_vTarget;
    pModel->SetPosition(t.x, GetGroundHeight(t.x, t.z), t.z);
    pModel->SetRotation(0.0f, LastSectionHeading(pTunnel), 0.0f);
    if (g_pLandscape) g_pLandscape->AssignToTile(pModel);
    pModel->SetModel(pSpec->pConstructionModel);
    if (pModel->pModelAnim) {
        pModel->pModelAnim->Stop();
        // In a multiplayer game the animation starts one slice ahead of the current time.
        const uint32_t dwStart = IsMultiplayerGame() ? g_dwGameTime + uint32_t(g_nSliceLength) : g_dwGameTime;
        pModel->pModelAnim->Start(dwStart);
        pModel->Show();
    }
    return pModel;
}

namespace {

void DeleteBreakOutModel(C3DObject* pModel)
{
    if (!pModel) return;
    // Detached first, so that the parent does not keep a pointer to a deleted model.
    if (pModel->pParent) pModel->pParent->Detach(pModel, 0);
    pModel->Destroy();
    delete pModel;
}

} // namespace

// Each call handles one state, so even a break-out without a model takes three calls: start,
// animation, door.
void UpdateBreakOut(CTunnel* pTunnel)
{
    if (!pTunnel) return;
    switch (pTunnel->m_nBreakOutState) {
    case BREAKOUT_START: {
        CGameObject* pDoorA = pTunnel->DoorA();
        if (!pDoorA) {
            // Nothing left to break out from: the tunnel goes with its entrance.
            pTunnel->m_nBreakOutState = BREAKOUT_DONE;
            return;
        }
        pTunnel->m_pBreakOutModel = MakeBreakOutModel(pTunnel);
        pTunnel->m_nBreakOutState = BREAKOUT_ANIMATING;
        return;
    }
    case BREAKOUT_ANIMATING: {
        // A model read back from a saved game is not there: the door is made at once.
        C3DObject* pModel = pTunnel->m_pBreakOutModel;
        CAnimController* pAnim = pModel ? pModel->pModelAnim : nullptr;
        if (pAnim) pAnim->Update(g_dwGameTime);
        // A missing animation counts as finished, otherwise the break-out would stay in this state
        // for good.
        if (!pAnim || pAnim->m_dwState == ANIM_STOPPED) pTunnel->m_nBreakOutState = BREAKOUT_CREATE_DOOR;
        return;
    }
    case BREAKOUT_CREATE_DOOR:
        // A door that could not be born is tried again at the next step.
        if (!CreateExitDoor(pTunnel)) return;
        // The model stays until the door is really there. Clearing the pointer afterwards keeps it
        // from being deleted twice.
        DeleteBreakOutModel(pTunnel->m_pBreakOutModel);
        pTunnel->m_pBreakOutModel = nullptr;
        pTunnel->m_nBreakOutState = BREAKOUT_DONE;
        return;
    default:
        return;
    }
}

// True means there is nothing left to try, not that a door was made: it is also returned when both
// doors exist or the entrance is gone. False is for a missing id or a refused birth, which a later
// step may get past.
bool CreateExitDoor(CTunnel* pTunnel)
{
    if (!pTunnel || (pTunnel->DoorA() && pTunnel->DoorB()) || !(pTunnel->m_dwFlags & TUNNEL_DUG)) return true;
    CGameObject* pDoorA = pTunnel->DoorA();
    if (!pDoorA || !pDoorA->m_pSpec) return true;
    const int nPlayer = pDoorA->m_wPlayer;
    const uint16_t oi = GetNextObjectId(nPlayer);
    if (oi == kNoObject) {
        EngineTrace("tunnel exit of player %d not made: no free id", nPlayer);
        return false;
    }
    // The exit copies the entrance's owner and unit kind and is born at the dig target.
    ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, pDoorA->m_pSpec->nIndex, pTunnel->m_vTarget, 0.0f);
    msg.vRot = Vec3(0.0f, 0.0f, 0.0f);
    msg.nOrder = kBirthRotationOrder;
    msg.nExtra = 0;
    CTunnelEntrance* pDoorB = AsTunnelEntrance(BirthStructure(&msg, 0));
    if (!pDoorB) {
        EngineTrace("tunnel exit of player %d not made: the birth was refused", nPlayer);
        return false;
    }
    // Tunnel and door are linked both ways, and the door also gets the section it closes off.
    pTunnel->SetDoorB(pDoorB);
    pDoorB->m_pTunnel = pTunnel;
    pDoorB->m_pEndSection = pTunnel->m_Sections.m_pLast;
    pDoorB->SetRotation(0.0f, LastSectionHeading(pTunnel), 0.0f);
    // Placed after the rotation, so the points can follow the final heading. The qualified name
    // calls the CBuilding version directly, past any override.
    pDoorB->CBuilding::PlaceDoorPoints();
    return true;
}
