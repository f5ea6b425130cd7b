// The figures of a unit design, in single precision with truncation toward zero.
#include "setup/DesignMaths.h"

#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"

int CalcDesignHitPoints(int nPercent, int nBaseCost, int nKind)
{
    const float k = float(nKind >= 0 && nKind < kChassisRecords ? GetChassisPercent(nKind) : 0);
    const float b = float(nBaseCost);
    const float e = b + b * (k / 100.0f);
    const float f = e + e * (float(nPercent) / 100.0f);
    const int r = FloatToInt(f * 100.0f);
    return r > 1 ? r : 1;
}

int CalcDesignCost(int nPercent, int nBaseCost, int nKind) { return CalcDesignHitPoints(nPercent, nBaseCost, nKind); }

int CalcDesignSpeed(const EngineRecord* pEngine, int nWeight, const ChassisRecord* pChassis)
{
    if (!pEngine) return 0;
    const float w = float(nWeight == 0 ? 1 : nWeight);
    const int v = pChassis ? pChassis->nTopSpeed : 0;
    int s = FloatToInt(float(pEngine->nPower) / w * 10.0f * float(v));
    if (s > v) s = v;
    const float fSetting = g_GameRules.GetSettings().m_fSpeed;
    const float g = fSetting >= 1.0f ? fSetting : 1.0f;
    s = FloatToInt(float(s) * g);
    return s < 3 ? 3 : (s > 80 ? 80 : s);
}
