// A writable game folder for one run of the match runner: a fresh folder in which the
// source game folder's tree is laid out again (small files copied, large ones linked), so
// that whatever a match writes (per-match textures, settings, caches) stays in the run's
// own folder. A per-user folder of its own sits beside it.
#pragma once

#include <string>

class CRunFolder {
public:
    CRunFolder() = default;
    CRunFolder(const CRunFolder&) = delete;
    CRunFolder& operator=(const CRunFolder&) = delete;
    // Removes the folder unless it is kept.
    ~CRunFolder();

    // Lays out the source folder's tree in a new folder under $TMPDIR (or /tmp); false
    // with a message when the source is no folder or the copy fails.
    bool Create(const std::string& strSource, std::string* pError);
    const std::string& GameFolder() const { return m_strGame; }
    const std::string& UserFolder() const { return m_strUser; }
    void Keep() { m_bKeep = true; }

private:
    std::string m_strRoot;
    std::string m_strGame;
    std::string m_strUser;
    bool m_bKeep = false;
};
