// Head lights: the glare the eye sees looking into a lamp (vehicle lights, a rocket's
// exhaust, the flare). Not a light: a camera-facing square queued in the Prerender pass
// into the level's head-light layer, which draws them all additively over the scene. Also
// the subsystem's colour helpers and the flicker tables that turn the glare.
#pragma once

#include "3DObject.h"

#include <cstdint>
#include <vector>

class CMaterial;

struct FlickerTerm {
    float fAmplitude;   // 0..1
    float fSpeed;       // radians per second
    float fPhase;       // radians
};
using FlickerTable = std::vector<FlickerTerm>;

// One queued quad: the facing flag (1 the lamp points away from the viewer), the material
// and the four corners in view space.
struct HeadLightQuad {
    int nFacing = 0;
    CMaterial* pMaterial = nullptr;
    D3DLVERTEX aCorners[4] = {};
};

class CHeadLight : public C3DObject {
public:
    CHeadLight(float fSize, uint32_t dwColour, bool bDirectional);
    ~CHeadLight() override { --s_nLive; }
    void Prerender() override;
    // The head lights that exist now.
    static int CountLive() { return s_nLive; }
    // The glare quads queued for drawing since the program started.
    static int CountQueued() { return s_nQueued; }

    void SetColourFade(uint32_t dwStart, uint32_t dwEnd, int nTimeMs);
    void SetSizeFade(float fStart, float fEnd, int nTimeMs);

    float m_fSize;
    bool m_bDirectional;
    uint32_t m_dwColour;          // 0xRRGGBB
    uint32_t m_dwStartColour;
    uint32_t m_dwEndColour;
    uint32_t m_dwStartTime;
    int m_nColourFadeTime = 0;
    float m_fStartSize = 0.0f;
    float m_fEndSize = 0.0f;
    float m_fSizeFadeTime = 0.0f;
    FlickerTable m_Flicker;
    // The second, turning quad while the owner moves: on unless the maker clears it.
    bool m_bGlare = true;

private:
    static inline int s_nLive = 0;
    static inline int s_nQueued = 0;
};

// Colours as three floats 0..1 and packed 0xRRGGBB (red in bits 16-23); packing truncates
// and neither clamps nor masks.
void UnpackRgbColour(Vec3* pOut, uint32_t dwColour);
uint32_t PackRgbColour(const Vec3* pColour);
// The hue, saturation and value of a colour into a vector (x hue, y saturation, z value).
Vec3* RgbToHsvVec(Vec3* pOut, float r, float g, float b);
// The pale head-light colour (0xRRGGBB) of a player's units.
uint32_t GetPlayerLightColour(int nPlayer);
// A random number 0..1 of the presentation's generator: the head lights' source of both
// the phases and the amplitudes of their flicker.
float HeadLightRandUnit();
// Fills nTables consecutive tables of nTerms terms, each drawing its speed from the
// presentation's generator, then its phase and its amplitude from the two sources.
void MakeFlickerTables(int nTables, int nTerms, FlickerTable* pTables, float fSpeedBase, float fSpeedRange,
                       float (*pfnAmplitude)(), float (*pfnPhase)());
// The mean of the table's sines at nTimeMs (within -1..1).
float EvalFlicker(const FlickerTable& table, int nTimeMs);
// out = (p, 1) x m, first three components.
Vec3* MatrixTransformPoint(Vec3* pOut, const C3DMatrix* m, const Vec3* p);

// The glare of the quad for a viewer looking along F at a lamp whose axis is Z: the facing
// flag (1 when F . Z >= 0) and the angle factor (|F . Z| + 1) / 2.
int HeadLightFacing(const Vec3& F, const Vec3& Z, float* pfFactor);
