// Engine settings and path helpers.
#include "EngineConfig.h"

#include "3derr.h"
#include "DataLibrary.h"

#include "win/platform.h"
#include "win/windows.h"

#include <cctype>
#include <string>
#include <strings.h>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Loads the engine settings from a profile file, replaces out-of-range values, saves them again,
// and builds the folder and library paths that depend on them. ReadEngineConfig and
// WriteEngineConfig both use the file that GetEngineConfigPath picks, and folders are absolute in
// memory but relative to the program in the file where possible. GetVoiceSetLibraryPath and
// OpenDataLibraries work from g_EngineConfig, so the settings must be read first.
// ResolveDataFilePath stands apart: it maps a file name to a path under the program's data folder.
CEngineConfig g_EngineConfig;

namespace {

const char* kSection = "Config";
// The path helpers take no buffer size and assume this one, so a path buffer handed to them must
// have at least 260 characters.
const size_t kPathSize = 260;
// Empty means no override, and GetEngineConfigPath then searches for the file itself.
char g_szConfigOverride[260] = "";
char g_szDataFolder[260] = "";

// Declared ahead because CheckRanges needs it before its definition further down.
char* VoiceSetLibraryPath(const CEngineConfig& config, char* pszBuffer);

// Bounded copy that always terminates (longer texts are cut).
void Copy(char* dst, size_t size, const char* src)
{
    // A null source gives an empty text. The size must be at least 1, since the terminator is
    // written in every case; a size of 4 takes three characters.
    size_t i = 0;
    for (; src && src[i] && i + 1 < size; ++i)
        dst[i] = src[i];
    dst[i] = '\0';
}

void UpperCase(char* psz)
{
    for (; *psz; ++psz)
        *psz = static_cast<char>(std::toupper(static_cast<unsigned char>(*psz)));
}

// The program's module file name with everything after its last "\" cut (the "\" kept);
// empty when the name holds no "\".
void ProgramFolder(char* pszBuffer)
{
    char szModule[260] = "";
    GetModuleFileNameA(nullptr, szModule, sizeof(szModule));
    // "C:\game\engine.exe" becomes "C:\game\".
    char* pSlash = std::strrchr(szModule, '\\');
    if (!pSlash) {
        pszBuffer[0] = '\0';
        return;
    }
    pSlash[1] = '\0';
    Copy(pszBuffer, kPathSize, szModule);
}

bool FileExists(const char* pszPath)
{
    const DWORD attributes = GetFileAttributesA(pszPath);
    // A folder of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int32_t ReadInt(const char* pszKey, int32_t nDefault, const char* pszFile)
{
    // The profile call returns an unsigned number; the cast brings negative settings back.
    return static_cast<int32_t>(GetPrivateProfileIntA(kSection, pszKey, nDefault, pszFile));
}

uint8_t ReadBool(const char* pszKey, int32_t nDefault, const char* pszFile)
{
    return ReadInt(pszKey, nDefault, pszFile) != 0 ? 1 : 0;
}

// A folder setting: trailing "\" ensured, then made absolute; an empty value takes the
// default, since an empty folder names nothing.
void ReadFolder(const char* pszKey, const char* pszDefault, char* pszOut, const char* pszFile)
{
    GetPrivateProfileStringA(kSection, pszKey, pszDefault, pszOut, kPathSize, pszFile);
    // The profile call uses its default when the key is missing, but a key with nothing after the
    // "=" gives an empty text, which is caught here.
    if (!pszOut[0])
        Copy(pszOut, kPathSize, pszDefault);
    // With the program in C:\game, ".\models" first becomes ".\models\" and then
    // "C:\game\models\". VoiceSetLibraryPath counts on that last "\".
    EnsureTrailingBackslash(pszOut);
    MakeAbsolutePath(pszOut);
}

// A value outside what the program can start with takes its default, with a trace that
// names where it came from, so that one bad setting never keeps the game from starting.
void FallBack(const char* pszFile, const char* pszKey, int32_t* pnValue, int32_t nDefault)
{
    EngineTrace("Settings: %s [%s] %s=%d is out of range; %d is used", pszFile, kSection, pszKey, *pnValue, nDefault);
    *pnValue = nDefault;
}

// Must run after the other settings are read, because the voice set test depends on Models and
// ReadFromLibrary.
void CheckRanges(CEngineConfig* p, const char* pszFile)
{
    // Kind 4, the unknown device, cannot be asked for in the settings and falls back to 3 like
    // other values out of range.
    if (p->Device < 0 || p->Device > 3)
        FallBack(pszFile, "Device", &p->Device, 3);
    if (p->Card < 0)
        FallBack(pszFile, "Card", &p->Card, 0);
    if (p->TextureResolution < 0 || p->TextureResolution > 2)
        FallBack(pszFile, "TextureResolution", &p->TextureResolution, 0);
    // A voice set is a data library: one that is not there is out of range.
    bool bVoiceSet = p->CurrentVoiceSet >= 0;
    if (bVoiceSet && p->ReadFromLibrary) {
        // The folder path "...\data2\" turns into the library file "...\data2.QBL", and that file
        // must exist. Set 0 is accepted without the test, as it is the fallback itself.
        char szLibrary[260];
        VoiceSetLibraryPath(*p, szLibrary);
        AppendLibraryExtension(szLibrary);
        bVoiceSet = p->CurrentVoiceSet == 0 || FileExists(szLibrary);
    }
    if (!bVoiceSet)
        FallBack(pszFile, "CurrentVoiceSet", &p->CurrentVoiceSet, 0);
}

// A folder inside the program's folder is written relative to it (".\models\"), so that
// the game folder can be moved or renamed; any other folder is written as it stands.
std::string FolderForFile(const char* pszFolder)
{
    char szProgram[260];
    ProgramFolder(szProgram);
    const size_t n = std::strlen(szProgram);
    // With the program in "C:\Game\" (8 characters), "c:\game\models\" is written as ".\models\".
    // Case is ignored as in Windows file names, and MakeAbsolutePath undoes the change on reading.
    if (n > 0 && std::strlen(pszFolder) >= n && strncasecmp(pszFolder, szProgram, n) == 0)
        return std::string(".\\") + (pszFolder + n);
    return pszFolder;
}

} // namespace

// Clearing the whole object bytewise requires the class to stay plain data: a member with its own
// constructor or a virtual function would be damaged.
CEngineConfig::CEngineConfig() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }

