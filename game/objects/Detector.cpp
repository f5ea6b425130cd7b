// Detectors: every reveal pass rebuilds the list of hidden objects the detector pings and
// makes every enemy within its bounding radius + 450 seen by its owner.
#include "objects/Detector.h"

#include "RecordBytes.h"
#include "match/MapSquares.h"
#include "match/Slices.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"

#include <algorithm>

namespace {

// A record never lists more pinged objects than there can be objects.
constexpr int32_t kMaxPingEntries = kMaxObjects;

bool IsHidden(const CGameObject* pObject) { return pObject && pObject->Type == TYPE_HIDDEN; }

// Reads a 4-byte count and that many 2-byte object indices, as CPingLists::Save writes them. On
// false the list may be partly filled, so callers pass a scratch list.
bool ReadList(CRecordReader& in, std::vector<uint16_t>* pList)
{
    int32_t nCount = 0;
    if (!in.ReadI32(&nCount))
        return false;
    // The count must fit the bytes still left before any entry is read: 5 entries need 10 bytes. A
    // negative or huge count fails here and never drives the loop.
    if (nCount < 0 || nCount > kMaxPingEntries || size_t(nCount) * 2 > in.Left())
        return false;
    pList->clear();
    for (int32_t i = 0; i < nCount; ++i) {
        uint16_t oi = 0;
        if (!in.ReadU16(&oi))
            return false;
        pList->push_back(oi);
    }
    return true;
}

} // namespace

// The index is looked up afresh because the object may have left the game since it was listed;
// then there is nothing to clear.
void CPingLists::ClearFlag(uint16_t oi, int nOwner) const
{
    CGameObject* pObject = GetGameObject(oi);
    if (!pObject || nOwner < 0 || nOwner >= kMaxPlayers)
        return;
    if (int32_t* pFlags = m_pfnFlags(pObject))
        pFlags[nOwner] = 0;
}

int32_t* HiddenPingFlags(CGameObject* pObject)
{
    // Flags exist only on armed detectors. An object with the hidden type but another class yields
    // null, which callers must expect.
    if (!IsHidden(pObject))
        return nullptr;
    if (auto* pDetector = dynamic_cast<CArmedDetector*>(pObject))
        return pDetector->m_abPinged;
    return nullptr;
}

bool IsPingedBy(CGameObject* pObject, int nPlayer)
{
    if (!pObject)
        return false;
    // Ownership is tested before the flags, so an owner gets true even for an object that has no
    // ping flags at all.
    if (pObject->m_wPlayer == nPlayer)
        return true;
    const int32_t* pFlags = HiddenPingFlags(pObject);
    return pFlags && nPlayer >= 0 && nPlayer < kMaxPlayers && pFlags[nPlayer] != 0;
}

// Walks the chain of objects on one map square, between BeginPass and EndPass. Squares off the map
// are skipped, so a caller may pass coordinates past the edge.
void CPingLists::ScanSquare(CGameObject* pDetector, int x, int z, void (*pfnOffer)(CGameObject*, CGameObject*))
{
    const int nSide = g_MapSquares.nSide;
    if (x < 0 || z < 0 || x >= nSide || z >= nSide)
        return;
    MapSquare* pSquare = GetMapSquare(x + z * nSide);
    if (!pSquare)
        return;
    const int nOwner = pDetector->m_wPlayer;
    // The reach is measured from the detector's centre: with a bounding radius of 50 it is 500,
    // and an object at exactly 500 is not reached.
    const float fReach = pDetector->fRadius + kDetectorReach;
    for (CGameObject* p = pSquare->pFirstObject; p; p = p->m_pNextInSquare) {
        if (p == pDetector || p->m_wPlayer == nOwner || (p->State & STATE_DESTROYED))
            continue;
        if (OctagonalDistanceXZ(pDetector->vWorldPos, p->vWorldPos) < fReach) {
            if (IsHidden(p)) {
                // The flag must be set before SetSeenBy below: an armed detector's SetSeenBy
                // ignores a player that has not pinged it, so in the other order a first ping
                // would not make it seen.
                if (int32_t* pFlags = HiddenPingFlags(p); pFlags && nOwner < kMaxPlayers)
                    pFlags[nOwner] = 1;
                // Listed even when the object has no flags; ClearFlag later finds none and does
                // nothing.
                m_NewPingList.push_back(p->m_oi);
            }
            p->SetSeenBy(nOwner);
        }
        // Offered whatever its distance, since this stands outside the reach test. The detector
        // itself, its owner's objects and destroyed ones were skipped above.
        if (pfnOffer)
            pfnOffer(pDetector, p);
    }
}

