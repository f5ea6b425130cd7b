// libFuzzer entry: every input is a settings file of the per-user folder, read through
// the private-profile calls and, as "registry.ini", through the registry calls; some of
// what it holds is written back and read again.
#include "FuzzScratch.h"

#include "win/platform.h"
#include "win/windows.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kFile = "registry.ini";
constexpr size_t kMaxNames = 3;

// The names of a list the profile calls return (each ended by a terminator), and in
// *pnLength the length of the whole list.
std::vector<std::string> Names(const char* pszSection, DWORD* pnLength = nullptr)
{
    static char s_buffer[4096];
    const DWORD n = GetPrivateProfileStringA(pszSection, nullptr, "", s_buffer, sizeof s_buffer, kFile);
    if (pnLength) *pnLength = n;
    std::vector<std::string> names;
    for (DWORD at = 0; at < n && names.size() < kMaxNames;) {
        const std::string name(s_buffer + at);
        names.push_back(name);
        at += DWORD(name.size()) + 1;
    }
    return names;
}

// Reads into buffers of the sizes that matter for a text or list of n characters: the
// smallest three (a cut after the first short name), two bytes and one byte short (a cut
// after the last short name, or in it), just enough. Each buffer is allocated at its size,
// so that the sanitizer sees a write past it.
void ReadWithSizes(const char* pszSection, const char* pszKey, DWORD n)
{
    for (DWORD size : {DWORD(1), DWORD(2), DWORD(3), n > 0 ? n - 1 : 0, n, n + 1}) {
        if (size == 0) continue;
        std::vector<char> buffer(size);
        GetPrivateProfileStringA(pszSection, pszKey, "default ", buffer.data(), size, kFile);
    }
}

void ReadSettings()
{
    DWORD nSections = 0;
    const std::vector<std::string> sections = Names(nullptr, &nSections);
    ReadWithSizes(nullptr, nullptr, nSections);
    for (const std::string& section : sections) {
        DWORD nKeys = 0;
        const std::vector<std::string> keys = Names(section.c_str(), &nKeys);
        ReadWithSizes(section.c_str(), nullptr, nKeys);
        for (const std::string& key : keys) {
            char value[260];
            const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", value, sizeof value, kFile);
            ReadWithSizes(section.c_str(), key.c_str(), n);
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, kFile);
        }
    }
}

void ReadRegistry()
{
    for (const std::string& section : Names(nullptr)) {
        const size_t slash = section.find('\\');
        const std::string root = section.substr(0, slash);
        HKEY hRoot = root == "HKEY_LOCAL_MACHINE" ? HKEY_LOCAL_MACHINE
                     : root == "HKEY_CURRENT_USER" ? HKEY_CURRENT_USER
                     : root == "HKEY_CLASSES_ROOT" ? HKEY_CLASSES_ROOT
                                                   : nullptr;
        if (!hRoot) continue;
        const std::string sub = slash == std::string::npos ? "" : section.substr(slash + 1);
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(hRoot, sub.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS) continue;
        for (const std::string& name : Names(section.c_str())) {
            DWORD type = 0, needed = 0;
            if (RegQueryValueExA(hKey, name.c_str(), nullptr, &type, nullptr, &needed) != ERROR_SUCCESS) continue;
            std::vector<BYTE> value(needed + 1);
            for (DWORD size : {DWORD(0), needed > 0 ? needed - 1 : 0, needed}) {
                DWORD got = size;
                RegQueryValueExA(hKey, name.c_str(), nullptr, &type, value.data(), &got);
            }
        }
        RegCloseKey(hKey);
    }
    HKEY hGame = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Quob\\Kolvane", 0, KEY_READ, &hGame) == ERROR_SUCCESS) {
        char path[MAX_PATH];
        DWORD size = sizeof path, type = 0;
        RegQueryValueExA(hGame, "ExePath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
        RegCloseKey(hGame);
    }
}

// Writes over the first key of the first section, deletes the first key of the last, adds
// a registry value, and reads it all again.
void WriteAndReadAgain()
{
    const std::vector<std::string> sections = Names(nullptr);
    if (!sections.empty()) {
        const std::vector<std::string> keys = Names(sections.front().c_str());
        WritePrivateProfileStringA(sections.front().c_str(), keys.empty() ? "added" : keys.front().c_str(), "12 ", kFile);
        const std::vector<std::string> last = Names(sections.back().c_str());
        if (!last.empty()) WritePrivateProfileStringA(sections.back().c_str(), last.front().c_str(), nullptr, kFile);
    }
    HKEY hKey = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, &disposition) ==
        ERROR_SUCCESS) {
        const DWORD number = 0x2A;
        RegSetValueExA(hKey, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
        RegSetValueExA(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
        RegCloseKey(hKey);
    }
    Names(nullptr);
    ReadRegistry();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvsettingsfuzz");
    static const bool s_bFolders = [] {
        std::filesystem::create_directories(s_folder.Path("game"));
        std::filesystem::create_directories(s_folder.Path("user"));
        PlatformSetFoldersForTest(s_folder.Path("game"), s_folder.Path("user"));
        return true;
    }();
    (void)s_bFolders;
    fuzzscratch::WriteFile(s_folder.Path("user/registry.ini"), data, size);
    ReadSettings();
    ReadRegistry();
    WriteAndReadAgain();
    return 0;
}
