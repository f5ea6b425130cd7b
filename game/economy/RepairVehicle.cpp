/*
 * Drives a unit that mends, rearms and refuels its owner's stopped objects around a centre point,
 * and restocks itself at a yard. RevealSquare gathers candidates, the idle state picks one through
 * ChooseNextTarget, and StepState then carries it from approach and aim through repair, rearm and
 * refuel to FinishService. When either stock is at zero and no target is taken, the states run
 * through seeking, entering and leaving a yard instead. CServiceUnit holds this machine and reads
 * its variations from ServiceTraits; CRepairVehicle adds the choice of yard, the kinds it serves
 * and the saved record. m_RepairState and m_oiRepairing are shared by nearly all steps.
 */
#include "economy/RepairVehicle.h"

#include "Model.h"
#include "economy/Building.h"
#include "economy/Extractor.h"
#include "effects/EffectSeams.h"
#include "units/MineLayer.h"
#include "match/ComponentData.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/Armed.h"
#include "objects/ArmedWeapons.h"
#include "objects/Attack.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "RecordBytes.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint32_t kDamageSmokeBit = 0x400000;    // effects of kind 6
constexpr uint32_t kDamageFireBit = 0x800000;     // effects of kind 4
constexpr float kAimTolerance = 0.034906585f;     // 2 degrees
constexpr uint32_t kRepairSparks = 0x00FF00;
constexpr uint32_t kRearmSparks = 0xFF0000;
constexpr int kCodeAmmunition = 2;
constexpr int kCodeFuel = 8;

// Accepts null, unlike the two tests below, which read State at once.
bool IsLiving(const CGameObject* p) { return p && !(p->State & STATE_DESTROYED); }
bool IsStopped(const CGameObject* p) { return (p->State & STATE_STOPPED) != 0; }
bool IsMoving(const CGameObject* p) { return (p->State & STATE_MOVING_KEPT) != 0; }

// The top of the object's model bounding box (0 without a model).
float BoxTop(const CGameObject* p)
{
    if (!p->pModel) return 0.0f;
    Vec3 vMin, vMax;
    p->pModel->GetBounds(&vMin, &vMax);
    return vMax.y;
}

// The point the sparks and the arm aim at: the position raised by the box top plus 5.
Vec3 ServicePoint(const CGameObject* p)
{
    Vec3 v = p->vWorldPos;
    v.y += BoxTop(p) + 5.0f;
    return v;
}

// Gives 0 when the object is no building; StepRestock still asks for at least one unit per step
// then.
float WorkRateOf(CGameObject* pYard)
{
    const CBuilding* pBuilding = AsBuilding(pYard);
    return pBuilding ? pBuilding->m_fWorkRate : 0.0f;
}

bool IsMineLayer(const CGameObject* p) { return int32_t(p->Type) == kTypeMineLayer; }

// The number of mines already laid is a mine layer's need: NeedsAmmo and StepRearm treat 0 as
// fully stocked.
int MinesPlaced(CGameObject* p)
{
    const CMineLayer* pLayer = AsMineLayer(p);
    return pLayer ? pLayer->m_usMinesPlaced : 0;
}

} // namespace

// ---- The repair vehicle's row ---------------------------------------------------------------

const ServiceTraits kRepairVehicleTraits = {
    kTypeRepairVehicle, 20000, 120,
    /*bHasParking*/ true, /*bPrioritised*/ true, /*bRevealsInside*/ false, /*bRepairedInYard*/ true,
    /*bServesMineLayers*/ true, /*bStopsToRestock*/ true, /*bClearsImpact*/ true,
    /*bYardLossInAnyState*/ false, /*bWake*/ false, /*nGoneState*/ REPAIR_IDLE,
    /*bStartStopsShort*/ true, /*fApproachOwn*/ 3.0f, /*fApproachReach*/ 25.0f, /*fApproachMove*/ 10.0f,
    /*bApproachStopsShort*/ false, /*dwRefuelSparks*/ 0x1919FF,
};

// The repair vehicle restocks at the stock yard it belongs to while that stands, else at the
// nearest, queueing at its door.
uint16_t CRepairVehicle::FindYard()
{
    CGameObject* pYard = GetGameObject(m_oiStockYard);
    // The remembered id must still name a standing stock yard. If that object is gone or of
    // another type, the search for the nearest one takes over.
    if (IsLiving(pYard) && int32_t(pYard->Type) == int32_t(TYPE_STOCK_YARD)) return pYard->m_oi;
    return FindNearestStockYard(&vWorldPos, m_wPlayer);
}

void CRepairVehicle::JoinYard(CGameObject* pYard)
{
    if (CBuilding* pBuilding = AsBuilding(pYard)) pBuilding->AddWaiting(m_oi);
}

void CRepairVehicle::ReleaseFromYard(CGameObject* pYard)
{
    if (CBuilding* pBuilding = AsBuilding(pYard)) pBuilding->RemoveWaiting(this);
}

// ---- The shared machine ---------------------------------------------------------------------

CServiceUnit::CServiceUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, const ServiceTraits& traits)
    : CVehicle(pMsg, pSpec), m_Traits(traits)
{
    // Until an order or StartService moves it, the service area is centred on the place of birth.
    m_vRepairRadius = vWorldPos;
    m_nAmmoStocks = traits.nAmmoCapacity;
    m_nAmmoCapacity = traits.nAmmoCapacity;
    // The second weapon slot's record holds the rate's base as its third word.
    const WeaponRecord* pMuzzle = pSpec ? pSpec->apWeapons[1] : nullptr;
    const int32_t v = pMuzzle ? pMuzzle->nSpecial : 0;
    // The conversion comes before the factor 8, so the rate is a multiple of 8. A base of 10 gives
    // 8 * 15 = 120 hit points per step, and a unit without a second weapon record gets 0.
    m_RepairRate = 8 * FloatToInt(1.5f * float(v));
    MakeParts();
    // From here on the navigator reports orders to this object; the destructor takes the pointer
    // back.
    if (HasNavigator()) m_Navigator.m_pOrders = this;
}

