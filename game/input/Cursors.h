#pragma once
// The cursor set: the drawn cursors (strips of 16 x 16 frames, pure green transparent,
// animated forth and back every 200 ms) and the host's cursors used when the settings
// ask for them ("Mouse" = 1). Both tables share one numbering.

#include "AnimController.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdint>

class CGameCursor : public CAnimController {
public:
    CGameCursor() = default;
    ~CGameCursor() override = default;
    CGameCursor(const CGameCursor&) = delete;
    CGameCursor& operator=(const CGameCursor&) = delete;

    // Adds elapsed milliseconds / 200 to the frame and keeps the rest.
    void Advance(int32_t nAmount) override;
    // A new frame is shown: the mouse engine redraws the pointer.
    void OnFrameChanged(bool bChanged) override;

    // Loads the strip from a file (an empty, invisible strip when it cannot be read).
    // A frame of 32 pixels or more is reported and kept, and drawn cut to 32 x 32.
    // Returns false when the picture could not be read.
    bool Load(const char* pszPath, int nHotX, int nHotY, int nWidth, int nHeight, int nFrames);
    using CAnimController::Load;
    // Brings the animation up to timeGetTime.
    void Animate();
    void FreeImage();

    CRestorableSurface m_Surface;
    int32_t m_nShownFrame = 0;
    int32_t m_nHotX = 0;
    int32_t m_nHotY = 0;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
};

constexpr int kCursorCount = 33;
// The side of the largest picture the mouse engine draws (its save-unders' size).
constexpr int kMaxCursorSide = 32;

extern CGameCursor g_Cursors[kCursorCount];
extern HCURSOR g_hCursors[kCursorCount];

// One row of the drawn cursors' table: the file (null for an empty entry), hot spot and
// frame count; every frame is 16 x 16.
struct CursorFileEntry {
    const char* pszFile;
    int32_t nHotX;
    int32_t nHotY;
    int32_t nFrames;
};
const CursorFileEntry& GetCursorFileEntry(int nCursor);
// The host cursor resource shown for a cursor number: 0 for the standard arrow, else
// 103 or 141 to 144.
int GetHostCursorResource(int nCursor);

// Loads both tables (display set-up, restart and re-activation); releases the pictures.
void InitCursors();
void DoneCursors();
// The choice behind SetGameCursor: the drawn picture becomes current (-1 hides it;
// 1 shows 2) and the host cursor of that number is returned.
HCURSOR SelectGameCursor(int nCursor);
