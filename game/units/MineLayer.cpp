// The mine layer: its laying states, the queued mine points, placing a mine, restocking at
// a stock yard or an ammunition plant, and its record.
#include "units/MineLayer.h"

#include "3derr.h"
#include "Model.h"
#include "RecordBytes.h"
#include "economy/Building.h"
#include "economy/Extractor.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/ArmedWeapons.h"
#include "objects/Attack.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "economy/Extractor.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "units/LandMine.h"
#include "units/MineSweeper.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// GetSoundId answers with this one number for the events 0 to 3, so the loop sound set at birth
// and those events share it.
constexpr int kLayerSound = 27;
constexpr uint32_t kTypeStockYard = 0x60107;
// Compared through HasType, while the stock yard's type is compared whole. GoRestockAt narrows the
// match further to a plant whose product is ammunition.
constexpr uint32_t kTypePlantMask = 0x60100;
constexpr uint32_t kLandFlag = 0x1;
constexpr uint32_t kStateBurning = 0x400000;
// The most layers the click's command lists.
constexpr int kMaxClickLayers = 100;

// Without an object grid no point counts as land. NavMoveTo then captures no place and handles the
// order as an ordinary move.
bool IsLandAt(const Vec3& v) { return g_pObjectGrid && g_pObjectGrid->IsAreaFlagged(kLandFlag, 0.0f, v.x, v.z); }

float WorkRateOf(CGameObject* pBuilding)
{
    const CBuilding* p = AsBuilding(pBuilding);
    return p ? p->m_fWorkRate : 0.0f;
}

// What a building hands out per slice: max(1, trunc(work rate x 7)).
int32_t PerSliceAmount(CGameObject* pBuilding) { return std::max(1, FloatToInt(WorkRateOf(pBuilding) * 7.0f)); }

// Idle and leaving layers both fall through to the default text.
int StateText(int32_t nState)
{
    switch (nState) {
    case LAYER_PLACE_CHOSEN:
    case LAYER_DRIVING:
        return 799;
    case LAYER_FIND_YARD:
    case LAYER_WAIT_ENTRY:
        return 792;
    case LAYER_RESTOCKING:
        return 793;
    default:
        return 791;
    }
}

// The fixed x, y, z order and 12 bytes per point are what ReadVec and the size check in ReadRecord
// count on.
void PutVec(std::vector<uint8_t>& out, const Vec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

// Stops at the first failed read and may leave the target half filled, so ReadRecord reads into
// locals first.
bool ReadVec(CRecordReader& in, Vec3* pOut)
{
    return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->y) && in.ReadF32(&pOut->z);
}

// The height stays out of the sum: two points that differ only in y give the same checksum.
uint32_t ChecksumXZ(uint32_t dwSum, const Vec3& v)
{
    dwSum = UpdateChecksum(dwSum, &v.x, 4, 1);
    return UpdateChecksum(dwSum, &v.z, 4, 1);
}

} // namespace

// The type must match exactly before the cast is tried; null input gives null.
CMineLayer* AsMineLayer(CGameObject* pObject)
{
    if (!pObject || pObject->Type != CMineLayer::TYPE)
        return nullptr;
    return dynamic_cast<CMineLayer*>(pObject);
}

