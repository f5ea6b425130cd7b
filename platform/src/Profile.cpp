// Private-profile (INI) settings files.
#include "LayerInternal.h"
#include "win/platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv;

namespace {

// Answers the Win32 private-profile calls from INI text files held in memory as a list of parsed
// lines. A call takes g_iniLock, turns the file name into a host path, gets an IniFile through
// ReadSettings, then searches or edits its lines. Outside a batch the file is loaded anew for the
// call, and a change is saved before the call returns. Between PlatformBeginSettingsBatch and the
// matching PlatformEndSettingsBatch, calls share one copy per host path in g_batch, and the
// changed copies are written when the outermost batch ends. A line keeps its original text beside
// the parsed name and value, so comments and blank lines survive a save.
std::mutex g_iniLock;

// The files a settings batch has read or changed, by host path (under g_iniLock).
struct SettingsBatch {
    // Counts nested begins; above 0 a batch is running. It is shared by the whole process, so
    // calls from other threads join a running batch too.
    int depth = 0;
    struct Entry {
        std::string hostPath;
        IniFile file;
        bool changed = false;
    };
    std::vector<Entry> files;
    // The host path of each file name the batch was given, so that a name is looked up on
    // the disk once for the batch.
    std::vector<std::pair<std::string, std::string>> mapped;
};
SettingsBatch g_batch;

// The host path of a settings file name (under g_iniLock); a batch keeps what it found.
bool MapSettingsFileOnce(const char* name, std::string* pHostPath)
{
    // A null name skips the cache and goes to MapSettingsFile, which sets the error.
    if (g_batch.depth > 0 && name) {
        for (const auto& m : g_batch.mapped)
            if (m.first == name) {
                *pHostPath = m.second;
                return true;
            }
        // A failed lookup is not remembered, so the same name is tried again on its next use.
        if (!MapSettingsFile(name, pHostPath)) return false;
        g_batch.mapped.emplace_back(name, *pHostPath);
        return true;
    }
    return MapSettingsFile(name, pHostPath);
}

// Finds the batch's copy by exact host path, or gives null when the batch has not read that file
// yet. Two spellings of a name share one copy if they map to the same host path.
SettingsBatch::Entry* BatchEntry(const std::string& hostPath)
{
    for (auto& e : g_batch.files)
        if (e.hostPath == hostPath) return &e;
    return nullptr;
}

// The settings file as the program sees it now: the batch's copy while a batch runs.
// Null when it cannot be read.
const IniFile* ReadSettings(const std::string& hostPath, IniFile* pLocal)
{
    if (g_batch.depth > 0) {
        if (SettingsBatch::Entry* e = BatchEntry(hostPath)) return &e->file;
        // Built outside the list and added after a successful load, so a file that cannot be read
        // leaves no entry behind.
        SettingsBatch::Entry entry;
        entry.hostPath = hostPath;
        if (!entry.file.Load(hostPath)) return nullptr;
        g_batch.files.push_back(std::move(entry));
        // The pointer goes into the vector and may dangle once another file is added, so callers
        // must finish with it before they release g_iniLock.
        return &g_batch.files.back().file;
    }
    return pLocal->Load(hostPath) ? pLocal : nullptr;
}

// Larger settings files are refused rather than read whole.
constexpr size_t kMaxSettingsFile = 16u << 20;

// Null counts as having no line break, which lets the write call pass its optional key and value
// unchecked.
bool HasLineBreak(const char* s) { return s && (std::strchr(s, '\n') || std::strchr(s, '\r')); }

// Copies text into the caller's buffer with the old truncation rule: at most
// size - 1 characters and a terminator; returns the count copied.
DWORD CopyTruncated(const std::string& text, LPSTR buffer, DWORD size)
{
    // Needs size of at least 1, or size - 1 would wrap around. With "hello" and size 4, n is 3 and
    // the buffer holds "hel"; the whole word needs size 6.
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return DWORD(n);
}

// A list of names, each ended by a terminator, the whole ended by one more. When it
// does not fit, it is cut and the result is size - 2.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size)
{
    // Two terminators do not fit here, and size - 2 below would wrap around for 0 or 1.
    if (size < 2) {
        if (size == 1) buffer[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const auto& name : names) {
        if (name.empty()) continue; // it would end the list early
        // The last byte is kept free for the closing terminator. With "ab" and "cd" in 6 bytes,
        // "ab" takes 3; "cd" would reach 6, above 5, so one letter is copied, giving "ab", "c" and
        // the two terminators, and the result is 4. With 7 bytes both names fit and the result is
        // 6.
        if (pos + name.size() + 1 > size - 1) {
            // Cut: as much of this name as fits before the two terminators. The names
            // before may already reach the last byte, leaving no room at all.
            size_t room = pos < size - 2 ? size - 2 - pos : 0;
            std::memcpy(buffer + pos, name.data(), room);
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + pos, name.c_str(), name.size() + 1);
        pos += name.size() + 1;
    }
    buffer[pos] = '\0';
    return DWORD(pos);
}

} // namespace

namespace kv {

// Sorts one line into a section header, a key or neither. The text is stored unchanged first,
// because Save writes that text and not the parsed fields. A line that is neither, such as a
// comment or one without '=', keeps its default kind and is passed over by searches.
IniFile::Line IniFile::Parse(const std::string& text)
{
    Line line;
    line.text = text;
    std::string t = Trim(text);
    if (t.empty() || t[0] == ';') return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        line.kind = Line::Section;
        if (close == std::string::npos) {
            // Its lines belong to no section: neither to this one nor the one before.
            Trace("settings: a section header without ']' is ignored: %s", t.c_str());
            line.broken = true;
            return line;
        }
        // Whatever follows the first ']' is ignored for the name, though it stays in the line's
        // text.
        line.name = Trim(t.substr(1, close - 1));
        return line;
    }
    // The first '=' divides the line, so "a=b=c" has the name "a" and the value "b=c". A ';' after
    // the '=' belongs to the value.
    size_t eq = t.find('=');
    if (eq == std::string::npos) return line;
    line.name = Trim(t.substr(0, eq));
    if (line.name.empty()) return line;
    line.kind = Line::Key;
    line.value = Trim(t.substr(eq + 1));
    // One matching pair of quotes is taken off after the trim, so blanks inside the quotes
    // survive. The length test keeps a lone quote character from counting as both ends of a pair.
    if (line.value.size() >= 2 && (line.value[0] == '"' || line.value[0] == '\'') && line.value.back() == line.value[0])
        line.value = line.value.substr(1, line.value.size() - 2);
    return line;
}

// Replaces the object's lines with those of the file. A file that does not exist counts as success
// with no lines and m_bExisted false, which lets a first write create it. False means that
// something is there but cannot be used, and callers must not save over it.
bool IniFile::Load(const std::string& hostPath)
{
    m_hostPath = hostPath;
    m_lines.clear();
    m_bExisted = false;
    // Opened without waiting, so that a pipe in the file's place cannot hang the reader.
    int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        return errno == EISDIR ? Fail(ERROR_ACCESS_DENIED) : FailWithErrno();
    }
    struct stat st;
    // The type is checked on the open descriptor rather than on the path, so it describes the very
    // file that is read below.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        Trace("settings: %s is not a regular file", hostPath.c_str());
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (size_t(st.st_size) > kMaxSettingsFile) {
        close(fd);
        Trace("settings: %s is too large to be a settings file", hostPath.c_str());
        return Fail(ERROR_FILE_INVALID);
    }
    std::string text;
    char chunk[8192];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A signal can interrupt the read before data arrives; that is no error, so the read is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return Fail(ERROR_READ_FAULT);
        }
        if (n == 0) break;
        // Checked again while reading, because the file may grow after its size was taken.
        if (text.size() + size_t(n) > kMaxSettingsFile) {
            close(fd);
            Trace("settings: %s is too large to be a settings file", hostPath.c_str());
            return Fail(ERROR_FILE_INVALID);
        }
        text.append(chunk, size_t(n));
    }
    close(fd);
    m_bExisted = true;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3); // a byte-order mark some editors write
    // One CRLF anywhere selects CRLF for the whole file when it is saved.
    if (text.find("\r\n") != std::string::npos) m_newline = "\r\n";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line feed. When the text does end with one, pos reaches the
        // size and no extra empty line is added.
        if (end == std::string::npos) end = text.size();
        std::string lineText = text.substr(pos, end - pos);
        if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
        m_lines.push_back(Parse(lineText));
        pos = end + 1;
    }
    return true;
}

