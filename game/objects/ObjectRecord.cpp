// The saved records of game objects: the node record, the 80 base bytes and the children's
// records; the tunnel-reference records; the stand-alone persistent record. Every record
// is read twice over the same code: first only checked, then, when it is sound, applied,
// so a damaged record changes nothing.
#include "objects/ObjectRecord.h"

#include "3derr.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "ai/AITask.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "landscape/Landscape.h"
#include "units/Tunnel.h"

#include <cstring>

namespace {

uint16_t GetU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// The base part of the object record: the 80 bytes of the base class, then the times of the
// last update and of the last look around (4 each), the local matrix's twelve rotation and
// position cells (48) and the object grid cell the object is filed in (4).
constexpr size_t kBaseRecordBytes = CGameObject::BASE_RECORD_BYTES + 8 + 48 + 4;

bool IsIdOrNone(uint16_t oi)
{
    return oi == kNoObject || oi < kMaxObjects;
}

}  // namespace

// ---- The reader -----------------------------------------------------------------------------

bool CRecordReader::Skip(size_t n)
{
    if (n > Left())
        return false;
    m_nOffset += n;
    return true;
}

bool CRecordReader::ReadU32(uint32_t* pOut)
{
    if (Left() < 4)
        return false;
    *pOut = GetU32(Here());
    m_nOffset += 4;
    return true;
}

bool CRecordReader::ReadI32(int32_t* pOut)
{
    uint32_t v;
    if (!ReadU32(&v))
        return false;
    *pOut = int32_t(v);
    return true;
}

bool CRecordReader::ReadU16(uint16_t* pOut)
{
    if (Left() < 2)
        return false;
    *pOut = GetU16(Here());
    m_nOffset += 2;
    return true;
}

bool CRecordReader::ReadF32(float* pOut)
{
    if (Left() < 4 || !GetFiniteF32(Here(), pOut))
        return false;
    m_nOffset += 4;
    return true;
}

bool CRecordReader::ReadCount(int32_t nMax, size_t nEntryBytes, int32_t* pOut)
{
    if (!ReadI32(pOut))
        return false;
    return *pOut >= 0 && *pOut <= nMax && size_t(*pOut) * nEntryBytes <= Left();
}

size_t MeasureNodeRecord(const CRecordReader& in)
{
    if (in.Left() < NODE_RECORD_BYTES)
        return 0;
    // The local position and angles.
    if (!AreFiniteF32(in.Here() + 4, 6))
        return 0;
    if (GetU32(in.Here() + 36) == 0)
        return NODE_RECORD_BYTES;
    CModelAnimController probe;
    if (!probe.Load(in.Here() + NODE_RECORD_BYTES, uint32_t(in.Left() - NODE_RECORD_BYTES), 0))
        return 0;
    return NODE_RECORD_BYTES + CModelAnimController::MODEL_RECORD_BYTES;
}

// ---- The persistent value -------------------------------------------------------------------

void CPersistent::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, m_dwPersistValue);
    PutU16(out, m_wPersistAux);
    PutU16(out, m_wPersistValue);
}

bool CPersistent::Load(const uint8_t* pData, int nLength)
{
    if (nLength <= 0)
        return true;
    if (uint32_t(nLength) < RECORD_BYTES || !pData)
        return false;
    m_dwPersistValue = GetU32(pData);
    m_wPersistAux = GetU16(pData + 4);
    m_wPersistValue = GetU16(pData + 6);
    return true;
}

// ---- The object record ----------------------------------------------------------------------

void CGameObject::Save(std::vector<uint8_t>& out) const
{
    C3DObject::Save(out);
    PutU32(out, m_dwMaxHitPoints);
    PutU32(out, m_dwCurrentHitPoints);
    PutU32(out, m_dwTimeOfDeath);
    PutU32(out, m_dwPersistValue);
    PutU16(out, m_wPersistAux);
    PutU16(out, m_wPersistValue);
    PutF32(out, vWorldPos.x);
    PutF32(out, vWorldPos.y);
    PutF32(out, vWorldPos.z);
    PutF32(out, eWorldRot.x);
    PutF32(out, eWorldRot.y);
    PutF32(out, eWorldRot.z);
    PutU32(out, uint32_t(eWorldRot.m_nOrder));
    PutU32(out, State);
    PutU16(out, m_oiParent);
    PutU16(out, m_oiContainedBy);
    PutU32(out, m_dwSeenBy);
    PutU32(out, m_dwSeenTime);
    PutU32(out, m_dwCurrentHitPoints);
    PutU32(out, uint32_t(m_bGivenUnit));
    PutU32(out, uint32_t(m_nOriginalOwner));
    PutU32(out, uint32_t(m_nNextAiToStep));
    // Past the 80 bytes the record has always had, so that a loaded match runs on as it
    // would have: the times of the object's last update (0: never updated) and of its last
    // look around, which its checksum covers and the slices' stepping reads, and the local
    // matrix as the object's turns and moves have built it. The slices round the position
    // and angles but not the matrix, and the world angles are taken from the matrix, so a
    // matrix rebuilt from the rounded angles would move them. Last the grid cell the object
    // is filed in: an object moved without the grid knowing (a unit set down at a door)
    // stays filed where it was, and the obstacle passes read the cells.
    PutU32(out, Time_Last_AI);
    PutU32(out, m_dwLastSeen);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            PutF32(out, mLocal.m(r, c));
    PutU32(out, uint32_t(nFieldOn));
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild))
        pChild->Save(out);
}

