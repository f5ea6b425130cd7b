// Sessions of the network layer on 127.0.0.1 for tests: a UDP port the system reports free,
// and a fixture that shortens the layer's time-outs for its tests and restores them after.
#pragma once

#include "win/dplay.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

inline uint16_t FreeUdpPort()
{
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t n = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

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
