// The workers of an employer building: a worker unit that walks in becomes a record, the
// records make the building's work rate, work tires them, the tired and the ordered ones
// leave as worker units again.
#include "economy/Building.h"

#include "economy/RecreationBuilding.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "objects/Door.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/Worker.h"
#include "shell/TraceFile.h"

#include <algorithm>

namespace {

// The worker a record becomes when it leaves: its values, with the morale and the
// efficiency and skill its leaving gave it.
void CopyRecordToWorker(const WorkerRecord& w, int32_t nMorale, CWorker* pWorker)
{
    pWorker->m_fWorkEfficiency = w.m_fStartWorkEfficiency;
    pWorker->m_fCurrentEfficiency = w.m_fCurrentWorkEfficiency;
    pWorker->m_nSkillLevel = w.m_nSkillLevel;
    pWorker->m_nStamina = w.m_nStamina;
    pWorker->m_nMorale = nMorale;
}

// Appends record indices to an order list; indices that can never name a record are
// dropped and the list never grows past what a saved record may hold.
void AppendOrders(std::vector<int32_t>& list, int32_t* pbAdding, const int32_t* pIndices, int nCount)
{
    if (!pIndices || nCount <= 0)
        return;
    *pbAdding = 1;
    for (int i = 0; i < nCount && int32_t(list.size()) < kMaxBuildingWorkers; ++i)
        if (pIndices[i] >= 0)
            list.push_back(pIndices[i]);
    *pbAdding = 0;
}

} // namespace

WorkerRecord RecordOfWorker(const CWorker* pWorker, uint16_t oiEmployer)
{
    return WorkerRecord{pWorker->m_fWorkEfficiency, pWorker->m_fCurrentEfficiency, pWorker->m_nSkillLevel,
                        pWorker->m_nStamina, oiEmployer, pWorker->m_nMorale};
}

int32_t MoraleOnLeaving(WorkerRecord* pRecord)
{
    const float fCurrent = pRecord->m_fCurrentWorkEfficiency;
    int32_t nMorale = pRecord->m_nMorale + (fCurrent > 70.0f ? 3 : fCurrent > 35.0f ? 1 : -1);
    if (nMorale < 30) {
        nMorale = 30;
        if (pRecord->m_fStartWorkEfficiency - 2.5f < 35.0f) {
            if (pRecord->m_nSkillLevel > 30)
                --pRecord->m_nSkillLevel;
        } else {
            pRecord->m_fStartWorkEfficiency -= 2.5f;
        }
    } else if (nMorale > 100) {
        nMorale = 75;
        if (pRecord->m_fStartWorkEfficiency + 5.0f > 100.0f) {
            if (pRecord->m_nSkillLevel < 100)
                ++pRecord->m_nSkillLevel;
        } else {
            pRecord->m_fStartWorkEfficiency += 5.0f;
        }
    }
    return nMorale;
}

void CBuilding::TakeInWorker(CWorker* pWorker)
{
    if (!pWorker)
        return;
    if (pWorker->m_bBludging && Type == TYPE_RECREATION) {
        HandOverBludger(m_oi, pWorker);
    } else {
        pWorker->m_bBludging = 0;
        TakeInWorkerRecord(RecordOfWorker(pWorker, m_oi));
    }
    if (m_pDoor)
        m_pDoor->LetUnitIn(kNoObject);
}

void CBuilding::TakeInWorkerRecord(const WorkerRecord& record)
{
    if (int32_t(m_Workers.size()) >= kMaxBuildingWorkers) {
        TracePrint(1, "Building %d is full: a worker is turned away", int(m_oi));
        return;
    }
    m_Workers.push_back(record);
    m_Workers.back().m_oiEmployer = m_oi;
    ++m_nMorale;
}

float CBuilding::GetWorkRateDivisor() const
{
    if (Type == TYPE_VEHICLE_FACTORY || Type == TYPE_SHIPYARD || Type == TYPE_HANGER)
        return 1.4f;
    if (HasType(Type, TYPE_PRODUCER))
        return 1.2f;
    return 1.0f;
}

