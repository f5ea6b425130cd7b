// The tunnel object registry: ids, the per-slice pass, scheduled deaths and the registry
// and links blocks of a saved game. Every block is read twice over the same code: first
// only checked, then, when it is sound, applied, so a damaged block changes nothing.
#include "units/TunnelRegistry.h"

#include "3derr.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"
#include "units/Burrower.h"
#include "units/Tunnel.h"

#include "RecordBytes.h"

#include <algorithm>
#include <cstring>
#include <memory>

CTunnelObjectList g_TunnelObjects;

void TunnelPutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void TunnelPutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void TunnelPutF32(std::vector<uint8_t>& out, float f) { PutF32(out, f); }

// ---- The base object ----------------------------------------------------------------------------

void CTunnelObject::Step()
{
    if (m_nState == TUNNEL_OBJECT_ALIVE) {
        if (m_bTriggered == 1) {
            m_nState = TUNNEL_OBJECT_DYING;
        } else if (m_wTriggerSlice != 0 && m_wTriggerSlice == uint16_t(g_nAISlice)) {
            // The trigger keeps only the low 16 bits of its slice: compare those, so that a
            // collapse scheduled past slice 65535 still comes.
            m_bTriggered = 1;
        }
    } else if (m_nState == TUNNEL_OBJECT_DYING) {
        if (m_nCountdown <= 1) m_nState = TUNNEL_OBJECT_DEAD;
        else --m_nCountdown;
    }
}

void CTunnelObject::Schedule(int32_t nTriggerSlice, int32_t nCountdown)
{
    m_wTriggerSlice = uint16_t(nTriggerSlice);
    // Slice 0 (and every 65536th) would read as "no trigger": it fires one slice later.
    if (m_wTriggerSlice == 0) m_wTriggerSlice = 1;
    m_nInitialCountdown = nCountdown;
    m_nCountdown = nCountdown;
}

void CTunnelObject::Save(std::vector<uint8_t>& out) const
{
    TunnelPutU32(out, uint32_t(m_nKind));
    TunnelPutU32(out, uint32_t(m_nState));
    TunnelPutU32(out, uint32_t(m_nId));
    TunnelPutU16(out, m_wTriggerSlice);
    TunnelPutU32(out, uint32_t(m_bTriggered));
    TunnelPutU32(out, uint32_t(m_nInitialCountdown));
    TunnelPutU32(out, uint32_t(m_nCountdown));
}

bool CTunnelObject::Load(CRecordReader& in, int /*nVersion*/, bool bApply)
{
    int32_t nKind, nState, nId, bTriggered, nInitial, nCountdown;
    uint16_t wTrigger;
    if (!in.ReadI32(&nKind) || !in.ReadI32(&nState) || !in.ReadI32(&nId) || !in.ReadU16(&wTrigger) ||
        !in.ReadI32(&bTriggered) || !in.ReadI32(&nInitial) || !in.ReadI32(&nCountdown))
        return false;
    // The kind must be the one the block announced; a countdown below 1 would never end.
    if (nKind != m_nKind || nState < TUNNEL_OBJECT_ALIVE || nState > TUNNEL_OBJECT_DEAD || nId <= 0 ||
        (bTriggered != 0 && bTriggered != 1) || nInitial < 1 || nCountdown < 1)
        return false;
    if (bApply) {
        m_nState = nState;
        m_nId = nId;
        m_wTriggerSlice = wTrigger;
        m_bTriggered = bTriggered;
        m_nInitialCountdown = nInitial;
        m_nCountdown = nCountdown;
    }
    return true;
}

void CTunnelObject::SaveLinks(std::vector<uint8_t>& /*out*/) const {}

bool CTunnelObject::LoadLinks(CRecordReader& /*in*/, int /*nVersion*/, bool /*bApply*/) { return true; }

// ---- The list --------------------------------------------------------------------------------

CTunnelObjectList::~CTunnelObjectList() { Reset(); }

void CTunnelObjectList::Add(CTunnelObject* pObject)
{
    if (!pObject || pObject->m_bRegistered) return;
    ++m_nCount;
    pObject->m_nId = ++m_nLastId;
    pObject->m_pNextObject = nullptr;
    pObject->m_pPrevObject = m_pLast;
    if (m_pLast) m_pLast->m_pNextObject = pObject;
    else m_pFirst = pObject;
    m_pLast = pObject;
    pObject->m_bRegistered = true;
}

void CTunnelObjectList::Remove(CTunnelObject* pObject)
{
    if (!pObject || !pObject->m_bRegistered) return;
    if (pObject->m_pPrevObject) pObject->m_pPrevObject->m_pNextObject = pObject->m_pNextObject;
    else m_pFirst = pObject->m_pNextObject;
    if (pObject->m_pNextObject) pObject->m_pNextObject->m_pPrevObject = pObject->m_pPrevObject;
    else m_pLast = pObject->m_pPrevObject;
    pObject->m_pNextObject = nullptr;
    pObject->m_pPrevObject = nullptr;
    pObject->m_bRegistered = false;
    --m_nCount;
}

