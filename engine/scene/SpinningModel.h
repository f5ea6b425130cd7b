// A scene node that turns its model about the vertical axis, one turn per 16000 ms by
// default, from the moment it is made: detector dishes and model previews. Presentation
// only: it reads the frame time it is animated with and changes nothing else.
#pragma once

#include "3DObject.h"

class CSpinningModel : public C3DObject {
public:
    static constexpr DWORD DEFAULT_TURN_MS = 16000;

    // The spin starts at dwNow (the frame time by default).
    explicit CSpinningModel(DWORD dwNow = g_dwFrameTime);
    ~CSpinningModel() override;

    // Turns the model to where its spin is at dwTime, then the node's own animation.
    int Animate(DWORD dwTime) override;

    // Sets the rotation and restarts a running spin from it.
    void SetRotation(float x, float y, float z);
    // Restarts the turn from the current rotation at dwNow.
    void StartSpin(DWORD dwNow = g_dwFrameTime);
    void SetTurnTime(DWORD dwTurnMs) { m_dwTurnMs = dwTurnMs ? dwTurnMs : DEFAULT_TURN_MS; }

    // The turn about y (radians, 0 to 2 pi) the spin has reached at dwTime.
    float SpinAngleAt(DWORD dwTime) const;

private:
    DWORD m_dwStart = 0;
    DWORD m_dwTurnMs = DEFAULT_TURN_MS;
    float m_fBaseY = 0.0f;
};
