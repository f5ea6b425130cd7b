// Stand-ins for a Direct3D device and its Direct3D object whose material creation can be
// made to fail; every other call answers E_NOTIMPL.
#pragma once

#include "win/d3d.h"

#include <atomic>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// The IUnknown part shared by both fakes. It only counts references and never deletes, so a test
// can keep the object on the stack or inside another object and read m_nRefs after the code under
// test has let go.
template <class I>
class FakeUnknown : public I {
public:
    // Offers no other interface, not even IUnknown itself. The output is cleared, as COM asks on
    // failure, so ppv must point to a valid pointer.
    HRESULT QueryInterface(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(++m_nRefs); }
    // Reaching 0 has no effect on the object. One release too many goes on to -1, which is
    // returned as 0xFFFFFFFF.
    ULONG Release() override { return ULONG(--m_nRefs); } // owned by the test
    // Starts at 1 for the test's own reference, so code that pairs its AddRef and Release calls
    // brings it back to 1.
    int m_nRefs = 1;
};

class FakeDirect3D3 : public FakeUnknown<IDirect3D3> {
public:
    // Hands out no material whatever m_hrCreate says: with S_OK set the caller sees success
    // together with a null pointer. The call is counted before the answer, so failed attempts are
    // included.
    HRESULT CreateMaterial(LPDIRECT3DMATERIAL3* ppMaterial, IUnknown*) override
    {
        *ppMaterial = nullptr;
        ++m_nCreateCalls;
        return m_hrCreate;
    }
    // The E_NOTIMPL methods touch none of their arguments: callbacks are not called and output
    // pointers are not written. A caller that ignores the result goes on with whatever its own
    // variables held.
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK callback, LPVOID context) override { return E_NOTIMPL; }
    HRESULT CreateLight(LPDIRECT3DLIGHT* ppLight, IUnknown* outer) override { return E_NOTIMPL; }
    HRESULT CreateViewport(LPDIRECT3DVIEWPORT3* ppViewport, IUnknown* outer) override { return E_NOTIMPL; }
    HRESULT FindDevice(LPD3DFINDDEVICESEARCH search, LPD3DFINDDEVICERESULT result) override { return E_NOTIMPL; }
    HRESULT CreateDevice(REFCLSID clsid, LPDIRECTDRAWSURFACE4 surface, LPDIRECT3DDEVICE3* ppDevice, IUnknown* outer) override { return E_NOTIMPL; }
    HRESULT CreateVertexBuffer(LPD3DVERTEXBUFFERDESC desc, LPDIRECT3DVERTEXBUFFER* ppBuffer, DWORD flags, IUnknown* outer) override { return E_NOTIMPL; }
    HRESULT EnumZBufferFormats(REFCLSID clsid, LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override { return E_NOTIMPL; }
    HRESULT EvictManagedTextures() override { return E_NOTIMPL; }
    // Creation fails by default, without any set-up; a test assigns another code here to choose
    // the answer.
    HRESULT m_hrCreate = E_OUTOFMEMORY;
    // Runs for the life of the object and is not reset, so a test using one fake for several steps
    // compares differences.
    int m_nCreateCalls = 0;
};

// A device whose one working call of its own is GetDirect3D, the road by which code holding only a
// device reaches CreateMaterial. The other device methods are here because a class that leaves a
// pure virtual method without a body cannot be instantiated.
class FakeDevice3 : public FakeUnknown<IDirect3DDevice3> {
public:
    HRESULT GetDirect3D(LPDIRECT3D3* ppD3D) override
    {
        // COM gives the caller a reference of its own to release. The count of m_d3d goes from 1
        // to 2 here, and a value still above 1 afterwards means that a caller kept its reference.
        m_d3d.AddRef();
        *ppD3D = &m_d3d;
        return S_OK;
    }
    HRESULT GetCaps(LPD3DDEVICEDESC hwDesc, LPD3DDEVICEDESC helDesc) override { return E_NOTIMPL; }
    HRESULT AddViewport(LPDIRECT3DVIEWPORT3 viewport) override { return E_NOTIMPL; }
    HRESULT DeleteViewport(LPDIRECT3DVIEWPORT3 viewport) override { return E_NOTIMPL; }
    HRESULT NextViewport(LPDIRECT3DVIEWPORT3 reference, LPDIRECT3DVIEWPORT3* ppViewport, DWORD flags) override { return E_NOTIMPL; }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, LPVOID context) override { return E_NOTIMPL; }
    HRESULT BeginScene() override { return E_NOTIMPL; }
    HRESULT EndScene() override { return E_NOTIMPL; }
    HRESULT SetCurrentViewport(LPDIRECT3DVIEWPORT3 viewport) override { return E_NOTIMPL; }
    HRESULT GetCurrentViewport(LPDIRECT3DVIEWPORT3* ppViewport) override { return E_NOTIMPL; }
    HRESULT SetRenderTarget(LPDIRECTDRAWSURFACE4 surface, DWORD flags) override { return E_NOTIMPL; }
    HRESULT GetRenderTarget(LPDIRECTDRAWSURFACE4* ppSurface) override { return E_NOTIMPL; }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD pValue) override { return E_NOTIMPL; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override { return E_NOTIMPL; }
    HRESULT GetLightState(D3DLIGHTSTATETYPE state, LPDWORD pValue) override { return E_NOTIMPL; }
    HRESULT SetLightState(D3DLIGHTSTATETYPE state, DWORD value) override { return E_NOTIMPL; }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override { return E_NOTIMPL; }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override { return E_NOTIMPL; }
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, LPD3DMATRIX matrix) override { return E_NOTIMPL; }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD count, DWORD flags) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, LPVOID vertices, DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) override { return E_NOTIMPL; }
    HRESULT SetClipStatus(LPD3DCLIPSTATUS status) override { return E_NOTIMPL; }
    HRESULT GetClipStatus(LPD3DCLIPSTATUS status) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD count, DWORD flags) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitiveStrided(D3DPRIMITIVETYPE type, DWORD fvf, LPD3DDRAWPRIMITIVESTRIDEDDATA data, DWORD vertexCount, LPWORD indices, DWORD indexCount, DWORD flags) override { return E_NOTIMPL; }
    HRESULT DrawPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER buffer, DWORD startVertex, DWORD count, DWORD flags) override { return E_NOTIMPL; }
    HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, LPDIRECT3DVERTEXBUFFER buffer, LPWORD indices, DWORD indexCount, DWORD flags) override { return E_NOTIMPL; }
    HRESULT ComputeSphereVisibility(LPD3DVECTOR centers, LPD3DVALUE radii, DWORD count, DWORD flags, LPDWORD results) override { return E_NOTIMPL; }
    HRESULT GetTexture(DWORD stage, LPDIRECT3DTEXTURE2* ppTexture) override { return E_NOTIMPL; }
    HRESULT SetTexture(DWORD stage, LPDIRECT3DTEXTURE2 texture) override { return E_NOTIMPL; }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, LPDWORD pValue) override { return E_NOTIMPL; }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override { return E_NOTIMPL; }
    HRESULT ValidateDevice(LPDWORD pPasses) override { return E_NOTIMPL; }
    // Held by value and public: a test sets m_hrCreate or reads the counters through the device.
    // The pointer given out by GetDirect3D is valid only as long as this device exists, whatever
    // the reference count says.
    FakeDirect3D3 m_d3d;
};

#pragma GCC diagnostic pop
