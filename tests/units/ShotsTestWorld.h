// The object test world with shells: a shooter and a target in the 3000 x 3000 world,
// shell rows built in memory, and projectiles dropped after each test.
#pragma once

#include "../objects/GameObjectTestWorld.h"
#include "match/GameRand.h"
#include "objects/Armed.h"
#include "units/Blast.h"
#include "units/Projectile.h"

#include <cmath>

class ShotsTestWorld : public GameObjectTestWorld {
public:
    ShotsTestWorld()
    {
        g_BlastHooks = BlastHooks{};
        SeedGameRand(1234);
    }
    ~ShotsTestWorld()
    {
        DropAllProjectiles();
        g_BlastHooks = BlastHooks{};
    }

    static ShellSpec Shell(int32_t nType, int32_t nDamage = 100, int32_t nRadius = 10)
    {
        ShellSpec s;
        s.nTypeCode = nType;
        s.nDamage = nDamage;
        s.nRadius = nRadius;
        return s;
    }

    // An object with a bounding box of half width w and height h, standing at (x, y, z).
    CGameObject* Unit(int nPlayer, int32_t nType, float x, float y, float z, float w = 2.0f, float h = 3.0f,
                      int32_t nHitPoints = 1000)
    {
        int nSpec = AddSpec(nPlayer, nType, nHitPoints);
        CGameObject* p = Birth(nPlayer, nSpec, x, z);
        Shape(p, x, y, z, w, h);
        return p;
    }

    // An armed unit shaped as Unit's objects whose merit ratio is 1: it aims without error,
    // so that the tracks it shoots are exact.
    CArmed* PerfectShooter(int nPlayer, int32_t nType, float x, float y, float z)
    {
        const int nSpec = AddSpec(nPlayer, nType, 1000);
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 900 + m_nShooters++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        m_Tile.Attach(p, 0);
        p->merit = 100000.0f;
        Shape(p, x, y, z, 2.0f, 3.0f);
        return p;
    }

    static void Shape(CGameObject* p, float x, float y, float z, float w, float h)
    {
        p->SetPosition(x, y, z);
        for (int i = 0; i < 8; ++i)
            p->aBox[i] = Vec3((i & 1) ? w : -w, (i & 2) ? h : 0.0f, (i & 4) ? w : -w);
        p->fRadiusXZ = w;
        p->fRadius = std::sqrt(2.0f * w * w + h * h);
        p->UpdateTransform(0);
        p->UpdateSquare();
    }

    static ProjectileBirthMessage Message(const CGameObject* pShooter, const CGameObject* pTarget, Vec3 vFrom,
                                          Vec3 vTo, int32_t nSpeed, float fYaw = 0.0f)
    {
        ProjectileBirthMessage m;
        m.wOwner = pShooter ? pShooter->m_wPlayer : 0;
        m.vPosition = vFrom;
        m.vRotation = Vec3(0.0f, fYaw, 0.0f);
        m.oiShooter = pShooter ? pShooter->m_oi : kNoObject;
        m.oiTarget = pTarget ? pTarget->m_oi : kNoObject;
        m.nSpeed = nSpeed;
        m.vTargetPosition = vTo;
        return m;
    }

private:
    int m_nShooters = 0;
};

