// The DirectInput keyboard and mouse, fed with the backend's raw events.
//
// Every device's state sits behind one lock, so the keyboard thread may read the
// immediate state while the main thread reads buffered records and the backend
// delivers new events.
#include "../ComObject.h"
#include "win/backend.h"
#include "win/dinput.h"
#include "win/platform.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

// Turns the backend's raw events into the state and records that keyboard and mouse devices hand
// out. One hub for the process registers as the backend's sink; an event that changes something
// updates the hub's tables, takes a new sequence number and is pushed to the devices of its kind.
// Devices copy keys and buttons from the hub, but keep their own records, motion sums and
// settings, guarded by the hub's lock. An owner makes its settings first, the data format being
// required, then acquires the device and reads it. Losing the focus drops foreground devices until
// they are acquired again.
const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInput = {0x4B5C0A02, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x02, 0x01}};
const IID IID_IDirectInputDevice = {0x4B5C0A02, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x02, 0x02}};
const GUID DIPROP_BUFFERSIZE = {0x4B5C0A02, 0x6E2D, 0x4F17, {0x9A, 0x30, 0x6B, 0x76, 0x6C, 0x76, 0x02, 0x10}};

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), DIDF_RELAXIS, 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE)};

namespace {

// Records a device keeps at most, whatever size its owner asks for.
constexpr DWORD kMaxBufferSize = 65536;
// One notch of the mouse wheel, as the system counts it.
constexpr LONG kWheelNotch = 120;

class CInputDevice;

// The shared input state: the devices, the keys and buttons as they are now, the
// focus and the sequence counter.
class CInputHub {
public:
    // Built by the first caller and not deleted anywhere here, so the pointer given to the backend
    // stays valid and a device released late still finds the lock.
    static CInputHub& Get()
    {
        static CInputHub* s_pHub = [] {
            CInputHub* pHub = new CInputHub();
            BackendSetInputSink(&CInputHub::Sink, pHub);
            return pHub;
        }();
        return *s_pHub;
    }

    // Add, Remove, IsFocused, Keys and Buttons take no lock, so their callers hold this one.
    // Deliver and SetFocus take it themselves and would deadlock if called with it held, since
    // std::mutex is not recursive.
    std::mutex& Lock() { return m_lock; }
    void Add(CInputDevice* pDevice) { m_devices.push_back(pDevice); }
    void Remove(CInputDevice* pDevice)
    {
        m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), pDevice), m_devices.end());
    }
    bool IsFocused() const { return m_bFocused; }
    const BYTE* Keys() const { return m_abKeys; }
    const BYTE* Buttons() const { return m_abButtons; }

    void Deliver(const BackendInputEvent& event);
    void SetFocus(bool bFocused);

private:
    static void Sink(const BackendInputEvent& event, void* user) { static_cast<CInputHub*>(user)->Deliver(event); }

    std::mutex m_lock;
    // Pointers without a reference: a device adds itself in its constructor and must leave in its
    // destructor.
    std::vector<CInputDevice*> m_devices;
    // Indexed by dikCode: 0x80 while the key is down, 0 while it is up. Kept current even when no
    // device is acquired, so the first read after Acquire already shows held keys.
    BYTE m_abKeys[256] = {};
    BYTE m_abButtons[4] = {};
    // Starts true, so a foreground device can be acquired before SetFocus is first called.
    bool m_bFocused = true;
    DWORD m_dwSequence = 0;
};

// A device is unacquired, acquired or lost. Lost means m_bAcquired is false and m_bLost true,
// until Acquire succeeds or Unacquire is called. The setters refuse changes while the device is
// acquired.
class CInputDevice final : public CComObject<IDirectInputDevice> {
public:
    enum class Kind { Keyboard, Mouse };

    explicit CInputDevice(Kind kind) : CComObject(IID_IDirectInputDevice), m_kind(kind)
    {
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        CInputHub::Get().Add(this);
    }

    Kind GetKind() const { return m_kind; }

