#include "ProductionOrders.h"

#include "ComponentData.h"
#include "economy/Building.h"
#include "economy/BuildingRegistry.h"
#include "economy/Extractor.h"
#include "economy/Factory.h"
#include "economy/RecreationBuilding.h"
#include "economy/Resources.h"
#include "economy/WorkerOffers.h"
#include "GameRules.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Offers.h"
#include "OrderGroups.h"
#include "Player.h"
#include "Slices.h"
#include "objects/ConstructionTruck.h"
#include "objects/GameObject.h"
#include "objects/InitialUnits.h"
#include "objects/ObjectFactory.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "objects/Worker.h"
#include "setup/DesignMaths.h"
#include "setup/RecordFields.h"
#include "setup/SetupSeams.h"
#include "setup/UnitDesign.h"
#include "shell/Shell.h"
#include "units/DeployableUnit.h"
#include "units/OfficialEntryDoor.h"

#include "3derr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr int kPlayers = 8;
constexpr uint32_t kPrimaryBuilding = 0x1000;
constexpr int32_t kStructureCategory = 6;
constexpr uint32_t kRecreationType = 0x102;
constexpr int32_t kMaxDeviceQuantity = 99;

// The names of designs added in this match: a unit record keeps a pointer into them.
std::deque<std::string> s_DesignNames;
// The design records each player added in this match, in the order they were added: the
// level load does not make their unit records, so a saved game holds them.
std::vector<DesignBytes> s_aAddedDesigns[kMaxPlayers];

int32_t I32(const CGameMessage* pMessage, size_t nOffset) { return ReadMessageI32(pMessage, nOffset); }
uint16_t U16(const CGameMessage* pMessage, size_t nOffset) { return ReadMessageU16(pMessage, nOffset); }
float F32(const CGameMessage* pMessage, size_t nOffset) { return ReadMessageF32(pMessage, nOffset); }
Vec3 Vec(const CGameMessage* pMessage, size_t nOffset)
{
    return Vec3(F32(pMessage, nOffset), F32(pMessage, nOffset + 4), F32(pMessage, nOffset + 8));
}

bool IsFactoryType(uint32_t dwType) { return dwType >= 0x60102 && dwType <= 0x60104; }
bool IsOfficialEntryDoor(const CGameObject* pObject);

// A price p in credits as the five stocks' cost record.
void CreditCost(int32_t nCredits, int32_t anCost[kStockCount])
{
    for (int i = 0; i < kStockCount; ++i) anCost[i] = 0;
    anCost[STOCK_CREDITS] = nCredits;
}

bool CanAffordCredits(int nPlayer, int32_t nPrice)
{
    int32_t anCost[kStockCount];
    CreditCost(nPrice, anCost);
    return g_aPlayers[nPlayer].CanAfford(anCost);
}

void PayCredits(int nPlayer, int32_t nPrice)
{
    int32_t anCost[kStockCount];
    CreditCost(nPrice, anCost);
    g_aPlayers[nPlayer].SubtractCost(anCost);
}

void RefundCredits(int nPlayer, int32_t nRefund)
{
    int32_t anAmounts[kStockCount];
    CreditCost(nRefund, anAmounts);
    g_aPlayers[nPlayer].AddStock(anAmounts);
}

// The player's official entry door nearest to his base centre, or null.
CGameObject* FindPlayerDoor(int nPlayer)
{
    const Vec3 vCentre = GetPlayerBaseCentre(nPlayer);
    return FindNearestOfficialEntryDoor(nPlayer, &vCentre);
}

// Whose door a purchase of the computer player's kind arrives at and who pays: the base
// controller of a shared army when the buyer is its unit controller, else the buyer.
int PurchaseDoorPlayer(int nBuyer)
{
    if (g_GameRules.SharesControl(nBuyer) && g_GameRules.IsUnitController(nBuyer)) {
        const uint16_t nPartner = g_GameRules.GetControlPartner(nBuyer);
        if (nPartner < kPlayers) return nPartner;
    }
    return nBuyer;
}

// The machine runs the object's owner or the owner's control partner.
bool IsLocalSide(int nOwner) { return nOwner == int(g_nLocalPlayer) || AreControlPartners(g_nLocalPlayer, nOwner); }

