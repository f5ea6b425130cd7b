/*
 * Turns a click on a production button into a purchase message. BuyUnit works out who may buy, who
 * pays and where the goods arrive, then either sends the infantry message at once or stores the
 * building's spec, delivery point, price and count in the panel and opens the placement tool.
 * BuyPlacedBuilding reads those stored values back through g_pBuildingPanel, so it does nothing
 * until BuyUnit has filled them, and it ends the purchase by setting m_nPurchaseSpec to -1. Funds
 * are only tested here; the price travels in the message.
 */
#include "interface/BuildingPurchase.h"

#include "interface/ObjectIdList.h"
#include "interface/PanelOrders.h"
#include "interface/ProductionPanel.h"
#include "interface/RadioMessages.h"
#include "interface/UnitButtonTexts.h"
#include "interface/WorkerOfferButtons.h"
#include "economy/Extractor.h"
#include "economy/WorkerOffers.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "objects/ArmedWeapons.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

namespace {

constexpr int kRadioCannotAfford = 26;
// Both sizes end right after the last field: the spec at offset 30 plus 4 bytes gives 34, the
// angle order at 60 plus 4 gives 64.
constexpr int32_t kBuyInfantrySize = 34;
constexpr int32_t kBuyBuildingSize = 64;
constexpr int32_t kTurretKind = 0x8801;

bool CanPay(int nPlayer, int32_t nPrice)
{
    // The index is checked first because it goes straight into g_aPlayers; a player out of range
    // counts as unable to pay.
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return false;
    // The price fills only the last of the five cost slots, so a price of 500 is tested as {0, 0,
    // 0, 0, 500}.
    const int32_t anCost[5] = {0, 0, 0, 0, nPrice};
    return g_aPlayers[nPlayer].CanAfford(anCost);
}

void PostCannotAfford(const char* pszName)
{
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->PostEventText(kRadioCannotAfford, 0xFFFF, pszName ? pszName : "");
}

// Fields are packed by byte offset with no padding: the player takes two bytes at 16, so the
// floats start at 18.
void SendBuyInfantry(int32_t nPrice, uint16_t nPlayer, const Vec3& vDelivery, int32_t nSpec)
{
    uint8_t ab[kBuyInfantrySize];
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_BUY_UNIT_AI, kBuyInfantrySize);
    WriteMessageI32(ab, 12, nPrice);
    WriteMessageU16(ab, 16, nPlayer);
    WriteMessageF32(ab, 18, vDelivery.x);
    WriteMessageF32(ab, 22, vDelivery.y);
    WriteMessageF32(ab, 26, vDelivery.z);
    WriteMessageI32(ab, 30, nSpec);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
}

} // namespace

C3DModel* GetPlacedBuildingModel(const UnitSpec* pSpec)
{
    if (!pSpec) return nullptr;
    // A turret without a part record falls through to the spec's own model.
    if (pSpec->nTypeCode == kTurretKind && pSpec->pPartRecord) return pSpec->pPartRecord->pModel;
    return pSpec->pModel;
}

