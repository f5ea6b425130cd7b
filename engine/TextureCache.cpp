// Names inside the on-disk texture cache.
#include "TextureCache.h"

#include "DataLibrary.h"
#include "EngineConfig.h"

#include <cstdio>
#include <cstring>

// Builds the path of a cached texture as data folder, "_texcache", library name, pixel format key
// and file name. The library part appears only while the texture library is open, and the format
// key keeps copies in different formats apart. GetTextureCachePath clears its output first, so a
// refused name leaves it empty.
std::string GetTextureCacheFormatKey(const DDPIXELFORMAT& pf)
{
    char szKey[40];
    // The green mask tells 16-bit layouts apart: 5-6-5 gives "16_7e0" and 5-5-5 gives "16_3e0".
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
    std::string name = PlainName(pszName);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    // Cuts at the last dot, so "maps\wall.old.bmp" becomes "wall.old.dd". A name like ".bmp" has
    // nothing left and is refused below.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.empty())
        return std::string();
    return name + ".dd";
}

bool GetTextureCachePath(const char* pszName, const DDSURFACEDESC& desc, std::string* pPath)
{
    pPath->clear();
    const std::string file = GetTextureCacheFileName(pszName);
    if (file.empty())
        return false;
    char szFolder[260];
    GetDataFolder(szFolder);
    std::string path = szFolder;
    auto append = [&path](const std::string& part) {
        // The data folder may or may not end in a backslash, so one is added only where it is
        // lacking.
        if (!path.empty() && path.back() != '\\')
            path += '\\';
        path += part;
    };
    append("_texcache");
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
