// The construction truck: drives to its build position, unpacks, lets the building grow,
// has it created and removes itself; a packed truck hands on stocks, workers and rounds.
#include "objects/ConstructionTruck.h"

#include "AnimController.h"
#include "ModelAnim.h"
#include "RecordBytes.h"
#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "economy/Building.h"
#include "economy/Extractor.h"
#include "economy/Resources.h"
#include "interface/BuildingPurchase.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/ObjectRemoval.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "shell/Shell.h"
#include "units/DeployableUnit.h"

#include <algorithm>

namespace {

constexpr float kUnpackDistance = 15.0f;
// A record never carries more workers than this: a building holds far fewer.
constexpr int32_t kMaxTruckWorkers = 1024;

// A missing controller counts as finished, so a truck without a model animation passes through
// TRUCK_UNPACKING instead of waiting there for ever. The controller is brought up to the present
// game time before its state is read, so an animation that ends in this slice is noticed at once.
bool AnimationDone(CAnimController* pAnim)
{
    if (!pAnim)
        return true;
    pAnim->Update(g_dwGameTime);
    return pAnim->m_dwState == ANIM_STOPPED;
}

} // namespace

// Field order and widths must stay the same as in ReadWorkerRecord. One worker takes 4 + 4 + 4 + 4
// + 2 + 4 = 22 bytes; a change here also concerns kWorkerRecordBytes, with which ReadRecord checks
// the worker count.
void PutWorkerRecord(std::vector<uint8_t>& out, const WorkerRecord& w)
{
    PutF32(out, w.m_fStartWorkEfficiency);
    PutF32(out, w.m_fCurrentWorkEfficiency);
    PutU32(out, uint32_t(w.m_nSkillLevel));
    PutU32(out, uint32_t(w.m_nStamina));
    PutU16(out, w.m_oiEmployer);
    PutU32(out, uint32_t(w.m_nMorale));
}

// The && chain reads in the written order and stops at the first failure. *pOut may then be partly
// filled, so the caller has to drop it, as ReadRecord does.
bool ReadWorkerRecord(CRecordReader& in, WorkerRecord* pOut)
{
    return in.ReadF32(&pOut->m_fStartWorkEfficiency) && in.ReadF32(&pOut->m_fCurrentWorkEfficiency) &&
           in.ReadI32(&pOut->m_nSkillLevel) && in.ReadI32(&pOut->m_nStamina) && in.ReadU16(&pOut->m_oiEmployer) &&
           in.ReadI32(&pOut->m_nMorale);
}

// Adds field by field rather than the whole struct, so padding bytes cannot enter the sum. The two
// floats go in with a last argument of 1, while ComputeChecksum adds the same fields with 0, so
// the two pieces of code are not interchangeable.
uint32_t ChecksumWorkerRecord(uint32_t dwSum, const WorkerRecord& w)
{
    dwSum = UpdateChecksum(dwSum, &w.m_fStartWorkEfficiency, 4, 1);
    dwSum = UpdateChecksum(dwSum, &w.m_fCurrentWorkEfficiency, 4, 1);
    dwSum = UpdateChecksum(dwSum, &w.m_nSkillLevel, 4, 0);
    dwSum = UpdateChecksum(dwSum, &w.m_nStamina, 4, 0);
    dwSum = UpdateChecksum(dwSum, &w.m_oiEmployer, 2, 0);
    return UpdateChecksum(dwSum, &w.m_nMorale, 4, 0);
}

// A count read from a record: not negative, not above the bound and its entries fit in
// what is left.

std::vector<WorkerRecord> GrowWorkerArray(const std::vector<WorkerRecord>& old, int nAdd)
{
    // Works on a copy and leaves the old list alone. New entries are all zero, and a negative nAdd
    // counts as 0: 3 workers and nAdd 2 give 5 entries, the last two zeroed.
    std::vector<WorkerRecord> grown(old);
    grown.resize(old.size() + size_t(std::max(0, nAdd)), WorkerRecord{0.0f, 0.0f, 0, 0, 0, 0});
    return grown;
}

// Gives the lowest resource index with a positive amount in the spec. The result 0 is ambiguous:
// it can mean resource 0, a null spec, another type of object or a spec without any positive
// amount.
int GetBuildingResource(const UnitSpec* pSpec)
{
    if (!pSpec || !HasType(uint32_t(pSpec->nTypeCode), 0x20100))
        return 0;
    for (int i = 0; i < 11; ++i)
        if (GetSpecResource(pSpec, i) > 0)
            return i;
    return 0;
}

