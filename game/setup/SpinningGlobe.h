// The spinning globe: a control of a menu screen whose 3D globe (the model "world.a3d", a
// named point on its surface for each of the 32 countries) lies in the screen's 3D scene.
// A click or the first letter of a name chooses a country, which the globe turns to face
// and marks with a ring; a drag turns the globe. Owners draw arcs between countries and
// can make the globe display-only. Each choice reaches the owner as WM_COMMAND with the
// control id in the low word and the country (0xFFFF for none) in the high word.
#pragma once

#include "gui/DDWindow.h"

#include "Spline.h"
#include "3dmath.h"

class CMenuModel;
class CSelectionBox;

class CSpinningGlobe : public CDDWindow {
public:
    // The globe stands at pPos of the screen's 3D scene; the owner puts GetGlobe() into its
    // screen's model list, which draws and finally deletes it.
    CSpinningGlobe(const Vec3* pPos, int nId);
    ~CSpinningGlobe() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "3dworld"); }
    void Draw(bool) override {}
    void DrawBackground() override {}
    void DrawContents() override {}
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override { return HandleInput(msg, wParam, lParam); }
    void Update() override;

    // Shows country 1..32 (0 clears the choice); other numbers are ignored. No notice.
    void SelectCountry(int nCountry);
    // Turns to the country of that English name and rings it; none (or a name without a
    // point on the globe) leaves no country.
    void ShowCountry(const char* pszEnglishName);
    void HideRing();
    // An arc between two different countries 0..32; 0xFFFFFFFF keeps the arc's own colours,
    // any other colour is 0x00BBGGRR.
    void AddCountryLink(int nFrom, int nTo, DWORD dwColour);
    void ClearLinks();
    // 1 when the message was taken.
    LRESULT HandleInput(UINT msg, WPARAM wParam, LPARAM lParam);

    // Turns the globe so that the point of its model faces the viewer.
    void TurnTo(const Vec3& p);
    // The point of the globe's model under a point of the screen.
    Vec3 ScreenToGlobe(int x, int y);
    // The country whose point lies nearest (the first of equals); -1 when that point is
    // no country.
    int NearestCountry(const Vec3& p) const;
    int GetCountry() const { return m_nCountry; }
    CMenuModel* GetGlobe() const { return m_pGlobe; }
    CMenuModel* GetRing() const { return m_pRing; }
    bool IsRingAttached() const { return m_bRingAttached; }
    const CSpline& GetTurnTrack() const { return m_TurnTrack; }
    void SetSelectable(bool bSelectable) { m_bSelectable = bSelectable; }

private:
    void Notify();
    float Radius() const;

    CSelectionBox* m_pSelectionBox = nullptr;
    CMenuModel* m_pGlobe = nullptr;
    CSpline m_TurnTrack;
    CMenuModel* m_pRing = nullptr;
    int32_t m_nCountry = -1;
    bool m_bRingAttached = false;
    bool m_bSelectable = true;
};

// The country after nCountry in the alphabetical order of the English names whose name
// begins with the letter (upper case, compared as it stands), going round the list; the
// same country when none does.
int NextCountryByInitial(int nCountry, int nLetter);
