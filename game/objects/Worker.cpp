// The walking worker: goes to its building, queues at the door and hands itself over to
// the building as a record on entering, leaving the game in the same slice.
#include "objects/Worker.h"

#include "ModelAnim.h"
#include "RecordBytes.h"
#include "economy/Building.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"

// The animation is started and paused at once, so a new worker stands still until UpdateSlice
// finds it moving.
CWorker::CWorker(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CMoveable(pMsg, pSpec)
{
    if (pModelAnim) {
        pModelAnim->Init(3533, 4333, 2);
        pModelAnim->Start(g_dwGameTime);
        pModelAnim->Pause(1);
    }
}

CWorker::~CWorker() = default;

int CWorker::GetSoundId(int nEvent) { return nEvent == 7 ? 24 : -1; }

// An id that names no structure, or a destroyed one, is ignored and the old target and state stay.
// Queueing at the new door follows in UpdateSlice.
void CWorker::SetBuildingToEnter(uint16_t oi)
{
    CGameObject* pBuilding = GetGameObject(oi);
    if (!pBuilding || !(pBuilding->Type & TYPE_STRUCTURE) || (pBuilding->State & STATE_DESTROYED))
        return;
    // The old building must release this worker's reservation and queue place before the id is
    // overwritten, or it would go on holding them. A reservation for another worker is left alone.
    if (CBuilding* pOld = AsBuilding(GetGameObject(m_oiBuildingToEnter))) {
        if (pOld->DoorReservedFor() == m_oi)
            pOld->ClearDoorReservation();
        pOld->RemoveWaitingId(m_oi);
    }
    m_oiBuildingToEnter = oi;
    m_nState = WORKER_GOING;
}

// The order is given up only if the building holds a reservation or queue place for this worker;
// otherwise the worker keeps its target. If the building no longer exists, the order is simply
// dropped.
void CWorker::LeaveBuildingQueue()
{
    CGameObject* pBuilding = GetGameObject(m_oiBuildingToEnter);
    if (!pBuilding) {
        m_nState = WORKER_IDLE;
        m_oiBuildingToEnter = kNoObject;
        return;
    }
    CBuilding* pAsBuilding = AsBuilding(pBuilding);
    const bool bReserved = pAsBuilding && pAsBuilding->DoorReservedFor() == m_oi;
    const bool bWaiting = pAsBuilding && pAsBuilding->IsWaiting(m_oi);
    if (!bReserved && !bWaiting)
        return;
    if (bReserved)
        pAsBuilding->ClearDoorReservation();
    pAsBuilding->RemoveWaitingId(m_oi);
    m_nState = WORKER_IDLE;
    m_oiBuildingToEnter = kNoObject;
}

void CWorker::OnObjectRemoved(CGameObject* pObject)
{
    CMoveable::OnObjectRemoved(pObject);
    if (pObject && m_oiBuildingToEnter != kNoObject && pObject->m_oi == m_oiBuildingToEnter) {
        m_nState = WORKER_IDLE;
        m_oiBuildingToEnter = kNoObject;
        if (HasNavigator())
            m_Navigator.Stop();
    }
}

// Returns 0 once the worker has removed itself, so the caller must not touch it after that.
int CWorker::UpdateSlice(int bStep)
{
    if (CMoveable::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep)
        return 1;
    if (pModelAnim)
        pModelAnim->Pause(m_nState == WORKER_ENTERING || !IsMovingState() ? 1 : 0);
    if (m_nState == WORKER_GOING) {
        CGameObject* pBuilding = GetGameObject(m_oiBuildingToEnter);
        if (!pBuilding) {
            m_nState = WORKER_IDLE;
            m_oiBuildingToEnter = kNoObject;
            return 1;
        }
        CBuilding* pAsBuilding = AsBuilding(pBuilding);
        // Asks for a queue place on each stepping slice until the door is reserved for this worker
        // or something contains it. Without a door there is no queue.
        if (pAsBuilding && pAsBuilding->GetDoor() && pAsBuilding->DoorReservedFor() != m_oi &&
            m_oiContainedBy == kNoObject)
            pAsBuilding->AddWaiting(m_oi);
        // Being contained by the target counts as arrival. This slice still returns 1; the
        // handover waits for the next stepping slice.
        if (m_oiContainedBy == m_oiBuildingToEnter)
            m_nState = WORKER_ENTERING;
        return 1;
    }
    if (m_nState == WORKER_ENTERING) {
        CGameObject* pBuilding = GetGameObject(m_oiBuildingToEnter);
        // If the target cannot be found there is no handover, but the worker is removed all the
        // same. TakeInWorker comes before the removal because it is given this very object.
        if (pBuilding) {
            if (pModelAnim)
                pModelAnim->Pause(1);
            if (CBuilding* pAsBuilding = AsBuilding(pBuilding)) {
                pAsBuilding->RemoveWaitingId(m_oi);
                pAsBuilding->TakeInWorker(this);
            }
        }
        // The worker is deleted here: nothing of it is touched afterwards.
        RemoveObjectById(m_oi);
        return 0;
    }
    return 1;
}

// Adds 32 bytes behind the base part: two ids of 2, low byte first, and seven values of 4.
// ReadRecord takes them in the same order, so both must change together.
void CWorker::Save(std::vector<uint8_t>& out) const
{
    CMoveable::Save(out);
    out.push_back(uint8_t(m_oiBuildingToEnter));
    out.push_back(uint8_t(m_oiBuildingToEnter >> 8));
    out.push_back(uint8_t(m_oiEmployer));
    out.push_back(uint8_t(m_oiEmployer >> 8));
    PutU32(out, uint32_t(m_nState));
    PutF32(out, m_fWorkEfficiency);
    PutF32(out, m_fCurrentEfficiency);
    PutU32(out, uint32_t(m_nSkillLevel));
    PutU32(out, uint32_t(m_nStamina));
    PutU32(out, uint32_t(m_bBludging));
    PutU32(out, uint32_t(m_nMorale));
}

// The values go into locals first, so a false return leaves the worker's own fields unchanged.
// With bApply false the bytes are only checked.
bool CWorker::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CMoveable::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    uint16_t oiBuilding, oiEmployer;
    int32_t nState, nSkill, nStamina, bBludging, nMorale;
    float fWork, fCurrent;
    if (!(in.ReadU16(&oiBuilding) && in.ReadU16(&oiEmployer) && in.ReadI32(&nState) && in.ReadF32(&fWork) &&
          in.ReadF32(&fCurrent) && in.ReadI32(&nSkill) && in.ReadI32(&nStamina) && in.ReadI32(&bBludging) &&
          in.ReadI32(&nMorale)))
        return false;
    if (nState < WORKER_IDLE || nState > WORKER_ENTERING)
        return false;
    if (bApply) {
        m_oiBuildingToEnter = oiBuilding;
        m_oiEmployer = oiEmployer;
        m_nState = nState;
        m_fWorkEfficiency = fWork;
        m_fCurrentEfficiency = fCurrent;
        m_nSkillLevel = nSkill;
        m_nStamina = nStamina;
        m_bBludging = bBludging;
        m_nMorale = nMorale;
    }
    return true;
}

