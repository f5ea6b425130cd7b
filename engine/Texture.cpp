// Textures: driver-managed texture surfaces, bitmap loading, colour keys and alpha,
// sharing, palette-converting blits and the on-disk cache.
#include "Texture.h"

#include <cstdlib>
#include <utility>
#include <cstring>

// Keeps the ownership rules for a texture's surface and texture pointers. InitShared borrows both
// pointers and sets TEXF_SHARED, so Release merely forgets them, while Assign takes a reference on
// each and Release gives it back. The surface description is a separate heap copy that is dropped,
// not handed on, when a texture takes over another's pointers.
int32_t g_bTextureCacheEnabled = 1;
int32_t g_bTextureNoMipMaps = 0;
int32_t g_bTextureHintDynamic = 0;

CTexture::CTexture() = default;

CTexture::~CTexture()
{
    FreeSurfaceDesc();
    m_pSurface = nullptr;
    m_pTexture = nullptr;
    m_pSource = nullptr;
    m_hTexture = 0;
    m_dwFlags = 0;
}

// Just the texture pointers trade places; surfaces, handles, flags and descriptions stay with
// their objects.
void CTexture::Swap(CTexture& other) { std::swap(m_pTexture, other.m_pTexture); }

void CTexture::InitShared(const CTexture& src)
{
    FreeSurfaceDesc();
    m_pSurface = src.m_pSurface;
    m_pTexture = src.m_pTexture;
    m_hTexture = src.m_hTexture;
    m_pSource = src.m_pSource;
    m_dwFlags = src.m_dwFlags | TEXF_SHARED;
}

bool CTexture::Assign(const CTexture& src)
{
    FreeSurfaceDesc();
    if (src.m_pSurface)
        src.m_pSurface->AddRef();
    if (src.m_pTexture)
        src.m_pTexture->AddRef();
    m_pSurface = src.m_pSurface;
    m_pTexture = src.m_pTexture;
    m_hTexture = src.m_hTexture;
    // A co-owner holds its own references.
    m_dwFlags = src.m_dwFlags & ~DWORD(TEXF_SHARED);
    m_pSource = src.m_pSource;
    return true;
}

void CTexture::Release()
{
    // Borrowed pointers belong to the texture they came from, so releasing them here would take
    // away a reference this object never added.
    if (m_dwFlags & TEXF_SHARED) {
        m_pTexture = nullptr;
        m_pSurface = nullptr;
    } else {
        if (m_pTexture) {
            m_pTexture->Release();
            m_pTexture = nullptr;
        }
        if (m_pSurface) {
            m_pSurface->Release();
            m_pSurface = nullptr;
        }
    }
    m_hTexture = 0;
    m_dwFlags = 0;
    FreeSurfaceDesc();
}

void CTexture::SetSurfaceDesc(const DDSURFACEDESC& desc)
{
    // The allocation is kept and overwritten by later calls until FreeSurfaceDesc.
    if (!m_pddsd)
        m_pddsd = new DDSURFACEDESC;
    *m_pddsd = desc;
}

void CTexture::FreeSurfaceDesc()
{
    delete m_pddsd;
    m_pddsd = nullptr;
}