bool CGameObject::Load(const uint8_t* pData, int nLength)
{
    if (nLength <= 0 || !pData)
        return false;
    CRecordReader in(pData, size_t(nLength));
    return LoadRecord(in, nLength);
}

bool CGameObject::LoadRecord(CRecordReader& in, int nLength)
{
    CRecordReader check = in;
    if (!ReadRecord(check, nLength, false)) {
        EngineTrace("Object %d: its record is damaged (%zu bytes) and was not read", int(m_oi), in.Left());
        return false;
    }
    ReadRecord(in, nLength, true);
    return true;
}

bool CGameObject::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    const size_t nNode = MeasureNodeRecord(in);
    if (nNode == 0)
        return false;
    if (bApply) {
        C3DObject::Load(in.Here(), uint32_t(nNode), g_dwGameTime);
    }
    in.Skip(nNode);

    if (nLength > 0) {
        if (in.Left() < kBaseRecordBytes)
            return false;
        const uint8_t* p = in.Here();
        const uint16_t oiParent = GetU16(p + 52);
        const uint16_t oiContainedBy = GetU16(p + 54);
        const int32_t nStepGroup = int32_t(GetU32(p + 76));
        // Both hit-point copies are written from one member: a record where they differ is damaged.
        if (!IsIdOrNone(oiParent) || !IsIdOrNone(oiContainedBy) || nStepGroup < 0 || nStepGroup > 2 ||
            GetU32(p + 4) != GetU32(p + 64))
            return false;
        // The world position and angles and the local matrix.
        if (!AreFiniteF32(p + 20, 6) || !AreFiniteF32(p + 88, 12))
            return false;
        if (bApply) {
            m_dwMaxHitPoints = GetU32(p);
            m_dwCurrentHitPoints = GetU32(p + 4);
            m_dwTimeOfDeath = GetU32(p + 8);
            m_dwPersistValue = GetU32(p + 12);
            m_wPersistAux = GetU16(p + 16);
            m_wPersistValue = GetU16(p + 18);
            vWorldPos = Vec3(GetF32(p + 20), GetF32(p + 24), GetF32(p + 28));
            eWorldRot.x = GetF32(p + 32);
            eWorldRot.y = GetF32(p + 36);
            eWorldRot.z = GetF32(p + 40);
            eWorldRot.m_nOrder = int32_t(GetU32(p + 44));
            State = GetU32(p + 48);
            m_oiParent = oiParent;
            m_oiContainedBy = oiContainedBy;
            m_dwSeenBy = GetU32(p + 56);
            m_dwSeenTime = GetU32(p + 60);
            m_bGivenUnit = int32_t(GetU32(p + 68));
            m_nOriginalOwner = int32_t(GetU32(p + 72));
            m_nNextAiToStep = nStepGroup;
            Time_Last_AI = GetU32(p + 80);
            m_dwLastSeen = GetU32(p + 84);
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 3; ++c)
                    mLocal.m(r, c) = GetF32(p + 88 + 4 * (r * 3 + c));
            const int32_t nCell = int32_t(GetU32(p + 136));
            if (nCell != nFieldOn) {
                if (nCell < 0) {
                    RemoveFromGrid(this);
                    nFieldOn = nCell;
                } else {
                    FileInGridCell(this, nCell);
                }
            }
        }
        in.Skip(kBaseRecordBytes);
    }

    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        if (++nSteps > kLoopSentryLimit)
            return false;
        if (!pChild->ReadRecord(in, nLength, bApply))
            return false;
        if (bApply)
            pChild->m_wSquare = m_wSquare;
    }
    return true;
}

// ---- The rest of the state ------------------------------------------------------------------
//
// The base part: the table index of the computer player's task the object belongs to (-1
// none), the game time its model animation was last moved on at (0 without one; an animation
// ends a dying soldier, so it runs on the game clock), the impact that burns it (its amount
// and its strength), when the local player's side last saw it (which keeps it shown) and the
// landscape tile the object hangs from (-1: none, or no tile). An object is hung from the tile
// under it when it is made and moves to another tile only when one is under it: a unit that
// has driven off the tiles' edge stays on the last one, where a load would find no tile; and
// only an object on the scene looks around. Then each child's rest.

