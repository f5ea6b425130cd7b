// libFuzzer entry: the saved records of the economy. Byte 0 of an input chooses the reader
// (one per economy class by its type code, then the deposit record, the deposit grid's
// record and the base plan's record); bit 7 of byte 1 gives the saved game's length value
// (1 or 0) for the object records; the rest is the record. With bit 6 of byte 1 set the
// rest is no record but a damage done to a sound one (the record a fresh object, deposit,
// grid or plan writes): its bytes are XORed over the record from its start, and bits 0-5
// cut that many bytes off its end.
//
// Nothing may crash or be reported by the sanitizers. A refused record leaves the object,
// the grid or the plan as it was (and the reader where it was); an accepted one, written
// again and read into a fresh one, must write the same bytes.
#include "ai/BasePlan.h"
#include "economy/Deposits.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "ObjectRecordFuzz.h"

#include "3derr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void NoTrace(const char*) {}

// The economy's classes, by the type code that births them: recreation building, extractor,
// processing plant, refinery, power station, stock yard, vehicle factory, shipyard, resource
// transporter, fuel transporter, repair vehicle, supply ship. A class whose code has not
// come yet is born as the plain object its type gives, and its record is read as that.
constexpr int32_t kTypes[] = {0x102,   0x20101, 0x60101, 0x60105, 0x60106, 0x60107,
                              0x60102, 0x60104, 0x201,   0x204,   0x203,   0x80201};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));
enum : int { kReadDeposit = kTypeCount, kReadGrid, kReadPlan, kReaders };

constexpr uint16_t kObject = 1;

using recordfuzz::Fail;
using recordfuzz::SaveOf;

CGameObject* Born(int nSpec)
{
    const ObjectBirthMessage msg = MakeBirthMessage(kObject, 0, nSpec, Vec3(300.0f, 0.0f, 300.0f), 0.0f);
    if (g_aUnitSpecs[0][nSpec].nTypeCode & TYPE_STRUCTURE) return BirthStructure(&msg, 0);
    return BirthObject(&msg);
}

void Drop() { recordfuzz::Drop(kObject); }

void FuzzObject(int nSpec, int nLength, const uint8_t* pData, size_t nSize)
{
    recordfuzz::FuzzObject(Born, kObject, nSpec, nLength, pData, nSize);
}

void FuzzDeposit(const uint8_t* pData, size_t nSize)
{
    CResourceDeposit deposit;
    const std::vector<uint8_t> before = SaveOf(&deposit);
    if (!deposit.Load(pData, int(nSize))) {
        if (SaveOf(&deposit) != before) Fail();
        return;
    }
    const std::vector<uint8_t> written = SaveOf(&deposit);
    CResourceDeposit fresh;
    if (!fresh.Load(written.data(), int(written.size())) || SaveOf(&fresh) != written) Fail();
}

std::vector<uint8_t> GridRecord()
{
    std::vector<uint8_t> out;
    CResourceDeposit::SaveGrid(out);
    return out;
}

void FuzzGrid(const uint8_t* pData, size_t nSize)
{
    g_DepositGrid.Clear();
    const std::vector<uint8_t> before = GridRecord();
    if (!CResourceDeposit::LoadGrid(pData, nSize)) {
        if (GridRecord() != before) Fail();
        return;
    }
    const std::vector<uint8_t> written = GridRecord();
    g_DepositGrid.Clear();
    if (!CResourceDeposit::LoadGrid(written.data(), written.size()) || GridRecord() != written) Fail();
    g_DepositGrid.Clear();
}

// The grid cells' flag words, which a plan record carries for its entries.
std::vector<uint32_t> CellFlags()
{
    const CGridCell* pCells = g_pObjectGrid->pCells;
    std::vector<uint32_t> flags(size_t(g_pObjectGrid->nTotal));
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = pCells[i].dwFlags;
    return flags;
}

void ClearCellFlags(const std::vector<uint32_t>& flags)
{
    CGridCell* pCells = g_pObjectGrid->pCells;
    for (size_t i = 0; i < flags.size(); ++i) pCells[i].dwFlags = flags[i];
}

// The grid's flags are compared with those this input began with, not with those the grid
// had when the process read its first plan record: what an earlier input of another reader
// left in the grid is no doing of the plan's reader.
void FuzzPlan(const uint8_t* pData, size_t nSize)
{
    const std::vector<uint32_t> flagsBefore = CellFlags();
    std::vector<uint8_t> before;
    std::vector<uint8_t> written;
    {
        CBasePlan plan;
        plan.Write(before);
        if (plan.Load(pData, nSize) == SIZE_MAX) {
            std::vector<uint8_t> after;
            plan.Write(after);
            if (after != before || CellFlags() != flagsBefore) Fail();
            return;
        }
        plan.Write(written);
    }
    ClearCellFlags(flagsBefore);
    {
        CBasePlan fresh;
        std::vector<uint8_t> again;
        if (fresh.Load(written.data(), written.size()) != written.size()) Fail();
        fresh.Write(again);
        if (again != written) Fail();
    }
    ClearCellFlags(flagsBefore);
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
        spec.nCategory = (kTypes[i] & TYPE_STRUCTURE) ? 6 : 1;
    }
    return true;
}

// The record a fresh reader's owner writes, for the damage mode.
std::vector<uint8_t> SoundRecord(int nReader)
{
    std::vector<uint8_t> out;
    switch (nReader) {
    case kReadDeposit: {
        CResourceDeposit deposit;
        deposit.Save(out);
        break;
    }
    case kReadGrid:
        g_DepositGrid.Clear();
        out = GridRecord();
        break;
    case kReadPlan: {
        CBasePlan plan;
        plan.Write(out);
        break;
    }
    default: {
        CGameObject* p = Born(nReader);
        if (!p) Fail();
        out = SaveOf(p);
        Drop();
        break;
    }
    }
    return out;
}

using recordfuzz::Damaged;

}  // namespace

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
    switch (nReader) {
    case kReadDeposit: FuzzDeposit(pRecord, nRecord); break;
    case kReadGrid: FuzzGrid(pRecord, nRecord); break;
    case kReadPlan: FuzzPlan(pRecord, nRecord); break;
    default: FuzzObject(nReader, nLength, pRecord, nRecord); break;
    }
    return 0;
}
