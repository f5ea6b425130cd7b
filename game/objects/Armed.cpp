// The armed unit: construction and destruction, the armed children (turrets), the defence
// position, the saved-game record, the checksum, the information rows and the trace dump.
#include "objects/Armed.h"

#include "RecordBytes.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Teams.h"
#include "objects/Merit.h"
#include "objects/ObjectInfo.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"

#include <cstring>
#include <string>

namespace {

constexpr int kTextTargetLabel = 790;
constexpr int kTextTargetPrefix = 800;

// Reads the low byte first and needs no alignment: the bytes 34 12 (hex) give 0x1234.
uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool IsArmedNode(const C3DObject* pNode)
{
    // The cast to CGameObject is valid only once IsGameObjectNode has said yes, so the order of
    // the two tests matters.
    return IsGameObjectNode(pNode) && (static_cast<const CGameObject*>(pNode)->Type & TYPE_ARMED);
}

}  // namespace

// ---- The records ----------------------------------------------------------------------------

void TargetInfo::Save(std::vector<uint8_t>& out) const
{
    // The record is 46 bytes: four floats at 0, f at 16, vAim at 20, cff at 32, a zero byte at 33
    // and three zero words from 34. Read and AreNumbers use these fixed offsets, so a change here
    // must be made in them too.
    PutF32(out, XZ);
    PutF32(out, Y);
    PutF32(out, Rad);
    PutF32(out, A);
    PutU32(out, f);
    PutF32(out, vAim.x);
    PutF32(out, vAim.y);
    PutF32(out, vAim.z);
    out.push_back(cff);
    out.push_back(0);
    PutU32(out, 0);  // reserved
    PutU32(out, 0);  // so
    PutU32(out, 0);  // to
}

bool TargetInfo::AreNumbers(const uint8_t* p)
{
    // Tests the four floats at 0 and the three of vAim at 20. The word at 16 is f, an integer
    // whose bits need not form a finite float, so it is left out.
    return AreFiniteF32(p, 4) && AreFiniteF32(p + 20, 3);
}

void TargetInfo::Read(const uint8_t* p)
{
    XZ = GetF32(p);
    Y = GetF32(p + 4);
    Rad = GetF32(p + 8);
    A = GetF32(p + 12);
    f = GetU32(p + 16);
    vAim = Vec3(GetF32(p + 20), GetF32(p + 24), GetF32(p + 28));
    cff = p[32];
    // The record holds zeros in place of the two pointers, so whatever the object pointed to
    // before is dropped here.
    so = nullptr;
    to = nullptr;
}

void EnemyInfo::Save(std::vector<uint8_t>& out) const
{
    // The entry's own fields take 2 + 4 + 4 = 10 bytes, so its TargetInfo starts at offset 10 and
    // the whole entry is 56 bytes. The offset 10 returns wherever ReadRecord and ReadRest check an
    // enemy list.
    PutU16(out, oi);
    PutU32(out, uint32_t(why));
    PutU32(out, uint32_t(pref));
    ti.Save(out);
}

void EnemyInfo::Read(const uint8_t* p)
{
    oi = GetU16(p);
    why = int32_t(GetU32(p + 2));
    pref = int32_t(GetU32(p + 6));
    ti.Read(p + 10);
}

// ---- Construction ---------------------------------------------------------------------------

