// The production panels: five strips of unit buttons (buildings, vehicles, aircraft, ships,
// men) through which the local player orders units from factories, buys buildings and
// infantry and hires workers. A button shows how many of its kind the player owns, how many
// are on order and the progress of the current production; a left click orders or buys one,
// a right click cancels the last order. Every change to the match is a game command; in an
// army shared by two players the panel keeps the partner's buttons in step through commands
// 84 and 90 to 94, which is why button ids are handed out in the same order on both machines.
#pragma once

#include "gui/DDControls.h"
#include "gui/InterfaceWindow.h"
#include "gui/RangeControls.h"

#include "3dmath.h"

#include <cstdint>
#include <vector>

class CGameObject;
struct CGameMessage;
struct UnitSpec;

constexpr int kBuildingPanelId = 7601;
constexpr int kVehiclePanelId = 7602;
constexpr int kAircraftPanelId = 7603;
constexpr int kManPanelId = 7604;
constexpr int kShipPanelId = 7605;
constexpr int kDeleteDesignToggleId = 7613;
// The first unit button's control id; every panel's buttons count on from it.
constexpr int kFirstUnitButtonId = 12620;
// An order entry that waits for a factory.
constexpr uint16_t kPendingEntry = 0xFFFF;
// A worker offer button's unit record field: the offer id with this bit set.
constexpr uint32_t kOfferButtonBit = 0x80000000u;
// The category of a kind whose design was deleted: no panel lists it again.
constexpr int kDeletedCategory = 10;

// The panels' prerequisite flags, in the order the panel keeps them.
enum PanelPrerequisite : int {
    PREREQ_EXTRACTOR_9,
    PREREQ_EXTRACTOR_5,
    PREREQ_EXTRACTOR_4,
    PREREQ_TYPE_60105,
    PREREQ_TYPE_60106,
    PREREQ_PLANT_3,
    PREREQ_PLANT_2,
    PREREQ_VEHICLE_FACTORY,
    PREREQ_SHIPYARD,
    PREREQ_AIRFIELD,
    PREREQ_ENTRY_DOOR,
    PREREQ_COUNT
};

// The named building kinds, found by text numbers 1016 ... 1028 among the local player's
// kinds, in the order the panel keeps them.
enum NamedBuildingKind : int {
    NAMED_1016,
    NAMED_1017,
    NAMED_1018,
    NAMED_1019,
    NAMED_1020,
    NAMED_1021,
    NAMED_1022,
    NAMED_1023,
    NAMED_1025,
    NAMED_1024,
    NAMED_1028,
    NAMED_COUNT
};

class UnitButton : public CDDButton {
public:
    // A 48 x 48 button with the 96 x 48 image (left half normal, right half pressed).
    UnitButton(int nId, int32_t nSpec, int bOffer);
    ~UnitButton() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "UnitButton") || CDDButton::IsKindOf(pszTypeName);
    }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The kind of the button (null for an offer button or a kind the player lacks).
    const UnitSpec* Spec() const;
    bool IsOffer() const { return m_bOffer != 0; }
    // The number of orders of the kind: the button's own count on the unit side of a shared
    // army, else the orders of the local player's factories of the producing type; stored.
    int CountQueued();
    // What the button shows: the owned count, the queued count and the progress (-1 none).
    void GetShownCounts(int* pnOwned, int* pnQueued, int* pnProgress);
    void CancelLastOrder();
    void CancelAllOrders();

    int32_t m_nQueued = 0;
    std::vector<uint16_t> m_Entries;
    uint32_t m_dwLastProgress = 0;
    int32_t m_nProgress = -1;
    int32_t m_nSpec = -1;
    bool m_bShares = false;
    bool m_bUnitSide = false;
    uint16_t m_nPartner = 0xFFFF;
    int32_t m_bOffer = 0;
    int32_t m_nFactoryKind = 0;
    // The kind's design was deleted: the button stays hidden and keeps its id.
    bool m_bDeleted = false;

private:
    // The live factory first in the own selection that builds this button's kind, or null.
    CGameObject* SelectedFactory() const;
    HFONT m_hFont = nullptr;
    bool m_bRightHeld = false;
};

class CUnitPanel : public InterfaceWindow {
public:
    CUnitPanel();
    ~CUnitPanel() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CUnitPanel") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetSize(int nWidth, int nHeight) override;
    void Hide() override;
    void Show() override;
    void Refresh() override;

    virtual bool IsAvailable() const = 0;
    virtual void OnUnitButton(int nId, UnitButton* pButton);
    virtual void Layout();
    virtual void AddUnitButton(int32_t nSpec, int nIndex);
    virtual void RemoveUnitButton(UnitButton* pButton);

