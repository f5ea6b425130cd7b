/*
 * Lets the player turn or place a building by steering a ghost model with the mouse. WndProc turns
 * mouse messages into OnMouseMove, OnClick and Close; the placement tool overrides the first two
 * to work in two stages, first moving the ghost, then turning it. Apply reads the ghost, sends the
 * command or calls BuyPlacedBuilding, and then calls Close(false), which deletes the ghost, so
 * nothing may need the ghost after that. g_pRotationTool holds an open tool of either kind, while
 * g_pPlacementTool is set only for a placement tool.
 */
#include "interface/BuildingTools.h"

#include "effects/BlendedObject.h"
#include "interface/BuildingPurchase.h"
#include "input/ViewMouse.h"
#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "landscape/Landscape.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "shell/ShellState.h"

#include "Camera.h"
#include "3derr.h"
#include "Viewport.h"

#include <cmath>

CRotationTool* g_pRotationTool = nullptr;
CPlacementTool* g_pPlacementTool = nullptr;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr uint32_t kGhostKindFlags = 0x10000000;
constexpr uint32_t kTruckType = 0x202;
// The grid flag under a place that no building may stand on.
constexpr uint32_t kRefusedPlaceFlag = 32;
constexpr float kPlaceRadius = 5.0f;

CGameObject* LiveObject(uint16_t oi) { return IsValidObjectId(oi) ? GetGameObject(oi) : nullptr; }

// An out-of-range local player falls back to player 0 so that the table is never indexed past its
// end.
CPlayerColour* LocalColour() { return &g_aPlayers[g_nLocalPlayer < kPlayerCount ? g_nLocalPlayer : 0]; }

// The player whose base a purchase stands in: the local player, or, for the unit side of a
// shared army, its partner, which holds the base.
int BasePlayer()
{
    const int nLocal = g_nLocalPlayer < kPlayerCount ? g_nLocalPlayer : 0;
    // If the partner's number is out of range, the local player's own base is used instead.
    if (g_GameRules.SharesControl(nLocal) && g_GameRules.IsUnitController(nLocal)) {
        const uint16_t nPartner = g_GameRules.GetControlPartner(nLocal);
        if (nPartner < kPlayerCount) return nPartner;
    }
    return nLocal;
}

void AttachToGround(C3DObject* pNode)
{
    if (g_pLandscape) g_pLandscape->AssignToTile(pNode);
}

// Every command of the tools names its object at offset 12.
void SendToolCommand(const uint8_t* pBytes)
{
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(pBytes);
    EngineTrace("%d - The building tool sends command %d for object %d", g_nAISlice, pMessage->nType,
                int(ReadMessageU16(pBytes, 12)));
    SendGameMessage(pMessage);
}

void SendReturnUnit(uint16_t oi)
{
    alignas(CGameMessage) uint8_t ab[kReturnUnitSize] = {};
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_RETURN_UNIT, kReturnUnitSize);
    WriteMessageU16(ab, 12, oi);
    SendToolCommand(ab);
}

// Writes 16 bytes, three floats and the order code. From offset 14 they end at 30 and from offset
// 26 at 42, which are the sizes of the rotate and truck messages.
void WriteAngles(uint8_t* p, size_t nOffset, const CEuler& e)
{
    WriteMessageF32(p, nOffset, e.x);
    WriteMessageF32(p, nOffset + 4, e.y);
    WriteMessageF32(p, nOffset + 8, e.z);
    WriteMessageI32(p, nOffset + 12, e.m_nOrder);
}

// The kind the grid is asked about for a tool's object: its own, or the building a truck
// carries; 0 when there is no live object.
uint32_t PlacedKind(CGameObject* pObject)
{
    if (!pObject || !pObject->m_pSpec) return 0;
    const uint32_t dwType = uint32_t(pObject->m_pSpec->nTypeCode);
    // A truck is judged by its cargo, because the building and not the truck will occupy the site.
    // A truck without a building spec gives 0, which the placement tool treats as not allowed.
    if (dwType == kTruckType) {
        const auto* pTruck = dynamic_cast<const ConstructionTruck*>(pObject);
        return pTruck && pTruck->m_pBuildingSpec ? uint32_t(pTruck->m_pBuildingSpec->nTypeCode) : 0;
    }
    return dwType;
}

} // namespace