ConstructionTruck::ConstructionTruck(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec,
                                     const ObjectBirthMessage* pBuildingBirth, const UnitSpec* pBuildingSpec)
    : CVehicle(pMsg, pSpec), m_pBuildingSpec(pBuildingSpec)
{
    // The message is copied, because CreateBuilding needs it many slices later, when the caller's
    // own may be gone.
    if (pBuildingBirth)
        m_BuildingBirth = *pBuildingBirth;
    // Takes just the heading from the birth and levels the other two axes. SetBuildPosition later
    // replaces the whole rotation.
    m_eBuildRotation = Vec3(0.0f, pMsg ? pMsg->vRot.y : 0.0f, 0.0f);
    // The bound check keeps the index inside g_aPlayers. The destructor undoes this entry under
    // the same check, so the player keeps no pointer to a deleted truck.
    if (m_wPlayer < kPlayerCount)
        g_aPlayers[m_wPlayer].AddConstructionTruck(this);
}

ConstructionTruck::~ConstructionTruck()
{
    if (m_wPlayer < kPlayerCount)
        g_aPlayers[m_wPlayer].RemoveConstructionTruck(this);
}

bool ConstructionTruck::SetState(uint32_t dwBits)
{
    // The base has to take the new bits first, since the test below asks for the state after the
    // change. A truck that no longer moves then has its driving animation paused.
    const bool bChanged = CVehicle::SetState(dwBits);
    if (pFrameAnim && !IsMovingState())
        pFrameAnim->Pause(1);
    return bChanged;
}

void ConstructionTruck::Remove()
{
    // The plan knows the truck by its id, so it is told before the base class takes the object
    // down.
    RemoveFromBasePlan(m_wPlayer, m_oi);
    m_bPlacedMarker = 0;
    CVehicle::Remove();
}

void ConstructionTruck::ShowInfo()
{
    CVehicle::ShowInfo();
    // The planned building is shown to the owner's side alone. A missing spec or name becomes an
    // empty string, so the format never receives a null pointer.
    if (IsViewedByOwnerSide())
        AddInfoText(GetGameText(874), m_pBuildingSpec && m_pBuildingSpec->pszName ? m_pBuildingSpec->pszName : "");
}

void ConstructionTruck::SetBuildPosition(const Vec3* pPos, const Vec3* pRot)
{
    // UpdateSlice gives a move order only to a truck that stands still. Without this stop, a truck
    // under way would first finish the drive to its old place. Both pointers are dereferenced
    // unchecked and must not be null.
    if (IsMovingState() && HasNavigator())
        m_Navigator.Stop();
    m_vBuildPosition = *pPos;
    m_bBuildPosSet = 1;
    m_eBuildRotation = *pRot;
    m_bBuildRotationSet = 1;
    m_bPlacedMarker = 1;
}

void ConstructionTruck::SetBuildPositionAt(CGameObject* pObject)
{
    // The position is copied at this moment, so the build position does not follow the object if
    // it moves later. The rotation stays as it was.
    m_bBuildPosSet = 1;
    m_vBuildPosition = pObject->vWorldPos;
    m_pBuildTarget = pObject;
}

bool ConstructionTruck::IsNearBuildPosition(float fDist) const
{
    return OctagonalDistanceXZ(vWorldPos, m_vBuildPosition) < fDist;
}

void ConstructionTruck::OnCancel()
{
    // Without this flag UpdateSlice neither drives nor starts to unpack. The later modes do not
    // look at it, so a truck that has left TRUCK_WAITING goes on building.
    m_bBuildPosSet = 0;
    m_bPlacedMarker = 0;
}

void ConstructionTruck::BeginConstruction()
{
    // Lets a truck begin once: a second call would restart the animation and add the site again.
    if (m_nConstructionMode != TRUCK_WAITING)
        return;
    StartUnpacking();
    AddTruckSite(m_wPlayer, this);
}

void ConstructionTruck::StartBuilding()
{
    if (PendingBuildJobs() > 0)
        return;
    // Only the owner chooses the place; a replay carries the place as it was chosen.
    if (m_wPlayer != g_nLocalPlayer || g_bPlayingReplay)
        return;
    OpenPlacementTool(m_oi, GetPlacedBuildingModel(m_pBuildingSpec), false);
}

