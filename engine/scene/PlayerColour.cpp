// Player colours and texture exchanges.
#include "PlayerColour.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Material.h"
#include "Model.h"

#include <algorithm>

// Gives models a player's colour and textures and takes the textures off again. AddTextureSwap
// collects pairs of shared and player texture; ApplyTextureSwaps sets the player textures on a
// model's root materials and queues each exchange, and UndoTextureSwaps uses up that queue to
// restore the shared ones. g_bPlayerTextures switches all three, so it must not change between
// applying and undoing. The Direct3D colour material is kept separately by SetColour.
uint8_t g_bPlayerTextures = 0;

CPlayerColour::CPlayerColour()
{
    if (g_lpD3D3)
        g_hrLastError = g_lpD3D3->CreateMaterial(&m_pColourMaterial, nullptr);
}

CPlayerColour::~CPlayerColour()
{
    ReleaseTextureSwaps();
    ReleaseColourMaterial();
}

void CPlayerColour::ReleaseColourMaterial()
{
    // The material goes with the device: it is released only while the device exists.
    if (m_pColourMaterial && g_lpD3D3)
        m_pColourMaterial->Release();
    // Forgotten even when it was not released, so a repeated call does nothing and SetColour can
    // create a new one.
    m_pColourMaterial = nullptr;
    m_hColourMaterial = 0;
}

void CPlayerColour::SetColour(BYTE r, BYTE g, BYTE b)
{
    if (g_lpD3D3 && !m_pColourMaterial)
        g_hrLastError = g_lpD3D3->CreateMaterial(&m_pColourMaterial, nullptr);
    // Red sits in the low byte: 255, 128, 0 gives 0x000080FF. Colour and change marks are set
    // before the material check, so they hold without Direct3D too.
    m_dwColour = DWORD(r) | DWORD(g) << 8 | DWORD(b) << 16;
    g_bSceneChanged = 1;
    dwFlags |= NODE_CHANGED;
    if (!m_pColourMaterial)
        return;
    D3DMATERIAL m = {};
    m.dwSize = 80;
    m.diffuse.r = float(r) / 255.0f;
    m.diffuse.g = float(g) / 255.0f;
    m.diffuse.b = float(b) / 255.0f;
    m.diffuse.a = 0.0f;
    g_hrLastError = m_pColourMaterial->SetMaterial(&m);
    // A material handle belongs to a device, so without one only the material itself is updated.
    if (g_lpD3DDevice3)
        g_hrLastError = m_pColourMaterial->GetHandle(g_lpD3DDevice3, &m_hColourMaterial);
}

int CPlayerColour::ChangeColour(BYTE r, BYTE g, BYTE b)
{
    SetColour(r, g, b);
    return 1;
}

void CPlayerColour::AddTextureSwap(CMaterial* pShared, CMaterial* pPlayer, const CMaterialDesc& desc)
{
    // Pairs come from the textures set at this moment, so call this while the shared material
    // still has its own; equal textures need no exchange.
    if (!g_bPlayerTextures || !(desc.m_dwMaterialFlags & MATF_PLAYERTEXTURE) || !pShared || !pPlayer
        || pShared->m_pCurrentTexture == pPlayer->m_pCurrentTexture)
        return;
    m_SwapList.emplace_back(pShared->m_pCurrentTexture, pPlayer->m_pCurrentTexture);
    // Ordered by the interfaces' addresses only to find pairs again; nothing of the world
    // depends on this order.
    std::sort(m_SwapList.begin(), m_SwapList.end(), [](const CTextureSwap& a, const CTextureSwap& b) {
        if (a.first != b.first)
            return std::less<IDirect3DTexture2*>()(a.first, b.first);
        return std::less<IDirect3DTexture2*>()(a.second, b.second);
    });
    // unique drops only neighbouring duplicates and so relies on the sort above.
    m_SwapList.erase(std::unique(m_SwapList.begin(), m_SwapList.end()), m_SwapList.end());
}

std::vector<CTextureSwap>::const_iterator CPlayerColour::FindTextureSwap(const CMaterial* pMaterial) const
{
    if (!g_bPlayerTextures || !pMaterial)
        return m_SwapList.end();
    return std::find_if(m_SwapList.begin(), m_SwapList.end(),
                        [pMaterial](const CTextureSwap& s) { return s.first == pMaterial->m_pCurrentTexture; });
}

void CPlayerColour::ApplyTextureSwaps(C3DModel* pModel, int)
{
    if (!g_bPlayerTextures || !pModel)
        return;
    // Materials are taken from the root, so passing a child node affects the whole model.
    C3DModel* root = pModel->m_pRoot ? pModel->m_pRoot : pModel;
    const size_t n = std::min(root->m_MaterialDescs.size(), root->m_Materials.size());
    for (size_t i = 0; i < n; ++i) {
        CMaterialDesc& desc = root->m_MaterialDescs[i];
        CMaterial& mat = root->m_Materials[i];
        if (desc.m_dwMaterialFlags & MATF_PLAYERTEXTURE) {
            auto it = FindTextureSwap(&mat);
            if (it != m_SwapList.end()) {
                mat.m_pCurrentTexture = it->second;
                // Queued in material order, the order in which UndoTextureSwaps looks for them.
                m_SwapQueue.push_back(*it);
            }
        } else if (desc.m_dwMaterialFlags & MATF_PLAYERCOLOUR) {
            // Overwrites the description itself, and UndoTextureSwaps does not bring the old
            // colour back.
            desc.m_dwColour = m_dwColour;
            mat.SetMaterial(desc);
        }
    }
}

void CPlayerColour::UndoTextureSwaps(C3DModel* pModel, int)
{
    if (!g_bPlayerTextures || !pModel)
        return;
    C3DModel* root = pModel->m_pRoot ? pModel->m_pRoot : pModel;
    const size_t n = std::min(root->m_MaterialDescs.size(), root->m_Materials.size());
    for (size_t i = 0; i < n; ++i) {
        CMaterial& mat = root->m_Materials[i];
        // Only the front of the queue is compared, so models must be undone in the order they were
        // applied. With A then B applied, undoing B first finds A's pair in front and, if its
        // texture differs, restores nothing.
        if ((root->m_MaterialDescs[i].m_dwMaterialFlags & MATF_PLAYERTEXTURE) && !m_SwapQueue.empty()
            && m_SwapQueue.front().second == mat.m_pCurrentTexture) {
            mat.m_pCurrentTexture = m_SwapQueue.front().first;
            m_SwapQueue.pop_front();
        }
    }
}

// Emptying the queue loses the way back for textures still exchanged, so undo those first.
void CPlayerColour::ReleaseTextureSwaps()
{
    m_SwapList.clear();
    m_SwapQueue.clear();
}
