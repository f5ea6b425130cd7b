/*
 * Runs a building through its life: birth with a door and one worker, the work of each slice,
 * destruction, and the saved record and checksum of its state. UpdateSlice drives it: a turn or a
 * packing up replaces the normal work; otherwise the work rate, the door, the workers, the waiting
 * queue and fatigue are handled in a fixed order. Units enter the queue through AddWaiting, are
 * ranked by distance, and ServeDoor hands those that have arrived to the door. The queue and the
 * door hold object ids, not pointers, so each use looks the unit up again. Save and ReadRecord,
 * and SaveRest and ReadRest, must keep the same field order.
 */
#include "economy/Building.h"

#include "ModelAnim.h"
#include "Model.h"
#include "PresentationRandom.h"
#include "RecordBytes.h"
#include "Spline.h"
#include "ai/BasePlan.h"
#include "economy/RecreationBuilding.h"
#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/PlayerModels.h"
#include "match/Teams.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "economy/Extractor.h"
#include "objects/UnitRecord.h"
#include "objects/Worker.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The bound also guards the index into g_aPlayers. A player number of -1 cast to 16 bits becomes
// 65535 and so counts as no owner.
bool IsOwnedBy(uint16_t wPlayer) { return wPlayer < kPlayerCount; }

// The game object of a waiting entry, null when it no longer exists.
CGameObject* WaitingObject(const OiKey& entry) { return GetGameObject(entry.oi); }

// A unit that is stopped but has STATE_STOPPED_KEPT counts as still on its way, so ServeDoor does
// not send it to the door a second time.
bool IsMovingOn(const CGameObject* pUnit) { return (pUnit->State & (STATE_MOVING | STATE_STOPPED_KEPT)) != 0; }

bool ReadIndexList(CRecordReader& in, std::vector<int32_t>* pOut)
{
    // The count is read with its upper bound and the 4 bytes each entry takes, before the vector
    // is sized from it.
    int32_t n = 0;
    if (!in.ReadCount(kMaxBuildingWorkers, 4, &n))
        return false;
    pOut->resize(size_t(n));
    for (int32_t& v : *pOut)
        if (!in.ReadI32(&v))
            return false;
    return true;
}

// The door's part of the record: its open flag, its node record and its fields; 0 when
// it does not fit.
size_t MeasureDoorRecord(const CRecordReader& in)
{
    if (in.Left() < 4)
        return 0;
    // A second reader measures the node record behind the 4-byte flag, so the caller's position
    // does not move; ReadRecord skips the measured length itself.
    CRecordReader node(in.Here() + 4, in.Left() - 4);
    const size_t nNode = MeasureNodeRecord(node);
    if (nNode == 0 || node.Left() < nNode + DOOR_FIELDS_BYTES)
        return 0;
    return 4 + nNode + DOOR_FIELDS_BYTES;
}

// The owner's power stock plus what its live power stations hold.
int32_t GetPlayerPower(int nPlayer)
{
    if (!IsOwnedBy(uint16_t(nPlayer)))
        return 0;
    // The sum is kept in 64 bits so that a large stock and several stations cannot overflow it;
    // the result is clamped back to 32 bits.
    int64_t nPower = g_aPlayers[nPlayer].m_anStocks[STOCK_POWER];
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p; p = GetNextPlayerObject(p))
        if (p->Type == TYPE_POWER_STATION && !(p->State & STATE_DESTROYED))
            if (const CExtractor* pStation = AsExtractor(p))
                nPower += pStation->Remaining;
    return int32_t(std::clamp<int64_t>(nPower, INT32_MIN, INT32_MAX));
}

} // namespace

// The longer side plus half the shorter approximates the distance without a square root, first on
// the ground and then with the height. Offsets of 30, 10 and 40 in x, y and z give h = 70 - 15 =
// 55, then 55 + 10 - 5 = 60.
int32_t WaitingPriority3D(const Vec3& vFrom, const Vec3& vTo)
{
    const float dx = std::fabs(vFrom.x - vTo.x);
    const float dy = std::fabs(vFrom.y - vTo.y);
    const float dz = std::fabs(vFrom.z - vTo.z);
    const float h = dx + dz - 0.5f * std::min(dx, dz);
    return TruncateToInt(h + dy - 0.5f * std::min(h, dy));
}

