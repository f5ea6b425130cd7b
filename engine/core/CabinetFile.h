// Expanding a cabinet archive that carries one file, for the readers of files that may
// arrive packed (the lobby's packed bitmaps).
#pragma once

#include <cstdint>
#include <string>

// Largest file a cabinet may expand to here.
constexpr uint64_t kMaxCabinetFileBytes = 256u * 1024u * 1024u;

// Expands the one file of the cabinet at pszArchive. *pPath in: a folder (an existing
// folder, or a path ending in "\" or "/"), or a file path whose folder is meant; out: the
// full path of the expanded file, which lies in that folder under the name stored in the
// cabinet. False, *pPath unchanged and no file left, when the archive cannot be opened,
// holds other than exactly one file, stores a name that is not a plain file name, or is
// damaged.
bool ExtractCabinetFile(const char* pszArchive, std::string* pPath);

// A folder of the call's own in the temporary folder (owner-only, a new name each time), for
// the cabinet files a call makes; it goes, with everything in it, when the object goes.
class CPrivateTempFolder {
public:
    CPrivateTempFolder();
    ~CPrivateTempFolder();
    CPrivateTempFolder(const CPrivateTempFolder&) = delete;
    CPrivateTempFolder& operator=(const CPrivateTempFolder&) = delete;

    // False when no folder could be made.
    bool IsMade() const { return !m_strHost.empty(); }
    // The folder as the game writes paths (with a closing "\"), and a file in it.
    std::string GamePath() const;
    std::string File(const char* pszName) const;

private:
    std::string m_strHost;
};
