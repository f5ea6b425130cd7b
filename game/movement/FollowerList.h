// The formation record of a follow order: the leader and a chain of follower nodes,
// filed by the octagonal length of their offsets. The leader's navigator owns it. It runs
// inside the slice on every machine: nothing in it reads anything local.
#pragma once

#include <cstdint>

class CGameObject;

struct CFollowerNode {
    float dx = 0.0f;
    float dz = 0.0f;
    float fLength = 0.0f;              // octagonal length of (dx, dz)
    CGameObject* pFollower = nullptr;  // null: the slot is free (nothing fills it again)
    CFollowerNode* pNext = nullptr;
    CFollowerNode* pPrev = nullptr;
};

class CFollowerList {
public:
    explicit CFollowerList(CGameObject* pLeader) : m_pLeader(pLeader) {}
    ~CFollowerList() { Clear(); }
    CFollowerList(const CFollowerList&) = delete;
    CFollowerList& operator=(const CFollowerList&) = delete;

    void SetLeader(CGameObject* pLeader) { m_pLeader = pLeader; }
    // Files the node by the octagonal length of its offset (which it computes) before the
    // first node of an equal or greater length, or at the end.
    void AddSorted(CFollowerNode* pNode);
    // A new node {dx, dz, unit}, filed as AddSorted does.
    CFollowerNode* AddSorted(float dx, float dz, CGameObject* pUnit);
    // The node's slot becomes free.
    static void ReleaseSlot(CFollowerNode* pNode) { pNode->pFollower = nullptr; }
    // Every node whose unit is destroyed frees its slot; 1.
    int PruneDead();
    // Every follower still in a slot stops following and frees it; the leader's move type
    // becomes 0.
    void StopAll();
    // Frees every node; the list is left without nodes and without a leader.
    void Clear();
    // Every follower in a slot follows the leader again, at its current speed, from the
    // place of its node (which it keeps).
    void RebindFollowers();
    // A new leader from the followers: the candidate, or without one the first follower in
    // a slot. 1 when a leader was set.
    int PromoteLeader(CGameObject* pCandidate);
    // The speed the leader drives at: its joining speed, slowed for its farthest follower.
    float GetLeaderSpeed() const;
    // The slice's step of a follower in its slot: a standing follower of a moving leader is
    // set moving; 1.
    int IdleFollowerStep(CFollowerNode* pNode);

    CGameObject* m_pLeader = nullptr;
    CFollowerNode* m_pFirst = nullptr;
    int32_t m_nReserved = 0;

private:
    // The node's unit and the leader change places: the candidate leads (holding the list),
    // the old leader takes the node.
    void SwapWithLeader(CFollowerNode* pNode);
};