// Continues from the base's sum with the nine fields that Save writes. Adding them one by one
// keeps the object's padding bytes out of the sum.
void CWorker::ComputeChecksum()
{
    CMoveable::ComputeChecksum();
    uint32_t dwSum = Checksum;
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_oiBuildingToEnter, 2);
    add(&m_oiEmployer, 2);
    add(&m_nState, 4);
    add(&m_fWorkEfficiency, 4);
    add(&m_fCurrentEfficiency, 4);
    add(&m_nSkillLevel, 4);
    add(&m_nStamina, 4);
    add(&m_bBludging, 4);
    add(&m_nMorale, 4);
    Checksum = dwSum;
}

void CWorker::Dump(int nLevel)
{
    CMoveable::Dump(nLevel);
    if (nLevel <= 0)
        return;
    TracePrint(nLevel,
               " m_oiBuildingToEnter=%d m_oiEmployer=%d m_nState=%d m_fWorkEfficiency=%.2f m_fCurrentEfficiency=%.2f "
               "m_nSkillLevel=%d m_nStamina=%d m_bBludging=%d m_nMorale=%d",
               m_oiBuildingToEnter, m_oiEmployer, m_nState, m_fWorkEfficiency, m_fCurrentEfficiency, m_nSkillLevel,
               m_nStamina, m_bBludging, m_nMorale);
}
