// Materials and the shared material table.
#include "Material.h"
#include "NamedTexture.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "ShellServices.h"
#include "bmpconv.h"

#include "win/windows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

// The entries own the Direct3D materials, textures and animation frames. A CMaterial outside the
// table holds shared copies, which are valid only while their entry is.
std::vector<std::unique_ptr<CMaterialEntry>> g_Materials;
// Set by LoadTexture; Create then hands it to the new entry, whose Release deletes it, and sets
// this back to null.
CTexture* g_pLoadingTexture = nullptr;

namespace {

MaterialMessageBoxFn g_pfnMaterialMessageBox = nullptr;

void ShowTextureMessage(const char* pszFormat, const char* pszA, const char* pszB = "")
{
    char szText[1024];
    std::snprintf(szText, sizeof(szText), pszFormat, pszA, pszB);
    // The text goes through "%s" because it contains names read from files, and a percent sign in
    // one would otherwise be taken as a format.
    EngineTrace("%s", szText);
    if (g_pfnMaterialMessageBox)
        g_pfnMaterialMessageBox(szText, MB_OK);
    else
        MessageBoxA(g_hwndMain, szText, nullptr, MB_OK);
}

// Texture names from model files are plain names looked up in the textures folder or
// library; a name with a folder, a drive or ".." in it is not looked up at all.
bool IsPlainName(const char* pszName)
{
    // "wood.bmp" passes. Two dots in a row refuse a name wherever they stand, so "wood..bmp" fails
    // as well as "..".
    if (!pszName[0] || std::strcmp(pszName, ".") == 0 || std::strstr(pszName, ".."))
        return false;
    return !std::strpbrk(pszName, "\\/:");
}

// The name with everything from its last "." replaced (appended when it has none).
std::string ReplaceExtension(const std::string& name, const char* pszTail)
{
    const size_t slash = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    // A dot in front of the last slash belongs to a folder: "tex.v2\wood" with the tail "a.bmp"
    // becomes "tex.v2\wooda.bmp", not "texa.bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return name + pszTail;
    return name.substr(0, dot) + pszTail;
}

// Moves a texture's interfaces and flags without touching reference counts.
void MoveTexture(CTexture* pTo, CTexture* pFrom)
{
    // The target's old interfaces are overwritten, not released, so it must hold none that it
    // still has to give back.
    pTo->FreeSurfaceDesc();
    pTo->m_pSurface = pFrom->m_pSurface;
    pTo->m_pTexture = pFrom->m_pTexture;
    pTo->m_hTexture = pFrom->m_hTexture;
    pTo->m_pSource = pFrom->m_pSource;
    pTo->m_dwFlags = pFrom->m_dwFlags;
    // The source is emptied so that one object alone is left holding the interfaces and whatever
    // its flags say about them.
    pFrom->FreeSurfaceDesc();
    pFrom->m_pSurface = nullptr;
    pFrom->m_pTexture = nullptr;
    pFrom->m_hTexture = 0;
    pFrom->m_pSource = nullptr;
    pFrom->m_dwFlags = 0;
}

// Where the bitmap of a texture name comes from: the library file, or the file in the
// textures folder (for the cache's age check).
std::string SourcePathOf(const char* pszPath)
{
    // All members of a library share that one file's path and pszPath is ignored, which lets
    // LoadAnimationFrames ask once for all its frames.
    if (g_EngineConfig.ReadFromLibrary)
        return g_TextureLibrary.IsOpen() ? g_TextureLibrary.GetPath() : "";
    return pszPath;
}

bool BitmapExists(const char* pszName)
{
    // Entry 0 is a valid find; only a negative index means missing.
    if (g_EngineConfig.ReadFromLibrary)
        return g_TextureLibrary.FindEntry(pszName) >= 0;
    return GetFileAttributesA(pszName) != INVALID_FILE_ATTRIBUTES;
}

// Colour key, then the alpha bitmap (unless the cached image already holds its alpha).
void ApplyColorKeyAndAlpha(CTexture* pTexture, const char* pszName, DWORD dwFlags)
{
    // Black is the transparent colour. This comes before the name test so that a placeholder,
    // passed with a null name, gets its key too.
    if (dwFlags & MATF_COLORKEY)
        pTexture->SetColorKey(RGB(0, 0, 0));
    if (!pszName)
        return;
    if (!(dwFlags & MATF_ALPHA))
        return;
    if (g_bTextureCacheEnabled && pTexture->IsCached(pszName)) {
        pTexture->SetAlphaFromBitmap(static_cast<CBitmapStream*>(nullptr));
        return;
    }
    // The alpha bitmap sits beside the colour one with an "a" added to its name: "wood.bmp" looks
    // for "wooda.bmp".
    const std::string alpha = ReplaceExtension(pszName, "a.bmp");
    bool bOk = false;
    if (g_EngineConfig.ReadFromLibrary) {
        if (const void* p = g_TextureLibrary.ReadMember(alpha.c_str())) {
            CBitmapMemoryStream stream(p, g_TextureLibrary.GetCurrentSize());
            bOk = pTexture->SetAlphaFromBitmap(&stream);
        }
    } else {
        bOk = pTexture->SetAlphaFromFile(alpha.c_str());
    }
    // A missing alpha bitmap is only traced; the texture stays in use without it.
    if (!bOk)
        EngineTrace("Failed to set Alpha Channel using '%s'", alpha.c_str());
}

// Loads a bitmap by name (the path in the textures folder, or a library member); false
// when it is missing or cannot be read (the texture then holds no surface).
bool LoadNamedBitmap(CTexture* pTexture, const char* pszName, const DDSURFACEDESC& desc)
{
    bool bOk = false;
    if (g_EngineConfig.ReadFromLibrary) {
        if (const void* p = g_TextureLibrary.ReadMember(pszName)) {
            CBitmapMemoryStream stream(p, g_TextureLibrary.GetCurrentSize());
            bOk = pTexture->LoadBitmap(&stream, desc, 1);
        }
    } else {
        bOk = pTexture->LoadBitmapFile(pszName, desc, 1);
    }
    // LoadTexture and LoadAnimationFrames ignore the result and look at GetSurface() instead, so a
    // failed load must not leave a surface behind.
    if (!bOk)
        pTexture->Release();
    return bOk;
}

} // namespace

