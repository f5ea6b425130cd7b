// The spinning model node: each cycle turns it from where the cycle started by its share of
// the cycle's time.
#include "SpinningModel.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kFullTurn = 6.2831853f;
}

CSpinningModel::CSpinningModel(DWORD dwNow) : m_dwStart(dwNow) {}

CSpinningModel::~CSpinningModel() { Stop(); }

float CSpinningModel::SpinAngleAt(DWORD dwTime) const
{
    // The unsigned difference survives a wrap of the clock, and the cap keeps a late frame from
    // passing the cycle's end: 4000 of 16000 ms gives a quarter turn, about 1.57.
    const DWORD dwInCycle = std::min<DWORD>(dwTime - m_dwStart, m_dwTurnMs);
    return float(dwInCycle) / float(m_dwTurnMs) * (kFullTurn * float(m_nTurns));
}

int CSpinningModel::Animate(DWORD dwTime)
{
    if (!m_bStopped) {
        float fY = std::fmod(m_fBaseY + SpinAngleAt(dwTime), kFullTurn);
        if (fY < 0.0f) fY += kFullTurn;
        // The base class is named because this class's own SetRotation would restart the cycle on
        // every frame; StartSpin below then takes its base from eRot.y.
        C3DObject::SetRotation(eRot.x, fY, eRot.z);
        if (dwTime - m_dwStart > m_dwTurnMs - CYCLE_LEAD_MS) StartSpin(dwTime);
    }
    return C3DObject::Animate(dwTime);
}

void CSpinningModel::SetRotation(float x, float y, float z)
{
    C3DObject::SetRotation(x, y, z);
    if (!m_bStopped) {
        Stop();
        StartSpin(g_dwFrameTime);
    }
}

void CSpinningModel::StartSpin(DWORD dwNow)
{
    m_bStopped = 0;
    m_fBaseY = eRot.y;
    m_dwStart = dwNow;
}

void CSpinningModel::Stop() { m_bStopped = 1; }
