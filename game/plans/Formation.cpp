// Formation shapes, slots and the follow order built from them.
#include "plans/Formation.h"

#include "interface/ObjectIdList.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MovementOrders.h"
#include "movement/Octagonal.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/UnitRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Turns the shape records of a formation into outlines of points, spaces slots along those
// outlines and pairs the slots with units in a follow order. Records become shapes in BuildShapes,
// and each shape draws its points by scaling, turning and moving a shared prototype. An order then
// runs from the name lookup through AssignUnits to BuildFollowOrder, which calls ComputeSlots for
// the number of units that qualify. The slots and the leader slot are state left in the formation:
// they depend on the shapes and the anchor, so they must be computed after both are in place.
std::vector<CFormation*> g_Formations;

namespace {

constexpr float kDegrees = 0.017453292f;
constexpr float kPrototypeRadius = 25.0f;
constexpr float kNoSlotDistance = 10000.0f;
constexpr float kFarthestPoint = 1000.0f;
constexpr float kLeaderSlotDistance = 0.1f;
constexpr uint32_t kAirborne = 0x20000;
constexpr uint32_t kListRefused = 0x600;

// A point (x, y) turned by the angle as the formation plane turns: clockwise as drawn.
ShapePoint Turn(double u, double v, float fAngle)
{
    // With y pointing down this turns clockwise to the eye: the front point (0, -1) at 90 degrees
    // becomes (1, 0), to the right.
    const double a = double(fAngle * kDegrees);
    const double c = std::cos(a), s = std::sin(a);
    return {float(u * c - v * s), float(v * c + u * s)};
}

// The kind goes into the record as well, because Rebuild looks up the prototype by the record's
// kind and not by the shape's own.
CFormationShape MakePrototype(const char* pszName, int32_t nKind)
{
    CFormationShape shape;
    shape.strName = pszName;
    shape.nKind = nKind;
    shape.record.nKind = nKind;
    return shape;
}

// Where two lines meet, the corner point is stored twice. The doubled point adds a step of length
// 0, so it does not change the outline's length.
void AppendLine(CFormationShape& shape, float x1, float y1, float x2, float y2)
{
    const CFormationShape line = MakeLineShape(x1, y1, x2, y2);
    shape.points.insert(shape.points.end(), line.points.begin(), line.points.end());
}

std::vector<CFormationShape> BuildPrototypes()
{
    const float r = kPrototypeRadius;
    std::vector<CFormationShape> out;
    CFormationShape circle = MakePrototype("Circle", SHAPE_CIRCLE);
    // The circle starts at the bottom (0, 25) and runs over the left (-25, 0) at 90 and the top at
    // 180. It ends at 359 without repeating its first point, so the closing step is not part of
    // the measured length.
    for (int i = 0; i < 360; ++i) {
        const double a = double(float(i) * kDegrees);
        circle.points.push_back({float(-std::sin(a) * r), float(std::cos(a) * r)});
    }
    CFormationShape crescent = MakePrototype("Crescent", SHAPE_CRESCENT);
    // The first 180 circle points are the left half, from the bottom up to just before the top.
    // The circle must still hold its points here, which is why it is moved into the list only
    // further down.
    crescent.points.assign(circle.points.begin(), circle.points.begin() + 180);
    CFormationShape v = MakePrototype("V", SHAPE_V);
    AppendLine(v, -r, r, 0.0f, -r);
    AppendLine(v, 0.0f, -r, r, r);
    CFormationShape box = MakePrototype("Box", SHAPE_BOX);
    AppendLine(box, -r, -r, r, -r);
    AppendLine(box, r, -r, r, r);
    AppendLine(box, r, r, -r, r);
    AppendLine(box, -r, r, -r, -r);
    CFormationShape line = MakePrototype("Line", SHAPE_LINE);
    AppendLine(line, -r, -r, r, r);
    out.push_back(std::move(circle));
    out.push_back(std::move(crescent));
    out.push_back(std::move(v));
    out.push_back(std::move(box));
    out.push_back(std::move(line));
    return out;
}

float PointStep(const ShapePoint& a, const ShapePoint& b) { return OctagonalLength(b.x - a.x, b.y - a.y); }

// The sort key of slots and units: the third member first, then the second, then the first.
struct Candidate {
    int32_t anKey[3] = {};
    float fDistance = 0.0f;
    int nIndex = 0;   // the slot's index or the unit's place in the filtered list
};

// Orders by the third key, then the second, then the first, and only then by distance. Full ties
// count as equal, so the stable sorts leave them in outline order for slots and in list order for
// units.
bool CandidateBefore(const Candidate& a, const Candidate& b)
{
    for (int k = 2; k >= 0; --k)
        if (a.anKey[k] != b.anKey[k])
            return a.anKey[k] < b.anKey[k];
    return a.fDistance < b.fDistance;
}

enum class Family { None, Ship, Aircraft, Ground };

bool FitsFamily(const CGameObject* pObject, Family family)
{
    switch (family) {
    case Family::Ship: return HasType(pObject->Type, TYPE_SHIP);
    case Family::Aircraft: return HasType(pObject->Type, TYPE_AIRCRAFT);
    // Ground is decided by exclusion: whatever is neither ship nor aircraft fits.
    case Family::Ground: return !HasType(pObject->Type, TYPE_SHIP) && !HasType(pObject->Type, TYPE_AIRCRAFT);
    case Family::None: break;
    }
    return false;
}

} // namespace

