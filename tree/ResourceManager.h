// The resource manager: one resource set per Direct3D device, the set of a device seen
// for the first time filled from its resource-root file.
#pragma once

#include "ResourceStream.h"

#include "win/platform.h"

#include <array>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace tre {

// Supplied by the engine: the current selection of the device enumeration (driver name,
// device name and device GUID); 0x81000001 when nothing is selected.
HRESULT _Current_Selection(std::string* pDriverName, std::string* pDeviceName, GUID* pDeviceGuid);

constexpr HRESULT kNoSelection = HRESULT(0x81000001u);

// Devices are told apart by the first four bytes of their GUID, compared one at a time
// as signed bytes; GUIDs that agree there are one device.
struct _Device_Key {
    std::array<int8_t, 4> bytes{};
    explicit _Device_Key(const GUID& guid)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(&guid);
        for (int i = 0; i < 4; ++i) bytes[size_t(i)] = int8_t(p[i]);
    }
    bool operator<(const _Device_Key& other) const { return bytes < other.bytes; }
};

// "c:\resources\<device> <driver>\root"
inline std::string _Resource_Root_Path(const std::string& device, const std::string& driver)
{
    return "c:\\resources\\" + device + " " + driver + "\\root";
}

template <class Mesh>
class _Basic_Resource_Manager : public _Managed_Resource<IUnknown, std::string> {
public:
    typedef _Basic_Resource_Set<Mesh> set_type;

    _Basic_Resource_Manager() { _Guarded("Resource Manager", 204, "_Read_Registry()", _Read_Registry()); }
    ~_Basic_Resource_Manager() override { _Guarded("Resource Manager", 212, "_Write_Registry()", _Write_Registry()); }
    _Basic_Resource_Manager(const _Basic_Resource_Manager&) = delete;
    _Basic_Resource_Manager& operator=(const _Basic_Resource_Manager&) = delete;

    HRESULT _Read_Registry() { return S_OK; }
    HRESULT _Write_Registry() { return S_OK; }

    std::string describe() const override { return std::string(); }

    // Picks the set of the selected device, reads its resource-root file the first time
    // the device is seen, and restores the set. Without a selection nothing changes.
    HRESULT _Restore() override
    {
        _Device_Interface device = Get_Device();
        std::string driver, name;
        GUID guid = {};
        HRESULT hr = _Current_Selection(&driver, &name, &guid);
        _Last_Error() = hr;
        if (hr != 0) return hr;
        const _Device_Key key(guid);
        if (_Registry.find(key) == _Registry.end()) {
            const std::string path = _Resource_Root_Path(name, driver);
            std::string hostPath;
            if (!PlatformMapPath(path.c_str(), &hostPath) || access(hostPath.c_str(), R_OK) != 0) {
                _Debug_Write("!! Couldnt open resource root ");
                _Debug_Write(path);
                _Debug_Write("\n");
            } else {
                std::ifstream in(hostPath, std::ios::binary);
                set_type& set = _Registry[key];
                in >> set;
            }
        } else {
            _Last_Error() = 0;
        }
        _Last_Error() = _Registry[key].Restore(device);
        _Current = &_Registry[key];
        return _Last_Error();
    }
    HRESULT _Invalidate() override
    {
        std::string driver, name;
        GUID guid = {};
        _Last_Error() = _Current_Selection(&driver, &name, &guid);
        if (_Last_Error() == 0) _Registry[_Device_Key(guid)].Invalidate();
        _Current = nullptr;
        _Last_Error() = 0;
        return S_OK;
    }

    // The managed surface of that name in the second surface map of the selected
    // device's set (made when missing); null without a selection.
    _Managed_Surface* _Surface(const _Device_Interface& device, const std::string& name)
    {
        _Device = device;
        std::string driver, deviceName;
        GUID guid = {};
        _Last_Error() = _Current_Selection(&driver, &deviceName, &guid);
        if (_Last_Error() != 0) return nullptr;
        return &_Registry[_Device_Key(guid)]._Surfaces2[name];
    }

    set_type* _Current_Set() const { return _Current; }
    bool _Has_Set(const GUID& guid) const { return _Registry.find(_Device_Key(guid)) != _Registry.end(); }
    set_type* _Set_Of(const GUID& guid)
    {
        auto it = _Registry.find(_Device_Key(guid));
        return it == _Registry.end() ? nullptr : &it->second;
    }

private:
    set_type* _Current = nullptr;
    std::map<_Device_Key, set_type> _Registry;
};

typedef _Basic_Resource_Manager<_Indexed_Mesh> _Resource_Manager;

} // namespace tre

// The manager Get_Managed_Surface uses; the engine registers its one manager here.
extern tre::_Resource_Manager* g_pResourceManager;
