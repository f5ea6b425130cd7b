// Foot soldiers: armed units that fight, move and are saved like any other armed unit, and
// that play body animations (stand, walk, before, during and after firing, hit, after a hit,
// idle variants) from a short queue of animation states on their model's animation
// controller. The animation is presentation only: it is neither saved nor checksummed, and
// its idle variants draw from the presentation generator.
#pragma once

#include "objects/Armed.h"

#include <cstdint>

// The animation states of a soldier.
enum InfantryAnimState : int32_t {
    INFANTRY_STAND = 1,
    INFANTRY_WALK = 2,
    INFANTRY_BEFORE_FIRE = 3,
    INFANTRY_FIRE = 4,
    INFANTRY_AFTER_FIRE = 5,
    INFANTRY_HIT = 6,
    INFANTRY_AFTER_HIT = 7,
    INFANTRY_STATE_8 = 8,
    INFANTRY_IDLE_A1 = 9,
    INFANTRY_IDLE_A2 = 10,
    INFANTRY_IDLE_B1 = 11,
    INFANTRY_IDLE_B2 = 12,
};

constexpr int kInfantryQueueSize = 13;
// The destruction sound of every soldier.
constexpr int kInfantryDestroyedSound = 24;

// The animated base: preferred targets, sprite shape and destruction sound.
class CInfantryBase : public CArmed {
public:
    CInfantryBase(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CInfantryBase() override;

    // Shape 3, six corners in the effect atlas.
    void GetSpriteShape(SpriteShapeRecord* pOut) override;
    // Event 7 (destroyed) gives 24; every other event none (-1).
    int GetSoundId(int nEvent) override;
};

class CInfantryAnimated : public CInfantryBase {
public:
    CInfantryAnimated(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CInfantryAnimated() override;

    // The armed unit's update, then the model animation moves on to the game time.
    int UpdateSlice(int bStep) override;
    // The moving unit's animations, then the queue is played (see the class comment).
    int UpdateAnimations() override;
    // A soldier's shots do not count for his merit: the shot only queues the firing frames.
    void OnShotFired(CWeapon* pWeapon) override;
    // The armed unit's spare slot after OnShotFired: being shot at queues the hit frames
    // unless the soldier moves, already has the after-hit frames queued or attacks.
    void Reserved() override;
    // Hit points go down as for any object, then the hit (and walk when moving) is queued.
    int TakeDamage(int nAmount) override;

    // The frame range of a state; this class has no frame table and leaves both unchanged.
    virtual void GetAnimFrames(int nState, int32_t* pFirst, int32_t* pLast);

    // The last queued state, or the state now playing when the queue is empty.
    int GetLatestAnimState() const;
    // Queues a state: a queued stand at the end, then the same state at the end, give way
    // to it. A push into a full queue is refused (false, queue unchanged).
    bool QueueAnimState(int nState);
    bool IsAnimStateQueued(int nState) const;
    void QueueStand();
    void QueueWalk();
    void QueueHit();
    void QueueFire();
    void CheckIdleVariant();
    // Plays a frame range on the model controller at the game time (nothing without one, or
    // when it already plays that range).
    void PlayFrames(int32_t nFirst, int32_t nLast, int bLoop);
    // The next idle time after entering the stand state: the game time + 10000..12000 ms.
    static uint32_t NextIdleTime();

    // Members, in order (none saved, none checksummed).
    int32_t m_nAnimState = INFANTRY_STAND;
    uint32_t m_dwAnimStates = 0x6;
    int32_t m_nQueuedStates = 0;
    int32_t m_anStateQueue[kInfantryQueueSize] = {};
    uint32_t m_dwNextIdleTime = 0;
};

// Types 0xCA01 to 0xCA06: the twelve frame ranges, all states enabled.
class CInfantry : public CInfantryAnimated {
public:
    CInfantry(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CInfantry() override;

    void GetAnimFrames(int nState, int32_t* pFirst, int32_t* pLast) override;
};

// The object factory's constructor of the soldier.
CGameObject* ConstructInfantry(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
