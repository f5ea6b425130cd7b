// What commands 28 to 31 do to the tunnel of a tunnel entrance (the handlers have already
// kept only the live entrances the sender may order): stop the digging, toggle it, recall
// every unit inside to its nearest door, break out. An entrance without a tunnel yet is
// skipped.
#include "match/TunnelOrders.h"

#include "objects/GameObject.h"
#include "units/Tunnel.h"

namespace {

CTunnel* TunnelOf(CGameObject* pEntrance)
{
    if (!pEntrance || pEntrance->Type != kTypeTunnelEntrance || !g_TunnelHooks.pfnEntranceTunnel) return nullptr;
    return g_TunnelHooks.pfnEntranceTunnel(pEntrance);
}

}  // namespace

void StopTunnelDigging(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance); p && g_TunnelHooks.pfnStopDigging) g_TunnelHooks.pfnStopDigging(p);
}

void ToggleTunnelDigging(CGameObject* pEntrance)
{
    CTunnel* p = TunnelOf(pEntrance);
    if (!p) return;
    void (*pfn)(CTunnel*) =
        (p->m_dwFlags & TUNNEL_DIGGING) ? g_TunnelHooks.pfnStopDigging : g_TunnelHooks.pfnStartDigging;
    if (pfn) pfn(p);
}

void RecallTunnel(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance)) p->Recall();
}

void BreakOutTunnel(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance); p && g_TunnelHooks.pfnRequestBreakOut) g_TunnelHooks.pfnRequestBreakOut(p);
}
