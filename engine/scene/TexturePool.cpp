// The inactive texture cache pool.
#include "TexturePool.h"

#include "directx.h"

// Counts the frames given to the global pool; beyond that count, no call here changes any state.
CTexturePool g_TexturePool;

CTexturePool::~CTexturePool()
{
    if (g_lpDD)
        ReleaseAll();
}

void CTexturePool::Update()
{
    ++m_nUpdates;
    if (!IsActive())
        return;
}

void CTexturePool::ReleaseAll()
{
    if (!IsActive())
        return;
}
