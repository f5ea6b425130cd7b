// The texture cache pool: the engine's hook for keeping texture memory of its own. Every
// texture is driver-managed, so the pool is never activated and its calls change nothing.
#pragma once

#include <cstdint>

class CTexturePool {
public:
    enum : uint32_t { POOL_ACTIVE = 0x1 };

    CTexturePool() = default;
    virtual ~CTexturePool();

    // The per-frame step of the render pass, once for every frame it renders.
    void Update();
    // How many frames the pool has been given.
    uint32_t GetUpdateCount() const { return m_nUpdates; }
    // Drops the pool's textures (none while inactive).
    void ReleaseAll();
    bool IsActive() const { return (m_dwFlags & POOL_ACTIVE) != 0; }

private:
    uint32_t m_dwFlags = 0;
    uint32_t m_nUpdates = 0;
};

extern CTexturePool g_TexturePool;
