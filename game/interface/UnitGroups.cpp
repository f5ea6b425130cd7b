/*
 * Keeps ten lists of object ids and turns one of them into the current selection on request. Each
 * operation checks the group number before it touches m_aGroups, and the list and all-group forms
 * go through the single-id ones, so the check and the change to a group stay in few places.
 */
#include "interface/UnitGroups.h"

CUnitGroups::~CUnitGroups()
{
    for (CObjectGroup& group : m_aGroups) group.Clear();
}

void CUnitGroups::AssignGroup(const CObjectIdList& list, int nGroup)
{
    if (!IsGroup(nGroup)) return;
    m_aGroups[nGroup].Clear();
    // The old members go first, so the group ends up holding the ids of the list alone;
    // AddListToGroup by itself extends it.
    AddListToGroup(list, nGroup);
}

void CUnitGroups::AddListToGroup(const CObjectIdList& list, int nGroup)
{
    if (!IsGroup(nGroup)) return;
    for (int i = 0; i < list.GetCount(); ++i) m_aGroups[nGroup].Add(list[i]);
}

void CUnitGroups::AddToGroup(uint16_t oi, int nGroup)
{
    if (IsGroup(nGroup)) m_aGroups[nGroup].Add(oi);
}

void CUnitGroups::RemoveFromGroup(uint16_t oi, int nGroup)
{
    if (IsGroup(nGroup)) m_aGroups[nGroup].Remove(oi);
}

void CUnitGroups::RemoveFromAll(uint16_t oi)
{
    for (int g = 0; g < kGroups; ++g) RemoveFromGroup(oi, g);
}

void CUnitGroups::RemoveListFromAll(const CObjectIdList& list)
{
    for (int i = 0; i < list.GetCount(); ++i) RemoveFromAll(list[i]);
}

bool CUnitGroups::Contains(uint16_t oi, int nGroup) const { return IsGroup(nGroup) && m_aGroups[nGroup].Contains(oi); }

uint16_t CUnitGroups::GetLeader(int nGroup) const { return IsGroup(nGroup) ? m_aGroups[nGroup].First() : 0xFFFF; }

CObjectGroup* CUnitGroups::GetGroup(int nGroup) { return IsGroup(nGroup) ? &m_aGroups[nGroup] : nullptr; }

int CUnitGroups::GetCount(int nGroup) const { return IsGroup(nGroup) ? m_aGroups[nGroup].GetCount() : 0; }

void CUnitGroups::ClearGroup(int nGroup)
{
    if (IsGroup(nGroup)) m_aGroups[nGroup].Clear();
}

void CUnitGroups::SelectGroup(int nGroup) const
{
    // Both selections are emptied before the number is checked, so a call with 10 still deselects
    // everything.
    g_OtherSelection.Clear();
    g_OwnSelection.Clear();
    if (!IsGroup(nGroup)) return;
    const CObjectGroup& group = m_aGroups[nGroup];
    for (int i = 0; i < group.GetCount(); ++i) g_OwnSelection.Add(group[i]);
}
