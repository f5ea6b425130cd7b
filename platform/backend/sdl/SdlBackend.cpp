// The window backend: an SDL window that shows the presented picture scaled to
// the window, SDL's keyboard and mouse turned into window messages and input
// records, SDL audio pulling frames from the mixer, and real message boxes.
#include "../../src/BackendImpl.h"
#include "../../src/LayerInternal.h"
#include "../../src/WindowInternal.h"

#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace kv {
namespace {

// Runs one SDL window, one audio device and SDL's event queue behind the BackendImpl interface.
// Start comes first, and the thread it runs on becomes the drawing thread; PictureChanged on
// another thread only raises m_dirty, and a later Pump draws. Pump also drains the events into the
// Inject calls, translating keys through the scan table and positions through ToPicture. Draw,
// ToPicture and WarpMouse share the logical picture size and ShownRect, so that picture and
// pointer agree. Sound runs apart, on SDL's audio thread, once AudioSourceChanged has opened the
// device.
struct ScanEntry {
    SDL_Scancode scancode;
    // Extended keys have bit 0x80 set: the main Enter is 0x1C, the keypad's is 0x1C + 0x80 = 0x9C.
    uint32_t dik;
};

// SDL scancodes and the DirectInput scan codes of the same keys.
const ScanEntry kScan[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F}, {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28}, {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31}, {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A}, {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E}, {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51}, {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66}, {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5}, {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF}, {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC}, {SDL_SCANCODE_APPLICATION, 0xDD},
};

// A linear search in which the first match wins. No entry of the table has the code 0, so 0 can
// stand for a key the table lacks.
uint32_t DikOfScancode(SDL_Scancode scancode)
{
    for (const auto& e : kScan)
        if (e.scancode == scancode) return e.dik;
    return 0;
}

// SDL gives len in bytes, and a frame of two 16-bit samples takes 4 of them: a buffer of 4096
// bytes asks for 1024 frames. This runs on SDL's audio thread, not on the one that pumps events.
void AudioCallback(void*, Uint8* stream, int len) { FillAudio(reinterpret_cast<int16_t*>(stream), len / 4); }

// The sound library under SDL writes its own complaints to the standard error while SDL looks
// for a device; the one line that says no device was found is ours, so the library's error
// hook gets a handler that says nothing.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Returns the library handle, which the caller must keep and close later. Null means the library
// could not be loaded; that is no failure, there is just nothing to silence.
void* QuietenAlsa()
{
    // A library loaded twice under one name is a single copy with a reference count, so a handler
    // set through this handle also holds when SDL loads it. Closing the handle early could unload
    // the library and lose the handler.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    using SetHandler = int (*)(void (*)(const char*, int, const char*, int, const char*, ...));
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) set(QuietAlsaError);
    return library;
}

// Methods that need the window test m_window and those that need only SDL's video side test
// m_started, so calls before OpenWindow or after CloseWindow fall through without effect.
class SdlBackend : public BackendImpl {
public:
    // Inside a destructor the call reaches this class's own Shutdown. After an explicit Shutdown
    // it does nothing, because m_started is false by then.
    ~SdlBackend() override { Shutdown(); }
    const char* Name() const override { return "sdl"; }

