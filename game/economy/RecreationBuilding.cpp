/*
 * Runs a building where workers win back their work efficiency. Workers come in as records through
 * TakeInBludger or TakeInBludgerRecord, and since they share the devices, UpdateRate then works
 * out the common gain again. UpdateSlice drives the rest: at intervals GainEfficiency raises the
 * records and ReleaseStep tries to let one go, either the first index on the send list or, with no
 * orders waiting, one that has fully recovered. ReleaseBludger turns the record back into a worker
 * at the door. Save, ReadRecord and ComputeChecksum walk the same state, so a new field has to be
 * added to them together.
 */
#include "economy/RecreationBuilding.h"

#include "RecordBytes.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "objects/Door.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/Worker.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <new>

namespace {

struct RecDevice {
    int32_t nCost;
    int32_t nValue;
};
// A device's kind is its place in this table, and m_aRecDeviceQty is saved by the same index, so
// moving a row would give quantities already saved another cost and value.
constexpr RecDevice s_aDevices[kRecDeviceKinds] = {
    {2000, 2},  {4000, 2},  {10000, 4}, {5570, 8},  {18000, 2}, {29000, 10}, {15000, 3},  {28000, 2},
    {62000, 2}, {53000, 4}, {67000, 3}, {85000, 6}, {92300, 7}, {43000, 1},  {16500, 1}, {100500, 32},
};

} // namespace

CRecreationBuilding* AsRecreation(CGameObject* pObject)
{
    return pObject && pObject->Type == TYPE_RECREATION ? dynamic_cast<CRecreationBuilding*>(pObject) : nullptr;
}

int32_t GetRecDeviceCost(int nKind) { return nKind >= 0 && nKind < kRecDeviceKinds ? s_aDevices[nKind].nCost : 0; }

int32_t GetRecDeviceValue(int nKind)
{
    return nKind >= 0 && nKind < kRecDeviceKinds ? s_aDevices[nKind].nValue : 0;
}

// The output is written only on success; a count of 0 succeeds with a price of 0.
bool GetRecDevicePrice(int nKind, int32_t nCount, int32_t* pnPrice)
{
    if (nKind < 0 || nKind >= kRecDeviceKinds || nCount < 0 || !pnPrice)
        return false;
    // The product is taken in 64 bits so that the range test sees the true price. For kind 15,
    // 21367 devices cost 2147383500 and pass, while 21368 cost 2147484000, which is past
    // INT32_MAX.
    const int64_t nPrice = int64_t(s_aDevices[nKind].nCost) * nCount;
    if (nPrice > INT32_MAX)
        return false;
    *pnPrice = int32_t(nPrice);
    return true;
}

CRecreationBuilding::CRecreationBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CBuilding(pMsg, pSpec)
{
    // All three clocks start at the birth time, so the first check comes more than 600 after it,
    // and ReleaseStep's first release without an order more than 3000 after it.
    m_dwLastEjection = m_dwLastCheck = m_dwLastEfficiencyIncrease = g_dwGameTime;
    // A new building owns one device of kind 0, with a value of 2, so the sum in UpdateRate does
    // not start from 0.
    m_aRecDeviceQty[0] = 1;
    m_nRecreationalDevices = 0;
    for (int32_t n : m_aRecDeviceQty)
        m_nRecreationalDevices += n;
}

CRecreationBuilding::~CRecreationBuilding() = default;

// ---- Rate and devices ------------------------------------------------------------------

