// libFuzzer entry: every input is both the text table "gtext.txt" and the language
// number "lang.dat" of the menu library, which is loaded as the program does at start.
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "FuzzScratch.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvtextfuzz");
    static const bool s_bFolders = [] {
        std::filesystem::create_directories(s_folder.Path("game/data"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        return true;
    }();
    (void)s_bFolders;
    const std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    if (!WriteDataLibrary(s_folder.Path("game/mm.QBL").c_str(), {{"gtext.txt", bytes}, {"lang.dat", bytes}}, &error)) {
        std::fprintf(stderr, "text fuzz target: %s\n", error.c_str());
        std::abort();
    }
    LoadGameText();
    // Every entry is a line of the table cut to its longest, or a blank.
    for (int i = 0; i < kGameTextCount; ++i)
        if (std::strlen(GetGameText(i)) > size_t(kGameTextLineLength)) std::abort();
    FreeGameText();
    const std::string models = PlatformGamePathOf(s_folder.Path("game/models"));
    std::snprintf(g_EngineConfig.Models, sizeof(g_EngineConfig.Models), "%s", models.c_str());
    ReadLanguageSettings();
    return 0;
}
