/*
 * Builds, checks and carries out the production panels' commands. A builder lays out a byte buffer
 * and sends it; the rule table ties three edits and the panel event to a check, and the handler
 * table ties the same four to the code that changes buttons, pending orders or a factory queue.
 * Field offsets are written out by hand in builder, check and handler, so a layout change has to
 * be made in all three. A command's body starts at offset 12.
 */
#include "interface/PanelOrders.h"

#include "interface/ProductionPanel.h"
#include "economy/Factory.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/OrderGroups.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"

namespace {

// Takes the array by reference, so a plain pointer does not compile here. The length is not passed
// on; it travels in the header that Header has written.
template <size_t N>
void Send(uint8_t (&ab)[N])
{
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
}

// Called before the body fields are written, since Clear sets up the message from its start.
CGameMessage* Header(uint8_t* ab, int32_t nType, int32_t nSize)
{
    auto* pMessage = reinterpret_cast<CGameMessage*>(ab);
    pMessage->Clear(nType, nSize);
    return pMessage;
}

// The player a panel command names: one the sender speaks for (himself or his partner).
bool NamedPlayerOk(const CGameMessage* pMessage, size_t nOffset, int nSender)
{
    const uint16_t nPlayer = ReadMessageU16(pMessage, nOffset);
    if (nPlayer >= kMaxPlayers) return RefuseCommand(pMessage, "player out of range");
    if (!SenderMayOrder(nSender, nPlayer)) return RefuseCommand(pMessage, "names a player the sender does not speak for");
    return true;
}

// The player is tested again because he indexes the record counts; without that, a call on its own
// could read past the table.
bool SpecOk(const CGameMessage* pMessage, size_t nPlayerOffset, size_t nSpecOffset)
{
    const uint16_t nPlayer = ReadMessageU16(pMessage, nPlayerOffset);
    const int32_t nSpec = ReadMessageI32(pMessage, nSpecOffset);
    if (nPlayer >= kMaxPlayers || nSpec < 0 || nSpec >= g_anUnitSpecCount[nPlayer])
        return RefuseCommand(pMessage, "unit record out of range");
    return true;
}

bool CheckPanelEvent(const CGameMessage* pMessage, int nSender)
{
    // The player sits at 16 here, after the button id at 12. The button id is not checked, because
    // the handler looks it up and stops when no panel holds it.
    return NamedPlayerOk(pMessage, 16, nSender) && SpecOk(pMessage, 16, 18);
}

bool CheckQueueRemove(const CGameMessage* pMessage, int nSender)
{
    return NamedPlayerOk(pMessage, 12, nSender) && SpecOk(pMessage, 12, 18);
}

bool CheckQueueEditB(const CGameMessage* pMessage, int)
{
    // The row has checked that the factory is there and the sender's side's.
    CGameObject* pObject = GetGameObject(ReadMessageU16(pMessage, 12));
    if (!AsFactory(pObject)) return RefuseCommand(pMessage, "not a factory");
    const int32_t nSpec = ReadMessageI32(pMessage, 18);
    // An owner outside the table falls back to index 0, which keeps the count lookup within the
    // array.
    if (nSpec < 0 || nSpec >= g_anUnitSpecCount[pObject->m_wPlayer < kMaxPlayers ? pObject->m_wPlayer : 0])
        return RefuseCommand(pMessage, "unit record out of range");
    return true;
}

bool CheckQueueAdd(const CGameMessage* pMessage, int nSender)
{
    if (!NamedPlayerOk(pMessage, 12, nSender)) return false;
    if (ReadMessageU16(pMessage, 14) >= uint16_t(kMaxObjects)) return RefuseCommand(pMessage, "object id out of range");
    return true;
}

const OrderHandler kHandlers[] = {
    {CMD_PANEL_EVENT, OnCommandPanelEvent},
    {CMD_QUEUE_REMOVE, OnCommandQueueRemove},
    {CMD_QUEUE_EDIT_B, OnCommandQueueEditB},
    {CMD_QUEUE_ADD, OnCommandQueueAdd},
};

// Only the factory edit passes 12, the offset of its factory id, and its check relies on the row
// having tested that object. The others pass -1 and test the named player themselves.
const CommandRule kRules[] = {
    FixedRule(CMD_PANEL_EVENT, kPanelEventSize, -1, CheckPanelEvent),
    FixedRule(CMD_QUEUE_REMOVE, kQueueRemoveSize, -1, CheckQueueRemove),
    FixedRule(CMD_QUEUE_EDIT_B, kFactoryOrderEditSize, 12, CheckQueueEditB),
    FixedRule(CMD_QUEUE_ADD, kQueueAddSize, -1, CheckQueueAdd),
};

} // namespace

OrderGroup PanelOrderGroup() { return {kHandlers, kRules}; }

void SendPanelEvent(int32_t nButtonId, uint16_t nPlayer, int32_t nSpec)
{
    // The body is a button id, a player and a record: 12 + 4 + 2 + 4 = 22 bytes.
    uint8_t ab[kPanelEventSize];
    Header(ab, CMD_PANEL_EVENT, kPanelEventSize);
    WriteMessageI32(ab, 12, nButtonId);
    WriteMessageU16(ab, 16, nPlayer);
    WriteMessageI32(ab, 18, nSpec);
    Send(ab);
}