CArmed::CArmed(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, int kind) : CMoveable(pMsg, pSpec)
{
    m_aTargetPrefs[0] = 0xAA00;
    m_aTargetPrefs[1] = 0x800;
    m_aTargetPrefs[2] = 0x100;
    m_aTargetPrefs[3] = 0x200;
    reacttime = m_time_created = g_dwGameTime;

    // Only the low 16 bits of kind choose the type: 0x10004 counts as 4.
    const int k = kind & 0xFFFF;
    if (!pMsg) {
        // Without a birth message the type comes from kind alone: 1, 4, 7 and 8 give 0x801, every
        // other value 0x8801. With a message, only a spec whose type code is 0x8801 sets Type in
        // this constructor.
        Type = (k == 1 || k == 4 || k == 7 || k == 8) ? 0x801u : 0x8801u;
        // HasNavigator is asked first so that a navigator which is already there is not
        // initialised a second time.
        if (!HasNavigator())
            m_Navigator.Init(this);
    } else if (pSpec && pSpec->nTypeCode == 0x8801) {
        Type = 0x8801;
        if (!HasNavigator())
            m_Navigator.Init(this);
    }
    if (k == 4)
        m_aAirTargets[0] = 0x10200;
    if (pMsg && pSpec)
        SetUpWeapons(pMsg, pSpec);
    // The enemy slots are cleared and the place of birth becomes the defence position, which armed
    // children already attached take over as well.
    ClearEnemies();
    const Vec3 vWorld = vWorldPos;
    SetDefencePosition(&vWorld);
}

CArmed::~CArmed()
{
    // The unit is offered to g_BestUnit before anything is torn down, while its weapons and
    // children are still in place.
    if (m_wPlayer == g_nLocalPlayer)
        g_BestUnit.Consider(this);
    // Children that are game objects (turrets) go with their carrier. Each is taken out of
    // the scene first so the walk never meets a deleted node.
    int nSteps = 0;
    // The next node is taken before Detach unlinks this one. Children that are not game objects
    // are stepped over and stay attached, and the step limit ends the walk even if the list were a
    // ring.
    for (C3DObject* pNode = pFirstChild; pNode && nSteps < kLoopSentryLimit; ++nSteps) {
        C3DObject* pNext = pNode->pNext;
        if (IsGameObjectNode(pNode)) {
            Detach(pNode, 0);
            delete static_cast<CGameObject*>(pNode);
        }
        pNode = pNext;
    }
    for (int i = 0; i < m_nWeapons && i < kMaxArmedWeapons; ++i) {
        delete m_apWeapons[i];
        m_apWeapons[i] = nullptr;
    }
    m_SavedPath.Clear();
}

CArmed* AsArmed(CGameObject* pObject)
{
    // Null and objects without the armed bit give null, so callers can pass the result of a lookup
    // straight in.
    if (!pObject || !(pObject->Type & TYPE_ARMED))
        return nullptr;
    return pObject->AsArmedObject();
}

// ---- Armed children -------------------------------------------------------------------------

CArmed* CArmed::GetFirstArmedChild() const
{
    if (!HasGameObjectChildren())
        return nullptr;
    // Together with GetNextArmedSibling this walks the armed children, skipping other nodes. The
    // walk stops after kLoopSentryLimit nodes, so a damaged list gives null instead of an endless
    // loop.
    int nSteps = 0;
    for (C3DObject* p = pFirstChild; p && nSteps < kLoopSentryLimit; p = p->pNext, ++nSteps)
        if (IsArmedNode(p))
            return AsArmed(static_cast<CGameObject*>(p));
    return nullptr;
}

CArmed* CArmed::GetNextArmedSibling(const C3DObject* pChild)
{
    // Needs only the child, since the siblings are linked through pNext. A null child gives null,
    // and the step count starts anew with each call.
    int nSteps = 0;
    for (C3DObject* p = pChild ? pChild->pNext : nullptr; p && nSteps < kLoopSentryLimit; p = p->pNext, ++nSteps)
        if (IsArmedNode(p))
            return AsArmed(static_cast<CGameObject*>(p));
    return nullptr;
}

CArmed* CArmed::GetArmedParent() const
{
    return IsArmedNode(pParent) ? AsArmed(static_cast<CGameObject*>(pParent)) : nullptr;
}

