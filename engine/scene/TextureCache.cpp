// Names inside the on-disk texture cache.
#include "TextureCache.h"

#include "DataLibrary.h"
#include "EngineConfig.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>

// Works out where a converted texture lives on disk, how its surface description is stored there,
// and whether the stored file is still usable. GetTextureCachePath joins the plain name, the open
// library's name and the pixel-format key into one path, and CreateTextureCacheFolders makes that
// path's folders before a file can be written there. The encode and decode functions mirror each
// other offset by offset, so a change to one needs the same change in the other. The only state
// read from outside is the data folder and g_TextureLibrary, so the same texture name gives
// another path once a library is opened or closed.
std::string GetTextureCacheFormatKey(const DDPIXELFORMAT& pf)
{
    char szKey[40];
    if (pf.dwRGBAlphaBitMask)
        std::snprintf(szKey, sizeof(szKey), "%u_%x_%x", unsigned(pf.dwRGBBitCount), unsigned(pf.dwGBitMask),
            unsigned(pf.dwRGBAlphaBitMask));
    else
        std::snprintf(szKey, sizeof(szKey), "%u_%x", unsigned(pf.dwRGBBitCount), unsigned(pf.dwGBitMask));
    return szKey;
}

namespace {

// The part of a name after its last folder separator.
std::string PlainName(const char* pszName)
{
    if (!pszName)
        return std::string();
    const char* pszPlain = pszName;
    for (const char* p = pszName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':')
            pszPlain = p + 1;
    return pszPlain;
}

} // namespace

std::string GetTextureCacheFileName(const char* pszName)
{
    // Only the last dot counts: "maps\wall.old.bmp" becomes "wall.old.dd". A name such as ".bmp"
    // has nothing before its dot and ends up empty, which callers must take as "no cache file".
    std::string name = PlainName(pszName);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.empty())
        return std::string();
    return name + ".dd";
}

bool GetTextureCachePath(const char* pszName, const DDSURFACEDESC& desc, std::string* pPath)
{
    // Cleared first so that a false return leaves an empty path and not the caller's earlier
    // value.
    pPath->clear();
    const std::string file = GetTextureCacheFileName(pszName);
    if (file.empty())
        return false;
    char szFolder[260];
    GetDataFolder(szFolder);
    std::string path = szFolder;
    // Adds a separator only where one is missing, so a data folder given with or without a
    // trailing backslash leads to the same path.
    auto append = [&path](const std::string& part) {
        if (!path.empty() && path.back() != '\\')
            path += '\\';
        path += part;
    };
    append("_texcache");
    // With a library "stone.lib" open, a 5-6-5 texture "wall.bmp" goes to
    // "_texcache\stone\16_7e0\wall.dd"; the library level keeps equal names from different
    // libraries apart.
    if (g_TextureLibrary.IsOpen()) {
        std::string library = PlainName(g_TextureLibrary.GetPath());
        const size_t dot = library.rfind('.');
        if (dot != std::string::npos)
            library.resize(dot);
        if (!library.empty())
            append(library);
    }
    append(GetTextureCacheFormatKey(desc.ddpfPixelFormat));
    append(file);
    *pPath = path;
    return true;
}

namespace {

void Put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

} // namespace

// The fields are written one at a time, so the file does not depend on the structure's padding or
// pointer size. The four colour keys fill bytes 40 to 71, the pixel format 72 to 103 and the caps
// 104 to 107, which makes 108 bytes.
void EncodeTextureCacheHeader(const DDSURFACEDESC& desc, uint8_t (&header)[kTextureCacheHeaderSize])
{
    std::memset(header, 0, sizeof(header));
    Put32(header + 0, kTextureCacheHeaderSize);
    Put32(header + 4, desc.dwFlags);
    Put32(header + 8, desc.dwHeight);
    Put32(header + 12, desc.dwWidth);
    Put32(header + 16, uint32_t(desc.lPitch));
    Put32(header + 20, desc.dwBackBufferCount);
    Put32(header + 24, desc.dwMipMapCount);
    Put32(header + 28, desc.dwAlphaBitDepth);
    Put32(header + 32, desc.dwReserved);
    Put32(header + 36, 0);   // the writer's memory address means nothing on disk
    const DDCOLORKEY* keys[4] = {&desc.ddckCKDestOverlay, &desc.ddckCKDestBlt, &desc.ddckCKSrcOverlay,
                                 &desc.ddckCKSrcBlt};
    for (int i = 0; i < 4; ++i) {
        Put32(header + 40 + i * 8, keys[i]->dwColorSpaceLowValue);
        Put32(header + 44 + i * 8, keys[i]->dwColorSpaceHighValue);
    }
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    Put32(header + 72, 32);
    Put32(header + 76, pf.dwFlags);
    Put32(header + 80, pf.dwFourCC);
    Put32(header + 84, pf.dwRGBBitCount);
    Put32(header + 88, pf.dwRBitMask);
    Put32(header + 92, pf.dwGBitMask);
    Put32(header + 96, pf.dwBBitMask);
    Put32(header + 100, pf.dwRGBAlphaBitMask);
    Put32(header + 104, desc.ddsCaps.dwCaps);
}

