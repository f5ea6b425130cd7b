/*
 * Fills the production panels with one button per unit record and turns clicks into camera moves,
 * selections, purchases or factory orders. An order goes to a live factory if there is one;
 * otherwise it waits in a pending list until AssignPendingOrders hands it to a factory able to
 * make it. In a shared army the same steps travel as commands between the partners, who refer to
 * buttons by id. The id counter, the pending orders, the deleted kinds and the camera cycle are
 * shared by all panels. Each button keeps a list of entries, one per order, naming the factory or
 * kPendingEntry.
 */
#include "interface/ProductionPanel.h"

#include "interface/BuildingPurchase.h"
#include "interface/CommandPanel.h"
#include "interface/InterfaceKinds.h"
#include "interface/InterfaceSeams.h"
#include "interface/ObjectIdList.h"
#include "interface/PanelOrders.h"
#include "interface/RadioMessages.h"
#include "interface/UnitButtonTexts.h"
#include "economy/BuildingRegistry.h"
#include "economy/Extractor.h"
#include "economy/Factory.h"
#include "gui/InGameSeams.h"
#include "input/CameraController.h"
#include "input/ClickTargets.h"
#include "input/Keyboard.h"
#include "input/ViewRects.h"
#include "landscape/TerrainCamera.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Teams.h"
#include "movement/RouteGraph.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "win/dinput.h"
#include "win/gdi.h"

#include <algorithm>
#include <cstdio>

CBuildingPanel* g_pBuildingPanel = nullptr;
CVehiclePanel* g_pVehiclePanel = nullptr;
CAircraftPanel* g_pAircraftPanel = nullptr;
CShipPanel* g_pShipPanel = nullptr;
CManPanel* g_pManPanel = nullptr;

namespace {

constexpr int kButtonSize = 48;
constexpr uint32_t kProgressInterval = 1500;
constexpr int32_t kWorkerType = 0x80C201;
constexpr int32_t kShipyardType = 0x60104;
constexpr uint32_t kRouteKindShore = 32;
constexpr int kRadioUnitLimit = 35;
constexpr int kDeleteToggleTip = 210;
// The panels whose kinds are bought, not made in a factory.
constexpr int kInfantryPanelCategory = 5;
constexpr int kBuildingPanelCategory = 6;

// One counter runs through all panels, so an id names one button across the whole set until
// ResetProductionState starts it again.
int s_nNextButtonId = kFirstUnitButtonId;
std::vector<PendingOrder> s_PendingOrders;
// -1 means that no kind has been cycled yet.
int32_t s_nCycleSpec = -1;
// The kinds whose design file was deleted in this match: no panel lists them again.
std::vector<int32_t> s_DeletedSpecs;
int s_nCycleIndex = 0;

// The text numbers of the named building kinds, in the panel's order.
constexpr int kNamedKindTexts[NAMED_COUNT] = {1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1025, 1024, 1028};

// The index order is the search order of the lookups below. A panel that does not exist gives
// null, which callers skip; kPanelCount has to match the number of cases.
CUnitPanel* Panels(int i)
{
    switch (i) {
    case 0: return g_pBuildingPanel;
    case 1: return g_pVehiclePanel;
    case 2: return g_pAircraftPanel;
    case 3: return g_pShipPanel;
    case 4: return g_pManPanel;
    default: return nullptr;
    }
}
constexpr int kPanelCount = 5;

bool LocalShares() { return g_GameRules.SharesControl(g_nLocalPlayer); }
uint16_t LocalPartner() { return g_GameRules.GetControlPartner(g_nLocalPlayer); }
// Both side tests are false when the army is not shared, so a false answer does not mean the other
// side. MayCommandKind therefore asks LocalShares first.
bool LocalUnitSide() { return LocalShares() && g_GameRules.IsUnitController(g_nLocalPlayer); }
bool LocalBaseSide() { return LocalShares() && g_GameRules.IsBaseController(g_nLocalPlayer); }
bool IsComputerPlayer(int n) { return n >= 0 && n < kPlayerCount && g_aPlayers[n].m_bComputer != 0; }
bool IsBaseKindSpec(const UnitSpec* p) { return p && CTeamManager::IsBaseKind(uint32_t(p->nTypeCode)); }

// In a shared army the base side commands the base kinds and the unit side the others.
bool MayCommandKind(const UnitSpec* pSpec)
{
    if (!LocalShares()) return true;
    return IsBaseKindSpec(pSpec) ? LocalBaseSide() : LocalUnitSide();
}

bool IsFactoryType(uint32_t dwType) { return dwType == 0x60102 || dwType == 0x60103 || dwType == 0x60104; }

// Button entries can outlast their objects, so each use goes through here. A waiting entry, a
// missing object and a destroyed or dead one all give null.
CGameObject* LiveObject(uint16_t oi)
{
    if (oi == kPendingEntry) return nullptr;
    CGameObject* p = GetGameObject(oi);
    if (!p || (p->State & STATE_DESTROYED) || !p->IsAlive()) return nullptr;
    return p;
}

// Null also covers a live object of another type, so the caller has to tell a waiting order from a
// non-factory with LiveObject.
CFactory* LiveFactory(uint16_t oi)
{
    CGameObject* p = LiveObject(oi);
    return p && IsFactoryType(p->Type) ? AsFactory(p) : nullptr;
}

void RedrawButton(UnitButton* pButton)
{
    if (!pButton) return;
    RedrawControl(pButton);
    if (CDDWindow* pParent = pButton->GetParent()) RedrawControl(pParent);
}

void SetVisible(CDDWindow* pWindow, bool bVisible)
{
    if (!pWindow) return;
    const uint32_t dwStyle = bVisible ? (pWindow->GetStyle() | WS_VISIBLE) : (pWindow->GetStyle() & ~WS_VISIBLE);
    // SetStyle is called only on a real change, because PlaceButtons passes through here for each
    // button at every layout.
    if (dwStyle != pWindow->GetStyle()) pWindow->SetStyle(dwStyle);
}

void PanelScrollLeft(DDPartInfo* p) { ui::SetPartPicture(p, "smscrl.bmp", 24, 8); }
void PanelScrollRight(DDPartInfo* p) { ui::SetPartPicture(p, "smscrr.bmp", 24, 8); }
void PanelScrollThumb(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtnlr.bmp", 24, 8); }

} // namespace

// Every category other than 4 and 7 falls to 0x60102, the infantry and building categories
// included. Code that must tell bought kinds from factory-made ones has to test the category
// itself, as OnUnitButton does.
int32_t ProducingFactoryType(int nCategory)
{
    if (nCategory == 4) return 0x60103;
    if (nCategory == 7) return 0x60104;
    return 0x60102;
}

// Zero means the design may not be ordered; any other value passes. Only armed types of design
// kind 5 are judged by ammunition. With two weapons carrying 0 and 40 the sum is 40 and the order
// goes on; with 0 and 0 it is refused.
int CanProduceDesign(int32_t nSpec)
{
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    if (!pSpec) return 0;
    static constexpr int32_t kArmed[] = {0x801,    0xA01,    0xA02,    0x1A01,   0x8801,   0xAA01,   0xAA02,
                                         0xAA03,   0xCA01,   0xCA02,   0xCA03,   0xCA04,   0xCA05,   0xCA06,
                                         0x18A01,  0x18A02,  0x18A03,  0x18A04,  0x18A05,  0x19A01,  0x19A02,
                                         0x1CA01,  0x80A01,  0x80A02,  0x81A01,  0x100A02, 0x100A04, 0x118A03,
                                         0x180A01};
    const bool bArmed = std::find(std::begin(kArmed), std::end(kArmed), pSpec->nTypeCode) != std::end(kArmed);
    if (pSpec->nDesignKind != 5 || !bArmed) return 1;
    // Limits the loop to five weapons and turns a negative count into none.
    const int nWeapons = std::clamp<int>(pSpec->nWeaponCount, 0, 5);
    int nSum = 0;
    for (int i = 0; i < nWeapons; ++i) nSum += pSpec->anAmmunition[i];
    return nSum;
}

// ---- UnitButton ---------------------------------------------------------------------------------

UnitButton::UnitButton(int nId, int32_t nSpec, int bOffer)
    : CDDButton(0, 0, kButtonSize, kButtonSize, nullptr, nId, BS_BITMAP), m_nSpec(nSpec), m_bOffer(bOffer)
{
    // The roles are read once, as the button is made, and its later choices between counting and
    // sending rest on these copies.
    m_bShares = LocalShares();
    m_bUnitSide = LocalUnitSide();
    m_nPartner = m_bShares ? LocalPartner() : uint16_t(0xFFFF);
    if (!bOffer) {
        if (const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec)) {
            const uint32_t t = uint32_t(pSpec->nTypeCode);
            m_nFactoryKind = t == 0x60102 ? 1 : t == 0x60103 ? 2 : t == 0x60104 ? 3 : 0;
        }
    }
    HDC hdc = GetDC();
    // Converts 8 points to pixels: at 96 dots per inch, 8 * 96 / 72 rounds to 11, the same as the
    // fallback without a device context. The minus sign asks for the character height rather than
    // the cell height.
    const int nHeight = hdc ? -MulDiv(8, GetDeviceCaps(hdc, LOGPIXELSY), 72) : -11;
    if (hdc) ReleaseDC(hdc);
    m_hFont = CreateFontA(nHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS, "MS Sans Serif");
}