CServiceUnit::~CServiceUnit()
{
    // The navigator belongs to a base class and is destroyed after this class's part, so it must
    // not keep a pointer to the order handler.
    m_Navigator.m_pOrders = nullptr;
}

// Builds the visible turret from the model in weapon slot 0 and, on top of it, the arm from slot
// 1. Either may end up missing, so the users of m_pTurretPart and m_pArmPart test them for null.
void CServiceUnit::MakeParts()
{
    if (!m_pSpec) return;
    const auto makePart = [this](const WeaponRecord* pWeapon, C3DObject* pParent, const char* pszPoint) -> CMoveable* {
        if (!pWeapon || !pWeapon->pModel || !pParent->pModel) return nullptr;
        CMoveable* pPart = new CMoveable(nullptr, nullptr);
        pPart->Init(pWeapon->pModel, pPlayerColour, 1);
        pPart->m_Navigator.Init(pPart);
        Vec3 vAt;
        // If the parent's model lacks the named point, the part keeps the position it has after
        // Init.
        if (pParent->pModel->FindPoint(pszPoint, &vAt)) pPart->SetPosition(vAt);
        pPart->SetRotationOrder(258);
        pParent->Attach(pPart, 0);
        pPart->Show();
        pPart->m_wPlayer = m_wPlayer;
        return pPart;
    };
    m_pTurretPart = makePart(m_pSpec->apWeapons[0], this, "t1");
    // The arm hangs on the turret and not on the body, so it turns with it and cannot exist
    // without it.
    if (m_pTurretPart) m_pArmPart = makePart(m_pSpec->apWeapons[1], m_pTurretPart, "m1");
}

bool CServiceUnit::SetState(uint32_t dwBits)
{
    if (!CVehicle::SetState(dwBits)) return false;
    // Done after the base class has accepted the new bits, so that the wake follows the new moving
    // state.
    if (m_Traits.bWake) SetShipWake(this, IsMoving(this));
    return true;
}

// Hit points count as well: a unit with full stocks but some damage is not full, and SetStockYard
// will still send it to a yard.
bool CServiceUnit::IsFull() const
{
    return m_fFuelStocks >= m_fFuelCapacity && m_nAmmoStocks >= m_nAmmoCapacity &&
           m_dwCurrentHitPoints >= m_dwMaxHitPoints;
}

// Fuel weighs ten times as much as ammunition: 50 fuel and 200 ammunition give 700.
int32_t CServiceUnit::CarriedBlastSum() const { return 10 * FloatToInt(m_fFuelStocks) + m_nAmmoStocks; }

// ---- Needs ----------------------------------------------------------------------------------

bool CServiceUnit::NeedsRepair(const CGameObject* p) const { return p->m_dwCurrentHitPoints != p->m_dwMaxHitPoints; }

// Without ammunition of its own the unit reports no need, whatever the other object lacks, so it
// does not start a service it could not carry out.
bool CServiceUnit::NeedsAmmo(const CGameObject* p) const
{
    if (m_nAmmoStocks <= 0) return false;
    CGameObject* pObject = const_cast<CGameObject*>(p);
    if (p->Type & TYPE_ARMED) {
        const CArmed* pArmed = pObject->AsArmedObject();
        if (pArmed && !pArmed->HasFullAmmo()) return true;
    }
    return m_Traits.bServesMineLayers && IsMineLayer(p) && MinesPlaced(pObject) != 0;
}

bool CServiceUnit::NeedsFuel(const CGameObject* p) const
{
    if (!(m_fFuelStocks > 0.0f) || !(p->Type & TYPE_MOVING)) return false;
    const CMoveable* pUnit = const_cast<CGameObject*>(p)->AsMoveableObject();
    return pUnit && pUnit->m_fFuelGuzzled > 0.0f;
}

// This is stricter than the collecting in RevealSquare, which does not ask CanServiceKind. An
// entry of a kind that cannot be served is therefore refused here, when StartService is called for
// it, and is by then already off the list.
bool CServiceUnit::NeedsService(uint16_t oi) const
{
    CGameObject* p = GetGameObject(oi);
    if (!IsLiving(p) || p->m_wPlayer != m_wPlayer || !CanServiceKind(p)) return false;
    return NeedsRepair(p) || NeedsAmmo(p) || NeedsFuel(p);
}

// An idle unit counts as busy while candidates wait. The range test relies on the numeric order of
// the states, with the yard trip and the service steps lying between its two ends.
bool CServiceUnit::IsBusy() const
{
    if (m_RepairState == REPAIR_IDLE) return m_nAutoRepairList > 0;
    return m_RepairState >= REPAIR_SEEK_YARD && m_RepairState <= REPAIR_FINISH;
}

// ---- The candidate list ---------------------------------------------------------------------

void CServiceUnit::ClearCandidates()
{
    // The list's length is kept a second time in m_nAutoRepairList, which is saved, checksummed
    // and used as a loop bound, so the two must change together.
    m_pAutoRepairList.clear();
    m_nAutoRepairList = 0;
}