// A purchase of the computer player's kind (81) and with a build site (121): spawns the
// unit at the door and charges its price, worked out here on every machine and never taken
// from the message: a computer player pays the unit record's base price (what its own
// message carries), a human the price the production panel showed him, which grows with the
// buildings or infantry of the kind he has (GetPurchasePrice). Returns the new id, or 0xFFFF
// when nothing happened.
uint16_t BuyAtDoor(int nBuyer, int nSpecIndex, const Vec3& vPos)
{
    if (!g_GameRules.CanMine(nBuyer)) return kNoObject;
    const int nDoorPlayer = PurchaseDoorPlayer(nBuyer);
    CGameObject* pDoor = FindPlayerDoor(nDoorPlayer);
    const UnitSpec* pSpec = GetUnitSpec(nBuyer, nSpecIndex);
    if (!pDoor || !pSpec) return kNoObject;
    const int32_t nPrice =
        g_aPlayers[nBuyer].m_bComputer ? pSpec->nPrice : GetPurchasePrice(nBuyer, nSpecIndex, nullptr);
    if (!CanAffordCredits(nDoorPlayer, nPrice)) {
        EngineTrace("%d - Purchase of kind %d by player %d refused: %d credits not there", g_nAISlice, nSpecIndex,
                    nBuyer, nPrice);
        return kNoObject;
    }
    const uint16_t oi = SpawnObject(nSpecIndex, &vPos, nBuyer, 0.0f);
    CGameObject* pUnit = GetGameObject(oi);
    if (COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(pDoor); pEntry && pUnit) {
        if (pSpec->nCategory == kStructureCategory)
            pEntry->ReceiveUnit(pUnit, -1, nPrice, !g_aPlayers[nBuyer].m_bComputer);
        else
            pEntry->ReceiveUnit(pUnit, -1, 0, false);
    }
    PayCredits(nDoorPlayer, nPrice);
    return oi;
}

// Checks shared by the rows -----------------------------------------------------------

bool FiniteFloats(const CGameMessage* pMessage, size_t nOffset, int nCount)
{
    for (int i = 0; i < nCount; ++i)
        if (!std::isfinite(F32(pMessage, nOffset + 4 * size_t(i)))) return false;
    return true;
}


// A design names the sender's player (or its computer player), parts within the tables, and
// the weight, speed and cost those parts give: a peer cannot buy a cheap, fast kind.
bool CheckDesign(const CGameMessage* pMessage, int nSender)
{
    DesignSheet sheet;
    ReadDesignSheet(reinterpret_cast<const uint8_t*>(pMessage) + 12, &sheet);
    const bool bLocal = sheet.nPlayer == int(g_nLocalPlayer) && !g_bPlayingReplay;
    const char* pszFault = nullptr;
    if (!CheckSenderPlayerI32(pMessage, 12, nSender)) {
        if (bLocal) DropQueuedDesignPictures();
        return false;
    }
    pszFault = DesignSheetFault(sheet);
    if (!pszFault) pszFault = DesignFiguresFault(sheet);
    if (!pszFault) return true;
    if (bLocal) DropQueuedDesignPictures();
    char szWhy[160];
    std::snprintf(szWhy, sizeof szWhy, "design %s", pszFault);
    return RefuseCommand(pMessage, szWhy);
}

bool CheckPriorities(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 16, nSender)) return false;
    const int32_t nCount = I32(pMessage, 12);
    for (int32_t i = 0; i < nCount; ++i)
        if (I32(pMessage, 20 + 4 * size_t(i)) < 0) return RefuseCommand(pMessage, "negative priority");
    return true;
}

bool IsRecreationBuilding(const CGameObject* pObject) { return pObject && pObject->Type == kRecreationType; }

// A quantity of devices to buy: 0..99 per row, as the device page lets it be chosen.
bool IsDeviceQuantity(int32_t n) { return n >= 0 && n <= kMaxDeviceQuantity; }

// The device purchase names the sixteen rows of a recreation building; the total it
// carries is never read.
bool CheckRecreation(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 22, nSender)) return false;
    if (!IsRecreationBuilding(GetGameObject(U16(pMessage, 12))))
        return RefuseCommand(pMessage, "not a recreation building");
    const int32_t nCount = I32(pMessage, 14);
    if (nCount != kMaxRecreationDevices) return RefuseCommand(pMessage, "not sixteen device rows");
    for (int32_t i = 0; i < nCount; ++i)
        if (!IsDeviceQuantity(I32(pMessage, 26 + 4 * size_t(i)))) return RefuseCommand(pMessage, "quantity out of range");
    return true;
}

// The hold mark is a building's: the body of any other object is refused.
bool CheckHoldMark(const CGameMessage* pMessage, int)
{
    const CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    if (!pObject || !(pObject->Type & TYPE_STRUCTURE)) return RefuseCommand(pMessage, "not a building");
    return true;
}

// A unit record index of the object owner's table.
bool IsOwnersSpecIndex(const CGameObject* pObject, int32_t nSpecIndex)
{
    return pObject && pObject->m_wPlayer < kPlayers && nSpecIndex >= 0 &&
           nSpecIndex < int32_t(g_anUnitSpecCount[pObject->m_wPlayer]);
}

// The unit group that a factory's new units join is one of the ten (0..9).
bool CheckAutoMoveEx(const CGameMessage* pMessage, int)
{
    return ReadMessageU16(pMessage, 16) <= 9 || RefuseCommand(pMessage, "group out of range");
}

bool CheckProduce(const CGameMessage* pMessage, int)
{
    if (!IsOwnersSpecIndex(GetGameObject(U16(pMessage, 18)), I32(pMessage, 12)))
        return RefuseCommand(pMessage, "unit record out of range");
    return true;
}

