/*
 * Builds the tooltip and picture of a production button from a UnitSpec. Both formatters write
 * through a TipWriter, which keeps them inside the caller's buffer. A changed price enters through
 * UpdateManButtonPrice or UpdateBuildingButtonPrice, which work it out from the spec's base price
 * and pass it to SetUnitButtonPriceText; that replaces the button's whole tooltip with the short
 * form. SetUnitButtonImage stands apart and paints a substitute plate with GDI when the kind's
 * picture cannot be had.
 */
#include "interface/UnitButtonTexts.h"

#include "interface/ProductionPanel.h"
#include "interface/UnitIconImages.h"
#include "economy/Resources.h"
#include "economy/WorkerOffers.h"
#include "match/ComponentData.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"
#include "shell/Console.h"
#include "shell/GameText.h"

#include "win/gdi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The kText values are game text numbers looked up through Text(); the two category values are
// compared with UnitSpec::nCategory.
constexpr int kTextSpeed = 60;
constexpr int kTextWeapon = 47;
constexpr int kTextArmour = 57;
constexpr int kTextCost1 = 62;
constexpr int kTextCost2 = 59;
constexpr int kTextCost3 = 42;
constexpr int kTextPrice = 179;
constexpr int kBuildingCategory = 6;
constexpr int kInfantryCategory = 5;
// Names from data and design files are cut to this length in the texts.
constexpr int kNameLimit = 63;

// Appends to a bounded buffer; what does not fit is cut, the buffer stays terminated.
class TipWriter {
public:
    TipWriter(char* psz, size_t cb) : m_psz(psz), m_cb(cb)
    {
        // A buffer of size zero is never touched, not even for the terminator.
        if (m_cb) m_psz[0] = '\0';
    }
    void Add(const char* pszFormat, ...)
    {
        // With room for the terminator alone there is nothing to add. The test also covers m_cb of
        // 0, where the size passed below would make no sense.
        if (m_nUsed + 1 >= m_cb) return;
        va_list args;
        va_start(args, pszFormat);
        const int n = std::vsnprintf(m_psz + m_nUsed, m_cb - m_nUsed, pszFormat, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what it wrote, so the sum is capped. With
        // m_cb 1024, 1000 used and 60 wanted, m_nUsed becomes 1023 and later calls return at once.
        if (n > 0) m_nUsed = std::min(m_cb - 1, m_nUsed + size_t(n));
    }

private:
    char* m_psz;
    size_t m_cb;
    size_t m_nUsed = 0;
};

const char* Text(int n)
{
    // A missing text becomes an empty string, because the result goes straight into a %s.
    const char* p = GetGameText(n);
    return p ? p : "";
}

int TopSpeed(const UnitSpec& spec)
{
    // The highest of the three media counts, so a kind that moves in one medium needs no case of
    // its own.
    return std::max({int(spec.ground.wSpeed), int(spec.air.wSpeed), int(spec.water.wSpeed)});
}

void AddThreeCosts(TipWriter& w, int32_t a, int32_t b, int32_t c)
{
    w.Add("\n%s: %d\n%s: %d\n%s: %d", Text(kTextCost1), a, Text(kTextCost2), b, Text(kTextCost3), c);
}

} // namespace

void FormatUnitButtonTip(const UnitSpec* pSpec, char* pszOut, size_t cbOut)
{
    TipWriter w(pszOut, cbOut);
    if (!pSpec) return;
    const UnitSpec& s = *pSpec;
    if (s.pszName) w.Add("%.*s", kNameLimit, s.pszName);
    if (s.nCategory != kBuildingCategory) {
        // The factor 18/5 is 3.6, metres per second to km/h. Multiplying first keeps the precision
        // in integers: 7 gives 126 / 5 = 25.
        w.Add("\n%s: %d km/h", Text(kTextSpeed), TopSpeed(s) * 18 / 5);
        // A negative count gives no weapon lines and a larger one stops at five.
        const int nWeapons = std::clamp<int>(s.nWeaponCount, 0, 5);
        for (int i = 0; i < nWeapons; ++i) {
            // An empty slot still gets its numbered line, with a blank name, so the numbers match
            // the slots.
            const char* pszWeapon = s.apWeapons[i] && s.apWeapons[i]->pszName ? s.apWeapons[i]->pszName : "";
            w.Add("\n%s %d: %.*s", Text(kTextWeapon), i + 1, kNameLimit, pszWeapon);
        }
    }
    w.Add("\n%s: %d mm", Text(kTextArmour), s.nBaseValue);
    const int32_t nFuel = GetSpecFuelCapacity(pSpec);
    const int32_t nAmmo = GetSpecAmmoCapacity(pSpec);
    // Design kind 5 is tested before the category, so infantry of that kind shows three costs
    // instead of one price. A building shows one sum: price 500, fuel 200 and ammunition 100 read
    // 800.
    if (s.nDesignKind == 5 && s.nCategory == kBuildingCategory) {
        w.Add("\n%s: %d", Text(kTextPrice), g_bFastBuild ? 1000 : nFuel + s.nPrice + nAmmo);
    } else if (s.nDesignKind == 5) {
        if (g_bFastBuild)
            AddThreeCosts(w, 100, 0, 0);
        else
            AddThreeCosts(w, s.nPrice, nAmmo, nFuel);
    } else if (s.nCategory == kInfantryCategory) {
        w.Add("\n%s: %d", Text(kTextPrice), s.nPrice);
    } else if (s.nCategory != kBuildingCategory) {
        if (g_bFastBuild)
            AddThreeCosts(w, 100, 0, 0);
        else
            AddThreeCosts(w, s.nPrice, nAmmo, nFuel);
    } else {
        // The price at a count of zero; UpdateBuildingButtonPrice replaces this text when the
        // count matters.
        w.Add("\n%s: %d", Text(kTextPrice), BuildingPrice(0, s.nPrice));
    }
}

