// The production planner of a computer player.
#include "ProductionPlanner.h"

#include "AIRecordIO.h"

CProductionPlanner::CProductionPlanner(CPlayer* pPlayer) : m_pPlayer(pPlayer) {}

void CProductionPlanner::FreeOrders() {}

bool CProductionPlanner::Load(CAIRecordReader& in) { return !in.Failed(); }

void CProductionPlanner::Save(CAIRecordWriter& /*out*/) const {}
