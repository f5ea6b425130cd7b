// What commands 28 to 31 do to the tunnel of a tunnel entrance: stop the digging, toggle
// it, recall every unit inside to its nearest door, break out. An object that is no tunnel
// entrance, or an entrance without a tunnel yet, is left alone.
#pragma once

class CGameObject;

void StopTunnelDigging(CGameObject* pEntrance);
void ToggleTunnelDigging(CGameObject* pEntrance);
void RecallTunnel(CGameObject* pEntrance);
void BreakOutTunnel(CGameObject* pEntrance);
