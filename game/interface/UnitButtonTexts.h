// What a production panel's unit button says and shows: the tooltip describing its kind
// (name, top speed, weapons, armour, costs), the shorter price text of buildings and infantry
// once their price grows, and the button's 96 x 48 image (normal and pressed halves).
#pragma once

#include <cstddef>
#include <cstdint>

struct UnitSpec;
class UnitButton;

constexpr size_t kUnitButtonTipSize = 1024;

// The full tooltip of a kind into the buffer (always terminated; long names are cut).
void FormatUnitButtonTip(const UnitSpec* pSpec, char* pszOut, size_t cbOut);
// The short price text: name, armour and the price.
void FormatUnitButtonPriceTip(const UnitSpec* pSpec, int32_t nPrice, char* pszOut, size_t cbOut);
// Sets the short price text on the kind's button in any panel.
void SetUnitButtonPriceText(int32_t nSpec, int32_t nPrice);
// The infantry kind's button shows the price for n owned; the building kind's button the
// price for n counted.
void UpdateManButtonPrice(int32_t nSpec, int n);
void UpdateBuildingButtonPrice(int32_t nSpec, int n);

// The button's image: a copy of the kind's button image, or without one (no level loaded) a
// plate in its category's colour with its initials.
void SetUnitButtonImage(UnitButton* pButton, const UnitSpec* pSpec);
