// Formations: drawings of placed shapes in a plane (x to the right, y downward as drawn, the
// front at negative y). A group that takes up a formation gets one slot per unit spread
// evenly along the drawn outline, measured from the leader slot, the slot nearest the
// formation's anchor. Everything here runs on the machine of the player who gives the order;
// what it decides travels in the follow order (command 11).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CObjectIdList;
struct UnitSpec;

enum FormationShapeKind : int32_t {
    SHAPE_CIRCLE = 0,
    SHAPE_BOX = 1,
    SHAPE_V = 2,
    SHAPE_CRESCENT = 3,
    SHAPE_LINE = 4,
};

struct ShapePoint {
    float x = 0.0f;
    float y = 0.0f;
};

// One placed shape as the formation files keep it.
struct FormationShapeRecord {
    int32_t nKind = SHAPE_CIRCLE;
    int32_t anReserved[4] = {};
    float x = 0.0f, y = 0.0f;
    float fScaleX = 1.0f, fScaleY = 1.0f;
    float fAngle = 0.0f;         // degrees, clockwise as drawn
    float fSizeFactor = 1.0f;    // 1 / the editor scale when the shape was placed
    int32_t anSettings[3] = {};  // the slot settings of every slot this shape makes
};

class CFormationShape {
public:
    // Fills the points from the prototype's: scaled, times the size factor, turned by the
    // angle (kind copied).
    void Instantiate(const CFormationShape& prototype, float fScaleX, float fScaleY, float fAngle, float fSizeFactor);
    // Fills the points with the source's divided by the divisor and moved by the offset.
    void Translate(const CFormationShape& source, float fOffsetX, float fOffsetY, float fDivisor);
    // Builds the points from the record (no points for a kind without a prototype).
    void Rebuild();
    // The smallest octagonal distance from the point to one of the points, at most 1000.
    float MinDistanceTo(float x, float y) const;

    std::string strName;   // prototypes only
    FormationShapeRecord record;
    int32_t nKind = SHAPE_CIRCLE;
    std::vector<ShapePoint> points;
    float fLength = 0.0f;
};

// The five prototypes in the order Circle, Crescent, V, Box, Line (built on first use).
const std::vector<CFormationShape>& GetShapePrototypes();
const CFormationShape* FindPrototypeByKind(int32_t nKind);
const CFormationShape* FindPrototypeByName(const char* pszName);
// A "Line" from the first point to the second, one point per unit of its longer extent.
CFormationShape MakeLineShape(float x1, float y1, float x2, float y2);
// The point turned by the angle (degrees) as shape points are: clockwise as drawn.
ShapePoint TurnFormationPoint(float x, float y, float fAngle);

struct FormationSlot {
    float x = 0.0f;
    float y = 0.0f;
    int32_t anSettings[3] = {};
};

// What the follow order holds for one unit.
struct FormationPlace {
    uint16_t oi = 0xFFFF;
    float dx = 0.0f;
    float dz = 0.0f;
};

class CFormation {
public:
    static constexpr int kNoUnits = -1;
    static constexpr size_t kNameBytes = 32;

    CFormation();

    // Names the formation (cut to 31 characters).
    void SetName(const char* pszName);
    // One slot per unit along the shapes (nUnits kNoUnits: the slots are only emptied), then
    // the leader slot. A formation without shapes keeps its slots.
    void ComputeSlots(int nUnits);
    void SetAnchor(float x, float y);
    // The index of the slot nearest the point (octagonally, below 10000; the earlier on a
    // tie), -1 when none.
    int FindNearestSlot(float x, float y) const;
    // One shape per record whose kind has a prototype, then the anchor again.
    void BuildShapes();
    // Every shape's scale, then its position, times the factor (a factor that is not finite
    // and above 0 changes nothing).
    void Rescale(float fFactor);

    // The follow order for the units, as the formation places them: the units of the first
    // unit's family, the leader first at (0, 0). Units left without a slot, and every unit
    // when there is no leader slot, are left out and keep their orders. False when no order
    // results.
    bool BuildFollowOrder(const CObjectIdList& units, std::vector<uint8_t>* pMessage);
    // Builds the follow order and sends it to the game host.
    void AssignUnits(const CObjectIdList& units);

    // Editing (FormationEditing.cpp). Each edit of the selected shape rebuilds it, empties the
    // slots and marks the formation modified; without a selected shape only the last two.
    // The shape nearest the point (by its placed points; the earlier on a tie), -1 without shapes.
    int PickShape(float x, float y) const;
    void SelectShapeAt(float x, float y);
    // The selected shape goes (its record stays in the record list); nothing is selected then.
    void DeleteSelectedShape();
    void MoveSelectedShape(float dx, float dy);
    void SetSelectedShapeAngle(float fAngle);
    void SetSelectedShapeScale(float fScaleX, float fScaleY);
    CFormationShape* SelectedShape();
    // The pixels of a 24 x 24 thumbnail: every third point of every shape, the formation's
    // origin at the centre, its larger extent across half the picture (pixels may fall outside).
    std::vector<std::pair<int, int>> ThumbnailPixels() const;

    std::string strName;
    int32_t nId = -1;
    float fAnchorX = 0.0f;
    float fAnchorY = -500.0f;
    std::vector<FormationShapeRecord> records;
    std::vector<CFormationShape> shapes;
    bool bSaved = true;
    std::vector<FormationSlot> slots;
    int nLeaderSlot = -1;
    int nSelectedShape = -1;
};

// The unit properties the slot settings match: the chassis class (setting 1), the largest
// weapon-slot value (setting 2), the weapon group (setting 3).
int32_t GetChassisClass(const UnitSpec* pSpec);
int32_t GetLargestMountValue(const UnitSpec* pSpec);
int32_t GetWeaponGroup(const UnitSpec* pSpec);

// The loaded formations of the match, in load order.
extern std::vector<CFormation*> g_Formations;
// The formation of that name (exact), else the first loaded one; null with none loaded.
CFormation* FindFormationForOrder(const char* pszName);
// Puts the units into the named formation (see FindFormationForOrder); nothing without one.
void ApplyFormationByName(const char* pszName, const CObjectIdList& units);
