// The intro movie player: decodes a video file (AVI and the old codecs it may carry)
// with FFmpeg and shows it centred on the primary surface of the movie's own display,
// doubled when there is room, until it ends, one of the chosen keys or a click ends it, or
// the program is asked to close.
#pragma once

#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdint>
#include <string>
#include <vector>

class CMoviePlayer {
public:
    CMoviePlayer() = default;
    ~CMoviePlayer();
    CMoviePlayer(const CMoviePlayer&) = delete;
    CMoviePlayer& operator=(const CMoviePlayer&) = delete;

    // nKeys: -1 any key ends the movie, 0 none does, else the count of pKeys.
    int Init(HWND hwndOwner, int32_t nKeys, const int32_t* pKeys);
    // The DirectDraw object whose primary surface shows the movie (not owned); without
    // one the player makes its own for the length of each movie.
    void SetDisplay(LPDIRECTDRAW pDD) { m_pDD = pDD; }
    // 1 when the movie ran to its end; 0 when a key ended it or it could not be played.
    int Play(const char* pszFileName);

    HWND m_hwndOwner = nullptr;
    int32_t m_nStopKeys = 0;
    int32_t* m_pStopKeys = nullptr;
    int32_t m_nState = 0;

private:
    bool IsStopKey(WPARAM key) const;
    // True when a stop key, a click or a request to close the program has come.
    bool StopRequested();
    LPDIRECTDRAW m_pDD = nullptr;
};

class CMoviePlaylist {
public:
    ~CMoviePlaylist();
    int SetPlayer(CMoviePlayer* pPlayer);
    int Add(const char* pszFileName);
    int PlayAll();

    CMoviePlayer* m_pPlayer = nullptr;
    std::vector<std::string> m_Names;
};

// Plays one intro movie on a display of its own (640x480x16 in full screen); returns
// the player's result, or 0 when the movie could not be prepared or played.
int PlayMovieFile(const char* pszFileName, int nIgnored = 0);
// Removes every pending key message of the thread.
void FlushKeyMessages();
