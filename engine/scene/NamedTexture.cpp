#include "NamedTexture.h"

#include "EngineConfig.h"

namespace {
NamedTextureMaterialFn s_pfnMaker = nullptr;
}

void SetNamedTextureMaterialMaker(NamedTextureMaterialFn pfn) { s_pfnMaker = pfn; }

IDirect3DTexture2* LoadNamedTexture(const std::string& name, bool bAlpha)
{
    if (!s_pfnMaker) return nullptr;
    const uint32_t dwFlags = bAlpha ? 0x2008u : 0x2000u;
    IDirect3DTexture2* pTexture = s_pfnMaker(name.c_str(), dwFlags);
    if (!pTexture) {
        // Once more from the plain files; the setting is put back as it was, since the
        // rest of the engine reads its bitmaps by it.
        const uint8_t nReadFromLibrary = g_EngineConfig.ReadFromLibrary;
        g_EngineConfig.ReadFromLibrary = 0;
        pTexture = s_pfnMaker(name.c_str(), dwFlags);
        g_EngineConfig.ReadFromLibrary = nReadFromLibrary;
    }
    return pTexture;
}

IDirect3DTexture2* LoadTextureByName(const char* pszName, bool bAlpha)
{
    return LoadNamedTexture(pszName ? std::string(pszName) : std::string(), bAlpha);
}