CMineLayer::CMineLayer(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CVehicle(pMsg, pSpec)
{
    auto* pNode = new C3DObject;
    // A refused node was never attached to the unit, so it is still owned here and must be
    // deleted. m_pPartNode then stays null and ReleasePoint falls back to the layer's position.
    if (AttachDesignPartNode(this, pNode))
        m_pPartNode = pNode;
    else
        delete pNode;
    SetLoopSound(GetSoundId(0));
    // From here on the navigator passes its orders to this object, which lets NavMoveTo tell a
    // mine place from a plain move.
    if (HasNavigator())
        m_Navigator.m_pOrders = this;
}

// The part node is a child of the scene tree and goes with it.
CMineLayer::~CMineLayer()
{
    // The navigator belongs to a base class and outlives this part of the object, so it must not
    // keep a pointer to the hooks while the bases are torn down.
    m_Navigator.m_pOrders = nullptr;
}

int CMineLayer::GetSoundId(int nEvent)
{
    if (nEvent >= 0 && nEvent <= 3)
        return kLayerSound;
    return CVehicle::GetSoundId(nEvent);
}

float CMineLayer::GetSightReach() const { return fRadiusXZ + SIGHT_REACH; }

void CMineLayer::ShowInfo()
{
    CVehicle::ShowInfo();
    // Stock and laying state are shown to the owner's side only; other viewers get just the
    // vehicle's lines.
    if (!IsViewedByOwnerSide())
        return;
    // PlaceMine uses up no mines in a skirmish, so a fixed text takes the place of the stock bar.
    if (g_GameRules.IsSkirmish())
        AddInfoText(GetGameText(130), GetGameText(279));
    else
        AddInfoBar(GetGameText(130), GetMinesLeft(), m_usMaxMines, 255, 0xFF00);
    AddInfoText(GetGameText(790), GetGameText(StateText(m_lmpState)));
}

bool CMineLayer::OnClick()
{
    std::vector<uint16_t> selection;
    GetOwnSelection(&selection);
    // A click on a layer outside the player's own selection is an ordinary vehicle click. Only a
    // click on a selected layer starts the laying command.
    if (std::find(selection.begin(), selection.end(), m_oi) == selection.end())
        return CVehicle::OnClick();
    std::vector<uint16_t> layers;
    for (uint16_t oi : selection) {
        CGameObject* p = GetGameObject(oi);
        if (p && p->Type == TYPE && int(layers.size()) < kMaxClickLayers)
            layers.push_back(oi);
    }
    // The count sits at offset 12 and the 16-bit object ids follow from 14. Three layers make 14 +
    // 2 * 3 = 20 bytes, with ids at 14, 16 and 18.
    std::vector<uint8_t> message(14 + 2 * layers.size());
    auto* pMessage = reinterpret_cast<CGameMessage*>(message.data());
    pMessage->Clear(CMD_MINE_LAYER_START, int32_t(message.size()));
    WriteMessageU16(message.data(), 12, uint16_t(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i)
        WriteMessageU16(message.data(), 14 + 2 * i, layers[i]);
    SendGameMessage(pMessage);
    return true;
}

// ---- Orders -----------------------------------------------------------------------------

int CMineLayer::OnMoveOrder(CNavigator&) { return 1; }

int CMineLayer::OnCancelOrder(CNavigator&)
{
    CancelLaying();
    return 1;
}

int CMineLayer::MoveTo(CNavigator&, const Vec3* pPos, float fLess, float fClose, int why)
{
    return NavMoveTo(pPos, fLess, fClose, why);
}

// Decides what a move means. A mode 1 move becomes a mine place if the layer is ready, has mines
// left and the point is on land; any other mode 1 move ends the laying and drives there. Mode 2 is
// the layer's own drive and leaves the queue alone.
int CMineLayer::NavMoveTo(const Vec3* pPos, float fLess, float fClose, int why)
{
    if (!pPos)
        return 0;
    if (m_usMinesPlaced < m_usMaxMines && m_bReadyToPlace && why == 1 && IsLandAt(*pPos)) {
        m_vPlacePostion = *pPos;
        m_lmpState = LAYER_PLACE_CHOSEN;
        // The readiness is good for one point. UpdateSlice raises it again when it takes the next
        // point from the list.
        m_bReadyToPlace = 0;
        return 1;
    }
    if (why == 1)
        CancelLaying();
    return m_Navigator.MoveToPoint(pPos, fLess, fClose, why);
}

// Drops the queued points and returns to idle from whatever state the layer was in. The mines
// already placed stay counted, so an empty layer starts looking for a yard on its next stepped
// slice.
void CMineLayer::CancelLaying()
{
    m_Navigator.Stop();
    m_aMinePoints.clear();
    m_aMinePoints.shrink_to_fit();
    // This count mirrors the vector's size for the checksum and the dump, so every change to the
    // list must update it too.
    m_nMinePointList = 0;
    m_lmpState = LAYER_IDLE;
}

void CMineLayer::AddMinePoint(const Vec3& vPoint)
{
    // With 30 mines at most and 27 placed, the list takes three points; a fourth is dropped
    // silently.
    if (int(m_aMinePoints.size()) >= GetMinesLeft())
        return;
    m_aMinePoints.push_back(vPoint);
    m_nMinePointList = int32_t(m_aMinePoints.size());
}

int32_t CMineLayer::RestockMines(int nMines)
{
    // Clamping keeps the unsigned count from wrapping and turns a negative request into 0. With 5
    // placed and 8 asked for, 5 are refilled and 1000 is returned; the ammunition itself is not
    // taken here.
    const int n = std::clamp(nMines, 0, int(m_usMinesPlaced));
    m_usMinesPlaced = uint16_t(m_usMinesPlaced - n);
    return n * AMMO_PER_MINE;
}

void CMineLayer::GoRestockAt(uint16_t oiBuilding)
{
    CGameObject* pBuilding = GetGameObject(oiBuilding);
    if (!pBuilding)
        return;
    const bool bYard = pBuilding->Type == kTypeStockYard;
    const CExtractor* pPlant = AsExtractor(pBuilding);
    const bool bAmmoPlant =
        HasType(pBuilding->Type, kTypePlantMask) && pPlant && pPlant->MyProduct == kResourceAmmunition;
    // Any other building leaves the layer's state and queue untouched.
    if (!bYard && !bAmmoPlant)
        return;
    if (CBuilding* p = AsBuilding(pBuilding))
        p->AddWaiting(m_oi);
    m_oiBuildingToEnter = oiBuilding;
    // The layer drives back to this spot after restocking. Queued mine points are kept, and laying
    // resumes from them once it is idle again.
    m_vReturnPos = vWorldPos;
    m_lmpState = LAYER_WAIT_ENTRY;
}

// ---- Slice ------------------------------------------------------------------------------

int CMineLayer::UpdateSlice(int bStep)
{
    // The vehicle's own slice runs first, and a 0 from it ends the work before any layer state is
    // touched. Without bStep the laying states do not advance.
    if (CVehicle::UpdateSlice(bStep) == 0)
        return 0;
    if (!bStep)
        return 1;
    switch (m_lmpState) {
    case LAYER_IDLE:
        if (!m_aMinePoints.empty()) {
            // Readiness must be set before the move: the mode 1 order comes back through the
            // navigator's hook to NavMoveTo, which needs the flag to take the point as a mine
            // place. The point stays in the list until PlaceMine removes it.
            m_bReadyToPlace = 1;
            m_bPlacingFromList = 1;
            const Vec3 vPoint = m_aMinePoints.front();
            m_Navigator.MoveTo(&vPoint, 0.0f, PLACE_RADIUS, 1);
        } else if (m_usMinesPlaced == m_usMaxMines) {
            m_vReturnPos = vWorldPos;
            m_lmpState = LAYER_FIND_YARD;
        }
        break;
    case LAYER_PLACE_CHOSEN:
        m_Navigator.Stop();
        // Mode 2 keeps NavMoveTo from reading this drive as a player's order, which would clear
        // the queue.
        m_Navigator.MoveTo(&m_vPlacePostion, 0.0f, PLACE_RADIUS, 2);
        m_lmpState = LAYER_DRIVING;
        break;
    case LAYER_DRIVING:
        if (State & STATE_STOPPED) {
            // Judged on the squared distance: 3 units off in x alone gives 9 and lays the mine,
            // while 3 in x and 2 in z gives 13 and the drive is ordered again.
            if (IsWithinDistanceXZ(&vWorldPos, &m_vPlacePostion, PLACE_REACH_SQ))
                PlaceMine();
            else
                m_lmpState = LAYER_PLACE_CHOSEN;
        }
        break;
    case LAYER_FIND_YARD: {
        const uint16_t oiYard = FindNearestStockYard(&vWorldPos, m_wPlayer);
        // With no yard found the state stays as it is, and the search is repeated on the next
        // stepped slice.
        if (CGameObject* pYard = GetGameObject(oiYard)) {
            if (CBuilding* p = AsBuilding(pYard))
                p->AddWaiting(m_oi);
            m_oiBuildingToEnter = oiYard;
            m_lmpState = LAYER_WAIT_ENTRY;
        }
        break;
    }
    case LAYER_WAIT_ENTRY:
        // The second test matters because both ids can be kNoObject, which would otherwise pass as
        // having entered.
        if (m_oiContainedBy == m_oiBuildingToEnter && m_oiContainedBy != kNoObject) {
            m_lmpState = LAYER_RESTOCKING;
        } else if (!GetGameObject(m_oiBuildingToEnter)) {
            // The building went before the layer got in: it looks for another.
            m_oiBuildingToEnter = kNoObject;
            m_lmpState = LAYER_FIND_YARD;
        }
        break;
    case LAYER_RESTOCKING:
        StepRestock();
        break;
    case LAYER_LEAVING:
        // Waits until the layer is outside before the drive back is ordered. It goes idle at once,
        // so a queued point can replace that drive on the next stepped slice.
        if (m_oiContainedBy == kNoObject) {
            m_oiBuildingToEnter = kNoObject;
            m_Navigator.MoveTo(&m_vReturnPos, 0.0f, PLACE_RADIUS, 2);
            m_lmpState = LAYER_IDLE;
        }
        break;
    default:
        break;
    }
    return 1;
}

int CMineLayer::BuyMines(CGameObject* pBuilding)
{
    // Never asks for more than is missing: with 2 mines placed and 3 allowed per slice, it wants 2
    // and requests 400 ammunition.
    const int32_t nWanted = std::min<int32_t>(m_usMinesPlaced, PerSliceAmount(pBuilding));
    const int32_t nTaken = ExtractorTakeResource(pBuilding, kResourceAmmunition, nWanted * AMMO_PER_MINE);
    return std::clamp<int32_t>(nTaken / AMMO_PER_MINE, 0, nWanted);
}

int CMineLayer::BuyFuel(CGameObject* pBuilding)
{
    // A negative answer counts as no fuel.
    return std::max(0, ExtractorTakeResource(pBuilding, kResourceFuel, PerSliceAmount(pBuilding)));
}

// One slice inside the building. The layer stays as long as a slice brings it at least one mine or
// some fuel, so it leaves both when it is full and when the building has nothing more to give.
void CMineLayer::StepRestock()
{
    CGameObject* pBuilding = GetGameObject(m_oiContainedBy);
    // With the building gone or destroyed there is no door to leave by, so the containment is
    // cleared here and LAYER_LEAVING is skipped.
    if (!pBuilding || (pBuilding->State & STATE_DESTROYED)) {
        m_oiContainedBy = kNoObject;
        m_lmpState = LAYER_IDLE;
        return;
    }
    const int nBought = m_usMinesPlaced > 0 ? BuyMines(pBuilding) : 0;
    int nFuel = 0;
    // Repair and fuel come from a stock yard only; an ammunition plant supplies just mines.
    if (pBuilding->Type == kTypeStockYard) {
        if (m_dwCurrentHitPoints < m_dwMaxHitPoints) {
            // The hull is restored in full within one slice. The burning and smoke bits are
            // cleared together with their effects, so state and display stay in step.
            m_dwCurrentHitPoints = m_dwMaxHitPoints;
            if (State & kStateBurning) {
                RemoveEffects(6, -1, -1);
                State &= ~kStateBurning;
            }
            if (State & STATE_DAMAGE_SMOKE) {
                RemoveEffects(4, -1, -1);
                State &= ~STATE_DAMAGE_SMOKE;
            }
        }
        if (m_fFuelGuzzled != 0.0f)
            nFuel = BuyFuel(pBuilding);
    }
    m_usMinesPlaced = uint16_t(m_usMinesPlaced - std::min<int>(nBought, m_usMinesPlaced));
    if (nFuel > 0)
        AddFuel(float(nFuel));
    if (nBought > 0 || nFuel > 0)
        return;
    // Out of the queue and through the door.
    if (CBuilding* p = AsBuilding(pBuilding))
        p->RemoveWaiting(this);
    // The state waits in LAYER_LEAVING until the containment is cleared, and only then drives
    // back.
    m_lmpState = LAYER_LEAVING;
}

Vec3 CMineLayer::ReleasePoint()
{
    Vec3 vRelease = vWorldPos;
    const C3DModel* pPartModel = m_pPartNode ? m_pPartNode->pModel : nullptr;
    Vec3 vMuzzle;
    if (pPartModel && pPartModel->FindPoint("muzzle1", &vMuzzle)) {
        // The node's world matrix is refreshed before it is used; otherwise the muzzle point could
        // be transformed with an outdated position.
        UpdateTransform(1);
        VectorTransform(&vRelease, &vMuzzle, &m_pPartNode->mWorld);
    }
    return vRelease;
}

void CMineLayer::PlaceMine()
{
    // The point is taken off the list and the state set to idle before anything can fail, so a
    // mine that cannot be spawned is not tried again at the same point.
    if (m_bPlacingFromList) {
        m_bPlacingFromList = 0;
        if (!m_aMinePoints.empty())
            m_aMinePoints.erase(m_aMinePoints.begin());
        m_nMinePointList = int32_t(m_aMinePoints.size());
    }
    m_lmpState = LAYER_IDLE;
    // A kind without a mine record lays nothing and uses up nothing.
    const int nOwner = m_wPlayer;
    // Guards the per-player spec tables indexed below.
    if (nOwner >= kMaxPlayers)
        return;
    const int nSpec = FindSpecIndexByType(int32_t(CLandMine::TYPE), g_aUnitSpecs[nOwner], g_anUnitSpecCount[nOwner]);
    if (nSpec < 0)
        return;
    const Vec3 vRelease = ReleasePoint();
    CLandMine* pMine = AsLandMine(GetGameObject(SpawnObject(nSpec, &vRelease, nOwner, 0.0f)));
    if (!pMine)
        return;
    // Counted only after a mine really exists, and not in a skirmish, where laying never empties
    // the layer.
    if (!g_GameRules.IsSkirmish())
        ++m_usMinesPlaced;
    pMine->Drop(vRelease);
}

// ---- Record -----------------------------------------------------------------------------

void CMineLayer::Save(std::vector<uint8_t>& out) const
{
    // The field order must match ReadRecord. After the vehicle's part come 46 bytes plus 12 per
    // point, so three points make 82.
    CVehicle::Save(out);
    PutU16(out, m_usMaxMines);
    PutU16(out, m_usMinesPlaced);
    PutU32(out, uint32_t(m_lmpState));
    PutVec(out, m_vPlacePostion);
    PutU32(out, uint32_t(m_bReadyToPlace));
    PutU32(out, uint32_t(m_aMinePoints.size()));
    for (const Vec3& v : m_aMinePoints)
        PutVec(out, v);
    PutU32(out, uint32_t(m_bPlacingFromList));
    PutVec(out, m_vReturnPos);
    PutU16(out, m_oiBuildingToEnter);
}

bool CMineLayer::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CVehicle::ReadRecord(in, nLength, bApply))
        return false;
    // With no length given, only the vehicle's part is read and the layer's own fields keep their
    // values.
    if (nLength <= 0)
        return true;
    // All of the layer's values go into locals first, so a short or refused record changes none of
    // its own fields.
    uint16_t usMax = 0, usPlaced = 0, oiBuilding = 0;
    int32_t nState = 0, bReady = 0, nPoints = 0, bFromList = 0;
    Vec3 vPlace, vReturn;
    if (!in.ReadU16(&usMax) || !in.ReadU16(&usPlaced) || !in.ReadI32(&nState) || !ReadVec(in, &vPlace) ||
        !in.ReadI32(&bReady) || !in.ReadI32(&nPoints))
        return false;
    // Placed mines may not exceed the maximum, or GetMinesLeft would go negative. The point count
    // is checked against both the limit of 30 and the bytes left before the vector is sized from
    // it; 30 points need 360 bytes.
    if (usMax > MAX_MINES || usPlaced > usMax || nState < LAYER_IDLE || nState > LAYER_LEAVING || nPoints < 0 ||
        nPoints > int32_t(MAX_MINES) || size_t(nPoints) * 12 > in.Left()) {
        EngineTrace("mine layer %d: record refused (mines %u/%u, state %d, points %d)", int(m_oi), unsigned(usPlaced),
                    unsigned(usMax), int(nState), int(nPoints));
        return false;
    }
    std::vector<Vec3> points(static_cast<size_t>(nPoints));
    for (Vec3& v : points)
        if (!ReadVec(in, &v))
            return false;
    if (!in.ReadI32(&bFromList) || !ReadVec(in, &vReturn) || !in.ReadU16(&oiBuilding))
        return false;
    // Without bApply the record is only checked and its data consumed.
    if (bApply) {
        m_usMaxMines = usMax;
        m_usMinesPlaced = usPlaced;
        m_lmpState = nState;
        m_vPlacePostion = vPlace;
        m_bReadyToPlace = bReady;
        m_aMinePoints = std::move(points);
        m_nMinePointList = nPoints;
        m_bPlacingFromList = bFromList;
        m_vReturnPos = vReturn;
        m_oiBuildingToEnter = oiBuilding;
    }
    return true;
}