// ---- Shapes -------------------------------------------------------------------------------------

const std::vector<CFormationShape>& GetShapePrototypes()
{
    // Built once and not changed afterwards, so the pointers the two finders return stay valid.
    static const std::vector<CFormationShape> s_prototypes = BuildPrototypes();
    return s_prototypes;
}

// The list is not in the order of the enum (Crescent is second but has kind 3), so a kind must be
// searched for and cannot serve as an index.
const CFormationShape* FindPrototypeByKind(int32_t nKind)
{
    for (const CFormationShape& p : GetShapePrototypes())
        if (p.nKind == nKind)
            return &p;
    return nullptr;
}

const CFormationShape* FindPrototypeByName(const char* pszName)
{
    for (const CFormationShape& p : GetShapePrototypes())
        if (pszName && p.strName == pszName)
            return &p;
    return nullptr;
}

ShapePoint TurnFormationPoint(float x, float y, float fAngle) { return Turn(x, y, fAngle); }

CFormationShape MakeLineShape(float x1, float y1, float x2, float y2)
{
    CFormationShape shape = MakePrototype("Line", SHAPE_LINE);
    const float fLength = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    // Written as a negation so that a NaN length also lands here; the division and the conversion
    // to int below need a finite length above 0.
    if (!(fLength > 0.0f) || !std::isfinite(fLength)) {
        // A line of no length is its one point.
        shape.points.push_back({x1, y1});
        return shape;
    }
    // The longer axis advances by 1 per point and the other by its share: from (-25, 25) to (0,
    // -25) the length is 50, the step (0.5, -1), and 51 points result. A fractional length is cut,
    // so a line of 10.5 gets 11 points and stops half a unit short of its end.
    const float fStepX = (x2 - x1) / fLength;
    const float fStepY = (y2 - y1) / fLength;
    const int n = std::abs(int(fLength));
    float sx = 0.0f, sy = 0.0f;
    for (int i = 0; i <= n; ++i) {
        shape.points.push_back({x1 + sx, y1 + sy});
        sx += fStepX;
        sy += fStepY;
    }
    return shape;
}

// Scaling comes before turning, so unequal scales stretch the shape along its own axes and not
// along those of the drawing. The prototype must be another object, since the points here are
// emptied first.
void CFormationShape::Instantiate(const CFormationShape& prototype, float fScaleX, float fScaleY, float fAngle,
                                  float fSizeFactor)
{
    nKind = prototype.nKind;
    points.clear();
    points.reserve(prototype.points.size());
    for (const ShapePoint& p : prototype.points)
        points.push_back(Turn(double(fScaleX * p.x * fSizeFactor), double(fScaleY * p.y * fSizeFactor), fAngle));
}

void CFormationShape::Translate(const CFormationShape& source, float fOffsetX, float fOffsetY, float fDivisor)
{
    nKind = source.nKind;
    points.clear();
    points.reserve(source.points.size());
    for (const ShapePoint& p : source.points)
        points.push_back({p.x / fDivisor + fOffsetX, p.y / fDivisor + fOffsetY});
}