void ConstructionTruck::StartUnpacking()
{
    // The model is exchanged before the animation starts. ReadRecord repeats this exchange for a
    // loaded truck that is past TRUCK_WAITING, because the model is not part of the record.
    if (m_pSpec && m_pSpec->pConstructionModel)
        pModel = m_pSpec->pConstructionModel;
    if (pModelAnim) {
        // The birth set the first controller up like a driving animation (looping, at the
        // speed's rate, paused): unpacking plays it once, in its own time, or the truck
        // never finishes.
        pModelAnim->Stop();
        pModelAnim->SetMode(1);
        pModelAnim->SetRate(1.0f);
        pModelAnim->Start(g_dwGameTime);
    }
    m_nConstructionMode = TRUCK_UNPACKING;
}

void ConstructionTruck::PlaceBuildingModel()
{
    // The start time is kept in the record by SaveRest and ReadRest.
    m_dwAnimStart = g_dwGameTime;
    m_nConstructionMode = TRUCK_GROWING;
}

// A result of 0 means that the truck is finished with. After a successful CreateBuilding the
// object is deleted, so neither this method nor its caller may use a member afterwards.
int ConstructionTruck::UpdateSlice(int bStep)
{
    if (CVehicle::UpdateSlice(bStep) == 0)
        return 0;
    // Without a step only the vehicle part is updated; the construction mode stands still.
    if (!bStep)
        return 1;
    // Asked anew in each stepped slice while the truck waits, so a drive that ends too far away is
    // followed by another order. A truck 40 away is sent off; if it halts at 12, it begins to
    // unpack. One carried inside another object does neither.
    if (m_nConstructionMode == TRUCK_WAITING && m_bBuildPosSet && !IsMovingState() && m_oiContainedBy == kNoObject) {
        if (IsNearBuildPosition(kUnpackDistance))
            BeginConstruction();
        else if (HasNavigator())
            m_Navigator.MoveTo(&m_vBuildPosition, 0.0f, 10.0f, 2);
    }
    // Takes at most one mode per slice. BeginConstruction above may already have set
    // TRUCK_UNPACKING in this same slice, so a truck without an animation goes to TRUCK_PLACING in
    // slice 1, TRUCK_GROWING in slice 2, TRUCK_FINAL in slice 3 and attempts the creation in slice
    // 4.
    switch (m_nConstructionMode) {
    case TRUCK_UNPACKING:
        if (AnimationDone(pModelAnim))
            m_nConstructionMode = TRUCK_PLACING;
        return 1;
    case TRUCK_PLACING:
        PlaceBuildingModel();
        return 1;
    case TRUCK_GROWING:
        // The growing model plays on the building's scene object, which the landscape
        // shows; the world only waits for the slice after the growth began.
        m_nConstructionMode = TRUCK_FINAL;
        return 1;
    case TRUCK_FINAL:
    case TRUCK_CREATING:
        // Set before the attempt, so that a failed one comes back to this case in the next slice,
        // and also after a save in between.
        m_nConstructionMode = TRUCK_CREATING;
        return CreateBuilding() ? 0 : 1;
    default:
        return 1;
    }
}