bool CheckBuyUnit(const CGameMessage* pMessage, int)
{
    if (!FiniteFloats(pMessage, 34, 3)) return RefuseCommand(pMessage, "not a number");
    return true;
}

bool CheckBuyUnitAI(const CGameMessage* pMessage, int)
{
    // A computer player records its purchase and runs it on every machine itself: one for a
    // computer player that arrives over the network is someone else's forgery. A player buys
    // infantry for himself from the men panel (the row holds the buyer to the sender). The
    // replay of a network game plays the recorded ones back.
    const int nBuyer = U16(pMessage, 16);
    if (IsMultiplayerGame() && !g_bPlayingReplay && nBuyer < kPlayers && g_aPlayers[nBuyer].m_bComputer)
        return RefuseCommand(pMessage, "a computer player's purchase never comes from the network");
    if (!FiniteFloats(pMessage, 18, 3)) return RefuseCommand(pMessage, "not a number");
    return true;
}

bool CheckBuyUnitB(const CGameMessage* pMessage, int nSender)
{
    if (!CheckSenderPlayerI32(pMessage, 16, nSender)) return false;
    if (!FiniteFloats(pMessage, 24, 9)) return RefuseCommand(pMessage, "not a number");
    return true;
}

bool CheckRotation(const CGameMessage* pMessage, int)
{
    if (!FiniteFloats(pMessage, 14, 3)) return RefuseCommand(pMessage, "not a number");
    return true;
}

bool CheckTruckOrder(const CGameMessage* pMessage, int)
{
    if (!FiniteFloats(pMessage, 14, 6)) return RefuseCommand(pMessage, "not a number");
    return true;
}

bool CheckExtractorOrder(const CGameMessage* pMessage, int)
{
    // The command adds what it says to a store: nothing in the game sends it to another
    // machine, so one that comes from there (or is played back from the replay of a network
    // game, which holds what arrived) is a forgery.
    if (IsMultiplayerGame())
        return RefuseCommand(pMessage, "an extractor's store is never filled from another machine");
    const int32_t nAmount = I32(pMessage, 18);
    if (nAmount < 0 || nAmount > kMaxExtractorAmount) return RefuseCommand(pMessage, "amount out of range");
    return true;
}

bool IsOfficialEntryDoor(const CGameObject* pObject)
{
    return GetStructureEntry(int32_t(pObject->Type)).eClass == BirthOfficialEntryDoor;
}

// Names the ids of an id list: count at nCountOffset, ids from nIdsOffset.
template <typename Fn>
void ForEachLiveId(const CGameMessage* pMessage, size_t nCountOffset, size_t nIdsOffset, Fn fn)
{
    const uint16_t nCount = U16(pMessage, nCountOffset);
    for (uint16_t i = 0; i < nCount; ++i)
        if (CGameObject* pObject = GetGameObject(U16(pMessage, nIdsOffset + 2 * size_t(i)))) fn(pObject);
}

} // namespace

bool CheckSenderPlayerI32(const CGameMessage* pMessage, size_t nOffset, int nSender)
{
    const int32_t nPlayer = I32(pMessage, nOffset);
    if (nPlayer < 0 || nPlayer >= kPlayers) return RefuseCommand(pMessage, "player out of range");
    // A computer player's recorded order names its own player and has no sender of its own:
    // live it ran as given, so the replay runs it too.
    if (nPlayer != nSender && !IsReplayedComputerOrder(nPlayer, nSender))
        return RefuseCommand(pMessage, "player is not the sender");
    return true;
}

// The handlers -----------------------------------------------------------------------

void OnCommandFactoryNext(const CGameMessage* pMessage)
{
    CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    if (!pObject || !IsFactoryType(pObject->Type)) return;
    CFactory* pFactory = AsFactory(pObject);
    if (!pFactory) return;
    pFactory->DropOrder();
    if (IsLocalSide(pFactory->m_wPlayer)) pFactory->StartNextOrder();
}

void OnCommandTruckBuild(const CGameMessage* pMessage)
{
    ForEachLiveId(pMessage, 12, 14, [](CGameObject* pObject) {
        ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(pObject);
        if (!pTruck) return;
        if ((pObject->State & STATE_MOVING_KEPT) || (pObject->State & STATE_ONE_SHOT)) return;
        pTruck->StartBuilding();
    });
}