    void Init(int nCategory, int nId);
    // Offers this panel's kinds of the local player from unit record nFirstSpec on (a restored
    // match's designs join the panels made before them so).
    void Populate(int32_t nFirstSpec = 0);
    void OrderProduction(int32_t nSpec, int nId);
    void BuyUnit(int32_t nSpec, int nId);
    void Redraw();
    // Whether the building kind is eligible by the prerequisites of the building panel.
    bool IsBuildingEligible(int32_t nSpec) const;
    // The prerequisite flag that decides this panel's buttons (the building panel: the door).
    int PanelPrerequisite() const;
    int GetCategory() const { return m_nCategory; }
    int GetScrollPos() const { return m_pScrollBar ? m_pScrollBar->GetPos() : 0; }
    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }
    CDDCheckButton* GetDeleteToggle() const { return m_pDeleteToggle; }

    CDDScrollBar* m_pScrollBar = nullptr;
    CDDCheckButton* m_pDeleteToggle = nullptr;
    int32_t m_nCategory = kDeletedCategory;
    int32_t m_anPrerequisites[PREREQ_COUNT] = {};
    int32_t m_anNamedKinds[NAMED_COUNT] = {};
    // The building purchase waiting for placement.
    int32_t m_nPurchaseSpec = -1;
    Vec3 m_vPurchaseDelivery = {0.0f, 0.0f, 0.0f};
    int32_t m_nPurchasePrice = 0;
    int32_t m_nPurchaseCounted = 0;

protected:
    void SetMainViewBottom(int nBottom);
    // The prerequisite flags of the local side's buildings that stand when the panel is made.
    void TakeStandingBuildings();
    // Places the buttons from the scroll position; the slots taken.
    int PlaceButtons();
    UnitButton* CreateButton(int32_t nSpec, int bOffer);
};

class CBuildingPanel : public CUnitPanel {
public:
    CBuildingPanel();
    ~CBuildingPanel() override;
    bool IsAvailable() const override;
};
class CVehiclePanel : public CUnitPanel {
public:
    CVehiclePanel();
    ~CVehiclePanel() override;
    bool IsAvailable() const override { return true; }
};
class CAircraftPanel : public CUnitPanel {
public:
    CAircraftPanel();
    ~CAircraftPanel() override;
    bool IsAvailable() const override { return true; }
};
class CShipPanel : public CUnitPanel {
public:
    CShipPanel();
    ~CShipPanel() override;
    bool IsAvailable() const override { return true; }
};
class CManPanel : public CUnitPanel {
public:
    CManPanel();
    ~CManPanel() override;
    bool IsAvailable() const override { return true; }
    // Builds an offer button for the worker kind with the offer of that index; any other kind
    // as every panel does.
    void AddUnitButton(int32_t nSpec, int nIndex) override;
};

extern CBuildingPanel* g_pBuildingPanel;
extern CVehiclePanel* g_pVehiclePanel;
extern CAircraftPanel* g_pAircraftPanel;
extern CShipPanel* g_pShipPanel;
extern CManPanel* g_pManPanel;

// The panel of a control id 7601 ... 7605 (null for any other id).
InterfaceWindow* MakeUnitPanel(int nId);

// The factory type that builds a kind of the category: 0x60103 aircraft, 0x60104 ships,
// 0x60102 every other.
int32_t ProducingFactoryType(int nCategory);
// Whether a design can be ordered: an armed kind of chassis kind 5 needs weapon values.
int CanProduceDesign(int32_t nSpec);

// Searches over the five panels.
UnitButton* FindUnitButtonById(int nId);
UnitButton* FindUnitButtonBySpec(int32_t nSpec);
int GetUnitButtonIdForSpec(int32_t nSpec);

// The buttons' order bookkeeping (an unknown id changes nothing).
void AddProductionItem(int nId, uint16_t oi);
void UpdateButtonProductionItem(int nId, uint16_t oi);
void SetProductionProgress(int nId, int nPercent);

// Orders that found no factory.
struct PendingOrder {
    int32_t nSpec = -1;
    int32_t nButtonId = -1;
};
void AddPendingOrder(int32_t nSpec, int nId);
void RemovePendingOrder(int32_t nSpec);
const std::vector<PendingOrder>& GetPendingOrders();
// A factory of the local player (or of its partner in a shared army) was born: the pending
// orders it can build go into its queue.
void AssignPendingOrders(CGameObject* pFactory);
// A waiting order of the button went to the factory: its first waiting entry names the
// factory from now on (appended when the button has none).
void NameFactoryInEntries(UnitButton* pButton, uint16_t oiFactory);

// Sets a prerequisite flag of the panels from a building's type code and product.
void SetUnitButtonInfo(int nValue, int32_t nTypeCode, int nProduct);

void SelectAllUnitsOfSpec(int nPlayer, int32_t nSpec);
void CycleCameraThroughSpec(int32_t nSpec, bool bForward);
// The index of the object the next camera cycle step shows (tests look at it).
int CameraCycleIndex();

// Whether the kind's design file was deleted in this match.
bool IsDeletedDesign(int32_t nSpec);

// The unit design file dialog's deletion of a design (its own source defines it): 1 only
// when the design file was renamed to its deleted name.
int DeleteUnitDesignFile(const char* pszName);

// The global production state back to its start (a panel goes): the pending orders, the
// deleted designs, the button ids. The offer list itself is the match's and stays.
void ResetProductionState();
