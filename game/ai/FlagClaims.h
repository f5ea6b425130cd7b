// Capture the Flag: the flags sorted by distance from the base, each with the task that
// claimed it.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CAITask;
class CGameObject;

struct CFlagClaim {
    int32_t m_nTaskIndex = 0;            // claiming task's table index; 0 means free
    float m_fDistance = 0.0f;            // from the base
    CGameObject* m_pFlag = nullptr;
    CFlagClaim* m_pNext = nullptr;
    CFlagClaim* m_pPrev = nullptr;
};

class CFlagClaimList {
public:
    int32_t m_bEnabled = 1;
    Vec3 m_vBasePosition;
    CFlagClaim* m_pFirst = nullptr;
    CFlagClaim* m_pLast = nullptr;
    int32_t m_nCount = 0;

    CFlagClaimList() = default;
    ~CFlagClaimList() { Free(); }
    CFlagClaimList(const CFlagClaimList&) = delete;
    CFlagClaimList& operator=(const CFlagClaimList&) = delete;

    void Build(int bEnabled, const Vec3& vBasePosition);
    // Files a flag in order of distance from the base.
    void Add(CGameObject* pFlag);
    // The flag the task claims (its earlier claim or the nearest free one), null when none.
    CGameObject* Claim(CAITask* pTask);
    void Free();
};