// Height is left out, so a unit on a slope above or below the door ranks by its ground distance
// alone: offsets of 30 and 40 give 55.
int32_t WaitingPriority2D(const Vec3& vFrom, const Vec3& vTo)
{
    const float dx = std::fabs(vFrom.x - vTo.x);
    const float dz = std::fabs(vFrom.z - vTo.z);
    return TruncateToInt(dx + dz - 0.5f * std::min(dx, dz));
}

WorkerRecord MakeNewWorkerRecord(uint16_t oiEmployer)
{
    return WorkerRecord{100.0f, 100.0f, 100, 100, oiEmployer, 100};
}

// A null pointer gives null, as dynamic_cast does, so callers may pass the result of a failed
// look-up.
CBuilding* AsBuilding(CGameObject* pObject) { return dynamic_cast<CBuilding*>(pObject); }

// ---- Life ------------------------------------------------------------------------------

CBuilding::CBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CGameObject(pMsg, pSpec)
{
    // Joins the owner's building chain, which the destructor leaves again under the same ownership
    // test.
    if (IsOwnedBy(m_wPlayer))
        g_aPlayers[m_wPlayer].AddBuilding(this);
    m_dwLastSeen = 0;
    if (pModelAnim) {
        pModelAnim->Stop();
        pModelAnim->SetMode(2);
        pModelAnim->Start(g_dwGameTime);
    }
    C3DModel* pClosed = IsOwnedBy(m_wPlayer) ? g_apDoorClosed[m_wPlayer] : nullptr;
    C3DModel* pOpening = IsOwnedBy(m_wPlayer) ? g_apDoorOpening[m_wPlayer] : nullptr;
    // The door must exist before its points are placed, since PlaceDoorPoints returns at once
    // without one. A building with no owner gets a door without models.
    m_pDoor = new CDoor(pClosed, pOpening, this, 0.0f);
    // Inside a constructor the call can only reach this class's version; a derived class that
    // extends the door points has to place them after this constructor has run.
    CBuilding::PlaceDoorPoints();
    // At birth it is enough that the owner has a power station object; how much power it still
    // holds is not looked at here.
    m_bFullPower = IsOwnedBy(m_wPlayer) && CountPlayerObjectsOfType(m_wPlayer, int(TYPE_POWER_STATION)) > 0 ? 1 : 0;
    m_dwLastWorkerCheck = m_dwLastFatigueUpdate = g_dwGameTime;
    // The one record keeps the rule that a building is never without a worker, which ReadRecord
    // also demands of a saved one.
    m_Workers.assign(1, MakeNewWorkerRecord(m_oi));
    m_nMorale = 100;
}

CBuilding::~CBuilding()
{
    // Leaving the chain first keeps this building out of the walk below, which sets the power flag
    // on the buildings that remain.
    if (IsOwnedBy(m_wPlayer))
        g_aPlayers[m_wPlayer].RemoveBuilding(this);
    m_Waiting.clear();
    m_Workers.clear();
    m_EjectWorkers.clear();
    m_WorkersToSend.clear();
    // When a power station goes, the owner's other buildings are judged anew: they keep full power
    // while the power stock plus what the live stations hold is above 0. The step limit ends the
    // walk even if the chain should loop.
    if (Type == TYPE_POWER_STATION && IsOwnedBy(m_wPlayer)) {
        const int32_t bPower = GetPlayerPower(m_wPlayer) > 0 ? 1 : 0;
        int nSteps = 0;
        for (CBuilding* p = g_aPlayers[m_wPlayer].GetFirstBuilding(); p && nSteps < kLoopSentryLimit;
             p = p->m_pNextBuilding, ++nSteps)
            p->m_bFullPower = bPower;
    }
    StopRotation();
}

void CBuilding::ShowDestructionEffects() { CGameObject::ShowDestructionEffects(); }

int CBuilding::GetSoundId(int nEvent) { return nEvent == 7 ? 32 : -1; }

void CBuilding::GetSpriteShape(SpriteShapeRecord* pOut)
{
    // The corners of a hexagon in texture coordinates. In 64ths they are (5,3), (1,10), (5,17),
    // (15,17), (19,10) and (15,3), so it is 18 wide and 14 high around (10,10).
    static const float s_afCoords[6][2] = {{0.078125f, 0.046875f}, {0.015625f, 0.15625f}, {0.078125f, 0.265625f},
                                           {0.234375f, 0.265625f}, {0.296875f, 0.15625f}, {0.234375f, 0.046875f}};
    if (!pOut)
        return;
    pOut->dwShape = 3;
    for (int i = 0; i < 6; ++i) {
        pOut->aVertices[i].tu = s_afCoords[i][0];
        pOut->aVertices[i].tv = s_afCoords[i][1];
    }
}

