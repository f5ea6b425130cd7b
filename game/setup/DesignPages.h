// The part pages of the unit designer: the chassis page, whose scroll bar steps through the
// chassis of the designer's tab, and the weapon page of one slot, whose scroll bar steps
// through the weapons the slot offers. Choosing a part applies the design rules to the
// designer's sheet and rebuilds the design's model in the designer's preview: the chassis
// with each fitted weapon at its mount point, turning slowly. Presentation only: the sheet
// reaches the match as command 16 when the designer sends it.
#pragma once

#include "gui/GameDialog.h"

#include <cstdint>

struct DesignSheet;
struct DesignGroups;
class CDDScrollBar;
class CModelPreviewWnd;

// What a part page asks of the designer that owns it.
class CDesignPageOwner {
public:
    virtual ~CDesignPageOwner() = default;
    // The designer's window: the page is made its child, over its client area.
    virtual CDDDialog* GetPageParent() = 0;
    // The tab's kind code: 2 land, 3 air, 5 sea, 9 base.
    virtual int32_t GetDesignKindCode() const = 0;
    // The chassis's slots, shell keys and ammunition groups beside the sheet.
    virtual DesignGroups* GetDesignGroups() = 0;
    // True while the open weapon page's slot belongs to the other group (not the gun group).
    virtual void SetCurrentGroupOther(bool bOther) = 0;
    // The slot whose weapon page is open, or -1.
    virtual int GetOpenWeaponSlot() const = 0;
    // The part-name strip at the panel's foot.
    virtual void SetPartName(const char* pszName) = 0;
    // Brings every control of the designer in line with the sheet.
    virtual void SyncControls() = 0;
    // Shows the value rows of the chassis page (engine rows unless bBase) or of a weapon page.
    virtual void SetPageControls(bool bChassisPage, bool bBase) = 0;
};

// The chassis pages' kind codes.
constexpr int32_t kDesignKindLand = 2;
constexpr int32_t kDesignKindAir = 3;
constexpr int32_t kDesignKindSea = 5;
constexpr int32_t kDesignKindBase = 9;

class CDesignPage : public CGameDialog {
public:
    CDesignPage(CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview);
    ~CDesignPage() override;

    // Builds the design's model into the preview, going on from the turn the old one stood at.
    void BuildModel();

    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }

protected:
    // A horizontal scroll bar under the preview over [nFirst, nLast] at nPos.
    void AddScrollBar(int nFirst, int nLast, int nPos);

    DesignSheet* m_pSheet = nullptr;
    CModelPreviewWnd* m_pPreview = nullptr;
    CDesignPageOwner* m_pOwner = nullptr;
    CDDScrollBar* m_pScrollBar = nullptr;
};

class CChassisPage : public CDesignPage {
public:
    CChassisPage(CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview);
    ~CChassisPage() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Resets the sheet from chassis c and rebuilds the model; a chassis outside the tab's
    // tables changes nothing.
    void SelectChassis(int nChassis);

    int32_t GetKindCode() const { return m_nKindCode; }
    int GetFirstChassis() const { return m_nFirst; }
    int GetLastChassis() const { return m_nLast; }

private:
    int32_t m_nKindCode = kDesignKindLand;
    int m_nFirst = 0, m_nLast = 0;
};

class CWeaponPage : public CDesignPage {
public:
    CWeaponPage(int nSlot, CDesignPageOwner* pOwner, DesignSheet* pSheet, CModelPreviewWnd* pPreview);
    ~CWeaponPage() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Fits weapon w into the page's slot and rebuilds the model; a weapon the slot does not
    // offer changes nothing.
    void SelectWeapon(int nWeapon);

    int32_t GetSlotKind() const { return m_nSlotKind; }
    int GetFirstWeapon() const { return m_nFirst; }
    int GetLastWeapon() const { return m_nLast; }
    int GetSlot() const { return m_nSlot; }
    // False for a slot kind that offers no weapons (the page then has no scroll bar).
    bool OffersWeapons() const { return m_nFirst >= 0; }

private:
    int32_t m_nSlotKind = 0;
    int m_nFirst = -1, m_nLast = -1;
    int m_nSlot = 0;
};