CTunnelObject* CTunnelObjectList::Find(int32_t nId) const
{
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject)
        if (p->m_nId == nId) return p;
    return nullptr;
}

void CTunnelObjectList::StepAll()
{
    CTunnelObject* p = m_pFirst;
    while (p) {
        if (p->m_nState != TUNNEL_OBJECT_ALIVE && p->m_nCountdown <= 1) {
            CTunnelObject* pNext = p->m_pNextObject;
            delete p;
            p = pNext;
            continue;
        }
        p->Step();
        // The step may have deleted others (never itself): go on with its next now.
        p = p->m_pNextObject;
    }
}

void CTunnelObjectList::Reset()
{
    // Items first: their destructors dispose of hidden units and leave lists that the
    // tunnels and sections still hold.
    for (int nPass = 0; nPass < 2; ++nPass) {
        for (CTunnelObject* p = m_pFirst; p;) {
            CTunnelObject* pNext = p->m_pNextObject;
            const bool bItem = p->m_nKind == TUNNEL_KIND_ITEM || p->m_nKind == TUNNEL_KIND_BURROWER_ITEM;
            if (bItem == (nPass == 0)) delete p;
            p = pNext;
        }
    }
    m_nLastId = 0;
    m_nCount = 0;
    m_pFirst = nullptr;
    m_pLast = nullptr;
}

void CTunnelObjectList::Save(std::vector<uint8_t>& out) const
{
    TunnelPutU32(out, uint32_t(m_nLastId));
    TunnelPutU32(out, uint32_t(m_nCount));
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) {
        TunnelPutU32(out, uint32_t(p->m_nKind));
        p->Save(out);
    }
}

namespace {

// A default-constructed object of the kind for the reader; null for an unknown kind.
std::unique_ptr<CTunnelObject> MakeOfKind(int32_t nKind)
{
    switch (nKind) {
    case TUNNEL_KIND_SECTION: return std::make_unique<CTunnelSection>();
    case TUNNEL_KIND_TUNNEL: return std::make_unique<CTunnel>();
    case TUNNEL_KIND_ITEM: return std::make_unique<CTunnel_Item>();
    case TUNNEL_KIND_BURROWER_ITEM: return std::make_unique<CBurrower_Item>();
    default: return nullptr;
    }
}

// Reads a registry block into objects that are not yet registered. False, with a trace,
// when the block is damaged.
bool ReadRegistryBlock(CRecordReader& in, int nVersion, int32_t* pnLastId, int32_t* pnCount,
                       std::vector<std::unique_ptr<CTunnelObject>>* pObjects)
{
    int32_t nLastId, nCount = 0;
    if (!in.ReadI32(&nLastId)) return false;
    // Each object takes at least its kind and its header.
    if (!in.ReadCount(kMaxTunnelObjects, 4 + kTunnelObjectHeaderBytes, &nCount)) {
        EngineTrace("Tunnel registry: the count %d does not fit the block", int(nCount));
        return false;
    }
    pObjects->reserve(size_t(nCount));
    for (int32_t i = 0; i < nCount; ++i) {
        int32_t nKind;
        if (!in.ReadI32(&nKind)) return false;
        std::unique_ptr<CTunnelObject> p = MakeOfKind(nKind);
        if (!p) {
            EngineTrace("Tunnel registry: object %d has the unknown kind %d; the block was not read", int(i),
                        int(nKind));
            return false;
        }
        if (!p->Load(in, nVersion, true)) {
            EngineTrace("Tunnel registry: the record of object %d (kind %d) is damaged", int(i), int(nKind));
            return false;
        }
        pObjects->push_back(std::move(p));
    }
    // Ids must be distinct and not above the last id given.
    std::vector<int32_t> anIds;
    for (const auto& p : *pObjects) anIds.push_back(p->m_nId);
    std::sort(anIds.begin(), anIds.end());
    if (std::adjacent_find(anIds.begin(), anIds.end()) != anIds.end() || (!anIds.empty() && anIds.back() > nLastId)) {
        EngineTrace("Tunnel registry: the block names an id twice or above its last id; it was not read");
        return false;
    }
    *pnLastId = nLastId;
    *pnCount = nCount;
    return true;
}

}  // namespace

