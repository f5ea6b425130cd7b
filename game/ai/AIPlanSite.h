// Our own game command 127: a computer player enters the site it chose for a construction
// truck in its base plan. The site search also moves the search rings of the plan entry it
// searched around; the command carries those rings too, so that a replay, which runs only the
// recorded commands, keeps the same plan and the same reserved cells as the match had.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

struct CGameMessage;
class CBasePlan;
class ConstructionTruck;

// Layout of command 127 (CMD_AI_PLAN_SITE), 60 bytes, little-endian:
//   +12 truck id (u16), +14 player (u16),
//   +16 column, +20 row of the site's cell (i32),
//   +24 index in the plan's chain of the entry whose rings the search moved, -1 none (i32),
//   +28 that entry's near ring, +44 its shore ring (4 x i32 each: column minimum, column
//   maximum, row minimum, row maximum; zero when there is no such entry).
constexpr int32_t kAIPlanSiteSize = 60;

// The near and shore rings of every entry of a plan, in chain order.
using PlanRings = std::vector<std::array<int32_t, 8>>;
PlanRings CapturePlanRings(const CBasePlan* pPlan);

// Fills the 60 bytes of command 127 for the truck's site: the rings of the first entry of
// the plan that differ from those captured before the search.
void BuildAIPlanSite(uint8_t* pMessage, const ConstructionTruck* pTruck, int nPlayer, int nColumn, int nRow,
                     const CBasePlan* pPlan, const PlanRings& before);

// Whether the message built by BuildAIPlanSite names an entry whose rings the search moved.
bool AIPlanSiteMovesRings(const uint8_t* pMessage);

// The handler: sets the moved rings, makes the truck's entry at the cell with the reserve
// radius of its building, reserves its cells and adds it to the plan. Cell 0, 0 says that
// the searches found no site: then only the rings are set and no entry is made. A message that does
// not name a live truck of that computer player, a cell or ring out of range or an entry
// the plan does not have changes nothing.
void OnCommandAIPlanSite(const CGameMessage* pMessage);
// The validator's check: everything the handler tests, and never from another machine.
bool CheckAIPlanSite(const CGameMessage* pMessage, int nSender);
