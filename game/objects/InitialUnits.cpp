// The initial units of a level: the scripted list and the random affordable picks.
#include "objects/InitialUnits.h"

#include "3dmath.h"
#include "match/GameRand.h"
#include "match/Player.h"
#include "match/ProductionOrders.h"
#include "objects/KindLookup.h"
#include "objects/UnitRecord.h"

namespace {

// v = truncate(g / 32767 x range + base) for one draw g.
int Draw(float fRange, float fBase)
{
    // Exactly one GameRand draw is used per call. Because FloatToInt truncates, the top value
    // needs the draw 32767 itself: with range 4 and base 2, a draw of 32766 gives 5.9999 and so 5,
    // and 32767 gives 6. The switches below therefore see their highest value very rarely.
    const float g = float(GameRand());
    return FloatToInt(g / 32767.0f * fRange + fBase);
}

// The n-th unit record (counting from 1) of a type in a player's table, -1 when there is none.
int Nth(int nPlayer, int n, int32_t nType) { return FindPlayerNthSpecIndexByType(nPlayer, n, nType); }

const UnitSpec* SpecOf(int nPlayer, int nSpec) { return GetUnitSpec(nPlayer, nSpec); }

// Pays and returns the unit record when the player can afford it; else the same for the fallback;
// -1 when neither can be had.
int TakeAffordable(int nPlayer, int nSpec, int nFallback)
{
    // The wanted record is tried first, then the fallback. Only the one that is returned gets
    // paid, so a call takes at most one price from the stocks.
    for (int nTry : {nSpec, nFallback}) {
        const UnitSpec* pSpec = SpecOf(nPlayer, nTry);
        // A lookup without a record is passed over just like one that costs too much, so a type
        // missing from the player's table leads on to the fallback.
        if (pSpec && CanAffordSpec(pSpec, nPlayer)) {
            PaySpec(nPlayer, pSpec);
            return nTry;
        }
    }
    return -1;
}

bool IsPlayer(int nPlayer) { return nPlayer >= 0 && nPlayer < kMaxPlayers; }

} // namespace

int ChooseInitialUnitSpec(int n, int bWater)
{
    const int nWater = bWater ? 1 : 0;
    // The limit is 17 on land and 22 with water. Only an n above it uses a GameRand draw; a listed
    // n leaves the random sequence untouched.
    if (n > nWater * 5 + 17) {
        const float g = float(GameRand());
        // The new n runs from 1 to 17 on land (base 9 - 8 = 1) and from 6 to 22 with water (base
        // 14 - 8 = 6), so a redraw with water cannot give rows 1 to 5.
        n = FloatToInt(g / 32767.0f * 16.0f + float(nWater * 5 + 9) - 8.0f);
    }
    struct Row {
        int n;
        int nth;
        int32_t nType;
    };
    // nth tells records of the same type apart: rows 19, 20 and 21 take the first, second and
    // third 0x80A01 record.
    static const Row s_aRows[] = {
        {1, 1, 0xCA01},    {2, 1, 0xCA03},    {3, 1, 0xCA02},    {4, 1, 0xCA04},    {5, 1, 0x100A04},
        {6, 1, 0x118A03},  {7, 1, 0x1A01},    {9, 1, 0x18A03},   {10, 2, 0xAA01},   {11, 1, 0xAA02},
        {12, 1, 0xAA03},   {13, 1, 0x18A05},  {14, 1, 0xA02},    {15, 1, 0x18A04},  {16, 1, 0x203},
        {17, 1, 0x205},    {18, 1, 0x180A01}, {19, 1, 0x80A01},  {20, 2, 0x80A01},  {21, 3, 0x80A01},
        {22, 1, 0x80A02},
    };
    for (const Row& r : s_aRows)
        if (r.n == n) return Nth(0, r.nth, r.nType);
    // There is no row for 8, so n = 8 ends here, as does any n below 1.
    return Nth(0, 1, 0xAA01);
}

bool CanAffordSpec(const UnitSpec* pSpec, int nPlayer)
{
    if (!pSpec || !IsPlayer(nPlayer)) return false;
    // The price sits in slot 4 and the other slots are zero. PaySpec builds the same array, and
    // the two must agree or a unit could pass the check at one cost and be charged another.
    const int32_t anCost[kStockCount] = {0, 0, 0, 0, GetSpecPrice(nPlayer, pSpec)};
    return g_aPlayers[nPlayer].CanAfford(anCost);
}

void PaySpec(int nPlayer, const UnitSpec* pSpec)
{
    // The balance is not looked at here; TakeAffordable calls CanAffordSpec before it pays.
    if (!pSpec || !IsPlayer(nPlayer)) return;
    const int32_t anCost[kStockCount] = {0, 0, 0, 0, GetSpecPrice(nPlayer, pSpec)};
    g_aPlayers[nPlayer].SubtractCost(anCost);
}