// Compares the last pass with this one. With an old list of 4 and 7 and a new one of 7 and 9,
// object 4 loses the owner's flag, 7 keeps it, and 9 already got it in ScanSquare.
void CPingLists::EndPass(int nOwner)
{
    for (uint16_t oi : m_PingList)
        if (m_NewPingList.empty() || std::find(m_NewPingList.begin(), m_NewPingList.end(), oi) == m_NewPingList.end())
            ClearFlag(oi, nOwner);
    // After the swap the new list holds the outdated entries, so it is emptied at once.
    m_PingList.swap(m_NewPingList);
    m_NewPingList.clear();
}

void CPingLists::Release(int nOwner)
{
    for (uint16_t oi : m_PingList)
        ClearFlag(oi, nOwner);
}

void CPingLists::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, uint32_t(m_PingList.size()));
    for (uint16_t oi : m_PingList)
        PutU16(out, oi);
    PutU32(out, uint32_t(m_NewPingList.size()));
    for (uint16_t oi : m_NewPingList)
        PutU16(out, oi);
}

// Both lists are read in full before either member changes, so a short record leaves the pair as
// it was. Without bApply the bytes are only checked and passed over.
bool CPingLists::Read(CRecordReader& in, bool bApply)
{
    std::vector<uint16_t> ping, newPing;
    if (!ReadList(in, &ping) || !ReadList(in, &newPing))
        return false;
    if (bApply) {
        m_PingList = std::move(ping);
        m_NewPingList = std::move(newPing);
    }
    return true;
}

uint32_t CPingLists::Checksum(uint32_t dwSum) const
{
    // The counts go into the sum along with the entries, so an index that moves from one list to
    // the other still changes what is summed.
    const int32_t nPing = int32_t(m_PingList.size());
    const int32_t nNew = int32_t(m_NewPingList.size());
    dwSum = UpdateChecksum(dwSum, &nPing, 4, 0);
    for (uint16_t oi : m_PingList)
        dwSum = UpdateChecksum(dwSum, &oi, 2, 0);
    dwSum = UpdateChecksum(dwSum, &nNew, 4, 0);
    for (uint16_t oi : m_NewPingList)
        dwSum = UpdateChecksum(dwSum, &oi, 2, 0);
    return dwSum;
}

void ForgetRemovedDetector(CGameObject* pDetector)
{
    // Detectors do not run the base's removal notice; the objects that still refer to
    // the detector (a follower's leader, an attacker's target) are told here so that
    // none keeps a pointer to it.
    int nSteps = 0;
    // The step count ends the walk after kMaxObjects objects, even if the chain should run in a
    // circle.
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps)
        if (p != pDetector)
            p->OnObjectRemoved(pDetector);
}

CDetectorVehicle::CDetectorVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CVehicle(pMsg, pSpec) {}

CDetectorVehicle::~CDetectorVehicle() = default;

void CDetectorVehicle::Remove()
{
    // Release needs m_wPlayer as it was during the passes, because the flags are kept per owner.
    m_Pings.Release(m_wPlayer);
    ForgetRemovedDetector(this);
}