bool ConstructionTruck::CreateBuilding()
{
    const uint16_t oiNew = GetNextObjectId(m_wPlayer);
    // No free index: the truck stays in this mode and tries again next slice, so the
    // building is not lost.
    if (oiNew == kNoObject)
        return false;
    m_BuildingBirth.oi = oiNew;
    m_BuildingBirth.nPlayer = m_wPlayer;
    // The birth uses the spot where the truck stands, not m_vBuildPosition, which may lie almost
    // kUnpackDistance away.
    m_BuildingBirth.vPos = vWorldPos;
    BirthStructure(&m_BuildingBirth, m_bBirthFlag);
    if (CGameObject* pBuilding = GetGameObject(oiNew)) {
        SetTruckBuilding(m_wPlayer, this, oiNew);
        if (pBuilding->Type & TYPE_STRUCTURE) {
            CBuilding* pAsBuilding = AsBuilding(pBuilding);
            // Without a chosen rotation the one in the birth message stands.
            if (m_bBuildRotationSet) {
                if (pAsBuilding)
                    pAsBuilding->StartRotation(m_eBuildRotation);
                m_bPlacedMarker = 0;
            }
            if (pAsBuilding)
                pAsBuilding->SetUpDoor();
            ApplyPackedContents(pBuilding);
        }
        if (pBuilding->Type == 0x801) {
            // In demo mode computer players take the same branch as human ones, and
            // OnComputerUnitBuilt is not called.
            if (!IsComputerPlayer(m_wPlayer) || g_bDemoMode) {
                // A unit that was packed gets back the rounds the truck kept.
                if (m_bBeenPacked)
                    if (CDeployableUnit* pUnit = AsDeployableUnit(pBuilding))
                        pUnit->SetAmmo(m_nAmmo);
            } else {
                OnComputerUnitBuilt(m_wPlayer, pBuilding);
            }
        }
        // Damage to the truck passes to the building: 150 of 200 points give a ratio of 0.75. A
        // maximum of 0 would divide by zero; it yields 0 instead, and a ratio of 0 is then raised
        // to 1, so the building is not scaled down to nothing.
        float fRatio = m_dwMaxHitPoints ? float(m_dwCurrentHitPoints) / float(m_dwMaxHitPoints) : 0.0f;
        if (fRatio == 0.0f)
            fRatio = 1.0f;
        pBuilding->ScaleHitPoints(fRatio);
    }
    // The truck is deleted here: nothing of it is touched afterwards.
    RemoveObjectById(m_oi);
    return true;
}

// Tells which of the 11 stocks a building of this type takes over from the truck. The first
// matching type decides, and an unlisted type takes none.
bool CarriesPackedStock(uint32_t dwType, int nResource, int nStock)
{
    if (dwType == 0x60102 || dwType == 0x60104 || dwType == 0x60103)
        return nStock == 3 || nStock == 2 || nStock == 8;
    if (dwType == 0x60106)
        return nStock == 6 || nStock == 9;
    if (dwType == 0x60107)
        return nStock == 2 || nStock == 8;
    // Must stand before the general case below, which would let resource 2 carry stock 2 alone.
    // With resource 2 the stocks 2, 3 and 4 pass; with resource 5 just stock 5.
    if (HasType(dwType, 0x20100) && nResource == 2)
        return nStock == 2 || nStock == 3 || nStock == 4;
    if (HasType(dwType, 0x20100))
        return nStock == nResource;
    return false;
}

void ConstructionTruck::ApplyPackedContents(CGameObject* pBuilding)
{
    // Each stock is a field of its own: the order they are given in changes nothing.
    const uint32_t dwType = pBuilding->Type;
    const int nResource = GetBuildingResource(pBuilding->m_pSpec);
    // A zero is written only for a building that was packed: its empty stock has to replace
    // whatever the birth put there. For a new building a zero means that nothing was given, and
    // the birth's stock stays.
    for (int nStock = 0; nStock < 11; ++nStock)
        if (CarriesPackedStock(dwType, nResource, nStock) && (m_alInitial[nStock] != 0 || m_bBeenPacked))
            SetBuildingStock(pBuilding, nStock, m_alInitial[nStock]);
    if (m_Workers.size() > 1)
        if (CBuilding* pAsBuilding = AsBuilding(pBuilding))
            pAsBuilding->RestoreWorkers(m_Workers.data(), int(m_Workers.size()));
}

void ConstructionTruck::Save(std::vector<uint8_t>& out) const
{
    // Written ahead of the vehicle's part because ReadRecord takes the mode first.
    PutU32(out, uint32_t(m_nConstructionMode));
    CVehicle::Save(out);
    PutF32(out, m_vBuildPosition.x);
    PutF32(out, m_vBuildPosition.y);
    PutF32(out, m_vBuildPosition.z);
    PutF32(out, m_eBuildRotation.x);
    PutF32(out, m_eBuildRotation.y);
    PutF32(out, m_eBuildRotation.z);
    PutU32(out, uint32_t(m_nBuildRotationOrder));
    PutU32(out, uint32_t(m_bBuildRotationSet));
    PutU32(out, uint32_t(m_bBuildPosSet));
    // The count stands before two further fields, while the workers themselves close the record.
    // ReadRecord relies on this order.
    PutU32(out, uint32_t(m_Workers.size()));
    PutU32(out, uint32_t(m_bBeenPacked));
    PutU32(out, uint32_t(m_nAmmo));
    for (const WorkerRecord& w : m_Workers)
        PutWorkerRecord(out, w);
}

