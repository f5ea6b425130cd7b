// The shared trail records: sets copied by parameters, styles and their handles.
#include "effects/TrailStyle.h"

void MakeTrailFlags(TrailFlags* pOut, const bool* pbUseRotating, const bool* pbUseNonRotating)
{
    pOut->bUseRotating = *pbUseRotating ? 1 : 0;
    pOut->bUseNonRotating = *pbUseNonRotating ? 1 : 0;
}

void MakeTrailKindKey(TrailKindKey* pOut, const int32_t* pnKind, const int32_t* pnVariant)
{
    pOut->nKind = *pnKind;
    pOut->nVariant = *pnVariant;
}

CTrailSet::CTrailSet(const RotatingVaporTrail& rotating, const NonRotatingVaporTrail& nonRotating, TrailFlags flags)
    : m_Flags(flags)
{
    *m_Rotating.Get() = rotating;
    *m_NonRotating.Get() = nonRotating;
}

void CTrailSet::Clear()
{
    m_Rotating.Release();
    m_NonRotating.Release();
    m_Flags = TrailFlags{};
    for (uint32_t& w : m_adwWords) w = 0;
}

namespace {

// The parameters of one side: the source's trail, or a default one when it has none, into
// the target's own trail.
template <class Trail>
void AssignSide(CTrailRef<Trail>* pTarget, const CTrailRef<Trail>& source)
{
    if (source) {
        const Trail& from = source.Body()->trail;
        if (source.Body() == pTarget->Body()) return;
        *pTarget->Get() = from;
    } else {
        const Trail blank;
        *pTarget->Get() = blank;
    }
}

} // namespace

void CTrailSet::Assign(const CTrailSet& source)
{
    m_Flags = source.m_Flags;
    AssignSide(&m_Rotating, source.m_Rotating);
    AssignSide(&m_NonRotating, source.m_NonRotating);
    for (int i = 0; i < 3; ++i) m_adwWords[i] = source.m_adwWords[i];
}

CTrailStyle::CTrailStyle(const CTrailSet& source, const int32_t& nCount) : nRefs(nCount) { m_Set.Assign(source); }

CTrailStyle* CTrailStyleRef::Get()
{
    if (!m_pBody) Reset();
    return m_pBody;
}

void CTrailStyleRef::AssignSet(const CTrailSet& source)
{
    // Made before the old style goes: the source may be the old style's own set.
    Adopt(new CTrailStyle(source, 1));
}
