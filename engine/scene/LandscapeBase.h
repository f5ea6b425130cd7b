// What the engine's cameras need of the landscape they fly over: its extent on the
// ground plane, its ground height and the height it reports where no ground lies. The
// game's landscape implements it; tests give small stand-ins.
#pragma once

class CLandscapeBase {
public:
    virtual ~CLandscapeBase() = default;

    // The ground height at (x, z), or fDefault where no ground lies under the point.
    virtual float GetHeight(float x, float z, float fDefault) = 0;
    // The height reported where no ground lies.
    virtual float GetBaseHeight() = 0;
    // The landscape covers x in [*pX0, *pX1] and z in [*pZ0, *pZ1].
    virtual void GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1) = 0;
};