// Does two jobs for one map square: it marks other players' objects as seen when they are near and
// in line of sight, and it adds the owner's own objects that need service to the candidate list.
int CServiceUnit::RevealSquare(uint16_t x, uint16_t z)
{
    if (!m_Traits.bRevealsInside && (m_RepairState == REPAIR_PARKED || m_oiContainedBy != kNoObject)) return 0;
    const int nWidth = g_MapSquares.nSide;
    if (x >= nWidth || z >= nWidth) return 0;
    MapSquare* pSquare = GetMapSquare(int(x) + int(z) * nWidth);
    if (!pSquare) return 0;
    // Sight is measured from the unit itself and includes its radius, while candidates further
    // down are measured from the centre of the service area.
    const float fReach = fRadius + kServiceAreaReach;
    const float fEye = vWorldPos.y + vExtent.y * 0.5f;
    // No candidates are gathered on a yard trip, though other players' objects are still revealed.
    const bool bCollecting = !(m_RepairState >= REPAIR_SEEK_YARD && m_RepairState <= REPAIR_LEAVE_YARD);
    for (CGameObject* p = pSquare->pFirstObject; p; p = p->m_pNextInSquare) {
        if (p->State & STATE_DESTROYED) continue;
        if (p->m_wPlayer != m_wPlayer) {
            if (OctagonalDistanceXZ(vWorldPos, p->vWorldPos) < fReach &&
                GridLineOfSight(vWorldPos.x, vWorldPos.z, fEye, p->vWorldPos.x, p->vWorldPos.z,
                                p->vWorldPos.y + p->vExtent.y * 0.5f))
                p->SetSeenBy(m_wPlayer);
            continue;
        }
        if (m_nAutoRepairList >= kMaxAutoRepairEntries || !bCollecting) continue;
        // Left out are land mines, the unit itself, others of its type, the target already in hand
        // and anything not standing still.
        if (HasType(p->Type, TYPE_LANDMINE) || p == this || int32_t(p->Type) == m_Traits.nOwnType ||
            p->m_oi == m_oiRepairing || !IsStopped(p))
            continue;
        if (!NeedsRepair(p) && !NeedsAmmo(p) && !NeedsFuel(p)) continue;
        const bool bListed = std::any_of(m_pAutoRepairList.begin(), m_pAutoRepairList.end(),
                                         [p](const AutoRepairEntry& e) { return e.oi == p->m_oi; });
        // Anything already listed is skipped, so an object seen again in a later call does not get
        // a second entry.
        if (bListed || !(OctagonalDistanceXZ(p->vWorldPos, m_vRepairRadius) < kServiceAreaReach)) continue;
        m_pAutoRepairList.push_back(AutoRepairEntry{p->m_oi, -1.0f});
        m_nAutoRepairList = int32_t(m_pAutoRepairList.size());
    }
    return 0;
}

// Takes one entry off the list and starts on it if it is usable. Otherwise the unit goes idle, or
// off to a yard if one of its stocks is at zero.
void CServiceUnit::ChooseNextTarget()
{
    if (IsStopped(this) && !m_pAutoRepairList.empty()) {
        if (m_Traits.bPrioritised) {
            // A lone entry needs no ranking; any value other than -1 lets it through the test
            // further down.
            if (m_pAutoRepairList.size() == 1) {
                m_pAutoRepairList[0].fPriority = 1.0f;
            } else {
                for (AutoRepairEntry& e : m_pAutoRepairList) {
                    CGameObject* p = GetGameObject(e.oi);
                    // -1 marks an entry whose object is gone or has left the service area.
                    if (!p || OctagonalDistance3D(p->vWorldPos, m_vRepairRadius) > kServiceAreaReach) {
                        e.fPriority = -1.0f;
                        continue;
                    }
                    const float h = p->m_dwMaxHitPoints
                                        ? float(p->m_dwCurrentHitPoints) / float(p->m_dwMaxHitPoints)
                                        : 1.0f;
                    // A kind without fuel capacity has no fuel need (1.1), never a division by 0.
                    float f = 1.1f;
                    const CMoveable* pUnit = (p->Type & TYPE_MOVING) ? p->AsMoveableObject() : nullptr;
                    if (pUnit && p->m_pSpec && p->m_pSpec->pDesign && p->m_pSpec->nFuelCapacity > 0)
                        f = 1.0f - pUnit->m_fFuelGuzzled / float(p->m_pSpec->nFuelCapacity);
                    // The lowest figure wins, so both poor condition and nearness count. A target
                    // at 25% health 40 away scores 10 and goes before one at 90% only 20 away,
                    // which scores 18.
                    e.fPriority = std::min(h, f) * OctagonalDistance3D(p->vWorldPos, vWorldPos);
                }
            }
            // Entries marked -1 sort to the front, so a call may just discard one of them, and the
            // next idle step ranks the rest afresh. The sort is stable so that equal entries keep
            // their order, which the checksum over the list depends on.
            std::stable_sort(m_pAutoRepairList.begin(), m_pAutoRepairList.end(),
                             [](const AutoRepairEntry& a, const AutoRepairEntry& b) { return a.fPriority < b.fPriority; });
        }
        const AutoRepairEntry first = m_pAutoRepairList.front();
        // The entry is removed before its object is examined, so one that turns out to be unusable
        // does not block the list.
        m_pAutoRepairList.erase(m_pAutoRepairList.begin());
        m_nAutoRepairList = int32_t(m_pAutoRepairList.size());
        CGameObject* p = GetGameObject(first.oi);
        if (p && (!m_Traits.bPrioritised || first.fPriority != -1.0f) && IsStopped(p)) {
            CServiceUnit* pOther = int32_t(p->Type) == m_Traits.nOwnType ? AsServiceUnit(p) : nullptr;
            // Another unit of the same type is served only while it is not busy itself.
            if (!pOther || !pOther->IsBusy()) StartService(p, false);
            return;
        }
    }
    m_RepairState = REPAIR_IDLE;
    m_oiRepairing = kNoObject;
    // One stock at zero is enough to send the unit to a yard, even if the other is full.
    if (m_nAmmoStocks != 0 && m_fFuelStocks != 0.0f) return;
    ClearCandidates();
    if (m_Traits.bStopsToRestock && HasNavigator()) m_Navigator.Stop();
    m_RepairState = REPAIR_SEEK_YARD;
}

// ---- Starting and finishing -----------------------------------------------------------------

void CServiceUnit::RestoreArmedStates(CGameObject* pTarget)
{
    CArmed* pArmed = pTarget && (pTarget->Type & TYPE_ARMED) ? pTarget->AsArmedObject() : nullptr;
    // Acts only if StepAim really changed the target's settings. The flag itself is left for the
    // callers to clear.
    if (!pArmed || !m_bSetArmedStates) return;
    pArmed->SetAttackMode(m_AttackMode);
    pArmed->SetStance(m_AttackStyle);
    pArmed->SetAttackState(m_ArmedState);
    m_AttackMode = 2;
    m_AttackStyle = 2;
    m_ArmedState = 0;
}

