// The seam between the platform's emulated interfaces and the backend that stands
// under them (a real SDL window, or the headless backend of tests and CI).
// DirectDraw presents pictures through it, DirectSound's mixer feeds it sound, and
// DirectInput and the window messages are fed from it.
#pragma once

#include <cstdint>

// Presentation: the primary surface's picture as 32-bit 0x00RRGGBB pixels. The
// backend copies it; the SDL backend shows it scaled to the window, the headless
// backend keeps it for screenshots.
void BackendPresent(const uint32_t* pixels, int width, int height, int pitchInPixels);

// Returns at the display's next vertical blank: a window paces its flips to the refresh.
// Without a window, or on the virtual clock, it returns at once.
void BackendWaitForVerticalBlank();
// Whether frames are paced: on the real clock, a window's flips wait for its blanks, and a
// headless run, whose frames nobody sees, draws no faster than a window would show them.
bool BackendPacesFrames();

// Writes the picture last presented to a BMP or PNG file (by the file's extension).
bool BackendSaveScreenshot(const char* path);

// Sound: the mixer fills interleaved 16-bit stereo frames at 22050 Hz on request.
// The SDL backend asks from its audio thread; the headless backend asks as the
// clock advances and writes it to the --sound-out file; without one nobody hears it,
// and it asks with no frames: the source moves on as if it had filled them.
typedef void (*BackendAudioFill)(int16_t* frames, int frameCount, void* user);
void BackendSetAudioSource(BackendAudioFill fill, void* user);

// Raw keyboard and mouse input for the DirectInput devices, stamped on the same
// clock as timeGetTime. Key codes are DirectInput scan codes (extended keys + 0x80).
struct BackendInputEvent {
    enum Kind { KeyDown, KeyUp, MouseMove, MouseButtonDown, MouseButtonUp, MouseWheel } kind;
    uint32_t dikCode = 0;   // KeyDown / KeyUp
    int32_t dx = 0, dy = 0; // MouseMove: relative motion; MouseWheel: dy
    int32_t button = 0;     // 0 left, 1 right, 2 middle
    uint32_t time = 0;      // timeGetTime of the event
};
typedef void (*BackendInputSink)(const BackendInputEvent& event, void* user);
void BackendSetInputSink(BackendInputSink sink, void* user);
