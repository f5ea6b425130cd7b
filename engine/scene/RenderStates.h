// The global render and light states of the game (shading, fill, perspective, fog,
// dithering, antialiasing, specular, ambient light, background and master light
// colour). Each setter stores its value and applies it at once through a small execute
// buffer run outside the frame's scene.
#pragma once

#include "win/d3d.h"

#include <cstdint>

class CExecuteBuffer;

// Settings handed to CRenderStates::Init: shade mode (1 flat, 2 Gouraud), fill mode
// (2 wireframe, 3 solid), texture filter (1 nearest, 2 linear), perspective, fog, 0.
struct CRenderSettings {
    int32_t nShadeMode = 2;
    int32_t nFillMode = 3;
    int32_t nTextureFilter = 1;
    int32_t bPerspective = 1;
    int32_t bFog = 0;
    int32_t nReserved = 0;
};

class CRenderStates {
public:
    void Init(const CRenderSettings& settings);
    void SetFlatShading();
    void SetGouraudShading();
    void SetWireframe();
    void SetSolid();
    void SetPerspective(int bOn);
    void EnableFog(int bOn);
    void SetDither(int bOn);
    void SetAntialias(int nMode);
    void SetSpecular(int bOn);
    void SetAmbientLight(D3DCOLOR c);
    void SetFog(DWORD dwColour, float fStart, float fEnd, float fFarPlane);
    int SetBackgroundColour(DWORD dwColour);
    DWORD GetBackgroundColour() const;
    void SetLightColour(DWORD dwColour);

    int32_t m_nShadeMode = 0;
    int32_t m_nFillMode = 0;
    int32_t m_bPerspective = 0;
    int32_t m_bFog = 0;
    uint32_t m_dwFogColour = 0;
    uint32_t m_dwAmbient = 0;
    float m_fFogStart = 0.0f;
    float m_fFogEnd = 0.0f;
    float m_fFarPlane = 0.0f;
    int32_t m_bDither = 0;
    int32_t m_nAntialias = 0;
    int32_t m_bSpecular = 0;

private:
    void ApplyRenderState(DWORD dwState, DWORD dwValue);
};

extern CRenderStates g_RenderStates;

// Runs a buffer outside the frame's scene on the head of the device's viewport list.
bool ExecuteImmediate(CExecuteBuffer* pBuffer);