int CDetectorVehicle::UpdateSlice(int bStep)
{
    // The base's look-around runs the reveal pass in every slice update.
    return CVehicle::UpdateSlice(bStep) ? 1 : 0;
}

int CDetectorVehicle::RevealAround(uint16_t wSquare)
{
    // The base's walk is framed by BeginPass and EndPass: whatever RevealSquare lists during it
    // replaces the result of the previous pass.
    m_Pings.BeginPass();
    CVehicle::RevealAround(wSquare);
    m_Pings.EndPass(m_wPlayer);
    return 0;
}

int CDetectorVehicle::RevealSquare(uint16_t x, uint16_t z)
{
    m_Pings.ScanSquare(this, x, z, nullptr);
    return 0;
}

void CDetectorVehicle::Save(std::vector<uint8_t>& out) const
{
    CVehicle::Save(out);
    m_Pings.Save(out);
}

bool CDetectorVehicle::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply))
        return false;
    // Without a record of its own length there are no ping lists to read, and the current ones
    // stay.
    if (nLength <= 0)
        return true;
    return m_Pings.Read(in, bApply);
}

void CDetectorVehicle::ComputeChecksum()
{
    // The base must run first: its result in Checksum is the starting value for the lists.
    CVehicle::ComputeChecksum();
    Checksum = m_Pings.Checksum(Checksum);
}

CArmedDetector::CArmedDetector(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmedShip(pMsg, pSpec)
{
    m_nSubSpecIndex = pSpec ? pSpec->nSubSpecIndex : 0;
    // Taken out of the object grid once the base constructors have run; UpdateSquare keeps to the
    // square chain afterwards.
    RemoveFromGrid(this);
}

CArmedDetector::~CArmedDetector() = default;

void CArmedDetector::Remove()
{
    m_Pings.Release(m_wPlayer);
    ForgetRemovedDetector(this);
}

void CArmedDetector::EnableRenderCallback()
{
    if (IsPingedBy(this, g_nLocalPlayer))
        CArmedShip::EnableRenderCallback();
}

void CArmedDetector::UpdateSquare()
{
    // The square chain only: the detector stays out of the object grid.
    const uint16_t wSquare = ComputeMapSquare(vWorldPos.x, vWorldPos.z);
    // Nothing to do on the same square. A position that belongs to no square keeps the old link
    // instead of leaving the detector unchained.
    if (wSquare == m_wSquare || wSquare == kNoObject)
        return;
    if (m_wSquare != kNoObject && !UnlinkFromSquare(this, m_wSquare))
        ReportObjectNotOnSquare(m_wSquare, this);
    m_wSquare = kNoObject;
    AppendToSquare(this, wSquare);
}

int CArmedDetector::UpdateSlice(int bStep)
{
    // A changed reacttime is the sign that the sighting pass ran during the base update, so the
    // old value is kept for the comparison.
    const uint32_t dwReactBefore = reacttime;
    // Copied because the object itself may be gone after the update; the lookup by this index then
    // compares pointers without reading any member.
    const uint16_t oi = m_oi;
    const int nResult = CArmedShip::UpdateSlice(bStep);
    // The update may have removed the detector from the match and ended it: nothing of it is
    // read unless it still holds its place.
    if (GetGameObject(oi) != this) return nResult ? 1 : 0;
    if (reacttime != dwReactBefore && !(State & STATE_DESTROYED)) RevealAround(m_wSquare);
    return nResult ? 1 : 0;
}

int CArmedDetector::RevealAround(uint16_t wSquare)
{
    m_Pings.BeginPass();
    // Calls the plain game object's walk directly, passing over the armed ship's own version.
    CGameObject::RevealAround(wSquare);
    m_Pings.EndPass(m_wPlayer);
    return 0;
}

int CArmedDetector::RevealSquare(uint16_t x, uint16_t z)
{
    // The lambda captures nothing, so it fits ScanSquare's plain function pointer. The cast holds
    // because ScanSquare hands back the detector given here. Each object gets a fresh TargetInfo,
    // so one sighting does not influence the next.
    m_Pings.ScanSquare(this, x, z, [](CGameObject* pDetector, CGameObject* pObject) {
        TargetInfo info;
        static_cast<CArmedDetector*>(pDetector)->ConsiderSighting(pObject, &info);
    });
    return 0;
}

int CArmedDetector::GetCursorId()
{
    // The owner comes first because IsPingedBy is also true for it and would give 7 instead of 1.
    if (m_wPlayer == g_nLocalPlayer)
        return 1;
    return IsPingedBy(this, g_nLocalPlayer) ? 7 : 0;
}

void CArmedDetector::SetSeenBy(int nPlayer)
{
    // Stays unseen by a player until one of that player's detectors has set the flag; ScanSquare
    // does so just before calling this.
    if (IsPingedBy(this, nPlayer))
        CArmedShip::SetSeenBy(nPlayer);
}

void CArmedDetector::AttackObject(uint16_t oi, int why)
{
    CGameObject* pObject = GetGameObject(oi);
    // An order against any other kind of target is dropped here and leaves the current orders
    // alone.
    if (pObject && (HasType(pObject->Type, TYPE_SHIP) || pObject->Type == 0x60104))
        CArmedShip::AttackObject(oi, why);
}

void CArmedDetector::Save(std::vector<uint8_t>& out) const
{
    CArmedShip::Save(out);
    // The order is sub-spec index, one 4-byte flag per player, then the ping lists; ReadRecord and
    // the checksum follow the same order.
    PutU32(out, uint32_t(m_nSubSpecIndex));
    for (int32_t b : m_abPinged)
        PutU32(out, uint32_t(b));
    m_Pings.Save(out);
}

bool CArmedDetector::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CArmedShip::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    int32_t nSub = 0;
    int32_t abPinged[kMaxPlayers] = {};
    if (!in.ReadI32(&nSub))
        return false;
    for (int32_t& b : abPinged)
        if (!in.ReadI32(&b))
            return false;
    // The lists are the last part that can fail. The index and flags wait in locals until then, so
    // this class's own fields change together or not at all.
    if (!m_Pings.Read(in, bApply))
        return false;
    if (bApply) {
        m_nSubSpecIndex = nSub;
        std::copy(std::begin(abPinged), std::end(abPinged), m_abPinged);
    }
    return true;
}