// The stored sizes at offsets 0 and 72 are not read back; both dwSize fields come from the
// structures in memory, as DirectDraw expects. The surface pointer stays null from the memset, so
// the caller has to supply the pixel memory itself.
void DecodeTextureCacheHeader(const uint8_t (&header)[kTextureCacheHeaderSize], DDSURFACEDESC* pDesc)
{
    std::memset(pDesc, 0, sizeof(*pDesc));
    pDesc->dwSize = sizeof(*pDesc);
    pDesc->dwFlags = Get32(header + 4);
    pDesc->dwHeight = Get32(header + 8);
    pDesc->dwWidth = Get32(header + 12);
    pDesc->lPitch = LONG(Get32(header + 16));
    pDesc->dwBackBufferCount = Get32(header + 20);
    pDesc->dwMipMapCount = Get32(header + 24);
    pDesc->dwAlphaBitDepth = Get32(header + 28);
    pDesc->dwReserved = Get32(header + 32);
    DDCOLORKEY* keys[4] = {&pDesc->ddckCKDestOverlay, &pDesc->ddckCKDestBlt, &pDesc->ddckCKSrcOverlay,
                           &pDesc->ddckCKSrcBlt};
    for (int i = 0; i < 4; ++i) {
        keys[i]->dwColorSpaceLowValue = Get32(header + 40 + i * 8);
        keys[i]->dwColorSpaceHighValue = Get32(header + 44 + i * 8);
    }
    DDPIXELFORMAT& pf = pDesc->ddpfPixelFormat;
    pf.dwSize = sizeof(pf);
    pf.dwFlags = Get32(header + 76);
    pf.dwFourCC = Get32(header + 80);
    pf.dwRGBBitCount = Get32(header + 84);
    pf.dwRBitMask = Get32(header + 88);
    pf.dwGBitMask = Get32(header + 92);
    pf.dwBBitMask = Get32(header + 96);
    pf.dwRGBAlphaBitMask = Get32(header + 100);
    pDesc->ddsCaps.dwCaps = Get32(header + 104);
}

// Walks the path one backslash at a time. With data folder "C:\Game" the search starts at index 8,
// so the first folder checked is "C:\Game\_texcache". The part after the last backslash is the
// file name and is never created as a folder. The result is false when a folder cannot be made or
// when a plain file already has its name.
bool CreateTextureCacheFolders(const std::string& path)
{
    char szData[260];
    GetDataFolder(szData);
    std::string data = szData;
    while (!data.empty() && data.back() == '\\')
        data.pop_back();
    // Each folder from the one below the data folder to the one holding the file.
    size_t at = path.compare(0, data.size(), data) == 0 ? data.size() + 1 : 0;
    for (;;) {
        const size_t slash = path.find('\\', at);
        if (slash == std::string::npos)
            return true;
        const std::string folder = path.substr(0, slash);
        const DWORD dwAttributes = GetFileAttributesA(folder.c_str());
        if (dwAttributes == INVALID_FILE_ATTRIBUTES) {
            if (!CreateDirectoryA(folder.c_str(), nullptr))
                return false;
        } else if (!(dwAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            return false;
        }
        at = slash + 1;
    }
}

namespace {

// Joins the two 32-bit halves of the file time into one number, so that two times compare with a
// single test. A path that is not found gives false and leaves the output alone.
bool LastWriteTime(const char* pszPath, uint64_t* pTime)
{
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pszPath, &data);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    *pTime = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    return true;
}

} // namespace

bool IsTextureCacheFileCurrent(const char* pszCachePath, const char* pszSourcePath)
{
    if (!pszSourcePath || !*pszSourcePath)
        return true;
    uint64_t cache = 0, source = 0;
    // A missing time on either side counts as current, so a cache file whose source bitmap is gone
    // can still be used. Equal times are current too; only a strictly newer source makes the cache
    // stale.
    if (!LastWriteTime(pszCachePath, &cache) || !LastWriteTime(pszSourcePath, &source))
        return true;
    return source <= cache;
}