    // With the hub's lock held: one record of a new event.
    void Push(const DIDEVICEOBJECTDATA& record)
    {
        if (!m_bAcquired) return;
        if (m_kind == Kind::Mouse) {
            // The signed step travels as unsigned bits: -3 arrives as 0xFFFFFFFD and becomes -3
            // again here. The sums grow without a buffer too, because GetDeviceState reads them.
            LONG value = LONG(record.dwData);
            if (record.dwOfs == DIMOFS_X) m_lX += value;
            else if (record.dwOfs == DIMOFS_Y) m_lY += value;
            else if (record.dwOfs == DIMOFS_Z) m_lZ += value;
        }
        if (m_dwBufferSize > 0) {
            // A full buffer loses its oldest record, so that the newest state of
            // every key survives, and says so at the next read.
            if (m_records.size() >= m_dwBufferSize) {
                // With a size of 2 and records A and B queued, pushing C leaves B and C.
                m_records.pop_front();
                m_bOverflow = true;
            }
            m_records.push_back(record);
        }
        // Signalled for unbuffered devices too, whose owner can then read the immediate state.
        if (m_hEvent) SetEvent(m_hEvent);
    }

    // With the hub's lock held: the window lost the focus.
    void LoseFocus()
    {
        // Background devices keep their input. A device that was not acquired is not marked lost,
        // so its reads go on answering DIERR_NOTACQUIRED.
        if (!m_bAcquired || !(m_dwCoop & DISCL_FOREGROUND)) return;
        m_bAcquired = false;
        m_bLost = true;
        ClearBuffer();
        NoteExclusiveMouse();
    }

    HRESULT SetDataFormat(LPCDIDATAFORMAT pFormat) override
    {
        if (!pFormat) return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        if (m_bAcquired) return DIERR_ACQUIRED;
        // The format is judged by its sizes alone, 256 bytes for the keyboard and a DIMOUSESTATE
        // for the mouse; its flags are not looked at.
        DWORD dwWanted = m_kind == Kind::Keyboard ? c_dfDIKeyboard.dwDataSize : c_dfDIMouse.dwDataSize;
        if (pFormat->dwSize != sizeof(DIDATAFORMAT) || pFormat->dwDataSize != dwWanted) return DIERR_INVALIDPARAM;
        m_bFormatSet = true;
        return DI_OK;
    }

    HRESULT SetCooperativeLevel(HWND, DWORD dwFlags) override
    {
        DWORD dwMode = dwFlags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
        DWORD dwWhen = dwFlags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
        // One flag of each pair is required. With both or neither set, the masked value equals
        // neither constant and the call fails.
        if ((dwMode != DISCL_EXCLUSIVE && dwMode != DISCL_NONEXCLUSIVE) ||
            (dwWhen != DISCL_FOREGROUND && dwWhen != DISCL_BACKGROUND))
            return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        if (m_bAcquired) return DIERR_ACQUIRED;
        m_dwCoop = dwFlags;
        return DI_OK;
    }

