// The production planner of a computer player.
#include "ProductionPlanner.h"

#include "AIRecordIO.h"

#include <cstdio>

namespace {

// No saved game holds more order nodes than this; a count beyond it is a damaged record.
constexpr int kMaxPlannerOrders = 4096;

} // namespace

CProductionPlanner::CProductionPlanner(CPlayer* pPlayer) : m_pPlayer(pPlayer) {}

void CProductionPlanner::FreeOrders()
{
    ProductionOrderNode* pNode = m_pOrders;
    m_pOrders = nullptr;
    while (pNode) {
        ProductionOrderNode* pNext = pNode->next;
        delete pNode;
        pNode = pNext;
    }
}

bool CProductionPlanner::Load(CAIRecordReader& in)
{
    int32_t nReserved0 = 0, nReserved1 = 0;
    uint32_t dwHire = 0, dwRest = 0;
    if (!in.ReadI32(&nReserved0) || !in.ReadU32(&dwHire) || !in.ReadU32(&dwRest) || !in.ReadI32(&nReserved1))
        return false;

    // The order pairs end with a kind of -1. The record's end, a failed read or too many
    // pairs make the record damaged: nothing of it is kept.
    ProductionOrderNode* pFirst = nullptr;
    ProductionOrderNode* pLast = nullptr;
    auto drop = [&pFirst]() {
        while (pFirst) {
            ProductionOrderNode* pNext = pFirst->next;
            delete pFirst;
            pFirst = pNext;
        }
    };
    for (int nCount = 0;; ++nCount) {
        int32_t nKind = 0;
        if (!in.ReadI32(&nKind)) {
            drop();
            return false;
        }
        if (nKind == -1) break;
        int32_t nValue = 0;
        if (nCount >= kMaxPlannerOrders) {
            drop();
            return in.Fail("production planner record holds too many orders");
        }
        if (!in.ReadI32(&nValue)) {
            drop();
            return false;
        }
        ProductionOrderNode* pNode = new ProductionOrderNode;
        pNode->kind = nKind;
        pNode->value = nValue;
        if (pLast) pLast->next = pNode;
        else pFirst = pNode;
        pLast = pNode;
    }
    uint8_t abBlock10[20][10];
    uint8_t abBlock20[16][20];
    if (!in.ReadBytes(abBlock10, sizeof(abBlock10)) || !in.ReadBytes(abBlock20, sizeof(abBlock20))) {
        drop();
        return false;
    }

    m_nReserved0 = nReserved0;
    m_dwLastHireTime = dwHire;
    m_dwLastRestTime = dwRest;
    m_nReserved1 = nReserved1;
    // The loaded orders go after any the planner already holds.
    if (pFirst) {
        ProductionOrderNode** ppTail = &m_pOrders;
        for (int nGuard = 0; *ppTail && nGuard <= kMaxPlannerOrders * 2; ++nGuard) ppTail = &(*ppTail)->next;
        *ppTail = pFirst;
    }
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 10; ++j) m_abBlock10[i][j] = abBlock10[i][j];
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 20; ++j) m_abBlock20[i][j] = abBlock20[i][j];
    return true;
}

void CProductionPlanner::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nReserved0);
    out.WriteU32(m_dwLastHireTime);
    out.WriteU32(m_dwLastRestTime);
    out.WriteI32(m_nReserved1);
    int nCount = 0;
    for (const ProductionOrderNode* pNode = m_pOrders; pNode && nCount < kMaxPlannerOrders; pNode = pNode->next) {
        // A kind of -1 would end the chain early when read back; no order carries it.
        if (pNode->kind == -1) continue;
        out.WriteI32(pNode->kind);
        out.WriteI32(pNode->value);
        ++nCount;
    }
    out.WriteI32(-1);
    out.WriteBytes(m_abBlock10, sizeof(m_abBlock10));
    out.WriteBytes(m_abBlock20, sizeof(m_abBlock20));
}
