// A scene node drawn see-through: additive blending by default, or as a wire frame. The
// building tools' ghost and the outlines of buildings placed or being turned are made of it.
// Presentation only.
#pragma once

#include "3DObject.h"

#include <cstdint>

class CBlendedObject : public C3DObject {
public:
    enum : int32_t { BLEND_WIREFRAME = 0, BLEND_ADDITIVE = 2 };

    CBlendedObject() = default;
    ~CBlendedObject() override = default;

    // Hidden: nothing. Otherwise the blend states of the mode around the node's own drawing
    // (any mode but 0 and 2 draws it as a plain node).
    int Render() override;

    int32_t m_nBlendMode = BLEND_ADDITIVE;
};