void CBuilding::Destroy()
{
    CGameObject::Destroy();

    // The blast is a picture only: its offsets and colour come from the presentation's
    // generator, never from the game's.
    EffectSpawnInfo info = {};
    info.m_dwFlags = 0x702;
    info.m_nKind = 3;
    // The blast lies up to 15 units to either side of the building's position and 0 to 29 above
    // it.
    const float fx = float(PresentationRandom() % 30 - 15);
    const float fz = float(PresentationRandom() % 30 - 15);
    const float fy = float(PresentationRandom() % 30);
    info.m_vPos = Vec3(vWorldPos.x + fx, vWorldPos.y + fy, vWorldPos.z + fz);
    info.m_fWidth = 8.0f;
    info.m_fHeight = 12.0f;
    info.m_fLightRange = 100.0f;
    info.m_fLightEndRange = 500.0f;
    // Red is drawn from 128 to 255, green from 0 to 254 and blue from 0 to 63, so red is never
    // weak and blue never strong. Red 200, green 100 and blue 10 pack into 0x0A64C8.
    const uint32_t r = uint32_t(128 + PresentationRandom() % 128);
    const uint32_t g = uint32_t(PresentationRandom() % 255);
    const uint32_t b = uint32_t(PresentationRandom() % 64);
    info.m_dwLightColour = b << 16 | g << 8 | r;   // a light's colour holds red in the low byte
    SpawnEffect(&info);

    // The unit the door is reserved for goes down with the building. The id is looked up first
    // because that unit may already be gone.
    if (m_pDoor && m_pDoor->GetUnit() != kNoObject && GetGameObject(m_pDoor->GetUnit()))
        DestroyObjectById(m_pDoor->GetUnit());

    if (IsOwnedBy(m_wPlayer))
        RemoveFromBasePlan(m_wPlayer, m_oi);
}

void CBuilding::Remove()
{
    StopRotation();
    CGameObject::Remove();
}

void CBuilding::ShowInfo()
{
    CGameObject::ShowInfo();
    // The bar is for the owner and its control partners only. A work rate of 0.75 fills 75 of 100.
    const int nLocal = int(g_nLocalPlayer);
    if ((m_wPlayer == nLocal || AreControlPartners(nLocal, m_wPlayer)) && !HasType(Type, TYPE_TUNNEL_BUILDING))
        AddInfoBarF(GetGameText(415), m_fWorkRate * 100.0f, 100.0f, 255, 0xFF0000);
}

void CBuilding::OnObjectRemoved(CGameObject* pObject)
{
    CGameObject::OnObjectRemoved(pObject);
    if (!pObject)
        return;
    // The id has to leave both the queue and the door: a door still reserved for a vanished unit
    // would count as busy, and neither ManageWorkers nor a new call could go ahead.
    RemoveWaitingId(pObject->m_oi);
    if (m_pDoor && m_pDoor->GetUnit() == pObject->m_oi)
        m_pDoor->LetUnitIn(kNoObject);
}

// ---- Per slice -------------------------------------------------------------------------

int CBuilding::UpdateSlice(int bStep)
{
    if (CGameObject::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep)
        return 1;
    // State 1 is rest. In any other state the turn takes the whole slice, so no one is served at
    // the door and no fatigue is counted meanwhile.
    if (m_nRotationState != 1)
        return RotationStep();
    if (m_nPackUpMode >= 1 && m_nPackUpMode <= 6)
        return PackUpStep();
    // These two types stop here: they have no work rate, worker orders or queue service in this
    // update.
    if (Type == TYPE_TUNNEL || Type == TYPE_OFFICIAL_TUNNEL)
        return 1;
    UpdateWorkRate();
    if (m_pDoor)
        m_pDoor->Update(true);
    // Workers are managed only while the door is free, and only when more than 2500 of game time
    // has passed. After a check at 10000, a slice at 12500 is still too early. While the door is
    // busy the check stays due and runs on the first slice that finds it free.
    if ((!m_pDoor || m_pDoor->GetUnit() == kNoObject) && g_dwGameTime > m_dwLastWorkerCheck + 2500) {
        ManageWorkers();
        m_dwLastWorkerCheck = g_dwGameTime;
    }
    // Units have moved since the last slice, so distances are renewed and vanished units dropped
    // before sorting, and ServeDoor then sees a queue in current order.
    RefreshWaitingPriorities();
    SortWaiting();
    ServeDoor();
    if (!m_bFullPower && m_wPlayer == g_nLocalPlayer)
        PostRadioEvent(9, m_oi);
    UpdateFatigue();
    return 1;
}