// Both forms hand the same two figures to the navigator, but in swapped places: the flag decides
// which argument gets the distance worked out from the radii.
void CServiceUnit::MoveTowardsTarget(CGameObject* pTarget, bool bStopShort, float fFigure, float fOther)
{
    if (!HasNavigator()) return;
    const Vec3 vAt = pTarget->vWorldPos;
    if (bStopShort)
        m_Navigator.MoveTo(&vAt, fFigure, fOther, 2);
    else
        m_Navigator.MoveTo(&vAt, fOther, fFigure, 2);
}

bool CServiceUnit::StartService(CGameObject* pTarget, bool bSetCentre)
{
    if (!pTarget || !NeedsService(pTarget->m_oi)) return false;
    // The old target must get its settings back before m_oiRepairing is overwritten, as its id is
    // lost after that.
    RestoreArmedStates(GetGameObject(m_oiRepairing));
    m_bSetArmedStates = 0;
    m_oiRepairing = pTarget->m_oi;
    if (HasNavigator()) m_Navigator.Stop();
    // With a target radius of 10 and an own radius of 8 this gives 20 + 24 = 44.
    const float fFigure = 2.0f * pTarget->fRadius + 3.0f * fRadius;
    if (m_Traits.bStartStopsShort)
        MoveTowardsTarget(pTarget, true, fFigure, 10.0f);
    else
        MoveTowardsTarget(pTarget, false, fFigure, 0.0f);
    // ChooseNextTarget passes false, so working through the list does not let the service area
    // wander from target to target.
    if (bSetCentre) m_vRepairRadius = pTarget->vWorldPos;
    m_RepairState = REPAIR_APPROACH;
    return true;
}

void CServiceUnit::MoveBackToCentre()
{
    if (HasNavigator()) m_Navigator.MoveTo(&m_vRepairRadius, 0.0f, 10.0f, 2);
}

// Returns true when the turret had to be turned, which makes StepAim wait for another step. A unit
// without a turret gets false and goes straight on.
bool CServiceUnit::TurnTurretTowards(const Vec3& vAt)
{
    if (!m_pTurretPart || !m_pTurretPart->HasNavigator()) return false;
    // The bearing is taken from the turret's transform, so the tree is brought up to date first.
    UpdateTransformTree();
    const float fError = m_pTurretPart->m_Navigator.GetBearingTo(&vAt);
    if (!(std::fabs(fError) > kAimTolerance)) return false;
    m_pTurretPart->RotateY(fError);
    m_pTurretPart->UpdateTransform(1);
    return true;
}

void CServiceUnit::FinishService()
{
    RestoreArmedStates(GetGameObject(m_oiRepairing));
    m_bSetArmedStates = 0;
    // The turret and arm turn back to their rest point in front of the unit.
    if (m_pTurretPart && m_pArmPart && pModel) {
        Vec3 vMin, vMax, vRest;
        pModel->GetBounds(&vMin, &vMax);
        // The rest point lies on the unit's centre line, at the front of its bounding box and at
        // the height of the arm, and is turned into world coordinates.
        TransformPoint(0.0f, m_pTurretPart->vPos.y + m_pArmPart->vPos.y, vMax.z, &vRest);
        TurnTurretTowards(vRest);
        m_pArmPart->m_Navigator.TiltTowards(&vRest);
    }
    // Tested before the state is overwritten below. The unit drives back only when no candidate is
    // left, and a parked one stays where it is.
    if (m_RepairState != REPAIR_PARKED && m_pAutoRepairList.empty()) MoveBackToCentre();
    m_RepairState = REPAIR_IDLE;
    m_oiRepairing = kNoObject;
}

// ---- The state steps ------------------------------------------------------------------------

int CServiceUnit::UpdateSlice(int bStep)
{
    if (!CVehicle::UpdateSlice(bStep)) return 0;
    if (!bStep) return 1;
    StepState();
    return 1;
}

// Runs one state per step, except that StepApproach calls StepAim and StepAim calls StepRepair
// directly, so a target in reach can get its first repair without delay. A parked unit falls to
// the default case and does nothing.
void CServiceUnit::StepState()
{
    switch (m_RepairState) {
    case REPAIR_IDLE:
        if (m_oiContainedBy == kNoObject) ChooseNextTarget();
        break;
    case REPAIR_SEEK_YARD: StepSeekYard(); break;
    case REPAIR_WAIT_ENTER:
        // Being inside some other container does not count; it must be the yard that was chosen.
        if (m_oiContainedBy != kNoObject && m_oiContainedBy == m_oiStockYard) m_RepairState = REPAIR_RESTOCK;
        break;
    case REPAIR_RESTOCK: StepRestock(); break;
    case REPAIR_LEAVE_YARD: StepLeaveYard(); break;
    case REPAIR_APPROACH: StepApproach(); break;
    case REPAIR_AIM: StepAim(); break;
    case REPAIR_REPAIR: StepRepair(); break;
    case REPAIR_REARM: StepRearm(); break;
    case REPAIR_REFUEL: StepRefuel(); break;
    case REPAIR_FINISH: FinishService(); break;
    default: break;
    }
}

void CServiceUnit::StepSeekYard()
{
    const uint16_t oiYard = FindYard();
    CGameObject* pYard = GetGameObject(oiYard);
    // With no yard standing the unit goes idle. While a stock is at zero, ChooseNextTarget sends
    // it back here, so a yard built later is still found.
    if (!pYard) {
        m_RepairState = REPAIR_IDLE;
        return;
    }
    JoinYard(pYard);
    m_oiStockYard = oiYard;
    m_RepairState = REPAIR_WAIT_ENTER;
}

