// Key-frame tracks.
#include "Spline.h"
#include "RecordBytes.h"

#include "3derr.h"

#include <algorithm>
#include <cstring>

// The flags are kept, so a track that is cleared and filled again still knows which of its keys
// are absolute and which relative.
void CSpline::Clear()
{
    m_Keys.clear();
    m_dwStartTime = 0;
    m_dwLastTime = 0;
}

void CSpline::AddKey(uint32_t dwTime, const Vec3* pPos, const CEuler* pRot, int32_t nValue)
{
    // A track needs a key at time 0 to move away from, so a later first key gets a default one put
    // before it, with value -1. The inner call has time 0 and does not recurse further. Keys are
    // appended unsorted: callers add them in rising time.
    if (m_Keys.empty() && dwTime != 0)
        AddKey(0, nullptr, nullptr, -1);
    CSplineKey key;
    key.m_dwTime = dwTime;
    key.m_nValue = nValue;
    if (pPos)
        key.m_vPosition = *pPos;
    if (pRot)
        key.m_Rotation = *pRot;
    m_Keys.push_back(key);
}

void CSpline::AddRotationKey(uint32_t dwTime, float rx, float ry, float rz, int32_t nOrder)
{
    CEuler rot;
    rot.x = rx;
    rot.y = ry;
    rot.z = rz;
    rot.m_nOrder = nOrder;
    AddKey(dwTime, nullptr, &rot, -1);
}

void CSpline::SetKeyAt(uint32_t dwTime, const Vec3* pPos, const CEuler* pRot)
{
    // GetCurrentItem moves on to a key only after its time has passed, hence the 1 added: with
    // keys at 0 and 1200, asking for 1200 looks up 1201 and finds the second key. A time between
    // two keys changes the earlier one.
    CSplineKey* pKey = GetCurrentItem(m_dwStartTime + dwTime + 1);
    if (!pKey)
        return;
    if (pPos)
        pKey->m_vPosition = *pPos;
    if (pRot)
        pKey->m_Rotation = *pRot;
}

void CSpline::GetEndPosition(Vec3* pOut) const
{
    if (!m_Keys.empty() && pOut)
        *pOut = m_Keys.back().m_vPosition;
}

void CSpline::GetEndRotation(CEuler* pOut) const
{
    if (!m_Keys.empty() && pOut)
        *pOut = m_Keys.back().m_Rotation;
}

// Finds the last key whose time lies strictly before dwNow, or the first key if there is none.
// With keys at 0, 100 and 200, times 0 to 100 give the first key and 101 to 200 the second, so a
// segment includes its end.
CSplineKey* CSpline::GetCurrentItem(uint32_t dwNow)
{
    if (m_Keys.empty())
        return nullptr;
    const uint32_t t = dwNow - m_dwStartTime;
    auto it = m_Keys.begin();
    for (;;) {
        auto next = std::next(it);
        if (next == m_Keys.end() || next->m_dwTime >= t)
            return &*it;
        it = next;
    }
}

namespace {

float Fraction(uint32_t dwPart, uint32_t dwLength)
{
    // Keys with equal times make an empty segment: it is passed at once.
    if (dwLength == 0)
        return 1.0f;
    const float f = float(dwPart) / float(dwLength);
    return f > 1.0f ? 1.0f : f;
}

} // namespace