void ConstructionTruck::SaveRest(std::vector<uint8_t>& out) const
{
    CVehicle::SaveRest(out);
    // Whether the building gets its companion, the stocks of a packed-up building, the
    // orientation and extra word of the building's birth, whether its copy stands at the build
    // position and when the growing began.
    PutU32(out, uint32_t(m_bBirthFlag));
    for (int32_t n : m_alInitial)
        PutU32(out, uint32_t(n));
    PutF32(out, m_BuildingBirth.vRot.x);
    PutF32(out, m_BuildingBirth.vRot.y);
    PutF32(out, m_BuildingBirth.vRot.z);
    PutU32(out, uint32_t(m_BuildingBirth.nOrder));
    PutU32(out, uint32_t(m_BuildingBirth.nExtra));
    PutU32(out, uint32_t(m_bPlacedMarker));
    PutU32(out, m_dwAnimStart);
}

// With bApply false the record is read and checked in full, but the truck's own fields stay
// unchanged.
bool ConstructionTruck::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    // The mode leads the record whatever its length says.
    int32_t nMode = 0;
    // The bounds alone would let 7 through, so it is refused separately.
    if (!in.ReadI32(&nMode) || nMode < TRUCK_WAITING || nMode > TRUCK_CREATING || nMode == 7)
        return false;
    if (!CVehicle::ReadRecord(in, nLength, bApply))
        return false;
    // A record without a positive length ends after the vehicle's part; the mode was checked but
    // is not taken over.
    if (nLength <= 0)
        return true;
    if (bApply)
        m_nConstructionMode = nMode;
    // Read into locals first, so a record that breaks off leaves position, rotation and workers as
    // they were. The mode and the vehicle's part have already been applied by then.
    Vec3 vPos, vRot;
    int32_t nOrder, bRotSet, bPosSet, nWorkers, bPacked, nAmmo;
    if (!(in.ReadF32(&vPos.x) && in.ReadF32(&vPos.y) && in.ReadF32(&vPos.z) && in.ReadF32(&vRot.x) &&
          in.ReadF32(&vRot.y) && in.ReadF32(&vRot.z) && in.ReadI32(&nOrder) && in.ReadI32(&bRotSet) &&
          in.ReadI32(&bPosSet) && in.ReadI32(&nWorkers) && in.ReadI32(&bPacked) && in.ReadI32(&nAmmo)))
        return false;
    // Checked before the loop, so a damaged count cannot ask for a huge list. The negative test
    // comes first because the cast to size_t would turn -1 into an enormous number.
    if (nWorkers < 0 || nWorkers > kMaxTruckWorkers || size_t(nWorkers) * kWorkerRecordBytes > in.Left())
        return false;
    std::vector<WorkerRecord> workers;
    for (int32_t i = 0; i < nWorkers; ++i) {
        WorkerRecord w;
        if (!ReadWorkerRecord(in, &w))
            return false;
        workers = GrowWorkerArray(workers, 1);
        workers.back() = w;
    }
    if (bApply) {
        m_vBuildPosition = vPos;
        m_eBuildRotation = vRot;
        m_nBuildRotationOrder = nOrder;
        m_bBuildRotationSet = bRotSet;
        m_bBuildPosSet = bPosSet;
        m_bBeenPacked = bPacked;
        m_nAmmo = nAmmo;
        m_Workers = std::move(workers);
        if (m_nConstructionMode != TRUCK_WAITING && m_pSpec && m_pSpec->pConstructionModel)
            pModel = m_pSpec->pConstructionModel;
    }
    return true;
}