    bool Start() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            Note("SDL cannot open the display: %s", SDL_GetError());
            return false;
        }
        // The picture goes to the window's own memory, which sends the display only the rows
        // that changed; through a texture each frame would be drawn whole. The environment's
        // SDL_FRAMEBUFFER_ACCELERATION still wins.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        // Draw is called directly only on this thread, since SDL ties its window functions to the
        // thread that initialised video.
        m_thread = std::this_thread::get_id();
        m_started = true;
        return true;
    }

    void Shutdown() override
    {
        if (!m_started) return;
        // The audio device goes first: closing it ends the callbacks, so no FillAudio call runs
        // while the rest is taken down.
        if (m_audio) {
            SDL_CloseAudioDevice(m_audio);
            m_audio = 0;
        }
        CloseWindow();
        // Cursors belong to the video subsystem and have to be freed before it is quit below.
        for (auto& entry : m_programCursors)
            if (entry.second) SDL_FreeCursor(entry.second);
        m_programCursors.clear();
        if (m_arrow) SDL_FreeCursor(m_arrow);
        m_arrow = nullptr;
        // SDL counts the starts of each subsystem, so audio is named here only if
        // AudioSourceChanged started it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (m_audioInit ? SDL_INIT_AUDIO : 0));
        // The library handle is released after the audio subsystem has stopped, so the silent
        // handler stays in place to the end.
        if (m_alsa) dlclose(m_alsa);
        m_alsa = nullptr;
        m_started = false;
    }

    void OpenWindow(const std::string& title, int width, int height) override
    {
        // A second call keeps the existing window and its size. The new window is created hidden
        // and stays so until ShowWindow.
        if (m_window) return;
        m_logicalW = width > 0 ? width : 640;
        m_logicalH = height > 0 ? height : 480;
        m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_logicalW, m_logicalH,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
        if (!m_window) {
            Note("SDL cannot create the window: %s", SDL_GetError());
            return;
        }
        m_bWhole = true;
        Draw();
    }

    void SetTitle(const std::string& title) override
    {
        if (m_window) SDL_SetWindowTitle(m_window, title.c_str());
    }

    void SetClientSize(int width, int height) override
    {
        // A size of zero or less is ignored, which keeps m_logicalW and m_logicalH usable as
        // divisors in ToPicture and WarpMouse.
        if (!m_window || width <= 0 || height <= 0) return;
        m_logicalW = width;
        m_logicalH = height;
        SDL_SetWindowSize(m_window, width, height);
        m_bWhole = true;
        m_dirty = true;
    }

    void SetIcon(const std::vector<uint32_t>& pixels, int width, int height) override
    {
        // The pixel count must match exactly: a 32 x 32 icon needs 1024 entries. A shorter vector
        // would let SDL read past its end.
        if (!m_window || width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return;
        // SDL wants writable pixels and the surface only borrows them, so this copy has to outlive
        // the surface.
        std::vector<uint32_t> copy = pixels;
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), width, height, 32, width * 4,
                                                                  SDL_PIXELFORMAT_ARGB8888);
        if (!surface) return;
        SDL_SetWindowIcon(m_window, surface);
        SDL_FreeSurface(surface);
    }

    void ShowWindow(bool visible) override
    {
        if (!m_window) return;
        if (visible) SDL_ShowWindow(m_window);
        else SDL_HideWindow(m_window);
        // What a window showed before it was hidden may be gone, so the next draw sends every row
        // and not just the changed ones.
        m_bWhole = true;
        m_dirty = true;
    }

    void CloseWindow() override
    {
        if (m_window) SDL_DestroyWindow(m_window);
        m_window = nullptr;
        m_pixels.clear();
        // A new window's surface could lie at the old one's address and have its size, which Draw
        // would take for the same surface; the flag forces a full first draw.
        m_bWhole = true;
    }

    bool ShowsPictures() const override { return true; }
    void PictureChanged() override
    {
        // The flag is raised before the thread test, so a call from another thread is picked up by
        // the next Pump. On the drawing thread the picture is shown at once.
        m_dirty = true;
        if (std::this_thread::get_id() == m_thread) Draw();
    }

    void Pump(uint32_t) override
    {
        if (!m_started) return;
        // Events are handled before drawing, so a resize or exposure found in the queue is redrawn
        // in this same call.
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
        if (m_dirty) Draw();
    }

    bool ShowMessageBox(const std::string& text, const std::string& caption, UINT type, int* pAnswer) override
    {
        std::vector<SDL_MessageBoxButtonData> buttons;
        auto add = [&](int id, const char* label) { buttons.push_back({0, id, label}); };
        switch (type & MB_TYPEMASK) {
        case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
        case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
        case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
        case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
        case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
        default: add(IDOK, "OK"); break;
        }
        // The default button is a number in bits 8 and up: MB_DEFBUTTON2 is 0x100, which gives
        // index 1. An index past the buttons of this box falls back to the first.
        size_t def = (type & MB_DEFMASK) >> 8;
        if (def >= buttons.size()) def = 0;
        buttons[def].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape answers Cancel where there is one, or the only button of a plain OK box. Yes/No
        // and Abort/Retry/Ignore get no Escape button.
        for (auto& b : buttons)
            if (b.buttonid == IDCANCEL || (buttons.size() == 1)) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        UINT icon = type & MB_ICONMASK;
        if (icon == MB_ICONHAND) flags = SDL_MESSAGEBOX_ERROR;
        else if (icon == MB_ICONEXCLAMATION) flags = SDL_MESSAGEBOX_WARNING;
        SDL_MessageBoxData data = {flags, m_window, caption.c_str(), text.c_str(), int(buttons.size()), buttons.data(), nullptr};
        int pressed = -1;
        // False tells the caller that no box was shown, and *pAnswer is then left untouched.
        if (SDL_ShowMessageBox(&data, &pressed) != 0) return false;
        // SDL reports -1 when the box was closed without a button; that becomes OK for a plain OK
        // box and Cancel for the other types.
        if (pressed < 0) pressed = (type & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
        *pAnswer = pressed;
        return true;
    }

    void DesktopSize(int* pWidth, int* pHeight) override
    {
        SDL_DisplayMode mode;
        if (m_started && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *pWidth = mode.w;
            *pHeight = mode.h;
        } else {
            BackendImpl::DesktopSize(pWidth, pHeight);
        }
    }

    void SetCursorVisible(bool visible) override
    {
        if (m_started) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void SetCursorShape(int resource) override
    {
        if (!m_started) return;
        // A reference into the cache, so a cursor created below is stored by the assignment and
        // reused at the next call. Resource 0 stands for the arrow, and Shutdown frees them all.
        SDL_Cursor*& cursor = resource ? m_programCursors[resource] : m_arrow;
        if (!cursor) {
            uint32_t pixels[32 * 32];
            int hotX = 0, hotY = 0;
            if (resource && ProgramCursorPicture(resource, pixels, &hotX, &hotY)) {
                SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(pixels, 32, 32, 32, 32 * 4, SDL_PIXELFORMAT_ARGB8888);
                if (picture) {
                    cursor = SDL_CreateColorCursor(picture, hotX, hotY);
                    SDL_FreeSurface(picture);
                }
            }
            // Without a picture, or if SDL refuses it, the arrow is cached under this resource, so
            // the picture is not tried again.
            if (!cursor) cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        }
        if (cursor) SDL_SetCursor(cursor);
    }

    void WaitForVerticalBlank() override
    {
        // Scripted runs on the virtual clock are not held back.
        if (!m_window || ClockIsVirtual()) return;
        SDL_DisplayMode mode;
        // A rate of 0 is passed when the display mode cannot be read.
        m_blanks.WaitForNext(SDL_GetWindowDisplayMode(m_window, &mode) == 0 ? mode.refresh_rate : 0);
    }

    bool PacesFrames() const override { return m_window && !ClockIsVirtual(); }

    void WarpMouse(int x, int y) override
    {
        if (!m_window) return;
        // The reverse of ToPicture. With a 640 x 480 picture in a 1280 x 720 window, ShownRect is
        // {160, 0, 960, 720}, so x = 320 goes to 160 + 320 * 960 / 640 = 640, the window's middle.
        const SDL_Rect shown = ShownRect();
        SDL_WarpMouseInWindow(m_window, shown.x + (m_logicalW ? x * shown.w / m_logicalW : x),
                              shown.y + (m_logicalH ? y * shown.h / m_logicalH : y));
    }

    void AudioSourceChanged() override
    {
        // The device is opened once, when there is first a source, and stays open until Shutdown.
        // After a failure m_audio is still 0, so the next change of source tries again.
        if (m_audio || !HasAudioSource()) return;
        if (!m_audioInit) {
            if (!m_alsa) m_alsa = QuietenAlsa();
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
                Note("no sound device: %s", SDL_GetError());
                return;
            }
            m_audioInit = true;
        }
        SDL_AudioSpec want = {};
        want.freq = 22050;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = AudioCallback;
        SDL_AudioSpec have;
        // The last 0 allows SDL no change of format: it converts for the hardware itself, and the
        // callback can rely on 4-byte frames at 22050 Hz.
        m_audio = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!m_audio) {
            Note("no sound device: %s", SDL_GetError());
            return;
        }
        // SDL opens devices paused; without this call the callback would never run.
        SDL_PauseAudioDevice(m_audio, 0);
    }

