// The game's paths on the host's file system: the game folder, the per-user
// folder, the private temporary folder and the mapping of names between them.
#include "LayerInternal.h"
#include "win/platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace kv;

namespace {

// The folders outlive every static object of the program: a destructor that runs at exit (a
// trace that writes what it still holds) may still map a path.
std::mutex& g_pathLock = *new std::mutex;
// In these strings empty means "not worked out yet": the first use fills them in, and clearing one
// makes the next use work it out again.
std::string& g_gameFolder = *new std::string;
std::string& g_userFolder = *new std::string;
std::string& g_currentFolder = *new std::string;
std::string& g_tempFolder = *new std::string;
std::string& g_programName = *new std::string;

// Gives one spelling per folder: absolute, links resolved as far as the path exists, no "." or
// ".." and no trailing slash except for the root itself. IsWithin and the part-by-part check in
// PlatformMapPath compare plain text and depend on this.
std::string Normalised(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

const std::string& ProgramName()
{
    if (g_programName.empty()) {
        char buffer[4096];
        // readlink writes no terminator, so one byte of the buffer is kept back for it.
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) {
            buffer[n] = '\0';
            g_programName = buffer;
        } else {
            g_programName = "/kolvane";
        }
    }
    return g_programName;
}

// Makes each folder along the path in turn, since mkdir makes one level at a time: "/a/b" tries
// "/a", then "/a/b". Searching from pos + 1 steps over the slash just handled. Errors are ignored
// because the upper folders usually exist already.
void MakeFolders(const std::string& path, mode_t mode)
{
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        if (!partial.empty()) mkdir(partial.c_str(), mode);
        pos = next;
    }
}

// The functions ending in Locked expect the caller to hold g_pathLock. The mutex is not recursive,
// so code that holds it must call these and not PlatformGameFolder or PlatformUserFolder, which
// would lock it again.
const std::string& GameFolderLocked()
{
    if (g_gameFolder.empty()) {
        const char* env = std::getenv("KOLVANE_ROOT");
        if (env && *env) g_gameFolder = Normalised(env);
        else g_gameFolder = Normalised(fs::path(ProgramName()).parent_path().string());
    }
    return g_gameFolder;
}

const std::string& UserFolderLocked()
{
    if (g_userFolder.empty()) {
        std::string base;
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        // A relative XDG_CONFIG_HOME is passed over, as it would make the folder depend on where
        // the program was started.
        if (xdg && *xdg && xdg[0] == '/') base = xdg;
        else if (home && *home) base = std::string(home) + "/.config";
        else base = "/tmp";
        g_userFolder = Normalised(base + "/kolvane");
        MakeFolders(base, 0700);
        mkdir(g_userFolder.c_str(), 0700);
    }
    return g_userFolder;
}

// Registered with atexit only after mkdtemp has made a folder. When TempFolderLocked falls back to
// the per-user folder it is not registered, which keeps the player's files from being deleted at
// exit.
void RemoveTempFolder()
{
    if (!g_tempFolder.empty()) {
        std::error_code ec;
        fs::remove_all(g_tempFolder, ec);
    }
}

const std::string& TempFolderLocked()
{
    if (g_tempFolder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string((tmp && *tmp) ? tmp : "/tmp") + "/kolvane-XXXXXX";
        // mkdtemp overwrites the X characters in place, so it needs a writable, terminated copy of
        // the pattern.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data())) {
            g_tempFolder = buffer.data();
            std::atexit(RemoveTempFolder);
        } else {
            g_tempFolder = UserFolderLocked();
        }
    }
    return g_tempFolder;
}

bool IsWithin(const std::string& path, const std::string& base)
{
    // The root already ends in a slash, so the separator test below would fail for every path
    // under it.
    if (base == "/") return true;
    // The slash after the base must be there, otherwise "/games/kolvane2" would count as lying
    // within "/games/kolvane".
    return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/');
}

// Splits on '/', drops empty and "." parts and applies ".." lexically. False when
// ".." climbs above the start.
bool Components(const std::string& text, std::vector<std::string>* pParts)
{
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t next = text.find('/', pos);
        if (next == std::string::npos) next = text.size();
        std::string part = text.substr(pos, next - pos);
        if (part == "..") {
            // Parts already in the list can be taken away too: with {"a", "b"} given, "../c"
            // leaves {"a", "c"}. On false the list keeps whatever had been done up to that point.
            if (pParts->empty()) return false;
            pParts->pop_back();
        } else if (!part.empty() && part != ".") {
            pParts->push_back(part);
        }
        pos = next + 1;
    }
    return true;
}

