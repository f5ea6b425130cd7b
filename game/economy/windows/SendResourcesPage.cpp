/*
 * Lets the player set amounts on sliders and sends them to a chosen recipient as one message.
 * BuildRows finds what the selected building, or else the player, holds and makes a row for each
 * resource with something to give. From then on m_Amounts and m_nCredits hold the amounts to give
 * rather than the holdings: each row's pBound points into them, and a slider move writes its
 * position there. Update rebuilds the rows when the selection changes, and Send passes the amounts
 * on and puts the sliders back to 0.
 */
#include "economy/windows/SendResourcesPage.h"

#include "economy/windows/ResourcePanel.h"

#include "economy/ProcessingPlant.h"
#include "economy/Resources.h"
#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/ObjectIdList.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "SpinningModel.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr uint32_t kTextStyle = 0x10000000;
constexpr uint32_t kResourceBuilding = 0x20100;
constexpr uint32_t kPlant = 0x60100;
constexpr DWORD kPreviewNodeKind = 0x10000000;
constexpr int kLabelFont = 4; // "FntHUD1"
constexpr int kFieldFont = 5; // "FntHUD2"

int LocalPlayer() { return int(g_nLocalPlayer) < kMaxPlayers ? int(g_nLocalPlayer) : 0; }

void FillPart(DDPartInfo* p, const char* pszBitmap)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", pszBitmap);
    p->nWidth = 8;
    p->nHeight = 16;
}
void UpPart(DDPartInfo* p) { FillPart(p, "smscrup.bmp"); }
void DownPart(DDPartInfo* p) { FillPart(p, "smscrdn.bmp"); }
void BoxPart(DDPartInfo* p) { FillPart(p, "smscrbtn.bmp"); }

// The vector slot of a resource code a building may offer (never power), -1 for the others.
int SlotOfCode(int nCode)
{
    const int nSlot = VectorSlotOfCode(nCode);
    return nSlot == VEC_POWER ? -1 : nSlot;
}

// A non-negative amount added without overflow.
void AddAmount(int32_t& n, int32_t nMore)
{
    // Zero and negative amounts are ignored. The sum is made in 64 bits and capped, so 2147483000
    // + 1000 gives 2147483647 and does not wrap.
    if (nMore > 0) n = int32_t(std::min<int64_t>(int64_t(n) + nMore, INT32_MAX));
}

} // namespace

void CSendResourcesPage::Row::Update()
{
    if (!pSlider) return;
    if (pBound) *pBound = pSlider->GetPos();
    if (pValue) {
        pValue->SetTextInt(pSlider->GetPos());
        pValue->Draw(true);
    }
}

CSendResourcesPage::CSendResourcesPage(CResourcePanel* pPanel) : m_pPanel(pPanel)
{
    m_Amounts.Clear();
    CreatePanel(160, 316);
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    DeferPresent();
    auto* pSend = new CDDButton(0, 34, 160, 66, "resSendres.bmp", IDC_SEND_RESOURCES, 0x10000080);
    pSend->SetColorKey(0);
    pSend->SetToolTipText(GetGameText(394));
    pSend->EnableToolTip();
    AddChild(pSend);
    auto* pLabel = new CDDStatic(8, 85, 52, 99, GetGameText(396), kTextStyle);
    pLabel->SetFonts(g_pDDFonts[kLabelFont], nullptr);
    AddChild(pLabel);
    // These hooks are global, so they have to be set before the combo box is constructed and put
    // back after it.
    g_pfnScrollUpPart = UpPart;
    g_pfnScrollDownPart = DownPart;
    g_pfnScrollBoxPart = BoxPart;
    g_pfnComboButtonPart = DownPart;
    auto* pCombo = new CDDComboBox(54, 85, 148, 99, 78, IDC_SEND_RECIPIENT, 0x10000003);
    // Lists and combo boxes made later keep the toolkit's own parts.
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    g_pfnComboButtonPart = GetDefaultComboButtonPart;
    pCombo->SetFonts(g_pDDFonts[kLabelFont], g_pDDFonts[kFieldFont]);
    AddChild(pCombo);
    const int nLocal = LocalPlayer();
    const int nPlayers = std::clamp(int(g_nHumanPlayers + g_nComputerPlayers), 0, kMaxPlayers);
    for (int p = 0; p < nPlayers; ++p)
        if (p != nLocal) pCombo->AddString("%.64s", g_aPlayers[p].m_szName);
    m_pPreview = pPanel ? pPanel->GetModelPreview() : nullptr;
    BuildRows(0xFFFF);
    m_nRecipient = kNoRecipient;
}

