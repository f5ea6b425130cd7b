// Reference counting and QueryInterface for a layer object with one interface:
// IID_IUnknown and the interface's own id answer with the object itself.
// The object is deleted by its last Release; teardown belongs in its destructor.
#pragma once

#include "win/windows.h"

#include <atomic>

template <class Interface>
class CComObject : public Interface {
public:
    explicit CComObject(const IID& iid) : m_iid(iid) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == m_iid) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_nRefs; }
    ULONG Release() override
    {
        ULONG n = --m_nRefs;
        if (n == 0) delete this;
        return n;
    }

protected:
    virtual ~CComObject() = default;

private:
    std::atomic<ULONG> m_nRefs{1};
    const IID& m_iid;
};

// Hands a new object over as the interface asked for (or fails and deletes it).
template <class Interface>
HRESULT HandOverObject(Interface* pObject, REFIID riid, void** ppv)
{
    HRESULT hr = pObject->QueryInterface(riid, ppv);
    pObject->Release();
    return hr;
}