    HRESULT SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pHeader) override
    {
        if (rguidProp != DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
        if (!CheckDeviceHeader(pHeader)) return DIERR_INVALIDPARAM;
        // CheckDeviceHeader has matched dwSize with DIPROPDWORD, which is what makes this cast
        // valid.
        DWORD dwData = reinterpret_cast<const DIPROPDWORD*>(pHeader)->dwData;
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        if (m_bAcquired) return DIERR_ACQUIRED;
        // A request for 100000 records is stored as 65536 and answered with DI_PROPNOEFFECT;
        // GetProperty then reports 65536.
        m_dwBufferSize = std::min(dwData, kMaxBufferSize);
        return m_dwBufferSize == dwData ? DI_OK : DI_PROPNOEFFECT;
    }

    HRESULT GetProperty(REFGUID rguidProp, LPDIPROPHEADER pHeader) override
    {
        if (rguidProp != DIPROP_BUFFERSIZE) return DIERR_UNSUPPORTED;
        if (!CheckDeviceHeader(pHeader)) return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        reinterpret_cast<DIPROPDWORD*>(pHeader)->dwData = m_dwBufferSize;
        return DI_OK;
    }

    HRESULT Acquire() override
    {
        CInputHub& hub = CInputHub::Get();
        std::lock_guard<std::mutex> lock(hub.Lock());
        if (!m_bFormatSet) return DIERR_INVALIDPARAM;
        if (m_bAcquired) return DI_NOEFFECT;
        // Tested under the lock that SetFocus takes, so the focus cannot go between this test and
        // the device becoming acquired.
        if ((m_dwCoop & DISCL_FOREGROUND) && !hub.IsFocused()) return DIERR_OTHERAPPHASPRIO;
        m_bAcquired = true;
        m_bLost = false;
        // Records and motion from before do not carry over. Keys already held produce no records
        // here; they show in the immediate state.
        ClearBuffer();
        m_lX = m_lY = m_lZ = 0;
        NoteExclusiveMouse();
        return DI_OK;
    }

    HRESULT Unacquire() override
    {
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        // Cleared even when the device is not acquired: after a lost focus this call changes the
        // answer of later reads from DIERR_INPUTLOST to DIERR_NOTACQUIRED.
        m_bLost = false;
        if (!m_bAcquired) return DI_NOEFFECT;
        m_bAcquired = false;
        ClearBuffer();
        NoteExclusiveMouse();
        return DI_OK;
    }

    HRESULT GetDeviceState(DWORD cbData, LPVOID pvData) override
    {
        CInputHub& hub = CInputHub::Get();
        std::lock_guard<std::mutex> lock(hub.Lock());
        if (HRESULT hr = CheckReadable(); FAILED(hr)) return hr;
        if (!pvData) return DIERR_INVALIDPARAM;
        if (m_kind == Kind::Keyboard) {
            if (cbData != 256) return DIERR_INVALIDPARAM;
            std::memcpy(pvData, hub.Keys(), 256);
            return DI_OK;
        }
        if (cbData != sizeof(DIMOUSESTATE)) return DIERR_INVALIDPARAM;
        // Relative axes: the motion since the last time the state was read.
        DIMOUSESTATE state{};
        state.lX = m_lX;
        state.lY = m_lY;
        state.lZ = m_lZ;
        std::memcpy(state.rgbButtons, hub.Buttons(), 4);
        // Reading uses up the motion: after steps of 5 and -2 one read gives lX 3 and the next
        // gives 0. Buttons are not used up, as they come from the hub's table.
        m_lX = m_lY = m_lZ = 0;
        std::memcpy(pvData, &state, sizeof(state));
        return DI_OK;
    }

    HRESULT GetDeviceData(DWORD cbObjectData, LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut, DWORD dwFlags) override
    {
        if (cbObjectData != sizeof(DIDEVICEOBJECTDATA) || !pdwInOut) return DIERR_INVALIDPARAM;
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        if (HRESULT hr = CheckReadable(); FAILED(hr)) return hr;
        if (m_dwBufferSize == 0) return DIERR_NOTBUFFERED;
        HRESULT hr = m_bOverflow ? DI_BUFFEROVERFLOW : DI_OK;
        // Without room for records the call only counts them, or with a count of
        // 0xFFFFFFFF and no peeking throws them all away.
        size_t n = std::min<size_t>(*pdwInOut, m_records.size());
        // The oldest records go first: with 10 queued and room for 4, the caller gets the first 4
        // and a count of 4.
        if (rgdod) std::copy_n(m_records.begin(), n, rgdod);
        // Peeking leaves both the records and the overflow mark for the next call. Otherwise n
        // records go even when rgdod is null and nothing was copied.
        if (!(dwFlags & DIGDD_PEEK)) {
            m_records.erase(m_records.begin(), m_records.begin() + std::ptrdiff_t(n));
            m_bOverflow = false;
        }
        *pdwInOut = DWORD(n);
        return hr;
    }

    HRESULT SetEventNotification(HANDLE hEvent) override
    {
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        if (m_bAcquired) return DIERR_ACQUIRED;
        // The handle is neither duplicated nor closed here, so the owner keeps it open while the
        // device may signal it. Null turns signalling off.
        m_hEvent = hEvent;
        return DI_OK;
    }

private:
    ~CInputDevice() override
    {
        // The lock keeps Deliver and SetFocus from walking the list while this device leaves it.
        // Dropping the last reference with the lock held would therefore deadlock.
        std::lock_guard<std::mutex> lock(CInputHub::Get().Lock());
        CInputHub::Get().Remove(this);
    }

    // Accepts a DIPROPDWORD addressed to the device as a whole. The null test comes first, so no
    // field is read through a null pointer.
    static bool CheckDeviceHeader(LPCDIPROPHEADER pHeader)
    {
        return pHeader && pHeader->dwSize == sizeof(DIPROPDWORD) && pHeader->dwHeaderSize == sizeof(DIPROPHEADER) &&
               pHeader->dwHow == DIPH_DEVICE && pHeader->dwObj == 0;
    }

    HRESULT CheckReadable() const
    {
        // Tested first, because a lost device is also unacquired and would otherwise never report
        // the loss.
        if (m_bLost) return DIERR_INPUTLOST;
        if (!m_bAcquired) return DIERR_NOTACQUIRED;
        return DI_OK;
    }

    // An exclusive mouse takes the pointer from the window: while it is acquired the
    // backend posts no mouse messages of its own (its owner posts them).
    void NoteExclusiveMouse()
    {
        // Reads m_bAcquired, so callers must change that flag before calling.
        if (m_kind == Kind::Mouse && (m_dwCoop & DISCL_EXCLUSIVE)) PlatformSetBackendMouseMessages(!m_bAcquired);
    }

    void ClearBuffer()
    {
        m_records.clear();
        m_bOverflow = false;
    }

    const Kind m_kind;
    bool m_bFormatSet = false;
    // Until SetCooperativeLevel is called, the device ignores changes of focus.
    DWORD m_dwCoop = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_bAcquired = false;
    bool m_bLost = false;
    // Zero means unbuffered: GetDeviceData fails with DIERR_NOTBUFFERED, while GetDeviceState
    // still works.
    DWORD m_dwBufferSize = 0;
    std::deque<DIDEVICEOBJECTDATA> m_records;
    bool m_bOverflow = false;
    HANDLE m_hEvent = nullptr;
    LONG m_lX = 0, m_lY = 0, m_lZ = 0;
};

