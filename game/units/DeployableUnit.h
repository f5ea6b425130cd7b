// The deployable unit: an armed emplacement that a construction truck sets up on the ground.
// Set up, it fights like any armed unit but holds its position; game command 17 packs it up
// again, step by step in the slices, into a construction truck that keeps the rounds of its
// guns and its share of hit points and can set it up again elsewhere.
#pragma once

#include "objects/Armed.h"

#include <cstdint>
#include <vector>

class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

// The steps of packing up, one each full slice.
enum : int32_t {
    DEPLOY_SET_UP = 0,          // works as an armed unit
    DEPLOY_COLLECT_ROUNDS = 1,  // the guns' rounds are collected and the guns hidden
    DEPLOY_FOLD_START = 2,      // the truck's model, folding backwards
    DEPLOY_FOLDING = 3,         // until the fold has stopped
    DEPLOY_FOLDED = 4,
    DEPLOY_MAKE_TRUCK = 5,      // the truck takes the unit's place
};

class CDeployableUnit : public CArmed {
public:
    // The object's Type word: the unit record's type code 0x8801 without bit 0x8000.
    static constexpr uint32_t kType = 0x801;
    // The record after the armed unit's: the packing mode and the collected rounds.
    static constexpr int kRecordBytes = 8;

    CDeployableUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CDeployableUnit() override;

    void Destroy() override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Starts packing up unless it already does; the render callback is cleared in any case.
    void StartPackUp();
    // The current rounds of the first weapon of the first armed child (a truck that set the
    // unit up gives it the rounds it kept); nothing without an armed child.
    void SetAmmo(int32_t nRounds);

    int32_t m_nPackUpMode = DEPLOY_SET_UP;
    int32_t m_nAmmo = 0;

private:
    // The step of the current packing mode; 0 once the unit has removed itself.
    int PackUpStep();
    void MakeTruck();
};

// The object as a deployable unit, else null.
CDeployableUnit* AsDeployableUnit(CGameObject* pObject);

// The object factory's constructor of the deployable unit.
CGameObject* ConstructDeployableUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
