// The formation record of a follow order.
#include "movement/FollowerList.h"

#include "movement/Navigator.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"

namespace {

// STATE_STOPPED_KEPT counts as moving in both tests of IdleFollowerStep: such a follower is not
// set moving, and such a leader still sets its standing followers moving.
constexpr uint32_t kMovingBits = STATE_MOVING | STATE_STOPPED_KEPT;
// The lag a formation accepts before its leader slows down, and how much it slows per unit.
constexpr float kAcceptedLag = 20.0f;
constexpr float kSlowingPerLag = 0.2f;

// Null counts as not destroyed, so PruneDead passes over slots that are already free, and a
// formation without a leader takes the swap branch of PromoteLeader.
bool IsDestroyed(const CGameObject* pObject) { return pObject && (pObject->State & STATE_DESTROYED); }

} // namespace

void CFollowerList::AddSorted(CFollowerNode* pNode)
{
    pNode->fLength = OctagonalLength(pNode->dx, pNode->dz);
    CFollowerNode* pAfter = nullptr;
    // The strict comparison stops at the first equal length, so with 5 and 10 filed a new 10 goes
    // between them.
    for (CFollowerNode* p = m_pFirst; p && p->fLength < pNode->fLength; p = p->pNext)
        pAfter = p;
    pNode->pPrev = pAfter;
    pNode->pNext = pAfter ? pAfter->pNext : m_pFirst;
    if (pNode->pNext)
        pNode->pNext->pPrev = pNode;
    if (pAfter)
        pAfter->pNext = pNode;
    else
        m_pFirst = pNode;
}

CFollowerNode* CFollowerList::AddSorted(float dx, float dz, CGameObject* pUnit)
{
    auto* pNode = new CFollowerNode;
    pNode->dx = dx;
    pNode->dz = dz;
    pNode->pFollower = pUnit;
    // From here the list owns the node: Clear deletes it, and a caller may keep the pointer only
    // until then.
    AddSorted(pNode);
    return pNode;
}

int CFollowerList::PruneDead()
{
    for (CFollowerNode* p = m_pFirst; p; p = p->pNext)
        if (IsDestroyed(p->pFollower))
            ReleaseSlot(p);
    return 1;
}

void CFollowerList::StopAll()
{
    for (CFollowerNode* p = m_pFirst; p; p = p->pNext) {
        CGameObject* pFollower = p->pFollower;
        if (!pFollower)
            continue;
        // Slot and place pointer are cleared before StopFollowing, because outside the follow mode
        // that returns at once and would leave a pointer to a node that Clear deletes.
        ReleaseSlot(p);
        if (CNavigator* pNav = GetNavigator(pFollower)) {
            pNav->m_pFollowerNode = nullptr;
            pNav->StopFollowing();
        }
    }
    if (CNavigator* pLeaderNav = GetNavigator(m_pLeader))
        pLeaderNav->SetMoveType(0);
}

// No navigator is told, so while followers still hold places StopAll has to run first, as
// CNavigator::StopFollowing does.
void CFollowerList::Clear()
{
    for (CFollowerNode* p = m_pFirst; p;) {
        CFollowerNode* pNext = p->pNext;
        delete p;
        p = pNext;
    }
    m_pFirst = nullptr;
    m_pLeader = nullptr;
}

void CFollowerList::RebindFollowers()
{
    for (CFollowerNode* p = m_pFirst; p; p = p->pNext) {
        CNavigator* pNav = GetNavigator(p->pFollower);
        if (!pNav)
            continue;
        const Vec3 vOffset(p->dx, 0.0f, p->dz);
        // FollowObject sets the navigator's place to null, so the node has to be handed over after
        // it, not before.
        pNav->FollowObject(m_pLeader, pNav->GetSpeed(), &vOffset, nullptr);
        // The follower keeps its place, so the new leader still slows for it.
        pNav->SetFollowerNode(p);
    }
}

void CFollowerList::SwapWithLeader(CFollowerNode* pNode)
{
    CGameObject* pOld = m_pLeader;
    CGameObject* pNew = pNode->pFollower;
    CNavigator* pNewNav = GetNavigator(pNew);
    CNavigator* pOldNav = GetNavigator(pOld);
    // Both speeds are read before either FollowObject call changes the navigators they come from.
    const float fNewSpeed = pNewNav ? pNewNav->GetSpeed() : 0.0f;
    const float fOldSpeed = pOldNav ? pOldNav->GetSpeed() : 0.0f;
    const Vec3 vNone(0.0f, 0.0f, 0.0f);
    const Vec3 vOffset(pNode->dx, 0.0f, pNode->dz);
    pNode->pFollower = pOld;
    m_pLeader = pNew;
    // Passing this list with a null leader makes the new leader its holder. The old leader's call
    // below passes a null formation, so it lets go and two navigators never own the same list.
    if (pNewNav)
        pNewNav->FollowObject(nullptr, fNewSpeed, &vNone, this);
    if (pOldNav) {
        pOldNav->FollowObject(pNew, fOldSpeed, &vOffset, nullptr);
        pOldNav->SetFollowerNode(pNode);
    }
}

