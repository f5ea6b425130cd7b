// The formation record of a follow order.
#include "movement/FollowerList.h"

#include "movement/Navigator.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"

CFollowerNode* CFollowerList::AddFollower(float dx, float dz, CGameObject* pUnit)
{
    CFollowerNode* pNode = new CFollowerNode;
    pNode->dx = dx;
    pNode->dz = dz;
    const float v[2] = {dx, dz};
    pNode->fLength = OctagonalLength(v);
    pNode->pFollower = pUnit;

    CFollowerNode* pAfter = nullptr;
    for (CFollowerNode* p = m_pFirst; p && !(pNode->fLength < p->fLength); p = p->pNext)
        pAfter = p;
    pNode->pPrev = pAfter;
    pNode->pNext = pAfter ? pAfter->pNext : m_pFirst;
    if (pNode->pNext)
        pNode->pNext->pPrev = pNode;
    if (pAfter)
        pAfter->pNext = pNode;
    else
        m_pFirst = pNode;
    return pNode;
}

void CFollowerList::Clear()
{
    for (CFollowerNode* p = m_pFirst; p;) {
        CFollowerNode* pNext = p->pNext;
        delete p;
        p = pNext;
    }
    m_pFirst = nullptr;
}

void CFollowerList::ReleaseFollowers()
{
    for (CFollowerNode* p = m_pFirst; p; p = p->pNext) {
        CGameObject* pFollower = p->pFollower;
        p->ForgetUnit();
        if (CNavigator* pNav = GetNavigator(pFollower)) {
            pNav->m_pFollowerNode = nullptr;
            pNav->StopFollowing();
        }
    }
}

void CFollowerList::Disband()
{
    ReleaseFollowers();
    if (CNavigator* pLeaderNav = GetNavigator(m_pLeader))
        pLeaderNav->SetMoveType(0);
    Clear();
}

float CFollowerList::GetFormationSpeed() const
{
    const CNavigator* pNav = GetNavigator(m_pLeader);
    return pNav ? pNav->m_fFollowSpeed : 0.0f;
}
