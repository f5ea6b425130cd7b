// What the interface shows of a game object, how the mouse acts on it, its trace dump,
// and the put-down of a carried landscape node (game command 122).
#include "objects/ObjectInfo.h"

#include "3derr.h"
#include "RecordBytes.h"
#include "economy/BuildingRegistry.h"
#include "economy/ServiceOrders.h"
#include "input/InputSeams.h"
#include "input/Keyboard.h"
#include "interface/InterfaceSeams.h"
#include "landscape/Landscape.h"
#include "match/CommandValidator.h"
#include "match/Countries.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"
#include "units/Carrier.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The low byte is red and the next one green. The hit point and readiness bars share this pair of
// colours.
constexpr int kBarRed = 0xFF;
constexpr int kBarGreen = 0xFF00;
// Bit of dwKind that tells a landscape node from the other children of an object;
// PutDownCarriedNode skips children without it.
constexpr uint32_t kKindLandscapeNode = 0x20000000;

std::string Format(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));
// Each call yields at most 1023 characters; longer text is cut, not overrun. Long output such as
// the object dump is therefore put together from several calls.
std::string Format(const char* pszFormat, ...)
{
    char sz[1024];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(sz, sizeof sz, pszFormat, args);
    va_end(args);
    return sz;
}

const char* Text(int n) { return GetGameText(n); }

// Not the local player's turn in a turn-based game: clicks order nothing.
bool OutOfTurn() { return g_GameRules.IsTurnBased() && !g_GameRules.IsPlayersTurn(g_nLocalPlayer); }

// The owner is the local player, or his control partner while he shares control.
bool ShowsAllRows(int nOwner)
{
    const int nLocal = g_nLocalPlayer;
    if (nOwner == nLocal) return true;
    return g_GameRules.SharesControl(nLocal) && nOwner == g_GameRules.GetControlPartner(nLocal);
}

// Fetches all values in one ArmedInfo and adds the rows in display order. An object for which
// GetArmedInfo fails gets none of them.
void AddArmedRows(CGameObject* pObject)
{
    ArmedInfo info;
    if (!GetArmedInfo(pObject, &info)) return;
    const bool bLang4 = g_bLang4 != 0;
    AddInfoText(Text(kTextMerit), FormatMeritRow(info.strRankName.c_str(), info.fMerit, bLang4).c_str());
    AddInfoText(Text(kTextRecord), FormatRecordRow(info.nEnemyKills, info.nFriendlyKills, info.nEnemyDamage,
                                                   info.nFriendlyDamage, bLang4)
                                       .c_str());
    AddInfoText(Text(kTextOrders), FormatOrdersRow(HasType(pObject->Type, TYPE_MOVING),
                                                   info.strAttackMode.c_str(), info.strStance.c_str())
                                       .c_str());
    if (info.nStatus == 1) AddInfoText(Text(kTextStatus), Text(kTextStatusOne));
    if (info.nStatus == 2) AddInfoText(Text(kTextStatus), Text(kTextStatusTwo));
    for (const ArmedInfoAmmo& ammo : info.ammunition) AddInfoText(Text(kTextAmmunition), FormatAmmunitionRow(ammo).c_str());
    for (const ArmedInfoWeapon& w : info.weapons) {
        // The bar's full length is the reload time plus twice the second delay: 3000 ms and 500 ms
        // give 4000. With 1000 ms still to wait the bar then stands at 3000 of 4000.
        const uint32_t dwFull = w.dwReload + 2 * w.dwSecondDelay;
        AddInfoBar(Text(kTextReadiness), int(ReadinessBarValue(dwFull, w.dwReadyTime, g_dwGameTime)), int(dwFull),
                   kBarRed, kBarGreen);
    }
}

} // namespace

void AddInfoText(const char* pszLabel, const char* pszText)
{
    if (IsInfoPanelShown()) AddInfoPanelText(pszLabel, pszText);
}

void AddInfoBar(const char* pszLabel, int nValue, int nMax, int nColour1, int nColour2)
{
    // The raised maximum keeps the panel from getting a bar with a zero or negative range, for
    // example for an object with no maximum hit points.
    if (IsInfoPanelShown()) AddInfoPanelBar(pszLabel, nValue, nMax < 2 ? 1 : nMax, nColour1, nColour2);
}

void AddInfoBarF(const char* pszLabel, float fValue, float fMax, int nColour1, int nColour2)
{
    // Written as "greater than 1, else 1" so that a NaN maximum, which fails the comparison, also
    // ends up as 1.
    if (IsInfoPanelShown()) AddInfoPanelBarF(pszLabel, fValue, fMax > 1.0f ? fMax : 1.0f, nColour1, nColour2);
}

