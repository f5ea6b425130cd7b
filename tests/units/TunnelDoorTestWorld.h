// A small world for the tunnel entrances, the official entry door, the digging and the
// fighting inside tunnels: the building test world with the tunnel network and the
// entrance classes installed, unit records of both entrance kinds, a burrower, a tank
// and a soldier, a grid that lets every target be dug, and recording stand-ins for the
// information rows and the production panel.
#pragma once

#include "../economy/BuildingTestWorld.h"

#include "interface/InterfaceSeams.h"
#include "objects/Armed.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "match/MatchStart.h"
#include "units/Burrower.h"
#include "units/Projectile.h"
#include "units/OfficialEntryDoor.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"
#include "units/TunnelFight.h"
#include "units/TunnelRegistry.h"

#include <string>
#include <vector>

struct TunnelDoorCalls {
    std::vector<std::string> texts;     // "label|text" of the text rows
    std::vector<std::string> buttons;   // "value type" of the production panel's button calls
};

class TunnelDoorTestWorld : public BuildingTestWorld {
public:
    TunnelDoorTestWorld()
    {
        g_TunnelObjects.Reset();
        g_TunnelEntrances = TunnelEntranceList{};
        s_pTunnelCalls = &m_TunnelCalls;
        // Open land everywhere: any point can be dug to.
        BuildGrid();
        m_Interface.onText = [](const char* pszLabel, const char* pszText) {
            s_pTunnelCalls->texts.push_back(std::string(pszLabel ? pszLabel : "") + "|" + (pszText ? pszText : ""));
        };
        SetOrderInterfaceListener(&m_Buttons);
        for (int p = 0; p < 2; ++p) {
            m_anEntrance[p] = AddSpec(p, int32_t(TYPE_TUNNEL), 500);
            m_anDoor[p] = AddSpec(p, int32_t(TYPE_OFFICIAL_TUNNEL), 500);
            m_anBurrower[p] = AddSpec(p, int32_t(kTypeBurrower), 100);
            g_aUnitSpecs[p][m_anBurrower[p]].ground.wSpeed = 40;
            m_anTank[p] = AddSpec(p, 0xAA01, 100);
            g_aUnitSpecs[p][m_anTank[p]].ground.wSpeed = 20;
            m_anSoldier[p] = AddSpec(p, 0xCA01, 60);
            g_aUnitSpecs[p][m_anSoldier[p]].ground.wSpeed = 6;
        }
    }
    ~TunnelDoorTestWorld()
    {
        // The tunnel network goes first (with the hidden units); the other objects go with
        // the world's globals.
        g_TunnelObjects.Reset();
        SetOrderInterfaceListener(nullptr);
        s_pTunnelCalls = nullptr;
    }

    CTunnelEntrance* Entrance(int nPlayer, float x, float z)
    {
        return BirthAt<CTunnelEntrance>(nPlayer, m_anEntrance[nPlayer], x, z);
    }
    COfficial_Entry_Door* Door(int nPlayer, float x, float z)
    {
        return BirthAt<COfficial_Entry_Door>(nPlayer, m_anDoor[nPlayer], x, z);
    }
    // A plain unit of the kind (a burrower or a worker) standing at (x, z).
    CGameObject* Unit(int nPlayer, int nSpec, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(NextId(nPlayer), nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        CGameObject* p = BirthObject(&msg);
        return p;
    }
    // An armed unit of the kind with one weapon of the rounds dealing the damage.
    CArmed* Armed(int nPlayer, int nSpec, float x, float z, uint16_t nRounds = 10)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(NextId(nPlayer), nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        auto* p = new CArmed(&msg, &g_aUnitSpecs[nPlayer][nSpec], 0);
        m_Tile.Attach(p, 0);
        auto* pWeapon = new CWeapon601;
        pWeapon->m_nRounds = nRounds;
        pWeapon->m_nMaxRounds = nRounds;
        pWeapon->m_pShellSpec = &m_Shell;
        pWeapon->m_dwReload = 1000;
        pWeapon->m_pCarrier = p;
        p->m_apWeapons[p->m_nWeapons++] = pWeapon;
        return p;
    }

    // The unit has walked out of the door: the door is free again.
    static void WalkOut(CTunnelEntrance* pEntrance, CGameObject* pUnit)
    {
        pUnit->m_oiContainedBy = kNoObject;
        if (pEntrance->GetDoor()) pEntrance->GetDoor()->Reset();
    }

    // Ids of the units of the exit queue, in order.
    static std::vector<uint16_t> ExitIds(const CTunnelEntrance* pEntrance)
    {
        std::vector<uint16_t> out;
        for (CTunnel_Item* p = pEntrance->GetExitQueue().m_pFirst; p; p = CTunnelItemQueue::Next(p))
            out.push_back(p->m_oiUnit);
        return out;
    }

    TunnelDoorCalls m_TunnelCalls;
    static inline TunnelDoorCalls* s_pTunnelCalls = nullptr;
    int m_anEntrance[2] = {}, m_anDoor[2] = {}, m_anBurrower[2] = {}, m_anTank[2] = {}, m_anSoldier[2] = {};
    ShellSpec m_Shell{nullptr, nullptr, nullptr, 0, 0, 0, 7, 0, 0};

private:
    // The production panel's unit buttons, as the official entry door asks for them.
    struct ButtonRecorder : OrderInterfaceListener {
        void UpdateUnitButtonInfo(int nValue, int32_t nType, int) override
        {
            s_pTunnelCalls->buttons.push_back(std::to_string(nValue) + " " + std::to_string(nType));
        }
    } m_Buttons;

    template <class T> T* BirthAt(int nPlayer, int nSpec, float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(NextId(nPlayer), nPlayer, nSpec, Vec3(x, 0.0f, z), 0.0f);
        CGameObject* p = BirthStructure(&msg, 0);
        if (p && !p->pParent) m_Tile.Attach(p, 0);
        return dynamic_cast<T*>(p);
    }
    uint16_t NextId(int nPlayer) { return uint16_t(nPlayer * kObjectIdsPerPlayer + 100 + m_anNextId[nPlayer]++); }
    int m_anNextId[kMaxPlayers] = {};
};
