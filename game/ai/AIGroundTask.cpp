// Ground and sea task behaviour, and the Capture-the-Flag claims.
#include "CompPlayer.h"

void CAITask::Update() {}

void CAITask::Patrol(int /*nTimeSpan*/) {}

void CAITask::Regroup() {}

void CAITask::Reinforce() {}

void CAITask::Attack() {}

void CAITask::ChooseTarget() {}

void CAITask::ChooseNearTarget() {}

void CAITask::AttachTarget(CAITarget* /*pTarget*/) {}

void CAITask::DetachTarget() {}

bool CAITask::HasLiveTarget() const { return false; }

bool CAITask::HasMembers() const { return false; }

bool CAITask::IsHalfStrength() const { return false; }

bool CAITask::IsHunted() const { return false; }

void CAITask::MoveMembersTo(const Vec3& /*vPoint*/) {}

void CAITask::SendFightersTo(const Vec3& /*vPoint*/) {}

void CAITask::MoveToScoutPoint() {}

void CAITask::ReturnToBase() {}

void CAITask::Evade(bool /*bHunted*/) {}

Vec3 CAITask::FindSafeSpot() { return Vec3(); }

void CAITask::GoForFlag() {}

bool CAITask::MoveAlongRoute(CGameObject* /*pUnit*/, const Vec3& /*vFrom*/, const Vec3& /*vTo*/, float /*fRange*/)
{
    return false;
}

void CAISeaTask::Update() { CAITask::Update(); }

void CCompPlayer::InitFlagClaims() {}

void CFlagClaimList::Build(int /*bEnabled*/, const Vec3& /*vBasePosition*/) {}

void CFlagClaimList::Add(CGameObject* /*pFlag*/) {}

CGameObject* CFlagClaimList::Claim(CAITask* /*pTask*/) { return nullptr; }

void CFlagClaimList::Free() {}