// Null brings back the plain MessageBoxA over the main window.
void SetMaterialMessageBox(MaterialMessageBoxFn pfn) { g_pfnMaterialMessageBox = pfn; }

// ---- CMaterial -------------------------------------------------------------------------------------

CMaterial::CMaterial() = default;

// Drops the pointers without releasing what they point to, which belongs to the table; an entry's
// own Release has to run before the entry is destroyed.
CMaterial::~CMaterial()
{
    m_pMaterial = nullptr;
    m_pCurrentTexture = nullptr;
    m_pAnimation = nullptr;
}

CMaterial::CMaterial(const CMaterial& other) { CopyFrom(other); }

CMaterial& CMaterial::operator=(const CMaterial& other)
{
    // Release runs before the copy, so assigning a material to itself would copy what had just
    // been let go.
    if (this != &other) {
        Release();
        CopyFrom(other);
    }
    return *this;
}

void CMaterial::CopyFrom(const CMaterial& other)
{
    // A copy draws with what the table owns: it shares the texture and the frames and
    // holds no references of its own, so dropping it releases nothing.
    m_pMaterial = other.m_pMaterial;
    m_hMaterial = other.m_hMaterial;
    m_pCurrentTexture = other.m_pCurrentTexture;
    // Unlike MoveTexture, this leaves the source texture as it was.
    m_Texture.InitShared(other.m_Texture);
    m_dwMaterialFlags = other.m_dwMaterialFlags;
    m_pAnimation = other.m_pAnimation;
}