// Rebuilds the whole file from the stored line texts and replaces it. Each line gets the line
// ending, also a last line that had none.
bool IniFile::Save() const
{
    std::string text;
    for (const auto& line : m_lines) text += line.text + m_newline;
    return ReplaceHostFile(m_hostPath, text);
}

// Returns the index of the first header with this name, ignoring case, or -1. Headers marked
// broken cannot be found, yet they still end the section before them, since the scans stop at the
// next line of kind Section.
int IniFile::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && !m_lines[i].broken && EqualNoCase(m_lines[i].name, section)) return int(i);
    return -1;
}

std::vector<std::string> IniFile::Sections() const
{
    std::vector<std::string> names;
    for (const auto& line : m_lines) {
        if (line.kind != Line::Section || line.broken) continue;
        bool seen = false;
        for (const auto& n : names) seen = seen || EqualNoCase(n, line.name);
        // A repeated section is listed once, in the spelling of its first header.
        if (!seen) names.push_back(line.name);
    }
    return names;
}

// Lists the keys of the first section with this name; lines under a later header of the same name
// are not included. A missing section gives an empty list.
std::vector<std::string> IniFile::Keys(const std::string& section) const
{
    std::vector<std::string> keys;
    int start = FindSection(section);
    if (start < 0) return keys;
    for (size_t i = size_t(start) + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i) {
        if (m_lines[i].kind != Line::Key) continue;
        bool seen = false;
        for (const auto& k : keys) seen = seen || EqualNoCase(k, m_lines[i].name);
        if (!seen) keys.push_back(m_lines[i].name);
    }
    return keys;
}