// Keeps the turn from the reference to the heading at half a circle or less. With heading 3.0 and
// reference -3.0 the difference is 6.0, so one full turn is taken off and the result is about
// -3.283, only 0.283 away from the reference. A difference of exactly pi is left alone.
float NormaliseHeading(float fHeading, float fReference)
{
    while (fHeading - fReference > kPi) fHeading -= kTwoPi;
    while (fHeading - fReference < -kPi) fHeading += kTwoPi;
    return fHeading;
}

// ---- the rotation tool -------------------------------------------------------------------------------

CRotationTool::CRotationTool(uint16_t oi, C3DModel* pModel, bool bPlacer) : m_oi(oi), m_bPlacer(bPlacer)
{
    // Set before a ghost exists, because HeadingToSend falls back to this rotation when there is
    // none.
    m_eStartRotation.m_nOrder = CEuler::ORDER_513;
    // Must come before g_pRotationTool is overwritten below: CloseRotationTool finds the old tool
    // through that pointer.
    if (g_pRotationTool) CloseRotationTool();
    const RECT& rc = viewport[0].m_rcScreen;
    SetRect(rc.left + 1, rc.top + 1, rc.right, rc.bottom - 2, false, false);
    // The tool draws nothing of its own: the ghost is in the 3D view under it.
    m_dwState |= DDWS_CONTAINER;
    SetStyle(WS_VISIBLE);
    g_pRotationTool = this;

    // A purchase has no object in the world yet, so its ghost starts at the base's entry point
    // with heading 0.
    if (bPlacer) {
        const int nBase = BasePlayer();
        m_pGhost = new CBlendedObject();
        m_pGhost->Init(pModel, LocalColour(), kGhostKindFlags);
        m_pGhost->SetRotationOrder(CEuler::ORDER_513);
        m_pGhost->SetRotation(0.0f, 0.0f, 0.0f);
        const Vec3 vAt = GetUnitEntryPoint(nBase, GetPlayerBaseCentre(nBase));
        m_pGhost->SetPosition(vAt.x, vAt.y, vAt.z);
    } else {
        CGameObject* pObject = LiveObject(oi);
        if (pObject || pModel) {
            m_pGhost = new CBlendedObject();
            // A model passed in wins over the object's own. With neither an object nor a model the
            // tool runs without a ghost.
            m_pGhost->Init(pModel ? pModel : (pObject ? pObject->pModel : nullptr), LocalColour(), kGhostKindFlags);
            m_pGhost->SetRotationOrder(CEuler::ORDER_513);
            const float fHeading = pObject ? pObject->GetWorldRotation()->y : 0.0f;
            m_pGhost->SetRotation(0.0f, fHeading, 0.0f);
            if (pObject) {
                const Vec3 vAt = *pObject->GetWorldPosition();
                m_pGhost->SetPosition(vAt.x, vAt.y, vAt.z);
            }
        }
    }
    if (m_pGhost) {
        // The start heading is kept as the reference for NormaliseHeading; the start position
        // stands in for the ghost's in CPlacementTool::Apply.
        m_vStartPosition = m_pGhost->vPos;
        m_eStartRotation = m_pGhost->eRot;
        m_eStartRotation.m_nOrder = CEuler::ORDER_513;
        m_pGhost->Show();
        AttachToGround(m_pGhost);
    }
}

CRotationTool::~CRotationTool()
{
    if (g_pRotationTool == this) g_pRotationTool = nullptr;
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    // Covers a tool destroyed without Close, which otherwise has already deleted the ghost and
    // cleared the pointer. Detaching comes first so that the parent does not keep a pointer to a
    // deleted node.
    if (m_pGhost) {
        if (m_pGhost->pParent) m_pGhost->pParent->Detach(m_pGhost, 0);
        delete m_pGhost;
        m_pGhost = nullptr;
    }
}

bool CRotationTool::IsKindOf(const char* pszTypeName) const { return DDTypeIs(pszTypeName, "SetRotInterface"); }