void CMaterial::SetMaterial(const CMaterialDesc& desc)
{
    if (!m_pMaterial)
        return;
    D3DMATERIAL mat;
    std::memset(&mat, 0, sizeof(mat));
    mat.dwSize = sizeof(mat);
    // The packed colours have red in the low byte. Their top byte is ignored, and alpha is given
    // separately: 1 for diffuse, 0 for the others.
    auto colour = [](DWORD c, float a) {
        D3DCOLORVALUE v;
        v.r = float(c & 0xFF) / 255.0f;
        v.g = float((c >> 8) & 0xFF) / 255.0f;
        v.b = float((c >> 16) & 0xFF) / 255.0f;
        v.a = a;
        return v;
    };
    mat.diffuse = colour(desc.m_dwColour, 1.0f);
    mat.ambient = colour(desc.m_dwColour, 0.0f);
    mat.specular = colour(desc.m_dwSpecular, 0.0f);
    mat.emissive = colour(desc.m_dwEmissive, 0.0f);
    mat.power = float(desc.m_dwPower);
    mat.hTexture = 0;
    mat.dwRampSize = desc.m_dwRampSize;
    g_hrLastError = m_pMaterial->SetMaterial(&mat);
}

void CMaterial::SetFrame(short nFrame)
{
    // Without frames the current texture stays as it is, so a still material may be given frame
    // numbers too.
    if (!m_pAnimation || m_pAnimation->m_nFrames < 1 || !m_pAnimation->m_pFrames)
        return;
    int n = nFrame;
    if (n < 0)
        n = 0;
    // Frames are clamped, not wrapped: with 10 frames, -3 shows frame 0 and 12 shows frame 9.
    if (n > m_pAnimation->m_nFrames - 1)
        n = m_pAnimation->m_nFrames - 1;
    m_pCurrentTexture = m_pAnimation->m_pFrames[n].GetTexture();
}

CMaterial* CMaterial::Create(CMaterialDesc& desc)
{
    // The description as the device can draw it.
    if (!g_bAlphaTextures && (desc.m_dwMaterialFlags & MATF_ALPHA))
        desc.m_dwMaterialFlags = (desc.m_dwMaterialFlags & ~MATF_ALPHA) | MATF_COLORKEY;
    if (!(g_3DDeviceInfo.Desc.dpcTriCaps.dwDestBlendCaps & D3DPBLENDCAPS_ONE) &&
        (desc.m_dwMaterialFlags & MATF_ADDITIVE))
        desc.m_dwMaterialFlags = (desc.m_dwMaterialFlags & ~MATF_ADDITIVE) | MATF_COLORKEY;
    desc.m_dwRampSize = 8;
    // Names from files need not be terminated.
    desc.m_szTexture[sizeof(desc.m_szTexture) - 1] = '\0';

    // The search follows the adjustments above because the entries store adjusted descriptions; a
    // raw one could miss its match and add a second entry. The caller's desc is left changed as
    // well.
    const int nMatch = FindMaterial(desc);
    if (nMatch >= 0) {
        // A full match shares everything the entry has and adds nothing to the table.
        const CMaterial& entry = g_Materials[size_t(nMatch)]->m_Material;
        m_pMaterial = entry.m_pMaterial;
        m_hMaterial = entry.m_hMaterial;
        m_pCurrentTexture = entry.m_pCurrentTexture;
        m_dwMaterialFlags = entry.m_dwMaterialFlags;
        m_pAnimation = entry.m_pAnimation;
        m_Texture.InitShared(entry.m_Texture);
        return this;
    }

    m_pMaterial = nullptr;
    m_hMaterial = 0;
    m_pAnimation = nullptr;
    {
        // Whatever this material held was shared: forget it.
        CTexture none;
        MoveTexture(&none, &m_Texture);
    }
    if (g_lpD3D1) {
        const HRESULT hr = g_lpD3D1->CreateMaterial(&m_pMaterial, nullptr);
        if (hr != D3D_OK) {
            ReportD3DError(hr, "material", 142);
            // Creation goes on without the interface: the entry is still added, while SetMaterial
            // and the GetHandle step below skip a null one.
            m_pMaterial = nullptr;
        }
    } else {
        ReportD3DError(D3DERR_MATERIAL_CREATE_FAILED, "material", 142);
    }
    m_pCurrentTexture = nullptr;
    m_dwMaterialFlags = desc.m_dwMaterialFlags;

    // A new colour or shine on a known bitmap needs its own Direct3D material, but not a second
    // load of the texture.
    const int nSameTexture = FindMaterialByTexture(desc);
    if (nSameTexture >= 0) {
        const CMaterial& entry = g_Materials[size_t(nSameTexture)]->m_Material;
        // The flags come from the entry found, since its texture was loaded with them and the
        // search compares names only.
        m_dwMaterialFlags = entry.m_dwMaterialFlags;
        m_pCurrentTexture = entry.m_pCurrentTexture;
        m_Texture.InitShared(entry.m_Texture);
    } else if (desc.m_bTextured) {
        // A failed load does not fail Create. The entry goes into the table without a texture, so
        // a later request that matches it neither loads again nor repeats the message.
        if (!LoadTexture(desc))
            EngineTrace("Failed to load texture: %s", desc.m_szTexture);
    }

    SetMaterial(desc);
    // A handle belongs to one device; without a device it stays 0.
    if (m_pMaterial && g_lpD3DDevice)
        g_hrLastError = m_pMaterial->GetHandle(g_lpD3DDevice, &m_hMaterial);

    // The entry takes over what was made; this material keeps shared copies.
    auto entry = std::make_unique<CMaterialEntry>();
    // Stored so that FindMaterial and FindMaterialByTexture can find this entry for later
    // requests.
    entry->m_Desc = desc;
    CMaterial& owned = entry->m_Material;
    owned.m_pMaterial = m_pMaterial;
    owned.m_hMaterial = m_hMaterial;
    owned.m_pCurrentTexture = m_pCurrentTexture;
    owned.m_dwMaterialFlags = m_dwMaterialFlags;
    owned.m_pAnimation = m_pAnimation;
    MoveTexture(&owned.m_Texture, &m_Texture);
    // The loaded source lives as long as the entry. The global must be cleared, or the next
    // LoadTexture would delete a texture the entry still points to.
    entry->m_pSourceTexture = g_pLoadingTexture;
    g_pLoadingTexture = nullptr;
    g_Materials.push_back(std::move(entry));
    // The reference named owned is still valid after the push: the table holds pointers, so the
    // entry itself did not move.
    m_Texture.InitShared(owned.m_Texture);
    return this;
}

