// The base plan of every player: the site chain, its cell reservations, the site searches
// and the saved record.
#include "ai/BasePlan.h"

void CBasePlanEntry::SetNearRing(int x0, int x1, int y0, int y1)
{
    aSearch[0] = x0;
    aSearch[1] = x1;
    aSearch[2] = y0;
    aSearch[3] = y1;
}

void CBasePlanEntry::SetShoreRing(int x0, int x1, int y0, int y1)
{
    aShore[0] = x0;
    aShore[1] = x1;
    aShore[2] = y0;
    aShore[3] = y1;
}
