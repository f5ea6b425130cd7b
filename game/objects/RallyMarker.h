// The rally marker: the waypoint model with a spinning light cone on top, in a light tint
// of the local player's colour, at the point to which a building of the local player sends
// the units it produces. A click on it selects the building. It is a game object of the
// local player but is registered nowhere: it lives only as a scene node.
#pragma once

#include "objects/GameObject.h"

#include <cstdint>

class CRallyMarker : public CGameObject {
public:
    CRallyMarker();
    ~CRallyMarker() override;

    int Render() override;
    bool OnClick() override;

    uint32_t m_dwLastSpin = 0;
    uint16_t m_oiMarkedObject = 0xFFFF;
};

// The light's colour from a packed player colour (red in the low byte): each channel
// halfway to white, packed as 0x00RRGGBB.
uint32_t RallyLightColour(uint32_t dwPlayerColour);
// The light's turn in radians over a span of game time: one turn in seven seconds.
float RallySpinAngle(uint32_t dwElapsedMs);
