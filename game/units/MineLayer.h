// The mine layer: a ground vehicle that carries up to 30 mines, lays them one at a time at
// points its player picks, drives to a stock yard to restock when it runs empty and comes
// back to where it was.
#pragma once

#include "objects/Vehicle.h"

#include <cstdint>
#include <vector>

enum : int32_t {
    LAYER_IDLE = 0,
    LAYER_PLACE_CHOSEN = 1,
    LAYER_DRIVING = 2,
    LAYER_FIND_YARD = 3,
    LAYER_WAIT_ENTRY = 4,
    LAYER_RESTOCKING = 5,
    LAYER_LEAVING = 6,
};

class CMineLayer : public CVehicle, public INavigatorOrders {
public:
    static constexpr uint32_t TYPE = 0x205;
    static constexpr uint16_t MAX_MINES = 30;
    static constexpr int32_t AMMO_PER_MINE = 200;
    static constexpr float PLACE_RADIUS = 10.0f;
    // A mine is laid where the layer stops with dx * dx + dz * dz below this.
    static constexpr float PLACE_REACH_SQ = 10.0f;
    static constexpr float SIGHT_REACH = 500.0f;

    CMineLayer(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CMineLayer() override;

    int GetSoundId(int nEvent) override;
    void ShowInfo() override;
    int UpdateSlice(int bStep) override;
    // The plain look of a game object, reaching the horizontal radius + 500.
    float GetSightReach() const override;
    void Dump(int nLevel) override;
    bool OnClick() override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // The navigator's order hooks: cancel becomes CancelLaying, the move NavMoveTo (why is
    // the move's mode: 1 a player's move order, 2 the layer's own drive).
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLess, float fClose, int why) override;
    int NavMoveTo(const Vec3* pPos, float fLess, float fClose, int why);
    void CancelLaying();

    int GetMinesLeft() const { return int(m_usMaxMines) - int(m_usMinesPlaced); }
    // Refills up to n mines (not more than were placed); the ammunition they cost.
    int32_t RestockMines(int nMines);
    // Queues at a stock yard or an ammunition plant to restock there; nothing for another
    // building.
    void GoRestockAt(uint16_t oiBuilding);
    // Appends a point unless the list already holds as many points as mines left.
    void AddMinePoint(const Vec3& vPoint);
    // Lays a mine at the release point and goes idle.
    void PlaceMine();
    // The point where a mine leaves the layer: "muzzle1" of the part model under the part
    // node, else the layer's own position.
    Vec3 ReleasePoint();

    const std::vector<Vec3>& MinePoints() const { return m_aMinePoints; }

    uint16_t m_usMaxMines = MAX_MINES;
    uint16_t m_usMinesPlaced = 0;
    int32_t m_lmpState = LAYER_IDLE;
    Vec3 m_vPlacePostion;
    Vec3 m_vReturnPos;
    C3DObject* m_pPartNode = nullptr;   // child node, owned by the scene tree
    int32_t m_bReadyToPlace = 0;
    int32_t m_bPlacingFromList = 0;
    int32_t m_nMinePointList = 0;
    std::vector<Vec3> m_aMinePoints;
    uint16_t m_oiBuildingToEnter = kNoObject;

private:
    void StepRestock();
    int BuyMines(CGameObject* pBuilding);
    int BuyFuel(CGameObject* pBuilding);
};

// The object as a mine layer, else null.
CMineLayer* AsMineLayer(CGameObject* pObject);

// The object factory's constructor of the mine layer.
CGameObject* ConstructMineLayer(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
