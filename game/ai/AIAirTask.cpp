// Air task behaviour.
#include "AITask.h"

void CAIAirTask::Update() {}

void CAIAirTask::Patrol(int nTimeSpan) { CAITask::Patrol(nTimeSpan); }

void CAIAirTask::ChooseMission() {}

void CAIAirTask::ReturnToAirfield() {}

void CAIAirTask::StrikeEnemyBase() {}

bool CAIAirTask::AllAtAirfield() const { return false; }

bool CAIAirTask::AnyLowOnFuel() const { return false; }

bool CAIAirTask::AnyOutOfAmmo() const { return false; }
