// A small world for the aircraft: the moving-unit test world in the simulation's rounding,
// the aircraft's hooks installed, aircraft born of unit records with the weapons a test
// picks, and airfields, real ones or plain objects standing in for them.
#pragma once

#include "../objects/MoveableTestWorld.h"
#include "landscape/TerrainCamera.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "objects/Attack.h"
#include "objects/EnemyList.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"
#include "units/Projectile.h"

#include <cfenv>
#include <deque>
#include <initializer_list>
#include <utility>
#include <vector>

class AircraftTestWorld : public MoveableTestWorld {
public:
    static constexpr uint16_t kAirSpeed = 40;
    static constexpr int32_t kFuelCapacity = 1000;

    AircraftTestWorld()
    {
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
        ResetSeams();
        s_pWorld = this;
    }
    ~AircraftTestWorld()
    {
        ResetSeams();
        s_pWorld = nullptr;
        std::fesetround(m_nRounding);
    }

    static void ResetSeams()
    {
    }

    static void SetPlayStyle(int nStyle)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = nStyle;
        g_GameRules.SetSettings(settings);
    }

    // A unit record of the aircraft type whose one mount carries shells of the kinds given.
    int AircraftSpec(int nPlayer, int32_t nType, std::initializer_list<int32_t> shellKinds = {})
    {
        const int i = AddSpec(nPlayer, nType, 500);
        UnitSpec& spec = g_aUnitSpecs[nPlayer][i];
        spec.air.wSpeed = kAirSpeed;
        spec.ground.wSpeed = 10;
        spec.nFuelCapacity = kFuelCapacity;
        if (shellKinds.size() != 0) {
            spec.nMountCount = 1;
            UnitWeaponSlot& slot = spec.aWeaponSlots[0];
            for (int32_t k : shellKinds) {
                m_Shells.emplace_back();
                m_Shells.back().nTypeCode = k;
                slot.apShells[slot.nShells++] = &m_Shells.back();
            }
        }
        return i;
    }

    // A standard aircraft of the record at (x, z), standing where it was born.
    CAircraft* Aircraft(int nPlayer, int nSpec, float x = 1000.0f, float z = 1000.0f)
    {
        CAircraft* p = BirthUnit<CAircraftStd>(nPlayer, nSpec, x, z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        return p;
    }
    CAircraft* Aircraft(int32_t nType = TYPE_AIRCRAFT_GUNS, std::initializer_list<int32_t> shellKinds = {})
    {
        return Aircraft(0, AircraftSpec(0, nType, shellKinds));
    }

    // An airfield of player 0 at (x, z), facing +z, of bounding radius 40, whose runway runs
    // from the hangar at (x, z + 30) through the end at (x, z - 40) to the air beyond it.
    CAirfield* Field(float x = 1000.0f, float z = 1000.0f)
    {
        if (m_anAirfieldSpec[0] < 0)
            m_anAirfieldSpec[0] = AddSpec(0, 0x60103, 5000);
        const uint16_t oi = uint16_t(300 + m_nFields++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, m_anAirfieldSpec[0], Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CAirfield(&msg, &g_aUnitSpecs[0][m_anAirfieldSpec[0]]);
        m_Tile.Attach(p, 0);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->fRadius = 40.0f;
        p->m_vHanger = Vec3(x, 17.0f, z + 30.0f);
        p->m_vEnd = Vec3(x, 17.0f, z - 40.0f);
        p->m_vAir = Vec3(x, 37.0f, z - 80.0f);
        p->m_vApproach = Vec3(x, 57.0f, z - 160.0f);
        p->m_vApproachWarmup = Vec3(x, 57.0f, z - 640.0f);
        return p;
    }

    // A plain object standing in for an airfield of the player.
    CGameObject* AirfieldStandIn(int nPlayer, float x, float z)
    {
        if (m_anAirfieldSpec[nPlayer] < 0)
            m_anAirfieldSpec[nPlayer] = AddSpec(nPlayer, 0x60103, 5000);
        CGameObject* p = Birth(nPlayer, m_anAirfieldSpec[nPlayer], x, z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        return p;
    }

    static inline AircraftTestWorld* s_pWorld = nullptr;
    std::deque<ShellSpec> m_Shells;
    int m_anAirfieldSpec[kMaxPlayers] = {-1, -1, -1, -1, -1, -1, -1, -1};

private:
    int m_nRounding = 0;
    int m_nFields = 0;
};