bool ConstructionTruck::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CVehicle::ReadRest(in, bApply))
        return false;
    int32_t bBirthFlag = 0, bPlaced = 0, nBirthOrder = 0, nBirthExtra = 0;
    int32_t alInitial[11] = {};
    Vec3 vBirthRot;
    uint32_t dwAnimStart = 0;
    // Once a read fails, bRead stays false and the remaining reads are skipped. Order and widths
    // mirror SaveRest: 19 values of 4 bytes, 76 in all.
    bool bRead = in.ReadI32(&bBirthFlag);
    for (int32_t& n : alInitial)
        bRead = bRead && in.ReadI32(&n);
    bRead = bRead && in.ReadF32(&vBirthRot.x) && in.ReadF32(&vBirthRot.y) && in.ReadF32(&vBirthRot.z) &&
            in.ReadI32(&nBirthOrder) && in.ReadI32(&nBirthExtra) && in.ReadI32(&bPlaced) && in.ReadU32(&dwAnimStart);
    // The two flags are written as 0 or 1, so another value shows that the reader is out of step
    // with the data. Nothing of the truck's own has been changed at this point.
    if (!bRead || (bBirthFlag != 0 && bBirthFlag != 1) || (bPlaced != 0 && bPlaced != 1))
        return false;
    if (bApply) {
        m_bBirthFlag = bBirthFlag;
        std::copy(std::begin(alInitial), std::end(alInitial), m_alInitial);
        m_BuildingBirth.vRot = vBirthRot;
        m_BuildingBirth.nOrder = nBirthOrder;
        m_BuildingBirth.nExtra = nBirthExtra;
        m_bPlacedMarker = bPlaced;
        m_dwAnimStart = dwAnimStart;
    }
    return true;
}

void ConstructionTruck::ComputeChecksum()
{
    // The sum starts from MoveableChecksum and replaces Checksum at the end. The order of the
    // additions is part of the result. The height of the build position and the build rotation are
    // left out, so a difference in them alone goes unnoticed here.
    CGameObject::ComputeChecksum();
    uint32_t dwSum = MoveableChecksum();
    auto add = [&dwSum](const void* p, uint32_t n) { dwSum = UpdateChecksum(dwSum, p, n, 0); };
    add(&m_vBuildPosition.x, 4);
    add(&m_vBuildPosition.z, 4);
    add(&m_bBuildPosSet, 4);
    add(&m_nConstructionMode, 4);
    for (const int32_t& nStock : m_alInitial)
        add(&nStock, 4);
    // Copied into a 32-bit value, because the width of size_t depends on the platform and four
    // bytes are added.
    const int32_t nWorkers = int32_t(m_Workers.size());
    add(&nWorkers, 4);
    for (const WorkerRecord& w : m_Workers) {
        add(&w.m_fStartWorkEfficiency, 4);
        add(&w.m_fCurrentWorkEfficiency, 4);
        add(&w.m_nSkillLevel, 4);
        add(&w.m_nStamina, 4);
        add(&w.m_oiEmployer, 2);
        add(&w.m_nMorale, 4);
    }
    add(&m_bBeenPacked, 4);
    add(&m_nAmmo, 4);
    Checksum = dwSum;
}

void ConstructionTruck::Dump(int nLevel)
{
    CVehicle::Dump(nLevel);
    if (nLevel <= 0)
        return;
    // The text goes to a %s, which must not get a null pointer.
    const char* pszBuilding = m_pBuildingSpec && m_pBuildingSpec->pszName ? m_pBuildingSpec->pszName : "";
    TracePrint(nLevel,
               " ConstructionTruck: ConstructionMode=%d Building=%s m_vBuildPosition=(%f,%f) m_eBuildRotation = "
               "(%f,%f,%f) m_bBuildPosSet=%d m_nConstructionMode=%d m_nNumWorkers=%d m_bBeenPacked=%d m_nAmmo=%d",
               m_nConstructionMode, pszBuilding, m_vBuildPosition.x, m_vBuildPosition.z, m_eBuildRotation.x,
               m_eBuildRotation.y, m_eBuildRotation.z, m_bBuildPosSet, m_nConstructionMode, int(m_Workers.size()),
               m_bBeenPacked, m_nAmmo);
    for (int i = 0; i < 11; ++i)
        TracePrint(nLevel, " m_alInitial[i]=%d", m_alInitial[i]);
    for (size_t i = 0; i < m_Workers.size(); ++i) {
        const WorkerRecord& w = m_Workers[i];
        TracePrint(nLevel,
                   " index=%d m_fStartWorkEfficiency=%.2f m_fCurrentWorkEfficiency=%.2f m_nSkillLevel=%d "
                   "m_nStamina=%d m_oiEmployer=%d m_nMorale=%d",
                   int(i), w.m_fStartWorkEfficiency, w.m_fCurrentWorkEfficiency, w.m_nSkillLevel, w.m_nStamina,
                   w.m_oiEmployer, w.m_nMorale);
    }
}
