// Expanding one-file cabinet archives through the platform's cabinet reader.
#include "CabinetFile.h"

#include "win/cabinet.h"
#include "win/platform.h"

#include <sys/stat.h>

namespace {

// The folder a destination names: itself when it ends in a separator or is a folder,
// else the folder it lies in.
std::string DestinationFolder(const std::string& destination)
{
    if (destination.empty()) return ".";
    char last = destination.back();
    if (last == '\\' || last == '/') return destination;
    std::string host;
    struct stat st {};
    if (PlatformMapPath(destination.c_str(), &host) && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return destination;
    size_t cut = destination.find_last_of("\\/");
    if (cut == std::string::npos) return ".";
    return destination.substr(0, cut + 1);
}

} // namespace

bool ExtractCabinetFile(const char* pszArchive, std::string* pPath)
{
    if (!pszArchive || !pPath) return false;
    cab::CCabinetReader reader;
    if (!reader.Open(pszArchive) || reader.Files().size() != 1) return false;
    std::string extracted;
    if (!reader.ExtractToFolder(0, DestinationFolder(*pPath).c_str(), &extracted, kMaxCabinetFileBytes)) return false;
    *pPath = PlatformGamePathOf(extracted);
    return true;
}
