// The offer list of Full Strategy matches: up to twenty workers that can be hired, each with
// a running id and its figures. New offers come and old ones go on a random schedule.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int kMaxOffers = 20;
constexpr size_t kOfferRecordSize = 26;

#pragma pack(push, 1)
struct OfferRecord {
    uint32_t dwId = 0;
    float fValueA = 0.0f;
    float fValueB = 0.0f;
    int32_t nPercent1 = 0;
    int32_t nPercent2 = 0;
    uint16_t wObject = 0xFFFF;
    int32_t nPercent3 = 0;
};
#pragma pack(pop)
static_assert(sizeof(OfferRecord) == kOfferRecordSize);

struct OfferList {
    OfferRecord aOffers[kMaxOffers];
    int nCount = 0;
    uint32_t dwNextId = 0;
};

extern OfferList g_OfferList;

// Appends an offer drawn with GameRand (nothing when the list is full).
void AddRandomOffer();
// Appends an offer with the given figures (nothing when the list is full); fValueB is not kept.
void AddOffer(float fValueA, float fValueB, int nPercent1, int nPercent2, int nPercent3);
// With nine offers or more, sometimes withdraws one drawn at random.
void WithdrawRandomOffer();
// The game ms to the next offer for that many players; one player alone counts as two.
int NextOfferInterval(int nPlayers);
// The slot of the offer with that id; -1 when none.
int FindOffer(uint32_t dwId);
// Removes the offer in that slot when it holds that id; false otherwise.
bool WithdrawOffer(int nSlot, uint32_t dwId);
// The offers' upkeep of a slice that reached the next offer time: a withdrawal, a new offer.
void OfferUpkeep();
void ResetOffers();