void OnCommandAddDesign(const CGameMessage* pMessage)
{
    const uint8_t* pBody = reinterpret_cast<const uint8_t*>(pMessage) + 12;
    DesignSheet sheet;
    ReadDesignSheet(pBody, &sheet);
    // The computer players' sheets come here without the validator: the figures are held to
    // the parts for every sender.
    const char* pszFault = DesignSheetFault(sheet);
    if (!pszFault) pszFault = DesignFiguresFault(sheet);
    const int nBefore = sheet.nPlayer >= 0 && sheet.nPlayer < kPlayers ? g_anUnitSpecCount[sheet.nPlayer] : 0;
    if (pszFault) {
        EngineTrace("%d - Design \"%.63s\" of player %d refused: it %s", g_nAISlice, sheet.szName, int(sheet.nPlayer),
                    pszFault);
    } else if (!AddDesignedUnitSpec(pBody)) {
        EngineTrace("%d - Design \"%.63s\" of player %d not added: the unit table is full", g_nAISlice, sheet.szName,
                    int(sheet.nPlayer));
        pszFault = "full";
    }
    // The pictures of a design this machine sent go to the kind really added, or are dropped.
    if (sheet.nPlayer == int(g_nLocalPlayer) && !g_bPlayingReplay) {
        if (pszFault)
            DropQueuedDesignPictures();
        else
            AttachQueuedDesignPictures(nBefore);
    }
}

void OnCommandHaltWork(const CGameMessage* pMessage)
{
    ForEachLiveId(pMessage, 12, 14, [](CGameObject* pObject) {
        if (pObject->Type & TYPE_STRUCTURE) {
            if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->StartPackUp();
        } else if (pObject->Type == 0x801) {
            if (CDeployableUnit* pUnit = AsDeployableUnit(pObject)) pUnit->StartPackUp();
        }
    });
}

void OnCommandResourcePriorities(const CGameMessage* pMessage)
{
    const int32_t nCount = I32(pMessage, 12);
    const int32_t nPlayer = I32(pMessage, 16);
    if (nPlayer < 0 || nPlayer >= kPlayers) return;
    CPlayer& player = g_aPlayers[nPlayer];
    for (int32_t i = 0; i < nCount && i < kResourcePriorities; ++i)
        player.m_anPriorities[i] = I32(pMessage, 20 + 4 * size_t(i));
}

void OnCommandSetAutoMove(const CGameMessage* pMessage)
{
    const int32_t nValue = I32(pMessage, 12);
    ForEachLiveId(pMessage, 16, 18, [nValue](CGameObject* pObject) {
        if (!IsFactoryType(pObject->Type) && !IsOfficialEntryDoor(pObject)) return;
        if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->SetAutoMove(nValue);
    });
}

void OnCommandSetAutoMoveEx(const CGameMessage* pMessage)
{
    const int32_t bJoin = I32(pMessage, 12);
    const uint16_t nGroup = U16(pMessage, 16);
    ForEachLiveId(pMessage, 20, 22, [bJoin, nGroup](CGameObject* pObject) {
        CFactory* pFactory = IsFactoryType(pObject->Type) ? AsFactory(pObject) : nullptr;
        if (!pFactory) return;
        pFactory->m_bJoinGroup = bJoin;
        pFactory->m_nGroupNumber = nGroup;
    });
}

void OnCommandPlantUpdate(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    if (!pBuilding || !(pBuilding->Type & TYPE_STRUCTURE)) return;
    if (pBuilding->State & kPrimaryBuilding) return;
    CGameObject* pPrimary = FindPlayerObjectOfType(pBuilding->m_wPlayer, int32_t(pBuilding->Type));
    if (pPrimary && pPrimary != pBuilding) pPrimary->State &= ~kPrimaryBuilding;
    pBuilding->SetState(kPrimaryBuilding);
}

void OnCommandBuyRecreation(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    const int32_t nCount = I32(pMessage, 14);
    const int nPlayer = I32(pMessage, 22);
    if (nPlayer < 0 || nPlayer >= kPlayers || nCount != kMaxRecreationDevices) return;
    CRecreationBuilding* pRecreation = IsRecreationBuilding(pBuilding) ? AsRecreation(pBuilding) : nullptr;
    if (!pRecreation) return;
    int32_t anAmounts[kMaxRecreationDevices] = {};
    int64_t nPrice = 0;
    for (int32_t i = 0; i < nCount; ++i) {
        anAmounts[i] = I32(pMessage, 26 + 4 * size_t(i));
        if (!IsDeviceQuantity(anAmounts[i])) return;
        int32_t nDevicePrice = 0;
        if (anAmounts[i] && !GetRecDevicePrice(int(i), anAmounts[i], &nDevicePrice)) return;
        nPrice += nDevicePrice;
    }
    if (nPrice > INT32_MAX || !CanAffordCredits(nPlayer, int32_t(nPrice))) {
        EngineTrace("%d - Devices for building %d refused: player %d cannot pay", g_nAISlice, int(pBuilding->m_oi),
                    nPlayer);
        return;
    }
    pRecreation->AddDevices(anAmounts, int(nCount));
    PayCredits(nPlayer, int32_t(nPrice));
}

