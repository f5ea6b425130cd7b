/*
 * Keeps live offers packed in slots 0 to nCount - 1, oldest first, so a withdrawal shifts later
 * slots while each offer keeps its id. Additions and withdrawals that change the list refresh the
 * build panel. Random figures come from GameRand, so the number and order of draws shape later
 * results.
 */
#include "Offers.h"

#include "GameRand.h"
#include "interface/InterfaceSeams.h"
#include "3dmath.h"

#include <algorithm>
#include <cstring>

OfferList g_OfferList;

namespace {

// The integer part of GameRand / 32767 x 98 + 1: 1..99.
int DrawPercent() { return FloatToInt(float(GameRand()) / 32767.0f * 98.0f + 1.0f); }

} // namespace

void AddRandomOffer()
{
    if (g_OfferList.nCount >= kMaxOffers) return;
    OfferRecord& offer = g_OfferList.aOffers[g_OfferList.nCount++];
    offer = OfferRecord{};
    offer.dwId = g_OfferList.dwNextId;
    offer.wObject = 0xFFFF;
    // The four draws run in the order percent 2, value, percent 1, percent 3; swapping them turns
    // the same random sequence into a different offer.
    offer.nPercent2 = DrawPercent();
    offer.fValueB = float(GameRand()) / 32767.0f * 50.0f + 40.0f;
    offer.fValueA = offer.fValueB;
    offer.nPercent1 = DrawPercent();
    offer.nPercent3 = DrawPercent();
    RefreshBuildPanelIfOpen();
    ++g_OfferList.dwNextId;
}

void AddOffer(float fValueA, float, int nPercent1, int nPercent2, int nPercent3)
{
    if (g_OfferList.nCount >= kMaxOffers) return;
    OfferRecord& offer = g_OfferList.aOffers[g_OfferList.nCount++];
    offer = OfferRecord{};
    offer.dwId = g_OfferList.dwNextId;
    offer.fValueA = fValueA;
    offer.fValueB = 0.0f;
    offer.nPercent1 = nPercent1;
    offer.nPercent2 = nPercent2;
    offer.nPercent3 = nPercent3;
    offer.wObject = 0xFFFF;
    RefreshBuildPanelIfOpen();
    ++g_OfferList.dwNextId;
}

void WithdrawRandomOffer()
{
    const int nCount = g_OfferList.nCount;
    if (nCount < 9) return;
    const int r = DrawPercent();
    if (r < 86 && r >= 15) return;
    const int h = nCount / 2;
    // With 10 offers the top draw gives 10, one past the last slot, so the test below drops it.
    const int i = FloatToInt(float(GameRand()) / 32767.0f * float(2 * h));
    if (i < nCount) WithdrawOffer(i, g_OfferList.aOffers[i].dwId);
}

int NextOfferInterval(int nPlayers)
{
    // The interval is shared by half the players, as a float: one player alone waits twice as
    // long as two, three players two thirds as long. No players at all count as two, so the
    // interval is never divided by zero.
    const float fHalf = nPlayers >= 1 ? float(nPlayers) / 2.0f : 1.0f;
    return FloatToInt((float(GameRand()) / 32767.0f * 79998.0f + 1.0f) / fHalf);
}

int FindOffer(uint32_t dwId)
{
    for (int i = 0; i < g_OfferList.nCount; ++i)
        if (g_OfferList.aOffers[i].dwId == dwId) return i;
    return -1;
}

bool WithdrawOffer(int nSlot, uint32_t dwId)
{
    // The id must match too, since an earlier withdrawal may have moved another offer into this
    // slot.
    if (nSlot < 0 || nSlot >= g_OfferList.nCount || g_OfferList.aOffers[nSlot].dwId != dwId) return false;
    std::copy(g_OfferList.aOffers + nSlot + 1, g_OfferList.aOffers + g_OfferList.nCount, g_OfferList.aOffers + nSlot);
    --g_OfferList.nCount;
    g_OfferList.aOffers[g_OfferList.nCount] = OfferRecord{};
    RefreshBuildPanelIfOpen();
    return true;
}

void OfferUpkeep()
{
    // Withdrawing first can free a slot in a full list, which AddRandomOffer would otherwise leave
    // unchanged.
    WithdrawRandomOffer();
    AddRandomOffer();
}

void ResetOffers() { g_OfferList = OfferList{}; }
