// Reading and writing the computer player's saved records. The reader is bounds-checked: a read
// that would pass the end of the block fails, reads nothing and marks the reader failed for
// good (the first error's text is kept), so a loader may read a whole record and test once.
// The writer appends little-endian fields to a byte vector.
#pragma once

#include "3dmath.h"
#include "objects/ObjectRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CAIRecordReader {
public:
    // nVersion: the saved game's version; records of versions before kWholeStateRecordVersion
    // leave out what those versions did not save.
    CAIRecordReader(const uint8_t* pData, size_t cbData, int nVersion = kWholeStateRecordVersion)
        : m_in(pData, cbData), m_nVersion(nVersion)
    {
    }

    int Version() const { return m_nVersion; }
    bool HoldsWholeState() const { return m_nVersion >= kWholeStateRecordVersion; }

    size_t Position() const { return m_in.Offset(); }
    size_t Size() const { return m_in.Offset() + m_in.Left(); }
    size_t Left() const { return m_in.Left(); }
    bool Failed() const { return m_bFailed; }
    const std::string& Error() const { return m_strError; }

    // Each read fails (and leaves *pOut as it was) once the reader has failed or when the
    // block has fewer bytes left than it needs.
    bool ReadI32(int32_t* pOut);
    bool ReadU32(uint32_t* pOut);
    bool ReadU16(uint16_t* pOut);
    bool ReadF32(float* pOut);
    bool ReadVec3(Vec3* pOut);
    bool ReadBytes(void* pOut, size_t cb);
    bool Skip(size_t cb);
    // A count of entries of cbEntry bytes each: fails when negative, above nMax or when the
    // entries cannot fit in what is left.
    bool ReadCount(int32_t nMax, size_t cbEntry, int32_t* pOut);
    // Marks the reader failed with a reason (the first reason is kept).
    bool Fail(const char* pszWhy);

private:
    CRecordReader m_in;
    int m_nVersion;
    bool m_bFailed = false;
    std::string m_strError;
};

class CAIRecordWriter {
public:
    explicit CAIRecordWriter(std::vector<uint8_t>& out) : m_out(out) {}

    void WriteI32(int32_t n);
    void WriteU32(uint32_t n);
    void WriteU16(uint16_t n);
    void WriteF32(float f);
    void WriteVec3(const Vec3& v);
    void WriteBytes(const void* p, size_t cb);
    size_t Size() const { return m_out.size(); }

private:
    std::vector<uint8_t>& m_out;
};