int CBuilding::UpdateAnimations()
{
    // The track moves the building only in state 4, and before the base class animates, so that
    // works from the new heading.
    if (m_nRotationState == 4 && m_pRotationSpline)
        m_pRotationSpline->Apply(g_dwGameTime, this);
    return CGameObject::UpdateAnimations();
}

// ---- Door ------------------------------------------------------------------------------

void CBuilding::PlaceDoorPoints()
{
    if (!m_pDoor)
        return;
    // The model's point "d" marks the door. Without a model or such a point, the door is put at x
    // = 0 on the z of box corner 7.
    Vec3 d;
    if (!pModel || !pModel->FindPoint("d", &d))
        d = Vec3(0.0f, 0.0f, aBox[7].z);
    // Leaving units go to a point 20 to the side of the waiting point, out of the way of those
    // coming in. The official tunnel uses the same spot for both.
    const float fExitX = Type == TYPE_OFFICIAL_TUNNEL ? d.x : d.x + 20.0f;
    Vec3 v;
    // The points are offsets in the building's own frame turned into world positions, so they hold
    // only for its present place and heading. With d at z = 40, inside is at 32, the threshold at
    // 45 and waiting at 68.
    TransformPoint(d.x, 0.0f, d.z, &v);
    m_pDoor->SetPoint(DOOR_POINT_DOOR, v);
    TransformPoint(d.x, 0.0f, d.z - 8.0f, &v);
    m_pDoor->SetPoint(DOOR_POINT_INSIDE, v);
    TransformPoint(d.x, 0.0f, d.z + 5.0f, &v);
    m_pDoor->SetPoint(DOOR_POINT_THRESHOLD, v);
    TransformPoint(d.x, 0.0f, d.z + 28.0f, &v);
    m_pDoor->SetPoint(DOOR_POINT_WAITING, v);
    TransformPoint(fExitX, 0.0f, d.z + 28.0f, &v);
    m_pDoor->SetPoint(DOOR_POINT_LEAVE, v);
    // The door is a child node, so its own position stays in the building's frame and is not
    // transformed.
    m_pDoor->SetPosition(d.x, d.y, d.z);
}

void CBuilding::AddWaiting(uint16_t oi)
{
    CGameObject* pUnit = GetGameObject(oi);
    // A building packing up takes no one new in.
    if (!pUnit || (pUnit->State & STATE_DESTROYED) || m_nPackUpMode != 0)
        return;
    // One entry per unit: RemoveWaitingId erases a single match and relies on this.
    for (const OiKey& e : m_Waiting)
        if (e.oi == oi)
            return;
    // The first priority is measured from the building's position. The next
    // RefreshWaitingPriorities replaces it with the ground distance from the door.
    m_Waiting.push_back(OiKey{oi, WaitingPriority3D(vWorldPos, pUnit->vWorldPos)});
    SortWaiting();
    if (m_pDoor)
        m_pDoor->SendUnitToDoor(oi);
}

void CBuilding::RemoveWaitingId(uint16_t oi)
{
    const auto it = std::find_if(m_Waiting.begin(), m_Waiting.end(), [oi](const OiKey& e) { return e.oi == oi; });
    if (it != m_Waiting.end())
        m_Waiting.erase(it);
}

void CBuilding::RemoveWaiting(CGameObject* pUnit)
{
    if (!pUnit)
        return;
    RemoveWaitingId(pUnit->m_oi);
    if (m_pDoor)
        m_pDoor->ReleaseUnit();
}

bool CBuilding::IsWaiting(uint16_t oi) const
{
    return std::any_of(m_Waiting.begin(), m_Waiting.end(), [oi](const OiKey& e) { return e.oi == oi; });
}

void CBuilding::ClearWaiting() { m_Waiting.clear(); }

uint16_t CBuilding::DoorReservedFor() const { return m_pDoor ? m_pDoor->GetUnit() : kNoObject; }

void CBuilding::ClearDoorReservation()
{
    if (m_pDoor)
        m_pDoor->Reset();
}

