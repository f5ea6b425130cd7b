#include "ResyncDump.h"

#include "GameRand.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "ObjectRemoval.h"
#include "Player.h"
#include "SavedGame.h"
#include "landscape/Decorations.h"
#include "movement/Navigator.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"
#include "units/Projectile.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "win/windows.h"
#include "RecordBytes.h"

#include <array>
#include <cstring>

namespace {

// The bytes of an object record before its index: the unit record index.
constexpr size_t kRecordIndexOffset = 4;

// An object the dump took out of the world, written as the dump writes one, so that a dump
// refused halfway can put it back.
struct TakenObject {
    uint16_t oi = 0;
    std::vector<uint8_t> record;
    std::vector<uint8_t> link;
    std::vector<uint8_t> squares;
};

struct PlayerCounts {
    std::array<int32_t, kMaxPlayers> anObjects{};
    std::array<int32_t, kMaxPlayers> anGifts{};
    static PlayerCounts Take()
    {
        PlayerCounts c;
        for (int p = 0; p < kMaxPlayers; ++p) {
            c.anObjects[size_t(p)] = g_aPlayers[p].m_nObjectCount;
            c.anGifts[size_t(p)] = g_aPlayers[p].m_nGiftBalance;
        }
        return c;
    }
    void Put() const
    {
        for (int p = 0; p < kMaxPlayers; ++p) {
            g_aPlayers[p].m_nObjectCount = anObjects[size_t(p)];
            g_aPlayers[p].m_nGiftBalance = anGifts[size_t(p)];
        }
    }
};

// The dump as far as it can be read without changing the world: the counts, the indices, every
// restore entry's object record, and its own record and rest where an object of the same unit
// record and type stands at its index (whose class reads them as the new object's will). False
// with the reason for damage found so.
bool CheckBeforeApplying(const uint8_t* pData, size_t cbData, std::string* pstrWhy)
{
    auto refuse = [pstrWhy](const std::string& why) {
        if (pstrWhy) *pstrWhy = why;
        return false;
    };
    CRecordReader in(pData, cbData);
    int32_t nDelete = 0, nRestore = 0;
    if (!in.ReadCount(kMaxResyncEntries, 2, &nDelete)) return refuse("the delete count is damaged");
    in.Skip(size_t(nDelete) * 2);
    if (!in.ReadCount(kMaxResyncEntries, 2 + kRecordIndexOffset + 2, &nRestore))
        return refuse("the restore count is damaged");
    std::vector<bool> abSeen(kMaxObjects, false);
    for (int32_t n = 0; n < nRestore; ++n) {
        uint16_t oi = 0;
        int32_t nSpec = 0;
        if (!in.ReadU16(&oi) || !in.ReadI32(&nSpec)) return refuse("the data ends in restore entry " + std::to_string(n));
        const std::string strEntry = "restore entry " + std::to_string(n) + " (object " + std::to_string(oi) + ")";
        ObjectRecordHead head;
        std::string why;
        if (!ReadObjectRecordHead(in, nSpec, &head, &why)) return refuse(strEntry + ": " + why);
        if (oi >= kMaxObjects || head.oi != oi)
            return refuse(strEntry + ": its index is not its record's or no index of the table");
        if (head.bProjectile) return refuse(strEntry + ": a projectile's record, which no dump holds");
        if (abSeen[oi]) return refuse(strEntry + ": the object is restored twice");
        abSeen[oi] = true;
        const CGameObject* pStanding = g_apObjects[oi];
        // Past an entry that no standing object can measure, the application checks the rest.
        if (!pStanding || pStanding->m_pSpec != head.pSpec || int32_t(pStanding->Type) != head.nType) return true;
        CRecordReader probe = in;
        if (!const_cast<CGameObject*>(pStanding)->ReadRecord(probe, kSavedGameVersion, false) ||
            !const_cast<CGameObject*>(pStanding)->ReadRest(probe, false))
            return true;
        in = probe;
    }
    return true;
}

// One application of a dump, undone whole when the dump turns out damaged.
class CResyncApplication {
public:
    bool Apply(const uint8_t* pData, size_t cbData, int nLocalPlayer, std::string* pstrWhy);

private:
    bool Fail(std::string* pstrWhy, const std::string& why);
    void Take(uint16_t oi);
    void Undo();

