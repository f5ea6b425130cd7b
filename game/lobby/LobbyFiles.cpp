// The lobby's files: announcements, requests, received files and their use.
#include "LobbyFiles.h"

#include "AnimatedPicture.h"
#include "LobbyMessages.h"
#include "LobbyModel.h"
#include "LobbyProtocol.h"
#include "LobbyWrappers.h"
#include "Packers.h"

#include "landscape/LandscapeScene.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "EngineConfig.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kTraceCategory = 1;
// With its terminator such a name fills the 64-byte fields of LobbyFileAnnouncement exactly; the
// same limit serves for the link.
constexpr size_t kMaxLobbyFileName = 63;

// One word of the announcement's text from *pAt (spaces and line breaks before it skipped):
// false when there is none or it is longer than nMax characters.
bool TakeWord(const char* pText, size_t cbText, size_t* pAt, size_t nMax, std::string* pWord)
{
    size_t at = *pAt;
    while (at < cbText && std::isspace(static_cast<unsigned char>(pText[at]))) ++at;
    const size_t start = at;
    while (at < cbText && pText[at] && !std::isspace(static_cast<unsigned char>(pText[at]))) ++at;
    // On failure neither *pAt nor *pWord has changed. A word that is too long is refused, not cut.
    if (at == start || at - start > nMax) return false;
    pWord->assign(pText + start, at - start);
    *pAt = at;
    return true;
}

// The advert last announced while its file was missing: when the file arrives, the banner
// takes the link and display time announced with it (else the first advert of a fresh lobby
// folder would show without its link, and no deadline would ever ask for the next one).
LobbyFileAnnouncement g_PendingAdvert{};

// The banner's deadline for an announced display time: none for 0 or less.
uint32_t AdvertDeadline(int32_t nDisplayTime)
{
    return nDisplayTime > 0 ? GetLobbyTime(nDisplayTime, 0, 0, 0) : kNoAdvertDeadline;
}

// Reads a whole word as a decimal number with an optional sign: "+30" gives 30 and "-5" gives -5,
// while "-", "3s" and "2147483648" are refused.
bool TakeNumber(const std::string& word, int32_t* pn)
{
    size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (i == word.size()) return false;
    long long n = 0;
    for (; i < word.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
        n = n * 10 + (word[i] - '0');
        // Testing after each digit keeps n small enough that the next multiplication cannot
        // overflow. The limit is on the magnitude, so -2147483648 is refused as well.
        if (n > INT_MAX) return false;
    }
    *pn = int32_t(word[0] == '-' ? -n : n);
    return true;
}

} // namespace

bool ParseLobbyFileAnnouncement(const uint8_t* pMsg, size_t cbMsg, LobbyFileAnnouncement* pOut)
{
    if (!pMsg || !pOut || cbMsg < 8 || ReadLobbyWord(pMsg) != LOBBY_FILE_ANNOUNCE) return false;
    const char* pText = reinterpret_cast<const char*>(pMsg + 8);
    // The text ends at its terminator or at the end of the message, whichever comes first, so an
    // unterminated message is not read past its end.
    const size_t cbText = strnlen(pText, cbMsg - 8);
    size_t at = 0;
    std::string link, seconds, name;
    int32_t nSeconds = 0;
    // The order link, seconds, name is fixed, each call going on where the last one stopped.
    // Eleven characters hold a sign and ten digits; anything after the name is ignored.
    if (!TakeWord(pText, cbText, &at, kMaxLobbyFileName, &link) || !TakeWord(pText, cbText, &at, 11, &seconds) ||
        !TakeNumber(seconds, &nSeconds) || !TakeWord(pText, cbText, &at, kMaxLobbyFileName, &name))
        return false;
    // Filled apart from *pOut, which therefore changes only when the whole announcement was
    // understood.
    LobbyFileAnnouncement parsed{};
    std::memcpy(parsed.szLink, link.c_str(), link.size() + 1);
    std::memcpy(parsed.szName, name.c_str(), name.size() + 1);
    parsed.nDisplayTime = nSeconds;
    parsed.nKind = int32_t(ReadLobbyWord(pMsg + 4));
    *pOut = parsed;
    return true;
}

// The message holds the type at byte 0, the kind at 4, the name from 8, the length word at 72 and
// the packed bytes from 76. Each output pointer may be null, and none is written on failure.
bool ParseLobbyFileData(const uint8_t* pMsg, size_t cbMsg, int32_t* pnKind, std::string* pName,
                        const uint8_t** ppPacked, uint32_t* pdwPackedSize)
{
    if (!pMsg || cbMsg < kLobbyFileDataHeader || ReadLobbyWord(pMsg) != LOBBY_FILE_DATA) return false;
    const char* pName8 = reinterpret_cast<const char*>(pMsg + 8);
    const size_t n = strnlen(pName8, kLobbyNameField);
    // No terminator within the field means the name cannot be trusted to end, so the message is
    // refused.
    if (n == kLobbyNameField) return false;
    const uint32_t dwLength = ReadLobbyWord(pMsg + 72);
    // Only the bits under the mask count bytes; the whole word goes on to the caller, because
    // UnpackBlock takes it unmasked. The header test above keeps the subtraction from wrapping.
    if ((dwLength & kPackedCountMask) > cbMsg - kLobbyFileDataHeader) return false;
    if (pnKind) *pnKind = int32_t(ReadLobbyWord(pMsg + 4));
    if (pName) pName->assign(pName8, n);
    // Points into the message itself, so it is valid only as long as the message is.
    if (ppPacked) *ppPacked = pMsg + kLobbyFileDataHeader;
    if (pdwPackedSize) *pdwPackedSize = dwLength;
    return true;
}

