// libFuzzer entry: the computer player's saved record (the record, its tasks of every kind,
// their links, request lists and scout points). With bit 0 of byte 0 clear, the rest of the
// input is the record. With it set, the rest is a damage done to a sound record of a small
// world (two route nodes, four tasks, three scout points): bytes 1-2 give the offset where the
// remaining bytes are XORed over the record, and bits 1-7 of byte 0 cut that many bytes off
// its end.
//
// Nothing may crash or be reported by the sanitizers; a record the reader takes is written
// again and read again without a refusal, and a refused one leaves the task table as it was.
#include "FuzzDamage.h"
#include "ai/AIRecordIO.h"
#include "ai/AITask.h"
#include "ai/CompPlayer.h"
#include "ai/ScoutPoint.h"
#include "landscape/LandscapeFile.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/RouteGraph.h"

#include "3derr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void NoTrace(const char*) {}

void FreshWorld()
{
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    LndRouteNode nodes[2];
    std::memset(nodes, 0, sizeof(nodes));
    nodes[0].nId = 1;
    nodes[0].x = 400.0f;
    nodes[0].z = 400.0f;
    nodes[1].nId = 2;
    nodes[1].x = 800.0f;
    nodes[1].z = 400.0f;
    g_pRouteGraph = new RouteGraph;
    g_pRouteGraph->Load(9, 2, nodes);
}

std::vector<uint8_t> Write(const CCompPlayer& r)
{
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    r.Save(out);
    r.SaveLinks(out);
    return bytes;
}

const std::vector<uint8_t>& SoundRecord()
{
    static const std::vector<uint8_t> s_record = [] {
        FreshWorld();
        auto r = std::make_unique<CCompPlayer>(0);
        r->m_GroundScoutPoints.Append(new CScoutPoint(0, g_pRouteGraph->FindNodeById(1), 1));
        r->m_GroundScoutPoints.Append(new CScoutPoint(0, g_pRouteGraph->FindNodeById(2), 1));
        r->m_SeaScoutPoints.Append(new CScoutPoint(0, g_pRouteGraph->FindNodeById(2), 0));
        CAITask* pGround = r->CreateTask(0, 5, 1);
        r->m_aChains[5][0].Add(pGround);
        pGround->BindScoutPoint(r->m_GroundScoutPoints.m_pLast);
        pGround->m_Members.Add(600);
        pGround->m_Members.Add(601);
        for (int i = 0; i < 2; ++i) {
            auto* n = new CAIRequest;
            n->m_nSpec = 30 + i;
            n->m_nTaskIndex = pGround->m_nTableIndex;
            pGround->m_Requests.AddFirst(n);
        }
        CAITask* pSea = r->CreateTask(1, 2, 4);
        r->m_aChains[2][1].Add(pSea);
        pSea->BindScoutPoint(r->m_SeaScoutPoints.m_pFirst);
        r->m_aChains[6][2].Add(r->CreateTask(2, 6, 5));
        r->m_aChains[3][0].Add(r->CreateTask(0, 3, 0));
        std::vector<uint8_t> bytes = Write(*r);
        r.reset();
        ResetAllGlobals();
        return bytes;
    }();
    return s_record;
}

// Reads the bytes into a new record; null when refused (the task table then is as before).
std::unique_ptr<CCompPlayer> Read(const std::vector<uint8_t>& bytes)
{
    int32_t anCounts[8];
    std::memcpy(anCounts, g_aAITaskCount, sizeof(anCounts));
    auto p = std::make_unique<CCompPlayer>(-1);
    CAIRecordReader in(bytes.data(), bytes.size());
    if (p->Load(in)) return p;
    if (std::memcmp(anCounts, g_aAITaskCount, sizeof(anCounts)) != 0) std::abort();
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    static const bool s_bInit = [] {
        SetEngineTraceSink(NoTrace);
        return true;
    }();
    (void)s_bInit;
    std::vector<uint8_t> record;
    if (!DamagedOrRaw(pData, nSize, SoundRecord(), &record)) return 0;
    FreshWorld();
    if (std::unique_ptr<CCompPlayer> p = Read(record)) {
        const std::vector<uint8_t> again = Write(*p);
        p.reset();
        if (!Read(again)) std::abort();
    }
    ResetAllGlobals();
    return 0;
}