// The lock is held from the table's update to the last push, so a reader never finds a key changed
// without its record. Events that change nothing return before the counter moves.
void CInputHub::Deliver(const BackendInputEvent& event)
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto pushTo = [&](CInputDevice::Kind kind, DWORD dwOfs, DWORD dwData) {
        DIDEVICEOBJECTDATA record{dwOfs, dwData, event.time, m_dwSequence};
        for (CInputDevice* pDevice : m_devices)
            if (pDevice->GetKind() == kind) pDevice->Push(record);
    };
    switch (event.kind) {
    case BackendInputEvent::KeyDown:
    case BackendInputEvent::KeyUp: {
        // A code above 0xFF would index past the table's 256 entries.
        if (event.dikCode == 0 || event.dikCode > 0xFF) return;
        BYTE bDown = event.kind == BackendInputEvent::KeyDown ? 0x80 : 0;
        BYTE& bKey = m_abKeys[event.dikCode];
        if (bKey == bDown) return;  // no auto-repeat: a held key gives one record
        bKey = bDown;
        ++m_dwSequence;
        pushTo(CInputDevice::Kind::Keyboard, event.dikCode, bDown);
        break;
    }
    case BackendInputEvent::MouseMove:
        if (event.dx == 0 && event.dy == 0) return;
        // Raised once for both axes: a move of 3 and -1 gives an X and a Y record with the same
        // number and time.
        ++m_dwSequence;
        if (event.dx != 0) pushTo(CInputDevice::Kind::Mouse, DIMOFS_X, DWORD(event.dx));
        if (event.dy != 0) pushTo(CInputDevice::Kind::Mouse, DIMOFS_Y, DWORD(event.dy));
        break;
    case BackendInputEvent::MouseButtonDown:
    case BackendInputEvent::MouseButtonUp: {
        if (event.button < 0 || event.button > 3) return;
        BYTE bDown = event.kind == BackendInputEvent::MouseButtonDown ? 0x80 : 0;
        BYTE& bButton = m_abButtons[event.button];
        if (bButton == bDown) return;
        bButton = bDown;
        ++m_dwSequence;
        // Button offsets follow one another from DIMOFS_BUTTON0, so button 2 is reported at
        // DIMOFS_BUTTON0 + 2.
        pushTo(CInputDevice::Kind::Mouse, DWORD(DIMOFS_BUTTON0 + event.button), bDown);
        break;
    }
    case BackendInputEvent::MouseWheel:
        if (event.dy == 0) return;
        ++m_dwSequence;
        // For the wheel dy counts notches: 2 becomes 240, and -1 becomes -120, carried as
        // 0xFFFFFF88.
        pushTo(CInputDevice::Kind::Mouse, DIMOFS_Z, DWORD(event.dy * kWheelNotch));
        break;
    }
}

