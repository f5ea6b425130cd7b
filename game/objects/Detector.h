// Detectors: units that ping objects of the hidden kind so that their owner sees them,
// and reveal every enemy within their bounding radius + 450. The detector vehicle is the
// unarmed one; the armed detector is an armed ship that is itself hidden.
#pragma once

#include "objects/ArmedVehicle.h"
#include "objects/Vehicle.h"

#include <cstdint>
#include <vector>

constexpr uint32_t TYPE_HIDDEN = 0x80A02;
constexpr float kDetectorReach = 450.0f;

int32_t* HiddenPingFlags(CGameObject* pObject);

// The ping lists and the reveal pass both detector classes share. The per-player flags
// the lists set and clear are found by pfnFlags (null for an object of another kind):
// the hidden objects' ping flags by default, the land mines' detection flags for sweepers.
class CPingLists {
public:
    typedef int32_t* (*FlagsFn)(CGameObject* pObject);
    explicit CPingLists(FlagsFn pfnFlags = &HiddenPingFlags) : m_pfnFlags(pfnFlags) {}

    // Before a pass: the new list is emptied.
    void BeginPass() { m_NewPingList.clear(); }
    // One square scan for the detector; the armed detector also offers every tested
    // object to pfnOffer.
    void ScanSquare(CGameObject* pDetector, int x, int z, void (*pfnOffer)(CGameObject*, CGameObject*));
    // After a pass: objects of the old list no longer pinged lose the owner's flag; the
    // new list becomes the list.
    void EndPass(int nOwner);
    // On removal: every listed hidden object loses the owner's flag.
    void Release(int nOwner);
    void Save(std::vector<uint8_t>& out) const;
    bool Read(CRecordReader& in, bool bApply);
    uint32_t Checksum(uint32_t dwSum) const;
    void Dump(int nLevel) const;

    std::vector<uint16_t> m_PingList;
    std::vector<uint16_t> m_NewPingList;

private:
    // The listed object loses the owner's flag, when it still exists and has flags.
    void ClearFlag(uint16_t oi, int nOwner) const;

    FlagsFn m_pfnFlags;
};

// Tells every other object that a detector leaves the game (the detectors' removal runs
// no removal notice of its own).
void ForgetRemovedDetector(CGameObject* pDetector);
// The pinged flags of an object of the hidden kind, per player.
int32_t* HiddenPingFlags(CGameObject* pObject);
// The player sees a hidden object: it owns it or one of its detectors pinged it.
bool IsPingedBy(CGameObject* pObject, int nPlayer);

class CDetectorVehicle : public CVehicle {
public:
    CDetectorVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CDetectorVehicle() override;

    void Remove() override;
    int UpdateSlice(int bStep) override;
    int RevealAround(uint16_t wSquare) override;
    int RevealSquare(uint16_t x, uint16_t z) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    CPingLists m_Pings;
};

// The hidden armed ship that pings other hidden objects; it attacks only ships and
// Type 0x60104 buildings and stays out of the object grid.
class CArmedDetector : public CArmedShip {
public:
    CArmedDetector(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CArmedDetector() override;

    void Remove() override;
    void EnableRenderCallback() override;
    void UpdateSquare() override;
    // The armed unit's update; each time its sighting pass runs, the reveal pass runs.
    int UpdateSlice(int bStep) override;
    int RevealAround(uint16_t wSquare) override;
    int RevealSquare(uint16_t x, uint16_t z) override;
    int GetCursorId() override;
    void Dump(int nLevel) override;
    void SetSeenBy(int nPlayer) override;
    void ComputeChecksum() override;
    void AttackObject(uint16_t oi, int why) override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    int32_t m_nSubSpecIndex = 0;
    int32_t m_abPinged[kMaxPlayers] = {};
    CPingLists m_Pings;
};
