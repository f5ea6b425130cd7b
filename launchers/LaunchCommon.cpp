// What both launchers share: registry read, paths, starting programs and the restart loop.
#include "LaunchCommon.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Finds the installed game through one registry value and runs programs from its folder.
// ReadExePath feeds IsGameInstalled and BuildLaunchPath, which read the value afresh on each call,
// so an installation finished meanwhile is noticed. RunGameLoop starts a program through
// StartProgram, waits for its end and lets ContinueAfterExitCode decide whether it runs again and
// with which switch. HandOverTo instead ends the calling process once the program has started.
const char* const kGameRegistryKey = "SOFTWARE\\Quob\\Kolvane";
const char* const kExePathValue = "ExePath";

namespace {

struct RestartMode {
    uint32_t dwExitCode;
    const char* pszSwitch;
};

// Each switch begins with a blank because StartProgram appends it straight after the quoted path.
const RestartMode kRestartModes[] = {
    {19065, " /LOBBY"}, {19066, " /MULTI"}, {19067, " /SINGLE"}, {19068, " /BOOTCAMP"}, {19069, " /TOURN"},
};

constexpr uint32_t kFirstRestartCode = 19065;

} // namespace

bool ReadRegistryString(const char* pszSubKey, const char* pszValueName, std::string* pValue, size_t nMaxBytes)
{
    pValue->clear();
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszSubKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS) return false;
    // One byte more than the read may fill, so the terminator written at buffer[size] stays inside
    // even when size equals nMaxBytes.
    std::vector<BYTE> buffer(nMaxBytes + 1, 0);
    DWORD type = 0;
    DWORD size = DWORD(nMaxBytes);
    LSTATUS status = RegQueryValueExA(hKey, pszValueName, nullptr, &type, buffer.data(), &size);
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS || type != REG_SZ || size > nMaxBytes) return false;
    // The value's bytes end with its terminator; a value without one is cut at the size.
    buffer[size] = 0;
    *pValue = reinterpret_cast<const char*>(buffer.data());
    return true;
}

std::string ReadExePath()
{
    std::string value;
    ReadRegistryString(kGameRegistryKey, kExePathValue, &value);
    return value;
}

bool FolderOfPath(const std::string& path, std::string* pFolder)
{
    size_t cut = path.rfind('\\');
    if (cut == std::string::npos) return false;
    *pFolder = path.substr(0, cut);
    return true;
}

bool PathExists(const std::string& path)
{
    return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsGameInstalled() { return PathExists(ReadExePath()); }

bool BuildLaunchPath(bool bForGame, std::string* pLaunchPath)
{
    std::string exePath = ReadExePath();
    std::string folder;
    if (!PathExists(exePath) || !FolderOfPath(exePath, &folder)) return false;
    *pLaunchPath = folder + (bForGame ? "\\Kolvane.exe" : "\\pravik.exe");
    return true;
}

const char* SwitchForExitCode(uint32_t dwExitCode)
{
    for (const RestartMode& mode : kRestartModes)
        if (mode.dwExitCode == dwExitCode) return mode.pszSwitch;
    return nullptr;
}

bool ContinueAfterExitCode(uint32_t dwExitCode, std::string* pSwitch)
{
    // After a run with " /MENU", 19066 changes the switch to " /MULTI" and goes on; a following
    // 19070 has no entry, so " /MULTI" stays; 0 ends the loop.
    if (const char* pszSwitch = SwitchForExitCode(dwExitCode)) *pSwitch = pszSwitch;
    return dwExitCode >= kFirstRestartCode;
}

HANDLE StartProgram(const std::string& program, const std::string& arguments)
{
    // The program is named apart; the command line only repeats it, quoted, so that a
    // folder with blanks stays one word.
    if (program.empty() || program.find('"') != std::string::npos) return nullptr;
    std::string line = "\"" + program + "\"" + arguments;
    // CreateProcessA takes a non-const command line, so it gets its own writable, terminated copy.
    std::vector<char> commandLine(line.begin(), line.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &info))
        return nullptr;
    // Waiting and reading the exit code need only the process handle, which the caller owns and
    // must close.
    CloseHandle(info.hThread);
    return info.hProcess;
}

void RunGameLoop(const std::string& baseCommand, DWORD dwWaitSliceMs)
{
    std::string currentSwitch = " /MENU";
    for (;;) {
        HANDLE hProcess = StartProgram(baseCommand, currentSwitch);
        if (!hProcess) return;
        // A timeout only starts the next wait; any other result, a failed wait included, leaves
        // this inner loop.
        while (WaitForSingleObject(hProcess, dwWaitSliceMs) == WAIT_TIMEOUT) {
        }
        DWORD dwExitCode = 0;
        BOOL bRead = GetExitCodeProcess(hProcess, &dwExitCode);
        CloseHandle(hProcess);
        if (!bRead || !ContinueAfterExitCode(dwExitCode, &currentSwitch)) return;
    }
}

bool HandOverTo(const std::string& program)
{
    HANDLE hProcess = StartProgram(program, "");
    if (!hProcess) return false;
    CloseHandle(hProcess);
    // _Exit skips the normal clean-up, so the stdio buffers are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(0);
}
