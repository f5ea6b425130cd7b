// A small world for the navigator tests: fresh match globals, a square world with its
// object grid and flat or shaped ground, moving units built in memory, and a clock that
// runs slices and the frames between them as the main loop does.
#pragma once

#include "GridFixture.h"

#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/Navigator.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <cstdint>
#include <memory>
#include <vector>

// The kind of an armed ground vehicle, the tests' usual unit.
inline constexpr uint32_t kTank = 0xA05;

// Test units can say what the later unit classes will: attacking, flight state, cargo.
class CTestUnit : public CMoveable {
public:
    CTestUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CMoveable(pMsg, pSpec) {}
    bool IsAttacking() const override { return m_bAttacking; }
    uint32_t GetFlightState() const override { return m_dwFlightState; }
    int32_t GetCargoCount() const override { return m_nCargo; }
    int32_t GetCargoFigure() const override { return m_nCargoFigure; }

    bool m_bAttacking = false;
    uint32_t m_dwFlightState = 0;
    int32_t m_nCargo = 0;
    int32_t m_nCargoFigure = 0;
};

class NavWorld {
public:
    // A world of fWidth x fWidth from the origin, one field-map byte per unit of 10, all
    // open land, flat ground at height 0.
    explicit NavWorld(float fWidth = 3000.0f, int nMap = 300) : m_Grid(fWidth, nMap)
    {
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p) {
            g_anUnitSpecCount[p] = 0;
            g_GameRules.m_adwPlayerState[p] |= 0x4;  // the scouting period is over
        }
        InitMapSquares(0.0f, 0.0f, fWidth, fWidth);
        g_dwGameTime = 0;
        g_nSliceLength = 300;
        g_nLocalPlayer = 0;
        m_Grid.SetGround([](float, float) { return 0.0f; });
    }
    ~NavWorld()
    {
        m_Units.clear();
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
    }
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Builds the grid from the field map and puts the grid's and the navigator's hooks
    // in place.
    CObjectGrid& Build()
    {
        CObjectGrid& grid = m_Grid.Build();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_GameRules.m_adwPlayerState[p] |= 0x4;
        return grid;
    }

    int AddSpec(int32_t nType, uint16_t wSpeed, int nPlayer = 0)
    {
        const int i = g_anUnitSpecCount[nPlayer]++;
        UnitSpec& spec = g_aUnitSpecs[nPlayer][i];
        spec = UnitSpec{};
        spec.nIndex = i;
        spec.nTypeCode = nType;
        spec.nHitPoints = 100;
        spec.ground.wSpeed = wSpeed;
        spec.water.wSpeed = wSpeed;
        spec.air.wSpeed = wSpeed;
        return i;
    }

    // A unit of the unit record at (x, z) with the heading (radians) and bounding radius.
    CTestUnit* Birth(int nSpec, float x, float z, float fHeading = 0.0f, float fRadius = 5.0f, int nPlayer = 0)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), fHeading);
        auto pUnit = std::make_unique<CTestUnit>(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        pUnit->fRadius = fRadius;
        pUnit->fRadiusXZ = fRadius;
        pUnit->vExtent = Vec3(fRadius, 2.0f, fRadius);  // a model's half extents
        CTestUnit* p = pUnit.get();
        m_Units.push_back(std::move(pUnit));
        return p;
    }

    // One slice at the present game time for every unit in birth order, then the frames
    // of one slice length every nFrame ms, each playing the tracks; the game time ends at
    // the next slice boundary whether a frame fell on it or not.
    void RunSlice(int nFrame = 100)
    {
        UpdateSlice();
        RunFrames(nFrame);
    }
    void UpdateSlice()
    {
        for (auto& p : m_Units)
            p->UpdateSlice(1);
    }
    void RunFrames(int nFrame)
    {
        const uint32_t dwEnd = g_dwGameTime + uint32_t(g_nSliceLength);
        for (uint32_t t = g_dwGameTime + uint32_t(nFrame); t <= dwEnd; t += uint32_t(nFrame)) {
            g_dwGameTime = t;
            for (auto& p : m_Units)
                p->UpdateAnimations();
        }
        g_dwGameTime = dwEnd;
    }
    void RunSlices(int n, int nFrame = 100)
    {
        for (int i = 0; i < n; ++i)
            RunSlice(nFrame);
    }

    GridWorld m_Grid;
    std::vector<std::unique_ptr<CTestUnit>> m_Units;

private:
    int m_anNext[kMaxPlayers] = {};
};

// The synthetic map of the movement scenarios: a world of 3000 with a round lake of
// radius 400 in the middle and a hill in the south-east, flat elsewhere.
inline void DrawLakeMap(NavWorld& world)
{
    for (int r = 0; r < 300; ++r)
        for (int c = 0; c < 300; ++c) {
            const int dc = c - 150, dr = r - 150;
            world.m_Grid.Map(c, r) = dc * dc + dr * dr < 40 * 40 ? 0x20 : 0x01;
        }
    world.m_Grid.SetGround([](float x, float z) {
        const float dx = x - 2300.0f, dz = z - 700.0f;
        const float a = dx < 0.0f ? -dx : dx, b = dz < 0.0f ? -dz : dz;
        const float d = a + b - (a < b ? a : b) / 2.0f;
        const float h = 80.0f - d * 0.4f;
        return h > 0.0f ? h : 0.0f;
    });
}

// A tank kind, a light vehicle kind and an infantry kind of player 0.
struct ScenarioSpecs {
    int nTank, nJeep, nInfantry;
};
inline ScenarioSpecs AddScenarioSpecs(NavWorld& world)
{
    return {world.AddSpec(0xA05, 30), world.AddSpec(0x205, 45), world.AddSpec(0xC205, 10)};
}
