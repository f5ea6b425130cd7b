/*
 * Turns the worker offers in g_OfferList into buttons of the men panel and a chosen button into a
 * purchase message. A button carries its offer's id with kOfferButtonBit set in m_nSpec, and that
 * id, not the list position, ties the two together while offers come and go. Syncing removes
 * buttons whose offer has left and adds one for the newest; hiring looks the offer up again,
 * checks the money, hides the button and sends the command.
 */
#include "interface/WorkerOfferButtons.h"

#include "interface/ProductionPanel.h"
#include "interface/RadioMessages.h"
#include "interface/UnitButtonTexts.h"
#include "economy/WorkerOffers.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Offers.h"
#include "match/Player.h"
#include "objects/KindLookup.h"
#include "objects/SpawnPlacement.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t kWorkerType = 0x80C201;
constexpr int kRadioCannotAfford = 26;

const char* OfferText(int n)
{
    const char* p = GetGameText(n);
    return p ? p : "";
}

UnitButton* FindOfferButton(uint32_t dwOfferId)
{
    if (!g_pManPanel) return nullptr;
    for (CDDWindow* c = g_pManPanel->GetFirstChild(); c; c = c->GetNext()) {
        if (!c->IsKindOf("UnitButton")) continue;
        auto* p = static_cast<UnitButton*>(c);
        // An offer button stores the id with the marker bit set, so the bit is added to the wanted
        // id before comparing.
        if (p->IsOffer() && uint32_t(p->m_nSpec) == (dwOfferId | kOfferButtonBit)) return p;
    }
    return nullptr;
}

void DrawOfferBars(CSurface& image, const OfferRecord& offer)
{
    struct Bar {
        int x;
        float fQuality;
        COLORREF cr;
    };
    const Bar bars[4] = {{33, offer.fValueA, 0x0000FF},
                         {35, float(offer.nPercent2), 0x00F000},
                         {37, float(offer.nPercent1), 0x00FFFF},
                         {39, float(offer.nPercent3), 0xFF00FF}};
    for (const Bar& b : bars) {
        const int h = OfferBarHeight(b.fQuality);
        if (h <= 0) continue;
        // Each bar is two pixels wide, stands on y = 44 and grows upwards; it is drawn twice, 48
        // pixels apart, once for the normal and once for the pressed half of the image. A quality
        // of 50 fills rows 24 to 43.
        for (int x0 : {b.x, b.x + 48}) image.FillArea(x0, 44 - h, x0 + 2, 44, b.cr);
    }
}

} // namespace

int OfferBarHeight(float fQuality)
{
    const float f = fQuality / 100.0f * 40.0f;
    // 75 gives 30 pixels and 100 gives 40, with no upper limit here. A quality of 2 comes to 0.8
    // and is cut to 0, which draws no bar; negative values and NaN also end as 0.
    return f > 0.0f ? int(f) : 0;
}

void CManPanel::AddUnitButton(int32_t nSpec, int nIndex)
{
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    // Only the worker kind is sold through offers; other kinds get the ordinary button of the base
    // class. For a worker, nIndex is the position in the offer list.
    if (!pSpec || pSpec->nTypeCode != kWorkerType) {
        CUnitPanel::AddUnitButton(nSpec, nIndex);
        return;
    }
    if (nIndex < 0 || nIndex >= g_OfferList.nCount) return;
    const OfferRecord& offer = g_OfferList.aOffers[nIndex];
    UnitButton* pButton = CreateButton(int32_t(offer.dwId | kOfferButtonBit), 1);
    SetUnitButtonImage(pButton, pSpec);
    // Painted after the unit picture is set, since the bars lie on top of it, and only when the
    // button has a surface to paint on.
    if (pButton->m_Image.m_lpSurface) DrawOfferBars(pButton->m_Image, offer);
    char sz[kUnitButtonTipSize];
    // The four qualities follow the order of the bars from left to right, with the price last. The
    // name is cut at 63 characters to leave room for the other lines.
    std::snprintf(sz, sizeof(sz), "%.63s\n%s: %.2f\n%s: %d%%\n%s: %d\n%s: %d%%\n%s: %d", pSpec->pszName ? pSpec->pszName : "",
                  OfferText(211), double(offer.fValueA), OfferText(212), offer.nPercent2, OfferText(213), offer.nPercent1, OfferText(214),
                  offer.nPercent3, OfferText(179), WorkerOfferPrice(offer));
    pButton->SetToolTipText(sz);
    pButton->SetStyle(pButton->GetStyle() & ~WS_VISIBLE);
    AddChild(pButton);
    Layout();
    Redraw();
}