UnitButton::~UnitButton()
{
    // The button owns the font it made in its constructor, so it is freed here with it.
    if (m_hFont) DeleteObject(m_hFont);
}

// The record is looked up at each call rather than kept. An offer has none, so every caller has to
// cope with null.
const UnitSpec* UnitButton::Spec() const { return m_bOffer ? nullptr : GetUnitSpec(g_nLocalPlayer, m_nSpec); }

// Looks at the first selected object alone, and accepts it only when it is alive and of the type
// that makes this button's kind. A factory further down the selection does not count.
CGameObject* UnitButton::SelectedFactory() const
{
    const UnitSpec* pSpec = Spec();
    if (!pSpec || g_OwnSelection.GetCount() == 0) return nullptr;
    CGameObject* p = LiveObject(g_OwnSelection[0]);
    if (!p || int32_t(p->Type) != ProducingFactoryType(pSpec->nCategory) || !AsFactory(p)) return nullptr;
    return p;
}

int UnitButton::CountQueued()
{
    // On the unit side the factories are the partner's, so there is nothing local to count. The
    // running number kept by AddProductionItem and UpdateButtonProductionItem is returned instead.
    if (m_bShares && m_bUnitSide) return m_nQueued;
    const UnitSpec* pSpec = Spec();
    int n = 0;
    if (pSpec) {
        const int32_t nType = ProducingFactoryType(pSpec->nCategory);
        // Sums this kind over all the player's factories of the right type. Orders still waiting
        // for a factory are not in any queue and so are not part of the sum.
        for (CGameObject* p = GetPlayerFirstObject(g_nLocalPlayer); p; p = GetNextPlayerObject(p)) {
            if (int32_t(p->Type) != nType || (p->State & STATE_DESTROYED)) continue;
            if (CFactory* pFactory = AsFactory(p)) n += pFactory->CountOrders(m_nSpec);
        }
    }
    m_nQueued = std::max(0, n);
    return m_nQueued;
}

void UnitButton::GetShownCounts(int* pnOwned, int* pnQueued, int* pnProgress)
{
    const UnitSpec* pSpec = Spec();
    int nOwner = g_nLocalPlayer;
    if (m_bShares && m_nPartner < kPlayerCount && pSpec) {
        const bool bBase = IsBaseKindSpec(pSpec);
        // Picks whose objects are counted: the unit side sees the partner's number for base kinds,
        // and the base side sees it for all others. Every other case counts the local player's
        // own.
        if ((m_bUnitSide && bBase) || (!m_bUnitSide && !bBase)) nOwner = m_nPartner;
    }
    *pnOwned = pSpec ? CountPlayerObjectsOfSpec(nOwner, m_nSpec) : 0;
    CFactory* pFactory = AsFactory(SelectedFactory());
    // With a fitting factory selected, the numbers describe that factory alone; otherwise they
    // cover all of them and use the progress last reported to the button.
    if (pFactory) {
        *pnQueued = (m_bShares && m_bUnitSide) ? m_nQueued : pFactory->CountOrders(m_nSpec);
        if (m_nProgress < 0)
            *pnProgress = -1;
        else
            *pnProgress = pFactory->m_nVehicleOnOrder == m_nSpec ? pFactory->m_nProgressShown : -1;
    } else {
        *pnQueued = CountQueued();
        *pnProgress = m_nProgress;
    }
}