void CServiceUnit::StepRestock()
{
    CGameObject* pIn = GetGameObject(m_oiContainedBy);
    // The unit's own damage is mended in a single step, along with the smoke and fire effects that
    // go with it.
    if (m_Traits.bRepairedInYard && pIn && int32_t(pIn->Type) == int32_t(TYPE_STOCK_YARD) &&
        m_dwCurrentHitPoints != m_dwMaxHitPoints) {
        m_dwCurrentHitPoints = m_dwMaxHitPoints;
        if (State & kDamageSmokeBit) {
            RemoveEffects(6, -1, -1);
            State &= ~kDamageSmokeBit;
        }
        if (State & kDamageFireBit) {
            RemoveEffects(4, -1, -1);
            State &= ~kDamageFireBit;
        }
    }
    const float fWorkRate = WorkRateOf(pIn);
    int32_t nTaken = 0;
    if (m_fFuelStocks < m_fFuelCapacity) {
        // The yard's work rate limits each step: a rate of 0.5 allows 10 units of fuel. The
        // minimum of 1 keeps a slow yard from giving nothing.
        const int32_t nLimit = std::max(1, FloatToInt(fWorkRate * 20.0f));
        const int32_t nGot = ExtractorTakeResource(pIn, kCodeFuel, std::min(FloatToInt(m_fFuelCapacity - m_fFuelStocks), nLimit));
        m_fFuelStocks += float(nGot);
        nTaken += nGot;
    }
    if (m_nAmmoStocks < m_nAmmoCapacity) {
        const int32_t nLimit = std::max(1, FloatToInt(fWorkRate * float(m_Traits.nYardAmmoPerWorkRate)));
        const int32_t nGot = ExtractorTakeResource(pIn, kCodeAmmunition, std::min(m_nAmmoCapacity - m_nAmmoStocks, nLimit));
        m_nAmmoStocks += nGot;
        nTaken += nGot;
    }
    const bool bFull = m_fFuelStocks >= m_fFuelCapacity && m_nAmmoStocks >= m_nAmmoCapacity;
    // The unit stays only while it still lacks something and this step brought some in. A yard
    // with nothing to give therefore releases it part full instead of holding it.
    if (!bFull && nTaken != 0) return;
    CGameObject* pYard = GetGameObject(m_oiStockYard);
    // If the chosen yard can no longer be found, the container the unit is in is asked to release
    // it.
    ReleaseFromYard(pYard ? pYard : pIn);
    m_RepairState = REPAIR_LEAVE_YARD;
}

void CServiceUnit::StepLeaveYard()
{
    // The yard was told to release the unit a step earlier; this waits until it is really outside.
    if (m_oiContainedBy != kNoObject) return;
    m_RepairState = REPAIR_IDLE;
    // Forgetting the yard means that FindYard picks the nearest one next time, unless SetStockYard
    // names one first.
    m_oiStockYard = kNoObject;
    MoveBackToCentre();
}

void CServiceUnit::StepApproach()
{
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    if (!pTarget) {
        FinishService();
        return;
    }
    const float fBase = 2.0f * pTarget->fRadius + m_Traits.fApproachOwn * fRadius;
    if (IsStopped(this)) {
        // With the repair vehicle's figures, a target radius of 10 and an own radius of 8 give a
        // base of 44, so work starts within 69. Farther off the unit moves again with a figure of
        // 54, which lies inside that reach.
        if (OctagonalDistanceXZ(vWorldPos, pTarget->vWorldPos) < fBase + m_Traits.fApproachReach) {
            m_RepairState = REPAIR_AIM;
            StepAim();
        } else if (m_Traits.bApproachStopsShort) {
            MoveTowardsTarget(pTarget, true, fBase + m_Traits.fApproachMove, 10.0f);
        } else {
            MoveTowardsTarget(pTarget, false, fBase + m_Traits.fApproachMove, 0.0f);
        }
        return;
    }
    // While both are under way the unit heads for the target's destination instead of its present
    // place, and gives up once that destination lies outside the service area.
    if (IsMoving(this) && IsMoving(pTarget)) {
        CNavigator* pNav = GetNavigator(pTarget);
        if (!pNav) return;
        const Vec3 vDest = *pNav->GetCurrentTarget();
        if (OctagonalDistanceXZ(vDest, m_vRepairRadius) > kServiceAreaReach)
            m_RepairState = REPAIR_FINISH;
        else if (HasNavigator())
            m_Navigator.SetCurrentStepPosition(vDest.x, vDest.y, vDest.z);
    }
}

void CServiceUnit::StepAim()
{
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    if (!pTarget) {
        m_RepairState = m_Traits.nGoneState;
        m_oiRepairing = kNoObject;
        return;
    }
    CArmed* pArmed = (pTarget->Type & TYPE_ARMED) ? pTarget->AsArmedObject() : nullptr;
    // The flag keeps a second pass, made after the turret has turned, from storing the settings
    // imposed here as if they were the target's own.
    if (pArmed && !m_bSetArmedStates) {
        m_AttackMode = pArmed->AM;
        m_AttackStyle = pArmed->m_nStance;
        // An attack state of 1 is stored as 0, so it is not brought back after the service.
        m_ArmedState = pArmed->m_nAttackState == 1 ? 0 : pArmed->m_nAttackState;
        if (m_AttackMode != 2 || m_AttackStyle != 2 || m_ArmedState != 0) {
            m_bSetArmedStates = 1;
            pArmed->SetAttackMode(2);
            pArmed->SetStance(2);
            pArmed->SetAttackState(0);
        } else {
            m_bSetArmedStates = 0;
        }
    }
    const Vec3 vPoint = ServicePoint(pTarget);
    if (m_pArmPart && HasNavigator() && std::fabs(m_Navigator.GetPitchTo(&vPoint)) > kAimTolerance)
        m_pArmPart->m_Navigator.TiltTowards(&vPoint);
    // Only the turret holds up the work; the arm's tilt above is not waited for.
    if (TurnTurretTowards(pTarget->vWorldPos)) return;
    m_RepairState = REPAIR_REPAIR;
    StepRepair();
}

void CServiceUnit::ShowSparks(CGameObject* pTarget, uint32_t dwColour) const
{
    if (!pTarget->IsVisible()) return;
    const Vec3 vPoint = ServicePoint(pTarget);
    ShowServiceSparks(pTarget, &vPoint, dwColour);
}

