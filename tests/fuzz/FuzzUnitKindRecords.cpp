// libFuzzer entry: the saved records of the ground unit kinds and the carriers, as saved
// games and resynchronisation data from other machines carry them. Byte 0 of an input
// chooses the class by the type code that births it (deployable unit, infantry,
// parachutist, land mine, mine sweeper, mine layer, ground transport, transport ship);
// bit 7 of byte 1 gives the saved game's length value (1 or 0); the rest is the record.
// With bit 6 of byte 1 set the rest is no record but a damage done to a sound one (the
// record a fresh object writes): its bytes are XORed over the record from its start, and
// bits 0-5 cut that many bytes off its end.
//
// Nothing may crash or be reported by the sanitizers. A refused record leaves the object
// (and the reader) as it was; an accepted one, written again and read into a fresh object
// of the class, must write the same bytes.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void NoTrace(const char*) {}

// The classes, by the type code of their unit record. The deployable unit's record (0x8801)
// is raised at once, not carried by a truck.
constexpr int32_t kTypes[] = {0x8801, 0xCA01, 0x1CA01, 0x2000201, 0x206, 0x205, 0x1A01, 0x81A01};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

constexpr uint16_t kObject = 1;

void Fail()
{
    std::abort();
}

std::vector<uint8_t> SaveOf(const CGameObject* p)
{
    std::vector<uint8_t> out;
    p->Save(out);
    return out;
}

CGameObject* Born(int nSpec)
{
    const ObjectBirthMessage msg = MakeBirthMessage(kObject, 0, nSpec, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
    if (g_aUnitSpecs[0][nSpec].nTypeCode == 0x8801) return BirthStructure(&msg, 0);
    return BirthObject(&msg);
}

void Drop()
{
    RemoveObjectById(kObject);
    if (g_apObjects[kObject]) Fail();
}

void FuzzObject(int nSpec, int nLength, const uint8_t* pData, size_t nSize)
{
    CGameObject* p = Born(nSpec);
    if (!p) Fail();
    const std::vector<uint8_t> before = SaveOf(p);
    CRecordReader in(pData, nSize);
    if (!p->LoadRecord(in, nLength)) {
        if (in.Offset() != 0 || SaveOf(p) != before) Fail();
        Drop();
        return;
    }
    if (nLength <= 0) {
        Drop();
        return;
    }
    // The record as the object holds it now, into a fresh object of the same id.
    const std::vector<uint8_t> written = SaveOf(p);
    Drop();
    CGameObject* pFresh = Born(nSpec);
    if (!pFresh) Fail();
    CRecordReader again(written.data(), written.size());
    if (!pFresh->LoadRecord(again, nLength) || again.Left() != 0 || SaveOf(pFresh) != written) Fail();
    Drop();
}

bool SetUpWorld()
{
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
    }
    return true;
}

// The record a fresh object of the class writes, for the damage mode.
std::vector<uint8_t> SoundRecord(int nSpec)
{
    CGameObject* p = Born(nSpec);
    if (!p) Fail();
    std::vector<uint8_t> out = SaveOf(p);
    Drop();
    return out;
}

std::vector<uint8_t> Damaged(std::vector<uint8_t> record, uint8_t nCut, const uint8_t* pDamage, size_t nDamage)
{
    for (size_t i = 0; i < nDamage && !record.empty(); ++i) record[i % record.size()] ^= pDamage[i];
    record.resize(record.size() > nCut ? record.size() - nCut : 0);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = SetUpWorld();
    (void)s_bWorld;
    if (size < 2) return 0;
    const int nReader = data[0] % kTypeCount;
    const int nLength = (data[1] & 0x80) ? 1 : 0;
    std::vector<uint8_t> damaged;
    const uint8_t* pRecord = data + 2;
    size_t nRecord = size - 2;
    if (data[1] & 0x40) {
        damaged = Damaged(SoundRecord(nReader), uint8_t(data[1] & 0x3F), data + 2, size - 2);
        pRecord = damaged.data();
        nRecord = damaged.size();
    }
    FuzzObject(nReader, nLength, pRecord, nRecord);
    return 0;
}