void CInputHub::SetFocus(bool bFocused)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Set before the devices are told, all under one lock. Regaining the focus acquires nothing:
    // the owner meets DIERR_INPUTLOST and calls Acquire again.
    m_bFocused = bFocused;
    if (!bFocused)
        for (CInputDevice* pDevice : m_devices) pDevice->LoseFocus();
}

class CDirectInput final : public CComObject<IDirectInput> {
public:
    CDirectInput() : CComObject(IID_IDirectInput) {}

    HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE* ppDevice, LPUNKNOWN pOuter) override
    {
        if (!ppDevice) return DIERR_INVALIDPARAM;
        *ppDevice = nullptr;
        if (pOuter) return DIERR_NOAGGREGATION;
        // Each call makes a separate device, so two keyboards get the same events, each into its
        // own buffer.
        if (rguid == GUID_SysKeyboard) *ppDevice = new CInputDevice(CInputDevice::Kind::Keyboard);
        else if (rguid == GUID_SysMouse) *ppDevice = new CInputDevice(CInputDevice::Kind::Mouse);
        else return DIERR_DEVICENOTREG;
        return DI_OK;
    }

private:
    ~CDirectInput() override = default;
};

} // namespace

HRESULT WINAPI DirectInputCreate(HINSTANCE, DWORD dwVersion, LPDIRECTINPUT* ppDI, LPUNKNOWN pOuter)
{
    if (!ppDI) return DIERR_INVALIDPARAM;
    *ppDI = nullptr;
    if (pOuter) return DIERR_NOAGGREGATION;
    // Here it is this library that is too old for its caller. Versions from 0x0300 up to
    // DIRECTINPUT_VERSION pass.
    if (dwVersion > DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
    if (dwVersion < 0x0300) return DIERR_BETADIRECTINPUTVERSION;
    CInputHub::Get();  // the backend's events reach the devices from now on
    *ppDI = new CDirectInput();
    return DI_OK;
}

HRESULT WINAPI DirectInputCreateA(HINSTANCE hInstance, DWORD dwVersion, LPDIRECTINPUT* ppDI, LPUNKNOWN pOuter)
{
    return DirectInputCreate(hInstance, dwVersion, ppDI, pOuter);
}

void DirectInputDeliver(const BackendInputEvent& event)
{
    // Takes the same path as the registered sink, lock included. If the hub does not exist yet,
    // this call creates it.
    CInputHub::Get().Deliver(event);
}

void DirectInputSetFocus(bool bFocused)
{
    CInputHub::Get().SetFocus(bFocused);
}