void CServiceUnit::StepRepair()
{
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    if (!pTarget) {
        m_RepairState = m_Traits.nGoneState;
        m_oiRepairing = kNoObject;
        return;
    }
    // The sum is made in 64 bits so that it cannot wrap, then cut to the maximum: 950 + 120 with a
    // maximum of 1000 gives 1000.
    const uint64_t nHit = uint64_t(pTarget->m_dwCurrentHitPoints) + uint64_t(uint32_t(m_RepairRate));
    pTarget->m_dwCurrentHitPoints = uint32_t(std::min<uint64_t>(nHit, pTarget->m_dwMaxHitPoints));
    if (m_Traits.bClearsImpact) pTarget->SetImpact(0.0f, 0);
    ShowSparks(pTarget, kRepairSparks);
    const float fRatio = pTarget->m_dwMaxHitPoints
                             ? float(pTarget->m_dwCurrentHitPoints) / float(pTarget->m_dwMaxHitPoints)
                             : 1.0f;
    // Smoke ends above half health and fire already at 20%, so a target mended to 30% has lost its
    // fire but still smokes.
    if (fRatio > 0.5f && (pTarget->State & kDamageSmokeBit)) {
        pTarget->RemoveEffects(6, -1, -1);
        pTarget->State &= ~kDamageSmokeBit;
    }
    if (fRatio >= 0.2f && (pTarget->State & kDamageFireBit)) {
        pTarget->RemoveEffects(4, -1, -1);
        pTarget->State &= ~kDamageFireBit;
    }
    // Movement is tested first, so a target that drives off gets no further service even if this
    // step made it whole. One that arrived undamaged passes straight on to rearming.
    if (IsMoving(pTarget))
        m_RepairState = REPAIR_FINISH;
    else if (pTarget->m_dwCurrentHitPoints >= pTarget->m_dwMaxHitPoints)
        m_RepairState = REPAIR_REARM;
}

void CServiceUnit::StepRearm()
{
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    if (!pTarget) {
        // The ship turns its parts back through the finish step; the vehicle just idles.
        m_RepairState = m_Traits.nGoneState;
        m_oiRepairing = kNoObject;
        return;
    }
    CArmed* pArmed = (pTarget->Type & TYPE_ARMED) ? pTarget->AsArmedObject() : nullptr;
    const bool bMineLayer = m_Traits.bServesMineLayers && !pArmed && IsMineLayer(pTarget);
    // There is nothing to do here when the own stock is empty, the target is full, or it is
    // neither armed nor a mine layer being served. Refuelling still follows in each case.
    if (m_nAmmoStocks == 0 || (pArmed && pArmed->HasFullAmmo()) || (!pArmed && !bMineLayer) ||
        (bMineLayer && MinesPlaced(pTarget) == 0)) {
        m_RepairState = REPAIR_REFUEL;
        return;
    }
    int32_t nAmount = 0;
    // One unit is asked for per step, and the stock is charged with the amount the call reports.
    if (pArmed)
        nAmount = pArmed->Rearm(1);
    else if (CMineLayer* pLayer = AsMineLayer(pTarget))
        nAmount = pLayer->RestockMines(1);
    m_nAmmoStocks = std::max(0, m_nAmmoStocks - nAmount);
    ShowSparks(pTarget, kRearmSparks);
    if (IsMoving(pTarget))
        m_RepairState = REPAIR_FINISH;
    else if (pArmed ? pArmed->HasFullAmmo() != 0 : MinesPlaced(pTarget) == 0)
        m_RepairState = REPAIR_REFUEL;
}

void CServiceUnit::StepRefuel()
{
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    if (!pTarget) {
        m_RepairState = m_Traits.nGoneState;
        m_oiRepairing = kNoObject;
        return;
    }
    CMoveable* pUnit = (pTarget->Type & TYPE_MOVING) ? pTarget->AsMoveableObject() : nullptr;
    // Leaves at once for targets that cannot move or lack no fuel, which is how a unit that needed
    // only repair gets through.
    if (!pUnit || m_fFuelStocks == 0.0f || pUnit->m_fFuelGuzzled == 0.0f) {
        m_RepairState = REPAIR_FINISH;
        return;
    }
    pUnit->AddFuel(m_RefuelRate);
    m_fFuelStocks -= float(FloatToInt(std::min(m_RefuelRate, m_fFuelStocks)));
    ShowSparks(pTarget, m_Traits.dwRefuelSparks);
    if (pUnit->m_fFuelGuzzled == 0.0f || IsMoving(pUnit)) {
        // Cleared as the service ends, whether the target is full or has begun to move.
        pUnit->m_bOutOfFuel = 0;
        m_RepairState = REPAIR_FINISH;
    }
}

// ---- Orders and events ----------------------------------------------------------------------

int CServiceUnit::OnMoveOrder(CNavigator& nav) { return OnCancelOrder(nav); }

int CServiceUnit::OnCancelOrder(CNavigator&)
{
    // A parked unit goes through FinishService too and becomes idle, but is not sent back to its
    // centre.
    if (m_RepairState != REPAIR_IDLE) FinishService();
    return 1;
}

int CServiceUnit::MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
                         int why)
{
    // Only a move with why 1 sets up a new service area. The moves this class makes for itself
    // pass 2, so driving to a target keeps the list and the centre.
    if (why == 1 && pPos) {
        if (m_Traits.bHasParking && m_RepairState == REPAIR_PARKED) m_RepairState = REPAIR_IDLE;
        ClearCandidates();
        m_vRepairRadius = *pPos;
        if (m_Traits.bHasParking && (m_RepairState == REPAIR_SEEK_YARD || m_RepairState == REPAIR_WAIT_ENTER)) {
            // The unit had joined the yard's queue or was about to, and must not keep a place
            // there after being sent elsewhere.
            if (CBuilding* pYard = AsBuilding(GetGameObject(m_oiStockYard))) pYard->RemoveWaitingId(m_oi);
        }
    }
    return nav.MoveToPoint(pPos, fLessAmountToMove, fCloseEnoughRadius, why);
}

