// The local player's ten numbered unit groups (0..9), recalled by key or by the command
// panel's group buttons. They are this machine's own aid: never sent, saved or checksummed.
// A group number outside 0..9 names no group: every operation takes it as a no-op or an empty
// answer.
#pragma once

#include "interface/ObjectIdList.h"

#include <cstdint>

class CUnitGroups {
public:
    static constexpr int kGroups = 10;

    CUnitGroups() = default;
    ~CUnitGroups();

    static bool IsGroup(int nGroup) { return nGroup >= 0 && nGroup < kGroups; }

    void AssignGroup(const CObjectIdList& list, int nGroup);
    void AddListToGroup(const CObjectIdList& list, int nGroup);
    void AddToGroup(uint16_t oi, int nGroup);
    void RemoveFromGroup(uint16_t oi, int nGroup);
    void RemoveFromAll(uint16_t oi);
    void RemoveListFromAll(const CObjectIdList& list);
    bool Contains(uint16_t oi, int nGroup) const;
    // The group's first id, 0xFFFF when it is empty or no group.
    uint16_t GetLeader(int nGroup) const;
    // Null for no group.
    CObjectGroup* GetGroup(int nGroup);
    int GetCount(int nGroup) const;
    void ClearGroup(int nGroup);
    // Both selections emptied, then the group's ids selected in group order (none for no group).
    void SelectGroup(int nGroup) const;

private:
    CObjectGroup m_aGroups[kGroups];
};