int CFollowerList::PromoteLeader(CGameObject* pCandidate)
{
    // A destroyed candidate is treated like none at all, and the choice falls to the chain below.
    if (pCandidate && !IsDestroyed(pCandidate)) {
        if (pCandidate == m_pLeader)
            return 1;
        CFollowerNode* pNode = m_pFirst;
        while (pNode && pNode->pFollower != pCandidate)
            pNode = pNode->pNext;
        // A living candidate without a slot here changes nothing.
        if (!pNode)
            return 0;
        SwapWithLeader(pNode);
        RebindFollowers();
        return 1;
    }
    // The chain is sorted by length, so the first occupied slot is the one with the shortest
    // offset.
    CFollowerNode* pNode = m_pFirst;
    while (pNode && !pNode->pFollower)
        pNode = pNode->pNext;
    if (!pNode)
        return 0;
    if (!IsDestroyed(m_pLeader)) {
        SwapWithLeader(pNode);
    } else {
        // The dead leader lets the list go to the nearest follower, whose slot stays free.
        CGameObject* pNew = pNode->pFollower;
        ReleaseSlot(pNode);
        if (CNavigator* pOldNav = GetNavigator(m_pLeader)) {
            // The pointer is cleared directly, since StopFollowing on the old leader would delete
            // the list that now passes to the new one.
            pOldNav->m_pFormation = nullptr;
            pOldNav->SetMoveType(0);
        }
        m_pLeader = pNew;
        if (CNavigator* pNewNav = GetNavigator(pNew)) {
            const float fSpeed = pNewNav->GetSpeed();
            const Vec3 vNone(0.0f, 0.0f, 0.0f);
            pNewNav->FollowObject(nullptr, fSpeed, &vNone, this);
        }
    }
    RebindFollowers();
    return 1;
}

float CFollowerList::GetLeaderSpeed() const
{
    const CNavigator* pLeaderNav = GetNavigator(m_pLeader);
    if (!pLeaderNav)
        return 0.0f;
    const float fBase = pLeaderNav->m_fFollowSpeed;
    float fMaxLag = 0.0f;
    for (const CFollowerNode* p = m_pFirst; p; p = p->pNext) {
        if (!p->pFollower)
            continue;
        // The slot is the offset carried through the leader's world matrix, so it turns with the
        // leader; the lag is measured in x and z only.
        const Vec3 vOffset(p->dx, 0.0f, p->dz);
        Vec3 vSlot;
        VectorTransform(&vSlot, &vOffset, &m_pLeader->mWorld);
        const float fLag =
            OctagonalLength(vSlot.x - p->pFollower->vWorldPos.x, vSlot.z - p->pFollower->vWorldPos.z);
        if (fLag > fMaxLag)
            fMaxLag = fLag;
        // One lag above the base speed ends the walk, so nodes farther down the chain are not
        // measured.
        if (fLag > fBase)
            break;
    }
    const float fExcess = fMaxLag - kAcceptedLag;
    if (fExcess <= 0.0f)
        return fBase;
    // With base 30 and lag 45 the excess is 25 and the speed 30 - 0.2 * 25 = 25. The floor would
    // be 6 for a ground leader and 24 for an aircraft.
    const float fFloor = fBase * (HasType(m_pLeader->Type, TYPE_AIRCRAFT) ? 0.8f : 0.2f);
    const float fSpeed = fBase - kSlowingPerLag * fExcess;
    return fSpeed < fFloor ? fFloor : fSpeed;
}

int CFollowerList::IdleFollowerStep(CFollowerNode* pNode)
{
    CGameObject* pFollower = pNode ? pNode->pFollower : nullptr;
    CNavigator* pNav = GetNavigator(pFollower);
    if (!pNav || !m_pLeader)
        return 1;
    if (HasType(pFollower->Type, TYPE_AIRCRAFT) || (pFollower->State & kMovingBits))
        return 1;
    // A standing follower of a standing leader has nothing to do (its look ahead along the
    // leader's heading would change nothing).
    if (!(m_pLeader->State & kMovingBits))
        return 1;
    // The point lies 5 units ahead in the follower's own frame, not the leader's.
    const Vec3 vAhead(0.0f, 0.0f, 5.0f);
    Vec3 vPoint;
    VectorTransform(&vPoint, &vAhead, &pFollower->mWorld);
    pNav->MoveTo(&vPoint, 0.0f, 10.0f, 2);
    return 1;
}
