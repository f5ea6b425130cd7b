// Air task behaviour, and our command 125 that marks aircraft as sent home.
#include "AITask.h"

#include "CompPlayer.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"

#include <algorithm>
#include <vector>

namespace {

// The plane-state bit the task tests. The aircraft code names it PLANE_AIRBORNE: it is set in
// every state but standing on the ground. The task's "all at the airfield" is this bit on every
// member, so aircraft short of fuel or ammunition are sent home while they fly.
constexpr uint32_t kPlaneAtAirfield = 0x20000;
constexpr uint32_t kTypeAircraft = 0x10200;
constexpr float kStrikeRange = 500.0f;
constexpr size_t kReturnFlagOffset = 12;
constexpr size_t kReturnCountOffset = 14;
constexpr size_t kReturnIdsOffset = 16;
// The key buildings a strike goes for, in order: power station, vehicle factory, shipyard,
// hanger, official entry door.
constexpr int kStrikeOrder[] = {AI_KEY_POWER_STATION, AI_KEY_VEHICLE_FACTORY, AI_KEY_SHIPYARD, AI_KEY_HANGER,
                                AI_KEY_ENTRY_DOOR};

int MemberCount(const CAITask& task) { return std::clamp(task.m_Members.m_nCount, 0, kAIGroupCapacity); }

CGameObject* Member(const CAITask& task, int i) { return GetGameObject(task.m_Members.m_aoiMembers[i]); }

bool AirfieldExists(const CCompPlayer* pOwner)
{
    if (!pOwner || pOwner->m_oiHanger == kNoObject) return false;
    const CGameObject* p = GetGameObject(pOwner->m_oiHanger);
    return p && !(p->State & STATE_DESTROYED);
}

bool IsGoingHome(CGameObject* p)
{
    const CAircraft* pPlane = AsAircraft(p);
    return pPlane && (pPlane->m_bReturnHome || pPlane->m_bSentHome);
}

} // namespace

void CAIAirTask::Update()
{
    if (!(m_dwLastUpdate + uint32_t(m_nUpdateInterval) < g_dwGameTime)) return;
    PurgeMembers();
    if (AllAtAirfield()) {
        if ((AnyLowOnFuel() || AnyOutOfAmmo()) && AirfieldExists(m_pOwner)) ReturnToAirfield();
        else ChooseMission();
    } else {
        if (HasMembers()) ChooseMission();
        Reinforce();
    }
    m_dwLastUpdate = g_dwGameTime;
}

void CAIAirTask::Patrol(int nTimeSpan) { CAITask::Patrol(nTimeSpan); }

bool CAIAirTask::AllAtAirfield() const
{
    if (m_Members.m_nCount <= 0) return false;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (!p) continue;
        const CAircraft* pPlane = AsAircraft(p);
        if (!pPlane || !(pPlane->m_PlaneState & kPlaneAtAirfield)) return false;
    }
    return true;
}

bool CAIAirTask::AnyLowOnFuel() const
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        CMoveable* p = AsMoveable(Member(*this, i));
        if (!p) continue;
        const float fCapacity = p->GetFuelCapacity();
        if (fCapacity - p->m_fFuelGuzzled < 0.2f * fCapacity) return true;
    }
    return false;
}

bool CAIAirTask::AnyOutOfAmmo() const
{
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (CArmed* pArmed = p ? p->AsArmedObject() : nullptr)
            if (pArmed->IsOutOfAmmo()) return true;
    }
    return false;
}

void CAIAirTask::ReturnToAirfield()
{
    if (!AirfieldExists(m_pOwner) || !HasMembers()) return;
    std::vector<uint16_t> ids;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        const CAircraft* pPlane = p && HasType(p->Type, kTypeAircraft) ? AsAircraft(p) : nullptr;
        if (pPlane && pPlane->m_bReturnHome == 0) ids.push_back(p->m_oi);
    }
    if (ids.empty()) return;
    // The flag is part of the aircraft's checksum: it changes through a recorded command.
    std::vector<uint8_t> mark;
    BuildAIReturnHome(1, ids.data(), int(ids.size()), &mark);
    AIIssueOrder(reinterpret_cast<const CGameMessage*>(mark.data()));
    std::vector<uint8_t> assign(size_t(kAirfieldAssignHeaderSize) + 2 * ids.size(), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(assign.data());
    pMessage->Init(CMD_AIRFIELD_ASSIGN, int32_t(assign.size()));
    WriteMessageU16(pMessage, 12, m_pOwner->m_oiHanger);
    WriteMessageU16(pMessage, 14, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) WriteMessageU16(pMessage, 16 + 2 * i, ids[i]);
    AIIssueOrder(pMessage);
}

