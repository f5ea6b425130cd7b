// The render states of a material: what its flag word switches on before its faces are
// drawn (colour key or alpha blending, additive blending, texture addressing, culling)
// and the pairs that put the device back to its defaults afterwards, kept in a render
// batch together with the material.
#pragma once

#include "MaterialDesc.h"

#include "win/d3d.h"

#include <list>

class CMaterial;

// One render state with its value.
struct CRenderStatePair {
    D3DRENDERSTATETYPE m_State;
    DWORD m_dwValue;
    bool operator==(const CRenderStatePair& other) const
    {
        return m_State == other.m_State && m_dwValue == other.m_dwValue;
    }
};

// Pairs in the order they are set.
typedef std::list<CRenderStatePair> CRenderStateList;

// The material state of something drawn with one material: model batches, effects, sky.
class CRenderBatch {
public:
    // Set the material's texture on stage 0 before drawing.
    BYTE m_bSetTexture = 0;
    // Set the material's handle as the material light state before drawing.
    BYTE m_bSetMaterial = 0;
    // 1 once the state lists have been built.
    BYTE m_bHasStates = 0;
    // Not owned.
    CMaterial* m_pBatchMaterial = nullptr;
    CRenderStateList m_SetStates;
    CRenderStateList m_RestoreStates;
};

// The pairs that switch the description's states on.
CRenderStateList MakeSetStateList(const CMaterialDesc& desc);
// The pairs that put the device defaults back after drawing.
CRenderStateList MakeRestoreStateList(const CMaterialDesc& desc);
// A batch that sets texture and material and carries both lists.
CRenderBatch MakeRenderBatch(CMaterial* pMaterial, const CMaterialDesc& desc);
// Sets the batch's texture, material and set list on the device; the result of the last
// call (also kept in g_hrLastError). Restoring is the same call with a batch whose set
// list holds the restore pairs, or a loop over m_RestoreStates.
HRESULT ApplyRenderBatch(IDirect3DDevice3* pDevice, const CRenderBatch& batch);
// Sets each pair of a list in order; the result of the last call.
HRESULT ApplyRenderStates(IDirect3DDevice3* pDevice, const CRenderStateList& states);
