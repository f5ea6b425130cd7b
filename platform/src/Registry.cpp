// Registry reads and writes from a small settings file of our own: "registry.ini"
// in the per-user folder, one section a key ("[HKEY_LOCAL_MACHINE\SOFTWARE\...]"),
// string values as they are, numbers as "dword:0000000a", the default value as "@".
#include "LayerInternal.h"
#include "win/platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace kv;

// Keeps a small registry in an INI file, where a key handle is no more than a heap object holding
// the key's full path. Opening or creating a key joins the parent's path and the subkey with
// JoinPath; queries and sets then use that path as the section name. The calls that touch the file
// load it afresh under g_registryLock, so nothing is cached between them. Root handles are fixed
// values rather than HKEY__ objects, so IsRoot has to be asked before a handle is dereferenced or
// deleted. The game's own key exists even when the file does not.
struct HKEY__ {
    std::string path; // "HKEY_LOCAL_MACHINE\SOFTWARE\Quob\Kolvane"
};

namespace {

std::mutex g_registryLock;

// Gives null for a handle that is not one of these three roots, which is how IsRoot tells them
// from allocated keys.
const char* RootName(HKEY root)
{
    if (root == HKEY_CLASSES_ROOT) return "HKEY_CLASSES_ROOT";
    if (root == HKEY_CURRENT_USER) return "HKEY_CURRENT_USER";
    if (root == HKEY_LOCAL_MACHINE) return "HKEY_LOCAL_MACHINE";
    return nullptr;
}

bool IsRoot(HKEY key) { return RootName(key) != nullptr; }

// The installed game's key: the launchers find the game through ExePath, which
// names the game program of the game folder unless the file says otherwise.
const char* kGameKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Quob\\Kolvane";

std::string RegistryFile() { return PlatformUserFolder() + "/registry.ini"; }

// Builds the full path that serves as the section name. A null or empty subkey gives the parent's
// own path, and backslashes at either end are dropped, so "\SOFTWARE\" under a root becomes the
// root's name, one backslash and "SOFTWARE". pOk is false for a null parent.
std::string JoinPath(HKEY parent, LPCSTR subKey, bool* pOk)
{
    *pOk = true;
    std::string base = IsRoot(parent) ? RootName(parent) : parent ? parent->path : "";
    if (base.empty()) { *pOk = false; return ""; }
    std::string sub = subKey ? subKey : "";
    while (!sub.empty() && sub.front() == '\\') sub.erase(sub.begin());
    while (!sub.empty() && sub.back() == '\\') sub.pop_back();
    // The path is written as a section header, where ']' ends the name and a line break would end
    // the line.
    if (sub.find_first_of("[]\r\n") != std::string::npos) { *pOk = false; return ""; }
    return sub.empty() ? base : base + "\\" + sub;
}

bool KeyExists(const IniFile& file, const std::string& path)
{
    if (EqualNoCase(path, kGameKey)) return true;
    for (const auto& section : file.Sections()) {
        if (EqualNoCase(section, path)) return true;
        // A key also exists when some section lies beneath it. The character after the prefix must
        // be a backslash, so a section under "...\SOFTWARE" proves that key but not "...\SOFT".
        // The size test comes first and keeps the index within the string.
        if (section.size() > path.size() && section[path.size()] == '\\' && EqualNoCase(section.substr(0, path.size()), path))
            return true;
    }
    // The parents of the game's key exist too.
    std::string game = kGameKey;
    return game.size() > path.size() && game[path.size()] == '\\' && EqualNoCase(game.substr(0, path.size()), path);
}

// The caller owns the new key until RegCloseKey deletes it.
HKEY NewKey(const std::string& path)
{
    auto* key = new HKEY__;
    key->path = path;
    return key;
}

} // namespace

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, HKEY* phkResult)
{
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    bool ok = false;
    std::string path = JoinPath(hKey, lpSubKey, &ok);
    if (!ok) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_registryLock);
    IniFile file;
    // A missing file loads as an empty one, so this is reached when the file is there but cannot
    // be read.
    if (!file.Load(RegistryFile())) return ERROR_ACCESS_DENIED;
    if (!KeyExists(file, path)) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewKey(path);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, HKEY* phkResult,
                        LPDWORD lpdwDisposition)
{
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    bool ok = false;
    std::string path = JoinPath(hKey, lpSubKey, &ok);
    if (!ok) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(g_registryLock);
    IniFile file;
    if (!file.Load(RegistryFile())) return ERROR_ACCESS_DENIED;
    // Nothing is written here. The section first appears in the file when RegSetValueExA stores a
    // value under the key.
    if (lpdwDisposition) *lpdwDisposition = KeyExists(file, path) ? 2 /* opened */ : 1 /* created */;
    *phkResult = NewKey(path);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    // The root test also protects the use of hKey->path below.
    if (!hKey || IsRoot(hKey)) return ERROR_INVALID_HANDLE;
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::string name = (lpValueName && *lpValueName) ? lpValueName : "@";
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_registryLock);
        IniFile file;
        if (!file.Load(RegistryFile())) return ERROR_ACCESS_DENIED;
        // A stored ExePath comes before the built-in one, which is made up from the game folder
        // when the file has none.
        if (!file.Get(hKey->path, name, &text)) {
            if (EqualNoCase(hKey->path, kGameKey) && EqualNoCase(name, "ExePath"))
                text = PlatformGamePathOf(PlatformGameFolder()) + "\\Kolvane.exe";
            else
                return ERROR_FILE_NOT_FOUND;
        }
    }
    DWORD type = REG_SZ;
    std::string bytes;
    unsigned int number = 0;
    // Six characters of prefix and eight hex digits make 14. "dword:0000000a" gives the number 10
    // and four bytes of REG_DWORD data; other text is returned as a string.
    if (text.size() == 14 && text.compare(0, 6, "dword:") == 0 && std::sscanf(text.c_str() + 6, "%8x", &number) == 1) {
        type = REG_DWORD;
        uint32_t n = number;
        bytes.assign(reinterpret_cast<const char*>(&n), 4);
    } else {
        bytes = text;
        // The terminator counts toward the size, so "abc" needs 4 bytes.
        bytes.push_back('\0');
    }
    if (lpType) *lpType = type;
    if (!lpcbData) return ERROR_SUCCESS;
    DWORD needed = DWORD(bytes.size());
    // Without a buffer the call just reports the size, so a caller can allocate and ask again.
    if (!lpData) {
        *lpcbData = needed;
        return ERROR_SUCCESS;
    }
    // The needed size is handed back and the buffer is left untouched.
    if (*lpcbData < needed) {
        *lpcbData = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, bytes.data(), needed);
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    if (!hKey || IsRoot(hKey)) return ERROR_INVALID_HANDLE;
    std::string name = (lpValueName && *lpValueName) ? lpValueName : "@";
    // Such a name would not read back as written: IniFile::Parse cuts at the first '=', so "a=b"
    // would return as the name "a".
    if (name.find_first_of("=[\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
    std::string text;
    if (dwType == REG_DWORD) {
        if (!lpData || cbData != 4) return ERROR_INVALID_PARAMETER;
        uint32_t n;
        std::memcpy(&n, lpData, 4);
        char buffer[16];
        // Padded to eight digits because RegQueryValueExA recognises a number by its exact length;
        // 10 becomes "dword:0000000a".
        std::snprintf(buffer, sizeof buffer, "dword:%08x", n);
        text = buffer;
    } else if (dwType == REG_SZ) {
        if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
        const char* s = reinterpret_cast<const char*>(lpData);
        // cbData may or may not count a terminator: "abc" passed with 3 or with 4 stores the same
        // three characters. strnlen also keeps the scan inside the caller's data.
        text.assign(s ? s : "", s ? strnlen(s, cbData) : 0);
        if (text.find_first_of("\r\n") != std::string::npos) return ERROR_INVALID_PARAMETER;
    } else {
        return ERROR_NOT_SUPPORTED;
    }
    std::lock_guard<std::mutex> lock(g_registryLock);
    IniFile file;
    if (!file.Load(RegistryFile())) return ERROR_ACCESS_DENIED;
    file.Set(hKey->path, name, text);
    // A failed save must not return 0, which would mean success, so a general write error stands
    // in when no last error is set.
    return file.Save() ? ERROR_SUCCESS : LSTATUS(GetLastError() ? GetLastError() : ERROR_WRITE_FAULT);
}

LSTATUS RegCloseKey(HKEY hKey)
{
    if (!hKey) return ERROR_INVALID_HANDLE;
    // Root handles were not allocated here and stay usable after a close.
    if (!IsRoot(hKey)) delete hKey;
    return ERROR_SUCCESS;
}