CSendResourcesPage::~CSendResourcesPage() = default;

void CSendResourcesPage::FreeRows()
{
    for (Row& row : m_Rows)
        for (CDDWindow* p : {static_cast<CDDWindow*>(row.pLabel), static_cast<CDDWindow*>(row.pSlider),
                             static_cast<CDDWindow*>(row.pValue)})
            if (p) {
                // Each control leaves the child list before it is deleted, so the page keeps no
                // pointer to a dead window.
                RemoveChild(p);
                delete p;
            }
    m_Rows.clear();
}

// nOffer becomes the slider's upper end, and the bound amount starts at 0 to match the slider.
// Position and id come from the number of rows so far: the third row gets y = 99 + 14 * 2 = 127
// and id 8010 + 2 = 8012.
void CSendResourcesPage::AddRow(int nLabel, int32_t nOffer, int32_t* pBound)
{
    *pBound = 0;
    const int y = 99 + 14 * int(m_Rows.size());
    const int nId = IDC_SEND_ROW0 + int(m_Rows.size());
    Row row;
    row.pBound = pBound;
    const bool bWide = !g_bLangDefault;
    row.pLabel = new CDDStatic(bWide ? 7 : 1, y, 53, y + 14, GetGameText(nLabel), kTextStyle);
    row.pLabel->SetFonts(g_pDDFonts[kLabelFont], nullptr);
    AddChild(row.pLabel);
    row.pSlider = new CDDTrackBar(53, y, 120, y + 14, nId, kTextStyle);
    row.pSlider->SetRange(0, nOffer);
    row.pSlider->SetPos(0);
    AddChild(row.pSlider);
    row.pValue = new CDDStatic(121, y, 160, y + 14, "0", kTextStyle);
    row.pValue->SetFonts(g_pDDFonts[kLabelFont], nullptr);
    AddChild(row.pValue);
    m_Rows.push_back(row);
}

void CSendResourcesPage::BuildRows(uint16_t oi)
{
    // Remembered even if the object turns out not to qualify, so FollowSelection does not rebuild
    // the rows for it on each update.
    m_oiObject = oi;
    FreeRows();
    const int nLocal = LocalPlayer();
    // Unlimited credits are no amount to give.
    m_nCredits = std::max(g_aPlayers[nLocal].m_anStocks[STOCK_CREDITS], 0);
    m_Amounts.Clear();
    CGameObject* pObject = oi != 0xFFFF ? GetGameObject(oi) : nullptr;
    CSpinningModel* pModel = nullptr;
    ResourceHolderFields fields;
    // Both bits of kResourceBuilding must be set and the local player must own the object;
    // anything else falls back to the player's whole holdings.
    CResourceHolder* pHolder = pObject && (pObject->Type & kResourceBuilding) == kResourceBuilding &&
                                       pObject->m_wPlayer == nLocal
                                   ? AsResourceHolder(pObject)
                                   : nullptr;
    if (pHolder) {
        pHolder->GetResourceFields(&fields);
        const int nSlot = SlotOfCode(fields.nProduct);
        if (nSlot >= 0 && fields.pnRemaining) AddAmount(m_Amounts.an[nSlot], *fields.pnRemaining);
        // A plant has the resource building bits and 0x40000 as well. Its reserves are indexed by
        // resource code, and each listed code must have a slot, since SlotOfCode's result goes
        // straight in as the index.
        if ((pObject->Type & kPlant) == kPlant && fields.panInputReserves)
            for (int nCode : {2, 3, 4, 5, 8, 9}) AddAmount(m_Amounts.an[SlotOfCode(nCode)], fields.panInputReserves[nCode]);
        if (pObject->m_pSpec && pObject->m_pSpec->pModel) {
            pModel = new CSpinningModel(g_dwFrameTime);
            pModel->Init(pObject->m_pSpec->pModel, &g_aPlayers[nLocal], kPreviewNodeKind);
        }
    } else {
        AddPlayerHoldings(m_Amounts, nLocal);
    }
    if (m_pPreview) m_pPreview->SetModel(pModel);
    struct Offer {
        int nLabel;
        int32_t* pAmount;
    };
    const Offer offers[] = {
        {180, &m_nCredits},
        {62, &m_Amounts.an[VEC_STEEL]},
        {59, &m_Amounts.an[VEC_AMMO]},
        {42, &m_Amounts.an[VEC_FUEL]},
        {129, &m_Amounts.an[VEC_IRON_ORE]},
        {128, &m_Amounts.an[VEC_COAL]},
        {126, &m_Amounts.an[VEC_PHOSNIT]},
    };
    // Power has no row, so an amount left in its slot would go out with the gift without the
    // player having set it.
    m_Amounts.an[VEC_POWER] = 0;
    for (const Offer& o : offers) {
        // Copied first, because AddRow zeroes the amount behind the pointer. An empty holding gets
        // no row, and the later rows move up.
        const int32_t nOffer = *o.pAmount;
        if (nOffer > 0) AddRow(o.nLabel, nOffer, o.pAmount);
        else *o.pAmount = 0;
    }
    DeferPresent();
    if (m_pPanel) m_pPanel->Draw(true);
}

