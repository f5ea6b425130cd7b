/*
 * Carries a sound from attachment to its end, driven by two flags: suspended means waiting to be
 * started, playing means its buffer runs, and with neither it is finished and the engine deletes
 * it. Attach leaves it suspended, and the first Play duplicates the registered buffer. Update only
 * works out state, volume and pan; ApplyMix sends them to the device. The positional form reads
 * g_SoundListener, which the engine must refresh before updating sounds.
 */
#include "shell/Sounds.h"

#include "3derr.h"
#include "shell/RegisteredSounds.h"
#include "shell/SoundEngine.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kHalfPi = 1.57079632679489661923;

// Failures are only logged; the caller carries on.
void Check(HRESULT hr, int nLine)
{
    if (FAILED(hr)) ReportDSError(hr, "Sounds", nLine);
}

}  // namespace

CSound::~CSound()
{
    CSound::Release();
}

// Once the device is gone its buffers are gone too, so they aren't touched. A second call finds a
// null pointer and does nothing, which lets the destructor follow an explicit Release.
void CSound::Release()
{
    if (!g_SoundEngine.m_lpDS) return;
    if (m_lpBuffer) {
        m_lpBuffer->Stop();
        m_lpBuffer->Release();
        m_lpBuffer = nullptr;
    }
}

// Makes no buffer yet; Duplicate does that on the first Play. The registered sound is borrowed and
// must outlive this one.
bool CSound::Attach(CRegisteredSound* pRegistered)
{
    if (!pRegistered || !pRegistered->m_lpBuffer) return false;
    m_pRegistered = pRegistered;
    m_lVolume = (pRegistered->m_dwFlags & SF_3D) ? -5000 : pRegistered->m_lVolume;
    // Suspended counts as not finished, so the engine keeps the sound until the mix starts it.
    m_dwFlags = pRegistered->m_dwFlags | SF_SUSPENDED;
    return true;
}

// Takes over the buffer and silences it until ApplyMix sets a real volume. A null buffer counts as
// success and changes nothing.
bool CSound::SetBuffer(LPDIRECTSOUNDBUFFER lpBuffer, uint32_t dwFlags)
{
    if (!lpBuffer) return true;
    m_lpBuffer = lpBuffer;
    m_dwFlags = dwFlags | SF_SUSPENDED;
    m_lVolume = 0;
    HRESULT hr = lpBuffer->SetVolume(DSBVOLUME_MIN);
    if (FAILED(hr)) {
        ReportDSError(hr, "Sounds", __LINE__);
        return false;
    }
    return true;
}

bool CSound::LoadFromFile(const char* pszFile, uint32_t dwFlags)
{
    LPDIRECTSOUNDBUFFER lpBuffer = LoadSoundBuffer(g_SoundEngine.m_lpDS, pszFile);
    if (!lpBuffer) return false;
    return SetBuffer(lpBuffer, dwFlags);
}

// The copy shares the registered buffer's sample memory but has its own position, volume, pan and
// rate, so one sound can overlap itself. ApplyMix runs before playback so that it doesn't begin at
// the wrong volume.
bool CSound::Duplicate()
{
    if (!g_SoundEngine.m_lpDS || !m_pRegistered || !m_pRegistered->m_lpBuffer) return false;
    HRESULT hr = g_SoundEngine.m_lpDS->DuplicateSoundBuffer(m_pRegistered->m_lpBuffer, &m_lpBuffer);
    if (FAILED(hr)) {
        m_lpBuffer = nullptr;
        ReportDSError(hr, "Sounds", __LINE__);
        return false;
    }
    ApplyMix();
    return true;
}

int CSound::GetSoundId() const
{
    return m_pRegistered ? m_pRegistered->m_nId : -1;
}

void CSound::Play()
{
    m_dwFlags &= ~SF_SUSPENDED;
    if (!m_lpBuffer) Duplicate();
    // No buffer after duplication (refused, or dropped by a failed mix): finished.
    if (!m_lpBuffer) {
        m_dwFlags &= ~(SF_PLAYING | SF_SUSPENDED);
        return;
    }
    m_dwFlags |= SF_PLAYING;
    Check(m_lpBuffer->Play(0, 0, (m_dwFlags & SF_LOOP) ? DSBPLAY_LOOPING : 0), __LINE__);
}

