// Managed device resources: a device object (material, texture, surface) together with the
// device it was made on and a description from which it can be made again. Invalidating
// drops the object and the device and keeps the description; restoring takes a device and
// makes the object anew.
#pragma once

#include "DirectXInterface.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace tre {

template <class I, class Desc>
class _Managed_Resource {
public:
    typedef I interface_type;
    typedef Desc description_type;

    explicit _Managed_Resource(const _Device_Interface& device = _Device_Interface()) : _Device(device) {}
    _Managed_Resource(const _Managed_Resource&) = default;
    _Managed_Resource& operator=(const _Managed_Resource&) = default;
    virtual ~_Managed_Resource() = default;

    virtual Desc describe() const { return Desc(); }
    virtual HRESULT _Restore() { return S_OK; }
    virtual HRESULT _Invalidate() { return S_OK; }

    // Takes the device and makes the object; E_FAIL and no change for an empty holder.
    HRESULT Restore(const _Device_Interface& device, bool = false)
    {
        if (device.Is_Empty()) return E_FAIL;
        _Device = device;
        return _Guarded("Managed Resource", 163, "_Restore()", _Restore());
    }
    HRESULT Invalidate() { return _Guarded("Managed Resource", 155, "_Invalidate()", _Invalidate()); }

    const _Device_Interface& Get_Device() const { return _Device; }
    IDirect3DDevice3* Get_DXDevice() const { return _Device.Get_Interface_Ptr(); }
    const _DirectX_Interface<I>& Get_Device_Object() const { return _Object; }
    // The object; a resource that holds a device but no object is restored on it first.
    I* Get_DXObject()
    {
        if (_Object.Is_Empty() && !_Device.Is_Empty()) {
            _Device_Interface device = _Device;
            Restore(device);
        }
        return _Object.Get_Interface_Ptr();
    }
    // Stores a device object (the surface kind keeps whatever is stored into it).
    void Set_Device_Object(I* p) { _Object.Set(p); }

protected:
    _Device_Interface _Device;
    _DirectX_Interface<I> _Object;
};

typedef D3DMATERIAL _Material_Description;

class _Managed_Material : public _Managed_Resource<IDirect3DMaterial3, _Material_Description> {
public:
    explicit _Managed_Material(const _Device_Interface& device = _Device_Interface())
        : _Managed_Resource(device), _H(0)
    {
        std::memset(&_M, 0, sizeof _M);
    }

    _Material_Description describe() const override
    {
        _Material_Description m;
        std::memset(&m, 0, sizeof m);
        return m;
    }
    HRESULT _Restore() override
    {
        _Debug_Write("_Managed_Material _Restore");
        _Debug_Write("\n");
        _Guarded("Managed Material", 71, "__Create()", __Create());
        _Guarded("Managed Material", 72, "Set_Material_Description(Get_State())", Set_Material_Description(Get_State()));
        _Guarded("Managed Material", 73, "__Create_Handle()", __Create_Handle());
        return _Last_Error();
    }
    HRESULT _Invalidate() override
    {
        _Debug_Write("_Managed_Material _Invalidate");
        _Debug_Write("\n");
        _H = 0;
        _Object.Release();
        _Device.Release();
        return S_OK;
    }

    HRESULT Set_Material_Description(const _Material_Description& record)
    {
        _Material_Description copy = record; // the record may be _M itself
        if (_Object.Is_Empty()) {
            HRESULT hr = _Guarded("Managed Material", 51, "__Create()", __Create());
            if (hr != 0) return hr;
        }
        HRESULT hr = _Guarded("Managed Material", 53, "Get_DXObject()->SetMaterial((_Material_Description *)&_M)",
                              Get_DXObject()->SetMaterial(&copy));
        if (hr == 0) _M = copy;
        return hr;
    }
    HRESULT __Create()
    {
        if (!_Object.Is_Empty()) return S_OK;
        if (_Device.Is_Empty()) return E_FAIL;
        _DirectX_Interface<IDirect3DMaterial3> M;
        HRESULT hr =
            _Guarded("Managed Material", 94, "dxi::Make_Material(Get_Device(), M)", dxi::Make_Material(Get_Device(), M));
        if (hr != 0) return hr;
        _Object = M;
        return _Guarded("Managed Material", 97, "Set_Material_Description(Get_State())",
                        Set_Material_Description(Get_State()));
    }
    HRESULT __Create_Handle()
    {
        if (_Object.Is_Empty() || _Device.Is_Empty()) return E_FAIL;
        D3DMATERIALHANDLE h = 0;
        HRESULT hr = _Guarded("Managed Material", 103, "Get_DXObject()->GetHandle(Get_DXDevice(), &_H)",
                              Get_DXObject()->GetHandle(Get_DXDevice(), &h));
        if (hr == 0) _H = h;
        return hr;
    }

    const _Material_Description& Get_State() const { return _M; }

    _Material_Description _M;
    D3DMATERIALHANDLE _H;
};

