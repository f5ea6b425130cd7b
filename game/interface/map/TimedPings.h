// The keyframe tracks of the top-down map's pings: a ping style is a track of keys (time in
// seconds since the ping started -> colour, size and rotation) and a texture; the ping pass
// interpolates the key of a ping's age and draws one additive textured quad with it.
#pragma once

#include "3dmath.h"

#include <map>
#include <utility>

struct IDirect3DTexture2;

struct Ping_Key {
    unsigned char bValid = 0;
    Vec3 vColour;
    float fSize = 0.0f;
    float fRotation = 0.0f;

    Ping_Key() = default;
    Ping_Key(float size, float rotation, const Vec3& colour) : bValid(1), vColour(colour), fSize(size), fRotation(rotation)
    {
    }
    // Invalid, size and rotation 0; the colour stays.
    void Clear()
    {
        bValid = 0;
        fSize = 0.0f;
        fRotation = 0.0f;
    }
};

// lo + (hi - lo) x f for colour, size and rotation, f held to 0..1; the result is valid.
Ping_Key Ping_Key_Lerp(const Ping_Key& lo, const Ping_Key& hi, float f);

struct Ping_Style {
    using Keys = std::map<float, Ping_Key>;
    Keys m_Keys;
    IDirect3DTexture2* m_pTexture = nullptr;

    // t held to the time range of the keys: the last key's time above it, the first key's
    // time below it. Without keys the range runs from the largest float down to the
    // smallest, so every finite t gives the smallest float.
    float Clamp_Time(float t) const;
    // The last key at or before t and the key after it (end when it is the last); (end, end)
    // when no key lies at or before t.
    std::pair<Keys::const_iterator, Keys::const_iterator> Find_Keys(float t) const;
    // The key of time t: cleared when there is no pair of keys around it, else the keys'
    // interpolation.
    Ping_Key Key_At(float t) const;
    // The time of the last key; no keys: none (false).
    bool Last_Time(float* pOut) const;
};

// The 32-bit diffuse colour of a ping's key: with its own colour (bHasColour) the ping's
// base colour scaled by the key colour's length relative to white's, held to 0..1; else the
// key's colour as it stands. Each channel is taken at 0.65 and truncated; alpha is opaque.
uint32_t PingDiffuse(const Ping_Key& key, bool bHasColour, const Vec3& vBase);