bool CMaterial::LoadTexture(const CMaterialDesc& desc)
{
    char szName[260];
    char szTexture[sizeof(desc.m_szTexture) + 1];
    desc.GetTextureName(szTexture);
    std::snprintf(szName, sizeof(szName), "%s", szTexture);
    // A source that no entry has taken over is freed here before its pointer is overwritten.
    if (g_pLoadingTexture) {
        g_pLoadingTexture->Release();
        delete g_pLoadingTexture;
    }
    CTexture* pTexture = g_pLoadingTexture = new CTexture;
    m_pCurrentTexture = nullptr;

    // The pixel format: opaque, colour-keyed or alpha.
    DDSURFACEDESC ddsd = g_NormalTextureFormat;
    // Matters for opaque textures only, as the alpha and colour-key cases below replace the whole
    // description.
    if (g_bTextureHintDynamic && g_nTexture16Layout) {
        auto it = g_TextureFormatMap.find(g_nTexture16Layout);
        if (it != g_TextureFormatMap.end())
            ddsd.ddpfPixelFormat = it->second;
    }
    // Alpha is tested first, so it wins when a material has both flags.
    if (desc.m_dwMaterialFlags & MATF_ALPHA)
        ddsd = g_AlphaTextureFormat;
    else if (desc.m_dwMaterialFlags & MATF_COLORKEY)
        ddsd = g_TransparentTextureFormat;

    const bool bPlain = IsPlainName(szTexture);
    if (!g_EngineConfig.ReadFromLibrary) {
        char szPath[260];
        std::snprintf(szPath, sizeof(szPath), "%s", g_EngineConfig.Textures);
        AppendPath(szPath, szTexture);
        // From here on szName is the full path when textures come from the folder, and the bare
        // member name when they come from the library. It also serves as the cache name.
        std::snprintf(szName, sizeof(szName), "%s", szPath);
    }
    const std::string source = SourcePathOf(szName);

    bool bBlank = false;
    // The cache is tried first, then the bitmap. A name that is not plain skips both and goes
    // straight to the message and the placeholder.
    if (!(bPlain && g_bTextureCacheEnabled && pTexture->LoadFromCache(szName, ddsd, 1, source.c_str()))) {
        if (!bPlain || !BitmapExists(szName)) {
            if (g_EngineConfig.ReadFromLibrary)
                ShowTextureMessage("Could not find texture:%s in texture library", szTexture);
            else
                ShowTextureMessage("Could not find texture:%s in %s", szTexture, szName);
            // The placeholder, 16 wide and made from a null stream, gives the material a surface
            // to draw with although its bitmap is missing.
            DDSURFACEDESC blank = ddsd;
            blank.dwWidth = 16;
            pTexture->LoadBitmap(static_cast<CBitmapStream*>(nullptr), blank, 1);
            bBlank = true;
        } else {
            LoadNamedBitmap(pTexture, szName, ddsd);
        }
    }
    if (!pTexture->GetSurface()) {
        ShowTextureMessage("Could not open texture:%s in %s", szTexture, szName);
        return false;
    }
    // A null name marks the placeholder: no alpha bitmap is looked for, and the blank is not saved
    // under the missing bitmap's name, where a later load would take it for the real one.
    const char* pszName = bBlank ? nullptr : szName;
    ApplyColorKeyAndAlpha(pTexture, pszName, desc.m_dwMaterialFlags);
    // Saving follows the colour key and alpha steps, because ApplyColorKeyAndAlpha expects a
    // cached image to hold its alpha already.
    if (pszName && g_bTextureCacheEnabled && !pTexture->IsCached(pszName))
        pTexture->SaveToCache(pszName);

    m_Texture.Assign(*pTexture);
    // The texture drawn is the one in m_Texture; pTexture stays behind as the entry's source.
    m_pCurrentTexture = m_Texture.GetTexture();
    m_Texture.FreeSurfaceDesc();

    if ((desc.m_dwMaterialFlags & MATF_ANIMATED) && !bBlank) {
        if (!LoadAnimationFrames(szName, ddsd, desc.m_dwMaterialFlags))
            EngineTrace("Loading of texture animation frames failed");
    }
    return true;
}

