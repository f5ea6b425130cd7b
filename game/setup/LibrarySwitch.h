// The data libraries switched for a while and put back on every path out: the configured
// models and textures libraries for the camouflage preview, a landscape's own library for
// its preview model. The settings a load switches (reading from the libraries, the
// Textures path, the texture cache, the pixel format of new surfaces) are put back the
// same way.
#pragma once

#include "EngineConfig.h"

#include "win/ddraw.h"

#include <cstdint>
#include <string>

// The paths of the three libraries open when it is made; Restore (or the end of the
// guard) re-opens each whose path was taken. A library the restore cannot open is named
// by Failed().
class CLibraryGuard {
public:
    CLibraryGuard(bool bModels, bool bTextures, bool bData);
    ~CLibraryGuard() { Restore(); }
    CLibraryGuard(const CLibraryGuard&) = delete;
    CLibraryGuard& operator=(const CLibraryGuard&) = delete;
    // Opens the models and textures libraries of the configured paths (the guard took
    // them); false, with the failing path in *pstrPath, when one cannot be opened.
    bool OpenConfigured(std::string* pstrPath);
    // Opens the landscape's library in the folder of the data library for all three (the
    // guard took all three); false, with the reason traced, when one cannot be opened.
    bool OpenLandscape(const char* pszLibrary);
    // True when everything was put back.
    bool Restore();
    const std::string& Failed() const { return m_strFailed; }

private:
    char m_szModels[MAX_PATH] = {};
    char m_szTextures[MAX_PATH] = {};
    char m_szData[MAX_PATH] = {};
    bool m_bTaken[3] = {};
    uint8_t m_bReadFromLibrary = 1;
    bool m_bRestored = false;
    std::string m_strFailed;
};

// Loads from loose files of a folder for its length: reading from the libraries off, and
// for textures the Textures path set to the folder and the texture cache off.
class CLooseFileReads {
public:
    explicit CLooseFileReads(const char* pszTexturesFolder);
    ~CLooseFileReads();
    CLooseFileReads(const CLooseFileReads&) = delete;
    CLooseFileReads& operator=(const CLooseFileReads&) = delete;

private:
    uint8_t m_bLibrary = 0;
    bool m_bTextures = false;
    char m_szTextures[sizeof g_EngineConfig.Textures] = {};
    int32_t m_bCache = 0;
};

// New surfaces take the pixel format for its length.
class CSurfaceFormatGuard {
public:
    explicit CSurfaceFormatGuard(DDPIXELFORMAT* pFormat);
    ~CSurfaceFormatGuard();
    CSurfaceFormatGuard(const CSurfaceFormatGuard&) = delete;
    CSurfaceFormatGuard& operator=(const CSurfaceFormatGuard&) = delete;

private:
    DDPIXELFORMAT* m_pSaved = nullptr;
};