    std::vector<TakenObject> m_Taken;
    std::vector<uint16_t> m_Built;
    PlayerCounts m_CountsBefore;
    std::array<uint16_t, kMaxPlayers> m_awCursors{};
};

void CResyncApplication::Take(uint16_t oi)
{
    CGameObject* pObject = g_apObjects[oi];
    TakenObject taken;
    taken.oi = oi;
    WriteWholeObject(taken.record, pObject);
    pObject->WriteTunnelItemRef(taken.link);
    WriteChildSquares(taken.squares, {pObject});
    m_Taken.push_back(std::move(taken));
    RemoveObjectById(oi);
}

bool CResyncApplication::Fail(std::string* pstrWhy, const std::string& why)
{
    if (pstrWhy) *pstrWhy = why;
    Undo();
    return false;
}

void CResyncApplication::Undo()
{
    for (auto it = m_Built.rbegin(); it != m_Built.rend(); ++it)
        if (g_apObjects[*it]) RemoveObjectById(*it);
    // What was taken was written here a moment ago: it reads back as the saved game does.
    ForgetLoadedFollowing();
    for (const TakenObject& taken : m_Taken) {
        if (g_apObjects[taken.oi]) RemoveObjectById(taken.oi);
        CRecordReader in(taken.record.data(), taken.record.size());
        bool bFailed = false;
        std::string why;
        ReadWholeObject(in, &bFailed, &why);
        if (bFailed) EngineTrace("%d - Resync: object %d could not be put back: %s", g_nAISlice, int(taken.oi), why.c_str());
    }
    ResolveLoadedFollowing();
    for (const TakenObject& taken : m_Taken) {
        CGameObject* pObject = g_apObjects[taken.oi];
        if (!pObject) continue;
        CRecordReader in(taken.link.data(), taken.link.size());
        std::string why;
        ReadObjectTunnelReference(in, pObject, kSavedGameVersion, &why);
    }
    std::vector<uint16_t> aTaken;
    for (const TakenObject& taken : m_Taken) aTaken.push_back(taken.oi);
    AfterObjectsRestored(aTaken);
    for (const TakenObject& taken : m_Taken) {
        if (!g_apObjects[taken.oi]) continue;
        CRecordReader in(taken.squares.data(), taken.squares.size());
        std::string why;
        ReadChildSquares(in, nullptr, &why);
    }
    m_CountsBefore.Put();
    for (int p = 0; p < kMaxPlayers; ++p) g_awObjectIdCurrent[p] = m_awCursors[size_t(p)];
}

bool CResyncApplication::Apply(const uint8_t* pData, size_t cbData, int nLocalPlayer, std::string* pstrWhy)
{
    m_CountsBefore = PlayerCounts::Take();
    for (int p = 0; p < kMaxPlayers; ++p) m_awCursors[size_t(p)] = g_awObjectIdCurrent[p];
    CRecordReader in(pData, cbData);

    int32_t nDelete = 0;
    if (!in.ReadCount(kMaxResyncEntries, 2, &nDelete)) return Fail(pstrWhy, "the delete count is damaged");
    std::vector<uint16_t> aDelete(size_t(nDelete), 0);
    for (uint16_t& oi : aDelete) in.ReadU16(&oi);
    // An index that names no object of the table is skipped.
    for (uint16_t oi : aDelete)
        if (oi < kMaxObjects && g_apObjects[oi]) Take(oi);

    // Each entry holds at least its index and an object record's unit record index and index.
    int32_t nRestore = 0;
    if (!in.ReadCount(kMaxResyncEntries, 2 + kRecordIndexOffset + 2, &nRestore))
        return Fail(pstrWhy, "the restore count is damaged");
    ForgetLoadedFollowing();
    std::vector<uint16_t> aRestored;
    std::vector<bool> abRestored(kMaxObjects, false);
    for (int32_t n = 0; n < nRestore; ++n) {
        uint16_t oi = 0;
        if (!in.ReadU16(&oi) || in.Left() < kRecordIndexOffset + 2)
            return Fail(pstrWhy, "the data ends in restore entry " + std::to_string(n));
        const std::string strEntry = "restore entry " + std::to_string(n) + " (object " + std::to_string(oi) + ")";
        uint16_t wRecordIndex = 0;
        std::memcpy(&wRecordIndex, in.Here() + kRecordIndexOffset, 2);
        if (oi >= kMaxObjects || wRecordIndex != oi)
            return Fail(pstrWhy, strEntry + ": its index is not its record's or no index of the table");
        if (abRestored[oi]) return Fail(pstrWhy, strEntry + ": the object is restored twice");
        abRestored[oi] = true;
        // A replaced object is the same object again: the owner's counts stay as they were.
        const bool bReplaced = g_apObjects[oi] != nullptr;
        const PlayerCounts counts = PlayerCounts::Take();
        if (bReplaced) Take(oi);
        bool bFailed = false;
        std::string why;
        CGameObject* pObject = ReadWholeObject(in, &bFailed, &why);
        if (pObject) m_Built.push_back(oi);
        if (bFailed) return Fail(pstrWhy, strEntry + ": " + why);
        if (!pObject) return Fail(pstrWhy, strEntry + ": a projectile's record, which no dump holds");
        if (bReplaced) counts.Put();
        aRestored.push_back(oi);
    }
    if (!ResolveLoadedFollowing()) return Fail(pstrWhy, "a follower names a leader or a place that is not there");

    for (int32_t n = 0; n < nRestore; ++n) {
        uint16_t oi = 0;
        if (!in.ReadU16(&oi)) return Fail(pstrWhy, "the data ends in link entry " + std::to_string(n));
        if (oi != aRestored[size_t(n)])
            return Fail(pstrWhy, "link entry " + std::to_string(n) + " names object " + std::to_string(oi) +
                                     ", not the restore entry's");
        std::string why;
        if (!ReadObjectTunnelReference(in, g_apObjects[oi], kSavedGameVersion, &why)) return Fail(pstrWhy, why);
    }
    // The restored objects' children take their parents' squares, then those the dump names. A
    // dump that ends with its links is one of a program that sent no squares.
    AfterObjectsRestored(aRestored);
    if (in.Left() != 0) {
        std::string why;
        if (!ReadChildSquares(in, &abRestored, &why)) return Fail(pstrWhy, why);
        if (in.Left() != 0) return Fail(pstrWhy, std::to_string(in.Left()) + " bytes after the children's squares");
    }

    for (uint16_t oi : aRestored)
        if (g_apObjects[oi]->m_wPlayer == nLocalPlayer) g_apObjects[oi]->Show();
    return true;
}

} // namespace

