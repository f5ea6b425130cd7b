// Hit points as an interface.
#include "objects/Damageable.h"

#include "RecordBytes.h"

#include <algorithm>

int CDamageable::TakeDamage(int nAmount)
{
    // The sum is done in 64 bits so that it can pass below zero before the clamp: 30 points less
    // 50 gives -20, stored as 0. A negative amount adds points.
    const int64_t nLeft = int64_t(m_dwCurrentHitPoints) - nAmount;
    m_dwCurrentHitPoints = uint32_t(std::clamp<int64_t>(nLeft, 0, UINT32_MAX));
    return int(m_dwCurrentHitPoints);
}

void CDamageable::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, m_dwMaxHitPoints);
    PutU32(out, m_dwCurrentHitPoints);
    PutU32(out, m_dwTimeOfDeath);
}

bool CDamageable::Load(const uint8_t* pData, int nLength)
{
    // No record at all counts as success and keeps the members, so pData is not looked at.
    if (nLength <= 0)
        return true;
    if (uint32_t(nLength) < RECORD_BYTES || !pData)
        return false;
    m_dwMaxHitPoints = GetU32(pData);
    m_dwCurrentHitPoints = GetU32(pData + 4);
    m_dwTimeOfDeath = GetU32(pData + 8);
    return true;
}