int PickFirstUnit(int nPlayer)
{
    const int nSpec = Nth(nPlayer, 1, 0x100A04);
    // This pick uses no random draw and does not ask CanAffordSpec, unlike the four picks below.
    if (const UnitSpec* pSpec = SpecOf(nPlayer, nSpec)) {
        PaySpec(nPlayer, pSpec);
        return nSpec;
    }
    return -1;
}

int PickArmouredUnit(int nPlayer, int bWater)
{
    // On land v is 2 to 5, and 6 only for the top draw; with water it is 3 to 8, and 9 only for
    // the top draw.
    const int v = bWater ? Draw(6.0f, 3.0f) : Draw(4.0f, 2.0f);
    int nSpec;
    switch (v) {
    // On land this is one value of four and passes the turn to PickOtherUnit. With water v starts
    // at 3, so the pick is never skipped by the draw.
    case 1: case 2: return -1;
    case 3: nSpec = Nth(nPlayer, 1, 0xAA02); break;
    case 4: nSpec = Nth(nPlayer, 1, 0xA02); break;
    case 6: nSpec = Nth(nPlayer, 1, 0x18A04); break;
    case 7: nSpec = Nth(nPlayer, 3, 0x80A01); break;
    case 8: nSpec = Nth(nPlayer, 1, 0x80A02); break;
    default: nSpec = Nth(nPlayer, 2, 0xAA01); break;  // 5 and any other
    }
    // The fallback is the third 0xAA01 record, not the second one that the default case asks for.
    return TakeAffordable(nPlayer, nSpec, Nth(nPlayer, 3, 0xAA01));
}

int PickOtherUnit(int nPlayer, int bWater)
{
    // v is 1 to 4 on land and 1 to 6 with water, plus 5 or 7 for the top draw. The value 1 skips
    // this pick, and 3 takes the default.
    const int v = bWater ? Draw(6.0f, 1.0f) : Draw(4.0f, 1.0f);
    int nSpec;
    switch (v) {
    case 1: return -1;
    case 2: nSpec = Nth(nPlayer, 1, 0x1A01); break;
    case 4: nSpec = Nth(nPlayer, 1, 0xAA03); break;
    case 5: nSpec = Nth(nPlayer, 1, 0x18A05); break;
    case 6: nSpec = Nth(nPlayer, 1, 0x80A01); break;
    case 7: nSpec = Nth(nPlayer, 2, 0x80A01); break;
    default: nSpec = Nth(nPlayer, 1, 0xAA01); break;
    }
    return TakeAffordable(nPlayer, nSpec, Nth(nPlayer, 1, 0xAA01));
}

int PickSpecialUnit(int nPlayer, int bWater)
{
    // With water v is 0 to 3, and both 0 and 1 take the default; on land it is 1 or 2. For the
    // default the fallback is the same record, so its price is simply tested twice.
    const int v = bWater ? Draw(4.0f, 0.0f) : Draw(2.0f, 1.0f);
    int nSpec;
    switch (v) {
    case 2: nSpec = Nth(nPlayer, 1, 0x118A03); break;
    case 3: nSpec = Nth(nPlayer, 1, 0x18A03); break;
    case 4: nSpec = Nth(nPlayer, 1, 0x180A01); break;
    default: nSpec = Nth(nPlayer, 1, 0x100A04); break;
    }
    return TakeAffordable(nPlayer, nSpec, Nth(nPlayer, 1, 0x100A04));
}

int PickInfantryUnit(int nPlayer, int /*bWater*/)
{
    // v is 1 to 4, so 0xCA05 in case 5 comes up only for the top draw.
    const int v = Draw(4.0f, 1.0f);
    int nSpec;
    switch (v) {
    case 2: nSpec = Nth(nPlayer, 1, 0xCA03); break;
    case 3: nSpec = Nth(nPlayer, 1, 0xCA02); break;
    case 4: nSpec = Nth(nPlayer, 1, 0xCA04); break;
    case 5: nSpec = Nth(nPlayer, 1, 0xCA05); break;
    default: nSpec = Nth(nPlayer, 1, 0xCA01); break;
    }
    return TakeAffordable(nPlayer, nSpec, Nth(nPlayer, 1, 0xCA01));
}

int PickRandomInitialUnit(int nPlayer, int bWater, int n)
{
    if (!IsPlayer(nPlayer)) return -1;
    if (n == 0) return PickFirstUnit(nPlayer);
    // A group gives -1 when its draw skips it or when neither its choice nor its fallback can be
    // had. Each group tried uses one more GameRand draw, so a call with n above 0 uses one to
    // four, and changing the order changes every later random result.
    int nSpec = PickArmouredUnit(nPlayer, bWater);
    if (nSpec < 0) nSpec = PickOtherUnit(nPlayer, bWater);
    if (nSpec < 0) nSpec = PickSpecialUnit(nPlayer, bWater);
    if (nSpec < 0) nSpec = PickInfantryUnit(nPlayer, bWater);
    return nSpec;
}
