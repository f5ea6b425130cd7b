// The tunnel tests' world: a small square map, a tank kind (speed 10), and doors that are
// tunnel entrances which leave the making of their tunnel to the test: it lays the tunnel
// between them, and they give it their end sections and take its arrivals into their exit
// queues as in a match.
#pragma once

#include "../objects/RivalsRules.h"

#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "objects/ArmedVehicle.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include <gtest/gtest.h>

#include <cfenv>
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
        for (int p = 0; p < 2; ++p) {
            m_anTank[p] = AddSpec(p, kTypeTank, 10, 500);
            m_anEntrance[p] = AddSpec(p, int32_t(TYPE_TUNNEL), 0, 500);
        }
    }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        ResetAllGlobals();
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
    // A door: player 0's tunnel entrance standing at (x, z), without a tunnel of its own.
    CTunnelEntrance* Door(float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(GetNextObjectId(0), 0, m_anEntrance[0], Vec3(x, 0.0f, z), 0.0f);
        return new CTunnelEntrance(&msg, &g_aUnitSpecs[0][m_anEntrance[0]], false, false);
    }
    // The door opens onto the tunnel at the section (its end section).
    static void Connect(CTunnelEntrance* pDoor, CTunnel* pTunnel, CTunnelSection* pEnd)
    {
        pDoor->m_pTunnel = pTunnel;
        pDoor->m_pEndSection = pEnd;
    }

    // A tunnel dug from door A along the points, with door B (when given) at the last point.
    CTunnel* MakeTunnel(CTunnelEntrance* pDoorA, const std::vector<Vec3>& points, CTunnelEntrance* pDoorB)
    {
        auto* pTunnel = new CTunnel(pDoorA);
        Connect(pDoorA, pTunnel, pTunnel->AppendSection(pDoorA->vWorldPos));
        for (const Vec3& v : points) pTunnel->AppendSection(v);
        pTunnel->m_vDigHead = points.empty() ? pDoorA->vWorldPos : points.back();
        if (pDoorB) {
            pTunnel->SetDoorB(pDoorB);
            Connect(pDoorB, pTunnel, pTunnel->m_Sections.m_pLast);
        }
        return pTunnel;
    }
    // The unit goes in by the door as the entrance lets it in: its item is hidden, added and
    // put in the door's section, facing into the tunnel.
    CTunnel_Item* Enter(CGameObject* pUnit, CTunnelEntrance* pDoor, CTunnel* pTunnel)
    {
        auto* pItem = new CTunnel_Item(pUnit, pDoor, nullptr, -1, 0);
        pItem->Hide();
        pTunnel->AddItem(pItem);
        CTunnelSection* pEnd = pDoor->GetEndSection();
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
    int m_anEntrance[2] = {};
};