bool CMaterial::LoadAnimationFrames(const char* pszName, const DDSURFACEDESC& desc, DWORD dwFlags)
{
    // Made before the name is examined, so an animated material whose name carries no number has
    // an animation of no frames, which SetFrame ignores.
    m_pAnimation = new CMaterialAnimation;
    // The two characters in front of the last "." are the frame number.
    std::string name = pszName;
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("\\/:");
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    // Two characters must stand between the last folder mark and the dot: in "a.bmp" the dot is at
    // 1, below 2, so there is nothing to number.
    if (dot == std::string::npos || dot < start + 2)
        return true;
    auto numbered = [&name, dot](int n) {
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%02d.bmp", n);
        // For "fire00.bmp" the dot is at 6: the first four characters are kept, and n = 3 gives
        // "fire03.bmp".
        return name.substr(0, dot - 2) + sz;
    };
    int nCount = 0;
    std::string probe = name;
    // Counts up to the first gap: with fire00 to fire07 present, the probe for fire08 fails and
    // nCount is 8. Two digits can number no more than 100 frames.
    while (nCount < 100 && BitmapExists(probe.c_str())) {
        ++nCount;
        probe = numbered(nCount);
    }
    if (nCount == 0)
        return true;

    m_pAnimation->m_pFrames = new CTexture[size_t(nCount)];
    m_pAnimation->m_nFrames = nCount;
    const std::string source = SourcePathOf("");
    for (int i = 0; i < nCount; ++i) {
        const std::string frame = numbered(i);
        CTexture scratch;
        // A library has one path for all frames, while a loose frame is its own source for the
        // cache's age check.
        const std::string frameSource = g_EngineConfig.ReadFromLibrary ? source : frame;
        if (!(g_bTextureCacheEnabled && scratch.LoadFromCache(frame.c_str(), desc, 1, frameSource.c_str())))
            LoadNamedBitmap(&scratch, frame.c_str(), desc);
        // A frame that could not be loaded still keeps its slot in the array, so the later frames
        // keep their numbers.
        if (scratch.GetSurface()) {
            ApplyColorKeyAndAlpha(&scratch, frame.c_str(), dwFlags);
            if (g_bTextureCacheEnabled && !scratch.IsCached(frame.c_str()))
                scratch.SaveToCache(frame.c_str());
        }
        m_pAnimation->m_pFrames[i].Assign(scratch);
        scratch.Release();
        m_pAnimation->m_pFrames[i].FreeSurfaceDesc();
    }
    return true;
}

