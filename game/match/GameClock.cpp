/*
 * Paces game time against the real timer. Each frame, UpdateGameTime compares the elapsed time
 * with a target built from the frame step, adjusts the step and adds up how early or late frames
 * were. After the slice, UpdateSliceTiming turns those totals into a corrected frame count and a
 * new step, then clears them for the next slice. Two commands change the slice length, and both
 * check their values before touching any shared state.
 */
#include "GameClock.h"

#include "GameMessage.h"
#include "MatchGlobals.h"
#include "Slices.h"

#include "3derr.h"
#include "3dmath.h"
#include "win/windows.h"

#include <algorithm>
#include <cmath>

int32_t g_nFrameStep = 100;
int32_t g_nFramesInSlice = 0;
int32_t g_dwFrameTarget = 0;
float g_fGameSpeed = 1.0f;

namespace {

constexpr int kHistory = 10;
uint32_t g_adwSliceLengthHistory[kHistory] = {300, 300, 300, 300, 300, 300, 300, 300, 300, 300};
uint32_t g_adwFrameStepHistory[kHistory] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
int32_t g_nEarlyTotal = 0;
int32_t g_nLateTotal = 0;

// Drops the oldest entry, appends the value and returns the mean (unsigned division).
uint32_t PushAndAverage(uint32_t (&history)[kHistory], uint32_t dwValue)
{
    std::copy(history + 1, history + kHistory, history);
    history[kHistory - 1] = dwValue;
    uint64_t nSum = 0;
    // The 64-bit sum cannot overflow, whatever ten 32-bit values the history holds.
    for (uint32_t v : history) nSum += v;
    return uint32_t(nSum / kHistory);
}

} // namespace

int UpdateGameTime()
{
    // The unsigned difference stays right when the 32-bit millisecond timer wraps during a slice.
    int32_t nElapsed = int32_t(uint32_t(timeGetTime()) - g_dwSliceRealStart);
    ++g_nFramesInSlice;
    int32_t nTarget = g_nFramesInSlice * g_nFrameStep;
    // The last expected frame aims at the slice end, making up for the division's remainder: 7
    // frames of 42 ms reach only 294 of 300. With a step of 0 both sides are 0, so every frame
    // aims there.
    if (nTarget == g_dwFrameTarget) nTarget = g_nSliceLength;
    // Up to 10 ms either way counts as on time. With step 100, a first frame at 60 ms is 40 early;
    // a network game then cuts the step to 75 and reports 100 ms. A first frame at 130 ms is 30
    // late and raises the step to 133.
    if (nTarget <= g_nSliceLength && nTarget > nElapsed + 10) {
        const int32_t nWait = nTarget - nElapsed;
        g_nEarlyTotal += nWait;
        if (g_bNetworkGame) {
            g_nFrameStep = FloatToInt(float(g_nFrameStep) * 0.75f);
            nElapsed += nWait;
        }
    } else if (nElapsed > nTarget + 10) {
        g_nLateTotal += nElapsed - nTarget;
        g_nFrameStep = FloatToInt(float(g_nFrameStep) / 0.75f);
    }
    nElapsed = std::min(nElapsed, g_nSliceLength);
    g_dwGameTime = g_dwSliceGameStart + uint32_t(nElapsed);
    BetweenSlices();
    return nElapsed;
}

void UpdateSliceTiming()
{
    if (g_nLateTotal < g_nEarlyTotal) {
        g_nEarlyTotal -= g_nLateTotal;
        // Enough spare time for one more frame counts as that frame: 3 frames in 300 ms with 80 ms
        // to spare reach 300 / 4 = 75, so 4 are assumed.
        if (g_nEarlyTotal >= g_nSliceLength / (g_nFramesInSlice + 1)) ++g_nFramesInSlice;
    } else if (g_nLateTotal != 0) {
        --g_nFramesInSlice;
    }
    // With too few frames the old step stays, which also keeps the division away from zero. Four
    // frames in 300 ms push 75; with nine entries of 100 the step becomes 97.
    if (g_nFramesInSlice > std::max(1, g_nSliceLength / 200))
        g_nFrameStep = int32_t(PushAndAverage(g_adwFrameStepHistory, uint32_t(g_nSliceLength / g_nFramesInSlice)));
    g_dwFrameTarget = g_nFrameStep * g_nFramesInSlice;
    g_nFramesInSlice = 0;
    g_nEarlyTotal = 0;
    g_nLateTotal = 0;
}