bool CTunnelObjectList::Load(CRecordReader& in, int nVersion)
{
    CRecordReader work = in;
    int32_t nLastId = 0, nCount = 0;
    // The reader's default-constructed items reset the serial counter: a refused block
    // must leave it as it was.
    const int32_t nSerialBefore = g_nTunnelItemSerial;
    std::vector<std::unique_ptr<CTunnelObject>> objects;
    if (!ReadRegistryBlock(work, nVersion, &nLastId, &nCount, &objects)) {
        objects.clear();
        g_nTunnelItemSerial = nSerialBefore;
        return false;
    }
    in = work;

    // The block replaces the network of the world.
    Reset();
    int32_t nSerial = g_nTunnelItemSerial;
    for (auto& p : objects) {
        const int32_t nId = p->m_nId;
        CTunnelObject* pObject = p.release();
        Add(pObject);
        pObject->m_nId = nId;
        if (pObject->m_nKind == TUNNEL_KIND_ITEM || pObject->m_nKind == TUNNEL_KIND_BURROWER_ITEM)
            nSerial = static_cast<CTunnel_Item*>(pObject)->m_nSerialCounterRead;
    }
    m_nLastId = nLastId;
    m_nCount = nCount;
    // Each item record carries the counter as it was when it was written.
    g_nTunnelItemSerial = nSerial;
    // A section's item list names items that may come after it in the block.
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject)
        if (p->m_nKind == TUNNEL_KIND_SECTION) static_cast<CTunnelSection*>(p)->ResolveItems();
    return true;
}

void CTunnelObjectList::SaveLinksAll(std::vector<uint8_t>& out) const
{
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) p->SaveLinks(out);
}

bool CTunnelObjectList::LoadLinksAll(CRecordReader& in, int nVersion)
{
    CRecordReader check = in;
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) {
        if (!p->LoadLinks(check, nVersion, false)) {
            EngineTrace("Tunnel links: the links of object %d are damaged; the block was not read", int(p->m_nId));
            return false;
        }
    }
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) p->LoadLinks(in, nVersion, true);
    // Targets and attacker lists must agree: drop whichever half a damaged block left alone.
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) {
        if (p->m_nKind != TUNNEL_KIND_ITEM && p->m_nKind != TUNNEL_KIND_BURROWER_ITEM) continue;
        auto* pItem = static_cast<CTunnel_Item*>(p);
        for (CTunnel_Item* a = pItem->m_Attackers.m_pFirst; a;) {
            CTunnel_Item* pNext = CAttackerList::Next(a);
            if (a->m_pTarget != pItem) pItem->m_Attackers.Remove(a);
            a = pNext;
        }
    }
    for (CTunnelObject* p = m_pFirst; p; p = p->m_pNextObject) {
        if (p->m_nKind != TUNNEL_KIND_ITEM && p->m_nKind != TUNNEL_KIND_BURROWER_ITEM) continue;
        auto* pItem = static_cast<CTunnel_Item*>(p);
        if (pItem->m_pTarget && !pItem->m_pTarget->m_Attackers.Contains(pItem)) pItem->m_pTarget = nullptr;
    }
    return true;
}

// ---- Record helpers ---------------------------------------------------------------------------

void TunnelPutVec(std::vector<uint8_t>& out, const float* pXYZ)
{
    for (int i = 0; i < 3; ++i) TunnelPutF32(out, pXYZ[i]);
}

bool TunnelReadVec(CRecordReader& in, float* pXYZ)
{
    float a[3];
    if (!in.ReadF32(&a[0]) || !in.ReadF32(&a[1]) || !in.ReadF32(&a[2])) return false;
    std::copy(a, a + 3, pXYZ);
    return true;
}

void TunnelPutRef(std::vector<uint8_t>& out, const CTunnelObject* pObject)
{
    TunnelPutU32(out, pObject ? 1u : 0u);
    if (pObject) TunnelPutU32(out, uint32_t(pObject->m_nId));
}

void TunnelPutObjectRef(std::vector<uint8_t>& out, bool bSet, uint16_t oi)
{
    TunnelPutU32(out, bSet ? 1u : 0u);
    if (bSet) TunnelPutU16(out, oi);
}

bool TunnelReadRef(CRecordReader& in, int32_t* pnId)
{
    uint32_t dwFlag;
    if (!in.ReadU32(&dwFlag) || dwFlag > 1) return false;
    *pnId = 0;
    return dwFlag == 0 || in.ReadI32(pnId);
}

bool TunnelReadObjectRef(CRecordReader& in, uint16_t* pOi)
{
    uint32_t dwFlag;
    if (!in.ReadU32(&dwFlag) || dwFlag > 1) return false;
    *pOi = 0xFFFF;
    return dwFlag == 0 || in.ReadU16(pOi);
}

CTunnelObject* FindTunnelObjectOfKinds(int32_t nId, uint32_t dwKinds)
{
    if (nId <= 0) return nullptr;
    CTunnelObject* p = g_TunnelObjects.Find(nId);
    return p && p->m_nKind >= 0 && p->m_nKind < 32 && (dwKinds & (1u << p->m_nKind)) ? p : nullptr;
}