// Copies the item from the name up to the next ";" into pszBuffer, which must hold 512 characters,
// and returns null when the name is empty or absent. The name is put in upper case to match
// Defines, which ReadEngineConfig stores that way.
char* CEngineConfig::FindDefine(char* pszBuffer, const char* pszName) const
{
    char szName[512];
    Copy(szName, sizeof(szName), pszName);
    UpperCase(szName);
    if (!szName[0])
        return nullptr;
    const char* pFound = std::strstr(Defines, szName);
    if (!pFound)
        return nullptr;
    Copy(pszBuffer, 512, pFound);
    if (char* pEnd = std::strchr(pszBuffer, ';'))
        *pEnd = '\0';
    return pszBuffer;
}

// An item without "=" counts as 1, and otherwise the number after the "=" is the value: "NAME"
// gives 1 and "NAME=3" gives 3. "NAME=0" cannot be told from a missing item.
uint32_t CEngineConfig::GetDefine(const char* pszName) const
{
    char szItem[512];
    if (!FindDefine(szItem, pszName))
        return 0;
    const char* pEquals = std::strchr(szItem, '=');
    if (!pEquals)
        return 1;
    return static_cast<uint32_t>(std::atoi(pEquals + 1));
}

// An override comes first, then 3ZUDE.CFG in the program's folder if it exists, and last the bare
// name 3ZUDE.INI, which is returned without checking that it exists.
bool GetEngineConfigPath(char* pszBuffer)
{
    if (g_szConfigOverride[0]) {
        Copy(pszBuffer, kPathSize, g_szConfigOverride);
        return true;
    }
    char szFolder[260];
    ProgramFolder(szFolder);
    if (szFolder[0]) {
        // 280 characters leave room for the file name after a folder of full length.
        char szCfg[280];
        std::snprintf(szCfg, sizeof(szCfg), "%s3ZUDE.CFG", szFolder);
        if (FileExists(szCfg)) {
            Copy(pszBuffer, kPathSize, szCfg);
            return true;
        }
    }
    Copy(pszBuffer, kPathSize, "3ZUDE.INI");
    return true;
}

