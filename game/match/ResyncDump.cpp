#include "ResyncDump.h"

#include "GameRand.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "ObjectRemoval.h"
#include "Player.h"
#include "SavedGame.h"
#include "ai/AIEnemy.h"
#include "ai/AITask.h"
#include "ai/CompPlayer.h"
#include "landscape/Decorations.h"
#include "movement/Navigator.h"
#include "objects/GameObject.h"
#include "objects/ObjectRecord.h"
#include "units/Projectile.h"

#include "3DObject.h"
#include "3derr.h"
#include "EngineConfig.h"
#include "win/windows.h"
#include "RecordBytes.h"

#include <array>
#include <cstring>
#include <map>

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

// The computer players' slots an object held as it was taken out: the task its own player has
// it in and the target each other player lists it under. The dump does not carry them; the
// tasks and targets still name the object by its index while it is out.
struct HeldSlots {
    uint16_t wOwner = 0;
    const UnitSpec* pSpec = nullptr;
    std::array<CAITask*, kAIPlayerSlots> apSlots{};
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
    // Where the dump's restore entries lie: each one's whole record and tunnel reference, and
    // the children's squares after them (empty when the dump has none).
    struct Span {
        const uint8_t* p = nullptr;
        size_t cb = 0;
    };
    struct DumpSpans {
        std::vector<uint16_t> aRestored;
        std::vector<Span> records, links;
        Span squares;
    };

    bool Fail(std::string* pstrWhy, const std::string& why);
    void TakeOut(uint16_t oi);
    void GiveBackSlots();
    void Take(uint16_t oi);
    void Undo();
    std::vector<uint16_t> Settle(const std::vector<TakenObject>& before, const DumpSpans& dump,
                                 const std::vector<bool>& abRestored);
    void ReadAgain(const std::vector<TakenObject>& before, const DumpSpans& dump, const std::vector<bool>& abRestored,
                   const std::vector<uint16_t>& aDisturbed);

    std::vector<TakenObject> m_Taken;
    std::vector<uint16_t> m_Built;
    // The slots of the objects taken out, by index, in the order they were first taken.
    std::map<uint16_t, HeldSlots> m_HeldSlots;
    std::vector<uint16_t> m_aHeldOrder;
    // The world as it stood before the application, for a refused dump.
    std::vector<TakenObject> m_WorldAtStart;
    PlayerCounts m_CountsBefore;
    // Every object built steps the birth phase; one read again is no new object.
    int m_nBirthPhase = 0;
    std::array<uint16_t, kMaxPlayers> m_awCursors{};
};

TakenObject WrittenObject(const CGameObject* pObject)
{
    TakenObject written;
    written.oi = pObject->m_oi;
    WriteWholeObject(written.record, pObject);
    pObject->WriteTunnelItemRef(written.link);
    WriteChildSquares(written.squares, {pObject});
    return written;
}

// Every object of the world (but the projectiles) as the dump writes one, by index; an index
// without one has an empty record.
std::vector<TakenObject> WrittenWorld()
{
    std::vector<TakenObject> world(kMaxObjects);
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (const CGameObject* p = g_apObjects[oi]; p && !IsProjectileType(p->Type)) world[size_t(oi)] = WrittenObject(p);
    return world;
}

void ReadWrittenObject(const uint8_t* p, size_t cb, uint16_t oi)
{
    CRecordReader in(p, cb);
    bool bFailed = false;
    std::string why;
    ReadWholeObject(in, &bFailed, &why);
    if (bFailed) EngineTrace("%d - Resync: object %d could not be read again: %s", g_nAISlice, int(oi), why.c_str());
}

void ReadWrittenLink(const uint8_t* p, size_t cb, uint16_t oi)
{
    if (!g_apObjects[oi]) return;
    CRecordReader in(p, cb);
    std::string why;
    if (!ReadObjectTunnelReference(in, g_apObjects[oi], kSavedGameVersion, &why))
        EngineTrace("%d - Resync: the link of object %d could not be read again: %s", g_nAISlice, int(oi), why.c_str());
}

// A restored object of this machine's player is shown: it and its children are made visible
// with their lights on. Their world transforms are not worked out again from their local ones
// here, as a show does: each machine shows its own player's objects, and those transforms are
// the world's (the next update works them out on every machine alike).
void ShowRestored(C3DObject* pNode, int nDepth)
{
    g_bSceneChanged = 1;
    pNode->dwFlags |= NODE_CHANGED;
    pNode->SetVisibleInView(true, 0);
    pNode->SwitchLightsOn();
    if (nDepth >= kMaxObjects) return;
    for (C3DObject* c = pNode->pFirstChild; c; c = c->pNext) ShowRestored(c, nDepth + 1);
}

