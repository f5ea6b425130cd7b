// A scene node that turns its model about the vertical axis, one turn per 16000 ms by
// default, from the moment it is made: detector dishes and model previews. Presentation
// only: it reads the frame time it is animated with and changes nothing else.
#pragma once

#include "3DObject.h"

class CSpinningModel : public C3DObject {
public:
    static constexpr DWORD DEFAULT_TURN_MS = 16000;
    // A cycle ends this long before its full time: the next one starts from wherever the model
    // then stands, so the turn never waits at the end of a cycle.
    static constexpr DWORD CYCLE_LEAD_MS = 100;

    // The spin starts at dwNow (the frame time by default).
    explicit CSpinningModel(DWORD dwNow = g_dwFrameTime);
    ~CSpinningModel() override;

    // Turns the model to where its cycle is at dwTime (unless stopped), starts the next cycle
    // once this one is within CYCLE_LEAD_MS of its end, then the node's own animation.
    int Animate(DWORD dwTime) override;

    // Sets the rotation; a turning model goes on turning from it, a stopped one stays still.
    void SetRotation(float x, float y, float z);
    // Starts a cycle from the current rotation at dwNow (and a stopped model turns again).
    void StartSpin(DWORD dwNow = g_dwFrameTime);
    // The model stops where it stands and does not turn again until StartSpin.
    void Stop();
    bool IsStopped() const { return m_bStopped != 0; }
    void SetTurnTime(DWORD dwTurnMs) { m_dwTurnMs = dwTurnMs ? dwTurnMs : DEFAULT_TURN_MS; }

    // The turn about y (radians, 0 to 2 pi) the current cycle adds by dwTime: the cycle's
    // share of a full turn, never more than the whole cycle.
    float SpinAngleAt(DWORD dwTime) const;

private:
    DWORD m_dwStart = 0;
    DWORD m_dwTurnMs = DEFAULT_TURN_MS;
    int32_t m_bStopped = 0;
    int32_t m_nTurns = 1;
    float m_fBaseY = 0.0f;
};