void CArmed::SetDefencePosition(const Vec3* pPos)
{
    // In attack states 1 to 3 the unit keeps its position, and the return comes before the loop,
    // so its children are not told either. Otherwise each child makes the same test on its own
    // state: a turret in state 2 keeps its old position while its carrier takes the new one.
    if (m_nAttackState >= 1 && m_nAttackState <= 3)
        return;
    Defence = *pPos;
    for (CArmed* pChild = GetFirstArmedChild(); pChild; pChild = GetNextArmedSibling(pChild))
        pChild->SetDefencePosition(pPos);
}

// ---- The saved-game record ------------------------------------------------------------------

void CArmed::Save(std::vector<uint8_t>& out) const
{
    // The part of CMoveable comes first, as ReadRecord expects. The fields up to Defence then take
    // 30 bytes: reacttime at 0, foc at 4, AM at 6, the stance at 10, the attack state at 14 and
    // Defence at 18.
    CMoveable::Save(out);
    PutU32(out, reacttime);
    PutU16(out, foc);
    PutU32(out, uint32_t(AM));
    PutU32(out, uint32_t(m_nStance));
    PutU32(out, uint32_t(m_nAttackState));
    PutF32(out, Defence.x);
    PutF32(out, Defence.y);
    PutF32(out, Defence.z);
    // An empty weapon slot writes zeros, so the length depends on m_nWeapons only and the fields
    // behind it stay where the reader looks for them.
    for (int i = 0; i < m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = m_apWeapons[i];
        PutU16(out, pWeapon ? pWeapon->m_nRounds : 0);
        PutU16(out, pWeapon ? pWeapon->m_nMaxRounds : 0);
    }
    m_TargetInfo.Save(out);
    PutU32(out, uint32_t(NumEnemies));
    PutU32(out, uint32_t(CurrEnemy));
    // With a nonzero count all slots are written, not just those in use; with a count of 0 none
    // are, and SaveRest writes them instead.
    if (NumEnemies != 0)
        for (const EnemyInfo& e : m_aEnemies)
            e.Save(out);
    PutF32(out, merit);
    PutU32(out, m_dwLastTimeCalculatedMerit);
    PutU32(out, uint32_t(m_nAIOfLastGoForAmmoSearch));
    PutU32(out, uint32_t(friendly_dammage));
    PutU32(out, uint32_t(enemy_dammage));
    PutU32(out, uint32_t(num_enemy_kills));
    PutU32(out, uint32_t(num_friendly_kills));
    PutU32(out, uint32_t(m_num_shots_fired));
    // Past the fields the record has always had: the birth time, which the checksum and the
    // merit's age read, so that a loaded unit keeps the age it had.
    PutU32(out, m_time_created);
}

void CArmed::SaveRest(std::vector<uint8_t>& out) const
{
    CMoveable::SaveRest(out);
    // The rest of what the unit fights with: the reason of its current target, the enemy
    // slots (when the record left them out, the count being 0: a new entry goes into a slot of
    // them), each weapon's next shot, reload times and next muzzle, and the path and move type
    // an attack put aside.
    PutU32(out, uint32_t(why));
    // The opposite of the condition in Save, so the slots are written exactly once between the
    // two. ReadRest tests the count in the same way.
    if (NumEnemies == 0)
        for (const EnemyInfo& e : m_aEnemies)
            e.Save(out);
    for (int i = 0; i < m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = m_apWeapons[i];
        // Each weapon takes 4 + 4 + 4 + 2 = 14 bytes, an empty slot included; ReadRest steps by
        // that number.
        PutU32(out, pWeapon ? pWeapon->m_dwNextShot : 0);
        PutU32(out, pWeapon ? pWeapon->m_dwReload : 0);
        PutU32(out, pWeapon ? pWeapon->m_dwReloadSpread : 0);
        PutU16(out, pWeapon ? pWeapon->m_nCurrentMuzzle : 0);
    }
    m_SavedPath.Save(out);
    PutU32(out, uint32_t(m_nSavedMoveType));
}

