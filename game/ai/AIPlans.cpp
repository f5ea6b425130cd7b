// The computer player's plan execution: starting tasks, handing out pools, mass attacks.
#include "CompPlayer.h"

int CCompPlayer::ExecutePendingPlan() { return 0; }

void CCompPlayer::StartTask(int /*nRole*/, int /*nDomain*/, int /*nTemplate*/) {}

void CCompPlayer::DistributePools() {}

void CCompPlayer::FillTasksFromPool(int /*nDomain*/, CAITask* /*pFirst*/) {}

void CCompPlayer::FindStrongestEnemy() {}

bool CCompPlayer::IsEnemyNearBase() const { return false; }

int CCompPlayer::CountAttackUnits() { return 0; }

void CCompPlayer::SendAllToAttack(int /*nEnemy*/) {}

void CCompPlayer::CheckMassAttack() {}
