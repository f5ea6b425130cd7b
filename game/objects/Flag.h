// The flag of the capture-the-flag game: a game object without owner or unit record standing on
// the ground. Each slice it looks at the objects of its own map square: the owner of the
// last object of the square's chain within the capture radius holds it, and the time each
// player holds it is summed on the flag and on the player's record.
#pragma once

#include "objects/GameObject.h"

#include <cstdint>

class C3DModel;
class CPlayerColour;

class CFlag : public CGameObject {
public:
    explicit CFlag(const Vec3& vPos);
    ~CFlag() override;

    // Runs every slice whatever bStep says; returns 1.
    int UpdateSlice(int bStep) override;

    uint32_t m_adwTimeHeld[8] = {};
    int32_t m_bContested = 0;
    int32_t m_nHolder = -1;
    uint32_t m_dwLastUpdate = 0;
};

// The one model of all flags, null when it could not be loaded.
extern C3DModel* g_pFlagModel;

// The look of a flag nobody holds: the banner's own white. (Owners' colours are put
// into the shared model's material when one of their flags is drawn and stay there, so a
// neutral flag needs a colour of its own to look neutral.)
CPlayerColour* GetNeutralFlagColour();

// Loads "Flag.a3d" (freeing a previous model first).
void LoadFlagModel();
void FreeFlagModel();
