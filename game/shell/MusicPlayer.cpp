/*
 * Reads music themes from an ini file and plays the chosen one through DirectMusic.
 * CreateMusicPlayer fills the global theme list first, because the CMusicPlayer constructor runs
 * Init, which loads a theme from that list. Loading goes from instrument collection to style,
 * chord map and templates, and a segment is composed from each template that loads. m_bRunning
 * tells that the performance is usable, m_bPlaying that a theme was loaded too, and SetVolume and
 * PlaySegment do nothing without the flags they need. Failures in Init simply return, leaving the
 * objects made so far to Close, which the destructor calls.
 */
#include "shell/MusicPlayer.h"

#include "EngineConfig.h"
#include "shell/GameText.h"

#include <cstring>

std::vector<CMusicTheme> g_MusicThemes;
CMusicPlayer* g_pMusicPlayer = nullptr;

namespace {

// Turns each byte into one wide character of the same value, without any code page. The cast
// through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes 0x00E9, not
// 0xFFE9.
std::wstring Widen(const char* psz)
{
    std::wstring out;
    for (; *psz; ++psz) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*psz)));
    return out;
}

// Takes the pointer by reference so that it is null afterwards, which makes a repeated release
// harmless.
template <class T>
void ReleaseOf(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

// Cuts the data folder's path at its last 'd' and puts "music\" there, so "C:\Game\data\" becomes
// "C:\Game\music\". A path without a 'd' gets it appended. The buffer must hold 260 characters.
char* GetMusicFolder(char* pszBuffer)
{
    GetDataFolder(pszBuffer);
    char* pszD = std::strrchr(pszBuffer, 'd');
    if (!pszD) pszD = pszBuffer + std::strlen(pszBuffer);
    const size_t nKeep = static_cast<size_t>(pszD - pszBuffer);
    // The 7 counts the six characters of "music\" and the terminator, which the memcpy below
    // copies too. A path that would not fit gives an empty string.
    if (nKeep + 7 > 260) {
        pszBuffer[0] = '\0';
        return pszBuffer;
    }
    std::memcpy(pszD, "music\\", 7);
    return pszBuffer;
}

std::wstring GetMusicFolderW()
{
    char sz[260];
    return Widen(GetMusicFolder(sz));
}

void ReadMusicThemes()
{
    FreeMusicThemes();
    // Room for a folder of up to 259 characters, the 11 of the file name and the terminator.
    char szFile[280];
    GetMusicFolder(szFile);
    std::strncat(szFile, "kvmusic.ini", sizeof(szFile) - std::strlen(szFile) - 1);
    const int nThemes = static_cast<int>(GetPrivateProfileIntA("themes", "num", 0, szFile));
    // Sections are numbered from 1, and the cap of 1000 bounds the loop whatever count the ini
    // file gives.
    for (int i = 1; i <= nThemes && i <= 1000; ++i) {
        char szSection[32];
        std::snprintf(szSection, sizeof(szSection), "Theme%d", i);
        auto read = [&](const char* pszKey) {
            // A missing key reads as an empty string. LoadTheme accepts that for the collection
            // and the templates, but not for the style or chord map.
            char szValue[260] = "";
            GetPrivateProfileStringA(szSection, pszKey, "", szValue, sizeof(szValue), szFile);
            return Widen(szValue);
        };
        CMusicTheme theme;
        theme.strName = read("Name");
        theme.strStyle = read("Style");
        theme.strDLS = read("DLS");
        theme.strChord = read("Chord");
        for (int t = 0; t < 5; ++t) {
            char szKey[16];
            std::snprintf(szKey, sizeof(szKey), "Template%d", t + 1);
            theme.astrTemplates[t] = read(szKey);
        }
        g_MusicThemes.push_back(std::move(theme));
    }
}

void FreeMusicThemes()
{
    g_MusicThemes.clear();
}

CMusicPlayer::CMusicPlayer(HWND hWnd) : m_hWnd(hWnd)
{
    Init();
}

CMusicPlayer::~CMusicPlayer()
{
    Close();
}

void CMusicPlayer::Init()
{
    // When muted, nothing is created and m_bRunning stays 0, so CreateMusicPlayer deletes the
    // player again.
    if (ReadIniInt("Sounds", "MusicMute", 0) != 0) return;
    if (FAILED(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader,
                                reinterpret_cast<void**>(&m_pLoader)))) {
        m_pLoader = nullptr;
        return;
    }
    std::wstring folder = GetMusicFolderW();
    if (FAILED(m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, folder.data(), FALSE))) {
        std::wstring here = L".";
        if (FAILED(m_pLoader->SetSearchDirectory(GUID_DirectMusicAllTypes, here.data(), FALSE))) return;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance,
                                reinterpret_cast<void**>(&m_pPerformance)))) {
        m_pPerformance = nullptr;
        return;
    }
    if (FAILED(CoCreateInstance(CLSID_DirectMusicComposer, nullptr, CLSCTX_INPROC, IID_IDirectMusicComposer,
                                reinterpret_cast<void**>(&m_pComposer)))) {
        m_pComposer = nullptr;
        return;
    }
    if (!InitPerformance()) return;
    // Set before LoadTheme, so a theme that fails to load leaves a player that is running but not
    // playing; CreateMusicPlayer keeps such a player.
    m_bRunning = 1;
    if (!LoadTheme(static_cast<int>(ReadIniInt("Sounds", "MusicTheme", 0)))) return;
    m_pDirectMusic->Activate(TRUE);
    SetVolume(80);
    PlaySegment(0);
    m_bPlaying = 1;
}

