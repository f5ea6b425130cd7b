// The tunnel tests' world: a small square map, a tank kind (speed 10), doors that are plain
// game objects standing where the entrances would, and recording stand-ins for what the
// tunnel asks of the entrances (their end sections, their exit queues, their tunnels).
#pragma once

#include "../objects/RivalsRules.h"

#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "objects/ArmedVehicle.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectSeams.h"
#include "objects/UnitRecord.h"
#include "units/Tunnel.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <map>
#include <vector>

class TunnelTestWorld : public ::testing::Test {
protected:
    static constexpr int32_t kTypeTank = 0xAA01;

    void SetUp() override
    {
        std::fesetround(FE_TOWARDZERO);
        Clear();
        g_dwGameTime = 1000;
        g_nAISlice = 10;
        g_nLocalPlayer = 0;
        InitMapSquares(-1000.0f, -1000.0f, 1000.0f, 1000.0f);
        StartRivalsRules();
        s_pWorld = this;
        g_TunnelHooks.pfnEndSection = [](CGameObject* pDoor) -> CTunnelSection* {
            auto it = s_pWorld->m_EndSections.find(pDoor);
            return it == s_pWorld->m_EndSections.end() ? nullptr : it->second;
        };
        g_TunnelHooks.pfnEntranceTunnel = [](CGameObject* pDoor) -> CTunnel* {
            auto it = s_pWorld->m_Tunnels.find(pDoor);
            return it == s_pWorld->m_Tunnels.end() ? nullptr : it->second;
        };
        g_TunnelHooks.pfnQueueExit = [](CGameObject* pDoor, CTunnel_Item* pItem) {
            s_pWorld->m_Exits[pDoor].Append(pItem);
        };
        for (int p = 0; p < 2; ++p) m_anTank[p] = AddSpec(p, kTypeTank, 10, 500);
    }
    void TearDown() override
    {
        for (auto& [pDoor, queue] : m_Exits) queue.Clear();
        Clear();
        s_pWorld = nullptr;
    }
    static void Clear()
    {
        ResetAllGlobals();
        ResetObjectSeams();
        g_TunnelHooks = TunnelHooks{};
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (UnitSpec& s : g_aUnitSpecs[p]) s = UnitSpec();
            g_anUnitSpecCount[p] = 0;
        }
    }
    static int AddSpec(int nPlayer, int32_t nType, uint16_t wSpeed, int32_t nHitPoints)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s = UnitSpec();
        s.nIndex = i;
        s.nTypeCode = nType;
        s.nHitPoints = nHitPoints;
        s.nWeight = 10;
        s.ground.wSpeed = wSpeed;
        return i;
    }

    CGameObject* Tank(float x, float z, int nPlayer = 0)
    {
        const Vec3 v(x, 0.0f, z);
        CGameObject* p = GetGameObject(SpawnObject(m_anTank[nPlayer], &v, nPlayer, 0.0f));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // A door: a game object standing at (x, z) that the tests name as an entrance.
    CGameObject* Door(float x, float z)
    {
        CGameObject* p = Tank(x, z);
        if (p) p->Type = kTypeTunnelEntrance;
        return p;
    }

    // A tunnel dug from door A along the points, with door B (when given) at the last point.
    CTunnel* MakeTunnel(CGameObject* pDoorA, const std::vector<Vec3>& points, CGameObject* pDoorB)
    {
        auto* pTunnel = new CTunnel(pDoorA);
        m_Tunnels[pDoorA] = pTunnel;
        m_EndSections[pDoorA] = pTunnel->AppendSection(pDoorA->vWorldPos);
        for (const Vec3& v : points) pTunnel->AppendSection(v);
        pTunnel->m_vDigHead = points.empty() ? pDoorA->vWorldPos : points.back();
        if (pDoorB) {
            pTunnel->SetDoorB(pDoorB);
            m_Tunnels[pDoorB] = pTunnel;
            m_EndSections[pDoorB] = pTunnel->m_Sections.m_pLast;
        }
        return pTunnel;
    }
    // The unit goes in by the door as the entrance lets it in: its item is hidden, added and
    // put in the door's section, facing into the tunnel.
    CTunnel_Item* Enter(CGameObject* pUnit, CGameObject* pDoor, CTunnel* pTunnel)
    {
        auto* pItem = new CTunnel_Item(pUnit, pDoor, nullptr, -1, 0);
        pItem->Hide();
        pTunnel->AddItem(pItem);
        CTunnelSection* pEnd = m_EndSections[pDoor];
        pItem->EnterSection(pEnd);
        if (pEnd && pEnd->Previous()) pItem->m_dwState &= ~ITEM_FORWARD;
        else pItem->m_dwState |= ITEM_FORWARD;
        return pItem;
    }
    // One slice of the tunnel network at the next game time (the slice length apart).
    void Slice(uint32_t dwLength = 100)
    {
        g_dwGameTime += dwLength;
        g_TunnelObjects.StepAll();
        ++g_nAISlice;
    }

    int m_anTank[2] = {};
    std::map<CGameObject*, CTunnelSection*> m_EndSections;
    std::map<CGameObject*, CTunnel*> m_Tunnels;
    std::map<CGameObject*, CTunnelItemQueue> m_Exits;
    static inline TunnelTestWorld* s_pWorld = nullptr;
};
