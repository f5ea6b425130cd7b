// Tunnel sections: the straight pieces of a tunnel, their items, what the maps show of
// them, and their collapse.
#include "units/Tunnel.h"

#include "effects/EffectEmitter.h"
#include "effects/EffectSeams.h"
#include "landscape/GroundHeight.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"

CTunnelSection::CTunnelSection() { m_nKind = TUNNEL_KIND_SECTION; }

CTunnelSection::CTunnelSection(const Vec3& vEndA, const Vec3& vEndB)
{
    g_TunnelObjects.Add(this);
    m_nKind = TUNNEL_KIND_SECTION;
    m_vEndA = vEndA;
    m_vEndB = vEndB;
    m_fLength = TunnelGroundDistance(vEndA, vEndB);
}

CTunnelSection::~CTunnelSection()
{
    g_TunnelObjects.Remove(this);
    // Nothing may keep pointing here: the items leave, the chain lets the section go.
    while (CTunnel_Item* p = m_Items.m_pFirst) p->LeaveSection();
    if (m_ChainLink.pList) static_cast<CSectionChain*>(const_cast<void*>(m_ChainLink.pList))->Remove(this);
}

bool CTunnelSection::IsKnownTo(int nPlayer) const
{
    return nPlayer >= 0 && nPlayer < 32 && (m_dwKnownTo & (1u << nPlayer)) != 0;
}

void CTunnelSection::SetKnownTo(int nPlayer)
{
    if (nPlayer >= 0 && nPlayer < 32) m_dwKnownTo |= 1u << nPlayer;
}

void CTunnelSection::Step()
{
    CTunnelObject::Step();
    if (m_nState != TUNNEL_OBJECT_DYING) return;
    if (m_nCountdown == 2) {
        for (CTunnelSection* pNeighbour : {Next(), Previous()}) {
            if (pNeighbour && !pNeighbour->HasTrigger())
                pNeighbour->Schedule(g_nAISlice + 1, kTunnelCollapseCountdown);
        }
    }
    // Dust at a point that runs along the section as it counts down.
    const CTunnelSection* pPrev = Previous();
    const float d = float(m_nCountdown) / float(m_nInitialCountdown) * m_fLength;
    Vec3 vAt;
    if (!pPrev || pPrev->IsDying()) {
        vAt = m_vEndB;
        PointAlong(&vAt, m_vEndB, m_vEndA, d);
    } else {
        vAt = m_vEndA;
        PointAlong(&vAt, m_vEndA, m_vEndB, d);
    }
    static EffectSpawnInfo s_Dust = {};
    // A smoke cloud rising 20 above the ground, growing, frames 0 to 12 at 5 a second.
    s_Dust.m_dwFlags = 4111;
    s_Dust.m_nKind = 0;
    s_Dust.m_vPos = vAt;
    s_Dust.m_vEndPos = Vec3(vAt.x, GetLandscapeHeight(vAt.x, vAt.z) + 20.0f, vAt.z);
    s_Dust.m_fWidth = s_Dust.m_fHeight = 10.0f;
    s_Dust.m_fEndWidth = s_Dust.m_fEndHeight = 30.0f;
    s_Dust.m_nFirstFrame = 0;
    s_Dust.m_nLastFrame = 12;
    s_Dust.m_nFrameRate = 5;
    SpawnEffect(&s_Dust);
}

void CTunnelSection::Save(std::vector<uint8_t>& out) const
{
    CTunnelObject::Save(out);
    TunnelPutVec(out, &m_vEndA.x);
    TunnelPutVec(out, &m_vEndB.x);
    TunnelPutF32(out, m_fLength);
    TunnelPutF32(out, m_fDistFromOrigin);
    TunnelPutU32(out, uint32_t(m_nDisplayLevel));
    TunnelPutU32(out, uint32_t(m_anReserved[0]));
    TunnelPutU32(out, uint32_t(m_anReserved[1]));
    TunnelPutU32(out, m_dwKnownTo);
    TunnelPutU32(out, uint32_t(m_Items.m_nCount));
    for (CTunnel_Item* p = m_Items.m_pFirst; p; p = CSectionItemList::Next(p)) TunnelPutU32(out, uint32_t(p->m_nId));
}

bool CTunnelSection::Load(CRecordReader& in, int nVersion, bool bApply)
{
    if (!CTunnelObject::Load(in, nVersion, bApply)) return false;
    Vec3 a, b;
    float fLength, fDist;
    int32_t nLevel, nR0, nR1, nCount;
    uint32_t dwKnown;
    if (!TunnelReadVec(in, &a.x) || !TunnelReadVec(in, &b.x) || !in.ReadF32(&fLength) || !in.ReadF32(&fDist) ||
        !in.ReadI32(&nLevel) || !in.ReadI32(&nR0) || !in.ReadI32(&nR1) || !in.ReadU32(&dwKnown) ||
        !in.ReadCount(kMaxTunnelObjects, 4, &nCount))
        return false;
    std::vector<int32_t> anIds(size_t(nCount), 0);
    for (int32_t& n : anIds)
        if (!in.ReadI32(&n)) return false;
    if (bApply) {
        m_vEndA = a;
        m_vEndB = b;
        m_fLength = fLength;
        m_fDistFromOrigin = fDist;
        m_nDisplayLevel = nLevel;
        m_anReserved[0] = nR0;
        m_anReserved[1] = nR1;
        m_dwKnownTo = dwKnown;
        m_anPendingItems = std::move(anIds);
    }
    return true;
}

void CTunnelSection::ResolveItems()
{
    for (int32_t nId : m_anPendingItems) {
        auto* pItem = static_cast<CTunnel_Item*>(
            FindTunnelObjectOfKinds(nId, 1u << TUNNEL_KIND_ITEM | 1u << TUNNEL_KIND_BURROWER_ITEM));
        // An id that names no item, or an item already in a section, is left out.
        if (pItem && !pItem->m_pSection) pItem->EnterSection(this);
    }
    m_anPendingItems.clear();
}

void CTunnelSection::SaveLinks(std::vector<uint8_t>& out) const
{
    TunnelPutRef(out, Next());
    TunnelPutRef(out, Previous());
}

bool CTunnelSection::LoadLinks(CRecordReader& in, int /*nVersion*/, bool /*bApply*/)
{
    // The chain order is the tunnel's: its links record rebuilds it, so the neighbours
    // here are only checked.
    int32_t nNext, nPrev;
    return TunnelReadRef(in, &nNext) && TunnelReadRef(in, &nPrev);
}
