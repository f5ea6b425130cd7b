// The keyboard device and the buffered poll.
#include "keyboard.h"

#include "3derr.h"
#include "DebugStream.h"
#include "ShellServices.h"

// Creates the DirectInput system keyboard and reads it in two ways: GetState fetches the immediate
// key state, while PollKeyboardBuffer moves buffered records into g_InputDispatcher. Create must
// succeed first, because it sets the data format and buffer size and publishes the device in
// g_pKeyboardDevice, which the poll uses. The m_bAcquired flag tracks whether the device is held,
// so that Acquire and Unacquire can be called repeatedly.
CKeyboardDevice g_Keyboard;
LPDIRECTINPUTDEVICE g_pKeyboardDevice = nullptr;

namespace {
const char* const kFile = "keyboard.cpp";
const DWORD kBufferRecords = 32;
} // namespace

// Once CreateDevice has succeeded, a later failing step returns 0 with both device pointers still
// set, so Release is needed even then. The result of the final Acquire does not affect the return
// value.
int CKeyboardDevice::Create()
{
    if (!g_lpDI) {
        ReportDIError(DIERR_NOTINITIALIZED, kFile, 21);
        return 0;
    }
    HRESULT hr = g_lpDI->CreateDevice(GUID_SysKeyboard, &m_pDevice, nullptr);
    if (hr != DI_OK) {
        ReportDIError(hr, kFile, 21);
        return 0;
    }
    g_pKeyboardDevice = m_pDevice;
    hr = m_pDevice->SetDataFormat(&c_dfDIKeyboard);
    if (hr != DI_OK) {
        ReportDIError(hr, kFile, 25);
        return 0;
    }
    hr = m_pDevice->SetCooperativeLevel(g_hwndMain, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    if (hr != DI_OK) {
        ReportDIError(hr, kFile, 28);
        return 0;
    }
    // DirectInput's default buffer size is zero, which would leave GetDeviceData with nothing to
    // return. The size can be set only while the device is not acquired, hence before Acquire.
    DIPROPDWORD prop = {};
    prop.diph.dwSize = sizeof(DIPROPDWORD);
    prop.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    prop.diph.dwObj = 0;
    prop.diph.dwHow = DIPH_DEVICE;
    prop.dwData = kBufferRecords;
    hr = m_pDevice->SetProperty(DIPROP_BUFFERSIZE, &prop.diph);
    if (hr != DI_OK) {
        ReportDIError(hr, kFile, 36);
        return 0;
    }
    Acquire();
    return 1;
}

void CKeyboardDevice::Acquire()
{
    if (m_pDevice && !m_bAcquired.load() && m_pDevice->Acquire() == 0)
        m_bAcquired.store(1);
}

void CKeyboardDevice::Unacquire()
{
    // The exchange tests and clears the flag in one step, so two threads cannot both go on to
    // unacquire.
    if (m_pDevice && m_bAcquired.exchange(0))
        m_pDevice->Unacquire();
}

void CKeyboardDevice::Release()
{
    Unacquire();
    if (m_pDevice) {
        if (g_pKeyboardDevice == m_pDevice)
            g_pKeyboardDevice = nullptr;
        m_pDevice->Release();
    }
    m_pDevice = nullptr;
}

int CKeyboardDevice::GetState(uint8_t* pBuffer)
{
    if (!m_pDevice)
        return 0;
    const HRESULT hr = m_pDevice->GetDeviceState(256, pBuffer);
    if (hr == 0)
        return 1;
    if (hr != DIERR_INPUTLOST)
        return 0;
    m_bAcquired.store(0);
    if (m_pDevice->Acquire() >= 0)
        m_bAcquired.store(1);
    return 0;
}

HRESULT PollKeyboardBuffer()
{
    if (!g_pKeyboardDevice)
        return E_FAIL;
    DIDEVICEOBJECTDATA records[kBufferRecords];
    DWORD n = kBufferRecords;
    g_hrLastError = g_pKeyboardDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &n, 0);
    if (g_hrLastError == 0) {
        g_InputDispatcher.Append(records, records + n);
        return g_hrLastError;
    }
    // An overflow is a success whose records are good: keep them before reading the
    // rest, or their key releases would be lost and keys would look held.
    if (g_hrLastError > 0)
        g_InputDispatcher.Append(records, records + (n <= kBufferRecords ? n : kBufferRecords));
    // The first read replaced n with its record count, so the capacity is set again. A failed
    // first read also gets this second attempt.
    n = kBufferRecords;
    g_hrLastError = g_pKeyboardDevice->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &n, 0);
    if (g_hrLastError == 0)
        g_InputDispatcher.Append(records, records + (n <= kBufferRecords ? n : kBufferRecords));
    return g_hrLastError;
}

HRESULT PollAndDispatchInput()
{
    g_hrLastError = PollKeyboardBuffer();
    // Runs even after a failed poll, so records already queued are still handed out.
    g_InputDispatcher.Dispatch();
    return g_hrLastError;
}