namespace {

int32_t TileIndexOf(const C3DObject* pNode)
{
    if (!IsLandscapeTile(pNode))
        return -1;
    for (size_t i = 0; i < g_LandscapeTiles.size(); ++i)
        if (g_LandscapeTiles[i] == pNode)
            return int32_t(i);
    return -1;
}

}  // namespace

void CGameObject::SaveRest(std::vector<uint8_t>& out) const
{
    PutU32(out, uint32_t(m_nAITask));
    PutU32(out, pModelAnim ? pModelAnim->m_dwLastUpdate : 0u);
    PutF32(out, fImpact);
    PutU32(out, uint32_t(nImpact));
    PutU32(out, m_dwLocalSeenTime);
    PutI32(out, TileIndexOf(pParent));
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild))
        pChild->SaveRest(out);
}

bool CGameObject::LoadRest(CRecordReader& in)
{
    CRecordReader check = in;
    if (!ReadRest(check, false)) {
        EngineTrace("Object %d: the rest of its state is damaged (%zu bytes) and was not read", int(m_oi), in.Left());
        return false;
    }
    ReadRest(in, true);
    return true;
}

bool CGameObject::ReadRest(CRecordReader& in, bool bApply)
{
    int32_t nTask = 0, nImpactValue = 0, nTile = -1;
    uint32_t dwAnim = 0, dwSeen = 0;
    float fImpactAmount = 0.0f;
    if (!in.ReadI32(&nTask) || !in.ReadU32(&dwAnim) || !in.ReadF32(&fImpactAmount) || !in.ReadI32(&nImpactValue) ||
        !in.ReadU32(&dwSeen) || !in.ReadI32(&nTile))
        return false;
    if (nTask < -1 || nTask >= kAIMaxTasksPerPlayer || fImpactAmount < 0.0f || fImpactAmount > 1.0f || nTile < -1 ||
        nTile >= int32_t(g_LandscapeTiles.size()))
        return false;
    if (bApply) {
        m_nAITask = nTask;
        if (pModelAnim)
            pModelAnim->m_dwLastUpdate = dwAnim;
        fImpact = fImpactAmount;
        nImpact = nImpactValue;
        m_dwLocalSeenTime = dwSeen;
        // Only an object the load hung from a tile (or from none) moves to its saved tile.
        if (nTile >= 0 && pParent != g_LandscapeTiles[size_t(nTile)] && (!pParent || IsLandscapeTile(pParent))) {
            if (pParent)
                pParent->Detach(this, 0);
            g_LandscapeTiles[size_t(nTile)]->Attach(this, 0);
        }
    }
    int nSteps = 0;
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild)) {
        if (++nSteps > kLoopSentryLimit)
            return false;
        if (!pChild->ReadRest(in, bApply))
            return false;
    }
    return true;
}

// ---- Tunnel references ----------------------------------------------------------------------

void CGameObject::WriteTunnelItemRef(std::vector<uint8_t>& out) const
{
    PutU32(out, m_ptItem ? 1u : 0u);
    if (m_ptItem)
        PutU32(out, TunnelItemId(m_ptItem));
    for (CGameObject* pChild = GetFirstGameObjectChild(); pChild; pChild = NextGameObjectSibling(pChild))
        pChild->WriteTunnelItemRef(out);
}

namespace {

// One pass over the tunnel-reference records of an object and its children.
bool ReadTunnelRefs(CGameObject* pObject, CRecordReader& in, int nLength, bool bApply)
{
    if (nLength > 0) {
        uint32_t dwFlag = 0;
        if (!in.ReadU32(&dwFlag) || dwFlag > 1)
            return false;
        if (dwFlag == 1) {
            uint32_t dwId = 0;
            if (!in.ReadU32(&dwId))
                return false;
            if (bApply)
                pObject->m_ptItem = FindTunnelItem(dwId);
        }
    }
    int nSteps = 0;
    for (CGameObject* pChild = pObject->GetFirstGameObjectChild(); pChild;
         pChild = CGameObject::NextGameObjectSibling(pChild)) {
        if (++nSteps > kLoopSentryLimit)
            return false;
        if (!ReadTunnelRefs(pChild, in, nLength, bApply))
            return false;
    }
    return true;
}

}  // namespace

bool CGameObject::ReadTunnelItemRef(CRecordReader& in, int nLength)
{
    CRecordReader check = in;
    if (!ReadTunnelRefs(this, check, nLength, false)) {
        EngineTrace("Object %d: its tunnel reference is damaged and was not read", int(m_oi));
        return false;
    }
    ReadTunnelRefs(this, in, nLength, true);
    return true;
}