void CMineLayer::ComputeChecksum()
{
    CVehicle::ComputeChecksum();
    // Continues from the vehicle's sum, so the base call must come first. The order of the fields
    // is part of the result.
    uint32_t dwSum = Checksum;
    dwSum = UpdateChecksum(dwSum, &m_usMaxMines, 2, 0);
    dwSum = UpdateChecksum(dwSum, &m_usMinesPlaced, 2, 0);
    dwSum = UpdateChecksum(dwSum, &m_lmpState, 4, 0);
    dwSum = ChecksumXZ(dwSum, m_vPlacePostion);
    dwSum = UpdateChecksum(dwSum, &m_bReadyToPlace, 4, 0);
    dwSum = UpdateChecksum(dwSum, &m_nMinePointList, 4, 0);
    for (const Vec3& v : m_aMinePoints)
        dwSum = ChecksumXZ(dwSum, v);
    dwSum = UpdateChecksum(dwSum, &m_bPlacingFromList, 4, 0);
    dwSum = ChecksumXZ(dwSum, m_vReturnPos);
    dwSum = UpdateChecksum(dwSum, &m_oiBuildingToEnter, 2, 0);
    Checksum = dwSum;
}

void CMineLayer::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    // Levels 0 and 1 print the vehicle's part only.
    if (nLevel <= 1)
        return;
    TracePrint(nLevel,
               " m_usMaxMines%d m_usMinesPlaced=%d m_lmpState=%d m_vPlacePostion=%.2f %.2f %.2f m_bReadyToPlace=%d "
               "m_nMinePointList=%d m_bPlacingFromList=%d m_vReturnPos=%.2f %.2f %.2f m_oiBuildingToEnter=%d",
               m_usMaxMines, m_usMinesPlaced, m_lmpState, double(m_vPlacePostion.x), double(m_vPlacePostion.y),
               double(m_vPlacePostion.z), m_bReadyToPlace, m_nMinePointList, m_bPlacingFromList,
               double(m_vReturnPos.x), double(m_vReturnPos.y), double(m_vReturnPos.z), m_oiBuildingToEnter);
    for (size_t i = 0; i < m_aMinePoints.size(); ++i)
        TracePrint(nLevel, " Point %d: %.2f %.2f %.2f", int(i), double(m_aMinePoints[i].x),
                   double(m_aMinePoints[i].y), double(m_aMinePoints[i].z));
}

CGameObject* ConstructMineLayer(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    // If memory for the layer itself runs out, the factory gets null and no exception.
    return new (std::nothrow) CMineLayer(pMsg, pSpec);
}