void CFormationShape::Rebuild()
{
    // Emptied before the lookup, so that an unknown kind leaves no old points behind.
    points.clear();
    const CFormationShape* pPrototype = FindPrototypeByKind(record.nKind);
    if (!pPrototype)
        return;
    CFormationShape turned;
    // The turn is made around the prototype's origin and the move follows, so the record's
    // position stays the pivot. A box at scale 2, size factor 1, angle 0 and position (100, 0)
    // takes its corner (-25, -25) to (-50, -50) and then to (50, -50).
    turned.Instantiate(*pPrototype, record.fScaleX, record.fScaleY, record.fAngle, record.fSizeFactor);
    Translate(turned, record.x, record.y, 1.0f);
}

float CFormationShape::MinDistanceTo(float x, float y) const
{
    // The cap is also the answer for a shape without points. Shapes farther away than this all
    // tie, and PickShape then keeps the first of them.
    float fBest = kFarthestPoint;
    for (const ShapePoint& p : points)
        fBest = std::min(fBest, OctagonalLength(p.x - x, p.y - y));
    return fBest;
}

// ---- The formation ------------------------------------------------------------------------------

CFormation::CFormation() = default;

void CFormation::SetName(const char* pszName)
{
    // A null name becomes an empty one. Lookups compare whole names, so a longer name cut here is
    // no longer found by its full form.
    strName.assign(pszName ? pszName : "");
    if (strName.size() > kNameBytes - 1)
        strName.resize(kNameBytes - 1);
}

void CFormation::ComputeSlots(int nUnits)
{
    if (shapes.empty())
        return;
    slots.clear();
    nLeaderSlot = -1;
    if (nUnits == kNoUnits)
        return;
    // Negative counts other than kNoUnits act as 0: no slot is made and the leader slot ends at
    // -1.
    const int n = std::max(nUnits, 0);
    float fTotal = 0.0f;
    for (CFormationShape& shape : shapes) {
        shape.fLength = 0.0f;
        for (size_t i = 1; i < shape.points.size(); ++i)
            shape.fLength += PointStep(shape.points[i - 1], shape.points[i]);
        // Only steps within a shape count; the gaps between shapes add nothing to the outline.
        fTotal += shape.fLength;
    }
    const float fOutline = fTotal > 1.0f ? fTotal : 1.0f;
    const bool bSingle = shapes.size() == 1;
    const bool bClosed = shapes.front().nKind == SHAPE_CIRCLE || shapes.front().nKind == SHAPE_BOX;
    // A single open outline has a slot at both ends and so one gap fewer than units: length 100
    // for 5 units gives 25, while a circle or box of that length gives 20. The minimum of 1 avoids
    // a division by 0, and the lower bound on the spacing means that a short outline may yield
    // fewer slots than units.
    const float q = (bSingle && !bClosed) ? fOutline / float(std::max(n - 1, 1)) : fOutline / float(std::max(n, 1));
    const float fSpacing = q > 1.0f ? q : 1.0f;

    // Length walked since the last slot. What is left at the end of one shape shortens the way to
    // the first slot of the next.
    float fCarry = 0.0f;
    int nMade = 0;
    for (const CFormationShape& shape : shapes) {
        if (nMade >= n)
            break;
        auto makeSlot = [&](const ShapePoint& p) {
            FormationSlot slot;
            slot.x = p.x;
            slot.y = p.y;
            std::memcpy(slot.anSettings, shape.record.anSettings, sizeof(slot.anSettings));
            slots.push_back(slot);
            ++nMade;
        };
        const size_t nPoints = shape.points.size();
        // A lone shape gets a slot on its very first point; with several shapes the first slot
        // comes only after a walk.
        if (bSingle && nPoints > 0)
            makeSlot(shape.points[0]);
        size_t cur = 0;
        bool bHasCur = nPoints > 0;
        // Each pass either makes a slot or ends the shape, so the loop terminates. With steps of
        // length 1 and a spacing of 10, a lone shape gets slots at points 0, 10, 19 and 28,
        // because each walk after the first starts with the step leading to its own point.
        while (bHasCur && nMade < n) {
            // The walk counts the segment that ends at its starting point once more.
            float d = 0.0f;
            size_t q2 = cur;
            bool bFound = false;
            while (q2 < nPoints) {
                if (q2 > 0)
                    d += PointStep(shape.points[q2 - 1], shape.points[q2]);
                if (fSpacing - fCarry <= d) {
                    bFound = true;
                    break;
                }
                ++q2;
            }
            fCarry = d;
            if (bFound) {
                makeSlot(shape.points[q2]);
                fCarry = 0.0f;
                cur = q2;
            } else {
                bHasCur = false;
            }
        }
    }
    // The anchor itself does not change; the call finds the leader among the new slots.
    SetAnchor(fAnchorX, fAnchorY);
}

