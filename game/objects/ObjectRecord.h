// Reading the saved records of game objects: a cursor over the bytes of a record that
// checks every read against what is left, so that a short or damaged record is found
// before anything of an object changes.
#pragma once

#include <cstddef>
#include <cstdint>

// The saved-game version from which on the records hold the whole state of what they save:
// everything the checksums, the slices and the computer players read. Older records leave
// parts out, which a loaded match then takes as constructed.
constexpr int kWholeStateRecordVersion = 5;

class CRecordReader {
public:
    CRecordReader(const uint8_t* pData, size_t nSize) : m_pData(pData), m_nSize(pData ? nSize : 0) {}

    size_t Offset() const { return m_nOffset; }
    size_t Left() const { return m_nSize - m_nOffset; }
    const uint8_t* Here() const { return m_pData + m_nOffset; }

    // Each read returns false, and moves nothing, when fewer bytes are left than it needs;
    // ReadF32 also for a number that is not finite (NaN or infinite: see GetFiniteF32).
    bool Skip(size_t n);
    bool ReadU32(uint32_t* pOut);
    bool ReadI32(int32_t* pOut);
    bool ReadU16(uint16_t* pOut);
    bool ReadF32(float* pOut);
    // A count of entries of nEntryBytes each: false when it is negative, above nMax or its
    // entries do not fit in what is left.
    bool ReadCount(int32_t nMax, size_t nEntryBytes, int32_t* pOut);

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nOffset = 0;
};

// The length of the scene-node record at the reader's position (40, or 40 plus the
// controller's record), or 0 when the record does not fit or its controller part is
// damaged.
size_t MeasureNodeRecord(const CRecordReader& in);
