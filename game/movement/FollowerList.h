// The formation record of a follow order: the leader and a chain of follower nodes,
// filed by the octagonal length of their offsets. The leader's navigator owns it.
#pragma once

#include <cstdint>

class CGameObject;

struct CFollowerNode {
    float dx = 0.0f;
    float dz = 0.0f;
    float fLength = 0.0f;              // octagonal length of (dx, dz)
    CGameObject* pFollower = nullptr;
    CFollowerNode* pNext = nullptr;
    CFollowerNode* pPrev = nullptr;

    // The node's follower becomes null.
    void ForgetUnit() { pFollower = nullptr; }
};

class CFollowerList {
public:
    explicit CFollowerList(CGameObject* pLeader) : m_pLeader(pLeader) {}
    ~CFollowerList() { Clear(); }
    CFollowerList(const CFollowerList&) = delete;
    CFollowerList& operator=(const CFollowerList&) = delete;

    // A new node {dx, dz, unit}, filed before the first node with a greater length
    // (nodes of equal length keep their order of arrival).
    CFollowerNode* AddFollower(float dx, float dz, CGameObject* pUnit);
    // Frees every node and empties the record.
    void Clear();
    // Every follower still in the record stops following and forgets its node.
    void ReleaseFollowers();
    // The followers are released; the leader's move type becomes 0.
    void Disband();
    // The speed the formation moves at: the leader's joining speed.
    float GetFormationSpeed() const;

    CGameObject* m_pLeader = nullptr;
    CFollowerNode* m_pFirst = nullptr;
    int32_t m_nReserved = 0;
};
