// libFuzzer entry: the saved records of the aircraft and the airfield, as saved games and
// resynchronisation data from other machines carry them. Byte 0 of an input chooses the
// class by the type code that births it (the standard aircraft, the heavy kind, the
// vertical-take-off aircraft, the airfield); bit 7 of byte 1 gives the saved game's length
// value (1 or 0); the rest is the record.
// With bit 6 of byte 1 set the rest is no record but a damage done to a sound one (the
// record a fresh object writes): its bytes are XORed over the record from its start, and
// bits 0-5 cut that many bytes off its end.
//
// Nothing may crash or be reported by the sanitizers. A refused record leaves the object
// (and the reader) as it was; an accepted one, written again and read into a fresh object
// of the class, must write the same bytes.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "ObjectRecordFuzz.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void NoTrace(const char*) {}

constexpr int32_t kTypes[] = {0x18A01, 0x118A03, 0x18A05, 0x60103};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

constexpr uint16_t kObject = 1;

using recordfuzz::Fail;
using recordfuzz::SaveOf;

CGameObject* Born(int nSpec)
{
    const ObjectBirthMessage msg = MakeBirthMessage(kObject, 0, nSpec, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
    if (g_aUnitSpecs[0][nSpec].nTypeCode & TYPE_STRUCTURE) return BirthStructure(&msg, 0);
    return BirthObject(&msg);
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
        spec.air.wSpeed = 40;
        spec.ground.wSpeed = 10;
        spec.nFuelCapacity = 1000;
    }
    return true;
}

// The record a fresh object of the class writes, for the damage mode.
std::vector<uint8_t> SoundRecord(int nSpec)
{
    CGameObject* p = Born(nSpec);
    if (!p) Fail();
    std::vector<uint8_t> out = SaveOf(p);
    recordfuzz::Drop(kObject);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = SetUpWorld();
    (void)s_bWorld;
    if (size < 2) return 0;
    const int nSpec = data[0] % kTypeCount;
    const int nLength = (data[1] & 0x80) ? 1 : 0;
    std::vector<uint8_t> damaged;
    const uint8_t* pRecord = data + 2;
    size_t nRecord = size - 2;
    if (data[1] & 0x40) {
        damaged = recordfuzz::Damaged(SoundRecord(nSpec), uint8_t(data[1] & 0x3F), data + 2, size - 2);
        pRecord = damaged.data();
        nRecord = damaged.size();
    }
    recordfuzz::FuzzObject(Born, kObject, nSpec, nLength, pRecord, nRecord);
    return 0;
}
