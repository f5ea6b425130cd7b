// What the weak stand-ins of the attack behaviour recorded (see ArmedStandIns.cpp).
#pragma once

#include <cstdint>

struct ArmedStandInLog {
    int nNoEnemies = 0;
    int nAttacks = 0;
    uint16_t nAttackOi = 0xFFFF;
    int nAttackWhy = 0;
    int nNavStops = 0;
    int nFirepower = 0;
};
extern ArmedStandInLog g_ArmedStandInLog;
