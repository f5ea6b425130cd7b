// The spinning model node: its turn about y follows the time it is animated with.
#include "SpinningModel.h"

#include <cmath>

namespace {
constexpr float kFullTurn = 6.2831853f;
}

CSpinningModel::CSpinningModel(DWORD dwNow) : m_dwStart(dwNow) {}

CSpinningModel::~CSpinningModel() = default;

float CSpinningModel::SpinAngleAt(DWORD dwTime) const
{
    const DWORD dwInTurn = (dwTime - m_dwStart) % m_dwTurnMs;
    return float(dwInTurn) / float(m_dwTurnMs) * kFullTurn;
}

int CSpinningModel::Animate(DWORD dwTime)
{
    C3DObject::SetRotation(eRot.x, m_fBaseY + SpinAngleAt(dwTime), eRot.z);
    return C3DObject::Animate(dwTime);
}

void CSpinningModel::SetRotation(float x, float y, float z)
{
    C3DObject::SetRotation(x, y, z);
    m_fBaseY = y;
    m_dwStart = g_dwFrameTime;
}

void CSpinningModel::StartSpin(DWORD dwNow)
{
    m_fBaseY = eRot.y;
    m_dwStart = dwNow;
}