void FormatUnitButtonPriceTip(const UnitSpec* pSpec, int32_t nPrice, char* pszOut, size_t cbOut)
{
    TipWriter w(pszOut, cbOut);
    if (!pSpec) return;
    if (pSpec->pszName) w.Add("%.*s", kNameLimit, pSpec->pszName);
    w.Add("\n%s: %d mm", Text(kTextArmour), pSpec->nBaseValue);
    w.Add("\n%s: %d", Text(kTextPrice), nPrice);
}

void SetUnitButtonPriceText(int32_t nSpec, int32_t nPrice)
{
    UnitButton* pButton = FindUnitButtonBySpec(nSpec);
    const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec);
    // A kind without a button, or without a spec for the local player, is passed over silently.
    if (!pButton || !pSpec) return;
    char sz[kUnitButtonTipSize];
    FormatUnitButtonPriceTip(pSpec, nPrice, sz, sizeof(sz));
    pButton->SetToolTipText(sz);
}

void UpdateManButtonPrice(int32_t nSpec, int n)
{
    // Starts from the spec's own price each time, so repeated updates do not compound.
    if (const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec)) SetUnitButtonPriceText(nSpec, ManPrice(n, pSpec->nPrice));
}

void UpdateBuildingButtonPrice(int32_t nSpec, int n)
{
    if (const UnitSpec* pSpec = GetUnitSpec(g_nLocalPlayer, nSpec))
        SetUnitButtonPriceText(nSpec, BuildingPrice(n, pSpec->nPrice));
}

void SetUnitButtonImage(UnitButton* pButton, const UnitSpec* pSpec)
{
    if (!pButton) return;
    if (CSurface* pKindImage = pSpec ? GetUnitButtonImage(pSpec->nIndex) : nullptr) {
        pButton->SetImageFromSurface(*pKindImage, kUnitButtonImageWidth, kUnitButtonImageHeight);
        // If the copy left no surface, control falls through to the painted plate.
        if (pButton->m_Image.m_lpSurface) return;
    }
    // No kind pictures (no level loaded): a plain plate with the kind's initials.
    CSurface& image = pButton->m_Image;
    image.Release();
    if (!image.Create(96, 48)) return;
    // COLORREF holds red in the low byte: 0x306040 is red 0x40, green 0x60, blue 0x30.
    COLORREF crFace = 0x606060;
    switch (pSpec ? pSpec->nCategory : 0) {
    case 3: crFace = 0x306040; break;
    case 4: crFace = 0x705030; break;
    case 5: crFace = 0x306070; break;
    case 6: crFace = 0x505050; break;
    case 7: crFace = 0x704020; break;
    default: break;
    }
    // Scales each channel by num / den and caps it at 255, so brightening cannot spill into the
    // next channel. For 0x60 (96), 3/2 gives 144 and 3/4 gives 72.
    auto scale = [](COLORREF c, int num, int den) {
        const int r = std::min(255, int(c & 0xFF) * num / den), g = std::min(255, int((c >> 8) & 0xFF) * num / den),
                  b = std::min(255, int((c >> 16) & 0xFF) * num / den);
        return COLORREF(r | (g << 8) | (b << 16));
    };
    for (int half = 0; half < 2; ++half) {
        const int x0 = half * 48;
        const COLORREF crBody = half ? scale(crFace, 3, 4) : crFace;
        // The lighter fill covers the whole half; the body drawn over it leaves a two-pixel
        // border.
        image.FillArea(x0, 0, x0 + 48, 48, scale(crBody, 3, 2));
        image.FillArea(x0 + 2, 2, x0 + 46, 46, crBody);
        const char* pszName = pSpec && pSpec->pszName ? pSpec->pszName : "";
        char szMark[3] = {0, 0, 0};
        int n = 0;
        // Takes the first character of up to two words, skipping repeated spaces: "Light Tank"
        // gives "LT".
        for (const char* p = pszName; *p && n < 2; ++p)
            if ((p == pszName || p[-1] == ' ') && *p != ' ') szMark[n++] = *p;
        if (n == 0) continue;
        HDC hdc = image.GetDC();
        if (!hdc) continue;
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, 0xE0E0E0);
        SIZE size = {0, 0};
        GetTextExtentPoint32A(hdc, szMark, n, &size);
        // Centres the text across the half and sets it four pixels below the middle. Adding half
        // shifts the pressed picture's letters one pixel right and down: a 20-pixel text starts at
        // x 14, then at 63.
        ExtTextOutA(hdc, x0 + (48 - size.cx) / 2 + half, 24 - size.cy / 2 + 4 + half, 0, nullptr, szMark, UINT(n), nullptr);
        image.ReleaseDC(hdc);
    }
}