void CRecreationBuilding::UpdateRate()
{
    // With nobody sharing the devices the rate is set directly, which also keeps a divisor of 0
    // out of the formula below.
    if (m_Bludgers.empty()) {
        m_fEfficiencyIncreaseRate = 1.0f;
        return;
    }
    int64_t nSum = 0;
    for (int i = 0; i < kRecDeviceKinds; ++i)
        nSum += int64_t(GetRecDeviceValue(i)) * m_aRecDeviceQty[i];
    // Each bludger needs a device value of 6 for the full rate. The single starting device gives
    // one bludger 2 / 6 = 0.33 and four bludgers 2 / 24 = 0.083; adding a device of kind 15 for
    // those four gives 34 / 24, which is cut to 1.
    float fRate = float(nSum) / (float(m_Bludgers.size()) * 6.0f);
    fRate = std::min(fRate, 1.0f);
    // The floor keeps the gain above 0 however many bludgers share the devices.
    m_fEfficiencyIncreaseRate = std::max(fRate, 0.001f);
}

void CRecreationBuilding::AddDevices(const int32_t* pnQuantities, int nCount)
{
    if (!pnQuantities)
        return;
    for (int i = 0; i < std::min(nCount, kRecDeviceKinds); ++i) {
        // Zero and negative amounts are passed over, so a quantity can only grow here.
        if (pnQuantities[i] <= 0)
            continue;
        // Added in 64 bits and held at INT32_MAX, so a very large purchase cannot wrap to a
        // negative quantity.
        const int64_t n = int64_t(m_aRecDeviceQty[i]) + pnQuantities[i];
        m_aRecDeviceQty[i] = int32_t(std::min<int64_t>(n, INT32_MAX));
    }
    UpdateRate();
}

// ---- Bludgers --------------------------------------------------------------------------

void CRecreationBuilding::TakeInBludger(CWorker* pWorker)
{
    if (pWorker)
        TakeInBludgerRecord(RecordOfWorker(pWorker, pWorker->m_oiEmployer));
}

void CRecreationBuilding::TakeInBludgerRecord(const WorkerRecord& record)
{
    if (int32_t(m_Bludgers.size()) >= kMaxBludgers) {
        TracePrint(1, "Recreation building %d is full: a bludger is turned away", int(m_oi));
        return;
    }
    m_Bludgers.push_back(record);
    UpdateRate();
}

void CRecreationBuilding::AddWorkersToSendList(const int32_t* pIndices, int nCount)
{
    if (!pIndices || nCount <= 0)
        return;
    // ReleaseBludger lets nobody out while this flag is set, so the bludgers keep their places
    // while the list is being filled.
    m_bAddingWorker = 1;
    // Indices are places in m_Bludgers. Negative ones are left out here, but one past the end is
    // found only when ReleaseStep reaches it, because the number of bludgers can change while an
    // order waits.
    for (int i = 0; i < nCount && int32_t(m_WorkersToSendList.size()) < kMaxBludgers; ++i)
        if (pIndices[i] >= 0)
            m_WorkersToSendList.push_back(pIndices[i]);
    m_bAddingWorker = 0;
}

int CRecreationBuilding::CountBludgersOf(uint16_t oiEmployer) const
{
    return int(std::count_if(m_Bludgers.begin(), m_Bludgers.end(),
                             [oiEmployer](const WorkerRecord& w) { return w.m_oiEmployer == oiEmployer; }));
}

bool CRecreationBuilding::ReleaseBludger(int nIndex, bool bOrdered)
{
    if (nIndex < 0 || size_t(nIndex) >= m_Bludgers.size())
        return false;
    // A copy is needed: the erase below destroys the original before TakeInWorkerRecord uses it.
    const WorkerRecord record = m_Bludgers[size_t(nIndex)];
    bool bLeft = false;
    if (record.m_oiEmployer == m_oi) {
        // One of the building's own workers goes back to work without leaving it.
        if (!m_bAddingWorker) {
            m_Bludgers.erase(m_Bludgers.begin() + nIndex);
            TakeInWorkerRecord(record);
            bLeft = true;
        }
    } else if (m_pDoor && m_pDoor->GetUnit() == kNoObject && (bOrdered || m_Waiting.empty()) && !m_bAddingWorker) {
        // The player's order goes whenever the door is free, as the building's Eject and Send
        // do: workers keep walking to a recreation building's door, so its queue may never be
        // empty. The building's own release of a rested bludger waits for the queue.
        if (CWorker* pWorker = BirthWorkerFromRecord(record, record.m_nMorale, record.m_oiEmployer, 0)) {
            pWorker->SetBuildingToEnter(record.m_oiEmployer);
            // The record is erased only once the worker exists. If none could be made, the bludger
            // stays inside and can be tried again.
            m_Bludgers.erase(m_Bludgers.begin() + nIndex);
            m_pDoor->LetUnitIn(pWorker->m_oi);
            m_pDoor->ReleaseUnit();
            bLeft = true;
        }
    }
    // The clock restarts even when the bludger could not leave, so ReleaseStep waits for more than
    // another 3000 before its next try without an order.
    m_dwLastEjection = g_dwGameTime;
    UpdateRate();
    return bLeft;
}