// A null or empty path removes the override.
void SetEngineConfigPath(const char* pszPath) { Copy(g_szConfigOverride, sizeof(g_szConfigOverride), pszPath); }

bool HasEngineConfigDevice()
{
    char szFile[260];
    GetEngineConfigPath(szFile);
    // -1 serves as the mark for a missing key, so a file that says Device=-1 also counts as having
    // no device.
    return ReadInt("Device", -1, szFile) != -1;
}

// Fills the record from the file, taking the default for each missing key, and finishes with the
// range checks.
bool ReadEngineConfig(CEngineConfig* p)
{
    char szFile[260];
    if (!GetEngineConfigPath(szFile) || !szFile[0])
        return false;
    ReadFolder("Models", ".\\models", p->Models, szFile);
    ReadFolder("Textures", ".\\textures", p->Textures, szFile);
    GetPrivateProfileStringA(kSection, "Defines", "", p->Defines, sizeof(p->Defines), szFile);
    // FindDefine compares in upper case, so a define in small letters would not be found without
    // this.
    UpperCase(p->Defines);
    p->Device = ReadInt("Device", 3, szFile);
    p->Card = ReadInt("Card", 0, szFile);
    p->Width = static_cast<int16_t>(ReadInt("Width", 640, szFile));
    p->Height = static_cast<int16_t>(ReadInt("Height", 480, szFile));
    p->BitDepth = static_cast<int16_t>(ReadInt("BitDepth", 16, szFile));
    p->Fullscreen = ReadBool("Fullscreen", 1, szFile);
    p->Mouse = ReadBool("Mouse", 0, szFile);
    p->Smoothing = ReadBool("Smoothing", 0, szFile);
    p->Dithering = ReadBool("Dithering", 0, szFile);
    p->LightAmbient = ReadInt("LightAmbient", static_cast<int32_t>(0x56808080u), szFile);
    // The constant is above the largest int32_t, so it is held as a negative number. It is saved
    // with "%d" and read back as the same bits.
    p->LightMaster = ReadInt("LightMaster", static_cast<int32_t>(0x80CCCCCCu), szFile);
    p->Background = ReadInt("Background", 0, szFile);
    p->ReadFromLibrary = ReadBool("ReadFromLibrary", 1, szFile);
    p->CurrentLanguage = ReadInt("CurrentLanguage", 0, szFile);
    p->CurrentVoiceSet = ReadInt("CurrentVoiceSet", 0, szFile);
    // Fog is not a setting: it is forced on here, and WriteEngineConfig deletes its key from the
    // file.
    p->Fog = 1;
    p->TextureResolution = ReadInt("TextureResolution", 0, szFile);
    p->Effects = ReadInt("Effects", 0xFFFF, szFile);
    p->MenuAnimations = ReadBool("MenuAnimations", 1, szFile);
    p->Profiling = ReadBool("Profiling", 0, szFile);
    CheckRanges(p, szFile);
    return true;
}

int32_t WriteProfileInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile)
{
    char szValue[32];
    // 32 characters are ample: the longest int, -2147483648, takes 11 and the terminator.
    std::snprintf(szValue, sizeof(szValue), "%d", nValue);
    return WritePrivateProfileStringA(pszSection, pszKey, szValue, pszFile);
}