namespace {

// The building a strike on the enemy's base goes for: the first of the key buildings, in the
// strike's order, that still stands; null when none does.
const CGameObject* StrikeObject(const CAIEnemyInfo& info)
{
    for (int nSlot : kStrikeOrder) {
        const uint16_t oi = info.m_aoiKeyBuilding[nSlot];
        if (oi == kNoObject) continue;
        if (const CGameObject* p = GetGameObject(oi)) return p;
    }
    return nullptr;
}

} // namespace

void CAIAirTask::ChooseMission()
{
    const int e = m_pOwner ? m_pOwner->m_nCurrentEnemy : -1;
    // A base whose key buildings have all fallen is struck no more: the aircraft would wait
    // over it for ever while what is left of that side lives on elsewhere. They fight the
    // enemy's targets instead.
    if (e >= 0 && e < kAIPlayerSlots && m_pOwner->m_aEnemy[e].m_bBaseKnown && StrikeObject(m_pOwner->m_aEnemy[e])) {
        StrikeEnemyBase();
    } else if (e >= 0 && e < kAIPlayerSlots && m_pOwner->m_aEnemy[e].m_pFirstTarget) {
        CAITask::Update();
    } else if (m_pOwner) {
        Patrol(m_pOwner->m_nPatrolTimeSpan);
    }
}

void CAIAirTask::StrikeEnemyBase()
{
    const int e = m_pOwner ? m_pOwner->m_nCurrentEnemy : -1;
    if (e < 0 || e >= kAIPlayerSlots) return;
    const CAIEnemyInfo& info = m_pOwner->m_aEnemy[e];
    bool bChosen = false;
    const CGameObject* pStrike = nullptr;
    for (int i = 0; i < MemberCount(*this); ++i) {
        CGameObject* p = Member(*this, i);
        if (!p) continue;
        // An aircraft on its way home for fuel or ammunition is left to land: a strike order
        // would turn it back to the enemy base until its tank ran dry.
        if (IsGoingHome(p)) continue;
        if (AIPlanarDistance(p->vWorldPos, info.m_vBasePosition) > kStrikeRange) {
            AIOrderMoveTo(p->m_oi, info.m_vBasePosition);
            continue;
        }
        if (!bChosen) {
            bChosen = true;
            pStrike = StrikeObject(info);
        }
        if (pStrike && p->AsArmedObject()) AIOrderAttack(p->m_oi, pStrike->m_oi);
    }
}

// ---- Command 125 ----------------------------------------------------------------------------

void BuildAIReturnHome(uint16_t wFlag, const uint16_t* pIds, int nCount, std::vector<uint8_t>* pOut)
{
    nCount = std::clamp(nCount, 0, kAIGroupCapacity);
    pOut->assign(size_t(kAIReturnHomeHeaderSize) + 2 * size_t(nCount), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(pOut->data());
    pMessage->Init(CMD_AI_RETURN_HOME, int32_t(pOut->size()));
    WriteMessageU16(pMessage, kReturnFlagOffset, wFlag);
    WriteMessageU16(pMessage, kReturnCountOffset, uint16_t(nCount));
    for (int i = 0; i < nCount; ++i) WriteMessageU16(pMessage, kReturnIdsOffset + 2 * size_t(i), pIds[i]);
}

void OnCommandAIReturnHome(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < kAIReturnHomeHeaderSize) return;
    const uint16_t wFlag = ReadMessageU16(pMessage, kReturnFlagOffset);
    const uint16_t nCount = ReadMessageU16(pMessage, kReturnCountOffset);
    if (wFlag > 1) {
        RefuseCommand(pMessage, "the flag is neither 0 nor 1");
        return;
    }
    if (pMessage->nSize < kAIReturnHomeHeaderSize + 2 * int32_t(nCount)) {
        RefuseCommand(pMessage, "the list runs past the message");
        return;
    }
    for (uint16_t i = 0; i < nCount; ++i) {
        CAircraft* pPlane = AsAircraft(GetGameObject(ReadMessageU16(pMessage, kReturnIdsOffset + 2 * size_t(i))));
        if (pPlane && !(pPlane->State & STATE_DESTROYED)) pPlane->m_bReturnHome = wFlag;
    }
}