void OnCommandProduce(const CGameMessage* pMessage)
{
    CGameObject* pObject = GetGameObject(U16(pMessage, 18));
    if (!pObject || !IsFactoryType(pObject->Type) || !g_GameRules.CanMine(pObject->m_wPlayer)) return;
    if (!IsOwnersSpecIndex(pObject, I32(pMessage, 12))) return;
    if (CFactory* pFactory = AsFactory(pObject)) {
        pFactory->SetOrder(I32(pMessage, 12));
        pFactory->RestartProduction();
    }
}

void OnCommandBuyUnit(const CGameMessage* pMessage)
{
    const int nBuyer = U16(pMessage, 32);
    if (!g_GameRules.CanMine(nBuyer)) return;
    const uint32_t dwOfferId = uint32_t(I32(pMessage, 28));
    const int nSlot = FindOffer(dwOfferId);
    if (nSlot < 0) return;
    CGameObject* pDoor = FindPlayerDoor(nBuyer);
    const int nSpecIndex = I32(pMessage, 12);
    const UnitSpec* pSpec = GetUnitSpec(nBuyer, nSpecIndex);
    // Only a worker is hired, at the price of the offer as the list keeps it: never the
    // message's figure.
    if (!pDoor || !pSpec || !HasType(uint32_t(pSpec->nTypeCode), TYPE_WORKER)) return;
    const int32_t nPrice = WorkerOfferPrice(g_OfferList.aOffers[nSlot]);
    if (!CanAffordCredits(nBuyer, nPrice)) {
        EngineTrace("%d - Hire of offer %u by player %d refused: %d credits not there", g_nAISlice, dwOfferId, nBuyer,
                    nPrice);
        return;
    }
    const Vec3 vPos = Vec(pMessage, 34);
    const uint16_t oi = SpawnObject(nSpecIndex, &vPos, nBuyer, 0.0f);
    CGameObject* pUnit = GetGameObject(oi);
    if (!pUnit) return;
    // The worker's figures are the offer's as the list keeps it, whatever the message copied.
    const OfferRecord offer = g_OfferList.aOffers[nSlot];
    WithdrawOffer(nSlot, dwOfferId);
    if (CWorker* pWorker = dynamic_cast<CWorker*>(pUnit)) {
        pWorker->m_fWorkEfficiency = offer.fValueA;
        pWorker->m_fCurrentEfficiency = offer.fValueA;
        pWorker->m_nSkillLevel = offer.nPercent1;
        pWorker->m_nStamina = offer.nPercent2;
        pWorker->m_nMorale = offer.nPercent3;
    }
    if (COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(pDoor))
        pEntry->ReceiveUnit(pUnit, I32(pMessage, 24), nPrice, false);
    PayCredits(nBuyer, nPrice);
}

void OnCommandSetObjectValue(const CGameMessage* pMessage)
{
    CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    if (!pObject || !(pObject->Type & TYPE_STRUCTURE)) return;
    if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->m_bHoldWorkers = I32(pMessage, 14);
}

void OnCommandBuyUnitAI(const CGameMessage* pMessage)
{
    BuyAtDoor(U16(pMessage, 16), I32(pMessage, 30), Vec(pMessage, 18));
}

void OnCommandDeliverAtDoor(const CGameMessage* pMessage)
{
    const int nPlayer = U16(pMessage, 16);
    if (nPlayer >= kPlayers) return;
    CGameObject* pDoor = FindPlayerDoor(nPlayer);
    COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(pDoor);
    if (!pEntry) return;
    int32_t nReference = 0;
    if (!pEntry->CancelOrder(I32(pMessage, 18), &nReference)) return;
    if (nReference > 0) RefundCredits(nPlayer, nReference);
}

void OnCommandRotateBuilding(const CGameMessage* pMessage)
{
    CGameObject* pObject = GetGameObject(U16(pMessage, 12));
    if (!pObject || !(pObject->Type & TYPE_STRUCTURE)) return;
    if (CBuilding* pBuilding = AsBuilding(pObject)) pBuilding->StartRotation(Vec(pMessage, 14));
}

void AssignBuildPosition(const CGameMessage* pMessage)
{
    ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(GetGameObject(U16(pMessage, 12)));
    if (!pTruck) return;
    if (COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(FindPlayerDoor(pTruck->m_wPlayer)))
        pEntry->ReleaseHeldUnit(pTruck->m_oi);
    const Vec3 vPos = Vec(pMessage, 14);
    const Vec3 vRot = Vec(pMessage, 26);
    pTruck->SetBuildPosition(&vPos, &vRot);
}

void OnCommandReturnUnit(const CGameMessage* pMessage)
{
    CGameObject* pUnit = GetGameObject(U16(pMessage, 12));
    if (!pUnit) return;
    const int nOwner = pUnit->m_wPlayer;
    COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(FindPlayerDoor(nOwner));
    if (!pEntry) return;
    const int32_t nReference = pEntry->Cancel_Unit(pUnit->m_oi);
    if (nReference > 0) RefundCredits(nOwner, nReference);
}