void WriteResyncDump(std::vector<uint8_t>& out, const std::vector<uint16_t>& aDelete,
                     const std::vector<uint16_t>& aResend)
{
    std::vector<uint16_t> deletes;
    for (uint16_t oi : aDelete)
        if (oi < kMaxObjects && deletes.size() < size_t(kMaxResyncEntries)) deletes.push_back(oi);
    PutU32(out, uint32_t(deletes.size()));
    for (uint16_t oi : deletes) PutU16(out, oi);

    std::vector<const CGameObject*> sent;
    for (uint16_t oi : aResend) {
        if (oi >= kMaxObjects || !g_apObjects[oi] || IsProjectileType(g_apObjects[oi]->Type)) continue;
        if (sent.size() >= size_t(kMaxResyncEntries)) break;
        sent.push_back(g_apObjects[oi]);
    }
    PutU32(out, uint32_t(sent.size()));
    for (const CGameObject* pObject : sent) {
        PutU16(out, pObject->m_oi);
        WriteWholeObject(out, pObject);
    }
    for (const CGameObject* pObject : sent) {
        PutU16(out, pObject->m_oi);
        pObject->WriteTunnelItemRef(out);
    }
    WriteChildSquares(out, sent);
}

bool ApplyResyncDump(const uint8_t* pData, size_t cbData, int nLocalPlayer, std::string* pstrWhy)
{
    if (!CheckBeforeApplying(pData, cbData, pstrWhy)) return false;
    CResyncApplication application;
    return application.Apply(pData, cbData, nLocalPlayer, pstrWhy);
}

void ResetWorldForResync(bool bClearDecorations)
{
    if (bClearDecorations) RemoveAllTrees();
    DropAllProjectiles();
    g_nSlicePhase = 0;
    ResetBirthPhase();
    SeedGameRand(kResyncSeed);
}

std::string ResyncFilePath()
{
    char szFolder[MAX_PATH] = {};
    GetDataFolder(szFolder);
    return std::string(szFolder) + kResyncFileName;
}
