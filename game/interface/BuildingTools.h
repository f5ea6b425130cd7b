// The building tools: a transparent window over the main 3D view that takes the mouse while
// the player turns a building on the spot (the rotation tool) or chooses where a new building
// stands and how it faces (the placement tool). A ghost of the building's model in the local
// player's colour follows the pointer; a left click confirms, a right click cancels. At most
// one tool is open at a time.
//
// How a tool ends:
// - the rotation tool sends command 88 (the building's new heading);
// - the placement tool of a construction truck sends command 89 (the truck's build place and
//   heading);
// - the placement tool of a building purchase (placer set, object 0xFFFF) hands the place and
//   heading to the build panel's BuyPlacedBuilding (BuildingPurchase.h), which sends 121;
// - a cancelled tool of a live object sends command 102 (return unit);
// - a place the grid refuses, or one off the landscape, sends nothing.
// Nothing here changes the world but through those commands.
#pragma once

#include "gui/DDWindow.h"
#include "interface/BuildingPurchase.h"

#include "Euler.h"
#include "3dmath.h"

#include <cstdint>

class C3DModel;
class C3DObject;
class CBlendedObject;

// Command sizes of the tools.
constexpr int32_t kRotateBuildingSize = 30;
constexpr int32_t kTruckOrderSize = 42;
constexpr int32_t kReturnUnitSize = 14;

// Cursors of the tools.
enum ToolCursor : int { CURSOR_PLACE_VALID = 20, CURSOR_ROTATE = 21, CURSOR_PLACE_INVALID = 22 };

class CRotationTool : public CDDWindow {
public:
    CRotationTool(uint16_t oi, C3DModel* pModel, bool bPlacer);
    ~CRotationTool() override;
    // "SetRotInterface" only.
    bool IsKindOf(const char* pszTypeName) const override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    virtual void OnMouseMove(int x, int y);
    virtual void OnClick();
    // Ends the tool: with bCancel a live object is returned (command 102); the ghost goes.
    virtual void Close(bool bCancel);
    virtual void Apply();

    uint16_t GetObject() const { return m_oi; }
    CBlendedObject* GetGhost() const { return m_pGhost; }
    const Vec3& GetStartPosition() const { return m_vStartPosition; }
    const CEuler& GetStartRotation() const { return m_eStartRotation; }

protected:
    // The ground point under a screen point: the main viewport's pick with the ghost hidden;
    // false when nothing lies under it (the sky).
    virtual bool GroundPoint(int x, int y, Vec3* pOut);
    // The ghost turns to face the ground point under (x, y).
    void TurnTowards(int x, int y);
    // The ghost's angles, y brought within pi of the start heading.
    CEuler HeadingToSend() const;

    CBlendedObject* m_pGhost = nullptr;
    uint16_t m_oi = 0xFFFF;
    bool m_bPlacer = false;
    Vec3 m_vStartPosition;
    CEuler m_eStartRotation;
};

class CPlacementTool : public CRotationTool {
public:
    CPlacementTool(uint16_t oi, C3DModel* pModel, bool bPlacer);
    ~CPlacementTool() override;
    void OnMouseMove(int x, int y) override;
    void OnClick() override;
    void Apply() override;

    int GetStage() const { return m_nStage; }

private:
    int32_t m_nStage = 0;
    int m_nCursorShown = -1;  // the cursor the last move showed (traced when it changes)
};

// The open tool of either kind, and the open placement tool (no building is bought while it
// is set); null when none.
extern CRotationTool* g_pRotationTool;
extern CPlacementTool* g_pPlacementTool;

// Opens the rotation tool for a building (no model: the building's own); an open tool is
// cancelled first. The tool becomes a child of the match screen; without one nothing opens.
// OpenPlacementTool (nothing without a model) and IsPlacementToolOpen are declared with the
// building purchase (BuildingPurchase.h), which calls them.
void OpenRotationTool(uint16_t oi, C3DModel* pModel, bool bPlacer);
// OpenRotationTool, CloseRotationTool and GetRotationToolObject (0xFFFF: no tool, or a tool of
// a building not yet bought) are declared in InterfaceSeams.h.

// The heading brought within pi of the reference: while y - ref > pi, y -= 2 pi; while
// y - ref < -pi, y += 2 pi (both as floats).
float NormaliseHeading(float fHeading, float fReference);