void CFormation::SetAnchor(float x, float y)
{
    fAnchorX = x;
    fAnchorY = y;
    nLeaderSlot = FindNearestSlot(x, y);
}

int CFormation::FindNearestSlot(float x, float y) const
{
    int nBest = -1;
    // Slots at this distance or beyond are not considered. If that rules out all of them the
    // result is -1, and BuildFollowOrder then gives no order.
    float fBest = kNoSlotDistance;
    for (size_t i = 0; i < slots.size(); ++i) {
        const float d = OctagonalLength(slots[i].x - x, slots[i].y - y);
        if (d < fBest) {
            fBest = d;
            nBest = int(i);
        }
    }
    return nBest;
}

void CFormation::BuildShapes()
{
    shapes.clear();
    for (const FormationShapeRecord& record : records) {
        // Skipped records shift the shapes, so a shape's index need not be its record's index.
        if (!FindPrototypeByKind(record.nKind))
            continue;
        CFormationShape shape;
        // The shape works on its own copy; edits and Rescale change that copy and not the entry in
        // the record list.
        shape.record = record;
        shape.nKind = record.nKind;
        shape.Rebuild();
        shapes.push_back(std::move(shape));
    }
    SetAnchor(fAnchorX, fAnchorY);
}

void CFormation::Rescale(float fFactor)
{
    if (!std::isfinite(fFactor) || !(fFactor > 0.0f))
        return;
    // Scale and position grow together, so the drawing keeps its proportions: factor 2 takes a
    // shape at (100, 0) with scale 1 to (200, 0) with scale 2. The second rebuild replaces the
    // points of the first. Slots already computed are left as they were until ComputeSlots runs
    // again.
    for (CFormationShape& shape : shapes) {
        shape.record.fScaleX *= fFactor;
        shape.record.fScaleY *= fFactor;
        shape.Rebuild();
        shape.record.x *= fFactor;
        shape.record.y *= fFactor;
        shape.Rebuild();
    }
}