LRESULT CRotationTool::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg < WM_MOUSEMOVE || msg > WM_RBUTTONDBLCLK) return CDDWindow::WndProc(msg, wParam, lParam);
    // The low word is x and the high word y: 0x00640032 gives x 50 and y 100.
    const int x = int(uint32_t(lParam) & 0xFFFF);
    const int y = int((uint32_t(lParam) >> 16) & 0xFFFF);
    switch (msg) {
    case WM_MOUSEMOVE: OnMouseMove(x, y); break;
    case WM_LBUTTONUP:
        // A release counts only if the press was also made on this tool, so letting go of a button
        // pressed elsewhere confirms nothing. The move before OnClick brings the ghost to the
        // exact release point.
        if (g_pCaptureWnd == this) {
            OnMouseMove(x, y);
            OnClick();
            g_pCaptureWnd = nullptr;
        }
        break;
    case WM_RBUTTONUP:
        if (g_pCaptureWnd == this) {
            Close(true);
            CDDWindow::Close();
            g_pCaptureWnd = nullptr;
        }
        break;
    // What remains in the range are presses and double clicks of either button; they take the
    // capture that the release cases test for.
    default: g_pCaptureWnd = this; break;
    }
    return 1;
}

bool CRotationTool::GroundPoint(int x, int y, Vec3* pOut)
{
    const bool bShown = m_pGhost && m_pGhost->IsVisible();
    // The ghost sits under the pointer, so the pick could hit it instead of the ground. It is
    // shown again only if it was visible before.
    if (bShown) m_pGhost->Hide();
    C3DObject* pHit = nullptr;
    const bool bHit = viewport[0].Pick(pOut, x, y, &pHit);
    if (bShown) m_pGhost->Show();
    return bHit;
}

void CRotationTool::TurnTowards(int x, int y)
{
    Vec3 p;
    if (!m_pGhost || !GroundPoint(x, y, &p)) return;
    const Vec3 g = *m_pGhost->GetWorldPosition();
    // Heading 0 faces +z, and the angle grows towards -x: a point 10 units away along +x gives
    // atan2(-10, 0), or -pi/2.
    m_pGhost->SetRotation(0.0f, std::atan2(g.x - p.x, p.z - g.z), 0.0f);
}

void CRotationTool::OnMouseMove(int x, int y)
{
    // Drops camera actions still held, such as the zoom bits that the camera bar sets while its
    // buttons are pressed.
    g_dwCameraHeldActions = 0;
    g_ptMouseX = x;
    g_ptMouseY = y;
    TurnTowards(x, y);
    SetGameCursor(CURSOR_ROTATE);
}

void CRotationTool::OnClick()
{
    Apply();
    CDDWindow::Close();
}

CEuler CRotationTool::HeadingToSend() const
{
    CEuler e = m_pGhost ? m_pGhost->eRot : m_eStartRotation;
    // Turning by mouse yields angles from -pi to pi, which can jump by a full circle; this keeps
    // the heading sent near the starting one.
    e.y = NormaliseHeading(e.y, m_eStartRotation.y);
    return e;
}

void CRotationTool::Apply()
{
    alignas(CGameMessage) uint8_t ab[kRotateBuildingSize] = {};
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_ROTATE_BUILDING, kRotateBuildingSize);
    WriteMessageU16(ab, 12, m_oi);
    // The heading is read from the ghost, so the message has to be complete before Close(false)
    // deletes it.
    WriteAngles(ab, 14, HeadingToSend());
    SendToolCommand(ab);
    Close(false);
}

// Ends the tool's work but not its window; callers close or delete that separately. Clearing
// m_pGhost keeps the destructor from deleting the ghost twice.
void CRotationTool::Close(bool bCancel)
{
    if (bCancel && LiveObject(m_oi)) SendReturnUnit(m_oi);
    if (g_pRotationTool == this) g_pRotationTool = nullptr;
    if (m_pGhost) {
        if (m_pGhost->pParent) m_pGhost->pParent->Detach(m_pGhost, 0);
        delete m_pGhost;
        m_pGhost = nullptr;
    }
}

// ---- the placement tool ------------------------------------------------------------------------------

CPlacementTool::CPlacementTool(uint16_t oi, C3DModel* pModel, bool bPlacer) : CRotationTool(oi, pModel, bPlacer)
{
    m_nStage = 0;
    // Set only after the base constructor has closed any earlier tool, whose destructor clears
    // this pointer if it was a placement tool.
    g_pPlacementTool = this;
}

CPlacementTool::~CPlacementTool()
{
    // Close does not touch this pointer, so IsPlacementToolOpen stays true until the window object
    // is destroyed.
    if (g_pPlacementTool == this) g_pPlacementTool = nullptr;
}