CGameObject* FirstOwnSelected()
{
    // The selection holds ids, so the object is looked up anew on each call. Callers must expect
    // null for an empty selection and for an id that finds no object.
    std::vector<uint16_t> selection;
    GetOwnSelection(&selection);
    return selection.empty() ? nullptr : GetGameObject(selection.front());
}

const char* GetObjectName(const CGameObject* pObject)
{
    if (!pObject || !pObject->m_pSpec || !pObject->m_pSpec->pszName) return "Unnamed";
    return pObject->m_pSpec->pszName;
}

std::string FormatMeritRow(const char* pszRankName, float fMerit, bool bLang4)
{
    // Whole thousands, cut and not rounded, padded to two places: a merit of 7400 prints as " 7k",
    // and one below 1000 as " 0k".
    const int nThousands = FloatToInt(fMerit) / 1000;
    return Format(bLang4 ? "%s (%2.1dT %s)" : "%s (%2.1dk %s)", pszRankName ? pszRankName : "", nThousands,
                  Text(kTextUnitWord));
}

std::string FormatRecordRow(int nEnemyKills, int nFriendlyKills, int nEnemyDamage, int nFriendlyDamage, bool bLang4)
{
    // Damage is also cut to whole thousands: 5 and 1 kills with 12500 and 900 damage give "5:1 kls
    // (12:0k dmg)".
    return Format(bLang4 ? "%d:%d Abs (%d:%dk dmg)" : "%d:%d kls (%d:%dk dmg)", nEnemyKills, nFriendlyKills,
                  nEnemyDamage / 1000, nFriendlyDamage / 1000);
}

std::string FormatOrdersRow(bool bMoving, const char* pszAttackMode, const char* pszStance)
{
    // A unit that cannot move has no stance to show, so its row ends after the attack mode.
    if (!bMoving) return Format("%s.", pszAttackMode ? pszAttackMode : "");
    return Format("%s, %s.", pszAttackMode ? pszAttackMode : "", pszStance ? pszStance : "");
}

std::string FormatAmmunitionRow(const ArmedInfoAmmo& ammo)
{
    if (ammo.nMax == -1) return Format("(%s) %s", Text(kTextUnlimited), ammo.strShotName.c_str());
    return Format("%d(%d) %s", ammo.nCurrent, int(ammo.nMax), ammo.strShotName.c_str());
}

uint32_t ReadinessBarValue(uint32_t dwFull, uint32_t dwReadyTime, uint32_t dwGameTime)
{
    // The subtraction is unsigned on purpose: once the ready time has passed, the wait wraps to a
    // huge number and the test below yields a full bar. With full 4000 and ready time 10000, game
    // time 9000 gives a wait of 1000 and a value of 3000; game time 10500 wraps and gives 4000.
    // The result never exceeds dwFull.
    const uint32_t dwWait = dwReadyTime - dwGameTime;
    return dwWait <= dwFull ? dwFull - dwWait : dwFull;
}

// Every viewer gets the country and name row; the armed rows and the hit points follow only for
// the owner and a partner who shares control.
void CGameObject::ShowInfo()
{
    if (m_pSpec) {
        std::string strName = GetObjectName(this);
        // Of several factories of one type, only the one that FindPlayerObjectOfType returns for
        // the owner carries the main factory mark.
        if ((Type == 0x60102 || Type == 0x60103 || Type == 0x60104) &&
            FindPlayerObjectOfType(m_wPlayer, int32_t(Type)) == this)
            strName += Format(" (%s)", Text(kTextMainFactory));
        // The range test guards the index into g_aPlayers; an owner outside it gets an empty label
        // instead of a country.
        const char* pszCountry = m_wPlayer < kMaxPlayers ? GetCountryName(g_aPlayers[m_wPlayer].m_nCountry) : nullptr;
        AddInfoText(pszCountry ? pszCountry : "", strName.c_str());
    }
    if (!ShowsAllRows(m_wPlayer)) return;
    if (HasType(Type, TYPE_ARMED)) AddArmedRows(this);
    AddInfoBar(Text(kTextHitPoints), int(m_dwCurrentHitPoints), int(m_dwMaxHitPoints), kBarRed, kBarGreen);
}

void CGameObject::Select() { SelectSingleObject(this, true); }