void CArmedDetector::ComputeChecksum()
{
    CArmedShip::ComputeChecksum();
    uint32_t dwSum = UpdateChecksum(Checksum, &m_nSubSpecIndex, 4, 0);
    for (const int32_t& b : m_abPinged)
        dwSum = UpdateChecksum(dwSum, &b, 4, 0);
    Checksum = m_Pings.Checksum(dwSum);
}

void CPingLists::Dump(int nLevel) const
{
    TracePrint(nLevel, " m_nPingList=%d m_nNewPingList=%d", int(m_PingList.size()), int(m_NewPingList.size()));
    for (size_t i = 0; i < m_PingList.size(); ++i)
        TracePrint(nLevel, " m_pPingList[%d]=%d", int(i), m_PingList[i]);
    for (size_t i = 0; i < m_NewPingList.size(); ++i)
        TracePrint(nLevel, " m_pNewPingList[%d]=%d", int(i), m_NewPingList[i]);
}

void CDetectorVehicle::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    // The lists can be long, so they are traced only above level 1.
    if (nLevel > 1)
        m_Pings.Dump(nLevel);
}

void CArmedDetector::Dump(int nLevel)
{
    CArmedShip::Dump(nLevel);
    if (nLevel <= 1)
        return;
    TracePrint(nLevel, " m_nSubSpecIndex=%d", m_nSubSpecIndex);
    for (int i = 0; i < kMaxPlayers; ++i)
        TracePrint(nLevel, " m_abPinged[%d]=%d", i, m_abPinged[i]);
    m_Pings.Dump(nLevel);
}