class _Managed_Surface : public _Managed_Resource<IDirectDrawSurface4, std::string> {
public:
    explicit _Managed_Surface(const _Device_Interface& device = _Device_Interface()) : _Managed_Resource(device) {}

    HRESULT _Restore() override
    {
        _Debug_Write("_Managed_Surface '" + _Name + "' _Restore");
        _Debug_Write("\n");
        return _Name.empty() ? E_FAIL : S_OK;
    }
    HRESULT _Invalidate() override
    {
        _Debug_Write("_Managed_Surface '" + _Name + "' _Invalidate");
        _Debug_Write("\n");
        _Object.Release();
        _Device.Release();
        return S_OK;
    }
    const std::string& Get_State() const { return _Name; }

    std::string _Name;
};

// The managed surface stored under the name for the device (Resource Manager).
_Managed_Surface& Get_Managed_Surface(const _Device_Interface& device, const std::string& name);

class _Managed_Texture : public _Managed_Resource<IDirect3DTexture2, std::string> {
public:
    explicit _Managed_Texture(const _Device_Interface& device = _Device_Interface()) : _Managed_Resource(device) {}

    HRESULT _Restore() override
    {
        _Debug_Write("_Managed_Texture '" + _Name + "' _Restore");
        _Debug_Write("\n");
        _Managed_Surface& S = Get_Managed_Surface(Get_Device(), _Name);
        if (S.Get_Device_Object().Is_Empty())
            _Guarded("Managed Texture", 44, "S.Restore(Get_Device())", S.Restore(Get_Device()));
        _Guarded("Managed Texture", 45, "__Set_Device_Object_From_Surface(S)", __Set_Device_Object_From_Surface(S));
        return _Last_Error();
    }
    HRESULT _Invalidate() override
    {
        _Debug_Write("_Managed_Texture '" + _Name + "' _Invalidate");
        _Debug_Write("\n");
        _Object.Release();
        _Device.Release();
        return S_OK;
    }
    HRESULT __Set_Device_Object_From_Surface(const _Managed_Surface& surface)
    {
        _DirectX_Interface<IDirect3DTexture2> texture;
        HRESULT hr = _Guarded("Managed Texture", 52, "dxi::Query_Interface(surface.Get_Device_Object(), texture)",
                              dxi::Query_Interface(surface.Get_Device_Object(), texture));
        if (hr == 0) _Object = texture;
        return hr;
    }
    const std::string& Get_State() const { return _Name; }

    std::string _Name;
};

// Chooses a frame by time from a list of frame names, a given period per frame.
class _Frame_Animation {
public:
    _Frame_Animation(float fPeriod, uint8_t bFlag) : _Period(fPeriod), _Flag2(bFlag) {}
    virtual ~_Frame_Animation() = default;
    virtual HRESULT _Show_Frame(const std::string& name) = 0;

    // The frame for the current time: the nearest frame of the cycle. A time in the last
    // half period, or past the frames of a lengthened cycle, wraps to the first frame; a
    // negative time counts back from the end of the cycle.
    int _Frame_Number()
    {
        const size_t n = _Frames.size();
        if (n == 0) return -1;
        if (_Period == 0.0f) return 0;
        const float fCycle = float(n) * _Scale * _Period + _Extra_Time;
        if (!(fCycle > 0.0f) || !std::isfinite(fCycle) || !std::isfinite(_Time)) return 0;
        _Time = std::fmod(_Time, fCycle);
        float t = _Time < 0.0f ? _Time + fCycle : _Time;
        const float fNumber = std::floor(t / _Period + 0.5f);
        if (!(fNumber >= 0.0f) || fNumber >= float(n)) return 0;
        return int(fNumber);
    }
    void _Select_Frame()
    {
        int nFrame = _Frame_Number();
        if (nFrame >= 0) _Show_Frame(_Frames[size_t(nFrame)]);
    }

    float _Time = 0.0f;
    float _Scale = 1.0f;
    float _Extra_Time = 0.0f;
    std::vector<std::string> _Frames;
    float _Period;
    uint8_t _Flag1 = 0;
    uint8_t _Flag2;
};

class _Managed_Animated_Texture : public _Managed_Texture, public _Frame_Animation {
public:
    _Managed_Animated_Texture(const _Device_Interface& device, float fPeriod, uint8_t bFlag)
        : _Managed_Texture(device), _Frame_Animation(fPeriod, bFlag)
    {
        _Select_Frame();
    }
    ~_Managed_Animated_Texture() override { _Frames.clear(); }

    HRESULT _Show_Frame(const std::string& name) override
    {
        if (name == _Name) return S_OK;
        std::string old = _Name;
        _Name = name;
        _Device_Interface device = Get_Device();
        HRESULT hr = _Guarded("Managed Resource", 147, "Restore(Get_Device(), true)", Restore(device, true));
        if (hr != 0) _Name = old;
        return hr;
    }
};

} // namespace tre