// Every object the application takes out of the world goes here. An object taken out lets go
// of its computer players' slots, which would take it out of its task and off the targets
// that list it; most come back at once as the same object, so the slots are held instead
// (those of an object taken out again, read back meanwhile without them, stay as first held).
void CResyncApplication::TakeOut(uint16_t oi)
{
    CGameObject* pObject = g_apObjects[oi];
    if (!pObject) return;
    HeldSlots held;
    held.wOwner = pObject->m_wPlayer;
    held.pSpec = pObject->m_pSpec;
    bool bAny = false;
    for (int n = 0; n < kAIPlayerSlots; ++n) {
        held.apSlots[size_t(n)] = pObject->m_apAITask[n];
        bAny = bAny || pObject->m_apAITask[n];
        pObject->m_apAITask[n] = nullptr;
    }
    if (bAny && m_HeldSlots.emplace(oi, held).second) m_aHeldOrder.push_back(oi);
    RemoveObjectById(oi);
}

// An object read back in place (the same owner and unit record at its index) keeps the slots
// it held. Of one that is gone or is another object now, the slots are let go as its taking
// out would have: its task drops it, the targets of the other players drop its item.
void CResyncApplication::GiveBackSlots()
{
    for (uint16_t oi : m_aHeldOrder) {
        const HeldSlots& held = m_HeldSlots[oi];
        CGameObject* pObject = g_apObjects[oi];
        if (pObject && pObject->m_wPlayer == held.wOwner && pObject->m_pSpec == held.pSpec) {
            for (int n = 0; n < kAIPlayerSlots; ++n)
                if (held.apSlots[size_t(n)]) pObject->m_apAITask[n] = held.apSlots[size_t(n)];
            continue;
        }
        for (int n = 0; n < kAIPlayerSlots; ++n) {
            CAITask* pSlot = held.apSlots[size_t(n)];
            if (!pSlot) continue;
            // The task's own index stays with the object now at the index, which is another.
            if (n == int(held.wOwner)) pSlot->m_Members.Remove(oi);
            else reinterpret_cast<CAITarget*>(pSlot)->RemoveItem(oi);
        }
    }
    m_HeldSlots.clear();
    m_aHeldOrder.clear();
}

void CResyncApplication::Take(uint16_t oi)
{
    m_Taken.push_back(WrittenObject(g_apObjects[oi]));
    TakeOut(oi);
}

// Taking a replaced object out of the world tells every other object that it is gone, and they
// forget it: an armed unit drops it from its enemies and its target, a follower its leader.
// The object comes back at once as the dump has it, so the objects outside the dump that the
// application changed so are read again from what they were before it, with the dump's
// objects (which the taking of those tells in turn), until no other object is changed: the
// world outside the dump is left as it was. Returns the objects it read again.
std::vector<uint16_t> CResyncApplication::Settle(const std::vector<TakenObject>& before, const DumpSpans& dump,
                                                 const std::vector<bool>& abRestored)
{
    std::vector<uint16_t> aDisturbed;
    std::vector<bool> abDisturbed(kMaxObjects, false);
    for (int nRound = 0; nRound < kMaxObjects; ++nRound) {
        bool bMore = false;
        for (int oi = 0; oi < kMaxObjects; ++oi) {
            const TakenObject& was = before[size_t(oi)];
            if (abRestored[size_t(oi)] || abDisturbed[size_t(oi)] || was.record.empty() || !g_apObjects[oi]) continue;
            const TakenObject now = WrittenObject(g_apObjects[oi]);
            if (now.record == was.record && now.link == was.link && now.squares == was.squares) continue;
            abDisturbed[size_t(oi)] = true;
            aDisturbed.push_back(uint16_t(oi));
            bMore = true;
        }
        if (!bMore) break;
        ReadAgain(before, dump, abRestored, aDisturbed);
    }
    return aDisturbed;
}