// Refuses ".." anywhere, so "a..b" fails too. Bytes from 128 up pass, as the tests cover only
// control characters and separators.
bool IsPlainLobbyFileName(const char* pszName)
{
    if (!pszName) return false;
    // Looking one character past the limit tells a name of 63 characters from a longer one without
    // reading further.
    const size_t n = strnlen(pszName, kMaxLobbyFileName + 1);
    if (n == 0 || n > kMaxLobbyFileName || std::strstr(pszName, "..")) return false;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(pszName[i]);
        if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
    }
    return true;
}

// Returns a static buffer that each call writes again; copy the text if it must outlast the next
// call.
const char* GetLobbyFolder()
{
    static char s_szFolder[MAX_PATH];
    char szData[MAX_PATH];
    GetDataFolder(szData);
    // The data folder is the program's folder and "data\": the two last separators go.
    size_t n = std::strlen(szData);
    int nSeparators = 0;
    while (n > 0 && nSeparators < 2)
        if (szData[--n] == '\\' || szData[n] == '/') ++nSeparators;
    // For "C:\Game\data\" the loop stops with n = 7, the place of the second separator from the
    // end, which gives "C:\Game\lobby". With fewer than two separators the folder is relative to
    // the current one.
    if (nSeparators == 2)
        std::snprintf(s_szFolder, sizeof s_szFolder, "%.*s\\lobby", int(n), szData);
    else
        std::snprintf(s_szFolder, sizeof s_szFolder, "lobby");
    if (GetFileAttributesA(s_szFolder) != FILE_ATTRIBUTE_DIRECTORY) CreateDirectoryA(s_szFolder, nullptr);
    return s_szFolder;
}

const char* GetArenaTextureFolder() { return GetLobbyFolder(); }

// Does not check the name: callers in this code test it with IsPlainLobbyFileName first. A null
// name gives the folder with a closing separator.
std::string GetLobbyFilePath(const char* pszName) { return std::string(GetLobbyFolder()) + "\\" + (pszName ? pszName : ""); }

// A folder of that name counts as missing, and so does a name that is not plain.
bool LobbyFileExists(const char* pszName)
{
    if (!IsPlainLobbyFileName(pszName)) return false;
    const DWORD dw = GetFileAttributesA(GetLobbyFilePath(pszName).c_str());
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

void SendLobbyFileRequest(int32_t nKind, const char* pszName)
{
    if (!pszName) return;
    const size_t n = strnlen(pszName, kMaxLobbyFileName + 1);
    if (n > kMaxLobbyFileName) return;
    // The fixed part is 12 bytes, and the zero fill supplies the name's terminator in the extra
    // byte.
    std::vector<uint8_t> m(12 + n + 1, 0);
    WriteLobbyWord(m.data(), LOBBY_FILE_REQUEST);
    WriteLobbyWord(m.data() + 4, g_LobbyModel.m_dpidOwn);
    WriteLobbyWord(m.data() + 8, uint32_t(nKind));
    std::memcpy(m.data() + 12, pszName, n);
    SendToLobby(m.data(), m.size(), false);
}

// The checks run from name to size and the disk is touched only by the last step, so every earlier
// return leaves an old copy as it was.
bool WriteLobbyFile(const char* pszName, const uint8_t* pPacked, uint32_t dwPackedSize)
{
    if (!IsPlainLobbyFileName(pszName)) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file \"%.63s\" refused: no plain file name", pszName ? pszName : "");
        return false;
    }
    if (!pPacked || (dwPackedSize & kPackedCountMask) == 0) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file %s arrived without bytes", pszName);
        return false;
    }
    std::vector<uint8_t> bytes;
    if (UnpackBlock(pPacked, &bytes, dwPackedSize) == 0 || bytes.empty()) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file %s does not unpack: the old file stays", pszName);
        return false;
    }
    // The limit applies to the unpacked size; exactly 4,194,304 bytes still pass.
    if (bytes.size() > kMaxLobbyFileBytes) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file %s unpacks to %zu bytes, more than %u: refused", pszName,
                          bytes.size(), unsigned(kMaxLobbyFileBytes));
        return false;
    }
    const std::string path = GetLobbyFilePath(pszName);
    if (!PlatformReplaceFile(path.c_str(), bytes.data(), bytes.size())) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file %s cannot be written", path.c_str());
        return false;
    }
    return true;
}

