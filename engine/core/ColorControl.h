// Colour control of the primary surface (brightness, contrast, gamma and the rest): the
// controls are read when acquired and written back on Apply.
#pragma once

#include "win/ddraw.h"

class CColorControl {
public:
    CColorControl();
    ~CColorControl();
    CColorControl(const CColorControl&) = delete;
    CColorControl& operator=(const CColorControl&) = delete;

    // 0 without a primary surface; otherwise takes the primary's colour control and reads
    // its current controls, and returns 1.
    int Acquire();
    // Writes the controls back.
    void Apply();
    void Release();

    DDCOLORCONTROL m_Controls;
    LPDIRECTDRAWCOLORCONTROL m_pColorControl;
};

extern CColorControl g_ColorControl;