void CBuilding::UpdateWorkRate()
{
    const float c = GetWorkRateDivisor();
    float fSum = 0.0f;
    for (const WorkerRecord& w : m_Workers)
        fSum += (float(w.m_nSkillLevel) / c) * (w.m_fCurrentWorkEfficiency * 0.01f);
    // A setting below one worker would divide by nothing: it counts as one.
    const int nSetting = std::max(1, g_GameRules.GetUnitWorkers());
    m_fWorkRate = fSum / (float(nSetting) * 25.0f);
}

void CBuilding::UpdateFatigue()
{
    if (g_GameRules.GetUnitFlagBit3()) {
        const float t = float(g_dwGameTime - m_dwLastFatigueUpdate);
        for (WorkerRecord& w : m_Workers) {
            w.m_fCurrentWorkEfficiency -= float(101 - w.m_nStamina) * 0.0005f * (t * 0.003f);
            if (w.m_fCurrentWorkEfficiency <= 20.0f)
                w.m_fCurrentWorkEfficiency = 20.0f;
        }
    }
    m_dwLastFatigueUpdate = g_dwGameTime;
}

void CBuilding::RunFirstOrder(std::vector<int32_t>& list, bool bEject)
{
    const int32_t nFirst = list.front();
    list.erase(list.begin());
    const bool bLeft = bEject ? EjectWorker(nFirst) : SendWorkerToRest(nFirst);
    // Only a record that really left moves the records behind it up.
    if (bLeft)
        for (int32_t& v : list)
            if (v > nFirst)
                --v;
}

void CBuilding::ManageWorkers()
{
    // The player's orders go whenever the door is free. The waiting queue holds every unit
    // ordered to the door from wherever it is, so a recreation building that workers keep
    // walking to would hold them back for good; only the building's own choice of a tired
    // worker waits for it to empty.
    const auto doorFree = [this] { return !m_pDoor || m_pDoor->GetUnit() == kNoObject; };
    bool bActed = false;
    if (!m_EjectWorkers.empty() && doorFree() && !m_bAddingWorker) {
        RunFirstOrder(m_EjectWorkers, true);
        bActed = true;
    } else if (!m_WorkersToSend.empty() && doorFree() && !m_bAddingWorker) {
        RunFirstOrder(m_WorkersToSend, false);
        bActed = true;
    }
    if (!g_GameRules.GetUnitFlagBit3() || bActed || !m_Waiting.empty())
        return;
    for (size_t i = 0; i < m_Workers.size(); ++i) {
        if (doorFree() && m_Workers[i].m_fCurrentWorkEfficiency <= 35.0f && m_EjectWorkers.empty() &&
            m_WorkersToSend.empty() && !m_bHoldWorkers) {
            SendWorkerToRest(int(i));
            return;
        }
    }
}

CWorker* CBuilding::BirthWorkerFromRecord(const WorkerRecord& record, int32_t nMorale, uint16_t oiEmployer,
                                          int32_t bBludging)
{
    if (!m_pDoor || m_wPlayer >= kPlayerCount)
        return nullptr;
    const int nSpec = FindPlayerSpecIndexByType(m_wPlayer, int32_t(TYPE_WORKER | 1));
    const uint16_t oi = GetNextObjectId(m_wPlayer);
    if (nSpec < 0 || oi == kNoObject) {
        TracePrint(1, "Building %d: no worker can be born (spec %d, id %d); the record stays", int(m_oi), nSpec,
                   int(oi));
        return nullptr;
    }
    const ObjectBirthMessage msg = MakeBirthMessage(oi, m_wPlayer, nSpec, m_pDoor->GetPoint(DOOR_POINT_INSIDE), 0.0f);
    CGameObject* pObject = BirthObject(&msg);
    CWorker* pWorker = dynamic_cast<CWorker*>(pObject);
    if (!pWorker) {
        // Something that is not a worker cannot carry the record: it goes, the record stays.
        if (pObject)
            RemoveObjectById(oi);
        TracePrint(1, "Building %d: the worker's birth failed; the record stays", int(m_oi));
        return nullptr;
    }
    CopyRecordToWorker(record, nMorale, pWorker);
    pWorker->m_oiEmployer = oiEmployer;
    pWorker->m_bBludging = bBludging;
    return pWorker;
}

