// A folder of the fuzz target's own for readers that read files: made once in memory
// (/dev/shm, where writing through to the disk costs nothing) or else under the temporary
// folder, removed with its files when the target ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzscratch {

class Folder {
public:
    explicit Folder(const char* pszName)
    {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string pattern = (base / (std::string(pszName) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::perror("fuzz target: cannot make a scratch folder");
            std::abort();
        }
        m_path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Writes the bytes as the whole file; aborts when it cannot, as the run would mean nothing.
inline void WriteFile(const std::string& path, const void* pData, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (size && std::fwrite(pData, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
}

} // namespace fuzzscratch
