// The moving unit: binds its navigator, re-plans once per slice, plays the track in the
// frames and carries the navigator record in its object record.
#include "objects/Moveable.h"

#include "match/MatchGlobals.h"
#include "objects/ObjectRecord.h"
#include "objects/ObjectSeams.h"

CMoveable::CMoveable(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CGameObject(pMsg, pSpec)
{
    if (pSpec && (Type & (TYPE_MOVING | 0x8000)))
        m_Navigator.Init(this);
}

CMoveable::~CMoveable() = default;

CMoveable* AsMoveable(CGameObject* pObject) { return dynamic_cast<CMoveable*>(pObject); }

float CMoveable::GetFuelCapacity() const { return m_pSpec ? float(m_pSpec->nFuelCapacity) : 0.0f; }

int CMoveable::UpdateSlice(int bStep)
{
    // A step that ends the object for this slice may have removed it: nothing of it is
    // touched after a 0.
    int nResult = CGameObject::UpdateSlice(bStep);
    if (nResult == 0)
        return 0;
    if (HasNavigator() && !(State & STATE_DESTROYED)) {
        m_Navigator.SliceUpdate();
        if (m_Navigator.m_whyMoving != 0)
            nResult = 1;
    }
    return nResult;
}

int CMoveable::UpdateAnimations()
{
    CGameObject::UpdateAnimations();
    if (HasNavigator())
        m_Navigator.UpdateFrame();
    return 1;
}

void CMoveable::OnObjectRemoved(CGameObject* pObject)
{
    CGameObject::OnObjectRemoved(pObject);
    if (HasNavigator() && m_Navigator.m_mt == MOVE_FOLLOW && m_Navigator.m_pLeader == pObject) {
        m_Navigator.m_pLeader = nullptr;
        m_Navigator.m_mt = MOVE_NORMAL;
        if (!HasType(Type, TYPE_AIRCRAFT))
            m_Navigator.Stop();
    }
}

void CMoveable::Save(std::vector<uint8_t>& out) const
{
    CGameObject::Save(out);
    if (HasNavigator())
        m_Navigator.Save(out);
}

bool CMoveable::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CGameObject::ReadRecord(in, nLength, bApply))
        return false;
    if (!HasNavigator() || nLength <= 0)
        return true;
    return m_Navigator.ReadRecord(in, int(in.Left()), g_dwGameTime, bApply);
}
