/*
 * Connects the tre resource layer to the engine's debug stream and selected device, and owns the
 * one resource manager. Errors go to the same report and last-error variable as guarded calls, and
 * surface lookups go through g_pResourceManager with a fallback surface.
 */
#include "DeviceResources.h"

#include "DebugStream.h"

#include <cstring>

// Returns a reference, so a value stored through it lands in g_hrLastError itself.
int32_t& tre::_Last_Error() { return g_hrLastError; }

void tre::_Report_Failed_Call(const char* pszHeader, int nLine, const char* pszText, HRESULT hr)
{
    ReportFailedCall(pszHeader, nLine, pszText, hr);
}

void tre::_Debug_Write(const char* pszText) { g_DebugStream << pszText; }

HRESULT GetCurrentDeviceSelection(const std::string** ppDriverName, const D3DDeviceEntry** ppDevice)
{
    *ppDriverName = nullptr;
    *ppDevice = nullptr;
    // On failure both outputs are null; on success they point at the live globals, not at copies.
    if (!g_3DDeviceInfo.pDevice) return HRESULT(0x81000001u);
    *ppDriverName = &g_DisplayDriverName;
    *ppDevice = g_3DDeviceInfo.pDevice;
    return S_OK;
}

HRESULT tre::_Current_Selection(std::string* pDriverName, std::string* pDeviceName, GUID* pDeviceGuid)
{
    const std::string* pDriver = nullptr;
    const D3DDeviceEntry* pDevice = nullptr;
    HRESULT hr = GetCurrentDeviceSelection(&pDriver, &pDevice);
    // The caller's strings and GUID stay unchanged when no device is selected.
    if (hr != S_OK) return hr;
    *pDriverName = *pDriver;
    *pDeviceName = std::string(pDevice->szName, strnlen(pDevice->szName, sizeof pDevice->szName));
    *pDeviceGuid = pDevice->guid;
    return S_OK;
}

tre::_Resource_Manager g_ResourceManager;
tre::_Resource_Manager* g_pResourceManager = &g_ResourceManager;

tre::_Managed_Surface& tre::Get_Managed_Surface(const _Device_Interface& device, const std::string& name)
{
    // Without a manager or a selected device the surface belongs to no set; it is
    // emptied before every such lookup.
    static thread_local _Managed_Surface s_orphan;
    _Managed_Surface* pSurface = g_pResourceManager ? g_pResourceManager->_Surface(device, name) : nullptr;
    if (pSurface) return *pSurface;
    // A reference returned earlier on this thread names the same object, so it is emptied too.
    s_orphan = _Managed_Surface();
    return s_orphan;
}
