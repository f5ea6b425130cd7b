// The system's mouse settings as SystemParametersInfo(SPI_GETMOUSE) reports them. The
// host has already accelerated the motion it gives, so by default no further
// acceleration applies; tests set other values.
#include "LayerInternal.h"
#include "win/platform.h"

#include <atomic>

namespace {
std::atomic<int> g_threshold1{6};
std::atomic<int> g_threshold2{10};
std::atomic<int> g_acceleration{0};
} // namespace

void PlatformSetMouseParameters(int nThreshold1, int nThreshold2, int nAcceleration)
{
    g_threshold1 = nThreshold1;
    g_threshold2 = nThreshold2;
    g_acceleration = nAcceleration;
}

namespace kv {

void GetMouseParameters(int* pValues)
{
    pValues[0] = g_threshold1.load();
    pValues[1] = g_threshold2.load();
    pValues[2] = g_acceleration.load();
}

} // namespace kv