void CServiceUnit::OnObjectRemoved(CGameObject* pGone)
{
    CVehicle::OnObjectRemoved(pGone);
    if (!pGone) return;
    if (pGone->m_oi == m_oiRepairing && m_RepairState != REPAIR_IDLE) FinishService();
    // The second test keeps a unit without a yard from matching an object that carries the empty
    // id.
    if (pGone->m_oi == m_oiStockYard && m_oiStockYard != kNoObject &&
        (m_Traits.bYardLossInAnyState || (m_RepairState >= REPAIR_SEEK_YARD && m_RepairState <= REPAIR_RESTOCK))) {
        m_oiStockYard = kNoObject;
        // Chooses again at once: a waiting candidate may be served, and with a stock still at zero
        // the state returns to seeking, which looks for another yard.
        ChooseNextTarget();
    }
}

int CServiceUnit::GetCursorIdFor(CGameObject* pHovered)
{
    if (pHovered && pHovered->m_wPlayer == g_nLocalPlayer && NeedsService(pHovered->m_oi)) return kCursorServiceAt;
    return CVehicle::GetCursorIdFor(pHovered);
}

void CServiceUnit::ShowInfo()
{
    CVehicle::ShowInfo();
    if (!IsViewedByOwnerSide()) return;
    AddInfoBar(GetGameText(172), FloatToInt(m_fFuelStocks), FloatToInt(m_fFuelCapacity), 0x000080, 0x000080);
    AddInfoBar(GetGameText(173), m_nAmmoStocks, m_nAmmoCapacity, 0x00C4FF, 0x00C4FF);
    int nText = 0;
    bool bNamed = false;
    switch (m_RepairState) {
    case REPAIR_IDLE:
    case REPAIR_FINISH: nText = 791; break;
    case REPAIR_SEEK_YARD:
    case REPAIR_WAIT_ENTER: nText = 792; break;
    case REPAIR_RESTOCK: nText = 793; break;
    case REPAIR_LEAVE_YARD: nText = 794; break;
    case REPAIR_APPROACH: nText = 795; bNamed = true; break;
    case REPAIR_AIM:
    case REPAIR_REPAIR: nText = 796; bNamed = true; break;
    case REPAIR_REARM: nText = 797; bNamed = true; break;
    case REPAIR_REFUEL: nText = 798; bNamed = true; break;
    // A parked unit shows the two stock bars but no line about its activity.
    default: return;
    }
    if (!bNamed) {
        AddInfoText(GetGameText(790), GetGameText(nText));
        return;
    }
    CGameObject* pTarget = GetGameObject(m_oiRepairing);
    // The lines that name a target are left out when it or its name is not to be had.
    if (!pTarget || !pTarget->m_pSpec || !pTarget->m_pSpec->pszName) return;
    char szLine[256];
    std::snprintf(szLine, sizeof szLine, "%s %s", GetGameText(nText), pTarget->m_pSpec->pszName);
    AddInfoText(GetGameText(790), szLine);
}

bool CServiceUnit::CheckCommonFields(int32_t nState, int32_t nCount, const Vec3& vCentre, float fRefuel,
                                     float fFuel) const
{
    // The parked state is valid only for units that can park. Together with the limit on the count
    // and the finite floats, this lets ReadRecord refuse a bad record before it builds the list.
    const int32_t nLastState = m_Traits.bHasParking ? REPAIR_PARKED : REPAIR_FINISH;
    for (float f : {vCentre.x, vCentre.y, vCentre.z, fRefuel, fFuel})
        if (!std::isfinite(f)) return false;
    return nState >= REPAIR_IDLE && nState <= nLastState && nCount >= 0 && nCount <= kMaxAutoRepairEntries;
}

// ---- The repair vehicle ---------------------------------------------------------------------

CRepairVehicle::CRepairVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CServiceUnit(pMsg, pSpec, kRepairVehicleTraits)
{
}

CRepairVehicle::~CRepairVehicle() = default;

bool CRepairVehicle::CanServiceKind(const CGameObject* p) const
{
    if (HasType(p->Type, TYPE_SHIP)) return false;
    // Among aircraft just these two exact types are served; ships are refused altogether, and
    // everything else is accepted.
    if (HasType(p->Type, TYPE_AIRCRAFT)) return p->Type == 0x18A05 || p->Type == 0x19A01;
    return true;
}

void CRepairVehicle::SetStockYard(uint16_t oiYard)
{
    CGameObject* pYard = GetGameObject(oiYard);
    // A wrong object or a unit that is already full leaves everything as it was.
    if (!pYard || int32_t(pYard->Type) != int32_t(TYPE_STOCK_YARD) || IsFull()) return;
    // FindYard prefers this id, so StepSeekYard goes to the yard named here as long as it stands.
    m_oiStockYard = oiYard;
    ClearCandidates();
    if (HasNavigator()) m_Navigator.Stop();
    m_RepairState = REPAIR_SEEK_YARD;
}

void CRepairVehicle::ResetService(bool bPark)
{
    ClearCandidates();
    // FinishService ends in the idle state, so parking has to be set after it.
    FinishService();
    if (bPark) {
        m_RepairState = REPAIR_PARKED;
    } else {
        m_RepairState = REPAIR_IDLE;
        m_vRepairRadius = vWorldPos;
    }
}

void CRepairVehicle::Save(std::vector<uint8_t>& out) const
{
    CVehicle::Save(out);
    PutF32(out, m_vRepairRadius.x);
    PutF32(out, m_vRepairRadius.y);
    PutF32(out, m_vRepairRadius.z);
    PutU32(out, uint32_t(m_RepairState));
    PutU16(out, m_oiRepairing);
    PutU32(out, uint32_t(m_nAutoRepairList));
    PutF32(out, m_RefuelRate);
    PutF32(out, m_fFuelStocks);
    PutU32(out, uint32_t(m_nAmmoStocks));
    PutU16(out, m_oiStockYard);
    PutU32(out, uint32_t(m_RepairRate));
    PutU32(out, uint32_t(m_AttackMode));
    PutU32(out, uint32_t(m_AttackStyle));
    PutU32(out, uint32_t(m_ArmedState));
    PutU32(out, uint32_t(m_bSetArmedStates));
    for (const AutoRepairEntry& e : m_pAutoRepairList) {
        PutU16(out, e.oi);
        // Filler that brings each entry to 8 bytes, the size ReadRecord reckons with.
        PutU16(out, 0);
        PutF32(out, e.fPriority);
    }
}