bool CMusicPlayer::InitPerformance()
{
    if (FAILED(m_pPerformance->Init(&m_pDirectMusic, nullptr, m_hWnd)) || !m_pDirectMusic) return false;
    BOOL bAuto = TRUE;
    m_pPerformance->SetGlobalParam(GUID_PerfAutoDownload, &bAuto, sizeof(bAuto));
    m_pDirectMusic->Activate(FALSE);
    // Fields not named in dwValidParams are ignored by DirectMusic. One channel group gives 16
    // channels.
    DMUS_PORTPARAMS params = {};
    params.dwSize = sizeof(params);
    params.dwValidParams = DMUS_PORTPARAMS_CHANNELGROUPS;
    params.dwChannelGroups = 1;
    if (FAILED(m_pDirectMusic->CreatePort(GUID_Synth_Default, &params, &m_pPort, nullptr))) {
        m_pPort = nullptr;
        return false;
    }
    if (FAILED(m_pPort->Activate(TRUE))) return false;
    if (FAILED(m_pPerformance->AddPort(m_pPort))) return false;
    // Maps performance channels 0 to 15 to channel group 1 of the port, which must have been added
    // to the performance before.
    m_pPerformance->AssignPChannelBlock(0, m_pPort, 1);
    return true;
}

// Loads one object by class and file name through the loader. On success the caller owns a
// reference in *ppv; on failure *ppv is null.
bool CMusicPlayer::LoadObject(REFCLSID rclsid, REFIID riid, const std::wstring& strFile, void** ppv)
{
    *ppv = nullptr;
    // The name must leave room for its terminator in the fixed array of the descriptor, so a
    // length equal to DMUS_MAX_FILENAME is already too long.
    if (strFile.empty() || strFile.size() >= DMUS_MAX_FILENAME) return false;
    DMUS_OBJECTDESC desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_FILENAME;
    desc.guidClass = rclsid;
    std::memcpy(desc.wszFileName, strFile.c_str(), (strFile.size() + 1) * sizeof(WCHAR));
    if (FAILED(m_pLoader->GetObject(&desc, riid, ppv))) {
        *ppv = nullptr;
        return false;
    }
    return *ppv != nullptr;
}

bool CMusicPlayer::LoadCollection(const std::wstring& strFile)
{
    // The collection is optional: a theme without one still loads.
    if (strFile.empty()) return true;
    IDirectMusicCollection* pCollection = nullptr;
    if (!LoadObject(CLSID_DirectMusicCollection, IID_IDirectMusicCollection, strFile,
                    reinterpret_cast<void**>(&pCollection)))
        return false;
    // Kept in the loader's cache for the style's instruments.
    pCollection->Release();
    return true;
}

bool CMusicPlayer::LoadStyle(const std::wstring& strFile)
{
    if (!LoadObject(CLSID_DirectMusicStyle, IID_IDirectMusicStyle, strFile, reinterpret_cast<void**>(&m_pStyle)))
        return false;
    std::wstring band = L"Default";
    if (FAILED(m_pStyle->GetBand(band.data(), &m_pBand)) || !m_pBand) {
        m_pBand = nullptr;
        return false;
    }
    // Downloading needs the port that InitPerformance added. A failure here leaves m_pStyle and
    // m_pBand set, for ReleaseTheme to free.
    return SUCCEEDED(m_pBand->Download(m_pPerformance));
}

bool CMusicPlayer::LoadChordMap(const std::wstring& strFile)
{
    return LoadObject(CLSID_DirectMusicChordMap, IID_IDirectMusicChordMap, strFile,
                      reinterpret_cast<void**>(&m_pChordMap));
}

bool CMusicPlayer::LoadTemplate(int nIndex, const std::wstring& strFile)
{
    ReleaseOf(m_apTemplates[nIndex]);
    return LoadObject(CLSID_DirectMusicSegment, IID_IDirectMusicSegment, strFile,
                      reinterpret_cast<void**>(&m_apTemplates[nIndex]));
}

// Needs the style, the chord map and the template of this index. The old segment is released
// first, so a failed composition leaves the slot null.
void CMusicPlayer::ComposeSegment(int nIndex)
{
    ReleaseOf(m_apSegments[nIndex]);
    IDirectMusicSegment* pSegment = nullptr;
    if (FAILED(m_pComposer->ComposeSegmentFromTemplate(m_pStyle, m_apTemplates[nIndex], 1, m_pChordMap, &pSegment)) ||
        !pSegment)
        return;
    // 999 repeats after the first pass make 1000 passes, so the music goes on until another
    // segment replaces it.
    pSegment->SetRepeats(999);
    // LoadStyle has already downloaded the band, so the segment is told not to download
    // instruments itself. The mask addresses all track groups.
    pSegment->SetParam(GUID_Disable_Auto_Download, 0xFFFFFFFFu, 0, 0, nullptr);
    m_apSegments[nIndex] = pSegment;
}

