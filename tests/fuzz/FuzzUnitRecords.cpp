// libFuzzer entry: the readers of the unit classes' object records, as saved games and
// resynchronisation data from other machines carry them. The first byte chooses the class
// (armed unit, armed vehicle, second armed vehicle class, armed ship, armed detector ship,
// vehicle, detector vehicle, worker); the rest is read into a unit of that class born on an
// open grid. With bit 7 of byte 0 set the rest is no record but a damage done to the record
// a fresh unit of the class writes: byte 1 cuts that many bytes off its end, and the bytes
// after it are XORed over the record from its start. A refused record must leave the unit
// and the reader as they were; an accepted one, written again and read into a fresh unit of
// the class, must write the same bytes.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/Armed.h"
#include "objects/ArmedVehicle.h"
#include "objects/Detector.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "objects/Vehicle.h"
#include "objects/Worker.h"

#include "ObjectRecordFuzz.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct UnitClass {
    int32_t nType;
    CGameObject* (*pfnMake)(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
};

template <class T>
CGameObject* Make(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new T(pMsg, pSpec);
}
CGameObject* MakeArmed(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) { return new CArmed(pMsg, pSpec, 0); }

const UnitClass kClasses[] = {
    {0xAA01, MakeArmed},
    {0xAA01, Make<CArmedVehicle>},
    {0x100A04, Make<CArmedVehicleB>},
    {0x80A01, Make<CArmedShip>},
    {0x80A02, Make<CArmedDetector>},
    {0xA05, Make<CVehicle>},
    {0x201, Make<CDetectorVehicle>},
    {0x80C201, Make<CWorker>},
};
constexpr int kClassCount = int(sizeof(kClasses) / sizeof(kClasses[0]));

std::unique_ptr<CGameObject> MakeUnit(int nClass, uint16_t oi)
{
    const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nClass, Vec3(500.0f, 0.0f, 500.0f), 0.0f);
    return std::unique_ptr<CGameObject>(kClasses[nClass].pfnMake(&msg, &g_aUnitSpecs[0][nClass]));
}

std::vector<uint8_t> SaveOf(const CGameObject& unit)
{
    std::vector<uint8_t> out;
    unit.Save(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = [] {
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_anUnitSpecCount[0] = kClassCount;
        for (int i = 0; i < kClassCount; ++i) {
            g_aUnitSpecs[0][i].nIndex = i;
            g_aUnitSpecs[0][i].nTypeCode = kClasses[i].nType;
            g_aUnitSpecs[0][i].nHitPoints = 100;
            g_aUnitSpecs[0][i].ground.wSpeed = 30;
        }
        return true;
    }();
    (void)s_bWorld;
    if (size < 1 || size > 1 << 20)
        return 0;
    const int nClass = (data[0] & 0x7F) % kClassCount;
    const bool bDamage = (data[0] & 0x80) != 0;
    ++data;
    --size;

    std::unique_ptr<CGameObject> pUnit = MakeUnit(nClass, 1);
    const std::vector<uint8_t> before = SaveOf(*pUnit);
    std::vector<uint8_t> damaged;
    if (bDamage) {
        if (size < 1)
            return 0;
        damaged = recordfuzz::Damaged(before, data[0], data + 1, size - 1);
        data = damaged.data();
        size = damaged.size();
    }
    CRecordReader in(data, size);
    if (!pUnit->LoadRecord(in, int(size))) {
        if (in.Offset() != 0 || SaveOf(*pUnit) != before)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = SaveOf(*pUnit);
    pUnit.reset();
    std::unique_ptr<CGameObject> pFresh = MakeUnit(nClass, 2);
    CRecordReader again(written.data(), written.size());
    if (!pFresh->LoadRecord(again, int(written.size())) || again.Left() != 0 || SaveOf(*pFresh) != written)
        std::abort();
    return 0;
}
