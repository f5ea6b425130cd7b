// The defence post task.
#include "AITask.h"

bool CAIPostTask::NeedsUnits() { return false; }

void CAIPostTask::Update() {}

void CAIPostTask::RequestUnits() {}

bool CAIPostTask::HasEnoughTurrets() const { return false; }

bool CAIPostTask::HasEnoughGuards() const { return false; }

void CAIPostTask::RequestTurret() {}

void CAIPostTask::RequestGuard() {}

void CAIPostTask::FindPostPosition() {}

void CAIPostTask::GatherAtPost() {}

void CAIPostTask::CheckPurchase() {}
