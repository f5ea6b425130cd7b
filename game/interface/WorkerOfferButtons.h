// The men panel's worker offer buttons: one per offer of the offer list, its icon marked with
// the candidate's four qualities as bars; a click hires the candidate through command 71.
#pragma once

#include <cstdint>

struct OfferRecord;

constexpr int32_t kHireWorkerSize = 68;

// The men panel's offer buttons follow the offer list: buttons of offers that are gone leave,
// the newest offer gains one when it has none.
void SyncWorkerOfferButtons();
// Adds the newest offer's button to the men panel.
void AddNewestWorkerOfferButton();
// Hires the offer of that id for the local player (command 71), or posts why not.
void HireWorkerOffer(uint32_t dwOfferId, int nButtonId);
// The bar height of a quality: trunc(quality / 100 x 40).
int OfferBarHeight(float fQuality);