void CBuilding::SortWaiting()
{
    const int n = int(m_Waiting.size());
    // Only queues of more than ten go through the quick sort. The insertion sort runs in every
    // case: alone on short queues, and as a finishing pass on long ones.
    if (n > 10)
        QuickSortByKey(m_Waiting.data(), n);
    InsertionSortByKey(m_Waiting.data(), n);
}

int CBuilding::RefreshWaitingPriorities()
{
    const Vec3 vDoor = m_pDoor ? m_pDoor->GetPoint(DOOR_POINT_DOOR) : vWorldPos;
    // The index moves on only past a kept entry, because erasing shifts the next one into the same
    // place.
    for (size_t i = 0; i < m_Waiting.size();) {
        CGameObject* pUnit = WaitingObject(m_Waiting[i]);
        if (!pUnit) {
            m_Waiting.erase(m_Waiting.begin() + ptrdiff_t(i));
            continue;
        }
        m_Waiting[i].key = WaitingPriority2D(vDoor, pUnit->vWorldPos);
        ++i;
    }
    return 1;
}

// Drops vanished units from the front until a live one is found. Unlike in ServeDoor, the called
// unit keeps its place in the queue.
void CBuilding::CallFirstWaiting()
{
    while (!m_Waiting.empty() && !WaitingObject(m_Waiting.front()))
        m_Waiting.erase(m_Waiting.begin());
    if (!m_Waiting.empty() && m_pDoor)
        m_pDoor->CallUnit(m_Waiting.front().oi);
}

bool CBuilding::IsQueuedOrAtDoor(const CGameObject* pUnit) const
{
    if (!pUnit)
        return false;
    // ServeDoor takes a unit out of the queue when it calls it in, so from then on only the door
    // knows of it; both places must be asked.
    if (m_pDoor && m_pDoor->GetUnit() == pUnit->m_oi)
        return true;
    return std::any_of(m_Waiting.begin(), m_Waiting.end(), [pUnit](const OiKey& e) { return e.oi == pUnit->m_oi; });
}

int CBuilding::CountWaitingWorkers() const
{
    int n = 0;
    for (const OiKey& e : m_Waiting) {
        const CGameObject* p = WaitingObject(e);
        if (p && HasType(p->Type, TYPE_WORKER))
            ++n;
    }
    return n;
}

// Has two cases. With the door free, it calls in one unit that has arrived or, if there is none,
// sends the standing ones on. With the door taken, it only keeps the units behind the first moving
// up.
void CBuilding::ServeDoor()
{
    if (!m_pDoor || m_Waiting.empty() || !WaitingObject(m_Waiting.front()))
        return;
    if (m_pDoor->GetUnit() == kNoObject) {
        // The door calls in a unit that stands at it: a stock yard its lorries first, then
        // whoever is at the door in queue order. The first in the queue is nearest to the
        // door but may never arrive (boxed in, or short of a door point it cannot reach);
        // it does not hold the door for those who did.
        uint16_t oiCandidate = kNoObject;
        if (Type == TYPE_STOCK_YARD) {
            for (const OiKey& e : m_Waiting) {
                const CGameObject* p = WaitingObject(e);
                if (p && (p->Type == TYPE_RESOURCE_TRUCK || p->Type == TYPE_FUEL_TRUCK) &&
                    m_pDoor->IsUnitAtDoor(e.oi)) {
                    oiCandidate = e.oi;
                    break;
                }
            }
        }
        // The loop does nothing when a lorry was already chosen, and otherwise ends at the first
        // unit found at the door.
        for (size_t i = 0; i < m_Waiting.size() && oiCandidate == kNoObject; ++i)
            if (WaitingObject(m_Waiting[i]) && m_pDoor->IsUnitAtDoor(m_Waiting[i].oi))
                oiCandidate = m_Waiting[i].oi;
        if (oiCandidate != kNoObject) {
            // The unit leaves the queue before it is called, so the next slice cannot choose it
            // again.
            RemoveWaitingId(oiCandidate);
            m_pDoor->CallUnit(oiCandidate);
            return;
        }
        // Nobody at the door: every unit of the queue that stands is sent on, not the first
        // alone (the first may be stopped for good short of the door, the others behind it).
        for (const OiKey& e : m_Waiting) {
            CGameObject* p = WaitingObject(e);
            if (p && !IsMovingOn(p))
                m_pDoor->SendUnitToDoor(e.oi);
        }
        return;
    }
    // The first unit waits for the door; the others are kept coming.
    for (size_t i = 1; i < m_Waiting.size(); ++i) {
        // Units already at the door are left standing; only those that stopped short of it are
        // sent again.
        CGameObject* p = WaitingObject(m_Waiting[i]);
        if (p && !IsMovingOn(p) && !m_pDoor->IsUnitAtDoor(m_Waiting[i].oi))
            m_pDoor->SendUnitToDoor(m_Waiting[i].oi);
    }
}

