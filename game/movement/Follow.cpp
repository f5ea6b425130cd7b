// Following a leader in formation: the follow block of the navigator and the speed a
// follower drives at to keep its place next to the leader.
#include "movement/DriveStep.h"
#include "movement/FollowerList.h"
#include "movement/Navigator.h"
#include "movement/Octagonal.h"
#include "objects/Moveable.h"

#include <algorithm>
#include <cmath>

void CNavigator::FollowObject(CGameObject* pLeader, float fSpeed, const Vec3* pOffset, CFollowerList* pFormation)
{
    m_pLeader = pLeader;
    m_pFormation = pFormation;
    m_nFollowParam = 0;
    m_pFollowerNode = nullptr;
    m_fFollowSpeed = fSpeed;
    m_vFollowOffset = *pOffset;
    const float v[2] = {pOffset->x, pOffset->z};
    m_fFollowDistance = OctagonalLength(v);
    m_mt = MOVE_FOLLOW;
}

void CNavigator::StopFollowing()
{
    if (m_mt != MOVE_FOLLOW)
        return;
    if (m_pLeader) {
        SetMoveType(MOVE_NORMAL);
        m_pLeader = nullptr;
        if (m_pFollowerNode)
            CFollowerList::ReleaseSlot(m_pFollowerNode);
        m_pFollowerNode = nullptr;
    } else if (m_pFormation) {
        CFollowerList* pFormation = m_pFormation;
        m_pFormation = nullptr;
        pFormation->StopAll();
        pFormation->Clear();
        delete pFormation;
        SetMoveType(MOVE_NORMAL);
    }
}

float CNavigator::GetFollowSpeed() const
{
    if (!m_pLeader) {
        float s = m_pFormation ? m_pFormation->GetLeaderSpeed() : m_fFollowSpeed;
        if (m_fSpeedLimit > 0.0f)
            s = std::min(s, m_fSpeedLimit);
        return s;
    }
    if (!(m_pLeader->State & STATE_MOVING_KEPT))
        return m_fFollowSpeed;

    const CNavigator* pLeaderNav = GetNavigator(m_pLeader);
    const float ls = pLeaderNav ? pLeaderNav->m_fCurrentSpeed : 0.0f;
    // The follower's world position in the leader's frame: the transposed rotation and
    // the translation -R^T t of the leader's world matrix.
    const C3DMatrix& m = m_pLeader->mWorld;
    const Vec3 w = m_pUnit->vWorldPos;
    const float fRotated = w.x * m._31 + w.y * m._32 + w.z * m._33;
    const float fShift = -(m._41 * m._31 + m._42 * m._32 + m._43 * m._33);
    const float lz = fRotated + fShift;
    const float dz = lz - m_vFollowOffset.z;
    const float s = ls - dz;
    const float f = HasType(m_pUnit->Type, TYPE_AIRCRAFT) ? 0.6f : 0.2f;
    const float fCap = m_fFollowSpeed * 1.2f;
    const float c = s < fCap ? s : fCap;
    const float fFloor = ls * f;
    return c > fFloor ? c : fFloor;
}
