// Expanding one-file cabinet archives through the platform's cabinet reader.
#include "CabinetFile.h"

#include "win/cabinet.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The folder a destination names: itself when it ends in a separator or is a folder,
// else the folder it lies in.
std::string DestinationFolder(const std::string& destination)
{
    // Three cases give ".", "maps\" and "maps/": an empty path, "maps\a.bmp", and "maps/" itself,
    // which is returned as given.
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
    // Any file count but one is refused here, before anything is written to disk.
    if (!reader.Open(pszArchive) || reader.Files().size() != 1) return false;
    std::string extracted;
    // *pPath is still the caller's destination at this point. It is replaced only after the
    // extraction succeeds, so a failure leaves it as it was.
    if (!reader.ExtractToFolder(0, DestinationFolder(*pPath).c_str(), &extracted, kMaxCabinetFileBytes)) return false;
    *pPath = PlatformGamePathOf(extracted);
    return true;
}

CPrivateTempFolder::CPrivateTempFolder()
{
    char temp[4096];
    DWORD cchTemp = GetTempPathA(sizeof temp, temp);
    std::string tempHost;
    // GetTempPathA returns 0 on failure and the needed size when the buffer is too small, so both
    // ends are tested. An early return leaves m_strHost empty, which IsMade reports.
    if (cchTemp == 0 || cchTemp >= sizeof temp || !PlatformMapPath(temp, &tempHost)) return;
    std::string pattern = tempHost + "/kvpackXXXXXX";
    // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
    // afterwards.
    if (::mkdtemp(pattern.data())) m_strHost = pattern;
}

CPrivateTempFolder::~CPrivateTempFolder()
{
    if (m_strHost.empty()) return;
    std::error_code ec;
    // The error_code overload reports file system errors through ec, where the throwing one would
    // end the program from a destructor.
    std::filesystem::remove_all(m_strHost, ec);
}

std::string CPrivateTempFolder::GamePath() const { return m_strHost.empty() ? std::string() : PlatformGamePathOf(m_strHost) + "\\"; }

std::string CPrivateTempFolder::File(const char* pszName) const { return m_strHost.empty() ? std::string() : GamePath() + pszName; }
