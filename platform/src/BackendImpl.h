// The inside of the backend seam: what the window backend (SDL) and the headless
// backend each provide, and the shared picture, sound and input plumbing they use.
#pragma once

#include "win/backend.h"
#include "win/ddraw.h"
#include "win/windows.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class BackendImpl {
public:
    virtual ~BackendImpl() = default;
    virtual const char* Name() const = 0;
    // False when the backend cannot run here (no display); the headless one stands in.
    virtual bool Start() { return true; }
    virtual void Shutdown() {}

    // The program's main window (the first top-level window), by client size.
    virtual void OpenWindow(const std::string& /*title*/, int /*width*/, int /*height*/) {}
    virtual void SetTitle(const std::string& /*title*/) {}
    virtual void SetClientSize(int /*width*/, int /*height*/) {}
    virtual void ShowWindow(bool /*visible*/) {}
    virtual void CloseWindow() {}
    // The main window's icon: 0xAARRGGBB pixels, rows top down.
    virtual void SetIcon(const std::vector<uint32_t>& /*pixels*/, int /*width*/, int /*height*/) {}

    // A new picture was presented (any thread).
    virtual void PictureChanged() {}
    // Whether presented pictures are shown as they come (a window): each present hands over
    // its rows then. Without (headless), a present only names the surface, whose rows are
    // read when someone asks for the picture.
    virtual bool ShowsPictures() const { return false; }
    // Waits for the display's next vertical blank, where there is a display.
    virtual void WaitForVerticalBlank() {}
    virtual bool PacesFrames() const { return false; }
    // Takes the events that arrived and feeds sound up to the clock's time; main thread.
    virtual void Pump(uint32_t /*now*/) {}
    // Shows a real box and returns true with the answer; false leaves the answer to
    // the input script or the box's default button.
    virtual bool ShowMessageBox(const std::string& /*text*/, const std::string& /*caption*/, UINT /*type*/,
                                int* /*pAnswer*/) { return false; }
    virtual void DesktopSize(int* pWidth, int* pHeight) { *pWidth = 1280; *pHeight = 1024; }
    virtual void SetCursorVisible(bool /*visible*/) {}
    // The pointer's picture: one of the program's cursor resources, or 0 for the arrow.
    virtual void SetCursorShape(int /*resource*/) {}
    virtual void WarpMouse(int /*x*/, int /*y*/) {}
    virtual void AudioSourceChanged() {}
};

// The blanks of a display of hz frames a second, one period apart from the first wait on;
// a display that names no rate, or an unlikely one, has the usual 60.
class CBlankClock {
public:
    static constexpr int kDefaultRefreshHz = 60;
    // Sleeps until the first blank after now.
    void WaitForNext(int hz);

private:
    std::chrono::steady_clock::time_point m_next{};
};

BackendImpl* CreateHeadlessBackend(const std::string& soundOut);
BackendImpl* CreateSdlBackend();

// The backend in force (headless until one is chosen).
BackendImpl& Backend();

// Presents a surface's rows in its own pixel format (palette: 256 entries for palettised
// formats, or null). They are kept as they are and turned into 32-bit pixels only when the
// picture is read, so a present without a reader costs one copy of the rows.
void PresentSurfacePicture(const BYTE* bits, LONG pitch, const DDPIXELFORMAT& format, const PALETTEENTRY* palette,
                           int width, int height);

// Without a window the primary surface is only named at a present (PresentSurfaceLater);
// the reader turns its rows into 32-bit pixels when someone asks for the picture, and a
// surface that goes away hands its picture over first (ForgetPresentedSurface).
bool PresentNeedsRows();
using SurfacePictureReader = void (*)(void* pSurface, std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight);
void PresentSurfaceLater(void* pSurface, SurfacePictureReader reader);
void ForgetPresentedSurface(void* pSurface);

// The picture last presented; false when none was. *pSerial counts presents.
bool CopyLastPicture(std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight, uint64_t* pSerial = nullptr);
// A screenshot's wish for a current picture where nobody sees the frames (headless on the real
// clock): false the first time (the program is asked to draw its next frame, see
// PlatformPictureWanted) and until that frame is presented, then true once. Always true where
// every frame is drawn, and headless on the virtual clock, where the frame before a scripted
// event is drawn ahead of it. ForgetPictureWish withdraws a wish (a screenshot that waited too
// long).
bool AskForPicture();
void ForgetPictureWish();
// Whether an event of the input script other than a wait may play by the clock's time `by` (the
// clock is at `now`): what a wait still waits for puts off the events after it.
bool ScriptedEventComesBy(uint32_t now, uint32_t by);
// Rows [top, bottom) of a picture.
struct RowSpan {
    int top = 0, bottom = 0;
    bool operator==(const RowSpan&) const = default;
};
// For the window: brings *pPixels, the caller's own copy of the last picture, up to date,
// copying only the rows that changed since its last call, which *pSpans names top first
// (all rows when its size differs; none when no row changed). False when no picture was
// presented.
bool TakeChangedPictureRows(std::vector<uint32_t>* pPixels, int* pWidth, int* pHeight, std::vector<RowSpan>* pSpans);
// The same straight into the window's own 32-bit rows (0x00RRGGBB, destPitchInPixels apart)
// when they hold a picture of the last one's size: the rows that changed since the last
// call, or all of them with bAll. False, and nothing taken, when no picture of that size
// was presented.
bool CopyChangedPictureRows(uint32_t* pDest, int destPitchInPixels, int width, int height, bool bAll,
                            std::vector<RowSpan>* pSpans);
// Fills frames from the registered sound source, or with silence.
void FillAudio(int16_t* frames, int frameCount);
bool HasAudioSource();
// Hands an event to the registered input sink.
void FeedInputSink(const BackendInputEvent& event);

// Writes 0x00RRGGBB pixels as a BMP or PNG file by the name's extension.
bool WriteImageFile(const std::string& path, const uint32_t* pixels, int width, int height, std::string* pError);

// Keys: the DirectInput scan code of an SDL scancode (0 when none), the virtual key of
// a scan code, and the key state the messages leave behind.
int VirtualKeyOfDik(uint32_t dik);

// Mouse motion with the backend's own relative motion.
void InjectMouseMotion(int x, int y, int dx, int dy);
// A key with its auto-repeat flag (repeats are messages only).
void InjectKeyEvent(int vk, bool down, uint32_t dik, bool repeat);

} // namespace kv