void CResyncApplication::ReadAgain(const std::vector<TakenObject>& before, const DumpSpans& dump,
                                   const std::vector<bool>& abRestored, const std::vector<uint16_t>& aDisturbed)
{
    std::vector<uint16_t> aAll = dump.aRestored;
    aAll.insert(aAll.end(), aDisturbed.begin(), aDisturbed.end());
    // The same objects again: the owners' counts stay as they were. They are taken out in the
    // reverse order of their reading.
    const PlayerCounts counts = PlayerCounts::Take();
    for (auto it = aAll.rbegin(); it != aAll.rend(); ++it) TakeOut(*it);
    ForgetLoadedFollowing();
    for (size_t n = 0; n < dump.aRestored.size(); ++n)
        ReadWrittenObject(dump.records[n].p, dump.records[n].cb, dump.aRestored[n]);
    for (uint16_t oi : aDisturbed) ReadWrittenObject(before[oi].record.data(), before[oi].record.size(), oi);
    counts.Put();
    if (!ResolveLoadedFollowing()) EngineTrace("%d - Resync: a follower read again lost its leader", g_nAISlice);
    for (size_t n = 0; n < dump.aRestored.size(); ++n)
        ReadWrittenLink(dump.links[n].p, dump.links[n].cb, dump.aRestored[n]);
    for (uint16_t oi : aDisturbed) ReadWrittenLink(before[oi].link.data(), before[oi].link.size(), oi);
    AfterObjectsRestored(aAll);
    std::string why;
    if (dump.squares.p) {
        CRecordReader in(dump.squares.p, dump.squares.cb);
        if (!ReadChildSquares(in, &abRestored, &why)) EngineTrace("%d - Resync: %s", g_nAISlice, why.c_str());
    }
    for (uint16_t oi : aDisturbed) {
        if (!g_apObjects[oi]) continue;
        CRecordReader in(before[oi].squares.data(), before[oi].squares.size());
        if (!ReadChildSquares(in, nullptr, &why)) EngineTrace("%d - Resync: %s", g_nAISlice, why.c_str());
    }
}

bool CResyncApplication::Fail(std::string* pstrWhy, const std::string& why)
{
    if (pstrWhy) *pstrWhy = why;
    Undo();
    return false;
}

void CResyncApplication::Undo()
{
    for (auto it = m_Built.rbegin(); it != m_Built.rend(); ++it) TakeOut(*it);
    // What was taken was written here a moment ago: it reads back as the saved game does.
    ForgetLoadedFollowing();
    for (const TakenObject& taken : m_Taken) {
        TakeOut(taken.oi);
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
    // What the taking out of those made forget them is read again as it was, too.
    Settle(m_WorldAtStart, DumpSpans{}, std::vector<bool>(kMaxObjects, false));
    GiveBackSlots();
    m_CountsBefore.Put();
    SetBirthPhase(m_nBirthPhase);
    for (int p = 0; p < kMaxPlayers; ++p) g_awObjectIdCurrent[p] = m_awCursors[size_t(p)];
}

bool CResyncApplication::Apply(const uint8_t* pData, size_t cbData, int nLocalPlayer, std::string* pstrWhy)
{
    m_CountsBefore = PlayerCounts::Take();
    m_nBirthPhase = GetBirthPhase();
    m_WorldAtStart = WrittenWorld();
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
    // The world as it stands between the deletions and the replacements.
    const std::vector<TakenObject> before = WrittenWorld();
    ForgetLoadedFollowing();
    DumpSpans spans;
    std::vector<uint16_t>& aRestored = spans.aRestored;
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
        const uint8_t* pRecord = in.Here();
        CGameObject* pObject = ReadWholeObject(in, &bFailed, &why);
        spans.records.push_back({pRecord, size_t(in.Here() - pRecord)});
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
        const uint8_t* pLink = in.Here();
        if (!ReadObjectTunnelReference(in, g_apObjects[oi], kSavedGameVersion, &why)) return Fail(pstrWhy, why);
        spans.links.push_back({pLink, size_t(in.Here() - pLink)});
    }
    // The restored objects' children take their parents' squares, then those the dump names. A
    // dump that ends with its links is one of a program that sent no squares.
    AfterObjectsRestored(aRestored);
    if (in.Left() != 0) {
        std::string why;
        spans.squares.p = in.Here();
        if (!ReadChildSquares(in, &abRestored, &why)) return Fail(pstrWhy, why);
        spans.squares.cb = size_t(in.Here() - spans.squares.p);
        if (in.Left() != 0) return Fail(pstrWhy, std::to_string(in.Left()) + " bytes after the children's squares");
    }
    std::vector<uint16_t> aShown = aRestored;
    const std::vector<uint16_t> aDisturbed = Settle(before, spans, abRestored);
    GiveBackSlots();
    SetBirthPhase(m_nBirthPhase);
    aShown.insert(aShown.end(), aDisturbed.begin(), aDisturbed.end());
    for (uint16_t oi : aShown)
        if (g_apObjects[oi] && g_apObjects[oi]->m_wPlayer == nLocalPlayer) ShowRestored(g_apObjects[oi], 0);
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
