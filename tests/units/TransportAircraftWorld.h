// A small world for the flying carriers: the carrier test world, a transport aircraft kind
// and a para-drop plane kind on a chassis of a given capacity, tank and engineer kinds,
// the flying carriers' and the parachutist's constructors in the object factory.
#pragma once

#include "CarrierTestWorld.h"

#include "objects/Moveable.h"
#include "units/Aircraft.h"
#include "units/ParaDropPlane.h"
#include "units/TransportAircraft.h"

class TransportAircraftWorld : public CarrierTestWorld {
public:
    static constexpr int32_t kFlyingCapacity = 12;

    TransportAircraftWorld()
    {
        m_FlyingChassis.nValue2 = kFlyingCapacity;
        m_FlyingDesign.pChassis = &m_FlyingChassis;
        for (int p = 0; p < 2; ++p) {
            m_anTransportAircraft[p] = AddFlyingSpec(p, TYPE_TRANSPORT_AIRCRAFT);
            m_anParaDropPlane[p] = AddFlyingSpec(p, TYPE_PARA_DROP_PLANE);
        }
    }

    CTransportAircraft* BirthTransportAircraft(int nPlayer, float x, float z)
    {
        const ObjectBirthMessage msg = NextBirth(nPlayer, m_anTransportAircraft[nPlayer], x, z);
        auto* p = new CTransportAircraft(&msg, &g_aUnitSpecs[nPlayer][m_anTransportAircraft[nPlayer]]);
        m_Tile.Attach(p, 0);
        GiveSize(p);
        return p;
    }

    // Heading 0: the plane flies along +z.
    CParaDropPlane* BirthParaDropPlane(int nPlayer, float x, float y, float z)
    {
        ObjectBirthMessage msg = NextBirth(nPlayer, m_anParaDropPlane[nPlayer], x, z);
        msg.vPos.y = y;
        auto* p = new CParaDropPlane(&msg, &g_aUnitSpecs[nPlayer][m_anParaDropPlane[nPlayer]]);
        m_Tile.Attach(p, 0);
        GiveSize(p);
        p->UpdateTransform(0);
        return p;
    }

    // A unit of the type standing at (x, z), born as a plain armed unit.
    CArmed* BirthKind(int nPlayer, int32_t nType, float x, float z)
    {
        const int nSpec = AddSpec(nPlayer, nType, 100);
        const ObjectBirthMessage msg = NextBirth(nPlayer, nSpec, x, z);
        auto* p = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        m_Tile.Attach(p, 0);
        return p;
    }

    int m_anTransportAircraft[2] = {};
    int m_anParaDropPlane[2] = {};
    ChassisRecord m_FlyingChassis;
    DesignRecord m_FlyingDesign;

private:
    // Without a model an aircraft has no size, and its turn figures no finite value.
    static void GiveSize(CAircraft* p)
    {
        p->fRadius = 10.0f;
        p->RecomputeRates();
        p->m_fFlyTurnRadius = p->m_Navigator.GetTurnRadius(p->m_Navigator.GetSpeed());
    }

    int AddFlyingSpec(int nPlayer, uint32_t dwType)
    {
        const int i = AddSpec(nPlayer, int32_t(dwType), 300);
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s.pDesign = &m_FlyingDesign;
        s.ground.wSpeed = 30;
        s.air.wSpeed = 90;
        s.nWeight = 15;
        return i;
    }

    ObjectBirthMessage NextBirth(int nPlayer, int nSpec, float x, float z)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 700 + m_anNextFlying[nPlayer]++);
        return MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
    }

    int m_anNextFlying[kMaxPlayers] = {};
};
