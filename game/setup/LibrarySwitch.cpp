/*
 * Changes global engine settings for a while and puts them back afterwards. CLibraryGuard notes
 * the paths of the open libraries, lets the caller open others, and reopens the noted ones in
 * Restore; the two smaller guards undo their changes when they are destroyed. Since the state is
 * global, guards of the same kind that overlap must end in reverse order.
 */
#include "LibrarySwitch.h"

#include "landscape/LandscapeScene.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "Texture.h"
#include "surface.h"

#include <cstdio>
#include <cstring>

namespace {

// The saved paths and the m_bTaken flags follow this order of models, textures and data, so the
// arrays in the methods below must keep it.
CDataLibrary* const kLibraries[3] = {&g_ModelsLibrary, &g_TextureLibrary, &g_DataLibrary};

void CopyPath(char* pszOut, const char* pszIn) { std::snprintf(pszOut, MAX_PATH, "%s", pszIn ? pszIn : ""); }

} // namespace

CLibraryGuard::CLibraryGuard(bool bModels, bool bTextures, bool bData)
{
    m_bReadFromLibrary = g_EngineConfig.ReadFromLibrary;
    char* apszSaved[3] = {m_szModels, m_szTextures, m_szData};
    const bool abTake[3] = {bModels, bTextures, bData};
    for (int i = 0; i < 3; ++i) {
        if (!abTake[i]) continue;
        m_bTaken[i] = true;
        // An empty path records that the library was closed. Restore skips such an entry and does
        // not close what was opened since.
        CopyPath(apszSaved[i], kLibraries[i]->IsOpen() ? kLibraries[i]->GetPath() : "");
    }
}

bool CLibraryGuard::OpenConfigured(std::string* pstrPath)
{
    const char* apszConfigured[2] = {g_EngineConfig.Models, g_EngineConfig.Textures};
    for (int i = 0; i < 2; ++i) {
        if (!m_bTaken[i]) continue;
        char szPath[MAX_PATH];
        CopyPath(szPath, apszConfigured[i]);
        AppendLibraryExtension(szPath);
        if (!kLibraries[i]->Open(szPath)) {
            // Hands back the path that failed. A library opened before it stays open until
            // Restore.
            if (pstrPath) *pstrPath = szPath;
            return false;
        }
    }
    return true;
}

bool CLibraryGuard::OpenLandscape(const char* pszLibrary)
{
    // Thrown strings and standard exceptions become a trace and false, so the caller only has to
    // test the result.
    try {
        char szModels[MAX_PATH], szTextures[MAX_PATH], szData[MAX_PATH];
        // The saved paths are this guard's; the switch's own buffers are not needed after it.
        OpenLandscapeLibraries(pszLibrary, szModels, szTextures, szData);
        return true;
    } catch (const char* pszWhy) {
        EngineTrace("%s", pszWhy ? pszWhy : "a landscape library cannot be opened");
    } catch (const std::exception& e) {
        EngineTrace("%s", e.what());
    }
    return false;
}

bool CLibraryGuard::Restore()
{
    // Later calls change nothing and repeat the outcome of the first.
    if (m_bRestored) return m_strFailed.empty();
    m_bRestored = true;
    g_EngineConfig.ReadFromLibrary = m_bReadFromLibrary;
    const char* apszSaved[3] = {m_szModels, m_szTextures, m_szData};
    for (int i = 0; i < 3; ++i) {
        if (!m_bTaken[i] || !apszSaved[i][0]) continue;
        // A library already open at its saved path is not opened again; the comparison heeds case.
        if (kLibraries[i]->IsOpen() && std::strcmp(kLibraries[i]->GetPath(), apszSaved[i]) == 0) continue;
        // One failure does not keep the remaining libraries from being reopened, and only the
        // first failing path is kept.
        if (!kLibraries[i]->Open(apszSaved[i]) && m_strFailed.empty()) m_strFailed = apszSaved[i];
    }
    return m_strFailed.empty();
}

CLooseFileReads::CLooseFileReads(const char* pszTexturesFolder)
{
    m_bLibrary = g_EngineConfig.ReadFromLibrary;
    g_EngineConfig.ReadFromLibrary = 0;
    // Without a folder only the library flag is changed, and m_bTextures tells the destructor to
    // restore no more than that.
    if (!pszTexturesFolder) return;
    m_bTextures = true;
    std::memcpy(m_szTextures, g_EngineConfig.Textures, sizeof m_szTextures);
    std::snprintf(g_EngineConfig.Textures, sizeof g_EngineConfig.Textures, "%s", pszTexturesFolder);
    m_bCache = g_bTextureCacheEnabled;
    g_bTextureCacheEnabled = 0;
}

CLooseFileReads::~CLooseFileReads()
{
    g_EngineConfig.ReadFromLibrary = m_bLibrary;
    if (!m_bTextures) return;
    std::memcpy(g_EngineConfig.Textures, m_szTextures, sizeof m_szTextures);
    g_bTextureCacheEnabled = m_bCache;
}

// Keeps the former pointer, not a copy of the format, so both formats must outlive the guard.
CSurfaceFormatGuard::CSurfaceFormatGuard(DDPIXELFORMAT* pFormat) : m_pSaved(g_pSurfacePixelFormat)
{
    g_pSurfacePixelFormat = pFormat;
}

CSurfaceFormatGuard::~CSurfaceFormatGuard() { g_pSurfacePixelFormat = m_pSaved; }