bool CArmed::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CMoveable::ReadRecord(in, nLength, bApply))
        return false;
    // With no length given only the part of CMoveable is read, and the armed fields keep their
    // values.
    if (nLength <= 0)
        return true;
    // The number of weapons comes from this object, not from the record, so its weapons must be
    // set up as they were when it was saved, or every later offset is wrong.
    const int nWeapons = m_nWeapons < kMaxArmedWeapons ? m_nWeapons : kMaxArmedWeapons;
    // The head runs up to and including NumEnemies and CurrEnemy, its last 8 bytes. With two
    // weapons it is 30 + 8 + 46 + 8 = 92 bytes, and it must be there in full before the counts can
    // be read.
    const size_t nHead = 30 + 4 * size_t(nWeapons) + TargetInfo::RECORD_BYTES + 8;
    if (in.Left() < nHead) {
        TracePrint(0, "CArmed::Load: the record of object %d is too short (%zu bytes left)", m_oi, in.Left());
        return false;
    }
    const uint8_t* p = in.Here();
    const uint8_t* pCounts = p + nHead - 8;
    const int32_t nEnemies = int32_t(GetU32(pCounts));
    const int32_t nCurr = int32_t(GetU32(pCounts + 4));
    // The list is read only with entries in use; CurrEnemy must then name one of its four
    // slots, since the current why is read from it. (It may lag behind the count: dropping
    // an entry does not move it.)
    if (nEnemies < 0 || nEnemies > kMaxEnemies || (nEnemies != 0 && (nCurr < 0 || nCurr >= kMaxEnemySlots))) {
        TracePrint(0, "CArmed::Load: object %d has a damaged enemy list (NumEnemies=%d CurrEnemy=%d)", m_oi, nEnemies,
                   nCurr);
        return false;
    }
    // The 36 bytes at the end are the nine words from merit to m_time_created. Two weapons and no
    // enemies make 92 + 36 = 128 bytes in all.
    const size_t nTotal = nHead + (nEnemies != 0 ? RECORD_LIST_BYTES : 0) + 36;
    if (in.Left() < nTotal) {
        TracePrint(0, "CArmed::Load: the record of object %d is too short (%zu bytes left, %zu needed)", m_oi,
                   in.Left(), nTotal);
        return false;
    }
    // Every float of the part is a number: the defence position, the target's geometry, the
    // enemies' and the merit.
    {
        const uint8_t* pTarget = p + 30 + 4 * size_t(nWeapons);
        bool bNumbers = AreFiniteF32(p + 18, 3) && TargetInfo::AreNumbers(pTarget);
        const uint8_t* pList = pTarget + TargetInfo::RECORD_BYTES + 8;
        // All slots are checked, since all of them are stored and read back. The 10 skips oi, why
        // and pref of each entry.
        for (int i = 0; nEnemies != 0 && i < kMaxEnemySlots && bNumbers; ++i)
            bNumbers = TargetInfo::AreNumbers(pList + i * EnemyInfo::RECORD_BYTES + 10);
        const uint8_t* pMerit = pList + (nEnemies != 0 ? RECORD_LIST_BYTES : 0);
        if (!bNumbers || !AreFiniteF32(pMerit, 1)) {
            TracePrint(0, "CArmed::Load: object %d has a number in its record that is not finite", m_oi);
            return false;
        }
    }
    // Every check of the armed part lies before this point, so a damaged one changes none of its
    // fields. Without bApply the part is only checked, but the reader still moves past it below.
    if (bApply) {
        reacttime = GetU32(p);
        foc = GetU16(p + 4);
        AM = int32_t(GetU32(p + 6));
        m_nStance = int32_t(GetU32(p + 10));
        m_nAttackState = int32_t(GetU32(p + 14));
        Defence = Vec3(GetF32(p + 18), GetF32(p + 22), GetF32(p + 26));
        const uint8_t* q = p + 30;
        for (int i = 0; i < nWeapons; ++i, q += 4) {
            // An empty slot takes nothing, yet q moves on 4 bytes in the loop head, in step with
            // the zeros Save wrote for it.
            if (CWeapon* pWeapon = m_apWeapons[i]) {
                pWeapon->m_nRounds = GetU16(q);
                pWeapon->m_nMaxRounds = GetU16(q + 2);
            }
        }
        m_TargetInfo.Read(q);
        q += TargetInfo::RECORD_BYTES;
        NumEnemies = nEnemies;
        CurrEnemy = nCurr;
        q += 8;
        if (nEnemies != 0) {
            for (EnemyInfo& e : m_aEnemies) {
                e.Read(q);
                q += EnemyInfo::RECORD_BYTES;
            }
            // The index is valid here because it was checked above whenever the count is not 0.
            // With a count of 0, why is left to ReadRest.
            why = m_aEnemies[CurrEnemy].why;
        }
        merit = GetF32(q);
        m_dwLastTimeCalculatedMerit = GetU32(q + 4);
        m_nAIOfLastGoForAmmoSearch = int32_t(GetU32(q + 8));
        friendly_dammage = int32_t(GetU32(q + 12));
        enemy_dammage = int32_t(GetU32(q + 16));
        num_enemy_kills = int32_t(GetU32(q + 20));
        num_friendly_kills = int32_t(GetU32(q + 24));
        m_num_shots_fired = int32_t(GetU32(q + 28));
        m_time_created = GetU32(q + 32);
    }
    return in.Skip(nTotal);
}