// Stopping a buffer leaves its play position where it was, so a later Play carries on from there.
void CSound::Suspend()
{
    if (m_dwFlags & SF_PLAYING) {
        if (m_lpBuffer) Check(m_lpBuffer->Stop(), __LINE__);
        m_dwFlags &= ~SF_PLAYING;
    }
    m_dwFlags |= SF_SUSPENDED;
}

// Clearing both state flags makes the sound finished, and the engine deletes it on an update.
uint32_t CSound::Stop()
{
    if (m_lpBuffer) Check(m_lpBuffer->Stop(), __LINE__);
    m_dwFlags &= ~(SF_PLAYING | SF_SUSPENDED | SF_AUDIBLE);
    return m_dwFlags;
}

// A loop can be resumed later; a one-shot ends for good.
void CSound::StopOrSuspend()
{
    if (m_dwFlags & SF_LOOP)
        Suspend();
    else
        Stop();
}

// Factors are held to 0.5..1.5, giving 11025 to 33075 Hz. The rate is only stored; ApplyMix sends
// it.
void CSound::SetPitch(float fFactor)
{
    if (fFactor < 0.5f) fFactor = 0.5f;
    if (fFactor > 1.5f) fFactor = 1.5f;
    float fRate = fFactor * 22050.0f;
    m_dwFrequency = static_cast<uint32_t>(fRate);
}

// Volumes are hundredths of a decibel and add up: a master level of -2500 and a sound at -1000
// give -3500. A sum such as -11200 is raised to the device's minimum of -10000.
void CSound::ApplyMix()
{
    if (!m_lpBuffer) return;
    int32_t lMaster = (m_dwFlags & SF_3D) ? g_SoundEngine.m_lSFXLevel : g_SoundEngine.m_lVoiceLevel;
    int32_t lVolume = lMaster + m_lVolume;
    // The device takes nothing below its minimum.
    if (lVolume < DSBVOLUME_MIN) lVolume = DSBVOLUME_MIN;
    if (lVolume > DSBVOLUME_MAX) lVolume = DSBVOLUME_MAX;
    try {
        Check(m_lpBuffer->SetVolume(lVolume), __LINE__);
        Check(m_lpBuffer->SetPan(m_lPan), __LINE__);
        // A rate of 0, the default, tells DirectSound to use the buffer's original rate.
        Check(m_lpBuffer->SetFrequency(m_dwFrequency), __LINE__);
    } catch (...) {
        EngineTrace("\n\n*** caught exception in CSound::ApplyMix()\n");
        m_lpBuffer = nullptr;
    }
}

void CSound::Update()
{
    m_dwFlags &= ~(SF_AUDIBLE | SF_MIXED);
    if (IsFinished()) return;
    m_dwFlags |= SF_AUDIBLE;
    // A suspended sound has no running buffer to ask about, but stays audible so that the mix can
    // start it.
    if (m_dwFlags & SF_SUSPENDED) return;
    // A playing sound that lost its buffer has nothing more to play.
    if (!m_lpBuffer) {
        m_dwFlags &= ~(SF_PLAYING | SF_SUSPENDED | SF_AUDIBLE);
        return;
    }
    DWORD dwStatus = 0;
    HRESULT hr = m_lpBuffer->GetStatus(&dwStatus);
    Check(hr, __LINE__);
    // The device has stopped by itself, so a one-shot has played out. If the status can't be read,
    // the sound still counts as playing.
    if (SUCCEEDED(hr) && !(dwStatus & DSBSTATUS_PLAYING)) m_dwFlags &= ~(SF_PLAYING | SF_SUSPENDED | SF_AUDIBLE);
    if (m_dwFlags & SF_PLAYING) {
        DWORD dwPlay = 0, dwWrite = 0;
        hr = m_lpBuffer->GetCurrentPosition(&dwPlay, &dwWrite);
        Check(hr, __LINE__);
        // AddToMix uses this to spot copies that are both at their start.
        if (SUCCEEDED(hr)) m_dwPlayPos = dwPlay;
    }
}

