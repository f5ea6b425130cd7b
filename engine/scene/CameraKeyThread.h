// A keyboard thread for a spline camera: it polls a source of 256-byte key states at a
// fixed interval and hands each to the camera's HandleKeys, with g_bKeyboardThreadRunning
// set while it runs, as the input code's keyboard thread does for the main camera. Tests
// and tools drive cameras with it; the shell starts and stops the real keyboard thread
// through its input hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class CSplineCamera;

class CCameraKeyThread {
public:
    // Fills the 256 bytes of a key state (bit 7 set: the key is down).
    using KeySource = std::function<void(uint8_t* pState)>;

    CCameraKeyThread() = default;
    ~CCameraKeyThread() { Stop(); }
    CCameraKeyThread(const CCameraKeyThread&) = delete;
    CCameraKeyThread& operator=(const CCameraKeyThread&) = delete;

    // False when it already runs or has nothing to drive.
    bool Start(CSplineCamera* pCamera, KeySource source, uint32_t dwIntervalMs);
    // Ends the thread after its current step and waits for it.
    void Stop();
    bool IsRunning() const { return m_Thread.joinable(); }
    uint32_t GetStepCount() const { return m_dwSteps.load(); }

private:
    std::thread m_Thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<uint32_t> m_dwSteps{0};
};