void AddNewestWorkerOfferButton()
{
    if (!g_pManPanel || g_OfferList.nCount <= 0) return;
    const int nWorker = FindPlayerSpecIndexByType(g_nLocalPlayer, kWorkerType);
    if (nWorker < 0) return;
    // The newest offer is the last one in the list, so its position is the count minus one.
    g_pManPanel->AddUnitButton(nWorker, g_OfferList.nCount - 1);
}

void SyncWorkerOfferButtons()
{
    if (!g_pManPanel) return;
    for (CDDWindow* c = g_pManPanel->GetFirstChild(); c;) {
        // Fetched before the button may be removed, because c can no longer be asked for its
        // neighbour afterwards.
        CDDWindow* pNext = c->GetNext();
        if (c->IsKindOf("UnitButton")) {
            auto* p = static_cast<UnitButton*>(c);
            if (p->IsOffer() && FindOffer(uint32_t(p->m_nSpec) & ~kOfferButtonBit) < 0) g_pManPanel->RemoveUnitButton(p);
        }
        c = pNext;
    }
    // Only the last offer is checked, so this has to run after each offer added for every one to
    // get its button.
    if (g_OfferList.nCount > 0 && !FindOfferButton(g_OfferList.aOffers[g_OfferList.nCount - 1].dwId))
        AddNewestWorkerOfferButton();
}

void HireWorkerOffer(uint32_t dwOfferId, int nButtonId)
{
    if (g_GameRules.SharesControl(g_nLocalPlayer) && g_GameRules.IsUnitController(g_nLocalPlayer)) return;
    // The offer may have left the list since its button was made; then nothing is sent.
    const int nIndex = FindOffer(dwOfferId);
    if (nIndex < 0) return;
    const OfferRecord& offer = g_OfferList.aOffers[nIndex];
    const int32_t nPrice = WorkerOfferPrice(offer);
    const int nWorker = FindPlayerSpecIndexByType(g_nLocalPlayer, kWorkerType);
    const UnitSpec* pWorker = GetUnitSpec(g_nLocalPlayer, nWorker);
    if (!pWorker || g_nLocalPlayer >= kPlayerCount) return;
    // The price stands in the last of the five cost slots, the others being zero, so CanAfford
    // tests that one alone.
    const int32_t anCost[5] = {0, 0, 0, 0, nPrice};
    if (!g_aPlayers[g_nLocalPlayer].CanAfford(anCost)) {
        if (g_pRadioMsgWindow) g_pRadioMsgWindow->PostEventText(kRadioCannotAfford, 0xFFFF, pWorker->pszName ? pWorker->pszName : "");
        return;
    }
    // Hidden only once the price is known to be affordable, so a refused hire leaves the button in
    // place. The button itself goes when SyncWorkerOfferButtons finds the offer gone.
    if (UnitButton* pButton = FindOfferButton(dwOfferId)) pButton->SetStyle(pButton->GetStyle() & ~WS_VISIBLE);
    const Vec3 vDelivery = GetUnitEntryPoint(g_nLocalPlayer, GetPlayerBaseCentre(g_nLocalPlayer));
    uint8_t ab[kHireWorkerSize];
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_BUY_UNIT, kHireWorkerSize);
    // The fields are written at fixed byte offsets from 12 on and end at 68, the message size. The
    // two-byte player number at 32 puts the floats from 34 on off four-byte boundaries, so a plain
    // struct with default padding would not match this layout.
    WriteMessageI32(ab, 12, nWorker);
    WriteMessageI32(ab, 16, nPrice);
    WriteMessageI32(ab, 20, nIndex);
    WriteMessageI32(ab, 24, nButtonId);
    WriteMessageI32(ab, 28, int32_t(offer.dwId));
    WriteMessageU16(ab, 32, uint16_t(g_nLocalPlayer));
    WriteMessageF32(ab, 34, vDelivery.x);
    WriteMessageF32(ab, 38, vDelivery.y);
    WriteMessageF32(ab, 42, vDelivery.z);
    WriteMessageF32(ab, 46, offer.fValueA);
    WriteMessageF32(ab, 50, offer.fValueB);
    WriteMessageI32(ab, 54, offer.nPercent1);
    WriteMessageI32(ab, 58, offer.nPercent2);
    WriteMessageU16(ab, 62, offer.wObject);
    WriteMessageI32(ab, 64, offer.nPercent3);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(ab));
}