// ---- Per slice -------------------------------------------------------------------------

void CRecreationBuilding::GainEfficiency()
{
    const uint32_t t = g_dwGameTime - m_dwLastEfficiencyIncrease;
    // Only whole steps count. A check after 601 gives 601 * 0.0017 = 1.02, so k is 1; one after
    // 1200 gives 2.04, so k is 2.
    const int k = TruncateToInt(float(t) * 0.0017f);
    // The cap sets the current value to exactly the start value, and ReleaseStep depends on that
    // when it finds rested bludgers with ==.
    for (WorkerRecord& w : m_Bludgers)
        w.m_fCurrentWorkEfficiency =
            std::min(w.m_fStartWorkEfficiency, w.m_fCurrentWorkEfficiency + float(k) * m_fEfficiencyIncreaseRate);
}

void CRecreationBuilding::ReleaseStep()
{
    // Orders go first: while one is waiting, neither the delay of 3000 nor m_bHoldWorkers is
    // looked at.
    if (m_WorkersToSendList.empty()) {
        if (g_dwGameTime <= m_dwLastEjection + 3000 || m_bHoldWorkers)
            return;
        // Records are in order of arrival, so the rested bludger who came first is tried. The loop
        // ends with that one try, whether or not he got out.
        for (size_t i = 0; i < m_Bludgers.size(); ++i) {
            if (m_Bludgers[i].m_fCurrentWorkEfficiency == m_Bludgers[i].m_fStartWorkEfficiency) {
                ReleaseBludger(int(i));
                return;
            }
        }
        return;
    }
    const int32_t nFirst = m_WorkersToSendList.front();
    const bool bLeft = ReleaseBludger(nFirst, true);
    // A bludger who could not leave yet (the door busy) keeps his order at the front; an order
    // for no bludger is dropped.
    if (!bLeft && nFirst >= 0 && size_t(nFirst) < m_Bludgers.size())
        return;
    // Orders still waiting must follow the records, which moved up in ReleaseBludger: after
    // bludger 1 leaves, an order for bludger 4 has to read 3.
    m_WorkersToSendList.erase(m_WorkersToSendList.begin());
    // Only a bludger that really left moves the ones behind it up.
    if (bLeft)
        for (int32_t& v : m_WorkersToSendList)
            if (v > nFirst)
                --v;
}

int CRecreationBuilding::UpdateSlice(int bStep)
{
    if (CBuilding::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep || m_Bludgers.empty())
        return 1;
    // The gain comes before the release, so a bludger who becomes rested in this check can also
    // leave in it. The clocks are set last because GainEfficiency measures from the old time.
    if (g_dwGameTime > m_dwLastCheck + 600) {
        GainEfficiency();
        ReleaseStep();
        m_dwLastEfficiencyIncrease = m_dwLastCheck = g_dwGameTime;
    }
    return 1;
}

// ---- Interface and trace ---------------------------------------------------------------