void UnitButton::DrawContents()
{
    CDDButton::DrawContents();
    if (m_bOffer || !m_Surface.m_lpSurface) return;
    int nOwned = 0, nQueued = 0, nProgress = -1;
    GetShownCounts(&nOwned, &nQueued, &nProgress);
    HDC hdc = GetDC();
    if (!hdc) return;
    HGDIOBJ hOld = SelectObject(hdc, m_hFont);
    SetBkMode(hdc, TRANSPARENT);
    const int W = m_rcClient.right, H = m_rcClient.bottom;
    const RECT rcText = {2, 2, W - 2, H - 2};
    char sz[32];
    int x = 2;
    // Each call starts where the last one ended, as x is captured by reference and moved on by the
    // text width plus one pixel. The order of the calls is thus the order on screen, such as 3, a
    // slash and 2 for three owned and two queued.
    auto draw = [&](const char* psz, COLORREF cr) {
        SetTextColor(hdc, cr);
        const int n = int(std::strlen(psz));
        ExtTextOutA(hdc, x, 2, ETO_CLIPPED, &rcText, psz, UINT(n), nullptr);
        SIZE size = {0, 0};
        GetTextExtentPoint32A(hdc, psz, n, &size);
        x += size.cx + 1;
    };
    std::snprintf(sz, sizeof(sz), "%d", nOwned);
    draw(sz, 0xF0C8C8);
    draw("/", 0x969696);
    if (nQueued != 0)
        std::snprintf(sz, sizeof(sz), "%d", nQueued);
    else
        std::snprintf(sz, sizeof(sz), " ");
    draw(sz, 0x0AE632);
    if (nProgress >= 0) {
        std::snprintf(sz, sizeof(sz), "%d%%", nProgress);
        SetTextColor(hdc, 0xDCDCDC);
        // The percentage gets its own line, 5 pixels below the middle, clipped to the button.
        const RECT rcProgress = {2, (H - m_rcClient.top) / 2 + 5, W - 2, H - 2};
        ExtTextOutA(hdc, 2, rcProgress.top, ETO_CLIPPED, &rcProgress, sz, UINT(std::strlen(sz)), nullptr);
    }
    // The old font goes back before the context is released, so that m_hFont is not left selected
    // when the destructor deletes it.
    SelectObject(hdc, hOld);
    ReleaseDC(hdc);
}

LRESULT UnitButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys end here and do not reach the base button's handling.
        return 0;
    case WM_RBUTTONDOWN:
        // Capturing the mouse brings the release to this button even when the pointer has left it.
        // The order is cancelled on release, so dragging off the button abandons the cancel.
        g_pCaptureWnd = this;
        m_bRightHeld = true;
        m_dwState |= DDWS_PRESSED;
        RedrawControl(this);
        return 0;
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
        if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
        m_bRightHeld = false;
        m_dwState &= ~DDWS_PRESSED;
        // The signed casts keep positions left of or above the origin negative; read as unsigned
        // they would become large numbers and spoil the inside test.
        const int x = int(int16_t(LOWORD(lParam))), y = int(int16_t(HIWORD(lParam)));
        const RECT r = GetScreenRect();
        const bool bInside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        if (bInside && MayCommandKind(Spec())) CancelLastOrder();
        RedrawButton(this);
        return 0;
    }
    default:
        return CDDButton::WndProc(msg, wParam, lParam);
    }
}

// Picks one entry, then acts on what it names: a live factory, another live object, or nothing
// alive, which is treated as an order still waiting. Alone, the player's lists are changed at
// once; in a shared army the change goes out as commands.
void UnitButton::CancelLastOrder()
{
    if (m_Entries.empty()) return;
    size_t nEntry = m_Entries.size() - 1;
    if (CGameObject* pSelected = SelectedFactory()) {
        // With a factory selected, its own newest order is meant, and nothing happens if the
        // button has no entry for it. The backward search turns into a forward index: for factory
        // 7 in {7, 9, 7, 3} the distance to the end is 3, so the entry is 2.
        const auto it = std::find(m_Entries.rbegin(), m_Entries.rend(), pSelected->m_oi);
        if (it == m_Entries.rend()) return;
        nEntry = size_t(std::distance(it, m_Entries.rend()) - 1);
    }
    const uint16_t oi = m_Entries[nEntry];
    EngineTrace("%d - The production panel cancels an order of unit record %d for button %d at %d", g_nAISlice, m_nSpec,
                GetId(), int(oi == kPendingEntry ? -1 : oi));
    CGameObject* pObject = LiveObject(oi);
    if (CFactory* pFactory = LiveFactory(oi)) {
        if (!m_bShares) {
            // The queue is shortened before CountQueued runs, since that counts what the factories
            // still hold.
            pFactory->RemoveQueuedOrder(m_nSpec);
            m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(nEntry));
            CountQueued();
            RedrawButton(this);
        } else {
            SendQueueEditA(g_nLocalPlayer, m_nPartner, GetId(), kPendingEntry, 0);
            // The order stays in the queue here. OnCommandQueueEditB takes it out, together with
            // one button entry, on the machine of the factory's owner.
            SendFactoryOrderEdit(CMD_QUEUE_EDIT_B, pFactory->m_oi, GetId(), m_nSpec);
        }
        return;
    }
    if (pObject) {
        if (!m_bShares) {
            CountQueued();
            m_nProgress = -1;
            RedrawButton(this);
        } else {
            SendQueueEditA(0xFFFF, m_nPartner, GetId(), kPendingEntry, 0);
        }
        return;
    }
    if (!m_bShares) {
        RemovePendingOrder(m_nSpec);
        m_Entries.erase(m_Entries.begin() + std::ptrdiff_t(nEntry));
        CountQueued();
        RedrawButton(this);
    } else {
        SendQueueEditA(0xFFFF, m_nPartner, GetId(), kPendingEntry, 0);
        // The removal names the base side: the partner when this player is the unit side,
        // otherwise himself.
        SendQueueRemove(m_bUnitSide ? m_nPartner : g_nLocalPlayer, GetId(), m_nSpec);
    }
}

void UnitButton::CancelAllOrders()
{
    // One entry stands for one order, so each pass withdraws one: from the factory it names, or
    // from the pending list when no live factory is behind it. The entries are cleared after the
    // loop because it walks over them.
    for (uint16_t oi : m_Entries) {
        if (CFactory* pFactory = LiveFactory(oi))
            pFactory->RemoveQueuedOrder(m_nSpec);
        else
            RemovePendingOrder(m_nSpec);
    }
    m_Entries.clear();
}

// ---- CUnitPanel ---------------------------------------------------------------------------------

CUnitPanel::CUnitPanel()
{
    for (int i = 0; i < NAMED_COUNT; ++i) {
        const int n = kNamedKindTexts[i];
        // Kinds are recognised by their name in the game's text, so the texts and the record names
        // have to agree. Without a valid local player the entry is -1, which IsBuildingEligible
        // skips.
        m_anNamedKinds[i] = g_nLocalPlayer < kMaxPlayers ? FindSpecIndexByName(GetGameText(n), g_aUnitSpecs[g_nLocalPlayer],
                                                                                g_anUnitSpecCount[g_nLocalPlayer])
                                                         : -1;
    }
}

// The end of any one panel resets the state that all of them share, button ids and pending orders
// included, so the panels have to go as a set.
CUnitPanel::~CUnitPanel() { ResetProductionState(); }

void CUnitPanel::Init(int nCategory, int nId)
{
    InterfaceWindow::Init(288, 56, nId, -1);
    m_dwPanelFlags = 0x18;
    m_dwStyle |= 0x1000001;
    m_nCategory = nCategory;
    // Buildings that stand already (a restored match) count as they did when they came.
    TakeStandingBuildings();
    // Comes after the standing buildings are taken in, because Populate lays the buttons out by
    // those flags.
    Populate();
}

