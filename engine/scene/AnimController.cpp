// Animation controllers.
#include "AnimController.h"
#include "RecordBytes.h"

#include "3dmath.h"

#include <algorithm>
#include <cstring>

// Turns elapsed time into a frame inside the inclusive range m_nFirst to m_nLast. Start puts a
// stopped controller in motion. Update then scales the time since the last update by the rate,
// lets the subclass's Advance move m_nCurrent, and bends the result to the play mode by wrapping,
// mirroring or clamping. OnFrameChanged hears of the outcome from both Update and SetFrame. Init
// itself calls no virtual method, because the base constructor runs it.
void CAnimController::Init(int32_t nFirst, int32_t nLast, uint32_t dwMode)
{
    m_dwDirection = 0;
    m_nFirst = nFirst;
    m_nLast = std::max(nFirst, nLast);
    m_nCurrent = nFirst;
    m_dwLastUpdate = 0;
    m_nRemainder = 0;
    m_dwState = ANIM_STOPPED;
    SetMode(dwMode);
    SetRate(1.0f);
}

void CAnimController::SetMode(uint32_t dwMode)
{
    m_dwMode = dwMode;
    // Modes 3, 7 and 6 carry a direction bit that Update flips at the range's ends; the other
    // modes leave both bits clear and are handled by Update's switch.
    m_dwDirection &= ~uint32_t(ANIM_FORWARD | ANIM_BACKWARD);
    if (dwMode == 3 || dwMode == 7)
        m_dwDirection |= ANIM_FORWARD;
    else if (dwMode == 6)
        m_dwDirection |= ANIM_BACKWARD;
}

void CAnimController::SetFrame(int32_t nFrame)
{
    const bool bChanged = nFrame != m_nCurrent;
    m_nCurrent = nFrame;
    OnFrameChanged(bChanged);
}

void CAnimController::Start(uint32_t dwTime)
{
    m_dwLastUpdate = dwTime;
    m_nRemainder = 0;
    m_dwState = ANIM_RUNNING;
    // Modes 4 to 6 begin by playing downwards, so they start at the last frame.
    SetFrame(m_dwMode >= 4 && m_dwMode <= 6 ? m_nLast : m_nFirst);
}

void CAnimController::Pause(int32_t bPause)
{
    if (m_dwState != ANIM_STOPPED)
        m_dwState = bPause ? ANIM_PAUSED : ANIM_RUNNING;
}

void CAnimController::Update(uint32_t dwTime)
{
    // A time before the last update is ignored; the unsigned difference would otherwise wrap to a
    // huge step.
    if (m_dwState == ANIM_STOPPED || dwTime < m_dwLastUpdate)
        return;
    const int32_t nSteps = FloatToInt(float(dwTime - m_dwLastUpdate) * m_fRate);
    // m_dwLastUpdate stays as it was, so intervals too short for one step add up over later calls.
    if (nSteps == 0)
        return;
    // Stamped before the pause test, so paused time is used up and resuming causes no jump.
    m_dwLastUpdate = dwTime;
    if (m_dwState == ANIM_PAUSED)
        return;

    // Frame arithmetic wraps like the 32-bit words it is kept in.
    auto add = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); };
    auto sub = [](int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); };
    const int32_t nOld = m_nCurrent;
    Advance(add(nSteps, m_nRemainder));
    // The range is inclusive: 0 to 9 has length 10. The widest ranges wrap to zero or below, hence
    // the tests before each modulo.
    const int32_t nLength = add(sub(m_nLast, m_nFirst), 1);
    bool bFinished = false;
    switch (m_dwMode) {
    case 1:
        bFinished = m_nCurrent > m_nLast;
        break;
    case 2:
        // With range 0 to 9, frame 12 becomes 0 + 12 % 10 = 2.
        if (m_nCurrent > m_nLast && nLength > 0)
            m_nCurrent = add(m_nFirst, (sub(m_nCurrent, m_nFirst)) % nLength);
        break;
    case 4:
        // Advance moved forward, so the move is mirrored about the old frame: 10 advanced to 13
        // becomes 7.
        m_nCurrent = sub(add(nOld, nOld), m_nCurrent);
        bFinished = m_nCurrent < m_nFirst;
        break;
    case 5:
        m_nCurrent = sub(add(nOld, nOld), m_nCurrent);
        // With range 0 to 9, frame -3 becomes 9 - 12 % 10 = 7.
        if (m_nCurrent < m_nFirst && nLength > 0)
            m_nCurrent = sub(m_nLast, (sub(m_nLast, m_nCurrent)) % nLength);
        break;
    default:
        break;
    }

    if ((m_dwDirection & ANIM_FORWARD) && m_nCurrent > m_nLast) {
        m_dwDirection = (m_dwDirection & ~uint32_t(ANIM_FORWARD)) | ANIM_BACKWARD;
        // The overshoot is reflected at the end: with last frame 9, frame 11 becomes 7.
        m_nCurrent = sub(add(m_nLast, m_nLast), m_nCurrent);
        if (m_dwMode == 6)
            bFinished = true;
    } else if (m_dwDirection & ANIM_BACKWARD) {
        m_nCurrent = sub(add(nOld, nOld), m_nCurrent);
        if (m_nCurrent < m_nFirst) {
            m_dwDirection = (m_dwDirection & ~uint32_t(ANIM_BACKWARD)) | ANIM_FORWARD;
            m_nCurrent = sub(add(m_nFirst, m_nFirst), m_nCurrent);
            if (m_dwMode == 3)
                Stop();
        }
    }

    // Catches what one reflection cannot bring back and holds finished runs on their end frame.
    m_nCurrent = std::clamp(m_nCurrent, m_nFirst, m_nLast);
    OnFrameChanged(m_nCurrent != nOld);
    if (bFinished)
        Stop();
}

void CAnimController::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, uint32_t(m_nFirst));
    PutU32(out, uint32_t(m_nLast));
    PutU32(out, uint32_t(m_nCurrent));
    PutU32(out, uint32_t(m_nRemainder));
    PutF32(out, m_fRate);
    PutU32(out, m_dwState);
    PutU32(out, m_dwMode);
    PutU32(out, m_dwDirection);
}

bool CAnimController::Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwTime)
{
    if (!pData || dwLength < RECORD_BYTES)
        return false;
    // A damaged record (an empty range, an unknown state or mode) is refused whole.
    const int32_t nFirst = int32_t(GetU32(pData)), nLast = int32_t(GetU32(pData + 4));
    const uint32_t dwState = GetU32(pData + 20), dwMode = GetU32(pData + 24);
    float fRate = 0.0f;
    // Everything is checked before the first member is written, so a refused record changes
    // nothing.
    if (nFirst > nLast || dwState < ANIM_STOPPED || dwState > ANIM_PAUSED || dwMode < 1 || dwMode > 7 ||
        !GetFiniteF32(pData + 16, &fRate))
        return false;
    m_nFirst = int32_t(GetU32(pData));
    m_nLast = int32_t(GetU32(pData + 4));
    m_nCurrent = int32_t(GetU32(pData + 8));
    m_nRemainder = int32_t(GetU32(pData + 12));
    m_fRate = fRate;
    m_dwState = GetU32(pData + 20);
    m_dwMode = GetU32(pData + 24);
    m_dwDirection = GetU32(pData + 28);
    m_dwLastUpdate = dwTime;
    return true;
}
