// Computer-player tasks: the model, membership, requests, chains and the task table.
#include "AITask.h"

#include "CompPlayer.h"

int32_t g_aAITaskCount[8] = {};
CAITask* g_aAITasks[8][kAIMaxTasksPerPlayer] = {};

bool CObjectGroup::Add(uint16_t /*oi*/) { return false; }

bool CObjectGroup::Remove(uint16_t /*oi*/) { return false; }

int CObjectGroup::Find(uint16_t /*oi*/) const { return -1; }

CAITask::CAITask() = default;

CAITask::CAITask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : m_nRole(nRole), m_nDomain(nDomain), m_nTemplate(nTemplate), m_pOwner(pOwner)
{
    if (pOwner) m_nPlayer = pOwner->m_nPlayer;
}

CAITask::~CAITask() = default;

bool CAITask::NeedsUnits() { return false; }

void CAITask::RequestUnits() {}

void CAITask::SetRole(int nRole) { m_nRole = nRole; }

void CAITask::AddMember(uint16_t /*oi*/) {}

void CAITask::RemoveMember(uint16_t /*oi*/) {}

void CAITask::PurgeMembers() {}

int CAITask::CountMembersOfType(int /*nTypeCode*/) const { return 0; }

bool CAITask::HasRequestFor(int /*nSpec*/) const { return false; }

void CAITask::BindScoutPoint(CScoutPoint* /*pPoint*/) {}

void CAITask::ReleaseScoutPoint() {}

CAISeaTask::CAISeaTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
}

void CAISeaTask::SetRole(int nRole) { m_nRole = nRole; }

CAIAirTask::CAIAirTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
}

void CAIAirTask::SetRole(int nRole) { m_nRole = nRole; }

CAIPostTask::CAIPostTask(CCompPlayer* pOwner, int nDomain, int nRole, int nTemplate)
    : CAITask(pOwner, nDomain, nRole, nTemplate)
{
}

void CAIPostTask::SetRole(int nRole) { m_nRole = nRole; }

void CAITaskChain::Add(CAITask* /*pTask*/) {}

void CAITaskChain::Append(CAITask* /*pTask*/) {}

void CAITaskChain::UpdateAll() {}

bool CAITaskChain::IsSatisfied(int /*nTemplate*/) const { return false; }

void CAITaskChain::Free() {}

void CAITaskRefList::Add(CAITask* /*pTask*/) {}

void CAITaskRefList::Remove(CAITask* /*pTask*/) {}

int CAITaskRefList::SumCommitted(int /*nDomain*/) const { return 0; }

void CAITaskRefList::Free() {}

CAITask* GetAITask(int /*nPlayer*/, int /*nIndex*/) { return nullptr; }
