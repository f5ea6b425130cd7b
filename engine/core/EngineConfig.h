// The engine's start-up settings (section "Config" of "3ZUDE.CFG" beside the program,
// else of "3ZUDE.INI" in the settings folder), the "Defines" switches, and the small
// path helpers every file reader of the program uses.
#pragma once

#include <cstdint>

class CEngineConfig {
public:
    CEngineConfig();

    // The text of the switch's item (from the name to the next ";") in the caller's
    // buffer of at least 512 characters, or null when the name is absent.
    char* FindDefine(char* pszBuffer, const char* pszName) const;
    // 0 when absent, the decimal value after "=", or 1 for an item without "=".
    uint32_t GetDefine(const char* pszName) const;

    int32_t Device;
    int32_t Card;
    int32_t Width;
    int32_t Height;
    int32_t BitDepth;
    uint8_t Fullscreen;
    uint8_t Mouse;
    uint8_t Smoothing;
    uint8_t Dithering;
    uint8_t Fog;
    uint8_t MenuAnimations;
    uint8_t ReadFromLibrary;
    int32_t CurrentLanguage;
    int32_t CurrentVoiceSet;
    int32_t LightAmbient;
    int32_t LightMaster;
    int32_t Background;
    char Models[260];
    char Textures[260];
    char Defines[512];
    int32_t TextureResolution;
    int32_t Effects;
    // Key "Profiling", for developers: the render pass's timing counters run and their
    // report goes to the screen and the trace every frame. Never written back.
    uint8_t Profiling;
};

extern CEngineConfig g_EngineConfig;

bool ReadEngineConfig(CEngineConfig* pConfig);
int32_t WriteEngineConfig(CEngineConfig* pConfig);
bool GetEngineConfigPath(char* pszBuffer);
void SetEngineConfigPath(const char* pszPath);
bool HasEngineConfigDevice();
void ApplyDeviceLimits(uint32_t dwKind, CEngineConfig* pConfig);

char* AppendPath(char* pszPath, const char* pszName);
char* GetDataFolder(char* pszBuffer);
char* GetVoiceSetLibraryPath(char* pszBuffer);
char* AppendLibraryExtension(char* pszPath);
void EnsureTrailingBackslash(char* pszPath);
void MakeAbsolutePath(char* pszPath);
// The path of a data file by its name, always inside the data folder: a plain name
// is joined to the data folder; a path already inside the data folder stays; a relative
// path without ".." stays below the data folder; anything else (another folder, a
// drive, "..") is reduced to its plain file name inside the data folder. The result
// lies in a per-thread buffer of 260 characters that the next call overwrites.
const char* ResolveDataFilePath(const char* pszName);
int32_t WriteProfileInt(const char* pszSection, const char* pszKey, int nValue, const char* pszFile);

// Opens the three global data libraries from the settings (nothing to do when the game
// reads loose files); false on the first library that cannot be opened.
bool OpenDataLibraries();