void CUnitPanel::BuyUnit(int32_t nSpec, int nId)
{
    // A worker offer shares the button path; its marker bit is stripped so that HireWorkerOffer
    // gets the bare offer number.
    if (uint32_t(nSpec) & kOfferButtonBit) {
        HireWorkerOffer(uint32_t(nSpec) & ~kOfferButtonBit, nId);
        return;
    }
    if (g_bDemoMode || nSpec == -1) return;
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    if (!pSpec) return;
    const bool bBuilding = pSpec->nCategory == 6;
    const bool bShares = g_GameRules.SharesControl(g_nLocalPlayer);
    const bool bUnitSide = bShares && g_GameRules.IsUnitController(g_nLocalPlayer);
    const bool bBaseSide = bShares && g_GameRules.IsBaseController(g_nLocalPlayer);
    // In a shared army the unit side cannot buy buildings and the base side can buy nothing else.
    if ((bBuilding && bUnitSide) || (!bBuilding && bBaseSide)) return;
    const uint16_t nPartner = g_GameRules.GetControlPartner(g_nLocalPlayer);
    const int nDeliveryPlayer = bUnitSide && nPartner < kPlayerCount ? nPartner : g_nLocalPlayer;
    const Vec3 vDelivery = GetUnitEntryPoint(nDeliveryPlayer, GetPlayerBaseCentre(nDeliveryPlayer));
    int nCounted = 0;
    const int32_t nPrice = GetPurchasePrice(g_nLocalPlayer, nSpec, &nCounted);
    // Infantry bought by the unit side is charged to the partner, although the message still names
    // the local player as buyer.
    const int nPayer = (!bBuilding && bUnitSide && nPartner < kPlayerCount) ? nPartner : g_nLocalPlayer;
    if (!CanPay(nPayer, nPrice)) {
        PostCannotAfford(pSpec->pszName);
        return;
    }
    // Stops infantry too; for a building, going on would overwrite the purchase still being
    // placed.
    if (IsPlacementToolOpen()) return;
    if (bBuilding) {
        // Stored before the tool opens, since BuyPlacedBuilding has no other source for these
        // values.
        m_nPurchaseSpec = nSpec;
        m_vPurchaseDelivery = vDelivery;
        m_nPurchasePrice = nPrice;
        m_nPurchaseCounted = nCounted;
        g_OwnSelection.Clear();
        g_OtherSelection.Clear();
        if (!g_bDemoMode) {
            OpenPlacementTool(0xFFFF, GetPlacedBuildingModel(pSpec), true);
        }
        return;
    }
    // The button moves on to the price after this purchase: with 3 counted, it is updated for 4.
    UpdateManButtonPrice(nSpec, nCounted + 1);
    SendBuyInfantry(nPrice, uint16_t(g_nLocalPlayer), vDelivery, nSpec);
    (void)nId;
}

void BuyPlacedBuilding(const Vec3& vPosition, const Vec3& vAngles, uint32_t dwOrder)
{
    CUnitPanel* pPanel = g_pBuildingPanel;
    if (!pPanel || pPanel->m_nPurchaseSpec == -1) return;
    const int32_t nSpec = pPanel->m_nPurchaseSpec;
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    if (!pSpec) return;
    // The placed kind's own type code and product decide the flag the building will set once
    // it stands, so that the panel shows what it makes possible at once.
    SetUnitButtonInfo(1, pSpec->nTypeCode, ProductOfSpec(pSpec));
    // Turrets are left out of the price step that other buildings take after a purchase.
    if (pSpec->nTypeCode != kTurretKind) UpdateBuildingButtonPrice(nSpec, pPanel->m_nPurchaseCounted + 1);
    uint8_t ab[kBuyBuildingSize];
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_BUY_UNIT_B, kBuyBuildingSize);
    // This is the price checked in BuyUnit, not a new one, even if prices changed during
    // placement.
    WriteMessageI32(ab, 12, pPanel->m_nPurchasePrice);
    WriteMessageI32(ab, 16, int32_t(g_nLocalPlayer));
    WriteMessageI32(ab, 20, nSpec);
    WriteMessageF32(ab, 24, pPanel->m_vPurchaseDelivery.x);
    WriteMessageF32(ab, 28, pPanel->m_vPurchaseDelivery.y);
    WriteMessageF32(ab, 32, pPanel->m_vPurchaseDelivery.z);
    WriteMessageF32(ab, 36, vPosition.x);
    WriteMessageF32(ab, 40, vPosition.y);
    WriteMessageF32(ab, 44, vPosition.z);
    WriteMessageF32(ab, 48, vAngles.x);
    WriteMessageF32(ab, 52, vAngles.y);
    WriteMessageF32(ab, 56, vAngles.z);
    WriteMessageI32(ab, 60, int32_t(dwOrder));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
    // One purchase, one building: a second confirmation without a new purchase buys nothing.
    pPanel->m_nPurchaseSpec = -1;
}