bool CArmed::ReadRest(CRecordReader& in, bool bApply)
{
    if (!CMoveable::ReadRest(in, bApply))
        return false;
    const int nWeapons = m_nWeapons < kMaxArmedWeapons ? m_nWeapons : kMaxArmedWeapons;
    // The enemy slots come here when the record left them out; the record was read first.
    const int32_t nEnemies = NumEnemies;
    // The fixed part is why, the enemy slots if the count is 0, and 14 bytes for each weapon. With
    // two weapons that is 4 + 28 = 32 bytes, or 256 with the four slots of 56 bytes.
    const size_t nRest = 4 + (nEnemies == 0 ? RECORD_LIST_BYTES : 0) + 14 * size_t(nWeapons);
    if (in.Left() < nRest) {
        TracePrint(0, "CArmed::Load: the record of object %d ends before its weapons' times", m_oi);
        return false;
    }
    const uint8_t* r = in.Here();
    for (int i = 0; nEnemies == 0 && i < kMaxEnemySlots; ++i)
        if (!TargetInfo::AreNumbers(r + 4 + i * EnemyInfo::RECORD_BYTES + 10))
            return false;
    // The reader moves on to the path while r still points at the fixed part, which is taken over
    // only after the path has proved good.
    in.Skip(nRest);
    // The path is loaded into a local object, so that a damaged one leaves m_SavedPath as it was.
    // The move type behind it must lie from 0 to MOVE_FOLLOW.
    CPath savedPath;
    int32_t nSavedMoveType = 0;
    if (!savedPath.Load(in, int(in.Left())) || !in.ReadI32(&nSavedMoveType) || nSavedMoveType < 0 ||
        nSavedMoveType > MOVE_FOLLOW) {
        TracePrint(0, "CArmed::Load: object %d has a damaged path put aside", m_oi);
        return false;
    }
    if (!bApply)
        return true;
    // This replaces the why that ReadRecord took from the current enemy slot: the unit's own value
    // is saved here in every case.
    why = int32_t(GetU32(r));
    r += 4;
    if (nEnemies == 0)
        for (EnemyInfo& e : m_aEnemies) {
            e.Read(r);
            r += EnemyInfo::RECORD_BYTES;
        }
    // As in ReadRecord, r moves on for an empty slot too, so the next weapon finds its own 14
    // bytes.
    for (int i = 0; i < nWeapons; ++i, r += 14)
        if (CWeapon* pWeapon = m_apWeapons[i]) {
            pWeapon->m_dwNextShot = GetU32(r);
            pWeapon->m_dwReload = GetU32(r + 4);
            pWeapon->m_dwReloadSpread = GetU32(r + 8);
            pWeapon->m_nCurrentMuzzle = GetU16(r + 12);
        }
    m_SavedPath.CopyFrom(savedPath);
    m_nSavedMoveType = nSavedMoveType;
    return true;
}

