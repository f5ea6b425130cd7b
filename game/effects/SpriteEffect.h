// Sprite effects: animated textured quads (smoke, explosions, fire, blood, flames, glows,
// flat marks) from a texture atlas, one batch per kind that builds its live sprites in view
// space each frame and draws them with one indexed call.
#pragma once

#include "3DObject.h"
#include "AnimController.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "MaterialStates.h"

#include <cstdint>
#include <vector>

struct EffectSpawnInfo;

// Sprites drawn per batch and frame.
constexpr int kSpriteBatchCapacity = 200;
// Sprites a batch keeps at most between frames: a program that draws no frames (a match
// run headless) would otherwise collect them without end; the oldest go first.
constexpr int kSpriteBatchKeep = 5 * kSpriteBatchCapacity;

enum : uint32_t {
    SPRITE_SIZES = 0x1,
    SPRITE_MOVES = 0x2,
    SPRITE_FLAT = 0x8,
    SPRITE_TIMED = 0x10,
    SPRITE_PLANE = 0x20,
    SPRITE_DIRECTION = 0x40,
};

class CSpriteEffect : public CAnimController {
public:
    CSpriteEffect();
    ~CSpriteEffect() override = default;

    void Advance(int32_t nAmount) override;
    void OnFrameChanged(bool) override {}
    // The four corners in view space (quad[0] holds the centre on entry); false when the
    // sprite has nothing to show from this view.
    virtual bool BuildQuad(D3DLVERTEX quad[4]);
    virtual int GetFrame() const;
    virtual int Update();

    int SetUp(const Vec3* pPos, float fWidth, float fHeight, int nFirst, int nLast);
    void SetRate(int nPerSecond);
    void SetEndPosition(const Vec3* pEnd);
    void SetEndSize(float fWidth, float fHeight);
    void SetFlat(bool bFlat);
    void SetPlaneNormal(const Vec3* pNormal);
    void SetDirection(const Vec3* pDir);
    void SetTimed();

    Vec3 m_vPos;
    Vec3 m_vStep;
    float m_fHalfWidth = 0.0f, m_fHalfHeight = 0.0f;
    float m_fHalfWidthStep = 0.0f, m_fHalfHeightStep = 0.0f;
    int m_nFixedFrame = 0;
    uint32_t m_dwPeriod = 66;
    C3DMatrix m_matOrient;
    CSpriteEffect* m_pNext = nullptr;
    CSpriteEffect* m_pPrev = nullptr;
    uint32_t m_dwSpriteFlags = 0;

protected:
    // Frames the animation runs through (doubled for forward and back).
    int StepCount() const;
};

// A strip that starts at the position and reaches its height along its axis, turned about
// the axis towards the viewer.
class CSpriteEffectStrip : public CSpriteEffect {
public:
    int SetUp(const Vec3* pPos, float fWidth, float fHeight, int nFirst, int nLast, const Vec3* pAxis);
    bool BuildQuad(D3DLVERTEX quad[4]) override;

    Vec3 m_vAxis;
};

class CSpriteEffectBatch : public C3DObject {
public:
    CSpriteEffectBatch() = default;
    ~CSpriteEffectBatch() override;

    int Init(const char* pszBitmap, int nColumns, int nRows, int nCapacity);
    void AddSprite(CSpriteEffect* pSprite);
    void Prerender() override;
    int Render() override;
    // The sprites in the list, counted as they are linked and unlinked (only a drawn frame
    // prunes the list, so where no frame is drawn it stays at its longest).
    int CountSprites() const { return m_nLinked; }

    int m_nSprites = 0;
    int m_nCapacity = 0;
    float m_fCellU = 1.0f, m_fCellV = 1.0f;
    int m_nColumns = 1, m_nRows = 1;
    CMaterialDesc m_MaterialDesc = {};
    CMaterial m_Material;
    bool m_bMaterialMade = false;
    CSpriteEffect* m_pFirst = nullptr;
    CSpriteEffect* m_pLast = nullptr;
    CRenderBatch m_SetStates;
    CRenderStateList m_ResetStates;
    std::vector<D3DLVERTEX> m_Vertices;
    std::vector<uint16_t> m_Indices;

private:
    void Unlink(CSpriteEffect* pSprite);
    int m_nLinked = 0;
};

// A sprite of the request in its kind's batch, or null.
CSpriteEffect* CreateSpriteEffect(const EffectSpawnInfo* pInfo);
// Adds the random offsets of the request's jitter ranges to its position and sizes.
void RandomiseSpawnInfo(EffectSpawnInfo* pInfo);