bool IsAllowedSliceLength(int32_t nLength, int32_t nInterval)
{
    // The host reviews the length every tenth of the interval: below 10 there is no review step.
    return nLength > 0 && nLength <= kMaxSliceLength && nInterval >= kMinSliceReviewInterval &&
           nInterval <= kMaxSliceReviewInterval;
}

bool IsAllowedGameSpeed(float fSpeed)
{
    // Infinities and NaN must go before the conversion to an integer.
    if (!std::isfinite(fSpeed)) return false;
    // Tenths, with room for the last bit of a speed read from text.
    const float fTenths = fSpeed * 10.0f;
    const int32_t nTenths = FloatToInt(fTenths + 0.5f);
    // A speed of 1.25 gives 12.5 tenths, which lies 0.5 from 13 and is refused.
    return nTenths >= 10 && nTenths <= 25 && std::fabs(fTenths - float(nTenths)) < 0.01f;
}

void OnCommandSliceTiming(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < 16) return;
    const float fSpeed = ReadMessageF32(pMessage, 12);
    if (!IsAllowedGameSpeed(fSpeed)) {
        EngineTrace("%d - Game speed %g refused", g_nAISlice, double(fSpeed));
        return;
    }
    // Dividing by the current speed first gives the length at speed 1.0, so g_fGameSpeed must keep
    // its old value until the end.
    const int32_t nLength = FloatToInt(float(g_nSliceLength) / g_fGameSpeed * fSpeed);
    if (nLength <= 0) {
        EngineTrace("%d - Game speed %g refused: no slice length", g_nAISlice, double(fSpeed));
        return;
    }
    // The mean the history would give, before anything changes.
    uint64_t nSum = uint64_t(uint32_t(nLength));
    for (int i = 1; i < kHistory; ++i) nSum += g_adwSliceLengthHistory[i];
    if (nSum / kHistory > uint64_t(kMaxSliceLength)) {
        EngineTrace("%d - Game speed %g refused: a slice would last %u ms", g_nAISlice, double(fSpeed),
                    unsigned(nSum / kHistory));
        return;
    }
    // The slice start moves by the change in length, so start minus length stays the same. Going
    // from speed 1.0 to 2.0 pushes 600 onto nine entries of 300: the length becomes 330 and the
    // start moves 30 ms on.
    g_dwSliceGameStart -= uint32_t(g_nSliceLength);
    g_nSliceLength = int32_t(PushAndAverage(g_adwSliceLengthHistory, uint32_t(nLength)));
    g_dwSliceGameStart += uint32_t(g_nSliceLength);
    g_fGameSpeed = fSpeed;
}

void OnCommandSetSliceLength(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < 20) return;
    const int32_t nLength = ReadMessageI32(pMessage, 12);
    const int32_t nInterval = ReadMessageI32(pMessage, 16);
    if (!IsAllowedSliceLength(nLength, nInterval)) {
        EngineTrace("%d - Slice length %d, review interval %d refused", g_nAISlice, nLength, nInterval);
        return;
    }
    // The history is not updated here, so a later speed change still averages in the lengths from
    // before this command.
    g_nSliceLength = nLength;
    g_nSliceReviewInterval = nInterval;
}

void ResetGameClock()
{
    g_dwGameTime = 0;
    g_nAISlice = 0;
    g_dwSliceGameStart = 0;
    g_dwSliceRealStart = 0;
    g_nSliceLength = 300;
    g_nFrameStep = 0;
    g_nFramesInSlice = 0;
    g_dwFrameTarget = 0;
    g_nEarlyTotal = 0;
    g_nLateTotal = 0;
    g_fGameSpeed = 1.0f;
    g_nSliceReviewInterval = 10;
    // The slice lengths of an earlier match would change this match's lengths after a
    // speed change: a match starts from the program's start history.
    std::fill(g_adwSliceLengthHistory, g_adwSliceLengthHistory + kHistory, 300u);
}

void ResetGameClockHistories()
{
    std::fill(g_adwFrameStepHistory, g_adwFrameStepHistory + kHistory, 100u);
}
