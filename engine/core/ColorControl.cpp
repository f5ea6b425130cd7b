/*
 * Holds the primary surface's colour controls in m_Controls, filled by Acquire and sent back by
 * Apply. Apply does nothing until Acquire has obtained the interface.
 */
#include "ColorControl.h"

#include "3derr.h"
#include "directx.h"

#include <cstring>

namespace {
const char* const kFile = "C:\\engine\\colorcontrol.inl";
}

CColorControl g_ColorControl;

CColorControl::CColorControl() : m_pColorControl(nullptr)
{
    std::memset(&m_Controls, 0, sizeof m_Controls);
    m_Controls.dwSize = sizeof m_Controls;
}

CColorControl::~CColorControl() { Release(); }

int CColorControl::Acquire()
{
    if (!g_lpPrimary) return 0;
    // Drops the interface of an earlier Acquire, whose reference would otherwise leak.
    Release();
    void* p = nullptr;
    HRESULT hr = g_lpPrimary->QueryInterface(IID_IDirectDrawColorControl, &p);
    if (hr != DD_OK || !p) {
        ReportDDError(hr, kFile, 25);
        // The result says only that a primary surface exists; m_pColorControl stays null here.
        return 1;
    }
    m_pColorControl = static_cast<LPDIRECTDRAWCOLORCONTROL>(p);
    // DirectDraw structures carry their own size, which must be set before the call.
    m_Controls.dwSize = sizeof m_Controls;
    hr = m_pColorControl->GetColorControls(&m_Controls);
    if (hr != DD_OK) ReportDDError(hr, kFile, 25);
    return 1;
}

void CColorControl::Apply()
{
    if (!m_pColorControl) return;
    HRESULT hr = m_pColorControl->SetColorControls(&m_Controls);
    if (hr != DD_OK) ReportDDError(hr, kFile, 42);
}

void CColorControl::Release()
{
    // The control holds its own reference to the surface, so it is released whether or
    // not the primary surface still exists.
    if (m_pColorControl) {
        m_pColorControl->Release();
        m_pColorControl = nullptr;
    }
}