bool CFormation::BuildFollowOrder(const CObjectIdList& units, std::vector<uint8_t>* pMessage)
{
    // Emptied first, so each return of false leaves an empty message.
    pMessage->clear();
    const uint16_t oiFirst = units.First();
    const CGameObject* pFirst = oiFirst == kNoObject ? nullptr : GetGameObject(oiFirst);
    if (!pFirst)
        return false;
    Family family = Family::None;
    if (HasType(pFirst->Type, TYPE_SHIP)) {
        family = Family::Ship;
    } else if (HasType(pFirst->Type, TYPE_AIRCRAFT)) {
        const CMoveable* pPlane = AsMoveable(const_cast<CGameObject*>(pFirst));
        // If the first unit is an aircraft that is not airborne, the whole list gets no order.
        if (!pPlane || !(pPlane->GetFlightState() & kAirborne))
            return false;
        family = Family::Aircraft;
    } else if (pFirst->Type & TYPE_MOVING) {
        family = Family::Ground;
    }

    std::vector<const CGameObject*> filtered;
    for (int i = 0; i < units.GetCount() && family != Family::None; ++i) {
        const uint16_t oi = units[i];
        const CGameObject* pObject = oi == kNoObject ? nullptr : GetGameObject(oi);
        // A unit is refused only when both bits of the mask are set; one alone does not exclude
        // it.
        if (!pObject || !FitsFamily(pObject, family) || (pObject->Type & kListRefused) == kListRefused)
            continue;
        filtered.push_back(pObject);
    }
    // Counted after the filter, so units of another family do not widen the spacing. This replaces
    // the slots the formation held before.
    ComputeSlots(int(filtered.size()));
    if (filtered.empty() || nLeaderSlot < 0)
        return false;

    const FormationSlot& leader = slots[size_t(nLeaderSlot)];
    std::vector<Candidate> slotCandidates;
    bool bAll2 = true, bAll3 = true;
    for (size_t i = 0; i < slots.size() && slotCandidates.size() < filtered.size(); ++i) {
        Candidate c;
        std::memcpy(c.anKey, slots[i].anSettings, sizeof(c.anKey));
        c.fDistance = OctagonalLength(slots[i].x - leader.x, -(slots[i].y - leader.y));
        c.nIndex = int(i);
        // A setting steers the pairing only if every slot looked at has a value other than 0 for
        // it. Otherwise all units get the same constant for that key below, and it no longer
        // affects their order.
        bAll2 = bAll2 && c.anKey[1] != 0;
        bAll3 = bAll3 && c.anKey[2] != 0;
        slotCandidates.push_back(c);
    }
    // The first unit that passed the filter is the reference: unit distances are measured from it,
    // and its position goes into the order.
    const Vec3 vRef = filtered.front()->vWorldPos;
    std::vector<Candidate> unitCandidates;
    for (size_t i = 0; i < filtered.size(); ++i) {
        const CGameObject* pObject = filtered[i];
        Candidate c;
        c.anKey[0] = GetChassisClass(pObject->m_pSpec);
        c.anKey[1] = bAll2 ? GetLargestMountValue(pObject->m_pSpec) : 1;
        c.anKey[2] = bAll3 ? GetWeaponGroup(pObject->m_pSpec) : 0;
        c.fDistance = OctagonalLength(vRef.x - pObject->vWorldPos.x, vRef.z - pObject->vWorldPos.z);
        c.nIndex = int(i);
        unitCandidates.push_back(c);
    }
    // Slots and units are paired by rank, not by equal keys. Slots with third settings 1, 1, 4 and
    // units of weapon groups 4, 1, 2 sort to 1, 1, 4 and 1, 2, 4, so the group 4 unit gets the
    // slot set to 4 and the group 2 unit one set to 1.
    std::stable_sort(slotCandidates.begin(), slotCandidates.end(), CandidateBefore);
    std::stable_sort(unitCandidates.begin(), unitCandidates.end(), CandidateBefore);

    // Units beyond the slots made (an outline short for the count) are left out.
    const size_t n = std::min({slotCandidates.size(), unitCandidates.size(), size_t(kFollowFormationMaxUnits)});
    std::vector<FormationPlace> places(n);
    int nLeader = -1;
    for (size_t i = 0; i < n; ++i) {
        const FormationSlot& slot = slots[size_t(slotCandidates[i].nIndex)];
        places[i].oi = filtered[size_t(unitCandidates[i].nIndex)]->m_oi;
        places[i].dx = slot.x - leader.x;
        // The drawing's y runs downward, so the sign flips: a slot at y -100 with the leader at
        // -60 gets dz 40.
        places[i].dz = -(slot.y - leader.y);
        if (slotCandidates[i].fDistance < kLeaderSlotDistance)
            nLeader = int(i);
    }
    // The unit that fell on the leader slot must come first in the order, and this need not be the
    // first unit of the list. Indices 0 and -1 need no swap.
    if (nLeader > 0)
        std::swap(places[0], places[size_t(nLeader)]);

    // Filled with 0, so bytes not written below, such as 8 to 11, go out as 0.
    pMessage->assign(size_t(FollowFormationSize(int(n))), 0);
    uint8_t* p = pMessage->data();
    WriteMessageI32(p, 0, CMD_FOLLOW_FORMATION);
    WriteMessageI32(p, 4, FollowFormationSize(int(n)));
    WriteMessageF32(p, 12, vRef.x);
    WriteMessageF32(p, 16, vRef.y);
    WriteMessageF32(p, 20, vRef.z);
    WriteMessageU16(p, 24, uint16_t(n));
    for (size_t i = 0; i < n; ++i) {
        WriteMessageU16(p, 26 + 2 * i, places[i].oi);
        // The offsets start at a fixed place whatever the number of units: entry 3 has its id at
        // byte 32 and its dx 24 bytes into the offsets, with dz 4 bytes later.
        WriteMessageF32(p, size_t(kFollowFormationOffsets) + 8 * i, places[i].dx);
        WriteMessageF32(p, size_t(kFollowFormationOffsets) + 8 * i + 4, places[i].dz);
    }
    return true;
}