// ---- Trace -----------------------------------------------------------------------------

void CBuilding::Dump(int nLevel)
{
    CGameObject::Dump(nLevel);
    if (nLevel < 2)
        return;
    TracePrint(nLevel,
               " Occupied=%d #Waiting objects=%d m_nNumWorkers=%d m_nMorale=%d m_nWorkersToSend=%d "
               "m_nEjectWorkers=%d m_bAddingWorker=%d m_nPackUpMode=%d m_bFullPower=%d m_fWorkRate=%f",
               m_pDoor ? int(m_pDoor->GetUnit()) : int(kNoObject), int(m_Waiting.size()), int(m_Workers.size()),
               m_nMorale, int(m_WorkersToSend.size()), int(m_EjectWorkers.size()), m_bAddingWorker, m_nPackUpMode,
               m_bFullPower, double(m_fWorkRate));
    for (size_t i = 0; i < m_Waiting.size(); ++i)
        TracePrint(nLevel, " index=%d oi=%d nPriority=%d", int(i), int(m_Waiting[i].oi), m_Waiting[i].key);
    for (size_t i = 0; i < m_Workers.size(); ++i) {
        const WorkerRecord& w = m_Workers[i];
        TracePrint(nLevel,
                   " index=%d m_fStartWorkEfficiency=%f m_fCurrentWorkEfficiency=%f m_nSkillLevel=%d m_nStamina=%d "
                   "m_oiEmployer=%d m_nMorale=%d",
                   int(i), double(w.m_fStartWorkEfficiency), double(w.m_fCurrentWorkEfficiency), w.m_nSkillLevel,
                   w.m_nStamina, int(w.m_oiEmployer), w.m_nMorale);
    }
    for (size_t i = 0; i < m_WorkersToSend.size(); ++i)
        TracePrint(nLevel, " m_pWorkersToSend[%d]=%d", int(i), m_WorkersToSend[i]);
    for (size_t i = 0; i < m_EjectWorkers.size(); ++i)
        TracePrint(nLevel, " m_pEjectWorkers[%d]=%d", int(i), m_EjectWorkers[i]);
    if (m_pDoor)
        m_pDoor->Dump(nLevel);
}

// ---- Record and checksum ---------------------------------------------------------------

void CBuilding::Save(std::vector<uint8_t>& out) const
{
    // Every list is written as its count and then its entries, and ReadRecord takes the fields in
    // exactly this order. The state of a turn is not here but in SaveRest.
    CGameObject::Save(out);
    PutU32(out, uint32_t(m_Waiting.size()));
    for (const OiKey& e : m_Waiting) {
        PutU16(out, e.oi);
        PutU32(out, uint32_t(e.key));
    }
    PutU32(out, uint32_t(m_Workers.size()));
    for (const WorkerRecord& w : m_Workers)
        PutWorkerRecord(out, w);
    PutU32(out, uint32_t(m_WorkersToSend.size()));
    for (int32_t v : m_WorkersToSend)
        PutU32(out, uint32_t(v));
    PutU32(out, uint32_t(m_EjectWorkers.size()));
    for (int32_t v : m_EjectWorkers)
        PutU32(out, uint32_t(v));
    PutU32(out, uint32_t(m_nMorale));
    PutU32(out, uint32_t(m_bAddingWorker));
    PutU32(out, uint32_t(m_bHoldWorkers));
    if (m_pDoor) {
        m_pDoor->SaveRecord(out);
    } else {
        // A building always has its door; a record without one still has the door's room.
        CDoor door(nullptr, nullptr, nullptr, 0.0f);
        door.SaveRecord(out);
    }
    PutU32(out, uint32_t(m_nPackUpMode));
    PutU32(out, m_dwLastWorkerCheck);
    PutU32(out, m_dwPackUpTime);
    PutU32(out, uint32_t(m_bFullPower));
    PutF32(out, m_fWorkRate);
}