void OnCommandExtractorOrder(const CGameMessage* pMessage)
{
    CGameObject* pBuilding = GetGameObject(U16(pMessage, 12));
    if (!pBuilding || (pBuilding->State & STATE_DESTROYED) || !HasType(pBuilding->Type, 0x20100)) return;
    CExtractor* pExtractor = AsExtractor(pBuilding);
    if (!pExtractor || pExtractor->MyProduct != I32(pMessage, 14)) return;
    pExtractor->AddToStore(I32(pMessage, 18));
}

void OnCommandBuyUnitB(const CGameMessage* pMessage)
{
    const int nBuyer = I32(pMessage, 16);
    const int nSpecIndex = I32(pMessage, 20);
    const uint16_t oi = BuyAtDoor(nBuyer, nSpecIndex, Vec(pMessage, 24));
    const UnitSpec* pSpec = GetUnitSpec(nBuyer, nSpecIndex);
    CGameObject* pUnit = GetGameObject(oi);
    if (!pUnit || !pSpec || pSpec->nCategory != kStructureCategory) return;
    if (COfficial_Entry_Door* pEntry = AsOfficialEntryDoor(FindPlayerDoor(PurchaseDoorPlayer(nBuyer))))
        pEntry->ReleaseHeldUnit(oi);
    if (ConstructionTruck* pTruck = dynamic_cast<ConstructionTruck*>(pUnit)) {
        const Vec3 vPos = Vec(pMessage, 36);
        const Vec3 vRot = Vec(pMessage, 48);
        pTruck->SetBuildPosition(&vPos, &vRot);
    }
}

// Designs ------------------------------------------------------------------------------

const char* DesignSheetFault(const DesignSheet& sheet)
{
    const int nPlayer = sheet.nPlayer;
    if (nPlayer < 0 || nPlayer >= kPlayers) return "names no player";
    if (sheet.nWeaponCount < 0 || sheet.nWeaponCount > kMaxSpecWeapons) return "has a weapon count outside 0..5";
    const bool bEngine = sheet.nTypeCode != kTurretTypeCode;
    if (bEngine && (sheet.nEngine < 0 || sheet.nEngine >= kEngineRecords)) return "names an engine outside the table";
    if (sheet.nChassis < 0 || sheet.nChassis >= kChassisRecords) return "names a chassis outside the table";
    if (sheet.nArmour < 0 || sheet.nArmour >= kArmourRecords) return "names an armour type outside the table";
    for (int32_t i = 0; i < sheet.nWeaponCount; ++i) {
        if (sheet.aShells[i].nShell < 0 || sheet.aShells[i].nShell >= kShellRecords) return "names a shell outside the table";
        if (sheet.aWeapons[i].nWeapon < 0 || sheet.aWeapons[i].nWeapon >= kWeaponRecords)
            return "names a weapon outside the table";
    }
    if (!IsTerminated(sheet.szName, sizeof sheet.szName)) return "has a name without its end";
    // A negative thickness would take weight and cost off the design.
    if (sheet.nThickness < 0 || sheet.nThickness > kMaxDesignThickness) return "has a thickness out of bounds";
    // Thickness and ammunition value are only kept; the others drive the unit.
    if (sheet.nCost < 0 || sheet.nWeight < 0 || sheet.nFuel < 0 || sheet.nFuel > kMaxDesignFuel)
        return "has a cost, weight or fuel out of bounds";
    if (sheet.nSpeed < 0 || sheet.nSpeed > kMaxDesignSpeed) return "has a speed out of bounds";
    // No design of these parts has more hit points than the armour's largest base (the
    // thickness, or the chassis cost a computer player passes, both 16-bit) gives.
    const double fBonus = 1.0 + double(GetChassisBonusPercent(sheet.nChassis)) / 100.0;
    const double fStrength = 1.0 + double(g_aArmour[nPlayer][sheet.nArmour].nPercent) / 100.0;
    const double fMostHitPoints = double(kMaxDesignThickness) * fBonus * fStrength * 100.0;
    if (sheet.nHitPoints < 1 || double(sheet.nHitPoints) > fMostHitPoints) return "has hit points out of bounds";
    return nullptr;
}

