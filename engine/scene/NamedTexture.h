// Textures known only by their bitmap file name (smoke, explosions, fire, markers): a
// throw-away material whose only content is the texture, made through the material
// table, which keeps the texture.
#pragma once

#include "win/d3d.h"

#include <cstdint>
#include <string>

// Makes a material from a description with the given flags word (0x2000, plus the alpha
// flag 8), texture file name, texture flag 1, first colour 0xFFFFFF and second colour 0,
// and gives the material's texture (owned by the material table), or null. The material
// code installs it.
typedef IDirect3DTexture2* (*NamedTextureMaterialFn)(const char* pszBitmap, uint32_t dwFlags);
void SetNamedTextureMaterialMaker(NamedTextureMaterialFn pfn);

// The texture of the bitmap, from the data library when the settings read from it,
// else (and when it is not there) from the data folder; null when neither has it. The
// caller gets no reference of its own.
IDirect3DTexture2* LoadNamedTexture(const std::string& name, bool bAlpha);
IDirect3DTexture2* LoadTextureByName(const char* pszName, bool bAlpha);