// ---- Checksum, information and dump ---------------------------------------------------------

void CArmed::ComputeChecksum()
{
    // The base class must run first: it leaves its result in Checksum, from which the sum here
    // starts. The raw bytes of the fields are added, so two machines agree on this unit only if
    // these values are the same to the last bit.
    CMoveable::ComputeChecksum();
    ChecksumSum sum(Checksum);
    auto add = [&sum](const void* p, uint32_t n, int /*bFloat*/) { sum.Add(p, n); };
    add(&why, 4, 0);
    add(&m_TargetInfo.XZ, 4, 1);
    add(&m_TargetInfo.Y, 4, 1);
    add(&m_TargetInfo.Rad, 4, 1);
    add(&m_TargetInfo.A, 4, 1);
    add(&m_TargetInfo.f, 4, 0);
    // Of vAim, and of Defence below, only x and z enter the sum, so a difference in their y alone
    // does not show in the checksum.
    add(&m_TargetInfo.vAim.x, 4, 1);
    add(&m_TargetInfo.vAim.z, 4, 1);
    add(&m_TargetInfo.cff, 1, 0);
    // The object's number is added instead of its pointer, because addresses differ from machine
    // to machine. A null pointer adds nothing.
    if (m_TargetInfo.so)
        add(&m_TargetInfo.so->m_oi, 2, 0);
    if (m_TargetInfo.to)
        add(&m_TargetInfo.to->m_oi, 2, 0);
    add(&foc, 2, 0);
    add(&AM, 4, 0);
    add(&m_nStance, 4, 0);
    add(&m_nAttackState, 4, 0);
    add(&Defence.x, 4, 1);
    add(&Defence.z, 4, 1);
    add(&reacttime, 4, 0);
    add(&NumEnemies, 4, 0);
    add(&CurrEnemy, 4, 0);
    for (int i = 0; i < m_nWeapons && i < kMaxArmedWeapons; ++i) {
        if (const CWeapon* pWeapon = m_apWeapons[i]) {
            add(&pWeapon->m_dwNextShot, 4, 0);
            add(&pWeapon->m_dwReloadSpread, 4, 0);
            add(&pWeapon->m_dwReload, 4, 0);
        }
    }
    add(&merit, 4, 1);
    add(&m_dwLastTimeCalculatedMerit, 4, 0);
    add(&m_nAIOfLastGoForAmmoSearch, 4, 0);
    add(&m_time_created, 4, 0);
    add(&m_num_shots_fired, 4, 0);
    add(&friendly_dammage, 4, 0);
    add(&enemy_dammage, 4, 0);
    add(&num_enemy_kills, 4, 0);
    add(&num_friendly_kills, 4, 0);
    Checksum = sum.Total();
}

void CArmed::ShowInfo()
{
    CMoveable::ShowInfo();
    if (!IsAttacking())
        return;
    // The target is shown only to the unit's owner, or to the player whose control partner the
    // owner is; anyone else gets just the rows of CMoveable.
    const bool bViewerOwns = m_wPlayer == g_nLocalPlayer;
    const bool bPartnerOwns = g_GameRules.SharesControl(g_nLocalPlayer) &&
                              g_GameRules.GetControlPartner(g_nLocalPlayer) == m_wPlayer;
    if (!bViewerOwns && !bPartnerOwns)
        return;
    // foc is only a number, and its object may be gone by now; then no row is added.
    const CGameObject* pTarget = GetGameObject(foc);
    if (!pTarget || !pTarget->m_pSpec || !pTarget->m_pSpec->pszName)
        return;
    const std::string strRow = std::string(GetGameText(kTextTargetPrefix)) + " " + pTarget->m_pSpec->pszName;
    AddInfoText(GetGameText(kTextTargetLabel), strRow.c_str());
}