void CBuilding::SaveRest(std::vector<uint8_t>& out) const
{
    CGameObject::SaveRest(out);
    // The last fatigue update, the turn (its state and its track, with the track's own times)
    // and the time the door's animation runs on from (the door lets units in and out by it).
    PutU32(out, m_dwLastFatigueUpdate);
    PutU32(out, uint32_t(m_nRotationState));
    // The flag tells ReadRest whether a track follows, since its length is not fixed.
    PutU32(out, m_pRotationSpline ? 1u : 0u);
    if (m_pRotationSpline)
        m_pRotationSpline->Save(out);
    PutU32(out, m_pDoor && m_pDoor->pModelAnim ? m_pDoor->pModelAnim->m_dwLastUpdate : 0u);
}

// All of the building's fields are read into locals and checked first, and its members are set
// only at the end. With bApply false nothing of them is changed and the result just tells whether
// the record would be accepted.
bool CBuilding::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CGameObject::ReadRecord(in, nLength, bApply))
        return false;
    // An older record ends with the game object's fields; the building then keeps the values it
    // has.
    if (nLength < kBuildingRecordVersion)
        return true;

    int32_t nWaiting = 0;
    if (!in.ReadCount(kMaxWaitingEntries, kWaitingEntryBytes, &nWaiting))
        return false;
    std::vector<OiKey> waiting(size_t(nWaiting), OiKey{kNoObject, 0});
    // Only the range of the id is checked, not that the object exists. An entry whose unit is
    // missing is dropped by the next RefreshWaitingPriorities.
    for (OiKey& e : waiting)
        if (!in.ReadU16(&e.oi) || !in.ReadI32(&e.key) || e.oi >= kMaxObjects)
            return false;

    int32_t nWorkers = 0;
    if (!in.ReadCount(kMaxBuildingWorkers, kWorkerRecordBytes, &nWorkers) || nWorkers < 1)
        return false;
    std::vector<WorkerRecord> workers(static_cast<size_t>(nWorkers));
    for (WorkerRecord& w : workers)
        if (!ReadWorkerRecord(in, &w))
            return false;

    std::vector<int32_t> toSend, toEject;
    int32_t nMorale = 0, bAdding = 0, bHold = 0, nPackUp = 0, bFullPower = 0;
    uint32_t dwLastCheck = 0, dwPackUpTime = 0;
    float fWorkRate = 0.0f;
    if (!ReadIndexList(in, &toSend) || !ReadIndexList(in, &toEject) || !in.ReadI32(&nMorale) ||
        !in.ReadI32(&bAdding) || !in.ReadI32(&bHold))
        return false;
    const size_t nDoor = MeasureDoorRecord(in);
    if (nDoor == 0)
        return false;
    // The door's bytes are remembered and passed over, so the fields behind them can be checked
    // before any door is loaded.
    const uint8_t* pDoorRecord = in.Here();
    in.Skip(nDoor);
    if (!in.ReadI32(&nPackUp) || !in.ReadU32(&dwLastCheck) || !in.ReadU32(&dwPackUpTime) ||
        !in.ReadI32(&bFullPower) || !in.ReadF32(&fWorkRate))
        return false;
    // 0 means not packing up; 1 to 6 are the modes UpdateSlice passes to PackUpStep.
    if (nPackUp < 0 || nPackUp > 6)
        return false;
    // The door checks its part whole; a door it refuses refuses the building.
    if (!bApply) {
        // A check must not touch the real door, so a temporary one tries the record.
        CDoor probe(nullptr, nullptr, nullptr, 0.0f);
        return probe.LoadRecord(pDoorRecord, uint32_t(nDoor));
    }
    // The door can still refuse, so it is loaded before the first member of the building is
    // overwritten.
    if (m_pDoor && !m_pDoor->LoadRecord(pDoorRecord, uint32_t(nDoor)))
        return false;
    m_Waiting = std::move(waiting);
    m_Workers = std::move(workers);
    m_WorkersToSend = std::move(toSend);
    m_EjectWorkers = std::move(toEject);
    m_nMorale = nMorale;
    m_bAddingWorker = bAdding;
    m_bHoldWorkers = bHold;
    m_nPackUpMode = nPackUp;
    m_dwLastWorkerCheck = dwLastCheck;
    m_dwPackUpTime = dwPackUpTime;
    m_bFullPower = bFullPower;
    m_fWorkRate = fWorkRate;
    // The last look around comes with the object's record: a loaded building looks around
    // when it would have. It stands at rest and counts fatigue from now, unless the rest of its
    // state follows.
    m_nRotationState = 1;
    m_dwLastFatigueUpdate = g_dwGameTime;
    return true;
}

