// Where a player's order enters the game: a left click or a finished selection box fills a
// click-targets record with what lay under the pointer or inside the box, and the record
// decides how the two selections change and which order leaves as a game command (addressed
// to the game host; the world changes only when the command runs in its slice).
#pragma once

#include "3dmath.h"

#include <cstdint>
#include <set>

class CGameObject;

class CClickTargets {
public:
    // Empty hit sets, mode 0, the working copies of the two selections.
    CClickTargets();

    // Files one hit object: units, buildings of the local player, or others.
    void Mark(uint16_t oi);
    // Units win over buildings, own objects over other players' (with Ctrl the reverse).
    void Filter();
    // With Space held: the player's other objects of the same kind.
    void ExpandSameKind();
    // 0 nothing, 1 a ground point, 2 objects, 3 a resource deposit; 2 without hits is 0.
    void SetMode(int32_t nMode);
    int32_t GetMode() const { return nMode; }
    void SetPosition(float x, float y, float z) { vPos = Vec3(x, y, z); }
    const Vec3& GetPosition() const { return vPos; }
    void SetTarget(CGameObject* pObject) { pTarget = pObject; }
    CGameObject* GetTarget() const { return pTarget; }

    uint16_t FirstId() const;
    CGameObject* FirstObject() const;
    int Count() const { return int(OwnUnits.size() + OwnBuildings.size() + Others.size()); }
    bool HasNoOthers() const { return Others.empty(); }
    bool AnyNotSelected() const;

    void AddToSelection();
    void RemoveFromSelection();
    void ReplaceSelection();
    // Shift: deselects when everything hit is selected, else adds to one side only.
    void ToggleSelection();
    // The working copies become the two selections.
    void WriteBack();

    CGameObject* pTarget = nullptr;
    Vec3 vPos{0.0f, 0.0f, 0.0f};
    std::set<uint16_t> OwnUnits;
    std::set<uint16_t> OwnBuildings;
    std::set<uint16_t> Others;
    std::set<uint16_t> SelOwn;
    std::set<uint16_t> SelOther;
    int32_t nMode = 0;
};

// A single left click and a finished selection box.
void ExecuteClick(CClickTargets& targets);
void ApplyBoxSelection(CClickTargets& targets);
// A click on the ground: an order for the selection by the modifiers held, or, with nothing
// selected, the camera turns to face the point.
void IssueGroundOrder(const Vec3& point);
// A clicked resource deposit reports its kind and what is left in it.
void ReportDepositClick(CGameObject* pDeposit);
// Adds the player's objects of pObject's kind to the set: every building for a building;
// else those of the same type code (bByType) or unit record that are drawn, not in a tunnel
// and in the camera's line of sight.
void AddSameKindObjects(CGameObject* pObject, bool bByType, std::set<uint16_t>& target, int nPlayer);

// The modifiers as the keyboard thread polls them (either key of a pair).
bool IsAltKeyDown();

// A valid id of a live object.
CGameObject* LiveClickObject(uint16_t oi);
// The camera sees the object's position over the height map.
bool IsInCameraLineOfSight(uint16_t oi);
