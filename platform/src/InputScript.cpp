// The script of timed input events for scripted runs (the README describes it).
#include "BackendImpl.h"
#include "LayerInternal.h"
#include "win/platform.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <vector>

using namespace kv;

namespace {

struct ScriptEvent {
    enum Kind { KeyDown, KeyUp, Key, Move, ButtonDown, ButtonUp, Click, Answer, Screenshot, Close, Activate, Deactivate, Wait } kind;
    uint32_t time = 0;
    int vk = 0;
    int x = 0, y = 0;
    int button = 0;
    int answer = 0;
    std::string file;     // the screenshot's file; the text a wait waits for
    uint32_t limit = 0;   // how long a wait waits at most
    int line = 0;
};

std::mutex g_scriptLock;
std::deque<ScriptEvent> g_events;
std::deque<int> g_answers;
bool g_playing = false;
// The first wait among the events (its line, 0 for none), whether its text has been written
// since it began to watch (at the start, or when the wait before it was over), and the clock's
// time it began to wait (when it was due).
std::mutex g_waitLock;
int g_nWaitLine = 0;
std::string g_waitText;
bool g_bWaitSeen = false;
uint32_t g_waitFrom = 0;
bool g_bWaitBegun = false;

// Under g_scriptLock: the first wait among the events watches the lines written from now on
// (bAnew: the events are a new script's).
void WatchForNextWait(bool bAnew = false)
{
    auto wait = std::find_if(g_events.begin(), g_events.end(), [](const ScriptEvent& e) { return e.kind == ScriptEvent::Wait; });
    std::lock_guard<std::mutex> lock(g_waitLock);
    if (bAnew) g_nWaitLine = 0;
    if (wait == g_events.end()) {
        g_nWaitLine = 0;
        return;
    }
    if (g_nWaitLine == wait->line) return;
    g_nWaitLine = wait->line;
    g_waitText = wait->file;
    g_bWaitSeen = false;
    g_bWaitBegun = false;
}

// The start of the program the loaded script's events are of: 1 for the first, 0 for a script
// of one start.
int g_nScriptStart = 0;

bool ParseNumber(const std::string& text, uint32_t max, uint32_t* pValue)
{
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value > max) return false;
    *pValue = uint32_t(value);
    return true;
}

// The events of each start of a program, in the order of the starts: a line "start" ends the
// events of one start and begins those of the next. A script without one has a single start.
using ScriptStarts = std::vector<std::deque<ScriptEvent>>;