void CUnitPanel::SetSize(int nWidth, int nHeight)
{
    InterfaceWindow::SetSize(nWidth, nHeight);
    // The bar and the delete toggle are built anew for the new size, so position, range,
    // visibility and check mark are read from the old controls before these are deleted. On the
    // first call there are none and the defaults apply.
    const int nPos = m_pScrollBar ? m_pScrollBar->GetPos() : 0;
    const int nMax = m_pScrollBar ? m_pScrollBar->GetMax() : 1;
    const bool bBarShown = m_pScrollBar && (m_pScrollBar->GetStyle() & WS_VISIBLE);
    if (m_pScrollBar) {
        RemoveChild(m_pScrollBar);
        delete m_pScrollBar;
    }
    // The bar takes its parts from these once, as it is made.
    g_pfnScrollUpPart = PanelScrollLeft;
    g_pfnScrollDownPart = PanelScrollRight;
    g_pfnScrollBoxPart = PanelScrollThumb;
    m_pScrollBar = new CDDScrollBar(0, 0, nWidth, 8, -1, WS_VISIBLE);
    m_pScrollBar->SetColors(0xFFFFFFFF, 0);
    m_pScrollBar->SetBackgroundImage("scrollbar.bmp", nWidth, 8);
    m_pScrollBar->SetRange(0, nMax);
    m_pScrollBar->SetPos(nPos);
    AddChild(m_pScrollBar);
    SetVisible(m_pScrollBar, bBarShown);
    const bool bChecked = m_pDeleteToggle && m_pDeleteToggle->GetCheck();
    if (m_pDeleteToggle) {
        RemoveChild(m_pDeleteToggle);
        delete m_pDeleteToggle;
    }
    m_pDeleteToggle = new CDDCheckButton(nWidth - 24, nHeight - 48, nWidth - 8, nHeight, "delunit.bmp",
                                         kDeleteDesignToggleId, WS_VISIBLE | BS_BITMAP);
    m_pDeleteToggle->SetToolTipText(GetGameText(kDeleteToggleTip));
    m_pDeleteToggle->SetCheck(bChecked ? 1 : 0);
    AddChild(m_pDeleteToggle);
}

// Starting at a later index adds only the records from there on, leaving earlier buttons alone
// unless a new record has the same name. A negative start counts as 0.
void CUnitPanel::Populate(int32_t nFirstSpec)
{
    if (!IsAvailable() || g_nLocalPlayer >= kMaxPlayers) return;
    const int nCount = g_anUnitSpecCount[g_nLocalPlayer];
    for (int i = std::max<int32_t>(nFirstSpec, 0); i < nCount; ++i) {
        const UnitSpec& spec = g_aUnitSpecs[g_nLocalPlayer][i];
        if (spec.nCategory != m_nCategory || spec.nTypeCode == kWorkerType || IsDeletedDesign(i)) continue;
        // A factory makes a unit of a kind only when the object factory has a class for it: a
        // construction truck ordered there would come out a plain object that carries no
        // building and never leaves the door, jamming the factory for good.
        if (m_nCategory != kInfantryPanelCategory && m_nCategory != kBuildingPanelCategory &&
            GetBirthClass(spec.nTypeCode) == BirthPlain)
            continue;
        if (spec.nTypeCode == kShipyardType) {
            // A shipyard is offered only if a shore node can be found from the player's start
            // position; without a route graph there is no such node, and the kind is left out.
            const Vec3 vStart = g_aPlayers[g_nLocalPlayer].m_vStartPosition;
            if (!g_pRouteGraph || !FindNearestRouteNode(&vStart, kRouteKindShore, 0)) continue;
        }
        AddUnitButton(i, i);
    }
    Layout();
}

// Ids follow the order of creation. Partners name buttons to each other by id, so both machines
// have to create the same buttons in the same order.
UnitButton* CUnitPanel::CreateButton(int32_t nSpec, int bOffer)
{
    auto* pButton = new UnitButton(s_nNextButtonId, nSpec, bOffer);
    ++s_nNextButtonId;
    return pButton;
}

void CUnitPanel::AddUnitButton(int32_t nSpec, int)
{
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    // A kind of the same name replaces the button it had.
    for (CDDWindow* c = GetFirstChild(); c;) {
        // The next child is read before the current one may be deleted; afterwards its link would
        // be gone.
        CDDWindow* pNext = c->GetNext();
        if (c->IsKindOf("UnitButton")) {
            auto* pOld = static_cast<UnitButton*>(c);
            const UnitSpec* pOldSpec = pOld->Spec();
            if (pOldSpec && pSpec) {
                const char* a = pOldSpec->pszName;
                const char* b = pSpec->pszName;
                // Two records without a name count as equal, too. If either record is missing,
                // nothing is replaced.
                if ((!a && !b) || (a && b && std::strcmp(a, b) == 0)) {
                    RemoveChild(pOld);
                    delete pOld;
                }
            }
        }
        c = pNext;
    }
    UnitButton* pButton = CreateButton(nSpec, 0);
    SetUnitButtonImage(pButton, pSpec);
    char szTip[kUnitButtonTipSize];
    FormatUnitButtonTip(pSpec, szTip, sizeof(szTip));
    pButton->SetToolTipText(szTip);
    pButton->SetStyle(pButton->GetStyle() | WS_VISIBLE);
    AddChild(pButton);
    Layout();
}

// The button is detached before it is deleted, so the panel keeps no link to it. The caller's
// pointer is dead afterwards.
void CUnitPanel::RemoveUnitButton(UnitButton* pButton)
{
    if (!pButton) return;
    RemoveChild(pButton);
    delete pButton;
    Layout();
    Redraw();
}

int CUnitPanel::PanelPrerequisite() const
{
    switch (m_nCategory) {
    case 3: return PREREQ_VEHICLE_FACTORY;
    case 4: return PREREQ_AIRFIELD;
    case 7: return PREREQ_SHIPYARD;
    // The infantry and building panels both land here: neither shows a button until the entry-door
    // flag is set.
    default: return PREREQ_ENTRY_DOOR;
    }
}

