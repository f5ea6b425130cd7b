// The files the lobby server hands out: advert pictures for the banner (kind 0) and the arena
// texture (kind 1). The server announces a file (3009); a missing one is asked for (3010) and
// arrives packed (3011); files are kept in the folder "lobby" beside the program.
//
// Names come from the server: only plain file names (no folder, drive or "..", 1 to 63
// characters) are taken, a received file is unpacked within a size limit and replaces the old
// one whole, and the arena texture's name holds at most 11 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CAdvertBanner;

// Kinds of lobby file.
constexpr int32_t kLobbyFileAdvert = 0;
constexpr int32_t kLobbyFileArenaTexture = 1;
// The longest arena texture name (the level set-up's 12-byte field).
constexpr size_t kMaxLobbyArenaName = 11;
// The most bytes a received file unpacks to.
constexpr uint32_t kMaxLobbyFileBytes = 4u << 20;
// Where the file bytes of a 3011 start.
constexpr size_t kLobbyFileDataHeader = 76;

// A parsed 3009.
struct LobbyFileAnnouncement {
    char szLink[64];
    int32_t nDisplayTime; // seconds
    char szName[64];
    int32_t nKind;
};

// Reads a whole 3009 (type word included) of cbMsg bytes: kind, then "link\nseconds\nname"
// ending with the message or its terminator. False for another type, a link or name that is
// missing or longer than 63 characters, or seconds that are no number.
bool ParseLobbyFileAnnouncement(const uint8_t* pMsg, size_t cbMsg, LobbyFileAnnouncement* pOut);
// Reads a whole 3011: its kind, name, packed bytes and their length word (the bytes are all in
// the message). False for another type, a name not terminated in its field, or bytes missing.
bool ParseLobbyFileData(const uint8_t* pMsg, size_t cbMsg, int32_t* pnKind, std::string* pName,
                        const uint8_t** ppPacked, uint32_t* pdwPackedSize);

// A name the lobby folder takes: 1 to 63 printable characters without "/", "\", ":" or "..".
bool IsPlainLobbyFileName(const char* pszName);

// The folder "lobby" in the program's folder (no closing separator), made when missing.
const char* GetLobbyFolder();
// The same folder, as the level set-up asks for the arena texture.
const char* GetArenaTextureFolder();
// A file of the lobby folder.
std::string GetLobbyFilePath(const char* pszName);
bool LobbyFileExists(const char* pszName);

// Asks the lobby server (player 1) for a file: own DPID, kind, name; not guaranteed.
void SendLobbyFileRequest(int32_t nKind, const char* pszName);
// Unpacks a received file and writes it into the lobby folder, replacing any old one whole;
// false (traced, the old file kept) for a name that is not plain, bytes that do not unpack, or
// more than kMaxLobbyFileBytes.
bool WriteLobbyFile(const char* pszName, const uint8_t* pPacked, uint32_t dwPackedSize);
// Makes the name the arena texture of the next level set-up; a name over 11 characters is
// refused with a trace.
void SetLobbyArenaTexture(const char* pszName);

// What the main lobby window does with a file message, the banner given in lobby mode (null
// otherwise): an announcement asks for a missing file, or sets the banner's link, deadline and
// picture (kind 0), or uses the file; received data is written and used. An advert that had to
// be asked for gets the link and display time of its announcement when it arrives.
void OnLobbyFileAnnounced(const LobbyFileAnnouncement& announcement, CAdvertBanner* pBanner);
void OnLobbyFileData(int32_t nKind, const char* pszName, const uint8_t* pPacked, uint32_t dwPackedSize,
                     CAdvertBanner* pBanner);
void UseLobbyFile(int32_t nKind, const char* pszName, const char* pszPath, CAdvertBanner* pBanner);
// A 3009 or 3011 of cbMsg bytes handled as above; false for any other message or one that
// does not parse (traced).
bool HandleLobbyFileMessage(const uint8_t* pMsg, size_t cbMsg, CAdvertBanner* pBanner);
