// Fighting inside tunnels: armed units that meet inside a tunnel fight by a simple rule. A
// transit item picks an enemy item ahead of it (up to 6 sections) or the nearest item that
// shoots at it, stands while it has a target and fires its unit's ready weapons (and its
// turrets') at the target's unit every slice. Ownership is compared by player only, so the
// units of allied players fight each other in there too.
#pragma once

#include <cstdint>

class CTunnel_Item;

// How far ahead an item looks for an enemy, in sections.
constexpr int kTunnelLookAhead = 6;
// Display level of a section where a turret's shot hit.
constexpr int32_t kDisplayLevelHit = 9;

// The per-slice decision of a travelling armed item; true when a weapon fired.
bool Fight(CTunnel_Item* pItem);
bool FireAtTarget(CTunnel_Item* pItem);
void SeekEnemy(CTunnel_Item* pItem);
void TargetNearestAttacker(CTunnel_Item* pItem);
// The item's unit takes the damage (nothing without a unit).
void DamageUnit(CTunnel_Item* pItem, int nAmount);
// The item's unit has no hit points left.
bool IsDead(const CTunnel_Item* pItem);
