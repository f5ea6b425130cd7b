// libFuzzer entry: the reader of game object records. Byte 0 of an input chooses the form
// (bit 0: the saved game's length value is 1, else 0; bit 1: the tunnel-reference records
// instead of the object record); the rest is the record, read into an object with one
// game-object child. A refused record must leave the object and the reader as they were;
// an accepted one, written again and read into a fresh pair, must write the same bytes.
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

CGameObject* MakePair(uint16_t oiParent)
{
    const ObjectBirthMessage parentMsg = MakeBirthMessage(oiParent, 0, 0, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
    auto* pParent = new CGameObject(&parentMsg, &g_aUnitSpecs[0][0]);
    const ObjectBirthMessage childMsg = MakeBirthMessage(uint16_t(oiParent + 1), 0, 0, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
    pParent->Attach(new CGameObject(&childMsg, &g_aUnitSpecs[0][0]), 0);
    return pParent;
}

std::vector<uint8_t> SaveOf(const CGameObject* pObject)
{
    std::vector<uint8_t> out;
    pObject->Save(out);
    return out;
}

void Drop(CGameObject* pParent)
{
    const uint16_t oiChild = uint16_t(pParent->m_oi + 1);
    RemoveObjectById(pParent->m_oi);
    if (g_apObjects[oiChild])
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_bWorld = [] {
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_anUnitSpecCount[0] = 1;
        g_aUnitSpecs[0][0].nTypeCode = 0x201;
        g_aUnitSpecs[0][0].nHitPoints = 100;
        return true;
    }();
    (void)s_bWorld;
    if (size < 1)
        return 0;
    const int nLength = (data[0] & 1) ? 1 : 0;
    const bool bTunnel = (data[0] & 2) != 0;

    CGameObject* pObject = MakePair(1);
    const std::vector<uint8_t> before = SaveOf(pObject);
    CRecordReader in(data + 1, size - 1);
    const bool bRead = bTunnel ? pObject->ReadTunnelItemRef(in, nLength) : pObject->LoadRecord(in, nLength);
    if (!bRead) {
        if (in.Offset() != 0 || SaveOf(pObject) != before)
            std::abort();
    } else if (!bTunnel && nLength > 0) {
        const std::vector<uint8_t> written = SaveOf(pObject);
        CGameObject* pFresh = MakePair(3);
        if (!pFresh->Load(written.data(), int(written.size())) || SaveOf(pFresh) != written)
            std::abort();
        Drop(pFresh);
    }
    Drop(pObject);
    return 0;
}