bool CBuilding::EjectFirstWorker()
{
    if (m_pDoor && m_pDoor->GetUnit() != kNoObject)
        return false;
    EjectWorker(0);
    return true;
}

bool CBuilding::EjectWorker(int nIndex)
{
    if (m_Workers.size() <= 1 || (m_pDoor && m_pDoor->GetUnit() != kNoObject))
        return false;
    if (nIndex < 0 || size_t(nIndex) >= m_Workers.size())
        return false;
    const WorkerRecord record = m_Workers[size_t(nIndex)];
    CWorker* pWorker = BirthWorkerFromRecord(record, record.m_nMorale, kNoObject, 0);
    if (!pWorker)
        return false;
    m_pDoor->LetUnitIn(pWorker->m_oi);
    m_pDoor->ReleaseUnit();
    m_Workers.erase(m_Workers.begin() + nIndex);
    return true;
}

bool CBuilding::SendWorkerToRest(int nIndex)
{
    if (m_Workers.size() <= 1)
        return false;
    if (nIndex < 0 || size_t(nIndex) >= m_Workers.size())
        return false;
    const uint16_t oiRest = FindPlayerRecreationBuilding(m_wPlayer);
    if (oiRest == kNoObject)
        return false;
    WorkerRecord record = m_Workers[size_t(nIndex)];
    const int32_t nMorale = MoraleOnLeaving(&record);
    if (Type == TYPE_RECREATION) {
        // A recreation building's own worker does not walk: it rests where it is.
        CRecreationBuilding* pRest = dynamic_cast<CRecreationBuilding*>(GetGameObject(oiRest));
        if (!pRest)
            return false;
        record.m_oiEmployer = m_oi;
        record.m_nMorale = nMorale;
        m_Workers.erase(m_Workers.begin() + nIndex);
        pRest->TakeInBludgerRecord(record);
        return true;
    }
    CWorker* pWorker = BirthWorkerFromRecord(record, nMorale, m_oi, 1);
    if (!pWorker)
        return false;
    pWorker->SetBuildingToEnter(oiRest);
    if (record.m_fCurrentWorkEfficiency <= 35.0f)
        --m_nMorale;
    m_pDoor->LetUnitIn(pWorker->m_oi);
    m_pDoor->ReleaseUnit();
    m_Workers.erase(m_Workers.begin() + nIndex);
    return true;
}

void CBuilding::AddWorkersToSend(const int32_t* pIndices, int nCount)
{
    AppendOrders(m_WorkersToSend, &m_bAddingWorker, pIndices, nCount);
}

void CBuilding::AddEjectWorkers(const int32_t* pIndices, int nCount)
{
    AppendOrders(m_EjectWorkers, &m_bAddingWorker, pIndices, nCount);
}

void CBuilding::RestoreWorkers(const WorkerRecord* pRecords, int nCount)
{
    // The building keeps at least one record: an empty hand-over changes nothing.
    if (!pRecords || nCount <= 0)
        return;
    nCount = std::min(nCount, int(kMaxBuildingWorkers));
    m_Workers.clear();
    for (int i = 0; i < nCount; ++i) {
        const WorkerRecord& w = pRecords[i];
        m_Workers.push_back(WorkerRecord{w.m_fStartWorkEfficiency, w.m_fCurrentWorkEfficiency, w.m_nSkillLevel,
                                         w.m_nStamina, w.m_oiEmployer, 0});
    }
}

void HandOverBludger(uint16_t oi, CWorker* pWorker)
{
    if (CRecreationBuilding* pRest = dynamic_cast<CRecreationBuilding*>(GetGameObject(oi)))
        pRest->TakeInBludger(pWorker);
}
