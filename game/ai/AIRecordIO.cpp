// Reading and writing the computer player's saved records.
#include "AIRecordIO.h"

#include "RecordBytes.h"

#include <cstring>

// Turns a block of bytes into checked fields, and fields back into bytes. Each read first tests
// the failed flag, then leaves the work to m_in; a refusal goes through Fail, which stores the
// reason and returns false so that it can end a return expression. After the first failure later
// reads return false without touching m_in, so the text kept is that of the first error. The
// writer has no such state and appends to the caller's vector.
bool CAIRecordReader::Fail(const char* pszWhy)
{
    if (!m_bFailed) {
        m_bFailed = true;
        m_strError = pszWhy ? pszWhy : "damaged computer player record";
    }
    return false;
}

bool CAIRecordReader::ReadI32(int32_t* pOut)
{
    if (m_bFailed) return false;
    return m_in.ReadI32(pOut) || Fail("computer player record too short");
}

bool CAIRecordReader::ReadU32(uint32_t* pOut)
{
    if (m_bFailed) return false;
    return m_in.ReadU32(pOut) || Fail("computer player record too short");
}

bool CAIRecordReader::ReadU16(uint16_t* pOut)
{
    if (m_bFailed) return false;
    return m_in.ReadU16(pOut) || Fail("computer player record too short");
}

bool CAIRecordReader::ReadF32(float* pOut)
{
    if (m_bFailed) return false;
    // Tested apart from the read, so that a short block and a number that is not finite get
    // different texts.
    if (m_in.Left() < 4) return Fail("computer player record too short");
    return m_in.ReadF32(pOut) || Fail("computer player record holds a number that is not finite (NaN or infinite)");
}

bool CAIRecordReader::ReadVec3(Vec3* pOut)
{
    if (m_bFailed) return false;
    if (m_in.Left() < 12) return Fail("computer player record too short");
    // A local takes the three parts, so a bad y or z leaves *pOut unchanged.
    Vec3 v;
    if (!ReadF32(&v.x) || !ReadF32(&v.y) || !ReadF32(&v.z)) return false;
    *pOut = v;
    return true;
}

bool CAIRecordReader::ReadBytes(void* pOut, size_t cb)
{
    if (m_bFailed) return false;
    if (m_in.Left() < cb) return Fail("computer player record too short");
    // An empty read skips memcpy, which needs valid pointers even for zero bytes.
    if (cb) std::memcpy(pOut, m_in.Here(), cb);
    return m_in.Skip(cb);
}

bool CAIRecordReader::Skip(size_t cb)
{
    if (m_bFailed) return false;
    return m_in.Skip(cb) || Fail("computer player record too short");
}

bool CAIRecordReader::ReadCount(int32_t nMax, size_t cbEntry, int32_t* pOut)
{
    if (m_bFailed) return false;
    return m_in.ReadCount(nMax, cbEntry, pOut) || Fail("computer player record holds a bad count");
}

void CAIRecordWriter::WriteI32(int32_t n) { PutU32(m_out, uint32_t(n)); }
void CAIRecordWriter::WriteU32(uint32_t n) { PutU32(m_out, n); }
void CAIRecordWriter::WriteU16(uint16_t n) { PutU16(m_out, n); }
void CAIRecordWriter::WriteF32(float f) { PutF32(m_out, f); }

void CAIRecordWriter::WriteVec3(const Vec3& v)
{
    PutF32(m_out, v.x);
    PutF32(m_out, v.y);
    PutF32(m_out, v.z);
}

void CAIRecordWriter::WriteBytes(const void* p, size_t cb)
{
    const uint8_t* pb = static_cast<const uint8_t*>(p);
    m_out.insert(m_out.end(), pb, pb + cb);
}