bool ApplyDesignSheet(const DesignSheet* pSheet, UnitSpec* pSpec, DesignRecord* pPart)
{
    if (!pSheet || DesignSheetFault(*pSheet)) return false;
    if (!pSpec || !pPart) return true;   // a check of the sheet only
    const DesignSheet& sheet = *pSheet;
    const int nPlayer = sheet.nPlayer;
    const int32_t nTypeCode = sheet.nTypeCode;
    const int32_t nWeapons = sheet.nWeaponCount;
    const bool bEngine = nTypeCode != kTurretTypeCode;

    *pPart = DesignRecord();
    pSpec->pPartRecord = nullptr;
    pSpec->pDesign = pPart;
    s_DesignNames.emplace_back(sheet.szName);
    pSpec->pszName = s_DesignNames.back().c_str();
    pSpec->nTypeCode = nTypeCode;
    pSpec->nCategory = sheet.nCategory;
    // Where the level loader puts a row's figures: the thickness is the base value, the
    // ammunition value goes with the birth messages.
    pSpec->nBaseValue = sheet.nThickness;
    pSpec->nInfantryValue = sheet.nAmmoValue;
    pSpec->nWeight = sheet.nWeight;
    pSpec->nPrice = sheet.nCost;
    pSpec->nHitPoints = sheet.nHitPoints;
    pSpec->nFuelCapacity = bEngine ? sheet.nFuel : 0;
    pSpec->nDesignKind = int16_t(uint16_t(uint32_t(sheet.nKind) & 0xFFFFu));
    pSpec->nWeaponCount = int16_t(nWeapons);

    pPart->nTypeCode = nTypeCode;
    pPart->pChassis = &g_aChassis[nPlayer][sheet.nChassis];
    if (bEngine) {
        pPart->pEngine = &g_aEngines[nPlayer][sheet.nEngine];
        pPart->nFuel = sheet.nFuel;
    }
    pPart->armour = g_aArmour[nPlayer][sheet.nArmour];
    for (int32_t i = 0; i < nWeapons; ++i) {
        std::memcpy(pPart->aszAttachNames[i], sheet.aWeapons[i].szMount, kDesignMountBytes);
        pPart->aszAttachNames[i][kDesignMountBytes] = '\0';
        pPart->apWeapons[i] = &g_aWeapons[nPlayer][sheet.aWeapons[i].nWeapon];
        pPart->nWeaponCount = uint16_t(i + 1);
    }
    for (int32_t i = 0; i < nWeapons; ++i) {
        UnitWeaponSlot& slot = pSpec->aWeaponSlots[i];
        slot = UnitWeaponSlot();
        slot.apShells[0] = &g_aShells[nPlayer][sheet.aShells[i].nShell];
        slot.nShells = 1;
        pSpec->anAmmunition[i] = int16_t(sheet.aShells[i].nRounds);
    }
    const uint16_t wSpeed = uint16_t(sheet.nSpeed);
    if (HasType(uint32_t(nTypeCode) & ~0xFFu, TYPE_AIRCRAFT)) {
        pSpec->air.wSpeed = pPart->air.wSpeed = wSpeed;
        pSpec->ground.wSpeed = pPart->ground.wSpeed = 15;
    } else if (HasType(uint32_t(nTypeCode) & ~0xFFu, TYPE_SHIP)) {
        pSpec->water.wSpeed = pPart->water.wSpeed = wSpeed;
    } else {
        pSpec->ground.wSpeed = pPart->ground.wSpeed = wSpeed;
    }
    return true;
}

bool FillUnitSpecFromDesign(const uint8_t* pDesign, UnitSpec* pSpec, DesignRecord* pPart)
{
    if (!pDesign) return false;
    DesignSheet sheet;
    ReadDesignSheet(pDesign, &sheet);
    return ApplyDesignSheet(&sheet, pSpec, pPart);
}

void ReleaseDesignNames()
{
    s_DesignNames.clear();
    for (std::vector<DesignBytes>& designs : s_aAddedDesigns) designs.clear();
}

bool AddDesignedUnitSpec(const uint8_t* pDesign)
{
    if (!pDesign) return false;
    const int nPlayer = ReadMessageI32(pDesign, 0);
    if (nPlayer < 0 || nPlayer >= kPlayers) return false;
    const int n = g_anUnitSpecCount[nPlayer];
    if (n >= kMaxUnitSpecs || g_anDesignRecordCount[nPlayer] >= kMaxUnitSpecs) return false;
    UnitSpec* pSpec = &g_aUnitSpecs[nPlayer][n];
    DesignRecord* pPart = &g_aDesignRecords[nPlayer][g_anDesignRecordCount[nPlayer]];
    if (!FillUnitSpecFromDesign(pDesign, pSpec, pPart)) return false;
    LinkDesignPartRecord(nPlayer, pSpec);
    pSpec->nIndex = n;
    ++g_anUnitSpecCount[nPlayer];
    ++g_anDesignRecordCount[nPlayer];
    DesignBytes bytes;
    std::memcpy(bytes.data(), pDesign, bytes.size());
    s_aAddedDesigns[nPlayer].push_back(bytes);
    return true;
}

const std::vector<DesignBytes>& GetAddedDesigns(int nPlayer)
{
    static const std::vector<DesignBytes> s_none;
    return nPlayer >= 0 && nPlayer < kMaxPlayers ? s_aAddedDesigns[nPlayer] : s_none;
}

int GetSpecCost(int nPlayer, int nSpecIndex) { return GetSpecPrice(nPlayer, GetUnitSpec(nPlayer, nSpecIndex)); }

