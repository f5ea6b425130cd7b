/*
 * Builds a throwaway folder from a source tree and deletes it again with the object that owns it.
 * Create makes the root under a unique name, adds two folders inside it and hands the copying to
 * LayOut, which calls itself for subfolders. The destructor works from the root path that Create
 * stored.
 */
#include "GameFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Files at most this large are copied; larger ones (libraries, sounds, movies) are linked,
// as nothing writes into them in place.
constexpr uintmax_t kCopyLimit = 256 * 1024;

// Stops at the first failure. *pError has to be empty on entry, because a message set at a deeper
// level is kept.
bool LayOut(const fs::path& from, const fs::path& to, std::string* pError)
{
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
        const fs::path target = to / e.path().filename();
        if (e.is_directory(ec)) {
            fs::create_directory(target, ec);
            if (ec || !LayOut(e.path(), target, pError)) {
                if (pError->empty()) *pError = "cannot make " + target.string() + ": " + ec.message();
                return false;
            }
        } else if (e.is_regular_file(ec)) {
            // A link gets an absolute target, since a relative one would be resolved from the
            // link's own folder.
            if (e.file_size(ec) <= kCopyLimit) fs::copy_file(e.path(), target, ec);
            else fs::create_symlink(fs::absolute(e.path()), target, ec);
            if (ec) {
                *pError = "cannot lay out " + target.string() + ": " + ec.message();
                return false;
            }
        }
    }
    if (ec) {
        *pError = "cannot read " + from.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

CRunFolder::~CRunFolder()
{
    if (m_strRoot.empty() || m_bKeep) return;
    std::error_code ec;
    // remove_all deletes the links themselves, not the files they point to.
    fs::remove_all(m_strRoot, ec);
}

bool CRunFolder::Create(const std::string& strSource, std::string* pError)
{
    std::error_code ec;
    if (!fs::is_directory(strSource, ec)) {
        *pError = "the game folder " + strSource + " is no folder";
        return false;
    }
    const char* pszTemp = std::getenv("TMPDIR");
    std::string pattern = std::string(pszTemp && *pszTemp ? pszTemp : "/tmp") + "/matchrun-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        *pError = "cannot make a folder for the run in " + pattern;
        return false;
    }
    // Stored before the next step can fail, so the destructor also clears a half-made run folder.
    m_strRoot = pattern;
    m_strGame = m_strRoot + "/game";
    m_strUser = m_strRoot + "/user";
    fs::create_directory(m_strGame, ec);
    if (!ec) fs::create_directory(m_strUser, ec);
    if (ec) {
        *pError = "cannot make the run's folders in " + m_strRoot + ": " + ec.message();
        return false;
    }
    pError->clear();
    return LayOut(fs::path(strSource), fs::path(m_strGame), pError);
}
