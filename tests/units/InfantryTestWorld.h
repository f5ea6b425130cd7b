// The armed test world with soldiers: births them from unit records built in memory, and gives
// a soldier a model controller that counts one frame a millisecond, as a soldier's model does.
#pragma once

#include "../objects/ArmedTestWorld.h"
#include "ModelAnim.h"
#include "units/Infantry.h"

class InfantryTestWorld : public ArmedTestWorld {
public:
    // A soldier of a new unit record of the type at (x, z); with bAnimated a controller that
    // stands as the constructor leaves it.
    CInfantry* BirthSoldier(int nPlayer, int32_t nType, float x, float z, bool bAnimated = true)
    {
        const int nSpec = AddSpec(nPlayer, nType, 100);
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNextSoldier[nPlayer]++ + 700);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* pUnit = new CInfantry(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        m_Tile.Attach(pUnit, 0);
        if (bAnimated)
            GiveController(pUnit);
        return pUnit;
    }

    static void GiveController(C3DObject* pNode)
    {
        auto* pAnim = new CModelAnimController();
        pAnim->m_pNode = pNode;
        pAnim->m_dwKinds = ANIMKIND_KEYS;
        pAnim->Init(5267, 5268, 1);
        pNode->pModelAnim = pAnim;
    }

    // The queued states, oldest first.
    static std::vector<int> Queue(const CInfantryAnimated* p)
    {
        return std::vector<int>(p->m_anStateQueue, p->m_anStateQueue + p->m_nQueuedStates);
    }

private:
    int m_anNextSoldier[kMaxPlayers] = {};
};
