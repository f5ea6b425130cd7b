// A small world for the carriers: the armed test world, a ground transport kind built on
// a chassis of a given capacity, soldier kinds born as plain armed units, the carrier
// protocol installed in its seams, and recording stand-ins for the interface.
#pragma once

#include "../objects/ArmedTestWorld.h"
#include "interface/InterfaceSeams.h"
#include "match/ComponentData.h"
#include "match/GameRand.h"
#include "objects/ObjectFactory.h"
#include "units/Blast.h"
#include "units/Carrier.h"
#include "units/Paratrooper.h"
#include "units/TransportVehicle.h"

#include <string>
#include <vector>

struct CarrierCalls {
    std::vector<std::string> log;
    bool bSelected = false;
    uint32_t dwGroupsOf = 0;       // the unit groups (bit g) the interface reports for any unit
    CGameObject* pFirstSelected = nullptr;
};

// The interface's selection and unit groups as the calls record set them.
class CarrierSelection : public UnitInterfaceStandIn {
public:
    explicit CarrierSelection(CarrierCalls* pCalls) : m_pCalls(pCalls) {}
    bool IsOwnSelected(uint16_t) override { return m_pCalls->bSelected; }
    void GetOwnSelection(std::vector<uint16_t>* pOut) override
    {
        if (m_pCalls->pFirstSelected) pOut->push_back(m_pCalls->pFirstSelected->m_oi);
    }
    bool IsInUnitGroup(int g, uint16_t) override { return (m_pCalls->dwGroupsOf >> g & 1u) != 0; }
    void AddToUnitGroup(uint16_t oi, int g) override
    {
        m_pCalls->log.push_back("group " + std::to_string(g) + " " + std::to_string(oi));
    }
    void MarkUnitGroupButton(int g) override { m_pCalls->log.push_back("button " + std::to_string(g)); }

private:
    CarrierCalls* m_pCalls;
};

class CarrierTestWorld : public ArmedTestWorld {
public:
    static constexpr int32_t kCapacity = 6;
    static constexpr int32_t kFuelCapacity = 50;

    CarrierTestWorld()
    {
        SeedGameRand(4321);
        s_pCalls = &m_Calls;
        SetUnitInterfaceStandIn(&m_Selection);

        m_Chassis.nValue2 = kCapacity;
        m_Design.pChassis = &m_Chassis;
        for (int p = 0; p < 2; ++p) {
            m_anTransport[p] = AddSpec(p, 0x1A01, 400);
            UnitSpec& t = g_aUnitSpecs[p][m_anTransport[p]];
            t.pDesign = &m_Design;
            t.ground.wSpeed = 30;
            t.nWeight = 15;
            m_anSoldier[p] = AddSpec(p, 0xCA01, 60);
            UnitSpec& s = g_aUnitSpecs[p][m_anSoldier[p]];
            s.ground.wSpeed = 6;
            s.nWeight = 2;
            s.pDesign = &m_Design;
            s.nFuelCapacity = kFuelCapacity;
        }
    }
    ~CarrierTestWorld()
    {
        SetUnitInterfaceStandIn(nullptr);
        s_pCalls = nullptr;
    }

    CTransportVehicle* BirthTransport(int nPlayer, float x, float z, int nSpec = -1)
    {
        if (nSpec < 0) nSpec = m_anTransport[nPlayer];
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 300 + m_anNextUnit[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CTransportVehicle(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(p, 0);
        return p;
    }

    CArmed* BirthSoldier(int nPlayer, float x, float z, int32_t nType = 0xCA01)
    {
        const int nSpec = nType == 0xCA01 ? m_anSoldier[nPlayer] : AddSpec(nPlayer, nType, 60);
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 300 + m_anNextUnit[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        m_Tile.Attach(p, 0);
        return p;
    }

    // n soldiers' records aboard, hit points 10, 11, 12 ...
    void PutAboard(CCarrier* pCarrier, int n)
    {
        const int nPlayer = pCarrier->Host()->m_wPlayer;
        for (int i = 0; i < n; ++i) {
            CarriedUnit r;
            r.index = m_anSoldier[nPlayer];
            r.m_dwHitPoints = uint32_t(10 + i);
            r.m_lWeight = 2;
            pCarrier->m_Carried.push_back(r);
            pCarrier->m_lWeightInside += 2;
        }
        pCarrier->m_nCarrying = int32_t(pCarrier->m_Carried.size());
    }

    // The objects of the player's soldier kind now in the table, other than those listed.
    static std::vector<CGameObject*> SoldiersBornBy(int nPlayer, int nSpec, const std::vector<CGameObject*>& known)
    {
        std::vector<CGameObject*> out;
        for (CGameObject* p : g_apObjects) {
            if (!p || p->m_wPlayer != nPlayer || !p->m_pSpec || p->m_pSpec->nIndex != nSpec) continue;
            bool bKnown = false;
            for (CGameObject* k : known) bKnown = bKnown || k == p;
            if (!bKnown) out.push_back(p);
        }
        return out;
    }

    // Steps the carrier's slice with game time moving on by dwStep each time, at most
    // nSteps times or until it leaves the state.
    static void RunWhile(CCarrier* pCarrier, int32_t nState, uint32_t dwStep, int nSteps)
    {
        for (int i = 0; i < nSteps && pCarrier->m_CarrierState == nState; ++i) {
            g_dwGameTime += dwStep;
            pCarrier->RunSlice();
        }
    }

    int m_anTransport[2] = {};
    int m_anSoldier[2] = {};
    ChassisRecord m_Chassis;
    DesignRecord m_Design;
    CarrierCalls m_Calls;
    CarrierSelection m_Selection{&m_Calls};
    static inline CarrierCalls* s_pCalls = nullptr;

private:
    int m_anNextUnit[kMaxPlayers] = {};
};