// Appends each part below the base, taking an existing entry whose name differs
// only in case when the exact name is not there.
std::string ResolveCase(const std::string& base, const std::vector<std::string>& parts)
{
    // The root is held as an empty string so that joining gives "/x" and not "//x"; the return and
    // the opendir call turn it back into "/".
    std::string path = base == "/" ? "" : base;
    bool searching = true;
    for (const auto& part : parts) {
        std::string exact = path + "/" + part;
        struct stat st;
        // lstat accepts a link even when its target is gone. Once a part has not been found
        // nothing below it can exist, so the remaining parts are appended as written, which gives
        // a usable name for a file about to be created.
        if (!searching || lstat(exact.c_str(), &st) == 0) {
            path = exact;
            continue;
        }
        std::string found;
        if (DIR* dir = opendir(path.empty() ? "/" : path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                // Several entries may differ only in case. Taking the smallest name makes the
                // choice independent of the order in which readdir lists them.
                if (EqualNoCase(name, part) && (found.empty() || name < found)) found = name;
            }
            closedir(dir);
        }
        // Programs carry no ".exe" here: "Kolvane.exe" names the program "kolvane".
        if (found.empty() && &part == &parts.back() && part.size() > 4 && EqualNoCase(part.substr(part.size() - 4), ".exe")) {
            std::string bare = part.substr(0, part.size() - 4);
            std::vector<std::string> one{bare};
            // The recursion finds the bare name in any case. It ends because each round shortens
            // the name by four characters, and the result counts only if it is a regular file, so
            // a folder called "kolvane" does not answer for "Kolvane.exe".
            std::string candidate = ResolveCase(path.empty() ? "/" : path, one);
            struct stat bst;
            if (stat(candidate.c_str(), &bst) == 0 && S_ISREG(bst.st_mode)) return candidate;
        }
        if (found.empty()) {
            searching = false;
            path = exact;
        } else {
            path += "/" + found;
        }
    }
    return path.empty() ? "/" : path;
}

} // namespace

const std::string& PlatformGameFolder()
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    return GameFolderLocked();
}

const std::string& PlatformUserFolder()
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    return UserFolderLocked();
}

// An empty argument leaves that folder as it is. A new game folder also resets the current folder,
// so that relative names start in the new one and not in the old.
void PlatformSetFoldersForTest(const std::string& gameFolder, const std::string& userFolder)
{
    std::lock_guard<std::mutex> lock(g_pathLock);
    if (!gameFolder.empty()) {
        g_gameFolder = Normalised(gameFolder);
        g_currentFolder.clear();
    }
    if (!userFolder.empty()) {
        g_userFolder = Normalised(userFolder);
        mkdir(g_userFolder.c_str(), 0700);
    }
}

// Turns a name as the game writes it into a host path. Each kind of name gets a base, where it
// starts, and a limit, which it may not leave. On refusal the last error is ERROR_INVALID_NAME and
// pHostPath is untouched. The file need not exist. This function takes g_pathLock itself, so
// callers must not hold it.
bool PlatformMapPath(const char* gamePath, std::string* pHostPath, std::string* pError)
{
    auto refuse = [&](const char* why) {
        if (pError) *pError = std::string(why) + ": \"" + (gamePath ? gamePath : "") + "\"";
        SetLastError(ERROR_INVALID_NAME);
        return false;
    };
    if (!gamePath || !*gamePath) return refuse("empty file name");
    std::string text = gamePath;
    for (char& c : text)
        if (c == '\\') c = '/';

    std::string base, rest, limit;
    std::lock_guard<std::mutex> lock(g_pathLock);
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') {
        // A fixed drive-letter path: the per-user folder stands in for the drive.
        base = limit = UserFolderLocked();
        // The letter itself plays no part: "C:\save\a.dat" leaves "/save/a.dat", which is then
        // placed below the per-user folder.
        rest = text.substr(2);
    } else if (text[0] == '/') {
        base = limit = "/";
        rest = text;
    } else {
        if (g_currentFolder.empty()) g_currentFolder = GameFolderLocked();
        base = g_currentFolder;
        // Within the game folder a name may climb as far as the game folder. If the current folder
        // lies elsewhere, it is its own limit.
        limit = IsWithin(g_currentFolder, GameFolderLocked()) ? GameFolderLocked() : g_currentFolder;
        rest = text;
    }

    // The base's own parts take part in "..", so that "..\x" from a sub-folder works;
    // the result must stay inside the limit.
    std::vector<std::string> parts;
    Components(base, &parts);
    size_t limitDepth = 0;
    {
        std::vector<std::string> limitParts;
        Components(limit, &limitParts);
        limitDepth = limitParts.size();
    }
    std::vector<std::string> restParts;
    for (auto& p : parts) restParts.push_back(p);
    // Take the limit "/g/k" (depth 2) and the current folder "/g/k/data". "..\x" gives g, k, x and
    // passes. "..\..\.." leaves only g and is refused here for being too short. "..\..\x" gives g,
    // x, which is long enough, so the loop below has to catch it by comparing x with k.
    if (!Components(rest, &restParts) || restParts.size() < limitDepth)
        return refuse("the name climbs out of its folder");
    for (size_t i = 0; i < limitDepth; ++i)
        if (restParts[i] != parts[i]) return refuse("the name climbs out of its folder");

    // Only what lies below the limit goes through the case search; the limit is already a host
    // path.
    std::vector<std::string> below(restParts.begin() + limitDepth, restParts.end());
    *pHostPath = ResolveCase(limit, below);
    return true;
}

