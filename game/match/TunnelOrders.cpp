// What commands 28 to 31 do to the tunnel of a tunnel entrance (the handlers have already
// kept only the live entrances the sender may order): stop the digging, toggle it, recall
// every unit inside to its nearest door, break out. An entrance without a tunnel yet is
// skipped.
#include "match/TunnelOrders.h"

#include "objects/GameObject.h"
#include "units/Burrower.h"
#include "units/TunnelEntrance.h"

namespace {

CTunnel* TunnelOf(CGameObject* pEntrance)
{
    if (!pEntrance || pEntrance->Type != kTypeTunnelEntrance) return nullptr;
    const CTunnelEntrance* p = AsTunnelEntrance(pEntrance);
    return p ? p->GetTunnel() : nullptr;
}

}  // namespace

void StopTunnelDigging(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance)) StopDigging(p);
}

void ToggleTunnelDigging(CGameObject* pEntrance)
{
    CTunnel* p = TunnelOf(pEntrance);
    if (!p) return;
    if (p->m_dwFlags & TUNNEL_DIGGING) StopDigging(p);
    else StartDigging(p);
}

void RecallTunnel(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance)) p->Recall();
}

void BreakOutTunnel(CGameObject* pEntrance)
{
    if (CTunnel* p = TunnelOf(pEntrance)) RequestBreakOut(p);
}