// Saves the record in one batch and returns nonzero on success. It also normalises the folders and
// defines in *p itself, so the caller's record may change.
int32_t WriteEngineConfig(CEngineConfig* p)
{
    char szFile[260];
    GetEngineConfigPath(szFile);
    // The whole record replaces the file at once: a write cut short leaves the old file.
    PlatformBeginSettingsBatch();
    // A null value deletes the key. MenuAnimations is deleted here as well, but it is written
    // again further down.
    for (const char* key : {"Hardware", "ForceRGB", "Emulation", "Refresh", "Wireframe", "Gouraud", "Fog", "Perspective",
                            "AntiAlias", "Specular", "TextureOn", "MenuAnimations"})
        WritePrivateProfileStringA(kSection, key, nullptr, szFile);
    WriteProfileInt(kSection, "Card", p->Card, szFile);
    WriteProfileInt(kSection, "Device", p->Device, szFile);
    WriteProfileInt(kSection, "Width", p->Width, szFile);
    WriteProfileInt(kSection, "Height", p->Height, szFile);
    WriteProfileInt(kSection, "BitDepth", p->BitDepth, szFile);
    // Flags are stored as 1 or 0, whatever nonzero value the record holds.
    WriteProfileInt(kSection, "Fullscreen", p->Fullscreen ? 1 : 0, szFile);
    WriteProfileInt(kSection, "Mouse", p->Mouse ? 1 : 0, szFile);
    WriteProfileInt(kSection, "Smoothing", p->Smoothing ? 1 : 0, szFile);
    WriteProfileInt(kSection, "Dithering", p->Dithering ? 1 : 0, szFile);
    WriteProfileInt(kSection, "MenuAnimations", p->MenuAnimations ? 1 : 0, szFile);
    WriteProfileInt(kSection, "LightAmbient", p->LightAmbient, szFile);
    WriteProfileInt(kSection, "LightMaster", p->LightMaster, szFile);
    WriteProfileInt(kSection, "Background", p->Background, szFile);
    WriteProfileInt(kSection, "ReadFromLibrary", p->ReadFromLibrary ? 1 : 0, szFile);
    WriteProfileInt(kSection, "CurrentLanguage", p->CurrentLanguage, szFile);
    WriteProfileInt(kSection, "CurrentVoiceSet", p->CurrentVoiceSet, szFile);
    // The "\" must be in place before FolderForFile compares, or a folder equal to the program's
    // own would be one character too short to match.
    EnsureTrailingBackslash(p->Models);
    EnsureTrailingBackslash(p->Textures);
    WritePrivateProfileStringA(kSection, "Models", FolderForFile(p->Models).c_str(), szFile);
    WritePrivateProfileStringA(kSection, "Textures", FolderForFile(p->Textures).c_str(), szFile);
    UpperCase(p->Defines);
    WritePrivateProfileStringA(kSection, "Defines", p->Defines, szFile);
    WriteProfileInt(kSection, "TextureResolution", p->TextureResolution, szFile);
    WriteProfileInt(kSection, "Effects", p->Effects, szFile);
    const int32_t nLast = WritePrivateProfileStringA(kSection, "ProfileNum", nullptr, szFile);
    // The batch decides: if it cannot be completed the result is 0, otherwise it is that of the
    // last single write.
    return PlatformEndSettingsBatch() ? nLast : 0;
}

// Fits the settings to a device kind. Kinds 0 to 2 lower the size to a limit, kind 3 sets a fixed
// full-screen mode, and other kinds keep their size, smoothing and dithering.
void ApplyDeviceLimits(uint32_t dwKind, CEngineConfig* p)
{
    p->Device = static_cast<int32_t>(dwKind);
    p->BitDepth = 16;
    p->Fog = 1;
    // Width and height are limited separately and are not raised, so the proportions can change:
    // 320 x 240 becomes 320 x 200 for kind 1, while 640 x 480 becomes 400 x 300 for kind 0.
    auto cap = [p](int32_t w, int32_t h) {
        if (p->Width > w)
            p->Width = w;
        if (p->Height > h)
            p->Height = h;
    };
    switch (dwKind) {
    case 0:
        cap(400, 300);
        p->Smoothing = 0;
        p->Dithering = 0;
        break;
    case 1:
        cap(320, 200);
        p->Smoothing = 0;
        p->Dithering = 0;
        break;
    case 2:
        cap(640, 400);
        p->Smoothing = 1;
        p->Dithering = 0;
        break;
    case 3:
        p->Fullscreen = 1;
        p->Width = 640;
        p->Height = 480;
        p->Smoothing = 1;
        p->Dithering = 1;
        break;
    default:
        break;
    }
}