bool CMusicPlayer::LoadTheme(int nTheme)
{
    const int n = static_cast<int>(g_MusicThemes.size());
    if (n == 0) return false;
    // An index outside the list falls back to the first theme. The reference points into
    // g_MusicThemes, so the list must not change during the load.
    const CMusicTheme& theme = g_MusicThemes[(nTheme >= 0 && nTheme < n) ? nTheme : 0];
    if (!LoadCollection(theme.strDLS)) return false;
    if (!LoadStyle(theme.strStyle)) return false;
    if (!LoadChordMap(theme.strChord)) return false;
    for (int i = 0; i < 5; ++i) {
        if (theme.astrTemplates[i].empty()) continue;
        // A template that fails costs only its own slot; the theme still counts as loaded.
        if (LoadTemplate(i, theme.astrTemplates[i])) ComposeSegment(i);
    }
    return true;
}

void CMusicPlayer::SetVolume(int nPercent)
{
    if (!m_bRunning) return;
    LONG lLevel = LevelFromPercent(nPercent);
    m_pPerformance->SetGlobalParam(GUID_PerfMasterVolume, &lLevel, sizeof(lLevel));
}

int CMusicPlayer::GetVolume()
{
    if (!m_bRunning) return 0;
    LONG lLevel = 0;
    if (FAILED(m_pPerformance->GetGlobalParam(GUID_PerfMasterVolume, &lLevel, sizeof(lLevel)))) return 0;
    return PercentFromLevel(lLevel);
}

void CMusicPlayer::PlaySegment(uint16_t nIndex)
{
    // The index is unsigned, so one upper bound is enough. Asking for the current segment again
    // returns here and does not restart it.
    if (!m_bPlaying || !m_bRunning || nIndex > 4 || nIndex == m_nCurrentSegment) return;
    m_nCurrentSegment = nIndex;
    // The index was recorded even if the slot is empty; in that case the earlier segment simply
    // plays on.
    if (m_apSegments[nIndex]) m_pPerformance->PlaySegment(m_apSegments[nIndex], DMUS_SEGF_MEASURE, 0, nullptr);
}

void CMusicPlayer::ReleaseTheme()
{
    ReleaseOf(m_pChordMap);
    for (IDirectMusicSegment*& p : m_apSegments) ReleaseOf(p);
    ReleaseOf(m_pStyle);
    for (IDirectMusicSegment*& p : m_apTemplates) ReleaseOf(p);
    if (m_pBand) {
        // Unloading needs a live performance, so Close calls ReleaseTheme before CloseDown.
        if (m_pPerformance) m_pBand->Unload(m_pPerformance);
        ReleaseOf(m_pBand);
    }
}

void CMusicPlayer::Close()
{
    // Clearing the flags first makes SetVolume, GetVolume and PlaySegment return before they touch
    // the performance being torn down.
    m_bPlaying = 0;
    m_bRunning = 0;
    ReleaseTheme();
    if (m_pPerformance) m_pPerformance->Stop(nullptr, nullptr, 0, 0);
    if (m_pLoader) {
        // The cache holds references of its own to loaded objects, so it is emptied before the
        // loader goes.
        m_pLoader->ClearCache(GUID_DirectMusicAllTypes);
        ReleaseOf(m_pLoader);
    }
    if (m_pPort) {
        if (m_pPerformance) m_pPerformance->RemovePort(m_pPort);
        ReleaseOf(m_pPort);
    }
    ReleaseOf(m_pDirectMusic);
    ReleaseOf(m_pComposer);
    // DirectMusic requires CloseDown before the last release of a performance; the port is removed
    // before that.
    if (m_pPerformance) m_pPerformance->CloseDown();
    ReleaseOf(m_pPerformance);
}

// Replaces any existing player. Afterwards g_pMusicPlayer is null if music is muted or could not
// be set up, so callers must test it.
void CreateMusicPlayer(HWND hWnd)
{
    ReadMusicThemes();
    delete g_pMusicPlayer;
    g_pMusicPlayer = new CMusicPlayer(hWnd);
    g_pMusicPlayer->SetVolume(static_cast<int>(ReadIniInt("Sounds", "MusicVol", 80)));
    // Starts the music: m_bPlaying is set by now, and m_nCurrentSegment is still 0xFFFF, so index
    // 0 is not taken for a repeat.
    g_pMusicPlayer->PlaySegment(0);
    if (!g_pMusicPlayer->IsRunning()) DestroyMusicPlayer();
}

void DestroyMusicPlayer()
{
    delete g_pMusicPlayer;
    g_pMusicPlayer = nullptr;
    FreeMusicThemes();
}