// Decides on one building kind from the prerequisite flags. Five named kinds are free of further
// conditions, the other named ones need a set of buildings, and any unnamed kind needs just
// PREREQ_TYPE_60106. PlaceButtons adds the panel's own entry-door condition on top.
bool CUnitPanel::IsBuildingEligible(int32_t nSpec) const
{
    const int32_t* f = m_anPrerequisites;
    auto is = [this, nSpec](std::initializer_list<int> kinds) {
        for (int k : kinds)
            if (m_anNamedKinds[k] != -1 && m_anNamedKinds[k] == nSpec) return true;
        return false;
    };
    if (is({NAMED_1023, NAMED_1024, NAMED_1025}))
        return f[PREREQ_PLANT_3] && f[PREREQ_PLANT_2] && f[PREREQ_TYPE_60105] && f[PREREQ_TYPE_60106];
    if (is({NAMED_1021})) return f[PREREQ_EXTRACTOR_9] && f[PREREQ_EXTRACTOR_5] && f[PREREQ_TYPE_60106];
    if (is({NAMED_1022})) return f[PREREQ_PLANT_3] && f[PREREQ_EXTRACTOR_4] && f[PREREQ_TYPE_60106];
    if (is({NAMED_1028})) return f[PREREQ_TYPE_60105] && f[PREREQ_PLANT_2] && f[PREREQ_TYPE_60106];
    if (is({NAMED_1016, NAMED_1017, NAMED_1018, NAMED_1019, NAMED_1020})) return true;
    return f[PREREQ_TYPE_60106] != 0;
}

// Gives each eligible button the next slot and returns how many there are, counting those scrolled
// out of view, since Layout works out the scroll range from that number. Ineligible and deleted
// buttons take no slot, so no gaps appear.
int CUnitPanel::PlaceButtons()
{
    const bool bBar = m_pScrollBar != nullptr;
    // One scroll step is one button: at position 2 the row starts at -96, so slots 0 and 1 fall
    // outside and slot 2 lands at x 0.
    const int x0 = bBar ? -kButtonSize * m_pScrollBar->GetPos() : 0;
    const int y = bBar ? m_pScrollBar->m_rcWindow.bottom - 1 : 0;
    const int nToggleLeft = m_pDeleteToggle ? m_pDeleteToggle->m_rcWindow.left : m_rcClient.right;
    const int nHeight = m_rcClient.bottom;
    const bool bBuildings = m_nCategory == 6;
    const bool bFlag = m_anPrerequisites[PanelPrerequisite()] != 0;
    int nSlot = 0;
    for (CDDWindow* c = GetFirstChild(); c; c = c->GetNext()) {
        if (!c->IsKindOf("UnitButton")) continue;
        auto* pButton = static_cast<UnitButton*>(c);
        if (pButton->m_bDeleted) {
            SetVisible(pButton, false);
            continue;
        }
        const int x = x0 + kButtonSize * nSlot;
        pButton->MoveTo(x, y, false);
        const bool bEligible = bBuildings ? (bFlag && (pButton->IsOffer() || IsBuildingEligible(pButton->m_nSpec))) : bFlag;
        // A button is shown whole or not at all. With the bar's lower edge at 8, y is 7 and 7 + 48
        // = 55 just fits a client height of 56. A button outside the view still uses up its slot,
        // or those after it would slide into view.
        if (x < 0 || y < 0 || x + kButtonSize > nToggleLeft || y + kButtonSize >= nHeight) {
            SetVisible(pButton, false);
            if (bEligible) ++nSlot;
            continue;
        }
        if (!bFlag) {
            SetVisible(pButton, false);
            nSlot = 0;
            continue;
        }
        SetVisible(pButton, bEligible);
        if (bEligible) ++nSlot;
    }
    return nSlot;
}

void CUnitPanel::Layout()
{
    if (m_pDeleteToggle) m_pDeleteToggle->MoveTo(m_rcClient.right - 24, m_rcClient.bottom - 48, false);
    // Whole columns left of the toggle: with a client width of 288 the toggle starts at 264, and
    // 264 / 48 gives 5. Eight eligible buttons then leave a range of 3, enough to bring the last
    // into view.
    const int nColumns = (m_pDeleteToggle ? m_pDeleteToggle->m_rcWindow.left : m_rcClient.right) / kButtonSize;
    const int nRange = PlaceButtons() - nColumns;
    if (!m_pScrollBar) return;
    if (nRange >= 1) {
        m_pScrollBar->SetRange(0, nRange);
        SetVisible(m_pScrollBar, true);
        return;
    }
    // Everything fits, so the row goes back to its start. The buttons were placed with the old
    // scroll position above and have to be placed again.
    m_pScrollBar->SetPos(0);
    PlaceButtons();
    m_pScrollBar->SetRange(0, 1);
    SetVisible(m_pScrollBar, false);
}

void CUnitPanel::Redraw()
{
    if (IsShown()) Draw(true);
}