// Joins in place within 260 characters, cutting a name that does not fit. An empty path gets no
// "\", so the result is the bare relative name and not a path from the root.
char* AppendPath(char* pszPath, const char* pszName)
{
    const size_t len = std::strlen(pszPath);
    if (len > 0 && pszPath[len - 1] != '\\' && len + 1 < kPathSize) {
        pszPath[len] = '\\';
        pszPath[len + 1] = '\0';
    }
    const size_t used = std::strlen(pszPath);
    if (used < kPathSize)
        Copy(pszPath + used, kPathSize - used, pszName);
    return pszPath;
}

char* GetDataFolder(char* pszBuffer)
{
    // Built once from the program's file name (again only if that name changes, as it
    // does when tests move the game folder).
    static char s_szModule[260] = "";
    char szModule[260] = "";
    GetModuleFileNameA(nullptr, szModule, sizeof(szModule));
    if (!g_szDataFolder[0] || std::strcmp(szModule, s_szModule) != 0) {
        Copy(s_szModule, sizeof(s_szModule), szModule);
        char szFolder[260];
        ProgramFolder(szFolder);
        // The program folder ends in "\" here; without one the data folder is relative.
        if (szFolder[0])
            szFolder[std::strlen(szFolder) - 1] = '\0';
        // "C:\game" gives "C:\game\data\", and an empty folder gives "data\".
        std::snprintf(g_szDataFolder, sizeof(g_szDataFolder), "%s%sdata\\", szFolder, szFolder[0] ? "\\" : "");
    }
    Copy(pszBuffer, kPathSize, g_szDataFolder);
    return pszBuffer;
}

char* GetVoiceSetLibraryPath(char* pszBuffer) { return VoiceSetLibraryPath(g_EngineConfig, pszBuffer); }

namespace {

// Finds the voice set's folder beside the models folder: with set 2, "C:\game\models\" gives
// "C:\game\data2\". A Models path without a "\" is returned unchanged.
char* VoiceSetLibraryPath(const CEngineConfig& config, char* pszBuffer)
{
    Copy(pszBuffer, kPathSize, config.Models);
    char* pSlash = std::strrchr(pszBuffer, '\\');
    if (!pSlash)
        return pszBuffer;
    *pSlash = '\0';
    // The first cut removed just the closing "\"; this one removes the folder name. "models\" has
    // no second "\", so the result is the relative "data2\".
    pSlash = std::strrchr(pszBuffer, '\\');
    if (pSlash)
        pSlash[1] = '\0';
    else
        pszBuffer[0] = '\0';
    const size_t used = std::strlen(pszBuffer);
    std::snprintf(pszBuffer + used, kPathSize - used, "data%d\\", config.CurrentVoiceSet);
    return pszBuffer;
}

} // namespace

// Turns a folder into the library file of the same name: "C:\game\textures\" becomes
// "C:\game\textures.QBL". Without removing the "\" the file would be named ".QBL" inside the
// folder.
char* AppendLibraryExtension(char* pszPath)
{
    const size_t len = std::strlen(pszPath);
    if (len > 0 && pszPath[len - 1] == '\\')
        pszPath[len - 1] = '\0';
    const size_t used = std::strlen(pszPath);
    Copy(pszPath + used, kPathSize - used, ".QBL");
    return pszPath;
}

