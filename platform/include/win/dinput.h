// DirectInput as the game uses it: the system keyboard and mouse, read as an
// immediate state or as buffered, time-stamped records. Key codes are the
// DirectInput scan codes (the key map file stores them), error codes keep their
// documented values (their names are printed), and time stamps are on the clock of
// timeGetTime. The devices are fed by the backend (win/backend.h).
#pragma once

#include "win/windows.h"

// ---- Results -----------------------------------------------------------------------
#define DI_OK S_OK
#define DI_NOTATTACHED S_FALSE
#define DI_BUFFEROVERFLOW S_FALSE
#define DI_PROPNOEFFECT S_FALSE
#define DI_NOEFFECT S_FALSE
#define DIERR_OLDDIRECTINPUTVERSION ((HRESULT)0x8007047Eu)
#define DIERR_BETADIRECTINPUTVERSION ((HRESULT)0x80070481u)
#define DIERR_BADDRIVERVER ((HRESULT)0x80070077u)
#define DIERR_DEVICENOTREG ((HRESULT)0x80040154u)
#define DIERR_NOTFOUND ((HRESULT)0x80070002u)
#define DIERR_OBJECTNOTFOUND ((HRESULT)0x80070002u)
#define DIERR_INVALIDPARAM E_INVALIDARG
#define DIERR_NOINTERFACE E_NOINTERFACE
#define DIERR_GENERIC E_FAIL
#define DIERR_OUTOFMEMORY E_OUTOFMEMORY
#define DIERR_UNSUPPORTED E_NOTIMPL
#define DIERR_NOTINITIALIZED ((HRESULT)0x80070015u)
#define DIERR_ALREADYINITIALIZED ((HRESULT)0x800704DFu)
#define DIERR_NOAGGREGATION ((HRESULT)0x80040110u)
#define DIERR_OTHERAPPHASPRIO ((HRESULT)0x80070005u)
#define DIERR_INPUTLOST ((HRESULT)0x8007001Eu)
#define DIERR_ACQUIRED ((HRESULT)0x800700AAu)
#define DIERR_NOTACQUIRED ((HRESULT)0x8007000Cu)
#define DIERR_NOTBUFFERED ((HRESULT)0x80070006u)

#define DIRECTINPUT_VERSION 0x0700

// ---- Cooperative levels, properties, reads -------------------------------------------
#define DISCL_EXCLUSIVE 0x00000001
#define DISCL_NONEXCLUSIVE 0x00000002
#define DISCL_FOREGROUND 0x00000004
#define DISCL_BACKGROUND 0x00000008

#define DIPH_DEVICE 0
#define DIPH_BYOFFSET 1
#define DIPH_BYID 2

#define DIGDD_PEEK 0x00000001

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
typedef DIPROPHEADER* LPDIPROPHEADER;
typedef const DIPROPHEADER* LPCDIPROPHEADER;
static_assert(sizeof(DIPROPHEADER) == 16, "a property header is 16 bytes");

struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
static_assert(sizeof(DIPROPDWORD) == 20, "a DWORD property is 20 bytes");

// Properties are named by GUIDs of our own.
extern const GUID DIPROP_BUFFERSIZE;

// ---- Records and states -------------------------------------------------------------------
// One buffered record: the key code or mouse offset, the data (bit 0x80 set for a
// key or button going down; the signed count for an axis), the time stamp in
// milliseconds of timeGetTime, and a sequence number shared by the records of one
// event and rising across all devices.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
};
static_assert(sizeof(DIDEVICEOBJECTDATA) == 16, "a buffered record is 16 bytes");
typedef DIDEVICEOBJECTDATA* LPDIDEVICEOBJECTDATA;

struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
static_assert(sizeof(DIMOUSESTATE) == 16, "the mouse state is 16 bytes");
typedef DIMOUSESTATE* LPDIMOUSESTATE;

#define DIMOFS_X 0
#define DIMOFS_Y 4
#define DIMOFS_Z 8
#define DIMOFS_BUTTON0 12
#define DIMOFS_BUTTON1 13
#define DIMOFS_BUTTON2 14
#define DIMOFS_BUTTON3 15

// The two standard data formats; a device takes one of them.
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDataSize;  // bytes of the immediate state
};
typedef const DIDATAFORMAT* LPCDIDATAFORMAT;
#define DIDF_ABSAXIS 0x00000001
#define DIDF_RELAXIS 0x00000002
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse;

// ---- Interfaces -------------------------------------------------------------------------------
struct IDirectInputDevice : IUnknown {
    virtual HRESULT SetDataFormat(LPCDIDATAFORMAT pFormat) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) = 0;
    virtual HRESULT SetProperty(REFGUID rguidProp, LPCDIPROPHEADER pHeader) = 0;
    virtual HRESULT GetProperty(REFGUID rguidProp, LPDIPROPHEADER pHeader) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD cbData, LPVOID pvData) = 0;
    virtual HRESULT GetDeviceData(DWORD cbObjectData, LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut, DWORD dwFlags) = 0;
    virtual HRESULT SetEventNotification(HANDLE hEvent) = 0;
};
typedef IDirectInputDevice* LPDIRECTINPUTDEVICE;

