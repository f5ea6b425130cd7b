// The camera's keyboard thread.
#include "CameraKeyThread.h"

#include "Camera.h"

#include <chrono>

// Drives a camera from a thread of its own: Start sets g_bKeyboardThreadRunning before the thread
// exists, each step passes freshly cleared and filled key states to HandleKeys, and Stop raises
// m_bStop and joins.
bool CCameraKeyThread::Start(CSplineCamera* pCamera, KeySource source, uint32_t dwIntervalMs)
{
    if (IsRunning() || !pCamera || !source)
        return false;
    m_bStop = false;
    m_dwSteps = 0;
    g_bKeyboardThreadRunning = 1;
    m_Thread = std::thread([this, pCamera, source = std::move(source), dwIntervalMs] {
        uint8_t aState[256];
        while (!m_bStop.load()) {
            for (uint8_t& b : aState)
                b = 0;
            source(aState);
            pCamera->HandleKeys(aState);
            m_dwSteps.fetch_add(1);
            if (dwIntervalMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(dwIntervalMs));
            else
                std::this_thread::yield();
        }
    });
    return true;
}

void CCameraKeyThread::Stop()
{
    if (!IsRunning())
        return;
    m_bStop = true;
    m_Thread.join();
    // Cleared after the join, so the flag still holds during the last step.
    g_bKeyboardThreadRunning = 0;
}