void EnsureTrailingBackslash(char* pszPath)
{
    const size_t len = std::strlen(pszPath);
    // An empty path becomes "\", unlike in AppendPath, so ReadFolder puts in its default before
    // calling this.
    if ((len == 0 || pszPath[len - 1] != '\\') && len + 1 < kPathSize) {
        pszPath[len] = '\\';
        pszPath[len + 1] = '\0';
    }
}

void MakeAbsolutePath(char* pszPath)
{
    // Paths that do not begin with "." are taken as they are.
    if (pszPath[0] != '.')
        return;
    char szFolder[260];
    ProgramFolder(szFolder);
    char szResult[260];
    // Skips the leading ".\" and puts the program's folder in its place. A lone "." has no second
    // character to skip and gives the folder itself. The result is built in a second buffer
    // because pszPath is still being read.
    std::snprintf(szResult, sizeof(szResult), "%s%s", szFolder, pszPath[1] ? pszPath + 2 : "");
    Copy(pszPath, kPathSize, szResult);
}

// Opens the texture, models and voice set libraries in that order and stops at the first failure,
// with the earlier ones left open. When the settings do not use libraries there is nothing to
// open, and that counts as success.
bool OpenDataLibraries()
{
    if (!g_EngineConfig.ReadFromLibrary)
        return true;
    char szPath[260];
    Copy(szPath, sizeof(szPath), g_EngineConfig.Textures);
    AppendLibraryExtension(szPath);
    if (!g_TextureLibrary.Open(szPath)) {
        EngineTrace("Failed to open texture library: %s", szPath);
        return false;
    }
    Copy(szPath, sizeof(szPath), g_EngineConfig.Models);
    AppendLibraryExtension(szPath);
    if (!g_ModelsLibrary.Open(szPath)) {
        EngineTrace("Failed to open models library: %s", szPath);
        return false;
    }
    GetVoiceSetLibraryPath(szPath);
    AppendLibraryExtension(szPath);
    if (!g_DataLibrary.Open(szPath)) {
        EngineTrace("Failed to open data library: %s", szPath);
        return false;
    }
    return true;
}

const char* ResolveDataFilePath(const char* pszName)
{
    // One buffer per thread: the returned path holds until the same thread calls again, so a
    // caller that keeps it must copy it.
    thread_local char s_szPath[260];
    char szData[260];
    GetDataFolder(szData);
    std::string name = pszName ? pszName : "";
    for (char& c : name)
        if (c == '/')
            c = '\\';
    // Split into components; "." parts go, ".." or a drive anywhere makes the name suspect.
    std::vector<std::string> parts;
    bool bSuspect = name.find(':') != std::string::npos;
    size_t start = 0;
    // "<=" lets the last component through, and start then passes the end of the name and stops
    // the loop. Empty components from doubled separators are dropped.
    while (start <= name.size()) {
        size_t end = name.find('\\', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..")
            bSuspect = true;
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    std::string result;
    const size_t dataLen = std::strlen(szData);
    if (!bSuspect && name.size() > dataLen && strncasecmp(name.c_str(), szData, dataLen) == 0) {
        result = name; // already a path inside the data folder
    } else if (!bSuspect && !name.empty() && name[0] != '\\') {
        result = szData; // a plain name or a relative path below the data folder
        // With the data folder C:\game\data\, "sound/./a.wav" becomes "C:\game\data\sound\a.wav".
        for (size_t i = 0; i < parts.size(); ++i)
            result += (i ? "\\" : "") + parts[i];
    } else {
        // Another folder, a drive or "..": only the plain file name counts.
        std::string plain = parts.empty() ? std::string() : parts.back();
        // "..\other\a.wav" and "D:a.wav" both end as a.wav in the data folder; the colon test
        // removes the drive from the second. A null or empty name gives the data folder itself.
        const size_t colon = plain.rfind(':');
        if (colon != std::string::npos)
            plain = plain.substr(colon + 1);
        result = std::string(szData) + plain;
    }
    Copy(s_szPath, sizeof(s_szPath), result.c_str());
    return s_szPath;
}