std::string PlatformGamePathOf(const std::string& hostPath)
{
    std::string s = hostPath;
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

namespace {

// Copies text to a caller's buffer the way the old folder calls did: the length
// without the terminator when it fits, else the size needed with it.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size)
{
    // Ten characters need a buffer of eleven: with size 11 the result is 10, with size 10 nothing
    // is written and the result is 11. A caller sees failure by a result larger than its size.
    if (!buffer || size < text.size() + 1) return DWORD(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return DWORD(text.size());
}

} // namespace

DWORD GetModuleFileNameA(HMODULE, LPSTR lpFilename, DWORD nSize)
{
    // The file name is that of the running program, but the folder is the game folder, which
    // KOLVANE_ROOT may have set elsewhere. Code that derives its data folder from this name
    // therefore finds the game's files.
    std::string path = PlatformGamePathOf(PlatformGameFolder() + "/" + fs::path(ProgramName()).filename().string());
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Unlike CopyOut, this call cuts the name short: with nSize 10 it writes nine characters and
    // the terminator and returns 10.
    if (path.size() + 1 > nSize) {
        std::memcpy(lpFilename, path.c_str(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    return DWORD(path.size());
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    // The program itself is the only module; its handle is a fixed non-null value.
    if (lpModuleName) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(uintptr_t(0x400000));
}

UINT GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize)
{
    return CopyOut(PlatformGamePathOf(PlatformUserFolder()), lpBuffer, uSize);
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string current;
    {
        std::lock_guard<std::mutex> lock(g_pathLock);
        if (g_currentFolder.empty()) g_currentFolder = GameFolderLocked();
        current = g_currentFolder;
    }
    return CopyOut(PlatformGamePathOf(current), lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    std::string host;
    // The mapping comes before the lock because PlatformMapPath locks the same mutex. The current
    // folder changes only after the target has proved to be a folder, so a failed call leaves it
    // alone.
    if (!PlatformMapPath(lpPathName, &host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return FailWithErrno();
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
    std::lock_guard<std::mutex> lock(g_pathLock);
    g_currentFolder = host;
    return TRUE;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer)
{
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_pathLock);
        folder = TempFolderLocked();
    }
    // The closing backslash lets the caller append a file name directly.
    return CopyOut(PlatformGamePathOf(folder) + "\\", lpBuffer, nBufferLength);
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = lpPathName;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : "";
    auto nameFor = [&](UINT number) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", number & 0xFFFF);
        return folder + prefix + hex + ".tmp";
    };
    std::string name;
    UINT number = uUnique;
    // With a number given, the name is only put together: no file is made and none is looked for.
    if (uUnique != 0) {
        name = nameFor(uUnique);
    } else {
        static std::mutex counterLock;
        static UINT counter = 0;
        std::lock_guard<std::mutex> lock(counterLock);
        for (int attempt = 0; attempt < 0x10000; ++attempt) {
            // Starting from the process id keeps programs running side by side from trying the
            // same names, and the counter carries on between calls. Zero is skipped because a
            // result of 0 means failure.
            number = ((uint32_t(getpid()) + counter++) & 0xFFFF);
            if (number == 0) continue;
            name = nameFor(number);
            // CREATE_NEW fails if the file exists, so test and creation are one step and nobody
            // else can take the name in between. The empty file stays behind to reserve it.
            HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                break;
            }
            // Only a name already in use is worth another try. Any other error, such as a missing
            // folder, would come back for each number, so the call ends with that error still set.
            if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
            // Cleared so that running out of attempts leaves an empty name, which the check after
            // the loop takes as failure.
            name.clear();
        }
        if (name.empty()) return 0;
    }
    if (name.size() >= MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
    return number;
}

BOOL GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters)
{
    std::string host;
    if (lpRootPathName) {
        if (!PlatformMapPath(lpRootPathName, &host)) return FALSE;
    } else {
        host = PlatformGameFolder();
    }
    struct statvfs sv;
    if (statvfs(host.c_str(), &sv) != 0) return FailWithErrno();
    // statvfs counts blocks in units of f_frsize, so this size, and not f_bsize, goes with the
    // counts below. With 4096 bytes a cluster has 8 sectors of 512.
    uint64_t clusterBytes = sv.f_frsize ? sv.f_frsize : sv.f_bsize;
    DWORD bytesPerSector = 512;
    DWORD sectorsPerCluster = DWORD(clusterBytes >= 512 ? clusterBytes / 512 : 1);
    // The old call has 32-bit counts; a larger count stays at the maximum instead of wrapping
    // round to a small one that would look like a full disk.
    auto clamp = [](uint64_t v) { return DWORD(v > 0xFFFFFFFFu ? 0xFFFFFFFFu : v); };
    if (lpSectorsPerCluster) *lpSectorsPerCluster = sectorsPerCluster;
    if (lpBytesPerSector) *lpBytesPerSector = bytesPerSector;
    if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = clamp(sv.f_bavail);
    if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = clamp(sv.f_blocks);
    return TRUE;
}
