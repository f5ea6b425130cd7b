// What a carrier keeps of a unit aboard: the kind to birth again and the figures the new
// unit takes over (hit points, distance and fuel, group memberships of the local command
// panel, the rounds of up to five weapons). The saved form is 84 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CGameObject;
class CMoveable;
class CRecordReader;

constexpr int kCarriedGroups = 10;
constexpr int kCarriedRounds = 5;
constexpr size_t kCarriedUnitRecordBytes = 84;

struct CarriedUnit {
    int32_t index = 0;                    // the kind's index in the owner's unit records
    uint32_t m_dwHitPoints = 0;
    float m_fDistTravelled = 0.0f;
    float m_fDistTravelledAtLastFuel = 0.0f;
    float m_fFuelGuzzled = 0.0f;
    int32_t m_lWeight = 0;                // the kind's weight
    int32_t ingroup[kCarriedGroups] = {}; // non-zero: the unit was in that unit group
    int32_t rounds[kCarriedRounds] = {};  // low 16 bits used
};

// Fills a zeroed record from a unit about to board: its kind, hit points, distance and
// fuel figures and, for an armed unit, the rounds of its own weapons and then of each
// armed child's, five at most. The groups are filled by the carrier.
void RecordCarriedUnit(CarriedUnit* pRecord, CMoveable* pUnit);

// Gives a unit born from the record back what it had: hit points, distance and fuel
// figures (fuel used at most the kind's fuel capacity - 3, and only for a kind with a
// design part record) and, for an armed unit, the recorded rounds in the same order.
void RestoreCarriedUnit(const CarriedUnit& record, CMoveable* pUnit);
// Sets the rounds of an armed unit's own weapons and then of each armed child's, in that
// order, from the list (the low 16 bits of each of nRounds entries, five at most); nothing
// for a unit that is not armed.
void SetRoundsInOrder(CMoveable* pUnit, const int32_t* pRounds, int nRounds);

// The saved form: hit points, the two distances, fuel used, weight, index, the ten group
// flags, the five round counts (4 bytes each, little-endian).
void PutCarriedUnit(std::vector<uint8_t>& out, const CarriedUnit& record);
// Reads one record; false, with nothing moved, when fewer than 84 bytes are left or a
// distance or the fuel used is not a finite number.
bool ReadCarriedUnit(CRecordReader& in, CarriedUnit* pRecord);
// The checksum of a record: index, hit points, the three floats, weight, the five round
// counts. The group flags belong to one machine and do not enter it.
uint32_t ChecksumCarriedUnit(uint32_t dwSum, const CarriedUnit& record);