void CPlacementTool::OnMouseMove(int x, int y)
{
    // In the second stage the place is fixed and the pointer only turns the ghost.
    if (m_nStage == 1) {
        CRotationTool::OnMouseMove(x, y);
        return;
    }
    g_dwCameraHeldActions = 0;
    g_ptMouseX = x;
    g_ptMouseY = y;
    int nCursor = CURSOR_PLACE_INVALID;
    Vec3 p;
    if (GroundPoint(x, y, &p)) {
        if (CGameObject* pObject = LiveObject(m_oi)) {
            const uint32_t dwKind = PlacedKind(pObject);
            if (dwKind && g_pObjectGrid && g_pObjectGrid->IsSiteAllowedAt(&p, dwKind)) nCursor = CURSOR_PLACE_VALID;
        }
        // The ghost follows the pointer over refused ground too. Each move may take it to another
        // landscape tile, so it is assigned again.
        if (m_pGhost) {
            m_pGhost->SetPosition(p.x, p.y, p.z);
            AttachToGround(m_pGhost);
        }
    }
    if (nCursor != m_nCursorShown) {
        EngineTrace("The placement tool shows cursor %d", nCursor);
        m_nCursorShown = nCursor;
    }
    SetGameCursor(nCursor);
}

void CPlacementTool::OnClick()
{
    // The first click fixes the place and leaves the tool open; the second confirms the heading
    // and sends.
    if (m_nStage == 0) {
        m_nStage = 1;
        return;
    }
    Apply();
    CDDWindow::Close();
}

void CPlacementTool::Apply()
{
    const Vec3 v = m_pGhost ? m_pGhost->vPos : m_vStartPosition;
    // Tests the grid within 5 units of the place. A missing landscape also makes the place invalid
    // and keeps GetExtent from being called on null.
    bool bValid = !GridAreaFlagged(kRefusedPlaceFlag, kPlaceRadius, v.x, v.z) && g_pLandscape;
    if (bValid) {
        float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
        g_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
        // One edge serves for all four sides, which presumes a square landscape centred on the
        // origin: x0 = -512 admits x and z from -512 to 512.
        const float fBound = std::fabs(x0);
        bValid = std::fabs(v.x) <= fBound && std::fabs(v.z) <= fBound;
    }
    if (bValid) {
        const CEuler e = HeadingToSend();
        if (m_bPlacer) {
            BuyPlacedBuilding(v, Vec3(e.x, e.y, e.z), uint32_t(e.m_nOrder));
        } else {
            alignas(CGameMessage) uint8_t ab[kTruckOrderSize] = {};
            reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_TRUCK_ORDER, kTruckOrderSize);
            WriteMessageU16(ab, 12, m_oi);
            WriteMessageF32(ab, 14, v.x);
            WriteMessageF32(ab, 18, v.y);
            WriteMessageF32(ab, 22, v.z);
            WriteAngles(ab, 26, e);
            SendToolCommand(ab);
        }
    }
    // Reached for a refused place as well: the tool ends without sending a command, and since this
    // is no cancel, no return command goes out either.
    Close(false);
}

// ---- opening and closing -----------------------------------------------------------------------------

void OpenRotationTool(uint16_t oi, C3DModel* pModel, bool bPlacer)
{
    CMasterInterface* pScreen = GetMasterInterface();
    if (!pScreen) return;
    pScreen->AddChild(new CRotationTool(oi, pModel, bPlacer));
}

void OpenPlacementTool(uint16_t oi, C3DModel* pModel, bool bPlacer)
{
    CMasterInterface* pScreen = GetMasterInterface();
    // Checked before the tool is constructed, since the constructor would already cancel the open
    // one.
    if (!pModel || !pScreen) return;
    pScreen->AddChild(new CPlacementTool(oi, pModel, bPlacer));
}

void OpenRotationTool(uint16_t oi) { OpenRotationTool(oi, nullptr, false); }

void CloseRotationTool()
{
    CRotationTool* pTool = g_pRotationTool;
    if (!pTool) return;
    pTool->Close(true);
    // The window leaves its parent before it is deleted, so that the parent holds no dangling
    // child.
    if (CDDWindow* pParent = pTool->GetParent()) pParent->RemoveChild(pTool);
    delete pTool;
}

// Also answers for an open placement tool, since that registers here through its base constructor.
uint16_t GetRotationToolObject() { return g_pRotationTool ? g_pRotationTool->GetObject() : 0xFFFF; }

bool IsPlacementToolOpen() { return g_pPlacementTool != nullptr; }
