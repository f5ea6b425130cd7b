/*
 * Turns a click on an own or allied object into a service command and carries that command out.
 * HandleServiceClick filters the selection and packs the target and unit ids into one message for
 * SendGameMessage. The rule table ties the command to CheckServiceAt, and the handler table ties
 * it to OnCommandServiceAt, which hands the target to the listed units. Sender, check and handler
 * must agree on one layout: target id at byte 12, count at 14, two-byte ids from 16.
 */
#include "economy/ServiceOrders.h"

#include "interface/InterfaceSeams.h"
#include "economy/SupplyShip.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/OrderGroups.h"
#include "match/Teams.h"
#include "objects/Attack.h"

#include <array>
#include <vector>

namespace {

// The members a unit group holds, and so the most service units one command lists.
constexpr int kMaxServiceUnits = 100;
constexpr size_t kServiceHeaderBytes = 16;

bool IsServiceType(const CGameObject* p)
{
    return p && (int32_t(p->Type) == kTypeRepairVehicle || int32_t(p->Type) == kTypeSupplyShip);
}

// The validator's own check: the target, when it still exists, is allied with the sender,
// and the list holds no more units than a group.
bool CheckServiceAt(const CGameMessage* pMessage, int nSender)
{
    if (ReadMessageU16(pMessage, 14) > kMaxServiceUnits) return RefuseCommand(pMessage, "too many service units");
    const CGameObject* pTarget = GetGameObject(ReadMessageU16(pMessage, 12));
    // A target that no longer exists passes, since the handler drops the command by itself; a
    // negative sender skips the alliance test.
    if (pTarget && nSender >= 0 && pTarget->m_wPlayer != nSender && !ArePlayersAllied(nSender, pTarget->m_wPlayer))
        return RefuseCommand(pMessage, "service target not allied");
    return true;
}

const OrderHandler kHandlers[] = {
    {CMD_SERVICE_AT, OnCommandServiceAt},
};

const CommandRule kRules[] = {
    IdRule(CMD_SERVICE_AT, int32_t(kServiceHeaderBytes), 14, 16, CheckServiceAt),
};


} // namespace

void OnCommandServiceAt(const CGameMessage* pMessage)
{
    CGameObject* pTarget = GetGameObject(ReadMessageU16(pMessage, 12));
    if (!pTarget) return;
    // The list never reaches past the message's own size.
    const int32_t nSize = ReadMessageI32(pMessage, 4);
    int nCount = ReadMessageU16(pMessage, 14);
    // Whole ids that fit behind the header: a size of 22 gives (22 - 16) / 2 = 3, so a stated
    // count of 5 is cut to 3.
    const int nFits = nSize > int32_t(kServiceHeaderBytes) ? (nSize - int32_t(kServiceHeaderBytes)) / 2 : 0;
    if (nCount > nFits) nCount = nFits;
    for (int i = nCount - 1; i >= 0; --i) {
        CGameObject* pUnit = GetGameObject(ReadMessageU16(pMessage, kServiceHeaderBytes + 2 * size_t(i)));
        if (CServiceUnit* pService = AsServiceUnit(pUnit)) pService->StartService(pTarget, true);
    }
}

bool HandleServiceClick(CGameObject* pClicked)
{
    if (!pClicked) return false;
    if (pClicked->m_wPlayer != g_nLocalPlayer && !ArePlayersAllied(g_nLocalPlayer, pClicked->m_wPlayer)) return false;
    std::vector<uint16_t> selection;
    GetOwnSelection(&selection);
    const int nSelected = std::min(int(selection.size()), kMaxServiceUnits);
    if (nSelected <= 0) return false;
    CGameObject* pFirst = GetGameObject(selection[0]);
    // The first selected unit alone decides whether the click is a service order; later units of
    // other types are merely left out of the list.
    if (!IsServiceType(pFirst) || pFirst == pClicked) return false;
    std::vector<uint16_t> units;
    for (int i = 0; i < nSelected; ++i)
        if (IsServiceType(GetGameObject(selection[size_t(i)]))) units.push_back(selection[size_t(i)]);
    if (!units.empty()) {
        // Three units make 16 + 2 * 3 = 22 bytes, the size the handler bounds its loop with. The
        // vector starts zeroed, so bytes 8 to 11 go out as 0.
        std::vector<uint8_t> message(kServiceHeaderBytes + 2 * units.size());
        WriteMessageI32(message.data(), 0, CMD_SERVICE_AT);
        WriteMessageI32(message.data(), 4, int32_t(message.size()));
        WriteMessageU16(message.data(), 12, pClicked->m_oi);
        WriteMessageU16(message.data(), 14, uint16_t(units.size()));
        for (size_t i = 0; i < units.size(); ++i) WriteMessageU16(message.data(), kServiceHeaderBytes + 2 * i, units[i]);
        SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()));
    }
    return true;
}

OrderGroup ServiceOrderGroup() { return {kHandlers, kRules}; }

CGameObject* ConstructSupplyShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CSupplyShip(pMsg, pSpec);
}
