// libFuzzer entry: the reader of navigator records (path, track, the six words, the
// planner), as saved games and resynchronisation data from other machines carry them. The
// input is read into the navigator of a moving unit on an open grid. A refused record must
// leave the navigator and the reader as they were; an accepted one, written again and read
// into a fresh unit at its own last track time, must write the same bytes.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::unique_ptr<CMoveable> MakeUnit(uint16_t oi)
{
    const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, 0, Vec3(500.0f, 0.0f, 500.0f), 0.0f);
    return std::make_unique<CMoveable>(&msg, &g_aUnitSpecs[0][0]);
}

std::vector<uint8_t> SaveOf(const CNavigator& nav)
{
    std::vector<uint8_t> out;
    nav.Save(out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = [] {
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        g_anUnitSpecCount[0] = 1;
        g_aUnitSpecs[0][0].nTypeCode = 0xA05;
        g_aUnitSpecs[0][0].nHitPoints = 100;
        g_aUnitSpecs[0][0].ground.wSpeed = 30;
        return true;
    }();
    (void)s_bWorld;
    if (size > 1 << 20)
        return 0;

    std::unique_ptr<CMoveable> pUnit = MakeUnit(1);
    const std::vector<uint8_t> before = SaveOf(pUnit->m_Navigator);
    CRecordReader in(data, size);
    if (!pUnit->m_Navigator.Load(in, int(size), 5000)) {
        if (in.Offset() != 0 || SaveOf(pUnit->m_Navigator) != before)
            std::abort();
        return 0;
    }
    const std::vector<uint8_t> written = SaveOf(pUnit->m_Navigator);
    std::unique_ptr<CMoveable> pFresh = MakeUnit(2);
    CRecordReader again(written.data(), written.size());
    if (!pFresh->m_Navigator.Load(again, int(written.size()), pUnit->m_Navigator.m_Spline.m_dwLastTime) ||
        again.Left() != 0 || SaveOf(pFresh->m_Navigator) != written)
        std::abort();
    return 0;
}