void CFormation::AssignUnits(const CObjectIdList& units)
{
    std::vector<uint8_t> message;
    if (BuildFollowOrder(units, &message))
        SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()));
}

// ---- Unit properties ----------------------------------------------------------------------------

int32_t GetChassisClass(const UnitSpec* pSpec)
{
    if (!pSpec || !pSpec->pDesign || !pSpec->pDesign->pChassis)
        return 0;
    // The chassis's place in its row of the table (every player's row is laid out alike).
    const ChassisRecord* pFirst = &g_aChassis[0][0];
    // The table is treated as one run of records; the remainder by the row length then removes the
    // player. A chassis outside the table gets 0, the same as a missing one.
    const ptrdiff_t nAt = pSpec->pDesign->pChassis - pFirst;
    if (nAt < 0 || nAt >= ptrdiff_t(kMaxPlayers) * kChassisRecords)
        return 0;
    const int n = int(nAt % kChassisRecords);
    // Chassis of the later ranges class with their first-range twins.
    static const int8_t kClassOf[kChassisRecords] = {
        0, 1, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 0,  1,  6,  7,  8,
        9, 10, 11, 12, 13, 14, 15, 0, 6, 8,  9,  10, 11, 12, 13, 14, 15, 38, 39, 40, 41};
    // Places 18 and 29, for instance, both class as 6, while 38 to 41 keep classes of their own.
    return kClassOf[n];
}

int32_t GetLargestMountValue(const UnitSpec* pSpec)
{
    if (!pSpec || !pSpec->pDesign || !pSpec->pDesign->pChassis)
        return 0;
    const ChassisRecord& chassis = *pSpec->pDesign->pChassis;
    int32_t nLargest = 1;
    // Bounded by the weapon count and by the chassis: a count of 7 is clamped to 5, and a chassis
    // with 3 slots brings it down to 3. With a chassis present the result is at least 1, even
    // without weapons.
    const int nSlots = std::min<int>(std::clamp<int>(pSpec->nWeaponCount, 0, 5), GetChassisSlotCount(chassis));
    for (int i = 0; i < nSlots; ++i)
        nLargest = std::max(nLargest, GetChassisSlotKind(chassis, i));
    return nLargest;
}

int32_t GetWeaponGroup(const UnitSpec* pSpec)
{
    if (!pSpec)
        return 6;
    bool bA = false, bB = false, bC = false, bD = false, bE = false;
    const int nWeapons = std::clamp<int>(pSpec->nWeaponCount, 0, 5);
    for (int i = 0; i < nWeapons; ++i) {
        if (!pSpec->apWeapons[i])
            continue;
        const int32_t k = pSpec->apWeapons[i]->nIndex;
        if ((k >= 0 && k <= 2) || k == 22 || k == 23) bA = true;
        else if ((k >= 3 && k <= 6) || (k >= 10 && k <= 13)) bE = true;
        else if ((k >= 7 && k <= 9) || k == 18) bB = true;
        else if (k >= 14 && k <= 17) bC = true;
        else if (k == 19 || k == 20) bD = true;
    }
    // One weapon is enough to set a flag, and the first flag in this line wins: indices 4 and 15
    // set bE and bC and give 3. The 6 stands for no weapon with a listed index (21 is not listed)
    // and sorts behind all other groups.
    return bD ? 5 : bB ? 4 : bC ? 3 : bE ? 2 : bA ? 1 : 6;
}

// ---- The library's lookups ----------------------------------------------------------------------

CFormation* FindFormationForOrder(const char* pszName)
{
    // Of several formations with the same name the one loaded first is taken; a null name goes
    // straight to the fallback.
    for (CFormation* p : g_Formations)
        if (pszName && p->strName == pszName)
            return p;
    return g_Formations.empty() ? nullptr : g_Formations.front();
}

void ApplyFormationByName(const char* pszName, const CObjectIdList& units)
{
    if (CFormation* pFormation = FindFormationForOrder(pszName))
        pFormation->AssignUnits(units);
}