int CSpline::Evaluate(uint32_t dwNow, Vec3* pPos, CEuler* pRot, int32_t* pValue)
{
    if (dwNow < m_dwLastTime)
        return SPLINE_NOTHING;
    CSplineKey* pCur = GetCurrentItem(dwNow);
    CSplineKey* pPrev = GetCurrentItem(m_dwLastTime);
    if (!pCur || !pPrev)
        return SPLINE_NOTHING;
    if (pValue)
        *pValue = pCur->m_nValue;

    // Catch-up: hand out what is left of every segment passed since the last time.
    if (pCur != pPrev) {
        // (A key at time 0 after the first one, from equal key times, has no millisecond
        // before it.)
        uint32_t dwCatch = pCur->m_dwTime ? m_dwStartTime + pCur->m_dwTime - 1 : m_dwLastTime;
        // If the last time fell exactly on the key, say 100, the millisecond before it is 99 and
        // the test at the top would refuse it.
        if (dwCatch < m_dwLastTime)
            dwCatch = m_dwLastTime;
        // This recurses segment by segment. Keys at 0, 100 and 200, last time 50, now 150: the
        // call for 99 hands out 49/100 of a relative second key, and the code below then 51/100 of
        // the third.
        EvaluateAndPrune(dwCatch, pPos, pRot);
        // Pruning may have freed keys; find the current one again.
        pCur = GetCurrentItem(dwNow);
        if (!pCur)
            return SPLINE_NOTHING;
    }

    int nResult;
    auto itCur = m_Keys.begin();
    while (&*itCur != pCur)
        ++itCur;
    auto itNext = std::next(itCur);
    if (itNext == m_Keys.end()) {
        // A relative track adds nothing here, as the catch-up has handed out its remaining shares;
        // an absolute one rests on the last key.
        nResult = SPLINE_FINISHED;
        if (!(m_dwFlags & (SPLINE_POS_RELATIVE | SPLINE_ROT_RELATIVE))) {
            if (pPos)
                *pPos = pCur->m_vPosition;
            if (pRot)
                *pRot = pCur->m_Rotation;
        }
    } else {
        nResult = SPLINE_RUNNING;
        const CSplineKey& next = *itNext;
        const uint32_t L = next.m_dwTime - pCur->m_dwTime;
        // a is the share since the last call, for relative keys, and b the share since the segment
        // began, for absolute ones: from key 0 to key 200, last 50, now 100, a is 0.25 and b 0.5.
        const float a = Fraction(dwNow - m_dwLastTime, L);
        const float b = Fraction(dwNow - (m_dwStartTime + pCur->m_dwTime), L);
        if (pPos) {
            if (m_dwFlags & SPLINE_POS_ABSOLUTE)
                *pPos = pCur->m_vPosition + (next.m_vPosition - pCur->m_vPosition) * b;
            else if (m_dwFlags & SPLINE_POS_RELATIVE)
                *pPos = *pPos + next.m_vPosition * a;
        }
        if (pRot) {
            pRot->m_nOrder = pCur->m_Rotation.m_nOrder;
            if (m_dwFlags & SPLINE_ROT_ABSOLUTE) {
                pRot->x = pCur->m_Rotation.x + (next.m_Rotation.x - pCur->m_Rotation.x) * b;
                pRot->y = pCur->m_Rotation.y + (next.m_Rotation.y - pCur->m_Rotation.y) * b;
                pRot->z = pCur->m_Rotation.z + (next.m_Rotation.z - pCur->m_Rotation.z) * b;
            } else if (m_dwFlags & SPLINE_ROT_RELATIVE) {
                pRot->x += next.m_Rotation.x * a;
                pRot->y += next.m_Rotation.y * a;
                pRot->z += next.m_Rotation.z * a;
            }
        }
    }
    m_dwLastTime = dwNow;
    return nResult;
}

int CSpline::EvaluateAndPrune(uint32_t dwNow, Vec3* pPos, CEuler* pRot)
{
    const int nResult = Evaluate(dwNow, pPos, pRot, nullptr);
    CSplineKey* pCur = GetCurrentItem(dwNow);
    // Keys between the first and the current one are erased; the first stays, as do the current
    // key and those after it. Keys at 0, 100, 200 and 300 with the third current lose only the one
    // at 100.
    if (pCur && pCur != &m_Keys.front()) {
        auto it = std::next(m_Keys.begin());
        while (&*it != pCur && std::next(it) != m_Keys.end())
            it = m_Keys.erase(it);
    }
    return nResult;
}

int CSpline::Step(uint32_t dwNow, Vec3* pPos, CEuler* pRot)
{
    if (m_Keys.empty())
        return SPLINE_EMPTY;
    if (dwNow == m_dwLastTime)
        return SPLINE_UNCHANGED;
    // Relative shares are added to what the outputs hold, so they start from zero and the caller
    // receives just the movement since the last step. On the two early returns the outputs are
    // untouched.
    if (pPos)
        *pPos = Vec3(0, 0, 0);
    if (pRot) {
        pRot->x = 0;
        pRot->y = 0;
        pRot->z = 0;
    }
    return EvaluateAndPrune(dwNow, pPos, pRot);
}

namespace {

constexpr uint32_t END_MARKER = 0xFFFFFFFF;
constexpr uint32_t KEY_BYTES = 36;

} // namespace

