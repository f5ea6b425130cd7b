// The computer player's knowledge of its enemies: targets, items and key buildings.
#include "AIEnemy.h"

#include "AIRecordIO.h"
#include "CompPlayer.h"

void CCompPlayer::OnEnemySpotted(uint16_t /*oi*/, int /*nTaskIndex*/) {}

void CCompPlayer::OnAttacked(CGameObject* /*pHit*/, CGameObject* /*pAttacker*/, int /*nDamage*/) {}

bool CAITargetItem::Load(CAIRecordReader& in) { return !in.Failed(); }

void CAITargetItem::Save(CAIRecordWriter& /*out*/) const {}

int GetItemStrength(const CGameObject* /*pObject*/) { return 0; }

void CAITarget::AddObject(uint16_t /*oi*/) {}

void CAITarget::RemoveItem(uint16_t /*oi*/) {}

void CAITarget::RefreshItem(uint16_t /*oi*/) {}

void CAITarget::Recompute() {}

bool CAITarget::NeedsForces(int /*nDomain*/) const { return false; }

void CAITarget::AttachTask(CAITask* /*pTask*/) {}

void CAITarget::DetachTask(CAITask* /*pTask*/) {}

void CAITarget::FreeItems() {}

bool CAITarget::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAITarget::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAITarget::Save(CAIRecordWriter& /*out*/) const {}

void CAITarget::SaveLinks(CAIRecordWriter& /*out*/) const {}

void CAITaskCandidates::Add(CAITarget* /*pTarget*/) {}

bool CAITaskCandidates::Contains(const CAITarget* /*pTarget*/) const { return false; }

void CAITaskCandidates::Free() {}

bool CAITaskCandidates::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAITaskCandidates::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAITaskCandidates::Save(CAIRecordWriter& /*out*/) const {}

void CAITaskCandidates::SaveLinks(CAIRecordWriter& /*out*/) const {}

void CAIEnemyInfo::AddObject(uint16_t /*oi*/) {}

void CAIEnemyInfo::RemoveObject(uint16_t /*oi*/) {}

void CAIEnemyInfo::RefreshObject(uint16_t /*oi*/) {}

void CAIEnemyInfo::NoteKeyBuilding(CGameObject* /*pObject*/) {}

void CAIEnemyInfo::ForgetKeyBuilding(CGameObject* /*pObject*/) {}

void CAIEnemyInfo::TotalStrength() {}

bool CAIEnemyInfo::HasTargetNearBase() const { return false; }

void CAIEnemyInfo::FreeTargets() {}

bool CAIEnemyInfo::Load(CAIRecordReader& in) { return !in.Failed(); }

bool CAIEnemyInfo::LoadLinks(CAIRecordReader& in) { return !in.Failed(); }

void CAIEnemyInfo::Save(CAIRecordWriter& /*out*/) const {}

void CAIEnemyInfo::SaveLinks(CAIRecordWriter& /*out*/) const {}