void CSound3D::Follow(uint16_t oi)
{
    m_dwFlags |= SF_FOLLOW;
    m_oiFollow = oi;
}

// Tests a square on x and z and ignores height. With a range of 50 and the sound at x 100,
// listeners from x 50 to 150 pass. The negated form makes a NaN position count as out of range.
bool CSound3D::IsOutOfRange()
{
    const CRegistered3DSound* pReg = m_pRegistered ? m_pRegistered->AsPositional() : nullptr;
    if (!pReg) return false;
    const float r = static_cast<float>(pReg->m_nRange);
    const Vec3& l = g_SoundListener.position;
    return !(m_vPos.x - r <= l.x && l.x <= m_vPos.x + r && m_vPos.z - r <= l.z && l.z <= m_vPos.z + r);
}

void CSound3D::Update()
{
    CSound::Update();
    if (!(m_dwFlags & SF_AUDIBLE)) return;
    // Being audible has to be earned again below, by passing the range tests.
    m_dwFlags &= ~SF_AUDIBLE;

    if (m_dwFlags & SF_FOLLOW) {
        Vec3 pos;
        // Losing the followed object ends even a loop.
        if (m_oiFollow == 0xFFFF || !GetSoundObjectPosition(m_oiFollow, &pos)) {
            Stop();
            return;
        }
        m_vPos = pos;
    }
    if (IsOutOfRange()) {
        StopOrSuspend();
        return;
    }
    // Only the table's positional rows carry a range; anything else plays at its
    // base volume straight ahead.
    const CRegistered3DSound* pReg = m_pRegistered ? m_pRegistered->AsPositional() : nullptr;
    const int32_t R = pReg ? pReg->m_nRange : 0;
    if (R <= 0) {
        m_dwFlags |= SF_AUDIBLE;
        m_lVolume = m_pRegistered ? m_pRegistered->m_lVolume : 0;
        m_lPan = 0;
        return;
    }

    Vec3 l;
    VectorTransform(&l, &m_vPos, &g_SoundListener.view);
    const double dx = l.x, dy = l.y, dz = l.z;
    const float d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    // Far beyond the range the quotient below is negative anyway; stop before the
    // distance can overflow an integer.
    if (!(d <= 2.0f * static_cast<float>(R) + 2.0f)) {
        StopOrSuspend();
        return;
    }
    const int32_t D = static_cast<int32_t>(d);
    // Closeness in percent, in whole numbers: range 200 and distance 50 give 75. Division
    // truncates towards zero, so distance 201 still gives 0 and 202 is the first to give -1.
    const int32_t p = (R - D) * 100 / R;
    if (p < 0) {
        StopOrSuspend();
        return;
    }
    m_dwFlags |= SF_AUDIBLE;
    const int32_t B = pReg->m_lVolume, F = pReg->m_lFarVolume;
    // Slides from the far volume at 0 percent to the base volume at 100. With B -500, F -3000 and
    // p 75 it gives -3000 + 1875 = -1125.
    int32_t v = F + (B - F) * p / 100;
    // The absolute z folds back onto front, so the angle stays within a right angle to either
    // side.
    const double a = std::atan2(dx, std::fabs(dz));
    // Written as fractions of a right angle so that whole angles stay whole under
    // any rounding mode.
    if (l.z < 0.0f) v -= static_cast<int32_t>(1000.0 * (1.0 - std::fabs(a) / kHalfPi));
    // Height costs up to 1000 more, straight above or below. Very near sounds skip this, as their
    // direction means little, and s is clamped because asin gives NaN outside -1..1.
    if (d > 1.0f) {
        double s = dy / static_cast<double>(d);
        if (s > 1.0) s = 1.0;
        if (s < -1.0) s = -1.0;
        const double e = std::fabs(std::asin(s));
        v -= static_cast<int32_t>(1000.0 * (e / kHalfPi));
    }
    m_lVolume = v;
    // Fully to one side gives 2500, a quarter of DirectSound's pan limit, so the other ear still
    // hears it.
    m_lPan = static_cast<int32_t>(std::sin(a) * 2500.0);
}
