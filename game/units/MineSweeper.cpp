// The mine sweeper: every look marks the land mines around it as detected for its owner
// and clears the detection of mines it no longer sees; the detection lists are kept, saved
// and checksummed like a detector's ping lists.
#include "units/MineSweeper.h"

#include "Model.h"
#include "RecordBytes.h"
#include "SpinningModel.h"
#include "match/MapSquares.h"
#include "match/Player.h"
#include "objects/ArmedWeapons.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"
#include "units/LandMine.h"

#include <new>

namespace {

} // namespace

C3DModel* FirstDesignPartModel(const UnitSpec* pSpec)
{
    if (!pSpec || !pSpec->pPartRecord || pSpec->pPartRecord->nTurretCount <= 0)
        return nullptr;
    const MountRecord* pMount = pSpec->pPartRecord->apMounts[0];
    return pMount ? pMount->pModel : nullptr;
}

bool AttachDesignPartNode(CGameObject* pUnit, C3DObject* pNode)
{
    C3DModel* pPartModel = FirstDesignPartModel(pUnit->m_pSpec);
    if (!pPartModel)
        return false;
    const int nOwner = pUnit->m_wPlayer;
    pNode->Init(pPartModel, nOwner < kPlayerCount ? &g_aPlayers[nOwner] : nullptr, 0x10000000);
    const C3DModel* pChassis = pUnit->m_pSpec->pPartRecord->pModel;
    if (!pChassis)
        pChassis = pUnit->pModel;
    Vec3 vAt;
    if (pChassis && pChassis->FindPoint("t1", &vAt))
        pNode->SetPosition(vAt);
    pUnit->Attach(pNode, 1);
    pNode->Show();
    return true;
}

CMineSweeper::CMineSweeper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CVehicle(pMsg, pSpec), m_Mines(&LandMineDetectedFlags)
{
    auto* pDetector = new CSpinningModel(g_dwFrameTime);
    if (AttachDesignPartNode(this, pDetector))
        m_pDetector = pDetector;
    else
        delete pDetector;
}

// The detector node is a child of the scene tree and goes with it.
CMineSweeper::~CMineSweeper() = default;

void CMineSweeper::Remove()
{
    // Only the owner's detections go: the sweeper's removal runs no removal notice of
    // the base, so the objects that still refer to it are told here as a detector's are.
    m_Mines.Release(m_wPlayer);
    ForgetRemovedDetector(this);
}

int CMineSweeper::UpdateSlice(int bStep) { return CVehicle::UpdateSlice(bStep) ? 1 : 0; }

int CMineSweeper::RevealAround(uint16_t wSquare)
{
    m_Mines.BeginPass();
    CVehicle::RevealAround(wSquare);
    m_Mines.EndPass(m_wPlayer);
    return 0;
}

int CMineSweeper::RevealSquare(uint16_t x, uint16_t z)
{
    const int nSide = g_MapSquares.nSide;
    if (x >= nSide || z >= nSide)
        return 0;
    MapSquare* pSquare = GetMapSquare(x + z * nSide);
    if (!pSquare)
        return 0;
    const int nOwner = m_wPlayer;
    const float fReach = fRadiusXZ + SWEEP_REACH;
    for (CGameObject* p = pSquare->pFirstObject; p; p = p->m_pNextInSquare) {
        if (p == this || p->m_wPlayer == nOwner || (p->State & STATE_DESTROYED))
            continue;
        if (!(OctagonalDistanceXZ(vWorldPos, p->vWorldPos) < fReach))
            continue;
        // Seen first, detected after: the look that first finds a mine does not yet show it.
        p->NotifySeenBy(nOwner);
        p->SetSeenBy(nOwner);
        if (HasType(p->Type, TYPE_LANDMINE)) {
            if (int32_t* pFlags = LandMineDetectedFlags(p); pFlags && nOwner < kMaxPlayers)
                pFlags[nOwner] = 1;
            m_Mines.m_NewPingList.push_back(p->m_oi);
        }
    }
    return 0;
}

void CMineSweeper::Save(std::vector<uint8_t>& out) const
{
    CVehicle::Save(out);
    m_Mines.Save(out);
    PutU32(out, m_dwLastSweepTime);
}

bool CMineSweeper::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    CPingLists lists(&LandMineDetectedFlags);
    uint32_t dwLast = 0;
    if (!lists.Read(in, true) || !in.ReadU32(&dwLast))
        return false;
    if (bApply) {
        m_Mines.m_PingList = std::move(lists.m_PingList);
        m_Mines.m_NewPingList = std::move(lists.m_NewPingList);
        m_dwLastSweepTime = dwLast;
    }
    return true;
}

void CMineSweeper::ComputeChecksum()
{
    CVehicle::ComputeChecksum();
    Checksum = m_Mines.Checksum(Checksum);
    Checksum = UpdateChecksum(Checksum, &m_dwLastSweepTime, 4, 0);
}

void CMineSweeper::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    if (nLevel <= 1)
        return;
    TracePrint(nLevel, " m_dwLastSweepTime=%d m_nMineList=%d m_nNewMineList=%d", int(m_dwLastSweepTime),
               int(MineList().size()), int(NewMineList().size()));
    for (size_t i = 0; i < MineList().size(); ++i)
        TracePrint(nLevel, " m_pMineList[%d]=%d", int(i), MineList()[i]);
    for (size_t i = 0; i < NewMineList().size(); ++i)
        TracePrint(nLevel, " m_pNewMineList[%d]=%d", int(i), NewMineList()[i]);
}

CGameObject* ConstructMineSweeper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CMineSweeper(pMsg, pSpec);
}
