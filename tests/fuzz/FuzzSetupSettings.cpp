// libFuzzer entry: every input is the settings file "KOLVANE.INI" of a game folder, whose
// sections "GameProfiles" (with the profiles they list), "Camos" and "Insignias" the set-up
// screens read: every play style's and style's profile list, each profile's description
// and its summary in buffers of several sizes, and the registry's lists and lookups. What
// they give stays within its limits: profile names of 63 characters, summaries within
// their buffers, listed pictures by plain names only.
#include "FuzzScratch.h"

#include "setup/Camouflage.h"
#include "setup/GameSettings.h"
#include "shell/GameText.h"

#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Check(bool bHolds, const char* pszWhat)
{
    if (bHolds) return;
    std::fprintf(stderr, "set-up settings fuzz target: %s\n", pszWhat);
    std::abort();
}

void DescribeIn(const CGameSettings& s, size_t cb)
{
    // Each buffer at its own size, so that the sanitizer sees a write past it.
    std::vector<char> buffer(cb, '\x7f');
    s.Describe(buffer.data(), cb, true, 255, true);
    Check(std::memchr(buffer.data(), '\0', cb) != nullptr, "a summary fills its whole buffer without a terminator");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvsetupinifuzz");
    static const bool s_bFolders = [] {
        std::filesystem::create_directories(s_folder.Path("game/data"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        for (int n = 1; n < kGameTextCount; ++n) SetGameText(n, "T");
        return true;
    }();
    (void)s_bFolders;
    {
        std::ofstream out(s_folder.Path("game/data/KOLVANE.INI"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    for (int nPlayStyle = 0; nPlayStyle < 2; ++nPlayStyle)
        for (int nStyle = 0; nStyle < 4; ++nStyle) {
            const std::vector<CGameSettings> list = LoadGameProfiles(nPlayStyle, nStyle);
            Check(list.size() <= size_t(kMaxListedProfiles), "a profile list beyond its limit");
            for (size_t i = 0; i < list.size() && i < 3; ++i) {
                const CGameSettings& s = list[i];
                Check(std::memchr(s.m_szProfileName, '\0', kProfileNameChars + 1) != nullptr, "a profile name beyond 63");
                char szDescription[kProfileDescriptionChars + 1];
                s.GetDescription(szDescription);
                Check(std::strlen(szDescription) <= kProfileDescriptionChars, "a description beyond 255");
                for (size_t cb : {size_t(1), size_t(2), size_t(17), kDescribeSize}) DescribeIn(s, cb);
            }
            if (!list.empty()) {
                CGameSettings s;
                s.SetDefaults();
                LoadGameProfile(&s, nPlayStyle, nStyle, list.front().m_szProfileName);
            }
        }
    for (int nId = -1; nId <= 9; ++nId)
        for (const std::string& name : ListCamoNames(nId))
            Check(IsRegistryPictureName(name.c_str()), "a listed camouflage that is no plain name");
    for (const std::string& name : ListInsigniaNames())
        Check(IsRegistryPictureName(name.c_str()), "a listed insignia that is no plain name");
    const int nCamos = GetCamoCount(), nInsignias = GetInsigniaCount();
    Check(nCamos >= 0 && nCamos <= kMaxRegistryEntries && nInsignias >= 0 && nInsignias <= kMaxRegistryEntries,
          "a registry count beyond its limit");
    for (int n = 0; n <= nInsignias + 1 && n < 8; ++n) {
        const char* psz = GetInsigniaName(n);
        Check(!psz || std::strlen(psz) <= 12, "an insignia name beyond 12");
    }
    for (int n = 0; n <= nCamos + 1 && n < 8; ++n) {
        const char* psz = GetCamoNameByIndex(n);
        Check(!psz || std::strlen(psz) <= 31, "a camouflage name beyond its field");
        GetCamoNameById(n);
    }
    IsCamoRegistered("01chas11.bmp");
    IsInsigniaRegistered("star.bmp");
    GetCamoImportFolder();
    GetInsigniaImportFolder();
    return 0;
}
