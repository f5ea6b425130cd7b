// A player's look: the player's colour (packed and as a Direct3D material) and a registry
// of texture exchanges (a shared texture and this player's version of it) put into a
// shared model's materials right before one of the player's models is drawn and taken
// out right after.
#pragma once

#include "3DObject.h"

#include "win/d3d.h"

#include <deque>
#include <utility>
#include <vector>

class CMaterial;
struct CMaterialDesc;

typedef std::pair<IDirect3DTexture2*, IDirect3DTexture2*> CTextureSwap;

class CPlayerColour : public C3DObject {
public:
    CPlayerColour();
    ~CPlayerColour() override;

    void SetColour(BYTE r, BYTE g, BYTE b);
    int ChangeColour(BYTE r, BYTE g, BYTE b);
    DWORD GetColour() const { return m_dwColour; }
    void AddTextureSwap(CMaterial* pShared, CMaterial* pPlayer, const CMaterialDesc& desc);
    // The first pair whose shared texture is the material's current one, or end.
    std::vector<CTextureSwap>::const_iterator FindTextureSwap(const CMaterial* pMaterial) const;
    void ApplyTextureSwaps(C3DModel* pModel, int nPass);
    void UndoTextureSwaps(C3DModel* pModel, int nPass);
    void ReleaseTextureSwaps();
    // Lets the colour material go while the device still exists (the level's release);
    // the next SetColour makes a new one.
    void ReleaseColourMaterial();

    DWORD m_dwColour = 0xFFFFFFFF;
    std::vector<CTextureSwap> m_SwapList;   // sorted, without duplicates
    std::deque<CTextureSwap> m_SwapQueue;
    IDirect3DMaterial3* m_pColourMaterial = nullptr;
    D3DMATERIALHANDLE m_hColourMaterial = 0;
};

// Player texture exchanges are in use (set by the loaders that register them).
extern uint8_t g_bPlayerTextures;