bool CRepairVehicle::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply)) return false;
    if (nLength <= 0) return true;
    Vec3 vCentre;
    int32_t nState, nCount, nAmmo, nRate, nMode, nStyle, nArmed, bSet;
    uint16_t oiRepairing, oiYard;
    float fRefuel, fFuel;
    if (!(in.ReadF32(&vCentre.x) && in.ReadF32(&vCentre.y) && in.ReadF32(&vCentre.z) && in.ReadI32(&nState) &&
          in.ReadU16(&oiRepairing) && in.ReadI32(&nCount) && in.ReadF32(&fRefuel) && in.ReadF32(&fFuel) &&
          in.ReadI32(&nAmmo) && in.ReadU16(&oiYard) && in.ReadI32(&nRate) && in.ReadI32(&nMode) &&
          in.ReadI32(&nStyle) && in.ReadI32(&nArmed) && in.ReadI32(&bSet)))
        return false;
    // The bytes left are compared with the count before any entry is read: 3 entries need 24.
    if (!CheckCommonFields(nState, nCount, vCentre, fRefuel, fFuel) || size_t(nCount) * 8 > in.Left()) return false;
    std::vector<AutoRepairEntry> list;
    for (int32_t i = 0; i < nCount; ++i) {
        AutoRepairEntry e;
        uint16_t wUnused;
        if (!(in.ReadU16(&e.oi) && in.ReadU16(&wUnused) && in.ReadF32(&e.fPriority))) return false;
        list.push_back(e);
    }
    // Up to here only locals were filled, so a failed read or a mere check changes none of the
    // service fields.
    if (!bApply) return true;
    m_vRepairRadius = vCentre;
    m_RepairState = nState;
    m_oiRepairing = oiRepairing;
    m_RefuelRate = fRefuel;
    m_fFuelStocks = fFuel;
    m_nAmmoStocks = nAmmo;
    m_oiStockYard = oiYard;
    m_RepairRate = nRate;
    m_AttackMode = nMode;
    m_AttackStyle = nStyle;
    m_ArmedState = nArmed;
    m_bSetArmedStates = bSet;
    m_pAutoRepairList = std::move(list);
    m_nAutoRepairList = nCount;
    return true;
}

void CRepairVehicle::ComputeChecksum()
{
    // Starts from the plain object's sum and MoveableChecksum, then adds the service fields. The
    // order of the calls is part of the result, and so is the order of the candidate list.
    CGameObject::ComputeChecksum();
    uint32_t dwSum = MoveableChecksum();
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_RepairState, 4);
    add(&m_oiRepairing, 2);
    add(&m_vRepairRadius.x, 4);
    add(&m_vRepairRadius.z, 4);
    add(&m_nAutoRepairList, 4);
    for (const AutoRepairEntry& e : m_pAutoRepairList) {
        add(&e.oi, 2);
        add(&e.fPriority, 4);
    }
    add(&m_RefuelRate, 4);
    add(&m_fFuelStocks, 4);
    add(&m_nAmmoStocks, 4);
    add(&m_oiStockYard, 2);
    add(&m_RepairRate, 4);
    add(&m_AttackMode, 4);
    add(&m_AttackStyle, 4);
    add(&m_ArmedState, 4);
    add(&m_bSetArmedStates, 4);
    Checksum = dwSum;
}

void CRepairVehicle::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    if (nLevel < 2) return;
    TracePrint(nLevel,
               " m_RepairState=%d m_oiRepairing=%d m_RefuelRate=%.2f m_fFuelStocks=%.2f m_nAmmoStocks=%d "
               "m_oiStockYard=%d m_vRepairRadius=%.2f %.2f %.2f m_nAutoRepairList=%d m_RepairRate=%d "
               "m_AttackMode=%d m_AttackStyle=%d m_ArmedState=%d m_bSetArmedStates=%d",
               m_RepairState, m_oiRepairing, double(m_RefuelRate), double(m_fFuelStocks), m_nAmmoStocks,
               m_oiStockYard, double(m_vRepairRadius.x), double(m_vRepairRadius.y), double(m_vRepairRadius.z),
               m_nAutoRepairList, m_RepairRate, m_AttackMode, m_AttackStyle, m_ArmedState, m_bSetArmedStates);
    // The separate count serves as the bound, so it must not exceed the vector's size.
    for (int i = 0; i < m_nAutoRepairList; ++i)
        TracePrint(nLevel, " m_pAutoRepairList[%d].oi=%d m_pAutoRepairList[%d].fPriority=%.2f", i,
                   m_pAutoRepairList[size_t(i)].oi, i, double(m_pAutoRepairList[size_t(i)].fPriority));
}

CServiceUnit* AsServiceUnit(CGameObject* pObject)
{
    if (!pObject) return nullptr;
    // Both types that share the service machine are let through by their type number before the
    // cast is tried.
    const int32_t nType = int32_t(pObject->Type);
    if (nType != kTypeRepairVehicle && nType != kTypeSupplyShip) return nullptr;
    return dynamic_cast<CServiceUnit*>(pObject);
}

CRepairVehicle* AsRepairVehicle(CGameObject* pObject)
{
    return pObject && int32_t(pObject->Type) == kTypeRepairVehicle ? dynamic_cast<CRepairVehicle*>(pObject) : nullptr;
}

CGameObject* ConstructRepairVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // Plain new: a failed allocation throws instead of returning null.
    return new CRepairVehicle(pMsg, pSpec);
}
