// What both launchers share: the installed game's path from the registry, the paths
// built from it, and the loop that runs a program again in the mode its exit code asks
// for.
#pragma once

#include "win/windows.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The installed game's key under HKEY_LOCAL_MACHINE and its value naming the game program.
extern const char* const kGameRegistryKey;   // "SOFTWARE\Quob\Kolvane"
extern const char* const kExePathValue;      // "ExePath"
// The most a registry read takes; a longer value reads as empty.
constexpr size_t kRegistryReadBytes = 1023;

// Reads a string value under HKEY_LOCAL_MACHINE. False, with *pValue empty, when the key
// cannot be opened or the value cannot be read, is not a string or holds more than
// nMaxBytes bytes.
bool ReadRegistryString(const char* pszSubKey, const char* pszValueName, std::string* pValue,
                        size_t nMaxBytes = kRegistryReadBytes);
// ExePath, or empty.
std::string ReadExePath();

// The text before the last backslash of a path; false when it holds none.
bool FolderOfPath(const std::string& path, std::string* pFolder);
// A file or folder of that name exists (names resolve as every path of the game does:
// without regard to case, "Kolvane.exe" naming the program "kolvane").
bool PathExists(const std::string& path);
// ExePath is set and names something that exists.
bool IsGameInstalled();

// The game program (bForGame) or the start-up menu beside the installed game:
// "<game folder>\Kolvane.exe" or "<game folder>\pravik.exe". False, leaving *pLaunchPath
// as it was, when ExePath is empty, names nothing or holds no backslash.
bool BuildLaunchPath(bool bForGame, std::string* pLaunchPath);

// The restart protocol: the switch an exit code asks for (19065-19069), else null.
const char* SwitchForExitCode(uint32_t dwExitCode);
// After a run: true when the program is to be started again, with *pSwitch changed to the
// code's switch where the code has one (every other code from 19065 up keeps the switch of
// the run before). Codes below 19065 end the loop.
bool ContinueAfterExitCode(uint32_t dwExitCode, std::string* pSwitch);

// Starts a program: its path given apart from the arguments (the command line quotes
// it), no shell, no descriptor of ours passed on, in the layer's current folder. Null
// when it does not start. Paths holding a double quote are refused.
HANDLE StartProgram(const std::string& program, const std::string& arguments);
// Runs the program under the restart protocol, first with " /MENU", until an exit code
// below 19065 or a failed start, waiting on it in slices of dwWaitSliceMs.
void RunGameLoop(const std::string& baseCommand, DWORD dwWaitSliceMs);
// Starts the program with its path alone and ends this process at once with status 0,
// without waiting. Returns (false) only when the program did not start.
bool HandOverTo(const std::string& program);
