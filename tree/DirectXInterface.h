// Holders of DirectX interface pointers that own exactly one reference, the guarded-call
// convention of the templates, and the two creation helpers of namespace dxi.
#pragma once

#include "win/d3d.h"
#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdint>
#include <string>

namespace tre {

// ---- Services the engine supplies ------------------------------------------------------
// The process's guarded-call result word.
int32_t& _Last_Error();
// The two-line report of a failed guarded call on the debug stream.
void _Report_Failed_Call(const char* pszHeader, int nLine, const char* pszText, HRESULT hr);
// Writes text to the debug stream.
void _Debug_Write(const char* pszText);
inline void _Debug_Write(const std::string& text) { _Debug_Write(text.c_str()); }

// A guarded call: the result goes to the result word, and a non-zero result is reported
// under the header name, the line and the text of the call. Never changes the flow.
inline HRESULT _Guarded(const char* pszHeader, int nLine, const char* pszText, HRESULT hr)
{
    _Last_Error() = hr;
    if (hr != 0) _Report_Failed_Call(pszHeader, nLine, pszText, hr);
    return hr;
}

template <class I> struct _Interface_Id;
template <> struct _Interface_Id<IUnknown> { static const IID& Get() { return IID_IUnknown; } };
template <> struct _Interface_Id<IDirect3DDevice3> { static const IID& Get() { return IID_IDirect3DDevice3; } };
template <> struct _Interface_Id<IDirect3DMaterial3> { static const IID& Get() { return IID_IDirect3DMaterial3; } };
template <> struct _Interface_Id<IDirect3DTexture2> { static const IID& Get() { return IID_IDirect3DTexture2; } };
template <> struct _Interface_Id<IDirectDrawSurface4> { static const IID& Get() { return IID_IDirectDrawSurface4; } };

// Owns one reference to the pointer it holds. Making it from a pointer, copying it and
// Set add a reference to the new pointer before the old one is released.
template <class I>
class _DirectX_Interface {
public:
    _DirectX_Interface() = default;
    explicit _DirectX_Interface(I* p) { Set(p); }
    _DirectX_Interface(const _DirectX_Interface& other) { Set(other.m_p); }
    _DirectX_Interface& operator=(const _DirectX_Interface& other)
    {
        Set(other.m_p);
        return *this;
    }
    ~_DirectX_Interface() { Release(); }

    void Set(I* p)
    {
        if (p) p->AddRef();
        I* pOld = m_p;
        m_p = p;
        if (pOld) pOld->Release();
    }
    // Takes over a reference the caller already owns.
    void Attach(I* p)
    {
        I* pOld = m_p;
        m_p = p;
        if (pOld) pOld->Release();
    }
    void Release()
    {
        I* pOld = m_p;
        m_p = nullptr;
        if (pOld) pOld->Release();
    }
    I* Get_Interface_Ptr() const { return m_p; }
    const IID& Get_REFIID() const { return _Interface_Id<I>::Get(); }
    bool Is_Empty() const { return m_p == nullptr; }

private:
    I* m_p = nullptr;
};

typedef _DirectX_Interface<IDirect3DDevice3> _Device_Interface;

} // namespace tre

namespace dxi {

// A new Direct3D material made through the device's Direct3D object; the holder owns its
// only reference, and stays empty when the material cannot be made.
inline HRESULT Make_Material(const tre::_DirectX_Interface<IDirect3DDevice3>& D,
                             tre::_DirectX_Interface<IDirect3DMaterial3>& M)
{
    if (D.Is_Empty()) return E_FAIL;
    LPDIRECT3D3 direct3d = nullptr;
    HRESULT hr = tre::_Guarded("DirectX Interface", 239, "D.Get_Interface_Ptr()->GetDirect3D(&direct3d)",
                               D.Get_Interface_Ptr()->GetDirect3D(&direct3d));
    if (hr != 0) return hr;
    LPDIRECT3DMATERIAL3 material = nullptr;
    hr = tre::_Guarded("DirectX Interface", 242, "direct3d->CreateMaterial(&material, 0)",
                       direct3d->CreateMaterial(&material, nullptr));
    M.Attach(hr == 0 ? material : nullptr);
    if (hr != 0 && material) material->Release();
    direct3d->Release();
    return hr;
}

// The destination's interface asked of the source's pointer; the destination owns one
// reference on success and is left as it was on failure.
template <class S, class D>
HRESULT Query_Interface(const tre::_DirectX_Interface<S>& _Src, tre::_DirectX_Interface<D>& _Dest)
{
    if (_Src.Is_Empty()) return E_FAIL;
    void* new_interface = nullptr;
    HRESULT hr = tre::_Guarded(
        "DirectX Interface", 206,
        "_Src.Get_Interface_Ptr()->QueryInterface(_Dest.Get_REFIID(), (void **)&new_interface)",
        _Src.Get_Interface_Ptr()->QueryInterface(_Dest.Get_REFIID(), &new_interface));
    if (hr != 0) return hr;
    _Dest.Attach(static_cast<D*>(new_interface));
    return S_OK;
}

} // namespace dxi