// The tests run by priority: attack, add to the selection, service, enter. Shift comes before the
// turn check because adding to the selection orders nothing and so stays possible out of turn.
bool CGameObject::OnClick()
{
    CGameObject* pFirst = FirstOwnSelected();
    if (IsCtrlKeyDown() || (m_wPlayer != g_nLocalPlayer && pFirst)) {
        // Out of turn the click still counts as handled, so it does not fall through to the later
        // cases.
        if (!OutOfTurn()) OrderSelectionToAttack(this);
        return true;
    }
    if (IsShiftKeyDown()) {
        AddToSelection(this);
        return false;
    }
    if (OutOfTurn()) return false;
    // With one of these two types first in the selection, a click on another object is a service
    // click; the unit itself is excluded as its own target.
    if (pFirst && (pFirst->Type == 0x203 || pFirst->Type == 0x80201) && pFirst != this &&
        ArePlayersAllied(g_nLocalPlayer, m_wPlayer)) {
        HandleServiceClick(this);
        return true;
    }
    // The enter order is tried only for objects with the input flag, and its result decides
    // whether the click was used.
    return HasInputOrderFlag() && OrderSelectionToEnter(this);
}

bool CGameObject::OnDoubleClick()
{
    // The selection is local, so it happens at once, whether or not a put-down follows.
    SelectSingleObject(this, false);
    if (!(State & STATE_CARRIES_LANDSCAPE_CHILD)) return false;
    // The put-down changes the world: it runs as a command in the slice on every machine.
    // Only the owner and his control partner may have it done.
    if (!SenderMayOrder(g_nLocalPlayer, m_wPlayer)) return true;
    // The buffer is passed on as a CGameMessage, so it needs that type's alignment and not just
    // that of bytes.
    alignas(CGameMessage) uint8_t ab[kPutDownCommandSize];
    BuildPutDownCommand(m_oi, g_nLocalPlayer, ab);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
    return true;
}

int CGameObject::GetCursorId()
{
    if (m_wPlayer == g_nLocalPlayer || ArePlayersAllied(m_wPlayer, g_nLocalPlayer)) return kCursorOwnObject;
    return kCursorEnemy;
}

// Uses no member of the object it is called on: the answer depends on the hovered object, the Ctrl
// key and the first selected unit. The unload cursor needs Ctrl held over empty ground and a
// listed carrier type that has something aboard.
int CGameObject::GetCursorIdFor(CGameObject* pHovered)
{
    if (pHovered) return pHovered->GetCursorId();
    if (!IsCtrlKeyDown()) return kCursorPointer;
    CGameObject* pFirst = FirstOwnSelected();
    if (!pFirst) return kCursorPointer;
    const uint32_t t = pFirst->Type;
    const CCarrier* pCarrier = AsCarrier(pFirst);
    if ((t == 0x19A01 || t == 0x1A01 || t == 0x19A02 || t == 0x81A01) && pCarrier && pCarrier->m_nCarrying > 0)
        return kCursorUnloadHere;
    return kCursorPointer;
}

// A negative level gives one short line, 0 nothing, 1 the id and name, and 2 or more the full
// state with all child objects.
std::string FormatObjectDump(CGameObject* p, int nLevel)
{
    if (!p || nLevel == 0) return std::string();
    const Vec3& v = p->vWorldPos;
    const CEuler& e = p->eWorldRot;
    if (nLevel < 0)
        return Format("%d v=%f,%f,%f e=(%f,%f,%f,%d)", p->m_oi, v.x, v.y, v.z, e.x, e.y, e.z, e.m_nOrder);
    std::string s = Format("\n\n--------- %d \n", p->m_oi);
    if (p->m_oi != kNoObject && p->m_pSpec && p->m_pSpec->pszName) s += Format("Unit: %s \n", p->m_pSpec->pszName);
    if (nLevel < 2) return s;
    s += Format(" player#=%d Type=0x%08x State=0x%08x Square#=%d nFieldOn=%d\n m_dwCurrentHitPoints=%d "
                "m_dwSeenBy=%d m_oiParent=%d m_oiContainedBy=%d\n m_vWorld=(%f,%f,%f) m_eWorld=(%f,%f,%f,%d)\n "
                "m_bGivenUnit=%d m_nOriginalOwner=%d Time_Last_AI=%d m_dwLastSeen=%d Checksum=%d m_nNextAiToStep=%d",
                p->m_wPlayer, p->Type, p->State, p->m_wSquare, p->nFieldOn, int(p->m_dwCurrentHitPoints),
                int(p->m_dwSeenBy), p->m_oiParent, p->m_oiContainedBy, v.x, v.y, v.z, e.x, e.y, e.z, e.m_nOrder,
                p->m_bGivenUnit, p->m_nOriginalOwner, int(p->Time_Last_AI), int(p->m_dwLastSeen), int(p->Checksum),
                p->m_nNextAiToStep);
    if (C3DObject* pParent = p->pParent; pParent && !IsGameObjectNode(pParent)) {
        const Vec3& pv = pParent->vWorldPos;
        const CEuler& pe = pParent->eWorldRot;
        s += Format("Parent(landscape):vPos(%f,%f,%f) eRot(%f,%f,%f,%d) num=%d poly=%d", pv.x, pv.y, pv.z, pe.x,
                    pe.y, pe.z, pe.m_nOrder, pParent->num, p->poly);
    }
    // Each call counts its own siblings, so a sibling list that loops back on itself still ends.
    // The children get the same level and are dumped in full, recursively.
    int nGuard = 0;
    for (CGameObject* pChild = p->GetFirstGameObjectChild(); pChild && nGuard < kLoopSentryLimit;
         pChild = CGameObject::NextGameObjectSibling(pChild), ++nGuard) {
        s += "  **Child:";
        s += FormatObjectDump(pChild, nLevel);
        s += "  **End Child:";
    }
    return s;
}