int GetSpecPrice(int /*nPlayer*/, const UnitSpec* pSpec)
{
    if (!pSpec) return 0;
    if (pSpec->nTypeCode >= 0xCA01 && pSpec->nTypeCode <= 0xCA05) return pSpec->nPrice;
    return int((int64_t(pSpec->nPrice) + GetSpecAmmoCapacity(pSpec) + GetSpecFuelCapacity(pSpec)) / 2);
}

// The group --------------------------------------------------------------------------

namespace {

const OrderHandler kHandlers[] = {
    {CMD_FACTORY_NEXT, OnCommandFactoryNext},
    {CMD_TRUCK_BUILD, OnCommandTruckBuild},
    {CMD_ADD_DESIGN, OnCommandAddDesign},
    {CMD_HALT_WORK, OnCommandHaltWork},
    {CMD_RESOURCE_PRIORITIES, OnCommandResourcePriorities},
    {CMD_SET_AUTO_MOVE, OnCommandSetAutoMove},
    {CMD_SET_AUTO_MOVE_EX, OnCommandSetAutoMoveEx},
    {CMD_PLANT_UPDATE, OnCommandPlantUpdate},
    {CMD_BUY_RECREATION, OnCommandBuyRecreation},
    {CMD_PRODUCE, OnCommandProduce},
    {CMD_BUY_UNIT, OnCommandBuyUnit},
    {CMD_SET_OBJECT_VALUE, OnCommandSetObjectValue},
    {CMD_BUY_UNIT_AI, OnCommandBuyUnitAI},
    {CMD_DELIVER_AT_DOOR, OnCommandDeliverAtDoor},
    {CMD_ROTATE_BUILDING, OnCommandRotateBuilding},
    {CMD_TRUCK_ORDER, AssignBuildPosition},
    {CMD_RETURN_UNIT, OnCommandReturnUnit},
    {CMD_EXTRACTOR_ORDER, OnCommandExtractorOrder},
    {CMD_BUY_UNIT_B, OnCommandBuyUnitB},
};

using S = CommandShape;
const CommandRule kRules[] = {
    // type                   shape      size count ids player sender object entry max / check
    {CMD_FACTORY_NEXT,        S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,   nullptr},
    {CMD_TRUCK_BUILD,         S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,   nullptr},
    {CMD_ADD_DESIGN,          S::Fixed,  216,  -1,  -1,  -1,   false,  -1,   0,    0,   CheckDesign},
    {CMD_HALT_WORK,           S::IdList,  14,  12,  14,  -1,   false,  -1,   0,    0,   nullptr},
    {CMD_RESOURCE_PRIORITIES, S::Counted, 20,  12,  20,  -1,   false,  -1,   4,
     kResourcePriorities, CheckPriorities},
    {CMD_SET_AUTO_MOVE,       S::IdList,  18,  16,  18,  -1,   false,  -1,   0,    0,   nullptr},
    {CMD_SET_AUTO_MOVE_EX,    S::IdList,  22,  20,  22,  -1,   false,  -1,   0,    0,   CheckAutoMoveEx},
    {CMD_PLANT_UPDATE,        S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,   nullptr},
    {CMD_BUY_RECREATION,      S::Counted, 26,  14,  26,  -1,   false,  12,   4,
     kMaxRecreationDevices, CheckRecreation},
    {CMD_PRODUCE,             S::Fixed,   20,  -1,  -1,  -1,   false,  18,   0,    0,   CheckProduce},
    WithPoints({CMD_BUY_UNIT, S::Fixed,   68,  -1,  -1,  32,   true,   -1,   0,    0,   CheckBuyUnit}, 34),
    {CMD_SET_OBJECT_VALUE,    S::Fixed,   18,  -1,  -1,  -1,   false,  12,   0,    0,   CheckHoldMark},
    WithPoints({CMD_BUY_UNIT_AI, S::Fixed, 34, -1,  -1,  16,   true,   -1,   0,    0,   CheckBuyUnitAI}, 18),
    {CMD_DELIVER_AT_DOOR,     S::Fixed,   22,  -1,  -1,  16,   true,   -1,   0,    0,   nullptr},
    {CMD_ROTATE_BUILDING,     S::Fixed,   30,  -1,  -1,  -1,   false,  12,   0,    0,   CheckRotation},
    WithPoints({CMD_TRUCK_ORDER, S::Fixed, 42, -1,  -1,  -1,   false,  12,   0,    0,   CheckTruckOrder}, 14),
    {CMD_RETURN_UNIT,         S::Fixed,   14,  -1,  -1,  -1,   false,  12,   0,    0,   nullptr},
    {CMD_EXTRACTOR_ORDER,     S::Fixed,   22,  -1,  -1,  -1,   false,  12,   0,    0,   CheckExtractorOrder},
    WithPoints({CMD_BUY_UNIT_B, S::Fixed, 64, -1,  -1,  -1,   false,  -1,   0,    0,   CheckBuyUnitB}, 24, 36),
};

} // namespace

OrderGroup ProductionOrderGroup() { return {kHandlers, kRules}; }