void CArmed::Dump(int nLevel)
{
    CMoveable::Dump(nLevel);
    // At level 0 or below, nothing is written beyond what CMoveable::Dump does.
    if (nLevel <= 0)
        return;
    const TargetInfo& t = m_TargetInfo;
    TracePrint(nLevel,
               " CArmed: why=%d m_TargetInfo (XZ=%f Y=%f Rad=%f A=%f f=0x%08X cff=%d (%f,%f,%f)) foc=%d AM=%d AS=%d "
               "AS=%d Defence=(%f,%f,%f) NumEnemies=%d CurrEnemy=%d reacttime=%d merit=%f "
               "m_dwLastTimeCalculatedMerit=%d m_nAIOfLastGoForAmmoSearch=%d m_time_created=%d m_num_shots_fired=%d "
               "friendly_dammage=%d enemy_dammage=%d num_enemy_kills=%d num_friendly_kills=%d",
               why, double(t.XZ), double(t.Y), double(t.Rad), double(t.A), t.f, t.cff, double(t.vAim.x),
               double(t.vAim.y), double(t.vAim.z), foc, AM, m_nStance, m_nAttackState, double(Defence.x),
               double(Defence.y), double(Defence.z), NumEnemies, CurrEnemy, int(reacttime), double(merit),
               int(m_dwLastTimeCalculatedMerit), m_nAIOfLastGoForAmmoSearch, int(m_time_created), m_num_shots_fired,
               friendly_dammage, enemy_dammage, num_enemy_kills, num_friendly_kills);
    if (t.so)
        TracePrint(nLevel, " so=%d", t.so->m_oi);
    if (t.to)
        TracePrint(nLevel, " to=%d", t.to->m_oi);
    // The count is brought into the range of the slots before it is used as a loop limit: with
    // four slots, -1 lists none and 7 lists four.
    const int nListed = NumEnemies < 0 ? 0 : NumEnemies > kMaxEnemySlots ? kMaxEnemySlots : NumEnemies;
    for (int i = 0; i < nListed; ++i)
        TracePrint(nLevel, " EnemyInfo[%d]: oi=%d", i, m_aEnemies[i].oi);
    for (int i = 0; i < nListed; ++i) {
        const EnemyInfo& e = m_aEnemies[i];
        TracePrint(nLevel, " EnemyInfo[%d]: (oi=%d why=%d pref=%d XZ=%f Y=%f Rad=%f A=%f f=0x%08X (%f,%f,%f) cff=%d", i,
                   e.oi, e.why, e.pref, double(e.ti.XZ), double(e.ti.Y), double(e.ti.Rad), double(e.ti.A), e.ti.f,
                   double(e.ti.vAim.x), double(e.ti.vAim.y), double(e.ti.vAim.z), e.ti.cff);
        if (e.ti.so)
            TracePrint(nLevel, " so=%d", e.ti.so->m_oi);
        if (e.ti.to)
            TracePrint(nLevel, " to=%d)", e.ti.to->m_oi);
    }
    for (int i = 0; i < m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = m_apWeapons[i];
        if (!pWeapon)
            continue;
        // The weapon's own index is printed, so a gap in the numbers shows an empty slot.
        TracePrint(nLevel, "  Weapon#%d muzzle#=%d NextShot=%d Rand=%d Delay=%d", i, pWeapon->m_nCurrentMuzzle,
                   int(pWeapon->m_dwNextShot), int(pWeapon->m_dwReloadSpread), int(pWeapon->m_dwReload));
    }
}
