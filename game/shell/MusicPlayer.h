// The music: themes listed in "music\kvmusic.ini", one segment composed per template,
// switched by intensity at the next measure, at the player's master volume.
#pragma once

#include "win/dmusic.h"

#include <cstdint>
#include <string>
#include <vector>

// One "ThemeN" section of the ini file. All strings but the name are file names for the loader.
struct CMusicTheme {
    std::wstring strName;
    std::wstring strStyle;
    std::wstring strDLS;
    std::wstring strChord;
    // Entry i comes from the key "Template" followed by i + 1; an empty entry leaves segment i
    // without music.
    std::wstring astrTemplates[5];
};

extern std::vector<CMusicTheme> g_MusicThemes;

// The folder "music\" beside the program, derived from the data folder.
char* GetMusicFolder(char* pszBuffer);
std::wstring GetMusicFolderW();
void ReadMusicThemes();
void FreeMusicThemes();

// Owns one reference to each DirectMusic object it points to, which is why copying is disabled.
class CMusicPlayer {
public:
    explicit CMusicPlayer(HWND hWnd);
    virtual ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    void SetVolume(int nPercent);
    int GetVolume();
    void PlaySegment(uint16_t nIndex);
    // The index last accepted by PlaySegment, even if that slot holds no segment; 0xFFFF before
    // the first.
    uint16_t GetCurrentSegment() const { return m_nCurrentSegment; }
    bool IsPlaying() const { return m_bPlaying != 0; }
    bool IsRunning() const { return m_bRunning != 0; }
    bool HasSegment(int nIndex) const { return nIndex >= 0 && nIndex < 5 && m_apSegments[nIndex]; }

    // Maps 0 to 100 percent linearly to -3000 to 0, in hundredths of a decibel. 80 gives 2400 -
    // 3000 = -600, which is -6 dB.
    static int32_t LevelFromPercent(int nPercent)
    {
        nPercent = nPercent < 0 ? 0 : (nPercent > 100 ? 100 : nPercent);
        return nPercent * 3000 / 100 - 3000;
    }
    // Inverse of LevelFromPercent, exact for whole percentages because each is worth 30 units:
    // -600 gives 2400 * 100 / 3000 = 80. It does not clamp.
    static int PercentFromLevel(int32_t lLevel) { return (lLevel + 3000) * 100 / 3000; }

    IDirectMusicLoader* m_pLoader = nullptr;
    IDirectMusicPerformance* m_pPerformance = nullptr;
    IDirectMusicStyle* m_pStyle = nullptr;
    IDirectMusicChordMap* m_pChordMap = nullptr;
    IDirectMusicSegment* m_apTemplates[5] = {};
    IDirectMusicSegment* m_apSegments[5] = {};
    IDirectMusicComposer* m_pComposer = nullptr;
    IDirectMusic* m_pDirectMusic = nullptr;
    IDirectMusicPort* m_pPort = nullptr;
    IDirectMusicBand* m_pBand = nullptr;
    HWND m_hWnd = nullptr;
    int32_t m_bPlaying = 0;
    int32_t m_bRunning = 0;
    // 0xFFFF matches no valid index, so the first request is never dropped as a repeat.
    uint16_t m_nCurrentSegment = 0xFFFF;

private:
    void Init();
    bool InitPerformance();
    bool LoadTheme(int nTheme);
    bool LoadCollection(const std::wstring& strFile);
    bool LoadStyle(const std::wstring& strFile);
    bool LoadChordMap(const std::wstring& strFile);
    bool LoadTemplate(int nIndex, const std::wstring& strFile);
    void ComposeSegment(int nIndex);
    void ReleaseTheme();
    void Close();
    bool LoadObject(REFCLSID rclsid, REFIID riid, const std::wstring& strFile, void** ppv);
};

extern CMusicPlayer* g_pMusicPlayer;

void CreateMusicPlayer(HWND hWnd);
void DestroyMusicPlayer();