void CSendResourcesPage::FollowSelection()
{
    // Only the first selected object counts. Rebuilding just on a change keeps the slider settings
    // between updates.
    const uint16_t oi = g_OwnSelection.First();
    if (oi != m_oiObject) BuildRows(oi);
    Draw(true);
}

void CSendResourcesPage::Update()
{
    FollowSelection();
    CGameSubDialog::Update();
}

void CSendResourcesPage::Send()
{
    // This check also stops a send with no recipient chosen, so kNoRecipient must not fall below
    // kMaxPlayers.
    if (m_nRecipient < 0 || m_nRecipient >= kMaxPlayers) return;
    // The gift names the building whose holdings are offered; the player's whole holdings none.
    CGameObject* pObject = m_oiObject != 0xFFFF ? GetGameObject(m_oiObject) : nullptr;
    // Checked again because the building may have gone or changed hands since the rows were built;
    // the gift then names 0xFFFF.
    const bool bBuilding = pObject && (pObject->Type & kResourceBuilding) == kResourceBuilding &&
                           pObject->m_wPlayer == LocalPlayer() && AsResourceHolder(pObject);
    const std::vector<uint8_t> msg =
        BuildGiveResourcesMessage(LocalPlayer(), m_nRecipient, m_nCredits, bBuilding ? m_oiObject : 0xFFFF, m_Amounts);
    EngineTrace("%d - The send page sends command 82 to player %d: %d credits, %d steel", g_nAISlice, m_nRecipient,
                int(m_nCredits), int(m_Amounts.an[VEC_STEEL]));
    SendGameMessage(reinterpret_cast<const CGameMessage*>(msg.data()), g_dpidHost);
    // Done after the message is built: row.Update writes the 0 into the bound amounts, so a second
    // press does not repeat the gift. The recipient stays chosen.
    for (Row& row : m_Rows) {
        if (row.pSlider) row.pSlider->SetPos(0);
        row.Update();
    }
    Draw(true);
    if (m_pPanel) m_pPanel->Draw(true);
}

LRESULT CSendResourcesPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        if (nId == IDC_SEND_RECIPIENT) {
            if (auto* pCombo = dynamic_cast<CDDComboBox*>(FindChild(IDC_SEND_RECIPIENT))) {
                // With local player 2, entries 0 and 1 are players 0 and 1, and entry 2 is player
                // 3.
                const int nIndex = pCombo->GetCurSel();
                // The list leaves the local player out.
                m_nRecipient = nIndex < 0 ? kNoRecipient : nIndex >= LocalPlayer() ? nIndex + 1 : nIndex;
            }
            return DefDlgProc(msg, wParam, lParam);
        }
        if (nId == IDC_SEND_RESOURCES) {
            Send();
            return 1;
        }
    }
    if (msg == WM_HSCROLL) {
        const auto* pControl = reinterpret_cast<const CDDWindow*>(lParam);
        // The pointer from the message is only compared, and nothing is sent here; a slider move
        // changes just the page's amounts.
        for (Row& row : m_Rows)
            if (row.pSlider && row.pSlider == pControl) row.Update();
        if (m_pPanel) m_pPanel->Draw(true);
        return 1;
    }
    return DefDlgProc(msg, wParam, lParam);
}
