// How trails are shared between their owners and the trail manager: counted trail bodies
// and their handles, the trail set (one trail of each class and two use flags), the counted
// style a projectile holds and the key of a trail kind. Counting is by hand: a handle copy
// adds one, a release drops one, and the body goes at 0.
#pragma once

#include "effects/VaporTrail.h"

#include <cstdint>

// A trail followed by its count.
template <class Trail>
struct CSharedTrail {
    Trail trail;
    int32_t nRefs = 1;
};
using CSharedRotatingTrail = CSharedTrail<RotatingVaporTrail>;
using CSharedNonRotatingTrail = CSharedTrail<NonRotatingVaporTrail>;

// One pointer to a counted body (null: none): a copy adds one to the body's nRefs, a release
// drops one, and the body goes at 0.
template <class Body>
class CCountedRef {
public:
    CCountedRef() = default;
    CCountedRef(const CCountedRef& other) : m_pBody(other.m_pBody)
    {
        if (m_pBody) ++m_pBody->nRefs;
    }
    CCountedRef& operator=(const CCountedRef& other)
    {
        if (m_pBody != other.m_pBody) {
            Release();
            m_pBody = other.m_pBody;
            if (m_pBody) ++m_pBody->nRefs;
        }
        return *this;
    }
    ~CCountedRef() { Release(); }

    // Drops the reference (the body goes with its last) and holds nothing.
    void Release()
    {
        Body* pBody = m_pBody;
        m_pBody = nullptr;
        if (pBody && --pBody->nRefs == 0) delete pBody;
    }
    // A new default body of its own, counted once.
    void Reset() { Adopt(new Body); }
    explicit operator bool() const { return m_pBody != nullptr; }

protected:
    // Takes a new body (count 1) in place of the one held.
    void Adopt(Body* pBody)
    {
        Release();
        m_pBody = pBody;
    }
    Body* m_pBody = nullptr;
};

// A counted trail body.
template <class Trail>
class CTrailRef : public CCountedRef<CSharedTrail<Trail>> {
public:
    // The trail, made first when there is none.
    Trail* Get()
    {
        if (!this->m_pBody) this->Reset();
        return &this->m_pBody->trail;
    }
    CSharedTrail<Trail>* Body() const { return this->m_pBody; }
};
using CRotatingTrailRef = CTrailRef<RotatingVaporTrail>;
using CNonRotatingTrailRef = CTrailRef<NonRotatingVaporTrail>;

inline void ReleaseRotatingTrail(CRotatingTrailRef* pRef) { pRef->Release(); }
inline void ReleaseNonRotatingTrail(CNonRotatingTrailRef* pRef) { pRef->Release(); }

// Which of a set's two trails are used: the low byte the rotating, the high byte the other.
struct TrailFlags {
    uint8_t bUseRotating = 0;
    uint8_t bUseNonRotating = 0;
    uint16_t Word() const { return uint16_t(bUseRotating | bUseNonRotating << 8); }
};
void MakeTrailFlags(TrailFlags* pOut, const bool* pbUseRotating, const bool* pbUseNonRotating);

// One trail of each class and the flags of their use.
class CTrailSet {
public:
    CTrailSet() = default;
    // Shares the two bodies.
    CTrailSet(const CRotatingTrailRef& rotating, const CNonRotatingTrailRef& nonRotating)
        : m_Rotating(rotating), m_NonRotating(nonRotating)
    {
    }
    // Owns new copies of the two templates.
    CTrailSet(const RotatingVaporTrail& rotating, const NonRotatingVaporTrail& nonRotating, TrailFlags flags);
    CTrailSet(const CTrailSet&) = default;
    CTrailSet& operator=(const CTrailSet&) = default;
    // The non-rotating trail goes first, then the rotating.
    ~CTrailSet()
    {
        m_NonRotating.Release();
        m_Rotating.Release();
    }

    // No trails, no flags, the three words zero.
    void Clear();
    void SetFlags(TrailFlags flags) { m_Flags = flags; }
    // Copies the source's parameters into this set's own trails (made when absent): every
    // other holder of those trails sees the new values.
    void Assign(const CTrailSet& source);

    CRotatingTrailRef m_Rotating;
    CNonRotatingTrailRef m_NonRotating;
    TrailFlags m_Flags;
    uint32_t m_adwWords[3] = {};
};

// A trail set followed by its count: what a projectile with a trail holds.
struct CTrailStyle {
    CTrailStyle() = default;
    // Private trails with the source's parameters, and the given count.
    CTrailStyle(const CTrailSet& source, const int32_t& nRefs);

    CTrailSet m_Set;
    int32_t nRefs = 1;
};

// A counted style (null: none).
class CTrailStyleRef : public CCountedRef<CTrailStyle> {
public:
    // The style, made first when there is none.
    CTrailStyle* Get();
    // A new style of its own whose trails copy the source's.
    void AssignSet(const CTrailSet& source);
    CTrailStyle* Peek() const { return m_pBody; }
};

// The key of a trail kind: kind, then variant.
struct TrailKindKey {
    int32_t nKind = 0;
    int32_t nVariant = 0;
    bool operator<(const TrailKindKey& other) const
    {
        return nKind != other.nKind ? nKind < other.nKind : nVariant < other.nVariant;
    }
};
void MakeTrailKindKey(TrailKindKey* pOut, const int32_t* pnKind, const int32_t* pnVariant);
