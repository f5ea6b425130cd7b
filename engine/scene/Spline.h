// Key-frame tracks: timed keys of a position and a rotation, evaluated against a
// clock (absolute keys interpolated, relative keys handed out in proportion to the
// time passed), applied to a scene node, pruned as they are passed, and saved inside
// their owner's records. Tracks drive the simulation, so they use float arithmetic
// only in the fixed order written here.
#pragma once

#include "3dmath.h"
#include "Euler.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <vector>

struct CSplineKey {
    uint32_t m_dwTime = 0;
    int32_t m_nValue = 0;
    Vec3 m_vPosition;
    CEuler m_Rotation;
};

enum : uint32_t {
    SPLINE_POS_RELATIVE = 0x1,
    SPLINE_POS_ABSOLUTE = 0x2,
    SPLINE_ROT_RELATIVE = 0x10,
    SPLINE_ROT_ABSOLUTE = 0x20,
};

enum : int {
    SPLINE_EMPTY = 0,
    SPLINE_RUNNING = 1,
    SPLINE_FINISHED = 3,
    SPLINE_UNCHANGED = 0x10,
    SPLINE_NOTHING = 0x8000,
};

class CSpline {
public:
    CSpline() = default;
    ~CSpline() { Clear(); }

    void Clear();
    void AddKey(uint32_t dwTime, const Vec3* pPos, const CEuler* pRot, int32_t nValue);
    void AddRotationKey(uint32_t dwTime, float rx, float ry, float rz, int32_t nOrder);
    void SetKeyAt(uint32_t dwTime, const Vec3* pPos, const CEuler* pRot);
    void Start(uint32_t dwNow) { m_dwStartTime = m_dwLastTime = dwNow; }
    uint32_t GetDuration() const { return m_Keys.empty() ? 0 : m_Keys.back().m_dwTime; }
    void GetEndPosition(Vec3* pOut) const;
    void GetEndRotation(CEuler* pOut) const;
    size_t GetKeyCount() const { return m_Keys.size(); }
    const std::list<CSplineKey>& GetKeys() const { return m_Keys; }

    CSplineKey* GetCurrentItem(uint32_t dwNow);
    int Evaluate(uint32_t dwNow, Vec3* pPos, CEuler* pRot, int32_t* pValue);
    int EvaluateAndPrune(uint32_t dwNow, Vec3* pPos, CEuler* pRot);
    int Step(uint32_t dwNow, Vec3* pPos, CEuler* pRot);

    // Moves a scene node: any class with SetRotationOrder, SetRotation, RotateX/Y/Z,
    // SetPosition and Translate.
    template <class Node>
    int Apply(uint32_t dwNow, Node* pNode);

    // The save record: 16 + 36 bytes a key, little-endian field by field.
    void Save(std::vector<uint8_t>& out) const;
    bool Save(std::FILE* pFile) const;
    // Reads a record of at most dwLength bytes; the elapsed time is kept, rebased on
    // dwNow. A record without its end marker inside dwLength fails and leaves the
    // track empty. pUsed receives the bytes taken.
    bool Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwNow, uint32_t* pUsed = nullptr);
    // The same, but the track keeps the start and last times of the record (a match restored
    // on its own clock goes on from them).
    bool LoadWithItsTimes(const uint8_t* pData, uint32_t dwLength, uint32_t* pUsed = nullptr);
    bool Load(std::FILE* pFile, uint32_t dwLength, uint32_t dwNow);

    uint32_t m_dwStartTime = 0;
    uint32_t m_dwLastTime = 0;
    uint32_t m_dwFlags = 0;

private:
    std::list<CSplineKey> m_Keys;
};

template <class Node>
int CSpline::Apply(uint32_t dwNow, Node* pNode)
{
    Vec3 pos;
    CEuler rot;
    rot.m_nOrder = 513;
    const int r = Step(dwNow, &pos, &rot);
    if (r & 1) {
        if (m_dwFlags & SPLINE_ROT_ABSOLUTE) {
            pNode->SetRotationOrder(rot.m_nOrder);
            pNode->SetRotation(rot.x, rot.y, rot.z);
        } else if (m_dwFlags & SPLINE_ROT_RELATIVE) {
            pNode->RotateX(rot.x);
            pNode->RotateY(rot.y);
            pNode->RotateZ(rot.z);
        }
        if (m_dwFlags & SPLINE_POS_ABSOLUTE)
            pNode->SetPosition(pos);
        else if (m_dwFlags & SPLINE_POS_RELATIVE)
            pNode->Translate(pos);
    }
    return r;
}
