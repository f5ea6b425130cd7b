// What the layer's own files share: kernel objects behind HANDLEs, error codes,
// the clock, tracing and the common input path of both backends.
#pragma once

#include "win/windows.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// ---- Kernel objects (files, find handles, mappings, events, threads, processes) ----
struct KernelObject {
    enum class Kind { File, Find, Mapping, Event, Thread, Process };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    // Waitable objects answer true when signalled within the time-out (ms; INFINITE).
    virtual bool Wait(DWORD /*timeoutMs*/) { return false; }
    virtual bool IsWaitable() const { return false; }
    // Called by CloseHandle before the object is deleted; false fails the close.
    virtual bool Close() { return true; }
    Kind kind;
};

// Registers a new object and returns its handle.
HANDLE RegisterObject(KernelObject* pObject);
// The object behind a live handle of the given kind, or null (ERROR_INVALID_HANDLE set).
KernelObject* LookUpObject(HANDLE h, KernelObject::Kind kind);
KernelObject* LookUpAnyObject(HANDLE h);
template <class T>
T* ObjectOf(HANDLE h, KernelObject::Kind kind) { return static_cast<T*>(LookUpObject(h, kind)); }

// ---- Errors ------------------------------------------------------------------
DWORD ErrorFromErrno(int err);
// Sets the last error from errno and returns FALSE.
BOOL FailWithErrno();
BOOL Fail(DWORD error);

// ---- Tracing --------------------------------------------------------------------
void Trace(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Always printed (stderr): the layer's notes a tester must see (message boxes).
void Note(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// ---- Clock -------------------------------------------------------------------------
uint32_t ClockNow();
bool ClockIsVirtual();
uint32_t ClockStep();
// One pass of the main loop found no message: the virtual clock takes its step.
void ClockMainLoopPass();
// The thread that runs the windows (the first to use them).
bool IsMainThread();
void NoteMainThread();

// ---- Case-insensitive ASCII helpers -------------------------------------------------
int CompareNoCase(const std::string& a, const std::string& b);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string Trim(const std::string& s);
bool WildcardMatchNoCase(const char* pattern, const char* name);

// ---- Windows and input (common to both backends) --------------------------------------
HWND MainWindow();
// Posts the key message of a virtual key (and keeps the key state); dik is the
// DirectInput scan code given to the input sink (0: derived from the key).
void InjectKey(int vk, bool down, uint32_t dik = 0);
void InjectMouseMove(int x, int y);
void InjectMouseButton(int button, bool down, int x, int y);
void InjectMouseWheel(int delta);
void InjectActivate(bool active);
// The main window is gone: the next one is activated anew when it is first shown.
void ForgetActivation();
void InjectClose();
uint32_t VirtualKeyToDik(int vk);
int VirtualKeyFromName(const std::string& name);
int AnswerFromName(const std::string& name);

// The 32 x 32 picture (0xAARRGGBB, alpha 0 transparent) and hot spot of one of the
// program's own cursor resources (103, 141 to 144); false for any other number.
bool ProgramCursorPicture(int nResource, uint32_t* pPixels, int* pHotX, int* pHotY);
// The resource number of a cursor handle: 0 for the system's cursors.
int ProgramCursorOf(HCURSOR hCursor);
// A new backend shows its own first cursor: the next SetCursor gives it the shape again.
void ForgetShownCursorShape();
// The three mouse settings of SPI_GETMOUSE.
void GetMouseParameters(int* pValues);
// A kernel event was set (the virtual clock's waiters watch for it).
void NoteEventSet();
// Wakes the threads that look again for what they wait for (the virtual clock moved).
void NoteWaitChange();
// A thread was made to run (on the creating thread), began to run (on the new thread),
// and first waits or sleeps: until then the virtual clock waits for it.
void NoteThreadCreated();
void NoteThreadRunning();
void NoteThreadBlocks();
// On the virtual clock, from the main thread: waits (a short while at most) until every
// thread waiting in MsgWaitForMultipleObjects is waiting again with nothing to wake it,
// so that what the main loop does next sees their work done.
void WaitForQuietThreads();

// ---- Input script ------------------------------------------------------------------
// Plays the script's events that are due at the clock's time.
void PlayInputScript(uint32_t now);
// The answer for the next message box, if the script gave one (IDOK ...), else 0.
int TakeScriptedAnswer();
bool ScriptFinished();
// Whether the script waits for a text in what the program writes to its trace, and each such text
// (a trace line, a note, the game's debugger output: printed or not) as it is written.
bool ScriptWaitsForText();
void WatchWrittenText(const char* pszText);
// Which start of a script of several starts this program plays (1 for the first); 0 for a
// script of one start or none.
int InputScriptStart();

} // namespace kv

namespace kv {

// ---- Files on the host -----------------------------------------------------------------
// Replaces a file (host path) through a temporary file and a rename.
bool ReplaceHostFile(const std::string& hostPath, const std::string& contents);

// ---- Settings files (private-profile rules) ---------------------------------------------
// One settings file in memory: its lines as they were, so that comments and lines
// it does not understand survive a write.
class IniFile {
public:
    // Reads the file; a missing file is an empty one. False when it exists but
    // cannot be read (then nothing may be written over it).
    bool Load(const std::string& hostPath);
    bool Save() const;
    // The file was there when loaded, or a Set since will create it.
    bool Exists() const { return m_bExisted; }

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;
    bool Get(const std::string& section, const std::string& key, std::string* pValue) const;
    void Set(const std::string& section, const std::string& key, const std::string& value);
    void DeleteKey(const std::string& section, const std::string& key);
    void DeleteSection(const std::string& section);

private:
    struct Line {
        std::string text;
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;   // section or key name
        std::string value;  // key value, unquoted
        bool broken = false; // a section header without ']'
    };
    static Line Parse(const std::string& text);
    // Index of the first line of the first matching section's header, or -1.
    int FindSection(const std::string& section) const;
    std::string m_hostPath;
    std::vector<Line> m_lines;
    std::string m_newline = "\n";
    bool m_bExisted = false;
};

// The host path of a settings file name: a bare name lies in the per-user folder.
bool MapSettingsFile(const char* name, std::string* pHostPath);

} // namespace kv

namespace kv {
// Splits a command line into words as the old system did (quotes group words).
std::vector<std::string> SplitCommandLine(const std::string& line);
} // namespace kv
