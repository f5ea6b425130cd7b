// Sessions of the network layer on 127.0.0.1 for tests: a UDP port the system reports free,
// and a fixture that shortens the layer's time-outs for its tests and restores them after.
#pragma once

#include "win/dplay.h"

#include "FreeUdpPort.h"

#include <gtest/gtest.h>

class ShortSessionTimeoutsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = DirectPlayGetTimeouts();
        DirectPlayTimeouts t;
        t.dwDropMs = 5000;
        t.dwJoinMs = 10000;
        t.dwEnumMs = 500;
        DirectPlaySetTimeouts(t);
    }
    void TearDown() override { DirectPlaySetTimeouts(m_saved); }
    DirectPlayTimeouts m_saved;
};