LRESULT CUnitPanel::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_COMMAND: {
        auto* pControl = reinterpret_cast<CDDWindow*>(lParam);
        // Clicking the toggle only arms the deletion; the next click on a unit button picks the
        // design.
        if (LOWORD(wParam) == kDeleteDesignToggleId) {
            if (m_pDeleteToggle) RedrawControl(m_pDeleteToggle);
            Redraw();
            return 0;
        }
        if (pControl && pControl->IsKindOf("UnitButton") && HIWORD(wParam) == BN_CLICKED) {
            OnUnitButton(LOWORD(wParam), static_cast<UnitButton*>(pControl));
            return 0;
        }
        break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Layout reads the new bar position and moves the buttons before they are drawn.
        Layout();
        Redraw();
        return 0;
    default:
        break;
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

// Fits the panel between its neighbours: its lower edge on the top of the button bar, its left
// edge beside the command panel when that is shown, its right edge at the map or the screen's end.
// The height stays as it is.
void CUnitPanel::Refresh()
{
    RECT bar = {0, 0, 0, 0};
    if (g_pButtonBar) bar = g_pButtonBar->m_rcWindow;
    const int nBottom = bar.top;
    const int nTop = nBottom - (m_rcWindow.bottom - m_rcWindow.top);
    int nLeft = 0;
    if (g_pCommandPanel && g_pCommandPanel->IsShown()) nLeft = 2 * g_pCommandPanel->m_rcClient.left + 160;
    int nRight = g_rcScreenClient.right;
    // The panel ends where the map window the player sees begins; a hidden map gives the room back.
    RECT map;
    if (GetShownMapWindowRect(&map)) nRight = map.left;
    // With no room left, the panel keeps its last size and place.
    if (nRight <= nLeft) return;
    const RECT want = {nLeft, nTop, nRight, nBottom};
    // An unchanged rectangle ends here, which spares SetSize from rebuilding the scroll bar and
    // the toggle.
    if (want.left == m_rcWindow.left && want.right == m_rcWindow.right && want.top == m_rcWindow.top &&
        want.bottom == m_rcWindow.bottom)
        return;
    SetSize(nRight - nLeft, nBottom - nTop);
    MoveTo(nLeft, nTop, false);
    Layout();
    Redraw();
}

void CUnitPanel::Show()
{
    // Runs first because the main view is then cut off at the panel's top edge, which Refresh may
    // have moved.
    Refresh();
    InterfaceWindow::Show();
    SetMainViewBottom(m_rcWindow.top);
}

void CUnitPanel::SetMainViewBottom(int nBottom)
{
    RECT r;
    GetMainViewRect(&r);
    r.bottom = nBottom;
    SetMainViewRect(&r);
}

void CUnitPanel::Hide()
{
    InterfaceWindow::Hide();
    // While the command panel is still up, the main view goes on ending at this panel's top;
    // otherwise it grows down over the space that was given up.
    SetMainViewBottom((g_pCommandPanel && g_pCommandPanel->IsShown()) ? m_rcWindow.top : m_rcWindow.bottom);
}

// Order of precedence: the turn rule, an armed deletion, Alt, Space, then an order or a purchase.
// Alt moves the camera through the units of the kind, with Space choosing the direction; Space
// alone selects them all.
void CUnitPanel::OnUnitButton(int nId, UnitButton* pButton)
{
    if (g_GameRules.IsTurnBased() && !g_GameRules.IsPlayersTurn(g_nLocalPlayer)) return;
    if (m_pDeleteToggle && m_pDeleteToggle->GetCheck()) {
        const UnitSpec* pSpec = pButton ? pButton->Spec() : nullptr;
        if (pSpec && pSpec->pszName && DeleteUnitDesignFile(pSpec->pszName) == 1) {
            // The kind's record stays as the match reads it, and its button keeps its id so
            // that the partner's ids still name the same kinds: the button is only hidden.
            s_DeletedSpecs.push_back(pButton->m_nSpec);
            pButton->CancelAllOrders();
            pButton->m_bDeleted = true;
            SetVisible(pButton, false);
            Layout();
        }
        // The toggle drops out after one click, whether or not a file was deleted, so each
        // deletion has to be armed anew.
        m_pDeleteToggle->SetCheck(0);
        Redraw();
        return;
    }
    if (!pButton) return;
    const bool bLimit = g_nLocalPlayer < kPlayerCount && g_aPlayers[g_nLocalPlayer].IsUnitLimitReached();
    // The message is sent as soon as the limit is reached, whatever keys are down. Below, the
    // limit holds back purchases only; orders to a factory still go through.
    if (bLimit) PostRadioEvent(kRadioUnitLimit, 0xFFFF);
    const bool bSpace = IsKeyDown(DIK_SPACE);
    if (IsAltKeyDown()) {
        CycleCameraThroughSpec(pButton->m_nSpec, bSpace);
    } else if (bSpace) {
        SelectAllUnitsOfSpec(g_nLocalPlayer, pButton->m_nSpec);
    } else {
        const UnitSpec* pSpec = pButton->Spec();
        // Offers and kinds of category 5 or 6 are bought directly; the rest need a factory.
        const bool bBought = pButton->IsOffer() || (pSpec && (pSpec->nCategory == 5 || pSpec->nCategory == 6));
        if (!bBought)
            OrderProduction(pButton->m_nSpec, nId);
        else if (!bLimit)
            BuyUnit(pButton->m_nSpec, nId);
    }
    Redraw();
}

// Finds the factory that should build the record and places the order there, or leaves the order
// waiting when there is none. In a shared army the partner's button is kept in step by command,
// and kinds outside this player's side are not ordered.
void CUnitPanel::OrderProduction(int32_t nSpec, int nId)
{
    if (g_bDemoMode || nSpec == -1 || !CanProduceDesign(nSpec)) return;
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    if (!pSpec) return;
    const bool bShares = LocalShares();
    const uint16_t nPartner = LocalPartner();
    const bool bUnitSide = LocalUnitSide();
    // The unit side orders at its partner's factories; everyone else uses their own.
    const int nOrdering = bUnitSide ? nPartner : g_nLocalPlayer;
    const int32_t nType = ProducingFactoryType(pSpec->nCategory);
    CGameObject* pFactoryObject = nullptr;
    // A selected factory of the right type is preferred, but only when the player orders at his
    // own. Otherwise the first one found will do.
    if (nOrdering == g_nLocalPlayer && g_OwnSelection.GetCount() > 0) {
        CGameObject* p = LiveObject(g_OwnSelection[0]);
        if (p && int32_t(p->Type) == nType) pFactoryObject = p;
    }
    if (!pFactoryObject) pFactoryObject = FindPlayerObjectOfType(nOrdering, nType);
    CFactory* pFactory = AsFactory(pFactoryObject);
    const bool bBase = IsBaseKindSpec(pSpec);
    EngineTrace("%d - The production panel orders unit record %d for button %d at factory %d", g_nAISlice, nSpec, nId,
                pFactory ? int(pFactory->m_oi) : -1);
    if (pFactory) {
        if (!bShares) {
            const int32_t nKey = pFactory->OrderUnit(nSpec, nId, 0);
            // A key of -1 means that the factory gave no entry to note. The item is added after
            // OrderUnit because the button then recounts the factory queues.
            if (nKey != -1) AddProductionItem(nKey, pFactory->m_oi);
        } else if (MayCommandKind(pSpec)) {
            // Three parts of one order: this button's entry, the partner's entry through command
            // 90, and the order itself through command 92.
            AddProductionItem(nId, pFactory->m_oi);
            SendQueueEditA(0xFFFF, nPartner, nId, pFactory->m_oi, 1);
            SendFactoryOrderEdit(CMD_FACTORY_ORDER, pFactory->m_oi, nId, nSpec);
        }
        return;
    }
    if (!bShares) {
        AddPendingOrder(nSpec, nId);
    } else if (bUnitSide) {
        if (bBase) return;
        if (IsComputerPlayer(nPartner)) {
            // A computer partner has no player's machine to keep the waiting order, so it goes
            // into this machine's list and no command is sent.
            AddPendingOrder(nSpec, nId);
            AddProductionItem(nId, kPendingEntry);
        } else {
            // The partner's machine stores the waiting order when this command arrives, so only
            // the button entries are handled here and by the queue edit.
            SendPanelEvent(nId, nPartner, nSpec);
            AddProductionItem(nId, kPendingEntry);
            SendQueueEditA(0xFFFF, nPartner, nId, kPendingEntry, 1);
        }
    } else if (bBase) {
        AddPendingOrder(nSpec, nId);
        // In a shared army AddPendingOrder leaves the button alone, so the entry is added
        // separately. The base side leaves only base kinds waiting; for others without a factory
        // nothing happens.
        AddProductionItem(nId, kPendingEntry);
        SendQueueEditA(0xFFFF, nPartner, nId, kPendingEntry, 1);
    }
}

// ---- The five panels ----------------------------------------------------------------------------

CBuildingPanel::CBuildingPanel()
{
    g_pBuildingPanel = this;
    // The number is the category that Populate compares with each record's; it also selects the
    // prerequisite flag for the whole panel.
    Init(6, kBuildingPanelId);
}
CBuildingPanel::~CBuildingPanel()
{
    // Cleared only while it still names this panel, so a successor made before the old one is
    // destroyed stays registered.
    if (g_pBuildingPanel == this) g_pBuildingPanel = nullptr;
}
bool CBuildingPanel::IsAvailable() const { return g_GameRules.IsEconomyEnabled(); }

CVehiclePanel::CVehiclePanel()
{
    g_pVehiclePanel = this;
    Init(3, kVehiclePanelId);
}
CVehiclePanel::~CVehiclePanel()
{
    if (g_pVehiclePanel == this) g_pVehiclePanel = nullptr;
}

CAircraftPanel::CAircraftPanel()
{
    g_pAircraftPanel = this;
    Init(4, kAircraftPanelId);
}
CAircraftPanel::~CAircraftPanel()
{
    if (g_pAircraftPanel == this) g_pAircraftPanel = nullptr;
}

CShipPanel::CShipPanel()
{
    g_pShipPanel = this;
    Init(7, kShipPanelId);
}
CShipPanel::~CShipPanel()
{
    if (g_pShipPanel == this) g_pShipPanel = nullptr;
}

CManPanel::CManPanel()
{
    g_pManPanel = this;
    Init(5, kManPanelId);
}
CManPanel::~CManPanel()
{
    if (g_pManPanel == this) g_pManPanel = nullptr;
}

InterfaceWindow* MakeUnitPanel(int nId)
{
    switch (nId) {
    case kBuildingPanelId: return new CBuildingPanel();
    case kVehiclePanelId: return new CVehiclePanel();
    case kAircraftPanelId: return new CAircraftPanel();
    case kShipPanelId: return new CShipPanel();
    case kManPanelId: return new CManPanel();
    default: return nullptr;
    }
}

// ---- Searches and bookkeeping -------------------------------------------------------------------

UnitButton* FindUnitButtonById(int nId)
{
    for (int i = 0; i < kPanelCount; ++i) {
        CUnitPanel* pPanel = Panels(i);
        if (!pPanel) continue;
        CDDWindow* p = pPanel->FindChild(nId);
        if (p && p->IsKindOf("UnitButton")) return static_cast<UnitButton*>(p);
        if (p) return nullptr;
    }
    return nullptr;
}

// Returns the first match in panel order; a button hidden after its design was deleted is found as
// well.
UnitButton* FindUnitButtonBySpec(int32_t nSpec)
{
    for (int i = 0; i < kPanelCount; ++i) {
        CUnitPanel* pPanel = Panels(i);
        if (!pPanel) continue;
        for (CDDWindow* c = pPanel->GetFirstChild(); c; c = c->GetNext())
            if (c->IsKindOf("UnitButton") && static_cast<UnitButton*>(c)->m_nSpec == nSpec) return static_cast<UnitButton*>(c);
    }
    return nullptr;
}

int GetUnitButtonIdForSpec(int32_t nSpec)
{
    UnitButton* p = FindUnitButtonBySpec(nSpec);
    return p ? p->GetId() : -1;
}

// The factory queue has to hold the order already, because outside the unit side the number is
// counted from the queues. The unit side simply adds one.
void AddProductionItem(int nId, uint16_t oi)
{
    UnitButton* pButton = FindUnitButtonById(nId);
    if (!pButton) return;
    if (pButton->m_bShares && pButton->m_bUnitSide)
        ++pButton->m_nQueued;
    else
        pButton->CountQueued();
    pButton->m_Entries.push_back(oi);
    RedrawButton(pButton);
}

void UpdateButtonProductionItem(int nId, uint16_t oi)
{
    UnitButton* pButton = FindUnitButtonById(nId);
    if (!pButton) return;
    if (pButton->m_bShares && pButton->m_bUnitSide)
        pButton->m_nQueued = std::max(0, pButton->m_nQueued - 1);
    else
        pButton->CountQueued();
    pButton->m_nProgress = -1;
    auto it = std::find(pButton->m_Entries.begin(), pButton->m_Entries.end(), oi);
    // The factory's own entry is preferred; if there is none, a waiting entry is taken in its
    // place, so that the finished order still leaves the list.
    if (it == pButton->m_Entries.end()) it = std::find(pButton->m_Entries.begin(), pButton->m_Entries.end(), kPendingEntry);
    if (it != pButton->m_Entries.end()) pButton->m_Entries.erase(it);
    RedrawButton(pButton);
}

void SetProductionProgress(int nId, int nPercent)
{
    UnitButton* pButton = FindUnitButtonById(nId);
    if (!pButton) return;
    // Drops reports that follow too closely: after one at game time 4000, another at 5500 is
    // ignored and one at 5501 is taken. A value of -1 gets through at once, so the display can be
    // cleared without delay.
    if (nPercent != -1 && uint32_t(g_dwGameTime - pButton->m_dwLastProgress) <= kProgressInterval) return;
    pButton->m_nProgress = nPercent;
    if (CDDWindow* pPanel = pButton->GetParent()) RedrawControl(pPanel);
    pButton->m_dwLastProgress = g_dwGameTime;
}

void AddPendingOrder(int32_t nSpec, int nId)
{
    s_PendingOrders.push_back({nSpec, nId});
    // Only a player on his own gets the button entry here; in a shared army the callers and
    // command 90 take care of it.
    if (!LocalShares()) AddProductionItem(nId, kPendingEntry);
}

void RemovePendingOrder(int32_t nSpec)
{
    // Walks backward so that the newest order of the kind goes first, and stops after one. An
    // unknown kind changes nothing.
    for (size_t i = s_PendingOrders.size(); i-- > 0;) {
        if (s_PendingOrders[i].nSpec == nSpec) {
            s_PendingOrders.erase(s_PendingOrders.begin() + std::ptrdiff_t(i));
            return;
        }
    }
}

const std::vector<PendingOrder>& GetPendingOrders() { return s_PendingOrders; }

void NameFactoryInEntries(UnitButton* pButton, uint16_t oiFactory)
{
    // The order that waited now names its factory: its waiting entry becomes the factory's,
    // so that one order keeps one entry.
    auto it = std::find(pButton->m_Entries.begin(), pButton->m_Entries.end(), kPendingEntry);
    if (it != pButton->m_Entries.end())
        *it = oiFactory;
    else
        pButton->m_Entries.push_back(oiFactory);
}

// Hands waiting orders to a factory in the order they were placed. With A, B and C waiting and a
// factory able to make A and C, it gets A then C, while B stays in the list for another.
void AssignPendingOrders(CGameObject* pObject)
{
    CFactory* pFactory = AsFactory(pObject);
    if (!pFactory || !IsFactoryType(pObject->Type)) return;
    const int nOwner = pObject->m_wPlayer;
    const bool bShared = g_GameRules.SharesControl(nOwner);
    // Without sharing, a computer player's factory must not take up the orders waiting on this
    // machine.
    if (!bShared && IsComputerPlayer(nOwner)) return;
    const uint16_t nOwnerPartner = g_GameRules.GetControlPartner(nOwner);
    bool bAny = false;
    for (size_t i = 0; i < s_PendingOrders.size();) {
        // A copy, because the entry is erased further down while its values were needed up to that
        // point.
        const PendingOrder order = s_PendingOrders[i];
        const UnitSpec* pSpec = GetUnitSpec(nOwner, order.nSpec);
        if (!pSpec || !pFactory->CanProduce(pSpec->nTypeCode)) {
            ++i;
            continue;
        }
        pFactory->AppendOrder(order.nSpec, order.nButtonId);
        if (UnitButton* pButton = FindUnitButtonById(order.nButtonId)) {
            NameFactoryInEntries(pButton, pObject->m_oi);
            RedrawButton(pButton);
        }
        // The partner of a computer owner is this machine's player: his button has the entry
        // already, and a command naming himself would give it a second one.
        if (bShared && nOwnerPartner != g_nLocalPlayer) SendQueueAdd(nOwnerPartner, pObject->m_oi, order.nButtonId);
        // Erasing moves the next order into this index, so i is not advanced on this path; doing
        // so would skip one.
        s_PendingOrders.erase(s_PendingOrders.begin() + std::ptrdiff_t(i));
        bAny = true;
    }
    // Production starts once, after the whole batch is queued, rather than with each order.
    if (bAny) pFactory->StartFirstQueued();
}

namespace {

// The prerequisite flag a building of the type code (and product) sets, -1 none; the panel
// besides the building panel whose buttons it decides (its category, 0 none).
int PrerequisiteOf(int32_t nTypeCode, int nProduct, int* pnCategory)
{
    *pnCategory = 0;
    switch (nTypeCode) {
    case 0x20101:
        // Extractors count by what they yield: only products 9, 5 and 4 set a flag.
        return nProduct == 9 ? PREREQ_EXTRACTOR_9 : nProduct == 5 ? PREREQ_EXTRACTOR_5 : nProduct == 4 ? PREREQ_EXTRACTOR_4 : -1;
    case 0x60101: return nProduct == 3 ? PREREQ_PLANT_3 : nProduct == 2 ? PREREQ_PLANT_2 : -1;
    case 0x60102: *pnCategory = 3; return PREREQ_VEHICLE_FACTORY;
    case 0x60103: *pnCategory = 4; return PREREQ_AIRFIELD;
    case 0x60104: *pnCategory = 7; return PREREQ_SHIPYARD;
    case 0x60105: return PREREQ_TYPE_60105;
    case 0x60106: return PREREQ_TYPE_60106;
    case 0x200102: *pnCategory = 5; return PREREQ_ENTRY_DOOR;
    default: return -1;
    }
}

} // namespace

// Passes a building's arrival or loss on to the panels it matters to. Type 0x60103, for instance,
// sets its flag in the building panel and in the category 4 panel, then both are laid out again.
// The flag is 0 or 1 and not a count, so the caller decides when the last such building is gone.
void SetUnitButtonInfo(int nValue, int32_t nTypeCode, int nProduct)
{
    int nCategory = 0;
    const int nFlag = PrerequisiteOf(nTypeCode, nProduct, &nCategory);
    if (nFlag < 0) return;
    for (int i = 0; i < kPanelCount; ++i) {
        CUnitPanel* pPanel = Panels(i);
        // A category of 0 matches none of the panels, so such a building reaches the building
        // panel alone.
        if (!pPanel || (pPanel->GetCategory() != 6 && pPanel->GetCategory() != nCategory)) continue;
        pPanel->m_anPrerequisites[nFlag] = nValue ? 1 : 0;
        pPanel->Layout();
        pPanel->Redraw();
    }
}

void CUnitPanel::TakeStandingBuildings()
{
    const uint16_t nPartner = LocalPartner();
    for (int nPlayer : {int(g_nLocalPlayer), int(nPartner)}) {
        // The partner's buildings count only in a shared army; a partner number outside the player
        // table is skipped.
        if (nPlayer < 0 || nPlayer >= kPlayerCount || (nPlayer != g_nLocalPlayer && !LocalShares())) continue;
        for (CGameObject* p = GetPlayerFirstObject(nPlayer); p; p = GetNextPlayerObject(p)) {
            if ((p->State & STATE_DESTROYED) || !(p->Type & TYPE_STRUCTURE)) continue;
            const CExtractor* pExtractor = dynamic_cast<const CExtractor*>(p);
            int nCategory = 0;
            const int nFlag = PrerequisiteOf(int32_t(p->Type), pExtractor ? pExtractor->MyProduct : 0, &nCategory);
            if (nFlag >= 0 && (m_nCategory == 6 || m_nCategory == nCategory)) m_anPrerequisites[nFlag] = 1;
        }
    }
}

void SelectAllUnitsOfSpec(int nPlayer, int32_t nSpec)
{
    g_OwnSelection.Clear();
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p; p = GetNextPlayerObject(p))
        if (p->m_pSpec && p->m_pSpec->nIndex == nSpec && !(p->State & STATE_DESTROYED)) g_OwnSelection.Add(p->m_oi);
    if (g_pCommandPanel) g_pCommandPanel->Refresh();
}

