// What the army tests share: computer players made for a test world (their records hung in the
// player records, their enemy records named), the orders of the tasks caught instead of run
// (command 125 runs, as its flag is what the next update reads), and tasks registered in the
// task table by hand.
#pragma once

#include "ai/AITask.h"
#include "ai/CompPlayer.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

// The computer player under test, its enemy, and an armed, moving ground vehicle's kind.
inline constexpr int kMe = 1;
inline constexpr int kFoe = 2;
inline constexpr uint32_t kTank = 0xA01;

// Overwrites four bytes of a saved record, little-endian.
inline void PutBytesI32(std::vector<uint8_t>& bytes, size_t nOffset, int32_t nValue)
{
    for (int i = 0; i < 4; ++i) bytes[nOffset + size_t(i)] = uint8_t(uint32_t(nValue) >> (8 * i));
}

struct ArmyOrder {
    int32_t nType = 0;
    uint16_t oiUnit = 0xFFFF;     // commands 15 and 23: the one unit ordered
    uint16_t oiTarget = 0xFFFF;   // command 23
    Vec3 vTo;                     // command 15
    std::vector<uint8_t> bytes;
};

// Catches the tasks' orders while it lives.
class ArmyOrderLog {
public:
    ArmyOrderLog()
    {
        s_orders.clear();
        SetAIOrderSink(&m_Sink);
    }
    ~ArmyOrderLog()
    {
        SetAIOrderSink(nullptr);
        s_orders.clear();
    }
    ArmyOrderLog(const ArmyOrderLog&) = delete;
    ArmyOrderLog& operator=(const ArmyOrderLog&) = delete;

    const std::vector<ArmyOrder>& Orders() const { return s_orders; }
    void Clear() { s_orders.clear(); }
    int Count(int32_t nType) const
    {
        int n = 0;
        for (const ArmyOrder& o : s_orders) n += o.nType == nType;
        return n;
    }
    const ArmyOrder* Find(int32_t nType, uint16_t oiUnit) const
    {
        for (const ArmyOrder& o : s_orders)
            if (o.nType == nType && o.oiUnit == oiUnit) return &o;
        return nullptr;
    }

private:
    static bool Sink(const CGameMessage* pMessage)
    {
        ArmyOrder o;
        o.nType = pMessage->nType;
        const auto* p = reinterpret_cast<const uint8_t*>(pMessage);
        o.bytes.assign(p, p + pMessage->nSize);
        if (o.nType == CMD_MOVE_TO && pMessage->nSize == 32) {
            o.vTo = Vec3(ReadMessageF32(pMessage, 12), ReadMessageF32(pMessage, 16), ReadMessageF32(pMessage, 20));
            o.oiUnit = ReadMessageU16(pMessage, 30);
        } else if (o.nType == CMD_ATTACK && pMessage->nSize == 22) {
            o.oiTarget = ReadMessageU16(pMessage, 12);
            o.oiUnit = ReadMessageU16(pMessage, 20);
        } else if (o.nType == CMD_AI_RETURN_HOME) {
            OnCommandAIReturnHome(pMessage);
        }
        s_orders.push_back(std::move(o));
        return true;
    }
    struct OrderSink : CAIOrderSink {
        bool TakeOrder(const CGameMessage* pMessage) override { return Sink(pMessage); }
    } m_Sink;
    static inline std::vector<ArmyOrder> s_orders;
};

// A computer player of a test world; frees its record and takes it from the player record.
class ArmyPlayer {
public:
    explicit ArmyPlayer(int nPlayer) : m_nPlayer(nPlayer), m_pData(new CCompPlayer(nPlayer))
    {
        for (int k = 0; k < kAIPlayerSlots; ++k) {
            m_pData->m_aEnemy[k].m_nPlayer = nPlayer;
            m_pData->m_aEnemy[k].m_nEnemy = k;
        }
        m_pData->m_bAttackAllowed = 1;
        g_aPlayers[nPlayer].m_pCompPlayer = m_pData;
        g_aPlayers[nPlayer].m_bComputer = 1;
    }
    ~ArmyPlayer()
    {
        for (CAITask*& p : g_aAITasks[m_nPlayer]) p = nullptr;
        g_aAITaskCount[m_nPlayer] = 0;
        g_aPlayers[m_nPlayer].m_pCompPlayer = nullptr;
        g_aPlayers[m_nPlayer].m_bComputer = 0;
        m_pData->FreeData();
        delete m_pData;
    }
    ArmyPlayer(const ArmyPlayer&) = delete;
    ArmyPlayer& operator=(const ArmyPlayer&) = delete;

    CCompPlayer* operator->() const { return m_pData; }
    CCompPlayer& operator*() const { return *m_pData; }

    // A task of the kind for this player, in the given table slot (not chained).
    template <class T = CAITask>
    T* Task(int nDomain, int nRole, int nKind, int nTableIndex = 1)
    {
        auto* p = new T(m_pData, nDomain, nRole, 0);
        p->m_nKind = nKind;
        p->m_nTableIndex = nTableIndex;
        p->m_nWantedSize = 4;
        m_tasks.emplace_back(p);
        g_aAITasks[m_nPlayer][nTableIndex] = p;
        return p;
    }

    static void SetMembers(CAITask* pTask, std::initializer_list<uint16_t> ids)
    {
        pTask->m_Members.m_nCount = 0;
        for (uint16_t oi : ids) pTask->m_Members.m_aoiMembers[pTask->m_Members.m_nCount++] = oi;
    }

private:
    struct TaskDeleter {
        void operator()(CAITask* p) const
        {
            p->m_pTarget = nullptr;   // the targets go with the record
            delete p;
        }
    };
    int m_nPlayer;
    CCompPlayer* m_pData;
    std::vector<std::unique_ptr<CAITask, TaskDeleter>> m_tasks;
};