void CSpline::Save(std::vector<uint8_t>& out) const
{
    PutU32(out, m_dwFlags);
    PutU32(out, m_dwStartTime);
    PutU32(out, m_dwLastTime);
    for (const CSplineKey& k : m_Keys) {
        PutU32(out, k.m_dwTime);
        PutU32(out, uint32_t(k.m_nValue));
        PutF32(out, k.m_vPosition.x);
        PutF32(out, k.m_vPosition.y);
        PutF32(out, k.m_vPosition.z);
        PutF32(out, k.m_Rotation.x);
        PutF32(out, k.m_Rotation.y);
        PutF32(out, k.m_Rotation.z);
        PutU32(out, uint32_t(k.m_Rotation.m_nOrder));
    }
    PutU32(out, END_MARKER);
}

bool CSpline::Save(std::FILE* pFile) const
{
    std::vector<uint8_t> bytes;
    Save(bytes);
    return pFile && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
}

bool CSpline::Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwNow, uint32_t* pUsed)
{
    Clear();
    if (pUsed)
        *pUsed = 0;
    // Twelve bytes of header and four of end marker make the shortest record, one without keys.
    if (!pData || dwLength < 16)
        return false;
    const uint32_t dwFlags = GetU32(pData);
    const uint32_t dwStart = GetU32(pData + 4);
    const uint32_t dwLast = GetU32(pData + 8);
    uint32_t dwPos = 12;
    for (;;) {
        // dwPos grows only by sizes already checked, so it never passes dwLength and this
        // subtraction cannot wrap.
        if (dwLength - dwPos < 4) {
            EngineTrace("Saved track ends without its end marker");
            Clear();
            return false;
        }
        const uint32_t dwTime = GetU32(pData + dwPos);
        if (dwTime == END_MARKER) {
            dwPos += 4;
            break;
        }
        if (dwLength - dwPos < KEY_BYTES) {
            EngineTrace("Saved track ends inside a key");
            Clear();
            return false;
        }
        const uint8_t* p = pData + dwPos;
        if (!AreFiniteF32(p + 8, 6)) {
            EngineTrace("Saved track holds a key whose position or angles are not numbers");
            Clear();
            return false;
        }
        const Vec3 pos(GetF32(p + 8), GetF32(p + 12), GetF32(p + 16));
        CEuler rot;
        rot.x = GetF32(p + 20);
        rot.y = GetF32(p + 24);
        rot.z = GetF32(p + 28);
        rot.m_nOrder = int32_t(GetU32(p + 32));
        AddKey(dwTime, &pos, &rot, int32_t(GetU32(p + 4)));
        dwPos += KEY_BYTES;
    }
    m_dwFlags = dwFlags;
    // A track is moved on to the present; an empty one has no time to move and keeps its own.
    m_dwStartTime = m_Keys.empty() ? dwStart : dwNow - (dwLast - dwStart);
    // Saved with start 1000 and last 1400 and loaded at 9000, the track starts at 8600: 400 ms
    // stay elapsed.
    m_dwLastTime = m_Keys.empty() ? dwLast : dwNow;
    if (pUsed)
        *pUsed = dwPos;
    return true;
}

bool CSpline::LoadWithItsTimes(const uint8_t* pData, uint32_t dwLength, uint32_t* pUsed)
{
    // The 0 is overwritten below, and success means that the header's bytes are there to read
    // again.
    if (!Load(pData, dwLength, 0, pUsed))
        return false;
    m_dwStartTime = GetU32(pData + 4);
    m_dwLastTime = GetU32(pData + 8);
    return true;
}

bool CSpline::Load(std::FILE* pFile, uint32_t dwLength, uint32_t dwNow)
{
    Clear();
    if (!pFile)
        return false;
    // The record is read in steps, so a damaged length never allocates ahead of the file.
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    while (bytes.size() < dwLength) {
        const size_t nWant = std::min(sizeof(chunk), size_t(dwLength) - bytes.size());
        const size_t nRead = std::fread(chunk, 1, nWant, pFile);
        bytes.insert(bytes.end(), chunk, chunk + nRead);
        if (nRead < nWant)
            break;
    }
    return Load(bytes.data(), uint32_t(bytes.size()), dwNow);
}