void CycleCameraThroughSpec(int32_t nSpec, bool bForward)
{
    std::vector<CGameObject*> units;
    for (CGameObject* p = GetPlayerFirstObject(g_nLocalPlayer); p; p = GetNextPlayerObject(p))
        if (p->m_pSpec && p->m_pSpec->nIndex == nSpec && !(p->State & STATE_DESTROYED)) units.push_back(p);
    // A different kind starts again at its first unit instead of going on from the last kind's
    // position.
    if (nSpec != s_nCycleSpec) s_nCycleIndex = 0;
    s_nCycleSpec = nSpec;
    if (units.empty()) return;
    const int n = int(units.size());
    // The list is gathered afresh each time and may have shrunk since the last click, so the
    // stored index is brought back into range first.
    s_nCycleIndex %= n;
    if (g_pMainCamera) FollowUnit(g_pMainCamera, units[size_t(s_nCycleIndex)]);
    // Moved on after the camera has been set, so the index names the unit to show next. Going back
    // adds n - 1: with three units, index 0 leads to 2 without a negative remainder.
    s_nCycleIndex = (s_nCycleIndex + (bForward ? 1 : n - 1)) % n;
}

int CameraCycleIndex() { return s_nCycleIndex; }

bool IsDeletedDesign(int32_t nSpec)
{
    return std::find(s_DeletedSpecs.begin(), s_DeletedSpecs.end(), nSpec) != s_DeletedSpecs.end();
}

// Numbering starts over, so any button that outlived this call could share its id with a new one.
void ResetProductionState()
{
    s_DeletedSpecs.clear();
    s_PendingOrders.clear();
    s_nNextButtonId = kFirstUnitButtonId;
    s_nCycleSpec = -1;
    s_nCycleIndex = 0;
}
