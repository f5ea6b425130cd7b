// Reads little-endian values from a byte image for the layout checks; reading
// past the end is recorded instead of crashing, so a test can report it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    explicit ByteReader(const std::string& bytes) : m_bytes(bytes.begin(), bytes.end()) {}

    bool Need(size_t n)
    {
        if (m_at + n > m_bytes.size()) {
            m_overrun = true;
            return false;
        }
        return true;
    }
    uint8_t U8() { return Need(1) ? m_bytes[m_at++] : 0; }
    uint16_t U16() { uint16_t lo = U8(); return uint16_t(lo | (U8() << 8)); }
    uint32_t U32() { uint32_t lo = U16(); return lo | (uint32_t(U16()) << 16); }
    int32_t I32() { return int32_t(U32()); }
    float F32() { uint32_t b = U32(); float f; std::memcpy(&f, &b, 4); return f; }
    std::string Text(size_t n)
    {
        if (!Need(n))
            return {};
        std::string s(m_bytes.begin() + long(m_at), m_bytes.begin() + long(m_at + n));
        m_at += n;
        return s;
    }
    // A fixed field up to its first zero byte.
    std::string Field(size_t n)
    {
        std::string s = Text(n);
        return s.substr(0, s.find('\0'));
    }
    void Skip(size_t n) { if (Need(n)) m_at += n; }
    size_t At() const { return m_at; }
    void Seek(size_t at) { m_at = at; }
    size_t Size() const { return m_bytes.size(); }
    bool Overrun() const { return m_overrun; }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
    bool m_overrun = false;
};
