// Materials: a Direct3D material (colours, specular power) and optionally a texture
// with a colour key, an alpha channel or animation frames, made from a 42-byte
// description. The engine keeps one table of created materials; a description that
// matches an entry shares that entry's material and texture, and a new description
// whose texture file is already loaded shares that texture.
#pragma once

#include "MaterialDesc.h"
#include "Texture.h"

#include "win/d3d.h"

#include <cstdint>
#include <memory>
#include <vector>

// Frames of an animated texture.
struct CMaterialAnimation {
    int32_t m_nFrames = 0;
    CTexture* m_pFrames = nullptr;   // m_nFrames textures (new[])
};

class CMaterial {
public:
    CMaterial();
    // Forgets the interfaces and the animation without releasing them.
    ~CMaterial();
    // Release on the target, then interface, handle, current texture and flags are copied,
    // the texture co-owned and an animation copied deeply (its frames co-own the source's).
    CMaterial(const CMaterial& other);
    CMaterial& operator=(const CMaterial& other);

    // Makes or shares the material of the description (which it adjusts to the device:
    // keep the changed description for RemoveMaterial). Always returns this.
    CMaterial* Create(CMaterialDesc& desc);
    // Sets the colours of the Direct3D material from the description.
    void SetMaterial(const CMaterialDesc& desc);
    // Shows a frame of an animated texture (clamped to the frames there are).
    void SetFrame(short nFrame);
    // Does nothing: the table owns what the material uses.
    void Release() {}

    IDirect3DMaterial* m_pMaterial = nullptr;
    D3DMATERIALHANDLE m_hMaterial = 0;
    IDirect3DTexture2* m_pCurrentTexture = nullptr;
    CTexture m_Texture;
    DWORD m_dwMaterialFlags = 0;
    CMaterialAnimation* m_pAnimation = nullptr;

    // The steps of Create (public for the table's own use and for tests).
    bool LoadTexture(const CMaterialDesc& desc);
    bool LoadAnimationFrames(const char* pszName, const DDSURFACEDESC& desc, DWORD dwFlags);

private:
    void CopyFrom(const CMaterial& other);
};

// One entry of the material table; it owns its Direct3D material, textures and frames.
struct CMaterialEntry {
    CMaterialDesc m_Desc;
    CMaterial m_Material;
    CTexture* m_pSourceTexture = nullptr;   // owned

    void Release();
};

// The table, in creation order.
extern std::vector<std::unique_ptr<CMaterialEntry>> g_Materials;
// The texture CMaterial::LoadTexture is loading; Create moves it into the new entry.
extern CTexture* g_pLoadingTexture;

// Removes the first entry that matches desc, releasing what it owns (no reference
// counts: remove a material only when nothing draws with it, and materials that share a
// texture before the one that loaded it).
void RemoveMaterial(CMaterial* pMaterial, const CMaterialDesc* pDesc);
// Empties the table without releasing anything (start-up).
int InitMaterials();
// Releases every entry in table order and empties the table.
void FreeAllMaterials();
int FindMaterial(const CMaterialDesc& desc);
int FindMaterialByTexture(const CMaterialDesc& desc);

// The message box for missing textures; the toolkit installs its own box. Without one the
// platform's message box is shown (owner the main window, MB_OK).
typedef int (*MaterialMessageBoxFn)(const char* pszText, unsigned int uType);
void SetMaterialMessageBox(MaterialMessageBoxFn pfn);