bool CBuilding::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CGameObject::ReadRest(in, bApply))
        return false;
    uint32_t dwFatigue = 0, dwDoorAnim = 0, bTrack = 0;
    int32_t nRotation = 1;
    if (!in.ReadU32(&dwFatigue) || !in.ReadI32(&nRotation) || !in.ReadU32(&bTrack) || nRotation < 0 ||
        nRotation > kLastRotationState || bTrack > 1)
        return false;
    // Owned here until it is applied, so each early return below frees the track.
    std::unique_ptr<CSpline> pTrack;
    if (bTrack) {
        pTrack = std::make_unique<CSpline>();
        uint32_t cbTrack = 0;
        // The track reports how many bytes it used, and the reader skips just those to reach the
        // door's animation time.
        if (!pTrack->LoadWithItsTimes(in.Here(), uint32_t(std::min<size_t>(in.Left(), UINT32_MAX)), &cbTrack))
            return false;
        in.Skip(cbTrack);
    }
    if (!in.ReadU32(&dwDoorAnim))
        return false;
    if (!bApply)
        return true;
    m_dwLastFatigueUpdate = dwFatigue;
    // The old turn is ended before the saved state and track go in; the other way round, the call
    // would act on the restored turn. The marker comes after both, because it shows the heading of
    // that turn.
    StopRotation();
    m_nRotationState = nRotation;
    m_pRotationSpline = pTrack.release();
    ShowRotationMarker();
    if (m_pDoor && m_pDoor->pModelAnim)
        m_pDoor->pModelAnim->m_dwLastUpdate = dwDoorAnim;
    return true;
}

void CBuilding::ComputeChecksum()
{
    CGameObject::ComputeChecksum();
    uint32_t dwSum = Checksum;
    // Carries the running sum from field to field; bFloat marks a value to be summed as a float.
    auto add = [&dwSum](const void* p, uint32_t n, int bFloat = 0) { dwSum = UpdateChecksum(dwSum, p, n, bFloat); };
    const int32_t nWaiting = int32_t(m_Waiting.size());
    add(&nWaiting, 4);
    for (const OiKey& e : m_Waiting) {
        add(&e.oi, 2);
        add(&e.key, 4);
    }
    const int32_t nWorkers = int32_t(m_Workers.size());
    add(&nWorkers, 4);
    for (const WorkerRecord& w : m_Workers)
        dwSum = ChecksumWorkerRecord(dwSum, w);
    add(&m_nMorale, 4);
    // The counts keep the lists apart. Index 3 to send and none to eject gives 1, 3, 0, the
    // reverse gives 0, 1, 3; without counts both would be a plain 3.
    const int32_t nToSend = int32_t(m_WorkersToSend.size());
    add(&nToSend, 4);
    for (const int32_t& v : m_WorkersToSend)
        add(&v, 4);
    const int32_t nEject = int32_t(m_EjectWorkers.size());
    add(&nEject, 4);
    for (const int32_t& v : m_EjectWorkers)
        add(&v, 4);
    add(&m_bAddingWorker, 4);
    add(&m_nPackUpMode, 4);
    add(&m_bFullPower, 4);
    add(&m_fWorkRate, 4, 1);
    add(&m_dwLastSeen, 4);
    Checksum = dwSum;
    // The door's own sum is added on top, so a difference in the door alone also shows in the
    // building's checksum.
    if (m_pDoor)
        Checksum += m_pDoor->ComputeChecksum();
}

// ---- Building chain and recreation look-ups -------------------------------------------

uint16_t FindPlayerRecreationBuilding(int nPlayer)
{
    if (!IsOwnedBy(uint16_t(nPlayer)))
        return kNoObject;
    // The player's spec index for the type narrows the search to objects of that spec; a negative
    // index means there is none to look for.
    const int nSpec = FindPlayerSpecIndexByType(nPlayer, int32_t(TYPE_RECREATION));
    if (nSpec < 0)
        return kNoObject;
    for (CGameObject* p : GetPlayerObjectsOfSpec(nPlayer, nSpec))
        if (p && p->Type == TYPE_RECREATION && !(p->State & STATE_DESTROYED))
            return p->m_oi;
    return kNoObject;
}

// ---- Hooks -----------------------------------------------------------------------------