bool ParseScript(const std::string& text, const std::string& name, ScriptStarts* pStarts, std::string* pError)
{
    pStarts->assign(1, {});
    std::istringstream in(text);
    std::string lineText;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        *pError = "input script " + name + " line " + std::to_string(lineNumber) + ": " + why;
        return false;
    };
    while (std::getline(in, lineText)) {
        ++lineNumber;
        size_t hash = lineText.find('#');
        std::string content = Trim(hash == std::string::npos ? lineText : lineText.substr(0, hash));
        if (content.empty()) continue;
        if (EqualNoCase(content, "start")) {
            pStarts->emplace_back();
            continue;
        }
        std::istringstream words(content);
        std::string timeText, verb;
        words >> timeText >> verb;
        ScriptEvent event;
        event.line = lineNumber;
        if (!ParseNumber(timeText, 0xFFFFFFFFu, &event.time)) return fail("\"" + timeText + "\" is no time in milliseconds");
        if (verb.empty()) return fail("an event is missing after the time");
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        auto wantArgs = [&](size_t n) { return args.size() == n; };
        auto position = [&]() {
            uint32_t x = 0, y = 0;
            if (!wantArgs(2) || !ParseNumber(args[0], 32767, &x) || !ParseNumber(args[1], 32767, &y)) return false;
            event.x = int(x);
            event.y = int(y);
            return true;
        };
        if (EqualNoCase(verb, "keydown") || EqualNoCase(verb, "keyup") || EqualNoCase(verb, "key")) {
            event.kind = EqualNoCase(verb, "keydown") ? ScriptEvent::KeyDown : EqualNoCase(verb, "keyup") ? ScriptEvent::KeyUp : ScriptEvent::Key;
            if (!wantArgs(1)) return fail(verb + " takes one key");
            event.vk = VirtualKeyFromName(args[0]);
            if (!event.vk) return fail("unknown key \"" + args[0] + "\" (use a name such as VK_ESCAPE, a letter or a digit)");
        } else if (EqualNoCase(verb, "move")) {
            event.kind = ScriptEvent::Move;
            if (!position()) return fail("move takes a position X Y");
        } else if (EqualNoCase(verb, "click")) {
            event.kind = ScriptEvent::Click;
            if (!position()) return fail("click takes a position X Y");
        } else if (EqualNoCase(verb, "lbuttondown") || EqualNoCase(verb, "lbuttonup") || EqualNoCase(verb, "rbuttondown") ||
                   EqualNoCase(verb, "rbuttonup") || EqualNoCase(verb, "mbuttondown") || EqualNoCase(verb, "mbuttonup")) {
            char which = char(std::tolower(static_cast<unsigned char>(verb[0])));
            event.button = which == 'l' ? 0 : which == 'r' ? 1 : 2;
            event.kind = EqualNoCase(verb.substr(7), "down") ? ScriptEvent::ButtonDown : ScriptEvent::ButtonUp;
            if (!position()) return fail(verb + " takes a position X Y");
        } else if (EqualNoCase(verb, "answer")) {
            event.kind = ScriptEvent::Answer;
            if (!wantArgs(1) || !(event.answer = AnswerFromName(args[0])))
                return fail("answer takes one of IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY, IDIGNORE");
        } else if (EqualNoCase(verb, "screenshot")) {
            event.kind = ScriptEvent::Screenshot;
            size_t at = content.find(verb) + verb.size();
            event.file = Trim(content.substr(at));
            if (event.file.empty()) return fail("screenshot takes a file name");
        } else if (EqualNoCase(verb, "wait")) {
            event.kind = ScriptEvent::Wait;
            if (args.size() < 2 || !ParseNumber(args[0], 0x7FFFFFFFu, &event.limit))
                return fail("wait takes a limit in milliseconds and a text");
            size_t at = content.find(args[0], content.find(verb) + verb.size()) + args[0].size();
            event.file = Trim(content.substr(at));
        } else if (EqualNoCase(verb, "close")) {
            event.kind = ScriptEvent::Close;
            if (!wantArgs(0)) return fail("close takes nothing more");
        } else if (EqualNoCase(verb, "activate") || EqualNoCase(verb, "deactivate")) {
            event.kind = EqualNoCase(verb, "activate") ? ScriptEvent::Activate : ScriptEvent::Deactivate;
            if (!wantArgs(0)) return fail(verb + " takes nothing more");
        } else {
            return fail("unknown event \"" + verb + "\"");
        }
        pStarts->back().push_back(event);
    }
    return true;
}

// The number of starts before this one, kept in the file beside a script of several starts,
// is read and counted up: each program started with the script (the game, started again by
// the launcher, and the launcher's menu) takes the next start's events.
bool TakeNextStart(const std::string& counterPath, int* pnBefore, std::string* pError)
{
    int nBefore = 0;
    if (std::ifstream in(counterPath, std::ios::binary); in) {
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint32_t value = 0;
        if (!ParseNumber(Trim(text), 1000000, &value)) {
            *pError = "the count of starts " + counterPath + " holds no number";
            return false;
        }
        nBefore = int(value);
    }
    const std::string temp = counterPath + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    bool bWritten = f && std::fprintf(f, "%d\n", nBefore + 1) > 0;
    if (f && std::fclose(f) != 0) bWritten = false;
    if (!bWritten || std::rename(temp.c_str(), counterPath.c_str()) != 0) {
        std::remove(temp.c_str());
        *pError = "the count of starts " + counterPath + " cannot be written";
        return false;
    }
    *pnBefore = nBefore;
    return true;
}