// The first matching key wins when a key is repeated. On failure pValue is left untouched, so
// callers can keep their own default.
bool IniFile::Get(const std::string& section, const std::string& key, std::string* pValue) const
{
    int start = FindSection(section);
    if (start < 0) return false;
    for (size_t i = size_t(start) + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i) {
        if (m_lines[i].kind == Line::Key && EqualNoCase(m_lines[i].name, key)) {
            *pValue = m_lines[i].value;
            return true;
        }
    }
    return false;
}

void IniFile::Set(const std::string& section, const std::string& key, const std::string& value)
{
    m_bExisted = true; // the next save creates it
    Line newLine = Parse(key + "=" + value);
    newLine.value = value;
    int start = FindSection(section);
    if (start < 0) {
        m_lines.push_back(Parse("[" + section + "]"));
        m_lines.push_back(newLine);
        return;
    }
    // Tracks the last line of the section that is not blank, so a new key lands before the blank
    // lines that separate it from the next header. With "[A]", "x=1", an empty line and "[B]",
    // lastContent is 1 and the new key goes in at index 2.
    size_t lastContent = size_t(start);
    for (size_t i = size_t(start) + 1; i < m_lines.size() && m_lines[i].kind != Line::Section; ++i) {
        if (m_lines[i].kind == Line::Key && EqualNoCase(m_lines[i].name, key)) {
            // The whole line is replaced in its old place, so the order of keys stays as it was.
            m_lines[i] = newLine;
            return;
        }
        if (!Trim(m_lines[i].text).empty()) lastContent = i;
    }
    m_lines.insert(m_lines.begin() + long(lastContent) + 1, newLine);
}

void IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    int start = FindSection(section);
    if (start < 0) return;
    for (size_t i = size_t(start) + 1; i < m_lines.size() && m_lines[i].kind != Line::Section;) {
        // After an erase the next line moves into index i, so i must not advance. Repeats of the
        // key go too; otherwise Get would find the next one and the key would seem to come back.
        if (m_lines[i].kind == Line::Key && EqualNoCase(m_lines[i].name, key)) m_lines.erase(m_lines.begin() + long(i));
        else ++i;
    }
}

void IniFile::DeleteSection(const std::string& section)
{
    // Searches again after each erase, because indexes have shifted and a later section of the
    // same name would otherwise become the one that is found.
    for (int start = FindSection(section); start >= 0; start = FindSection(section)) {
        size_t end = size_t(start) + 1;
        while (end < m_lines.size() && m_lines[end].kind != Line::Section) ++end;
        m_lines.erase(m_lines.begin() + start, m_lines.begin() + long(end));
    }
}

bool MapSettingsFile(const char* name, std::string* pHostPath)
{
    if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
    // A name with no slash and no drive prefix is bare and belongs to the user folder: "game.ini"
    // goes there, while "sub\game.ini" and "C:game.ini" are mapped as given. The length test comes
    // before name[1] is read.
    bool bare = !std::strpbrk(name, "\\/") && !(std::strlen(name) >= 2 && name[1] == ':');
    std::string gamePath = bare ? PlatformGamePathOf(PlatformUserFolder()) + "\\" + name : std::string(name);
    std::string error;
    if (!PlatformMapPath(gamePath.c_str(), pHostPath, &error)) {
        Trace("settings: %s", error.c_str());
        return false;
    }
    return true;
}

bool ReplaceHostFile(const std::string& hostPath, const std::string& contents)
{
    // The host path is absolute, so it maps onto itself (case already resolved).
    return PlatformReplaceFile(hostPath.c_str(), contents.data(), contents.size());
}

} // namespace kv

void PlatformBeginSettingsBatch()
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    ++g_batch.depth;
}

