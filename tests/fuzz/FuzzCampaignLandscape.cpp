// libFuzzer entry: every input is the landscape file of a campaign match ("Iraq.LND" beside the
// program), whose description and library name the match screens show and open. Whatever the
// file holds, the screens' reading stays within its fields, a library name that is not a plain
// base name is never opened, and the three libraries are back on their own files afterwards.
#include "FuzzCampaignFiles.h"

#include "campaign/CampaignScreens.h"

#include "DataLibrary.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

struct Libraries {
    std::string base;
    Libraries()
    {
        const std::string data = CampaignFuzzFile("placeholder", nullptr, 0);
        const std::filesystem::path folder = std::filesystem::path(data).parent_path();
        base = (folder / "base.QBL").string();
        // The game's own libraries, and libraries the starter landscapes name beside them (a
        // starter level's and a country's own).
        if (!WriteDataLibrary(base.c_str(), {{"base.txt", {'b'}}}, nullptr) ||
            !WriteDataLibrary((folder / "pocket.QBL").c_str(), {{"pocketPrev.a3d", {'p'}}}, nullptr) ||
            !WriteDataLibrary((folder / "Iraq.QBL").c_str(), {{"IraqPrev.a3d", {'i'}}}, nullptr))
            std::abort();
        for (CDataLibrary* p : {&g_ModelsLibrary, &g_TextureLibrary, &g_DataLibrary})
            if (!p->Open(base.c_str())) std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Libraries s_libraries;
    const std::filesystem::path dataFile = CampaignFuzzFile("placeholder", nullptr, 0);
    const std::filesystem::path landscape = dataFile.parent_path().parent_path() / "Iraq.LND";
    std::ofstream(landscape, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    const bool bExists = LandscapeFileExists("Iraq");
    if (ShowLandscapeOf("Iraq", nullptr, nullptr, 0, 1.0f, 1.0f) != bExists) std::abort();
    for (CDataLibrary* p : {&g_ModelsLibrary, &g_TextureLibrary, &g_DataLibrary})
        if (!p->IsOpen() || std::strcmp(p->GetPath(), s_libraries.base.c_str()) != 0) std::abort();
    return 0;
}
