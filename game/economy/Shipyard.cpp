// The shipyard: ships are built behind a door facing the water, and supply ships that sign
// on are called in through that door one at a time.
#include "economy/Shipyard.h"

#include "objects/Door.h"
#include "objects/ObjectRecord.h"
#include "shell/TraceFile.h"

#include "RecordBytes.h"

namespace {

constexpr float kShipyardDoorAngle = 180.0f;
constexpr float kShipyardInsideBack = 9.0f;
constexpr float kShipyardOutside = 35.0f;
constexpr float kShipyardFiveOut = 5.0f;

} // namespace

CFactoryVariant::CFactoryVariant(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CFactory(pMsg, pSpec, kShipyardDoorAngle)
{
    // While the base constructor runs, a virtual call can't reach this class's override, so the
    // shipyard's own points are placed here.
    CFactoryVariant::PlaceDoorPoints();
}

CFactoryVariant::~CFactoryVariant()
{
    m_Visitors.clear();
}

void CFactoryVariant::PlaceDoorPoints()
{
    // The building's own set-up, not the vehicle factory's: the shipyard's door faces the
    // other way.
    CProcessingPlant::PlaceDoorPoints();
    if (!m_pDoor)
        return;
    Vec3 v, d;
    GetDoorModelPoints(&v, &d);
    // The offsets run along z from the door point v: with v.z at -20 the inside point lies at -11,
    // the outside one at -55 and the near one at -25. Only the inside point takes its x from d,
    // and only the last keeps the height of v.
    SetDoorPoints(Vec3(d.x, 0.0f, v.z + kShipyardInsideBack), Vec3(v.x, 0.0f, v.z - kShipyardOutside),
                  Vec3(v.x, 0.0f, v.z - kShipyardFiveOut), Vec3(v.x, 0.0f, v.z), v);
    SetRallyPoint(m_pDoor->GetPoint(DOOR_POINT_WAITING));
}

int CFactoryVariant::CanProduce(int nTypeCode)
{
    return HasType(uint32_t(nTypeCode), TYPE_SHIP) ? 1 : 0;
}

void CFactoryVariant::AddDockingShip(uint16_t oi)
{
    // A full list drops the newcomer silently. ReadRecord accepts the same maximum, so a list
    // built here can be read back.
    if (int32_t(m_Visitors.size()) >= kMaxShipyardVisitors)
        return;
    m_Visitors.push_back(oi);
}

void CFactoryVariant::RemoveVisitor(uint16_t oi)
{
    for (size_t i = 0; i < m_Visitors.size(); ++i) {
        if (m_Visitors[i] == oi) {
            m_Visitors.erase(m_Visitors.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

void CFactoryVariant::ReleaseShip(uint16_t oi)
{
    // Only the ship the door holds is let out: another unit in the door stays.
    if (m_pDoor && oi != kNoObject && m_pDoor->GetUnit() == oi)
        m_pDoor->ReleaseUnit();
}

void CFactoryVariant::OnObjectRemoved(CGameObject* pObject)
{
    if (pObject)
        RemoveVisitor(pObject->m_oi);
    CFactory::OnObjectRemoved(pObject);
}

// Works through the visitors once per step, and only while the base update succeeds and a door
// exists. Visitors already inside leave the list; the others are called in when the door is free
// and they stand at it, or else sent to it.
int CFactoryVariant::UpdateSlice(int bStep)
{
    if (!CFactory::UpdateSlice(bStep))
        return 0;
    if (!bStep || !m_pDoor)
        return 1;
    for (size_t i = 0; i < m_Visitors.size();) {
        const uint16_t oi = m_Visitors[i];
        CGameObject* pVisitor = GetGameObject(oi);
        if (!pVisitor || (pVisitor->State & STATE_DESTROYED)) {
            // Destroyed visitors keep their place here; OnObjectRemoved is what strikes them off.
            ++i;
            continue;
        }
        if (pVisitor->m_oiContainedBy == m_oi) {
            // The next entry slides into position i, so the index must not advance.
            m_Visitors.erase(m_Visitors.begin() + std::ptrdiff_t(i));
            continue;
        }
        const bool bMoving = (pVisitor->State & STATE_MOVING_KEPT) != 0;
        if (m_pDoor->GetUnit() == kNoObject && m_pDoor->IsUnitAtDoor(oi))
            m_pDoor->CallUnit(oi);
        else if (!bMoving)
            m_pDoor->SendUnitToDoor(oi);
        ++i;
    }
    return 1;
}

void CFactoryVariant::ComputeChecksum()
{
    CFactory::ComputeChecksum();
    uint32_t dwSum = Checksum;
    const int32_t nCount = int32_t(m_Visitors.size());
    // The count and then the ids in list order enter the sum, so the same visitors in another
    // order can give a different checksum.
    dwSum = UpdateChecksum(dwSum, &nCount, 4, 0);
    for (const uint16_t& oi : m_Visitors)
        dwSum = UpdateChecksum(dwSum, &oi, 2, 0);
    Checksum = dwSum;
}

void CFactoryVariant::Save(std::vector<uint8_t>& out) const
{
    CFactory::Save(out);
    PutU32(out, uint32_t(m_Visitors.size()));
    for (uint16_t oi : m_Visitors) {
        // Low byte first: id 0x0123 is written as 23, 01.
        out.push_back(uint8_t(oi));
        out.push_back(uint8_t(oi >> 8));
    }
}

bool CFactoryVariant::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CFactory::ReadRecord(in, nLength, bApply))
        return false;
    // Without a record length there is no visitor part to read, and the present list stays.
    if (nLength <= 0)
        return true;
    int32_t nCount = 0;
    if (!in.ReadCount(kMaxShipyardVisitors, 2, &nCount))
        return false;
    // Ids are gathered aside, so a bad id or a pass without bApply leaves m_Visitors as it was.
    std::vector<uint16_t> visitors;
    visitors.reserve(size_t(nCount));
    for (int32_t i = 0; i < nCount; ++i) {
        uint16_t oi = 0;
        if (!in.ReadU16(&oi) || (oi != kNoObject && oi >= kMaxObjects))
            return false;
        visitors.push_back(oi);
    }
    if (bApply)
        m_Visitors = std::move(visitors);
    return true;
}
