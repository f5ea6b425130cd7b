// A small world for the mine kinds: the moving-unit test world on a 3000 x 3000 object grid
// of 30-unit cells over ground of a height the test picks, with the mine kinds installed and
// plain units that stand or move where the test puts them.
#pragma once

#include "../movement/GridFixture.h"
#include "../objects/MoveableTestWorld.h"
#include "interface/InterfaceSeams.h"
#include "landscape/GroundHeight.h"
#include "match/GameRules.h"
#include "objects/Attack.h"
#include "objects/EnemyList.h"
#include "units/LandMine.h"
#include "units/MineLayer.h"
#include "units/MineSweeper.h"

class LandMineTestWorld : public MoveableTestWorld {
public:
    static constexpr int32_t kTank = 0xAA01;

    LandMineTestWorld() : m_Grid(3000.0f, 100)
    {
        s_fGround = 0.0f;
        m_Grid.SetGround([](float, float) { return s_fGround; });
        m_Grid.Build(30.0f);
        SetCameraGround(&m_Ground);
        for (int p = 0; p < kMaxPlayers; ++p)
            m_anMineSpec[p] = AddSpec(p, int32_t(CLandMine::TYPE), 100);
    }
    ~LandMineTestWorld()
    {
        SetCameraGround(nullptr);
        SetOrderInterfaceListener(nullptr);   // a test's selection goes with it
    }

    static void SetPlayStyle(int nStyle)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = nStyle;
        g_GameRules.SetSettings(settings);
    }

    CLandMine* Mine(int nPlayer, float x, float z, bool bArmed = true)
    {
        CLandMine* p = BirthUnit<CLandMine>(nPlayer, m_anMineSpec[nPlayer], x, z);
        p->SetPosition(x, s_fGround, z);
        p->vWorldPos = p->vPos;
        if (bArmed)
            p->m_nMineState = MINE_ARMED;
        return p;
    }

    // A unit of horizontal radius r on the grid at (x, z), standing or moving.
    CGameObject* Unit(int nPlayer, float x, float z, float r, bool bMoving)
    {
        CGameObject* p = Birth(nPlayer, AddSpec(nPlayer, kTank, 1000), x, z);
        p->SetPosition(x, s_fGround, z);
        p->UpdateTransform(0);
        p->vWorldPos = p->vPos;
        p->fRadiusXZ = r;
        p->State = bMoving ? STATE_MOVING : STATE_STOPPED;
        g_pObjectGrid->AddObject(p);
        return p;
    }

    static inline float s_fGround = 0.0f;
    // The flat ground at the test's height under the cameras and the mines.
    struct FlatGround : CameraGround {
        float GetHeight(float, float) override { return s_fGround; }
    } m_Ground;
    GridWorld m_Grid;
    int m_anMineSpec[kMaxPlayers] = {};
};
