// The land mine: dropped by a mine layer, it falls to the ground at 6 units per second,
// arms, stays hidden from every player who has not detected it and explodes under the
// first moving enemy unit whose owner has not detected it.
#pragma once

#include "objects/Moveable.h"

#include <cstdint>
#include <vector>

enum : int32_t {
    MINE_FALLING = 0,
    MINE_ARMED = 1,
};

class CLandMine : public CMoveable, public INavigatorOrders {
public:
    static constexpr uint32_t TYPE = 0x2000201;
    static constexpr float FALL_SPEED = 6.0f;
    static constexpr float TRIGGER_REACH = 3.0f;
    static constexpr int BLAST_DAMAGE = 5000;
    static constexpr int BLAST_RADIUS = 6;
    // After the game object's record: the state and one detection flag per player.
    static constexpr int RECORD_BYTES = 4 + 4 * kMaxPlayers;

    CLandMine(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CLandMine() override;

    void ShowDestructionEffects() override;
    void EnableRenderCallback() override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    int GetCursorId() override;
    void SetSeenBy(int nPlayer) override;
    void ComputeChecksum() override;
    // The game object's record (not the moving unit's: the fall track is not kept), then
    // the state and the eight detection flags.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // The navigator's order hooks: a mine takes no move orders.
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLess, float fClose, int why) override;

    // The player owns the mine or has detected it.
    bool IsVisibleTo(int nPlayer) const;
    // Starts the fall from the release point to the ground below it.
    void Drop(const Vec3& vRelease);
    // The grid cells around the mine hold a moving enemy unit, not allied and not
    // detecting, whose octagonal ground distance less its radius is not above 3.0.
    bool IsTriggered() const;
    // Blast, sound and effects, then the mine removes itself.
    void Explode();
    // A player's detection flag; out-of-range players are ignored.
    void SetDetected(int nPlayer, bool bDetected);

    int32_t m_nMineState = MINE_FALLING;    // State
    int32_t m_abDetected[kMaxPlayers] = {};

private:
    void Arm();
};

// The object as a land mine, else null.
CLandMine* AsLandMine(CGameObject* pObject);
// A mine is visible to its owner and to the players that detected it (an object that is no
// land mine only to its owner).
bool IsMineVisibleTo(CGameObject* pMine, int nPlayer);
// The detection flags of a land mine (null for any other object): the sweepers' lists use
// them as the detectors' lists use the ping flags of hidden objects.
int32_t* LandMineDetectedFlags(CGameObject* pObject);

// What the mine needs of presentation services that come later: sound and effects are
// played through the object's own calls; nothing here changes the world.

// The object factory's constructor of the land mine.
CGameObject* ConstructLandMine(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