bool PlatformEndSettingsBatch()
{
    std::lock_guard<std::mutex> lock(g_iniLock);
    // An end without a begin does nothing and succeeds, and an inner end just lowers the depth.
    // When depth goes from 2 to 1 nothing is written yet.
    if (g_batch.depth == 0 || --g_batch.depth > 0) return true;
    bool ok = true;
    DWORD error = ERROR_SUCCESS;
    for (const auto& e : g_batch.files) {
        if (!e.changed) continue;
        // A failed save does not stop the loop, so the other changed files still get written.
        if (!e.file.Save()) {
            ok = false;
            // Kept at once, since the calls that follow may change the last error; it is put back
            // after the loop. With several failures the last one is reported.
            error = GetLastError();
            Trace("settings: %s could not be written", e.hostPath.c_str());
        }
    }
    g_batch.files.clear();
    g_batch.mapped.clear();
    if (!ok) SetLastError(error ? error : ERROR_WRITE_FAULT);
    return ok;
}

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName)
{
    // Also keeps CopyTruncated's need for a size of at least 1.
    if (!lpReturnedString || nSize == 0) return 0;
    lpReturnedString[0] = '\0';
    // Held until the copy is done, because ini may point into the batch's list.
    std::lock_guard<std::mutex> lock(g_iniLock);
    IniFile local;
    std::string host;
    const IniFile* ini = MapSettingsFileOnce(lpFileName, &host) ? ReadSettings(host, &local) : nullptr;
    // A null section name asks for the list of sections, and a null key name below for the keys of
    // one section. An unreadable file gives an empty list.
    if (!lpAppName) return CopyList(ini ? ini->Sections() : std::vector<std::string>(), lpReturnedString, nSize);
    if (!lpKeyName) return CopyList(ini ? ini->Keys(lpAppName) : std::vector<std::string>(), lpReturnedString, nSize);
    std::string value;
    if (ini && ini->Get(lpAppName, lpKeyName, &value)) return CopyTruncated(value, lpReturnedString, nSize);
    // Used when the file, the section or the key is missing. A key that is present with an empty
    // value returns the empty value instead. Trailing blanks of the default are dropped.
    std::string fallback = lpDefault ? lpDefault : "";
    while (!fallback.empty() && fallback.back() == ' ') fallback.pop_back();
    return CopyTruncated(fallback, lpReturnedString, nSize);
}

// The default is returned when the value cannot be found. A value that is found but does not start
// with a number gives 0, not the default.
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    if (!lpAppName || !lpKeyName) return UINT(nDefault);
    std::string value;
    {
        // The value is copied out under the lock, so the digits can be parsed after it is
        // released.
        std::lock_guard<std::mutex> lock(g_iniLock);
        IniFile local;
        std::string host;
        const IniFile* ini = MapSettingsFileOnce(lpFileName, &host) ? ReadSettings(host, &local) : nullptr;
        if (!ini || !ini->Get(lpAppName, lpKeyName, &value)) return UINT(nDefault);
    }
    // Leading decimal digits with an optional sign; anything else reads as 0.
    size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
    // Unsigned, so that too many digits wrap around instead of overflowing a signed type:
    // "4294967297" gives 1. "-12abc" gives 12 here and is returned as 0 - 12, the bit pattern of
    // -12.
    uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) number = number * 10u + uint32_t(value[i] - '0');
    return negative ? UINT(0u - number) : UINT(number);
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    // With section, key and value all null there is nothing to change, and the call succeeds.
    if (!lpAppName) return (!lpKeyName && !lpString) ? TRUE : Fail(ERROR_INVALID_PARAMETER);
    // A name or value that would break the file's lines is refused, never written.
    if (HasLineBreak(lpAppName) || std::strchr(lpAppName, ']') || HasLineBreak(lpKeyName) ||
        (lpKeyName && (std::strchr(lpKeyName, '=') || !*lpKeyName || lpKeyName[0] == '[' || lpKeyName[0] == ';')) ||
        HasLineBreak(lpString))
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> lock(g_iniLock);
    std::string host;
    if (!MapSettingsFileOnce(lpFileName, &host)) return FALSE;
    IniFile local;
    // The cast is valid because the object behind the pointer is either local or an entry of
    // g_batch, and neither is const.
    IniFile* ini = const_cast<IniFile*>(ReadSettings(host, &local));
    // Going on with an empty IniFile would replace the unreadable file's contents with just the
    // new key.
    if (!ini) {
        Trace("settings: %s cannot be read, so it is not written", host.c_str());
        return FALSE;
    }
    if ((!lpKeyName || !lpString) && !ini->Exists()) return TRUE; // deleting from nothing creates nothing
    if (!lpKeyName) ini->DeleteSection(lpAppName);
    else if (!lpString) ini->DeleteKey(lpAppName, lpKeyName);
    else ini->Set(lpAppName, lpKeyName, lpString);
    if (g_batch.depth > 0) {
        // Cannot be null: ReadSettings has just found or added the entry for this path under the
        // same lock.
        BatchEntry(host)->changed = true;
        return TRUE;
    }
    return ini->Save() ? TRUE : FALSE;
}