// ---- The table ---------------------------------------------------------------------------------------

void CMaterialEntry::Release()
{
    // Copies made from this entry hold the same pointers, so none of them may be drawn with after
    // this.
    m_Material.m_Texture.Release();
    if (m_Material.m_pMaterial) {
        m_Material.m_pMaterial->Release();
        m_Material.m_pMaterial = nullptr;
    }
    if (CMaterialAnimation* pAnimation = m_Material.m_pAnimation) {
        // Each frame gives back its surfaces before the array is deleted; m_nFrames is the count
        // it was allocated with.
        for (int i = 0; i < pAnimation->m_nFrames; ++i)
            pAnimation->m_pFrames[i].Release();
        delete[] pAnimation->m_pFrames;
        delete pAnimation;
        m_Material.m_pAnimation = nullptr;
    }
    if (m_pSourceTexture) {
        m_pSourceTexture->Release();
        delete m_pSourceTexture;
        m_pSourceTexture = nullptr;
    }
}

int FindMaterial(const CMaterialDesc& desc)
{
    // The first match wins. The index holds only until an entry is removed.
    for (size_t i = 0; i < g_Materials.size(); ++i)
        if (g_Materials[i]->m_Desc.Matches(desc))
            return int(i);
    return -1;
}

int FindMaterialByTexture(const CMaterialDesc& desc)
{
    // Materials without a texture must not match one another through their texture names.
    if (!desc.m_bTextured)
        return -1;
    char szName[sizeof(desc.m_szTexture) + 1];
    desc.GetTextureName(szName);
    for (size_t i = 0; i < g_Materials.size(); ++i) {
        const CMaterialDesc& other = g_Materials[i]->m_Desc;
        char szOther[sizeof(other.m_szTexture) + 1];
        other.GetTextureName(szOther);
        // Case is ignored, as in Windows file names: "Wood.bmp" and "wood.BMP" share one texture.
        if (other.m_bTextured && strcasecmp(szName, szOther) == 0)
            return int(i);
    }
    return -1;
}

void RemoveMaterial(CMaterial*, const CMaterialDesc* pDesc)
{
    if (!pDesc)
        return;
    const int n = FindMaterial(*pDesc);
    if (n < 0)
        return;
    char szName[sizeof(pDesc->m_szTexture) + 1];
    pDesc->GetTextureName(szName);
    EngineTrace("*** RemoveMaterial(%s)", szName);
    // Must precede the erase, since the CMaterial destructor would only drop the pointers and
    // leave the Direct3D objects unreleased.
    g_Materials[size_t(n)]->Release();
    // Later entries move down by one, so indexes found earlier are no longer valid.
    g_Materials.erase(g_Materials.begin() + n);
}

namespace {

// A throw-away material whose only content is the named bitmap's texture; the table keeps the
// material, so the texture stays valid as long as the table does.
IDirect3DTexture2* MakeNamedTextureMaterial(const char* pszBitmap, uint32_t dwFlags)
{
    CMaterialDesc desc;
    desc.m_dwMaterialFlags = dwFlags;
    std::snprintf(desc.m_szTexture, sizeof(desc.m_szTexture), "%s", pszBitmap ? pszBitmap : "");
    desc.m_bTextured = 1;
    desc.m_dwColour = 0xFFFFFF;
    desc.m_dwSpecular = 0;
    CMaterial material;
    // A second request that matches the first finds its entry and returns the same texture. A
    // missing bitmap yields the placeholder's texture, and one that cannot be opened yields null.
    material.Create(desc);
    return material.m_pCurrentTexture;
}

} // namespace

int InitMaterials()
{
    // Drops the entries without releasing their Direct3D objects.
    g_Materials.clear();
    // Textures known only by their bitmap name are made through this table from now on.
    SetNamedTextureMaterialMaker(MakeNamedTextureMaterial);
    return 1;
}

void FreeAllMaterials()
{
    // Unlike InitMaterials, this releases each entry's objects before the table is emptied, so it
    // has to run while Direct3D still exists.
    for (auto& entry : g_Materials)
        entry->Release();
    g_Materials.clear();
}