// A screenshot waiting for the frame drawn for it (main thread only): the looks at it so far
// and since when. It waits at most half a second, and that over a few passes of the program
// (a pass after a long load still gives the program its frame).
int g_nPictureLooks = 0;
std::chrono::steady_clock::time_point g_pictureAskedAt;
constexpr std::chrono::milliseconds kPictureWait{500};
constexpr int kPictureLooks = 4;

// Plays one event; false when it has to wait: on the real clock a screenshot due before the
// program has shown anything waits for its first picture (a loaded machine starts slower than
// the script's author expected), and the events after it wait behind it.
bool Play(const ScriptEvent& e)
{
    switch (e.kind) {
    case ScriptEvent::KeyDown: InjectKey(e.vk, true); break;
    case ScriptEvent::KeyUp: InjectKey(e.vk, false); break;
    case ScriptEvent::Key: InjectKey(e.vk, true); InjectKey(e.vk, false); break;
    case ScriptEvent::Move: InjectMouseMove(e.x, e.y); break;
    case ScriptEvent::ButtonDown: InjectMouseButton(e.button, true, e.x, e.y); break;
    case ScriptEvent::ButtonUp: InjectMouseButton(e.button, false, e.x, e.y); break;
    case ScriptEvent::Click: InjectMouseButton(0, true, e.x, e.y); InjectMouseButton(0, false, e.x, e.y); break;
    case ScriptEvent::Answer: {
        std::lock_guard<std::mutex> lock(g_scriptLock);
        g_answers.push_back(e.answer);
        break;
    }
    case ScriptEvent::Screenshot: {
        // Where nobody sees the frames the program draws one for the screenshot: it waits for
        // that frame, or takes the last picture when none comes in time (a loop that draws no
        // frames, as a message box's).
        if (!AskForPicture()) {
            if (!g_nPictureLooks++) g_pictureAskedAt = std::chrono::steady_clock::now();
            if (g_nPictureLooks <= kPictureLooks || std::chrono::steady_clock::now() - g_pictureAskedAt < kPictureWait)
                return false;
            ForgetPictureWish();
        }
        g_nPictureLooks = 0;
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        std::string error;
        if (!CopyLastPicture(&pixels, &w, &h)) {
            if (!ClockIsVirtual()) return false;
            Note("screenshot %s: nothing has been presented yet", e.file.c_str());
        } else if (!WriteImageFile(e.file, pixels.data(), w, h, &error)) Note("screenshot %s: %s", e.file.c_str(), error.c_str());
        else Note("screenshot %s written (%dx%d)", e.file.c_str(), w, h);
        break;
    }
    case ScriptEvent::Close: InjectClose(); break;
    case ScriptEvent::Activate: InjectActivate(true); break;
    case ScriptEvent::Deactivate: InjectActivate(false); break;
    case ScriptEvent::Wait: break;
    }
    return true;
}

// The front event is a wait that is due: true when its text has come (the later events are put
// off by as long as it came after the wait's time). A wait whose limit passes stops the program.
bool WaitOver(uint32_t now)
{
    ScriptEvent wait;
    bool bSeen = false;
    uint32_t from = 0;
    {
        std::lock_guard<std::mutex> lock(g_scriptLock);
        wait = g_events.front();
        WatchForNextWait();
        std::lock_guard<std::mutex> waitLock(g_waitLock);
        if (!g_bWaitBegun) {
            g_bWaitBegun = true;
            g_waitFrom = now;
        }
        bSeen = g_bWaitSeen;
        from = g_waitFrom;
        if (bSeen) {
            const uint32_t late = now - wait.time;
            for (ScriptEvent& later : g_events) later.time += late;
        }
    }
    if (bSeen || now - from <= wait.limit) return bSeen;
    Note("input script line %d: waited %u ms in vain for \"%s\"", wait.line, now - from, wait.file.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(3);
}

} // namespace

