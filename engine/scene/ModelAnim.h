// The engine's two animation controllers: CModelAnimController plays a model's frame
// children or key frames for one node; CFrameAnimController steps the frames of an
// animated material.
#pragma once

#include "AnimController.h"

#include <cstdint>

class C3DObject;
class C3DModel;
class CMaterial;

enum : uint32_t {
    ANIMKIND_FRAMES = 0x01,
    ANIMKIND_KEYS = 0x02,
    ANIMKIND_KILL = 0x10,
};

class CModelAnimController : public CAnimController {
public:
    static constexpr uint32_t MODEL_RECORD_BYTES = 44;

    CModelAnimController() = default;
    CModelAnimController(C3DObject* pNode, uint32_t dwOptions) { Bind(pNode, dwOptions); }

    void Bind(C3DObject* pNode, uint32_t dwOptions);
    void ScanModel(C3DModel* pModel);
    void Advance(int32_t nAmount) override;
    void OnFrameChanged(bool) override {}
    void Stop() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwTime) override;

    C3DObject* m_pNode = nullptr;
    C3DModel* m_pScanned = nullptr;
    uint32_t m_dwKinds = 0;
    int32_t m_nFirstIndex = -1;
    int32_t m_nLastIndex = -1;
};

class CFrameAnimController : public CAnimController {
public:
    CFrameAnimController();
    void Bind(C3DObject* pNode, CMaterial* pMaterial, uint32_t dwMode);
    void SetFramesPerSecond(int nFps);
    void PlayOnce(int bKill);
    void Advance(int32_t nAmount) override;
    void OnFrameChanged(bool) override {}
    void Stop() override;
    void ApplyFrame();
    void ReapplyFrame() { ApplyFrame(); }

    CMaterial* m_pMaterial = nullptr;
    int32_t m_nPeriod = 100;
    C3DObject* m_pNode = nullptr;
    int32_t m_bKill = 0;
};

// Gives a node a frame controller for the first animated material of its model.
void CreateFrameController(C3DObject* pNode);
