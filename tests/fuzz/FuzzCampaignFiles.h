// The data folder of the campaign's fuzz targets: made once, its files written by each input.
#pragma once

#include "FuzzScratch.h"

#include "win/platform.h"

#include <filesystem>
#include <fstream>

inline std::string CampaignFuzzFile(const char* pszName, const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvcampaignfuzz");
    static const bool s_bFolders = [] {
        std::filesystem::create_directories(s_folder.Path("game/data"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        return true;
    }();
    (void)s_bFolders;
    const std::string file = s_folder.Path(std::string("game/data/") + pszName);
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return file;
}