void CRecreationBuilding::ShowInfo()
{
    CBuilding::ShowInfo();
    const int nLocal = int(g_nLocalPlayer);
    if (m_wPlayer == nLocal || AreControlPartners(nLocal, m_wPlayer))
        AddInfoBar(GetGameText(391), int(m_Bludgers.size()), 20, 0xFF00, 255);
}

void CRecreationBuilding::OnObjectRemoved(CGameObject* pObject) { CBuilding::OnObjectRemoved(pObject); }

void CRecreationBuilding::Dump(int nLevel)
{
    CBuilding::Dump(nLevel);
    if (nLevel < 2)
        return;
    TracePrint(nLevel,
               " m_nBludgers=%d m_nRecreationalDevices=%d m_fEfficiencyIncreaseRate=%d m_dwLastEjection=%d "
               "m_dwLastCheck=%d m_dwLastEfficiencyIncrease=%d m_bAddingWorker=%d m_nWorkersToSendList=%d",
               int(m_Bludgers.size()), m_nRecreationalDevices, int(m_fEfficiencyIncreaseRate), int(m_dwLastEjection),
               int(m_dwLastCheck), int(m_dwLastEfficiencyIncrease), m_bAddingWorker, int(m_WorkersToSendList.size()));
    for (int i = 0; i < kRecDeviceKinds; ++i)
        TracePrint(nLevel, " m_aRecDeviceQty[%d]=%d", i, m_aRecDeviceQty[i]);
    for (size_t i = 0; i < m_WorkersToSendList.size(); ++i)
        TracePrint(nLevel, " m_pWorkersToSendList[%d]=%d", int(i), m_WorkersToSendList[i]);
    for (size_t i = 0; i < m_Bludgers.size(); ++i) {
        const WorkerRecord& w = m_Bludgers[i];
        TracePrint(nLevel, " bludger %d: %f %f %d %d %d %d", int(i), double(w.m_fStartWorkEfficiency),
                   double(w.m_fCurrentWorkEfficiency), w.m_nSkillLevel, w.m_nStamina, int(w.m_oiEmployer),
                   w.m_nMorale);
    }
}

// ---- Record and checksum ---------------------------------------------------------------

void CRecreationBuilding::Save(std::vector<uint8_t>& out) const
{
    // ReadRecord takes the fields back in exactly this order, with each count written ahead of its
    // entries.
    CBuilding::Save(out);
    PutU32(out, uint32_t(m_nRecreationalDevices));
    PutU32(out, uint32_t(m_Bludgers.size()));
    for (const WorkerRecord& w : m_Bludgers)
        PutWorkerRecord(out, w);
    PutF32(out, m_fEfficiencyIncreaseRate);
    PutU32(out, m_dwLastEjection);
    PutU32(out, m_dwLastCheck);
    PutU32(out, m_dwLastEfficiencyIncrease);
    for (int32_t n : m_aRecDeviceQty)
        PutU32(out, uint32_t(n));
    PutU32(out, uint32_t(m_bAddingWorker));
    PutU32(out, uint32_t(m_WorkersToSendList.size()));
    for (int32_t v : m_WorkersToSendList)
        PutU32(out, uint32_t(v));
}

