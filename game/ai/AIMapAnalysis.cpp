// Map analysis of the computer player: routes, terrain and the choice of domains.
#include "CompPlayer.h"

void CCompPlayer::PlanGroundRoutes() {}

void CCompPlayer::PlanSeaRoutes() {}

void CCompPlayer::AnalyseTerrain() {}

void CCompPlayer::ChooseDomains() {}

int CCompPlayer::NextAttackDue() { return -1; }

RoutePoint* CCompPlayer::GetRouteEnd(int /*i*/) { return nullptr; }

bool CCompPlayer::CanAddTask(int /*nRole*/, int /*nDomain*/, int /*nTemplate*/) { return false; }
