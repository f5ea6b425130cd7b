// Small helpers shared by the data tools: a little-endian byte writer, whole-file
// reading, and writing a file so that it is either complete or not there at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace kvtool {

class ByteWriter {
public:
    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
    void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) { uint32_t bits; std::memcpy(&bits, &v, 4); U32(bits); }
    void Tag(const char* fourcc) { Bytes(fourcc, 4); }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + size);
    }
    // A text in a field of fixed width, padded with zero bytes.
    void FixedText(const std::string& text, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            U8(i < text.size() ? uint8_t(text[i]) : 0);
    }
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = uint8_t(v >> (8 * i));
    }
    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_bytes; }
    std::vector<uint8_t>& Data() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

inline bool ReadWholeFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return !in.bad();
}

// Writes beside the target first and renames into place, so a failed run never
// leaves half a file. Returns an empty string on success, else why it failed.
inline std::string WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size)
{
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path temp = path;
    temp += ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return "cannot create " + temp.string();
        out.write(static_cast<const char*>(data), std::streamsize(size));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return "cannot write " + temp.string();
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return "cannot rename into " + path.string();
    }
    return {};
}

inline std::string WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size());
}

inline std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

} // namespace kvtool