namespace kv {

void PlayInputScript(uint32_t now)
{
    // Events run without the lock: they post messages and may take answers.
    for (;;) {
        bool bWait = false;
        {
            std::lock_guard<std::mutex> lock(g_scriptLock);
            if (g_playing || g_events.empty() || int32_t(now - g_events.front().time) < 0) return;
            bWait = g_events.front().kind == ScriptEvent::Wait;
        }
        if (bWait && !WaitOver(now)) return;
        ScriptEvent event;
        {
            std::lock_guard<std::mutex> lock(g_scriptLock);
            if (g_playing || g_events.empty()) return;
            event = g_events.front();
            g_events.pop_front();
            WatchForNextWait();
            g_playing = true;
        }
        const bool bPlayed = Play(event);
        if (bPlayed) Trace("input script line %d at %u", event.line, now);
        std::lock_guard<std::mutex> lock(g_scriptLock);
        g_playing = false;
        if (!bPlayed) {
            g_events.push_front(event);
            return;
        }
    }
}

bool ScriptedEventComesBy(uint32_t now, uint32_t by)
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    // The events play in their order, none before its time nor before the one ahead of it; a
    // wait that is due ends no sooner than now, and the events after it move on by as long as
    // it came late. The first event other than a wait plays first.
    uint32_t at = now, shift = 0;
    for (const ScriptEvent& e : g_events) {
        const uint32_t time = e.time + shift;
        if (int32_t(time - at) > 0) at = time;
        if (e.kind != ScriptEvent::Wait) return int32_t(at - by) <= 0;
        if (int32_t(now - time) > 0) shift += now - time;
    }
    return false;
}

bool ScriptWaitsForText()
{
    std::lock_guard<std::mutex> lock(g_waitLock);
    return g_nWaitLine != 0 && !g_bWaitSeen;
}

void WatchWrittenText(const char* pszText)
{
    std::lock_guard<std::mutex> lock(g_waitLock);
    if (g_nWaitLine != 0 && !g_bWaitSeen && std::strstr(pszText, g_waitText.c_str())) g_bWaitSeen = true;
}

int TakeScriptedAnswer()
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    if (g_answers.empty()) return 0;
    int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

bool ScriptFinished()
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    return g_events.empty();
}

int InputScriptStart()
{
    std::lock_guard<std::mutex> lock(g_scriptLock);
    return g_nScriptStart;
}

} // namespace kv

bool PlatformSetInputScriptText(const std::string& text, std::string* pError)
{
    ScriptStarts starts;
    std::string error;
    if (!ParseScript(text, "(text)", &starts, &error)) {
        if (pError) *pError = error;
        return false;
    }
    std::lock_guard<std::mutex> lock(g_scriptLock);
    g_events = std::move(starts.front());
    WatchForNextWait(true);
    g_answers.clear();
    g_nScriptStart = 0;
    return true;
}

bool PlatformLoadInputScript(const std::string& path, std::string* pError)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (pError) *pError = "cannot read the input script " + path;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().size() > (64u << 20)) {
        if (pError) *pError = "the input script " + path + " is too large";
        return false;
    }
    ScriptStarts starts;
    std::string error;
    if (!ParseScript(text.str(), path, &starts, &error)) {
        if (pError) *pError = error;
        return false;
    }
    int nStart = 0;
    std::deque<ScriptEvent> events;
    if (starts.size() > 1) {
        int nBefore = 0;
        if (!TakeNextStart(path + ".starts", &nBefore, &error)) {
            if (pError) *pError = error;
            return false;
        }
        nStart = nBefore + 1;
        // A start past the script's last has no events.
        if (size_t(nBefore) < starts.size()) events = std::move(starts[size_t(nBefore)]);
        Note("input script %s: start %d of %zu", path.c_str(), nStart, starts.size());
    } else {
        events = std::move(starts.front());
    }
    std::lock_guard<std::mutex> lock(g_scriptLock);
    g_events = std::move(events);
    WatchForNextWait(true);
    g_answers.clear();
    g_nScriptStart = nStart;
    return true;
}