void SendQueueEditA(uint16_t nPlayerA, uint16_t nPlayerB, int32_t nButtonId, uint16_t oi, int32_t bAdd)
{
    // Two players, a button id, an object and the add flag: 12 + 2 + 2 + 4 + 2 + 4 = 26 bytes.
    uint8_t ab[kQueueEditASize];
    Header(ab, CMD_QUEUE_EDIT_A, kQueueEditASize);
    WriteMessageU16(ab, 12, nPlayerA);
    WriteMessageU16(ab, 14, nPlayerB);
    WriteMessageI32(ab, 16, nButtonId);
    WriteMessageU16(ab, 20, oi);
    WriteMessageI32(ab, 22, bAdd);
    Send(ab);
}

// 91, 92 and 93 share one body: a u16, then two int32.
static void SendU16AndTwoInts(int32_t nType, uint16_t w, int32_t a, int32_t b)
{
    // One size serves all three because kQueueRemoveSize and kFactoryOrderEditSize are both 22; if
    // one of them changes, this shared body no longer fits both.
    uint8_t ab[kQueueRemoveSize];
    Header(ab, nType, kQueueRemoveSize);
    WriteMessageU16(ab, 12, w);
    WriteMessageI32(ab, 14, a);
    WriteMessageI32(ab, 18, b);
    Send(ab);
}

void SendQueueRemove(uint16_t nPlayer, int32_t nButtonId, int32_t nSpec)
{
    SendU16AndTwoInts(CMD_QUEUE_REMOVE, nPlayer, nButtonId, nSpec);
}

void SendFactoryOrderEdit(int32_t nType, uint16_t oiFactory, int32_t nButtonId, int32_t nSpec)
{
    SendU16AndTwoInts(nType, oiFactory, nButtonId, nSpec);
}

void SendQueueAdd(uint16_t nPlayer, uint16_t oiFactory, int32_t nButtonId)
{
    uint8_t ab[kQueueAddSize];
    Header(ab, CMD_QUEUE_ADD, kQueueAddSize);
    WriteMessageU16(ab, 12, nPlayer);
    WriteMessageU16(ab, 14, oiFactory);
    WriteMessageI32(ab, 16, nButtonId);
    Send(ab);
}

// The handlers change only the panel of the machine whose player the command names; a
// button id that no panel holds changes nothing.

void OnCommandPanelEvent(const CGameMessage* pMessage)
{
    if (ReadMessageU16(pMessage, 16) != g_nLocalPlayer) return;
    const int32_t nId = ReadMessageI32(pMessage, 12);
    // Tested before the order is stored, so the pending list does not gain an order whose button
    // cannot be found.
    if (!FindUnitButtonById(nId)) return;
    AddPendingOrder(ReadMessageI32(pMessage, 18), nId);
}

void OnCommandQueueRemove(const CGameMessage* pMessage)
{
    if (ReadMessageU16(pMessage, 12) != g_nLocalPlayer) return;
    UnitButton* pButton = FindUnitButtonById(ReadMessageI32(pMessage, 14));
    if (!pButton) return;
    // The newest entry goes, whichever object it names. The pending order is removed even when the
    // button has no entries.
    if (!pButton->m_Entries.empty()) pButton->m_Entries.pop_back();
    RemovePendingOrder(ReadMessageI32(pMessage, 18));
    if (CDDWindow* pPanel = pButton->GetParent()) RedrawControl(pPanel);
}

void OnCommandQueueEditB(const CGameMessage* pMessage)
{
    CGameObject* pObject = GetGameObject(ReadMessageU16(pMessage, 12));
    CFactory* pFactory = AsFactory(pObject);
    // A factory that was found implies an object, so pObject is read only after pFactory has
    // passed. The owner test confines the change to the machine of the player who owns the
    // factory.
    if (!pFactory || (pObject->State & STATE_DESTROYED) || !pObject->IsAlive() || pObject->m_wPlayer != g_nLocalPlayer)
        return;
    UnitButton* pButton = FindUnitButtonById(ReadMessageI32(pMessage, 14));
    if (!pButton) return;
    if (!pButton->m_Entries.empty()) pButton->m_Entries.pop_back();
    pButton->m_nProgress = -1;
    if (CDDWindow* pPanel = pButton->GetParent()) RedrawControl(pPanel);
    pFactory->RemoveQueuedOrder(ReadMessageI32(pMessage, 18));
}

void OnCommandQueueAdd(const CGameMessage* pMessage)
{
    if (ReadMessageU16(pMessage, 12) != g_nLocalPlayer) return;
    UnitButton* pButton = FindUnitButtonById(ReadMessageI32(pMessage, 16));
    if (!pButton) return;
    // Turns one waiting entry into the factory's, so the order that has just found a factory is
    // not counted twice on the button.
    NameFactoryInEntries(pButton, ReadMessageU16(pMessage, 14));
    if (CDDWindow* pPanel = pButton->GetParent()) RedrawControl(pPanel);
}
