// Walks the fields of a fixed record in their order, either writing them into a byte
// buffer or reading them out of one, so that one list of fields serves both directions.
// Integers and floats are little-endian.
#pragma once

#include "RecordBytes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CRecordFieldWriter {
public:
    explicit CRecordFieldWriter(uint8_t* p) : m_p(p) {}
    void Int(const int32_t& n) { PutAt(uint32_t(n)); }
    void Float(const float& f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        PutAt(v);
    }
    void Bytes(const void* p, size_t n)
    {
        std::memcpy(m_p + m_n, p, n);
        m_n += n;
    }
    size_t Offset() const { return m_n; }

private:
    void PutAt(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) m_p[m_n + i] = uint8_t(v >> (8 * i));
        m_n += 4;
    }
    uint8_t* m_p;
    size_t m_n = 0;
};

class CRecordFieldReader {
public:
    explicit CRecordFieldReader(const uint8_t* p) : m_p(p) {}
    void Int(int32_t& n)
    {
        n = int32_t(GetU32(m_p + m_n));
        m_n += 4;
    }
    void Float(float& f)
    {
        f = GetF32(m_p + m_n);
        m_n += 4;
    }
    void Bytes(void* p, size_t n)
    {
        std::memcpy(p, m_p + m_n, n);
        m_n += n;
    }
    size_t Offset() const { return m_n; }

private:
    const uint8_t* m_p;
    size_t m_n = 0;
};

// True when a text field holds its terminator.
inline bool IsTerminated(const char* psz, size_t cb) { return std::memchr(psz, 0, cb) != nullptr; }