void CGameObject::Dump(int nLevel)
{
    if (nLevel == 0) return;
    const std::string s = FormatObjectDump(this, nLevel);
    // Negative levels are traced at level 1. The text goes through "%s" so that a percent sign in
    // a unit name is not taken for a format.
    TracePrint(nLevel < 0 ? 1 : nLevel, "%s", s.c_str());
}

void BuildPutDownCommand(uint16_t oi, int nPlayer, uint8_t out[kPutDownCommandSize])
{
    std::vector<uint8_t> v;
    PutU32(v, uint32_t(kPutDownCommandType));
    PutU32(v, kPutDownCommandSize);
    PutU32(v, 0);
    // Id in the low half, player in the high half, which in little-endian order puts them at +12
    // and +14. Object 1025 and player 1 give 0x00010401, stored as 01 04 01 00.
    PutU32(v, uint32_t(oi) | uint32_t(uint16_t(nPlayer)) << 16);
    for (size_t i = 0; i < kPutDownCommandSize; ++i) out[i] = v[i];
}

void OnCommandPutDown(const CGameMessage* pMessage)
{
    if (!pMessage) return;
    // The size is checked before the body is read, since the fields at +12 and +14 exist only in a
    // message of full length.
    if (pMessage->nSize != int32_t(kPutDownCommandSize)) {
        EngineTrace("put-down refused: message of %d bytes", pMessage->nSize);
        return;
    }
    const uint8_t* p = reinterpret_cast<const uint8_t*>(pMessage);
    const uint32_t dwBody = GetU32(p + kPutDownObjectOffset);
    const uint16_t oi = uint16_t(dwBody);
    const uint16_t nPlayer = uint16_t(dwBody >> 16);
    CGameObject* pObject = GetGameObject(oi);
    // The player must be in range before SenderMayOrder gets him, and the object may have gone
    // since the double click, as the command runs later in its slice.
    if (nPlayer >= kMaxPlayers || !pObject) {
        EngineTrace("put-down refused: object %u, player %u", unsigned(oi), unsigned(nPlayer));
        return;
    }
    // Asked again although OnDoubleClick asked before sending: the owner or the shared control may
    // have changed by now.
    if (!SenderMayOrder(nPlayer, pObject->m_wPlayer)) return;
    PutDownCarriedNode(pObject);
}

// The result tells whether the bit was set, not whether a node was found: with no landscape node
// among the children the bit is still cleared and the result is true.
bool PutDownCarriedNode(CGameObject* pObject)
{
    if (!pObject || !(pObject->State & STATE_CARRIES_LANDSCAPE_CHILD)) return false;
    int nGuard = 0;
    for (C3DObject* pChild = pObject->pFirstChild; pChild && nGuard < kLoopSentryLimit; pChild = pChild->pNext, ++nGuard) {
        if (!(pChild->dwKind & kKindLandscapeNode)) continue;
        // A node on a tile keeps its world position as its own.
        Vec3 vWorld;
        // Must be read before Detach, while the node still hangs on its carrier; afterwards this
        // position is set as the node's own.
        pChild->CopyWorldPosition(&vWorld);
        // The qualified name calls the base class's Detach even if CGameObject has its own.
        pObject->C3DObject::Detach(pChild, 0);
        pChild->SetPosition(vWorld);
        if (g_pLandscape) g_pLandscape->AssignToTile(pChild);
        // Only the first node is put down. Leaving here also matters because the node is now off
        // the list, so its pNext can no longer lead the walk.
        break;
    }
    pObject->State &= ~uint32_t(STATE_CARRIES_LANDSCAPE_CHILD);
    return true;
}