struct IDirectInput : IUnknown {
    virtual HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE* ppDevice, LPUNKNOWN pOuter) = 0;
};
typedef IDirectInput* LPDIRECTINPUT;

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const IID IID_IDirectInput;
extern const IID IID_IDirectInputDevice;

HRESULT WINAPI DirectInputCreate(HINSTANCE hInstance, DWORD dwVersion, LPDIRECTINPUT* ppDI, LPUNKNOWN pOuter);
HRESULT WINAPI DirectInputCreateA(HINSTANCE hInstance, DWORD dwVersion, LPDIRECTINPUT* ppDI, LPUNKNOWN pOuter);

// ---- The platform's own -------------------------------------------------------------------------
struct BackendInputEvent;
// Hands one raw event to every device, as the backend does through its input sink.
// Tests feed the devices this way.
void DirectInputDeliver(const BackendInputEvent& event);
// The window gained or lost the focus: foreground devices are lost with it (their
// reads fail with DIERR_INPUTLOST until they are acquired again, which fails while
// the focus is away). The window layer calls it; it starts with the focus.
void DirectInputSetFocus(bool bFocused);

// ---- Key codes: the keyboard's scan codes, 0x80 added for the extended keys ----------------------
#define DIK_ESCAPE 0x01
#define DIK_1 0x02
#define DIK_2 0x03
#define DIK_3 0x04
#define DIK_4 0x05
#define DIK_5 0x06
#define DIK_6 0x07
#define DIK_7 0x08
#define DIK_8 0x09
#define DIK_9 0x0A
#define DIK_0 0x0B
#define DIK_MINUS 0x0C
#define DIK_EQUALS 0x0D
#define DIK_BACK 0x0E
#define DIK_TAB 0x0F
#define DIK_Q 0x10
#define DIK_W 0x11
#define DIK_E 0x12
#define DIK_R 0x13
#define DIK_T 0x14
#define DIK_Y 0x15
#define DIK_U 0x16
#define DIK_I 0x17
#define DIK_O 0x18
#define DIK_P 0x19
#define DIK_LBRACKET 0x1A
#define DIK_RBRACKET 0x1B
#define DIK_RETURN 0x1C
#define DIK_LCONTROL 0x1D
#define DIK_A 0x1E
#define DIK_S 0x1F
#define DIK_D 0x20
#define DIK_F 0x21
#define DIK_G 0x22
#define DIK_H 0x23
#define DIK_J 0x24
#define DIK_K 0x25
#define DIK_L 0x26
#define DIK_SEMICOLON 0x27
#define DIK_APOSTROPHE 0x28
#define DIK_GRAVE 0x29
#define DIK_LSHIFT 0x2A
#define DIK_BACKSLASH 0x2B
#define DIK_Z 0x2C
#define DIK_X 0x2D
#define DIK_C 0x2E
#define DIK_V 0x2F
#define DIK_B 0x30
#define DIK_N 0x31
#define DIK_M 0x32
#define DIK_COMMA 0x33
#define DIK_PERIOD 0x34
#define DIK_SLASH 0x35
#define DIK_RSHIFT 0x36
#define DIK_MULTIPLY 0x37
#define DIK_LMENU 0x38
#define DIK_SPACE 0x39
#define DIK_CAPITAL 0x3A
#define DIK_F1 0x3B
#define DIK_F2 0x3C
#define DIK_F3 0x3D
#define DIK_F4 0x3E
#define DIK_F5 0x3F
#define DIK_F6 0x40
#define DIK_F7 0x41
#define DIK_F8 0x42
#define DIK_F9 0x43
#define DIK_F10 0x44
#define DIK_NUMLOCK 0x45
#define DIK_SCROLL 0x46
#define DIK_NUMPAD7 0x47
#define DIK_NUMPAD8 0x48
#define DIK_NUMPAD9 0x49
#define DIK_SUBTRACT 0x4A
#define DIK_NUMPAD4 0x4B
#define DIK_NUMPAD5 0x4C
#define DIK_NUMPAD6 0x4D
#define DIK_ADD 0x4E
#define DIK_NUMPAD1 0x4F
#define DIK_NUMPAD2 0x50
#define DIK_NUMPAD3 0x51
#define DIK_NUMPAD0 0x52
#define DIK_DECIMAL 0x53
#define DIK_OEM_102 0x56
#define DIK_F11 0x57
#define DIK_F12 0x58
#define DIK_NUMPADENTER 0x9C
#define DIK_RCONTROL 0x9D
#define DIK_DIVIDE 0xB5
#define DIK_SYSRQ 0xB7
#define DIK_RMENU 0xB8
#define DIK_PAUSE 0xC5
#define DIK_HOME 0xC7
#define DIK_UP 0xC8
#define DIK_PRIOR 0xC9
#define DIK_LEFT 0xCB
#define DIK_RIGHT 0xCD
#define DIK_END 0xCF
#define DIK_DOWN 0xD0
#define DIK_NEXT 0xD1
#define DIK_INSERT 0xD2
#define DIK_DELETE 0xD3
#define DIK_LWIN 0xDB
#define DIK_RWIN 0xDC
#define DIK_APPS 0xDD
