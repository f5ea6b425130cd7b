// Objects made by class id: each area of the platform that has classes answers
// for its own.
#include "win/dmusic.h"
#include "win/dplay.h"
#include "win/windows.h"

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pOuter, DWORD, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pOuter) return CLASS_E_NOAGGREGATION;
    HRESULT hr = DirectMusicCreateInstance(rclsid, riid, ppv);
    if (hr != REGDB_E_CLASSNOTREG) return hr;
    return DirectPlayCreateInstance(rclsid, riid, ppv);
}
