// libFuzzer entry: the saved records of the ground unit kinds and the carriers, as saved
// games and resynchronisation data from other machines carry them. Byte 0 of an input
// chooses the reader: a class by the type code that births it (deployable unit, infantry,
// parachutist, land mine, mine sweeper, mine layer, ground transport, transport ship), or
// the record a carrier keeps of a unit aboard; bit 7 of byte 1 gives the saved game's
// length value (1 or 0) for the object records; the rest is the record.
// With bit 6 of byte 1 set the rest is no record but a damage done to a sound one (the
// record a fresh object writes): its bytes are XORed over the record from its start, and
// bits 0-5 cut that many bytes off its end.
//
// Nothing may crash or be reported by the sanitizers. A refused record leaves the object
// (and the reader) as it was; an accepted one, written again and read into a fresh object
// of the class (or read again as a carried unit), must write the same bytes.
#include "match/ComponentData.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "ObjectRecordFuzz.h"
#include "units/CarriedUnit.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void NoTrace(const char*) {}

// The classes, by the type code of their unit record. The deployable unit's record (0x8801)
// is raised at once, not carried by a truck; the carriers' kinds have a chassis that holds
// four units, so that their lists of units aboard are read.
constexpr int32_t kTypes[] = {0x8801, 0xCA01, 0x1CA01, 0x2000201, 0x206, 0x205, 0x1A01, 0x81A01};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));
enum : int { kReadCarried = kTypeCount, kReaders };

constexpr uint16_t kObject = 1;
constexpr int32_t kCarrierCapacity = 4;

using recordfuzz::Fail;
using recordfuzz::SaveOf;

CGameObject* Born(int nSpec)
{
    const ObjectBirthMessage msg = MakeBirthMessage(kObject, 0, nSpec, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
    if (g_aUnitSpecs[0][nSpec].nTypeCode == 0x8801) return BirthStructure(&msg, 0);
    return BirthObject(&msg);
}

void Drop() { recordfuzz::Drop(kObject); }

void FuzzObject(int nSpec, int nLength, const uint8_t* pData, size_t nSize)
{
    recordfuzz::FuzzObject(Born, kObject, nSpec, nLength, pData, nSize);
}

std::vector<uint8_t> CarriedBytes(const CarriedUnit& record)
{
    std::vector<uint8_t> out;
    PutCarriedUnit(out, record);
    return out;
}

void FuzzCarried(const uint8_t* pData, size_t nSize)
{
    CarriedUnit record;
    CRecordReader in(pData, nSize);
    if (!ReadCarriedUnit(in, &record)) {
        if (in.Offset() != 0) Fail();
        return;
    }
    const std::vector<uint8_t> written = CarriedBytes(record);
    if (written.size() != kCarriedUnitRecordBytes || in.Offset() != kCarriedUnitRecordBytes) Fail();
    CarriedUnit again;
    CRecordReader reread(written.data(), written.size());
    if (!ReadCarriedUnit(reread, &again) || CarriedBytes(again) != written) Fail();
}

bool SetUpWorld()
{
    ResetShellState();
    InstallProgramHooks();
    SetEngineTraceSink(NoTrace);
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
    g_anUnitSpecCount[0] = uint16_t(kTypeCount);
    for (int i = 0; i < kTypeCount; ++i) {
        UnitSpec& spec = g_aUnitSpecs[0][i];
        spec = UnitSpec{};
        spec.nIndex = i;
        spec.nTypeCode = kTypes[i];
        spec.nHitPoints = 100;
        spec.nCategory = 3;
        if (kTypes[i] == 0x1A01 || kTypes[i] == 0x81A01) {
            static ChassisRecord s_Chassis;
            static DesignRecord s_aDesigns[2];
            s_Chassis.nValue2 = kCarrierCapacity;
            DesignRecord& design = s_aDesigns[kTypes[i] == 0x1A01 ? 0 : 1];
            design.nTypeCode = kTypes[i];
            design.pChassis = &s_Chassis;
            spec.pDesign = &design;
        }
    }
    return true;
}

// The record a fresh object of the class (or an empty carried unit) writes, for the
// damage mode.
std::vector<uint8_t> SoundRecord(int nSpec)
{
    if (nSpec == kReadCarried) return CarriedBytes(CarriedUnit());
    CGameObject* p = Born(nSpec);
    if (!p) Fail();
    std::vector<uint8_t> out = SaveOf(p);
    Drop();
    return out;
}

using recordfuzz::Damaged;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = SetUpWorld();
    (void)s_bWorld;
    if (size < 2) return 0;
    const int nReader = data[0] % kReaders;
    const int nLength = (data[1] & 0x80) ? 1 : 0;
    std::vector<uint8_t> damaged;
    const uint8_t* pRecord = data + 2;
    size_t nRecord = size - 2;
    if (data[1] & 0x40) {
        damaged = Damaged(SoundRecord(nReader), uint8_t(data[1] & 0x3F), data + 2, size - 2);
        pRecord = damaged.data();
        nRecord = damaged.size();
    }
    if (nReader == kReadCarried) FuzzCarried(pRecord, nRecord);
    else FuzzObject(nReader, nLength, pRecord, nRecord);
    return 0;
}
