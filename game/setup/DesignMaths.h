// The figures of a unit design: hit points and top speed.
#pragma once

struct EngineRecord;
struct ChassisRecord;

// 100 x base x (1 + chassis percentage / 100) x (1 + nPercent / 100), at least 1; the
// chassis percentage of a kind outside 0..41 is 0.
int CalcDesignHitPoints(int nPercent, int nBaseCost, int nKind);
// The same figure under the name the unit records use.
int CalcDesignCost(int nPercent, int nBaseCost, int nKind);
// Top speed: the engine's power over the weight, times 10 and the chassis's top speed, at
// most the top speed, times the "Speed" setting (when at least 1), within 3..80; 0 without
// an engine.
int CalcDesignSpeed(const EngineRecord* pEngine, int nWeight, const ChassisRecord* pChassis);