void SetLobbyArenaTexture(const char* pszName)
{
    // Stricter than the 63 characters a lobby file may have: "rock001.pcx" (11) is taken, while
    // "desert01.pcx" (12) can be stored but not set as the texture.
    const size_t n = pszName ? strnlen(pszName, kMaxLobbyArenaName + 1) : 0;
    if (n == 0 || n > kMaxLobbyArenaName) {
        g_BugTrace.Printf(kTraceCategory, "Arena texture \"%.63s\" refused: a name of 1 to %u characters",
                          pszName ? pszName : "", unsigned(kMaxLobbyArenaName));
        return;
    }
    g_BugTrace.Printf(kTraceCategory, "Set arena texture to %s", pszName);
    SetArenaTexture(pszName);
}

// A texture is set in any mode, an advert needs lobby mode and a banner, and another kind does
// nothing.
void UseLobbyFile(int32_t nKind, const char* pszName, const char* pszPath, CAdvertBanner* pBanner)
{
    if (nKind == kLobbyFileArenaTexture) {
        SetLobbyArenaTexture(pszName);
    } else if (nKind == kLobbyFileAdvert && g_bLobbyMode && pBanner) {
        // The name must match, since another advert may have been announced after the one arriving
        // now. The entry is cleared after use, so it serves one arrival; without a match the
        // banner keeps its link and deadline.
        if (g_PendingAdvert.szName[0] && pszName && std::strcmp(g_PendingAdvert.szName, pszName) == 0) {
            pBanner->SetLink(g_PendingAdvert.szLink);
            pBanner->SetDeadline(AdvertDeadline(g_PendingAdvert.nDisplayTime));
            g_PendingAdvert = LobbyFileAnnouncement{};
        }
        pBanner->Load(pszPath);
    }
}

// A missing file ends here with a request; its use then follows from OnLobbyFileData when the
// bytes arrive.
void OnLobbyFileAnnounced(const LobbyFileAnnouncement& announcement, CAdvertBanner* pBanner)
{
    if (!IsPlainLobbyFileName(announcement.szName)) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file announcement of \"%.63s\" ignored: no plain file name",
                          announcement.szName);
        return;
    }
    const std::string path = GetLobbyFilePath(announcement.szName);
    if (!LobbyFileExists(announcement.szName)) {
        // Remembered before the request goes out. There is one place only, so a later missing
        // advert replaces an earlier one.
        if (announcement.nKind == kLobbyFileAdvert) g_PendingAdvert = announcement;
        SendLobbyFileRequest(announcement.nKind, announcement.szName);
        return;
    }
    // The file is already there, so link and display time come straight from this announcement and
    // g_PendingAdvert is not consulted.
    if (announcement.nKind == kLobbyFileAdvert && g_bLobbyMode && pBanner) {
        pBanner->SetLink(announcement.szLink);
        pBanner->SetDeadline(AdvertDeadline(announcement.nDisplayTime));
        pBanner->Load(path.c_str());
    } else {
        UseLobbyFile(announcement.nKind, announcement.szName, path.c_str(), pBanner);
    }
}

void OnLobbyFileData(int32_t nKind, const char* pszName, const uint8_t* pPacked, uint32_t dwPackedSize,
                     CAdvertBanner* pBanner)
{
    // Kind and name are tested before anything is written, so a file of an unknown kind never
    // reaches the disk.
    if ((nKind != kLobbyFileAdvert && nKind != kLobbyFileArenaTexture) || !IsPlainLobbyFileName(pszName)) {
        g_BugTrace.Printf(kTraceCategory, "Lobby file \"%.63s\" of kind %d ignored", pszName ? pszName : "",
                          int(nKind));
        return;
    }
    WriteLobbyFile(pszName, pPacked, dwPackedSize);
    // An old copy is used when the new one could not be written.
    UseLobbyFile(nKind, pszName, GetLobbyFilePath(pszName).c_str(), pBanner);
}

// True means that the message was parsed and passed on, not that a file was written or shown.
bool HandleLobbyFileMessage(const uint8_t* pMsg, size_t cbMsg, CAdvertBanner* pBanner)
{
    if (!pMsg || cbMsg < 4) return false;
    const uint32_t dwType = ReadLobbyWord(pMsg);
    if (dwType == LOBBY_FILE_ANNOUNCE) {
        LobbyFileAnnouncement announcement;
        if (!ParseLobbyFileAnnouncement(pMsg, cbMsg, &announcement)) {
            g_BugTrace.Printf(kTraceCategory, "Lobby file announcement not understood");
            return false;
        }
        OnLobbyFileAnnounced(announcement, pBanner);
        return true;
    }
    if (dwType == LOBBY_FILE_DATA) {
        int32_t nKind = 0;
        std::string name;
        const uint8_t* pPacked = nullptr;
        uint32_t dwPacked = 0;
        if (!ParseLobbyFileData(pMsg, cbMsg, &nKind, &name, &pPacked, &dwPacked)) {
            g_BugTrace.Printf(kTraceCategory, "Lobby file data not understood");
            return false;
        }
        OnLobbyFileData(nKind, name.c_str(), pPacked, dwPacked, pBanner);
        return true;
    }
    return false;
}