private:
    // Where the picture shows in the window: the whole window at the picture's own size,
    // else as large as fits with its proportions kept, centred, black around it.
    SDL_Rect ShownRect() const
    {
        int w = 0, h = 0;
        if (m_window) SDL_GetWindowSize(m_window, &w, &h);
        if (w <= 0 || h <= 0 || m_logicalW <= 0 || m_logicalH <= 0 || (w == m_logicalW && h == m_logicalH))
            return SDL_Rect{0, 0, w > 0 ? w : m_logicalW, h > 0 ? h : m_logicalH};
        // The smaller ratio makes both sides fit. For 640 x 480 in 1280 x 720 the ratios are 2 and
        // 1.5, so the picture becomes 960 x 720 with 160 black columns on each side.
        const float scale = std::min(float(w) / float(m_logicalW), float(h) / float(m_logicalH));
        const int sw = std::max(1, int(float(m_logicalW) * scale)), sh = std::max(1, int(float(m_logicalH) * scale));
        return SDL_Rect{(w - sw) / 2, (h - sh) / 2, sw, sh};
    }

    // A window position in the picture's own pixels.
    void ToPicture(int* pX, int* pY) const
    {
        // With the picture shown at {160, 0, 960, 720}, window x = 480 becomes (480 - 160) * 640 /
        // 960 = 213. Points on the black bars are not clamped: x = 100 gives -40.
        const SDL_Rect shown = ShownRect();
        if (shown.w <= 0 || shown.h <= 0) return;
        *pX = (*pX - shown.x) * m_logicalW / shown.w;
        *pY = (*pY - shown.y) * m_logicalH / shown.h;
    }

    // Puts the picture into the window. At the picture's own size only the rows that changed
    // since the last time are written and sent to the display; a still picture sends nothing.
    void Draw()
    {
        if (!m_window) return;
        // Cleared before the picture is read, so a change that arrives from another thread during
        // the draw raises it again and is not lost.
        m_dirty = false;
        SDL_Surface* screen = SDL_GetWindowSurface(m_window);
        if (!screen) {
            if (!m_bSurfaceNoted) Note("SDL cannot draw into the window: %s", SDL_GetError());
            m_bSurfaceNoted = true;
            return;
        }
        // SDL replaces the window surface when the size changes, and a new surface holds none of
        // the rows written earlier. Changed rows alone are enough only on the surface used last
        // time.
        const bool bWhole = m_bWhole || screen != m_pScreen || screen->w != m_screenW || screen->h != m_screenH;
        m_pScreen = screen;
        m_screenW = screen->w;
        m_screenH = screen->h;
        m_bWhole = false;
        // A window of the picture's own size in the pictures' own layout takes the changed
        // rows straight into its surface.
        if (screen->format->format == SDL_PIXELFORMAT_RGB888 && screen->w == m_logicalW && screen->h == m_logicalH &&
            screen->pitch % 4 == 0) {
            if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
            // The pitch is handed over in pixels, hence the test that it divides by 4. If nothing
            // was copied, control goes on to the slower ways below.
            const bool bCopied = CopyChangedPictureRows(static_cast<uint32_t*>(screen->pixels), screen->pitch / 4,
                                                        screen->w, screen->h, bWhole, &m_spans);
            if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
            if (bCopied) {
                // The own copy of the picture is behind now: a later scaled draw takes it whole.
                m_pixels.clear();
                if (m_spans.empty()) return;
                m_rects.clear();
                // A span runs from top up to but not including bottom: {10, 14} becomes a
                // rectangle at y = 10 of height 4.
                for (const RowSpan& span : m_spans) m_rects.push_back(SDL_Rect{0, span.top, screen->w, span.bottom - span.top});
                SDL_UpdateWindowSurfaceRects(m_window, m_rects.data(), int(m_rects.size()));
                return;
            }
        }
        int w = 0, h = 0;
        // Brings m_pixels up to date and lists the rows that changed. The branch below handles a
        // surface of the picture's size in another pixel format, converting row by row.
        const bool have = TakeChangedPictureRows(&m_pixels, &w, &h, &m_spans);
        if (have && screen->w == w && screen->h == h && w == m_logicalW && h == m_logicalH) {
            // On a fresh surface the list of changes is not enough, so one span over the full
            // height replaces it.
            if (bWhole) m_spans.assign(1, RowSpan{0, h});
            if (m_spans.empty()) return;
            if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
            m_rects.clear();
            for (const RowSpan& span : m_spans) {
                SDL_ConvertPixels(w, span.bottom - span.top, SDL_PIXELFORMAT_RGB888,
                                  m_pixels.data() + size_t(span.top) * size_t(w), w * 4, screen->format->format,
                                  static_cast<Uint8*>(screen->pixels) + size_t(span.top) * size_t(screen->pitch),
                                  screen->pitch);
                m_rects.push_back(SDL_Rect{0, span.top, w, span.bottom - span.top});
            }
            if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
            SDL_UpdateWindowSurfaceRects(m_window, m_rects.data(), int(m_rects.size()));
            return;
        }
        // A scaled picture is redrawn completely or not at all, because a changed row does not map
        // to whole rows of the window.
        if (!bWhole && have && m_spans.empty()) return;
        // Black fills the bars beside the picture, and the entire window when there is no picture
        // yet.
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
        if (have) {
            if (SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(m_pixels.data(), w, h, 32, w * 4,
                                                                          SDL_PIXELFORMAT_RGB888)) {
                SDL_Rect shown = ShownRect();
                SDL_BlitScaled(picture, nullptr, screen, &shown);
                SDL_FreeSurface(picture);
            }
        }
        SDL_UpdateWindowSurface(m_window);
    }

    void Handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_QUIT: InjectClose(); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: InjectClose(); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: InjectActivate(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: InjectActivate(false); break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                m_bWhole = true;
                m_dirty = true;
                // The program's main window is also marked for repainting, so its own paint code
                // gets a turn.
                if (HWND main = MainWindow()) InvalidateRect(main, nullptr, TRUE);
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            uint32_t dik = DikOfScancode(e.key.keysym.scancode);
            int vk = VirtualKeyOfDik(dik);
            // A key for which no virtual key is found is dropped, and the program sees neither
            // message nor input record.
            if (vk) InjectKeyEvent(vk, e.type == SDL_KEYDOWN, dik, e.key.repeat != 0);
            break;
        }
        case SDL_MOUSEMOTION: {
            // Positions come in the picture's own pixels however the window is scaled; the
            // motion is taken from where the pointer was, so that the steps of a scaled
            // window add up to where it is and a mouse device follows it exactly.
            POINT before = {0, 0};
            GetCursorPos(&before);
            if (HWND main = MainWindow()) ScreenToClient(main, &before);
            int x = e.motion.x, y = e.motion.y;
            ToPicture(&x, &y);
            const int dx = x - before.x, dy = y - before.y;
            InjectMouseMotion(x, y, dx, dy);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // The numbers are those of BackendInputEvent: 0 left, 1 right, 2 middle. Further
            // buttons get -1 and are ignored.
            int button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                       : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            int x = e.button.x, y = e.button.y;
            ToPicture(&x, &y);
            if (button >= 0) InjectMouseButton(button, e.type == SDL_MOUSEBUTTONDOWN, x, y);
            break;
        }
        // SDL counts notches and window messages count in units of WHEEL_DELTA, so two notches
        // towards the user give -2 * WHEEL_DELTA.
        case SDL_MOUSEWHEEL: InjectMouseWheel(e.wheel.y * WHEEL_DELTA); break;
        default: break;
        }
    }

    bool m_started = false;
    bool m_audioInit = false;
    std::map<int, SDL_Cursor*> m_programCursors;
    SDL_Cursor* m_arrow = nullptr;
    std::thread::id m_thread;
    SDL_Window* m_window = nullptr;
    // The window's copy of the picture, and the window surface it was last written to.
    std::vector<uint32_t> m_pixels;
    // Rows changed in the current draw. This and m_rects are members so that their memory is
    // reused from frame to frame.
    std::vector<RowSpan> m_spans;
    std::vector<SDL_Rect> m_rects;
    // Used only for comparison with the current surface; the surface itself belongs to SDL.
    SDL_Surface* m_pScreen = nullptr;
    int m_screenW = 0, m_screenH = 0;
    bool m_bWhole = true; // the next Draw writes every row
    // Keeps a window that cannot be drawn into from repeating the same note every frame.
    bool m_bSurfaceNoted = false;
    int m_logicalW = 640, m_logicalH = 480;
    // Atomic because PictureChanged may set it from another thread while the drawing thread tests
    // and clears it.
    std::atomic<bool> m_dirty{false};
    SDL_AudioDeviceID m_audio = 0;
    void* m_alsa = nullptr;
    CBlankClock m_blanks;
};

} // namespace

// The object comes back unstarted and is the caller's to delete; its Start must return true before
// it can show a window.
BackendImpl* CreateSdlBackend() { return new SdlBackend(); }

} // namespace kv