bool CRecreationBuilding::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CBuilding::ReadRecord(in, nLength, bApply))
        return false;
    // Such a record is accepted with its building part alone, and the recreation fields keep the
    // values they have.
    if (nLength < kBuildingRecordVersion)
        return true;
    int32_t nDevices = 0, nBludgers = 0;
    // The count is read against a limit before it sizes the vector below.
    if (!in.ReadI32(&nDevices) || !in.ReadCount(kMaxBludgers, kWorkerRecordBytes, &nBludgers))
        return false;
    std::vector<WorkerRecord> bludgers(static_cast<size_t>(nBludgers));
    for (WorkerRecord& w : bludgers)
        if (!ReadWorkerRecord(in, &w))
            return false;
    float fRate = 0.0f;
    uint32_t dwEjection = 0, dwCheck = 0, dwIncrease = 0;
    int32_t aQty[kRecDeviceKinds] = {};
    int32_t bAdding = 0, nList = 0;
    if (!(in.ReadF32(&fRate) && in.ReadU32(&dwEjection) && in.ReadU32(&dwCheck) && in.ReadU32(&dwIncrease)))
        return false;
    for (int32_t& n : aQty)
        if (!in.ReadI32(&n))
            return false;
    if (!in.ReadI32(&bAdding) || !in.ReadCount(kMaxBludgers, 4, &nList))
        return false;
    std::vector<int32_t> list(static_cast<size_t>(nList));
    for (int32_t& v : list)
        if (!in.ReadI32(&v))
            return false;
    // Everything above went into locals, so a failed read or a mere check leaves the recreation
    // fields untouched.
    if (!bApply)
        return true;
    m_nRecreationalDevices = nDevices;
    m_Bludgers = std::move(bludgers);
    m_fEfficiencyIncreaseRate = fRate;
    m_dwLastEjection = dwEjection;
    m_dwLastCheck = dwCheck;
    m_dwLastEfficiencyIncrease = dwIncrease;
    std::copy(std::begin(aQty), std::end(aQty), m_aRecDeviceQty);
    m_bAddingWorker = bAdding;
    m_WorkersToSendList = std::move(list);
    return true;
}

void CRecreationBuilding::ComputeChecksum()
{
    CBuilding::ComputeChecksum();
    // The door's part is added last by the employer building; the recreation fields go on
    // from the sum it leaves.
    uint32_t dwSum = Checksum;
    // Each call continues from the sum so far, which makes the order of the calls part of the
    // result.
    auto add = [&dwSum](const void* p, uint32_t n, int bFloat = 0) { dwSum = UpdateChecksum(dwSum, p, n, bFloat); };
    const int32_t nBludgers = int32_t(m_Bludgers.size());
    add(&nBludgers, 4);
    for (const WorkerRecord& w : m_Bludgers)
        dwSum = ChecksumWorkerRecord(dwSum, w);
    add(&m_nRecreationalDevices, 4);
    add(&m_fEfficiencyIncreaseRate, 4, 1);
    add(&m_dwLastEjection, 4);
    add(&m_dwLastCheck, 4);
    add(&m_dwLastEfficiencyIncrease, 4);
    for (const int32_t& n : m_aRecDeviceQty)
        add(&n, 4);
    add(&m_bAddingWorker, 4);
    const int32_t nList = int32_t(m_WorkersToSendList.size());
    add(&nList, 4);
    for (const int32_t& v : m_WorkersToSendList)
        add(&v, 4);
    Checksum = dwSum;
}

// ---- Look-ups and hooks ----------------------------------------------------------------

int CountWorkersOfEmployer(uint16_t oiEmployer, int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount)
        return 0;
    int n = 0;
    int nSteps = 0;
    // The step limit ends the walk even if the object list were to loop.
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p && nSteps < kLoopSentryLimit;
         p = GetNextPlayerObject(p), ++nSteps) {
        if (p->Type != (TYPE_WORKER | 1) || (p->State & STATE_DESTROYED))
            continue;
        const CWorker* pWorker = dynamic_cast<const CWorker*>(p);
        // One test with "or" counts a worker once, even when he is both employed by the building
        // and on his way into it.
        if (pWorker && (pWorker->m_oiEmployer == oiEmployer || pWorker->m_oiBuildingToEnter == oiEmployer))
            ++n;
    }
    // A player without a recreation building gets null here and adds no bludgers.
    if (const CRecreationBuilding* pRest = AsRecreation(GetGameObject(FindPlayerRecreationBuilding(nPlayer))))
        n += pRest->CountBludgersOf(oiEmployer);
    return n;
}

namespace {

} // namespace

CGameObject* ConstructRecreationBuilding(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // A failed allocation gives the caller null instead of an exception.
    return new (std::nothrow) CRecreationBuilding(pMsg, pSpec);
}
