#include "SavedGame.h"

#include "CommandDispatch.h"
#include "ComponentData.h"
#include "GameRand.h"
#include "GameRules.h"
#include "GameSetup.h"
#include "LevelLoad.h"
#include "MapSquares.h"
#include "MatchGlobals.h"
#include "LocalDelivery.h"
#include "MatchStart.h"
#include "Offers.h"
#include "Player.h"
#include "ProductionOrders.h"
#include "SavedGameCommands.h"
#include "Slices.h"
#include "Teams.h"
#include "economy/Building.h"
#include "economy/Deposits.h"
#include "effects/EffectSeams.h"
#include "economy/Trade.h"
#include "economy/TransportRequests.h"
#include "landscape/Decorations.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/Obstacles.h"
#include "objects/Armed.h"
#include "objects/ConstructionTruck.h"
#include "objects/Weapon.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/ObjectRecord.h"
#include "objects/UnitRecord.h"
#include "objects/Vehicle.h"
#include "setup/SetupSeams.h"
#include "units/FlightPlanner.h"
#include "effects/DayCycle.h"
#include "units/Projectile.h"
#include "units/TunnelEntrance.h"
#include "units/TunnelRegistry.h"
#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "shell/Shell.h"
#include "gui/LoadGameDialog.h"
#include "interface/InterfaceSeams.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "RecordBytes.h"
#include "Spline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <zlib.h>

namespace {

constexpr uint32_t kParatrooperType = 0x1CA01;
constexpr uint32_t kProjectileBits = 0x600;
constexpr int32_t kTruckType = 0x202;
constexpr int32_t kNoCarriedKind = -1;
constexpr uint32_t kStateInTunnel = 0x10000;
constexpr uint32_t kParentDetachFlag = 0x20000000;
constexpr size_t kTradeRatesBytes = 24;
constexpr size_t kTradeTotalsBytes = 28;
static_assert(kLightStateBytes == kDayCycleStateBytes);
static_assert(kMarketRates * 4 == kTradeRatesBytes && kResourceVectorSlots * 4 == kTradeTotalsBytes);

bool Refuse(std::string* pstrError, const std::string& why)
{
    if (pstrError) *pstrError = why;
    EngineTrace("Saved game refused: %s", why.c_str());
    return false;
}

// A refusal that a number which is not finite caused says so first: no CRC-32 finds it.
bool NameNonFiniteNumber(std::string* pstrError)
{
    if (NonFiniteNumberNoted()) {
        NonFiniteNumberNoted() = false;
        const std::string why = "the file holds a number that is not finite (NaN or infinite)";
        if (pstrError) *pstrError = why + (pstrError->empty() ? "" : ": " + *pstrError);
        EngineTrace("Saved game refused: %s", why.c_str());
    }
    return false;
}

bool IsPlainName(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    if (std::strstr(pszName, "..")) return false;
    for (const char* p = pszName; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    return true;
}

// The unit record index of an object: its place in the table that holds its unit record (a given
// unit keeps the record of the player who built it).
int32_t SpecIndexOf(const CGameObject* pObject, int* pnTable)
{
    *pnTable = -1;
    if (!pObject->m_pSpec) return -1;
    for (int p = 0; p < kMaxPlayers; ++p) {
        const UnitSpec* pFirst = &g_aUnitSpecs[p][0];
        if (pObject->m_pSpec >= pFirst && pObject->m_pSpec < pFirst + kMaxUnitSpecs) {
            *pnTable = p;
            return int32_t(pObject->m_pSpec - pFirst);
        }
    }
    return -1;
}

} // namespace

bool IsProjectileType(uint32_t dwType) { return (dwType & kProjectileBits) == kProjectileBits; }

namespace {

// The designs a player added in the match: the number of unit records his table held before
// the first of them (what the level load makes), and the design records in the order added.
struct SavedDesigns {
    int32_t nFirst = 0;
    int32_t nCount = 0;
    const uint8_t* pRecords = nullptr;
};

// The fixed head of a saved game: parts 1 to 10 and the added designs, read and checked
// before any match starts.
struct SavedHead {
    CGameSetup setup;
    int32_t nVersion = 0;
    uint32_t dwSliceGameStart = 0;
    int32_t nAISlice = 0;
    uint32_t dwRandSeed = 0;
    const uint8_t* pGrid = nullptr;
    size_t cbGrid = 0;
    uint32_t dwNextOfferTime = 0;
    uint32_t dwLastMarketUpdate = 0;
    uint32_t dwOfferNextId = 0;
    int32_t nOffers = 0;
    OfferRecord aOffers[kMaxSavedOffers];
    float afRates[kMarketRates] = {};
    int32_t anTotals[kResourceVectorSlots] = {};
    SavedDesigns aDesigns[kMaxPlayers];
};

bool ReadOffer(CRecordReader& in, OfferRecord* pOut)
{
    uint32_t a = 0, b = 0, c = 0, d = 0, e = 0, g = 0;
    uint16_t w = 0;
    if (!in.ReadU32(&a) || !in.ReadU32(&b) || !in.ReadU32(&c) || !in.ReadU32(&d) || !in.ReadU32(&e) ||
        !in.ReadU16(&w) || !in.ReadU32(&g))
        return false;
    std::memcpy(&pOut->fValueA, &b, 4);
    std::memcpy(&pOut->fValueB, &c, 4);
    // The offer's two values are numbers.
    uint8_t ab[8];
    std::memcpy(ab, &pOut->fValueA, 4);
    std::memcpy(ab + 4, &pOut->fValueB, 4);
    if (!AreFiniteF32(ab, 2)) return false;
    pOut->dwId = a;
    pOut->nPercent1 = int32_t(d);
    pOut->nPercent2 = int32_t(e);
    pOut->wObject = w;
    pOut->nPercent3 = int32_t(g);
    return true;
}

void WriteOffer(std::vector<uint8_t>& out, const OfferRecord& r)
{
    PutU32(out, r.dwId);
    PutF32(out, r.fValueA);
    PutF32(out, r.fValueB);
    PutU32(out, uint32_t(r.nPercent1));
    PutU32(out, uint32_t(r.nPercent2));
    PutU16(out, r.wObject);
    PutU32(out, uint32_t(r.nPercent3));
}

// The designs added in the match (from version 3 on, between parts 10 and 11), per player
// 0..7: int32 the count of his unit records before them, int32 the count of designs, then
// each design record (the 204 bytes of command 16). Checked here as far as no match is
// needed: counts within the table and every record naming its player.
bool ReadAddedDesigns(CRecordReader& in, SavedDesigns* aDesigns, std::string* pstrError)
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        SavedDesigns& d = aDesigns[p];
        const std::string strWhose = "player " + std::to_string(p) + "'s designs";
        if (!in.ReadI32(&d.nFirst) || !in.ReadI32(&d.nCount)) return Refuse(pstrError, "the file ends in " + strWhose);
        if (d.nFirst < 0 || d.nFirst > kMaxUnitSpecs || d.nCount < 0 || d.nCount > kMaxUnitSpecs - d.nFirst)
            return Refuse(pstrError, strWhose + " do not fit the table of " + std::to_string(kMaxUnitSpecs) +
                                         " unit records (" + std::to_string(d.nFirst) + " before, " +
                                         std::to_string(d.nCount) + " added)");
        const size_t cbRecords = size_t(d.nCount) * size_t(kDesignRecordBytes);
        if (in.Left() < cbRecords) return Refuse(pstrError, "the file ends in " + strWhose);
        d.pRecords = in.Here();
        for (int32_t i = 0; i < d.nCount; ++i)
            if (int32_t(GetU32(d.pRecords + size_t(i) * size_t(kDesignRecordBytes))) != p)
                return Refuse(pstrError, strWhose + ": design " + std::to_string(i) + " names another player");
        in.Skip(cbRecords);
    }
    return true;
}

void WriteAddedDesigns(std::vector<uint8_t>& out)
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        const std::vector<DesignBytes>& designs = GetAddedDesigns(p);
        const int nCount = int(std::min<size_t>(designs.size(), size_t(g_anUnitSpecCount[p])));
        PutU32(out, uint32_t(int(g_anUnitSpecCount[p]) - nCount));
        PutU32(out, uint32_t(nCount));
        for (int i = 0; i < nCount; ++i) out.insert(out.end(), designs[size_t(i)].begin(), designs[size_t(i)].end());
    }
}

// Makes the unit records of the added designs again, behind those the level load made, so
// that the objects' unit record indices name them. Refused when the level load made another
// number of records than the saved match had, or when a design is one the command would
// refuse (a component outside its table, a figure out of bounds, no terminated name).
bool ApplyAddedDesigns(const SavedDesigns* aDesigns, std::string* pstrError)
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        const SavedDesigns& d = aDesigns[p];
        const std::string strWhose = "player " + std::to_string(p) + "'s designs";
        if (d.nCount == 0) continue;
        if (d.nFirst != int32_t(g_anUnitSpecCount[p]))
            return Refuse(pstrError, strWhose + " follow unit record " + std::to_string(d.nFirst) +
                                         ", but the level made " + std::to_string(g_anUnitSpecCount[p]));
        if (d.nCount > kMaxUnitSpecs - int32_t(g_anDesignRecordCount[p]))
            return Refuse(pstrError, strWhose + " are more than the design records can hold");
        for (int32_t i = 0; i < d.nCount; ++i)
            if (!FillUnitSpecFromDesign(d.pRecords + size_t(i) * size_t(kDesignRecordBytes), nullptr, nullptr))
                return Refuse(pstrError, strWhose + ": design " + std::to_string(i) + " is not a sound design");
    }
    for (int p = 0; p < kMaxPlayers; ++p)
        for (int32_t i = 0; i < aDesigns[p].nCount; ++i)
            if (!AddDesignedUnitSpec(aDesigns[p].pRecords + size_t(i) * size_t(kDesignRecordBytes)))
                return Refuse(pstrError, "player " + std::to_string(p) + "'s designs: design " + std::to_string(i) +
                                             " cannot be added");
    return true;
}

// Parts 1 to 10 and the added designs. The reader stops before part 11.
bool ReadHead(CRecordReader& in, SavedHead* pHead, std::string* pstrError)
{
    if (in.Left() < kGameSetupSize) return Refuse(pstrError, "the file is shorter than a game set-up");
    std::string why;
    if (!pHead->setup.Read(in.Here(), kGameSetupSize, &why)) return Refuse(pstrError, "the game set-up is damaged: " + why);
    in.Skip(kGameSetupSize);
    pHead->setup.m_bSavedGame = 1;
    if (pHead->setup.m_nHumans + pHead->setup.m_nComputers < 1)
        return Refuse(pstrError, "the game set-up has no players");
    uint32_t dwStart = 0, dwSeed = 0;
    if (!in.ReadI32(&pHead->nVersion) || !in.ReadU32(&dwStart) || !in.ReadI32(&pHead->nAISlice) || !in.ReadU32(&dwSeed))
        return Refuse(pstrError, "the file ends in the clock values");
    if (pHead->nVersion < kOldestSavedGameVersion || pHead->nVersion > kSavedGameVersion)
        return Refuse(pstrError, "the version " + std::to_string(pHead->nVersion) + " is not one this program reads (" +
                                     std::to_string(kOldestSavedGameVersion) + " to " +
                                     std::to_string(kSavedGameVersion) + ")");
    if (pHead->nAISlice < 0) return Refuse(pstrError, "the slice number is negative");
    pHead->dwSliceGameStart = dwStart;
    pHead->dwRandSeed = dwSeed;
    const size_t cbGrid = CResourceDeposit::MeasureGrid(in.Here(), in.Left());
    if (cbGrid == 0) return Refuse(pstrError, "the resource piles' block is damaged");
    pHead->pGrid = in.Here();
    pHead->cbGrid = cbGrid;
    in.Skip(cbGrid);
    if (!in.ReadU32(&pHead->dwNextOfferTime) || !in.ReadU32(&pHead->dwLastMarketUpdate) ||
        !in.ReadU32(&pHead->dwOfferNextId))
        return Refuse(pstrError, "the file ends in the economy's timers");
    int32_t nOffers = 0;
    if (!in.ReadI32(&nOffers)) return Refuse(pstrError, "the file ends before the offer count");
    if (nOffers < 0 || nOffers > kMaxSavedOffers)
        return Refuse(pstrError, "the offer count " + std::to_string(nOffers) + " is outside 0.." +
                                     std::to_string(kMaxSavedOffers));
    pHead->nOffers = nOffers;
    for (int i = 0; i < nOffers; ++i)
        if (!ReadOffer(in, &pHead->aOffers[i])) return Refuse(pstrError, "the file ends in the offers");
    for (float& f : pHead->afRates)
        if (!in.ReadF32(&f)) return Refuse(pstrError, "the file ends in the trade state");
    for (int32_t& n : pHead->anTotals)
        if (!in.ReadI32(&n)) return Refuse(pstrError, "the file ends in the trade state");
    if (pHead->nVersion >= 3 && !ReadAddedDesigns(in, pHead->aDesigns, pstrError)) return false;
    return true;
}

void ApplyHead(const SavedHead& h)
{
    g_dwSliceGameStart = h.dwSliceGameStart;
    g_dwGameTime = h.dwSliceGameStart;
    g_nAISlice = h.nAISlice;
    g_nRandSeed = h.dwRandSeed;
    CResourceDeposit::LoadGrid(h.pGrid, h.cbGrid);
    SliceLoopState loop = GetSliceLoopState();
    loop.dwNextOfferTime = h.dwNextOfferTime;
    loop.dwLastMarketUpdate = h.dwLastMarketUpdate;
    SetSliceLoopState(loop);
    ResetOffers();
    g_OfferList.dwNextId = h.dwOfferNextId;
    for (int i = 0; i < h.nOffers; ++i) {
        g_OfferList.aOffers[g_OfferList.nCount++] = h.aOffers[i];
        RefreshBuildPanelIfOpen();
    }
    std::memcpy(g_afMarketRates, h.afRates, sizeof g_afMarketRates);
    std::memcpy(g_anReferenceTotals, h.anTotals, sizeof g_anReferenceTotals);
}

// A match that failed half-way through its restoring is ended: nothing of it stays.
void AbandonRestoredMatch()
{
    EngineTrace("The saved game could not be restored: the match is ended");
    g_bMatchRunning = 0;
    ReleaseLevel();
    ClearMatchStartedFlag();
}

bool ReadWholeFile(HANDLE hFile, std::vector<uint8_t>* pBytes)
{
    pBytes->clear();
    uint8_t abBlock[65536];
    for (;;) {
        DWORD cbRead = 0;
        if (!ReadFile(hFile, abBlock, sizeof abBlock, &cbRead, nullptr)) return false;
        if (cbRead == 0) return true;
        pBytes->insert(pBytes->end(), abBlock, abBlock + cbRead);
        if (pBytes->size() > kMaxSavedGameBytes) return false;
    }
}

// The bytes of a saved game that its parts are read from: from version 4 on the file less its
// CRC-32, which must match them; versions 2 and 3 carry none and are read whole. The version
// word says only whether a CRC-32 follows (a single flipped bit never turns 4 into 2 or 3); a
// file too short to hold one is left to the head's reader, which says what is missing.
bool CheckedBody(const uint8_t* pData, size_t cbData, size_t* pcbBody, std::string* pstrError)
{
    *pcbBody = cbData;
    if (!pData || cbData < kGameSetupSize + 4) return true;
    const int32_t nVersion = int32_t(GetU32(pData + kGameSetupSize));
    if (nVersion >= kOldestSavedGameVersion && nVersion < kFirstCheckedSavedGameVersion) return true;
    if (cbData < kGameSetupSize + 4 + kSavedGameCrcBytes ||
        SavedGameCrc(pData, cbData - kSavedGameCrcBytes) != GetU32(pData + cbData - kSavedGameCrcBytes))
        return Refuse(pstrError, "the file is damaged: its CRC-32 does not match its contents");
    *pcbBody = cbData - kSavedGameCrcBytes;
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& strPath, const std::vector<uint8_t>& bytes, std::string* pstrError)
{
    const std::string strTemp = strPath + ".new";
    HANDLE hFile = CreateFileA(strTemp.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return Refuse(pstrError, "\"" + strTemp + "\" cannot be created");
    DWORD cbWritten = 0;
    const bool bWritten = WriteFile(hFile, bytes.data(), DWORD(bytes.size()), &cbWritten, nullptr) &&
                          cbWritten == bytes.size();
    CloseHandle(hFile);
    if (!bWritten || !MoveFileExA(strTemp.c_str(), strPath.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(strTemp.c_str());
        return Refuse(pstrError, "\"" + strPath + "\" cannot be written");
    }
    return true;
}

uint32_t SavedGameCrc(const uint8_t* pData, size_t cbData)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    while (cbData > 0) {
        const uInt n = uInt(std::min<size_t>(cbData, size_t(1) << 30));
        crc = crc32(crc, pData, n);
        pData += n;
        cbData -= n;
    }
    return uint32_t(crc);
}

void ResealSavedGame(std::vector<uint8_t>& file)
{
    if (file.size() < kSavedGameCrcBytes) return;
    const size_t cbBody = file.size() - kSavedGameCrcBytes;
    const uint32_t dwCrc = SavedGameCrc(file.data(), cbBody);
    for (size_t i = 0; i < kSavedGameCrcBytes; ++i) file[cbBody + i] = uint8_t(dwCrc >> (8 * i));
}

// ---- Paths and files ------------------------------------------------------------------------

bool MakeSavedGamePath(const char* pszName, std::string* pstrPath)
{
    if (!IsPlainName(pszName)) return false;
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    *pstrPath = std::string(szPath) + pszName + ".sav";
    return pstrPath->size() < MAX_PATH;
}

HANDLE OpenSavedGameFile(const char* pszName, DWORD dwAccess)
{
    std::string strPath;
    if (!MakeSavedGamePath(pszName, &strPath)) return INVALID_HANDLE_VALUE;
    if (dwAccess == GENERIC_READ) {
        EngineTrace("AISlice=%d Opening %s for loading game", g_nAISlice, strPath.c_str());
        return CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    EngineTrace("AISlice=%d Creating %s for saving game", g_nAISlice, strPath.c_str());
    return CreateFileA(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ---- The object record ----------------------------------------------------------------------

void WriteObjectRecord(std::vector<uint8_t>& out, const CGameObject* pObject)
{
    int nTable = -1;
    PutU32(out, uint32_t(SpecIndexOf(pObject, &nTable)));
    PutU16(out, pObject->m_oi);
    PutU16(out, pObject->m_wPlayer);
    PutF32(out, pObject->vWorldPos.x);
    PutF32(out, pObject->vWorldPos.y);
    PutF32(out, pObject->vWorldPos.z);
    PutF32(out, pObject->eWorldRot.x);
    PutF32(out, pObject->eWorldRot.y);
    PutF32(out, pObject->eWorldRot.z);
    PutU32(out, uint32_t(pObject->eWorldRot.m_nOrder));
    PutU32(out, uint32_t(pObject->m_bGivenUnit));
    PutU32(out, uint32_t(pObject->m_nOriginalOwner));
    PutU32(out, pObject->Type == kParatrooperType ? 1u : 0u);
    const bool bProjectile = IsProjectileType(pObject->Type);
    PutU32(out, bProjectile ? 1u : 0u);
    if (bProjectile) return;
    if (pObject->m_pSpec && pObject->m_pSpec->nTypeCode == kTruckType) {
        // -1: an object of the truck's unit record that carries no building (a birth of that
        // record makes a plain game object).
        const auto* pTruck = dynamic_cast<const ConstructionTruck*>(pObject);
        PutU32(out, uint32_t(pTruck ? pTruck->m_BuildingBirth.nSpecIndex : kNoCarriedKind));
    }
}

bool ReadObjectRecordHead(CRecordReader& in, int32_t nSpecIndex, ObjectRecordHead* pHead, std::string* pstrError)
{
    ObjectRecordHead& h = *pHead;
    h = ObjectRecordHead{};
    h.nSpecIndex = nSpecIndex;
    float* af = h.af;
    bool bRead = in.ReadU16(&h.oi) && in.ReadU16(&h.wOwner);
    for (int i = 0; i < 6; ++i) bRead = bRead && in.ReadF32(&af[i]);
    bRead = bRead && in.ReadI32(&h.nOrder) && in.ReadI32(&h.bGiven) && in.ReadI32(&h.nFirstOwner) &&
            in.ReadI32(&h.bParatrooper) && in.ReadI32(&h.bProjectile);
    if (!bRead) return Refuse(pstrError, "the file ends in an object record");
    if (h.bProjectile) return true;
    const uint16_t oi = h.oi, wOwner = h.wOwner;
    const int32_t bGiven = h.bGiven, nFirstOwner = h.nFirstOwner;
    const std::string strWhich = "object " + std::to_string(oi);
    // The owner, the one the birth is for, the unit record index and the object index are all
    // checked before anything is built.
    if (wOwner >= kMaxPlayers)
        return Refuse(pstrError, strWhich + ": the owner " + std::to_string(wOwner) + " is no player");
    if (bGiven && (nFirstOwner < 0 || nFirstOwner >= kMaxPlayers))
        return Refuse(pstrError, strWhich + ": the first owner " + std::to_string(nFirstOwner) + " is no player");
    const int nBirthOwner = bGiven ? nFirstOwner : wOwner;
    if (nSpecIndex < 0 || nSpecIndex >= g_anUnitSpecCount[nBirthOwner] || nSpecIndex >= kMaxUnitSpecs)
        return Refuse(pstrError, strWhich + ": the unit record index " + std::to_string(nSpecIndex) +
                                     " is outside player " + std::to_string(nBirthOwner) + "'s table");
    if (oi >= kMaxObjects || oi < wOwner * kObjectIdsPerPlayer + 1 ||
        oi > wOwner * kObjectIdsPerPlayer + kObjectIdsPerPlayer - 1)
        return Refuse(pstrError, strWhich + ": the index is outside player " + std::to_string(wOwner) + "'s range");
    h.nBirthOwner = nBirthOwner;
    h.pSpec = &g_aUnitSpecs[nBirthOwner][nSpecIndex];
    h.nType = h.bParatrooper ? int32_t(kParatrooperType) : h.pSpec->nTypeCode;
    if (h.nType == kTruckType) {
        if (!in.ReadI32(&h.nCarried))
            return Refuse(pstrError, strWhich + ": the file ends before the truck's carried kind");
        if (h.nCarried != kNoCarriedKind &&
            (h.nCarried < 0 || h.nCarried >= g_anUnitSpecCount[nBirthOwner] || h.nCarried >= kMaxUnitSpecs))
            return Refuse(pstrError, strWhich + ": the truck's carried kind " + std::to_string(h.nCarried) +
                                         " is outside the table");
        return true;
    }
    BirthClass eClass = GetBirthClass(h.nType);
    if (eClass == BirthSpecial) eClass = GetStructureEntry(h.nType).eClass;
    if (eClass == BirthPlain || eClass == BirthNone)
        return Refuse(pstrError, strWhich + ": its type code is unknown, and its record cannot be skipped");
    return true;
}

CGameObject* ReadObjectRecord(CRecordReader& in, int32_t nSpecIndex, bool* pbFailed, std::string* pstrError)
{
    *pbFailed = true;
    ObjectRecordHead h;
    if (!ReadObjectRecordHead(in, nSpecIndex, &h, pstrError)) return nullptr;
    if (h.bProjectile) {
        EngineTrace("*** - Reading shell information for oi=%d", int(h.oi));
        *pbFailed = false;
        return nullptr;
    }
    const uint16_t oi = h.oi, wOwner = h.wOwner;
    const int32_t bGiven = h.bGiven, nFirstOwner = h.nFirstOwner;
    const int nBirthOwner = h.nBirthOwner;
    const float* af = h.af;
    const int32_t nOrder = h.nOrder;
    const std::string strWhich = "object " + std::to_string(oi);
    if (g_apObjects[oi]) {
        Refuse(pstrError, strWhich + ": the index is used twice");
        return nullptr;
    }
    const UnitSpec* pSpec = &g_aUnitSpecs[nBirthOwner][nSpecIndex];
    EngineTrace("Reading object %d - %s", int(oi), pSpec->pszName ? pSpec->pszName : "");

    ObjectBirthMessage msg;
    msg.oi = oi;
    msg.nPlayer = uint16_t(nBirthOwner);
    msg.nSpecIndex = nSpecIndex;
    msg.vPos = Vec3(af[0], af[1], af[2]);
    msg.vRot = Vec3(af[3], af[4], af[5]);
    msg.nOrder = nOrder;
    msg.nExtra = 0;

    const int32_t nType = h.nType;
    CGameObject* pObject = nullptr;
    if (nType == kTruckType) {
        const int32_t k = h.nCarried;
        if (k == kNoCarriedKind) {
            // Built as its birth builds it.
            pObject = ConstructBirthClass(BirthPlain, &msg, pSpec);
        } else {
            // The orientation and the extra word of the building's birth come with the truck's
            // own record (from version 5 on).
            ObjectBirthMessage carried;
            carried.oi = oi;
            carried.nPlayer = msg.nPlayer;
            carried.nSpecIndex = k;
            carried.vPos = msg.vPos;
            carried.vRot = Vec3(0.0f, 0.0f, 0.0f);
            carried.nOrder = kBirthRotationOrder;
            pObject = ConstructConstructionTruck(&msg, pSpec, &carried, &g_aUnitSpecs[nBirthOwner][k]);
        }
    } else {
        BirthClass eClass = GetBirthClass(nType);
        bool bDoor = false;
        if (eClass == BirthSpecial) {
            const StructureEntry entry = GetStructureEntry(nType);
            eClass = entry.eClass;
            // Every structure but the plant variant and the deployable unit has a door.
            bDoor = eClass != BirthPlantVariant && eClass != BirthDeployableUnit;
        }
        if (eClass == BirthPlain || eClass == BirthNone) {
            EngineTrace("birth of unhandled object type - %08X", unsigned(nType));
            Refuse(pstrError, strWhich + ": its type code is unknown, and its record cannot be skipped");
            return nullptr;
        }
        if (eClass == BirthInfantry) msg.nExtra = pSpec->nInfantryValue;
        pObject = ConstructBirthClass(eClass, &msg, pSpec);
        if (pObject && bDoor)
            if (auto* pBuilding = dynamic_cast<CBuilding*>(pObject)) pBuilding->SetUpDoor();
    }
    if (!pObject) {
        Refuse(pstrError, strWhich + ": the object could not be built");
        return nullptr;
    }
    ++g_aPlayers[nBirthOwner].m_nObjectCount;
    if (bGiven) {
        EngineTrace("This was a given unit");
        --g_aPlayers[nFirstOwner].m_nGiftBalance;
        if (nFirstOwner != wOwner) {
            --g_aPlayers[nFirstOwner].m_nObjectCount;
            ChangeOwner(pObject, wOwner);
            ++g_aPlayers[wOwner].m_nObjectCount;
        }
        ++g_aPlayers[wOwner].m_nGiftBalance;
        pObject->m_nOriginalOwner = nFirstOwner;
        pObject->m_bGivenUnit = 1;
    }
    EngineTrace("Done reading object");
    *pbFailed = false;
    return pObject;
}

// ---- The file's part 20: the match-wide values ------------------------------------------------
//
// What the world keeps outside its objects and the parts above, and a restored match must go on
// from: the turn-around side counter of the aircraft, each player's object index cursor, the
// head lights' day check and the step between slices, the units' track sync, the obstacle
// passes' working set (a pass reads the count and the detour the last one left), the players'
// transport request queues, (before version 5) what the armed units' and the buildings' own
// records leave out (the reason of the current target, the weapons' shot and reload times, the
// last fatigue update), the standing trees and rocks, the flag word of every grid cell (the
// level load sets the terrain, flat-ground and deposit bits while the level's own objects and
// piles lie, which a restored match does not have at that time), the order of the objects filed
// on each cell and on each map square; then (before version 5) the turns of the buildings that
// are turning, the projectiles in flight, which are no objects of the table, the game rules' own
// state (the phases, the hunt, the turn, the end countdown and the flags) and, from version 5
// on, the computer players' shared draws of domains and templates and the commands queued for
// the next slice (orders the world gave in the slice that ran).

namespace {

constexpr uint16_t kNoObjectIndex = 0xFFFF;
constexpr int kTransportKinds = 11;

uint16_t IndexOfObject(const CGameObject* pObject)
{
    // The working set may name an object that has gone since: only a live object is named,
    // found by its address without touching it.
    if (!pObject) return kNoObjectIndex;
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (g_apObjects[oi] == pObject) return uint16_t(oi);
    return kNoObjectIndex;
}

void PutVec2(std::vector<uint8_t>& out, Vec2 v)
{
    PutF32(out, v.x);
    PutF32(out, v.z);
}

bool ReadVec2(CRecordReader& in, Vec2* pOut) { return in.ReadF32(&pOut->x) && in.ReadF32(&pOut->z); }

// The armed parts of an object in a fixed order: the object itself when armed, then its armed
// children (turrets).
std::vector<CArmed*> ArmedPartsOf(CGameObject* pObject)
{
    std::vector<CArmed*> parts;
    CArmed* pArmed = dynamic_cast<CArmed*>(pObject);
    if (!pArmed) return parts;
    parts.push_back(pArmed);
    for (CArmed* c = pArmed->GetFirstArmedChild(); c && parts.size() < 64; c = CArmed::GetNextArmedSibling(c))
        parts.push_back(c);
    return parts;
}

int WeaponCount(const CArmed* pArmed) { return std::min<int>(pArmed->m_nWeapons, kMaxArmedWeapons); }

// What the armed unit's own record of a version before 5 leaves out and its checksum reads: the
// reason of its current target and each weapon's shot and reload times and next muzzle.
struct ArmedExtra {
    CArmed* pArmed = nullptr;
    int32_t nWhy = 0;
    struct Shot {
        uint32_t dwNextShot = 0, dwReload = 0, dwReloadSpread = 0;
        uint16_t wMuzzle = 0;
    };
    std::vector<Shot> shots;
};

// Reads the armed units' extras, checked against the objects read; nothing is changed yet.
bool ReadArmedExtras(CRecordReader& in, std::vector<ArmedExtra>* pExtras, std::string* pstrError)
{
    int32_t nUnits = 0;
    if (!in.ReadCount(kMaxObjects, 4, &nUnits)) return Refuse(pstrError, "the armed units' values are damaged");
    for (int32_t u = 0; u < nUnits; ++u) {
        uint16_t oi = 0, nParts = 0;
        if (!in.ReadU16(&oi) || !in.ReadU16(&nParts)) return Refuse(pstrError, "the file ends in the armed units' values");
        CGameObject* pObject = oi < kMaxObjects ? g_apObjects[oi] : nullptr;
        const std::vector<CArmed*> parts = pObject ? ArmedPartsOf(pObject) : std::vector<CArmed*>();
        if (parts.empty() || parts.size() != nParts)
            return Refuse(pstrError, "the armed units' values name object " + std::to_string(oi) +
                                         ", which is no such armed unit");
        for (CArmed* pArmed : parts) {
            ArmedExtra e;
            e.pArmed = pArmed;
            uint16_t nWeapons = 0;
            if (!in.ReadI32(&e.nWhy) || !in.ReadU16(&nWeapons))
                return Refuse(pstrError, "the file ends in the armed units' values");
            if (nWeapons != WeaponCount(pArmed))
                return Refuse(pstrError, "object " + std::to_string(oi) + ": the saved weapons are not its own");
            e.shots.resize(nWeapons);
            for (ArmedExtra::Shot& s : e.shots)
                if (!in.ReadU32(&s.dwNextShot) || !in.ReadU32(&s.dwReload) || !in.ReadU32(&s.dwReloadSpread) ||
                    !in.ReadU16(&s.wMuzzle))
                    return Refuse(pstrError, "the file ends in the armed units' values");
            pExtras->push_back(std::move(e));
        }
    }
    return true;
}

void ApplyArmedExtras(const std::vector<ArmedExtra>& extras)
{
    for (const ArmedExtra& e : extras) {
        e.pArmed->why = e.nWhy;
        for (size_t i = 0; i < e.shots.size(); ++i)
            if (CWeapon* pWeapon = e.pArmed->m_apWeapons[i]) {
                pWeapon->m_dwNextShot = e.shots[i].dwNextShot;
                pWeapon->m_dwReload = e.shots[i].dwReload;
                pWeapon->m_dwReloadSpread = e.shots[i].dwReloadSpread;
                pWeapon->m_nCurrentMuzzle = e.shots[i].wMuzzle;
            }
    }
}

// The buildings' last fatigue update, which their own record of a version before 5 leaves out:
// a loaded building would count its workers' fatigue from the load on.
bool ReadBuildingExtras(CRecordReader& in, std::vector<std::pair<CBuilding*, uint32_t>>* pOut, std::string* pstrError)
{
    int32_t n = 0;
    if (!in.ReadCount(kMaxObjects, 6, &n)) return Refuse(pstrError, "the buildings' values are damaged");
    for (int32_t i = 0; i < n; ++i) {
        uint16_t oi = 0;
        uint32_t dwTime = 0;
        if (!in.ReadU16(&oi) || !in.ReadU32(&dwTime)) return Refuse(pstrError, "the file ends in the buildings' values");
        auto* pBuilding = oi < kMaxObjects ? dynamic_cast<CBuilding*>(g_apObjects[oi]) : nullptr;
        if (!pBuilding)
            return Refuse(pstrError, "the buildings' values name object " + std::to_string(oi) + ", which is no building");
        pOut->emplace_back(pBuilding, dwTime);
    }
    return true;
}

// The buildings that are turning (set up by a truck or turned by their owner), which their
// own record of a version before 5 leaves at rest: the state of the turn and its track, with
// the track's own times (the turn runs on the game clock, which a restored match goes on with).
struct BuildingTurn {
    CBuilding* pBuilding = nullptr;
    int32_t nState = 1;
    std::unique_ptr<CSpline> pTrack;
};

bool ReadBuildingTurns(CRecordReader& in, std::vector<BuildingTurn>* pOut, std::string* pstrError)
{
    int32_t n = 0;
    if (!in.ReadCount(kMaxObjects, 10, &n)) return Refuse(pstrError, "the buildings' turns are damaged");
    std::vector<bool> abNamed(kMaxObjects, false);
    for (int32_t i = 0; i < n; ++i) {
        uint16_t oi = 0;
        BuildingTurn t;
        uint32_t bTrack = 0;
        if (!in.ReadU16(&oi) || !in.ReadI32(&t.nState) || !in.ReadU32(&bTrack))
            return Refuse(pstrError, "the file ends in the buildings' turns");
        t.pBuilding = oi < kMaxObjects ? dynamic_cast<CBuilding*>(g_apObjects[oi]) : nullptr;
        if (!t.pBuilding || abNamed[oi])
            return Refuse(pstrError, "the buildings' turns name object " + std::to_string(oi) +
                                         ", which is no building or is named twice");
        abNamed[oi] = true;
        if (t.nState < 0 || t.nState > kLastRotationState || bTrack > 1)
            return Refuse(pstrError, "building " + std::to_string(oi) + ": its turn is damaged");
        if (bTrack) {
            t.pTrack = std::make_unique<CSpline>();
            // The turn runs on the game clock: it keeps the track's own times.
            uint32_t cbUsed = 0;
            if (!t.pTrack->LoadWithItsTimes(in.Here(), uint32_t(std::min<size_t>(in.Left(), UINT32_MAX)), &cbUsed))
                return Refuse(pstrError, "building " + std::to_string(oi) + ": its turn's track is damaged");
            in.Skip(cbUsed);
        }
        pOut->push_back(std::move(t));
    }
    return true;
}

void ApplyBuildingTurns(std::vector<BuildingTurn>& turns)
{
    for (BuildingTurn& t : turns) {
        CBuilding* p = t.pBuilding;
        p->StopRotation();
        p->m_nRotationState = t.nState;
        p->m_pRotationSpline = t.pTrack.release();
        p->ShowRotationMarker();
    }
}

void WriteMatchWideValues(std::vector<uint8_t>& out)
{
    PutU32(out, GetTurnSideCount());
    for (int p = 0; p < kMaxPlayers; ++p) PutU16(out, g_awObjectIdCurrent[p]);
    const SliceLoopState loop = GetSliceLoopState();
    PutU32(out, loop.bLightsChecked ? 1u : 0u);
    PutU32(out, loop.dwLastLightCheck);
    PutU32(out, loop.bDay ? 1u : 0u);
    PutU32(out, loop.bBetweenSlicesRan ? 1u : 0u);
    PutU32(out, loop.dwLastBetweenSlices);
    bool bSynced = false;
    uint32_t dwSyncedAt = 0;
    GetMovingUnitsSync(&bSynced, &dwSyncedAt);
    PutU32(out, bSynced ? 1u : 0u);
    PutU32(out, dwSyncedAt);
    // The obstacle passes' working set.
    for (int32_t n : {g_nObstacles, g_nObstaclesMet}) PutU32(out, uint32_t(n));
    PutVec2(out, g_vAvoidStart);
    PutVec2(out, g_vAvoidGoal);
    PutF32(out, g_fAvoidLength);
    PutF32(out, g_fAvoidMargin);
    for (int32_t n : {g_bAvoidPastGoal, g_nAvoidStatus, g_nAvoidCluster}) PutU32(out, uint32_t(n));
    PutVec2(out, g_vDetour);
    PutU32(out, uint32_t(g_nDetourIndex));
    for (const ObstacleRecord& r : g_aObstacles) {
        PutVec2(out, r.vEscape);
        PutF32(out, r.fDepth);
        PutF32(out, r.fDistance);
        PutVec2(out, r.vCentre);
        PutVec2(out, r.vPush);
        PutVec2(out, r.vClosest);
        PutF32(out, r.fRadius);
        PutU16(out, IndexOfObject(r.pObject));
    }
    // The transport request queues: each queue's three numbers, then its entries in queue
    // order (the free slots are never read).
    for (int p = 0; p < kMaxPlayers; ++p) {
        const TransportRequestQueue* pQueue = GetTransportRequestQueue(p);
        for (int32_t n : {pQueue->nFirst, pQueue->nNext, pQueue->nCount}) PutU32(out, uint32_t(n));
        for (int i = 0; i < pQueue->nCount && i < kTransportRequestSlots; ++i) {
            const TransportRequest& e = pQueue->aEntries[(pQueue->nFirst + i) % kTransportRequestSlots];
            PutU16(out, e.oiBuilding);
            PutU16(out, e.wTransporter);
            PutU32(out, uint32_t(e.nKind));
            PutU32(out, uint32_t(e.nPriority));
            PutU32(out, e.dwTime);
        }
    }
    // The trees and rocks, then the grid's flag words.
    SaveDecorationState(out);
    const int nCells = g_pObjectGrid ? g_pObjectGrid->nTotal : 0;
    PutU32(out, uint32_t(nCells));
    for (int i = 0; i < nCells; ++i) PutU32(out, g_pObjectGrid->pCells[i].dwFlags);
    // The objects filed on each cell, in the order of its chain (the movement code reads the
    // chain in order): the number of cells that hold any, then per cell its index, the count
    // and the object indices.
    std::vector<std::pair<int, std::vector<uint16_t>>> chains;
    for (int i = 0; i < nCells; ++i) {
        std::vector<uint16_t> chain;
        for (const CGameObject* o = g_pObjectGrid->pCells[i].pFirstObject; o && chain.size() < size_t(kMaxObjects);
             o = o->m_pNextInCell)
            chain.push_back(o->m_oi);
        if (!chain.empty()) chains.emplace_back(i, std::move(chain));
    }
    PutU32(out, uint32_t(chains.size()));
    for (const auto& [nCell, chain] : chains) {
        PutU32(out, uint32_t(nCell));
        PutU32(out, uint32_t(chain.size()));
        for (uint16_t oi : chain) PutU16(out, oi);
    }
    // The same for the map squares' chains (the objects of the table on them).
    chains.clear();
    for (size_t i = 0; i < g_MapSquares.squares.size(); ++i) {
        std::vector<uint16_t> chain;
        for (const CGameObject* o = g_MapSquares.squares[i].pFirstObject; o && chain.size() < size_t(kMaxObjects);
             o = o->m_pNextInSquare)
            if (o->m_oi < kMaxObjects && g_apObjects[o->m_oi] == o) chain.push_back(o->m_oi);
        if (!chain.empty()) chains.emplace_back(int(i), std::move(chain));
    }
    PutU32(out, uint32_t(chains.size()));
    for (const auto& [nSquare, chain] : chains) {
        PutU32(out, uint32_t(nSquare));
        PutU32(out, uint32_t(chain.size()));
        for (uint16_t oi : chain) PutU16(out, oi);
    }
    // The buildings turning, the projectiles in flight (no objects of the table: their own
    // part), then the game rules' state.
    SaveProjectilesInFlight(out);
    g_GameRules.SaveState(out);
    // The draws the computer players share (their domain and template choices).
    PutI32(out, g_nDomainChoiceCounter);
    PutI32(out, g_nTemplateChoiceCounter);
    // The commands queued for the next slice (the world's own orders of the slice that ran).
    const std::vector<std::vector<uint8_t>> commands = QueuedCommands();
    PutU32(out, uint32_t(commands.size()));
    for (const std::vector<uint8_t>& c : commands) out.insert(out.end(), c.begin(), c.end());
    // The computer players' orders given while the objects updated (a unit filed into a
    // task), which wait for the start of the next slice.
    const std::vector<std::vector<uint8_t>> orders = WaitingComputerOrders();
    PutU32(out, uint32_t(orders.size()));
    for (const std::vector<uint8_t>& o : orders) out.insert(out.end(), o.begin(), o.end());
}

struct MatchWideValues {
    uint32_t dwTurnSideCount = 0;
    uint16_t awCursor[kMaxPlayers] = {};
    uint32_t adwLoop[5] = {};
    uint32_t bSynced = 0, dwSyncedAt = 0;
    int32_t nObstacles = 0, nObstaclesMet = 0;
    Vec2 vStart, vGoal;
    float fLength = 0.0f, fMargin = 0.0f;
    int32_t bPastGoal = 0, nStatus = 0, nCluster = 0;
    Vec2 vDetour;
    int32_t nDetourIndex = 0;
    ObstacleRecord aObstacles[kObstacleSlots];
    uint16_t aoiObstacle[kObstacleSlots] = {};
    std::vector<TransportRequestQueue> queues;
};

// Reads part 20 up to the decorations; nothing is changed yet.
bool ReadMatchWideHead(CRecordReader& in, MatchWideValues* v, std::string* pstrError)
{
    const auto ends = [pstrError] { return Refuse(pstrError, "the file ends in the match-wide values"); };
    if (!in.ReadU32(&v->dwTurnSideCount)) return ends();
    for (int p = 0; p < kMaxPlayers; ++p) {
        if (!in.ReadU16(&v->awCursor[p])) return ends();
        if (v->awCursor[p] < g_awObjectIdFirst[p] || v->awCursor[p] > g_awObjectIdLast[p])
            return Refuse(pstrError, "player " + std::to_string(p) + "'s object index cursor is outside the player's range");
    }
    for (uint32_t& w : v->adwLoop)
        if (!in.ReadU32(&w)) return ends();
    if (!in.ReadU32(&v->bSynced) || !in.ReadU32(&v->dwSyncedAt)) return ends();
    if (!in.ReadI32(&v->nObstacles) || !in.ReadI32(&v->nObstaclesMet) || !ReadVec2(in, &v->vStart) ||
        !ReadVec2(in, &v->vGoal) || !in.ReadF32(&v->fLength) || !in.ReadF32(&v->fMargin) ||
        !in.ReadI32(&v->bPastGoal) || !in.ReadI32(&v->nStatus) || !in.ReadI32(&v->nCluster) ||
        !ReadVec2(in, &v->vDetour) || !in.ReadI32(&v->nDetourIndex))
        return ends();
    if (v->nObstacles < 0 || v->nObstacles > kMaxObstacles || v->nObstaclesMet < 0 || v->nDetourIndex < 0 ||
        v->nDetourIndex >= kObstacleSlots || v->nStatus < AVOID_NOTHING || v->nStatus > AVOID_BLOCKED)
        return Refuse(pstrError, "the obstacle working set is damaged");
    for (int i = 0; i < kObstacleSlots; ++i) {
        ObstacleRecord& r = v->aObstacles[i];
        if (!ReadVec2(in, &r.vEscape) || !in.ReadF32(&r.fDepth) || !in.ReadF32(&r.fDistance) ||
            !ReadVec2(in, &r.vCentre) || !ReadVec2(in, &r.vPush) || !ReadVec2(in, &r.vClosest) ||
            !in.ReadF32(&r.fRadius) || !in.ReadU16(&v->aoiObstacle[i]))
            return ends();
        const uint16_t oi = v->aoiObstacle[i];
        if (oi != kNoObjectIndex && (oi >= kMaxObjects || !g_apObjects[oi]))
            return Refuse(pstrError, "the obstacle working set names object " + std::to_string(oi) + ", which is none");
    }
    v->queues.resize(kMaxPlayers);
    for (int p = 0; p < kMaxPlayers; ++p) {
        TransportRequestQueue& q = v->queues[size_t(p)];
        if (!in.ReadI32(&q.nFirst) || !in.ReadI32(&q.nNext) || !in.ReadI32(&q.nCount)) return ends();
        if (q.nFirst < 0 || q.nFirst >= kTransportRequestSlots || q.nNext < 0 || q.nNext >= kTransportRequestSlots ||
            q.nCount < 0 || q.nCount > kTransportRequestSlots)
            return Refuse(pstrError, "player " + std::to_string(p) + "'s transport request queue is damaged");
        for (int i = 0; i < q.nCount; ++i) {
            TransportRequest& e = q.aEntries[(q.nFirst + i) % kTransportRequestSlots];
            if (!in.ReadU16(&e.oiBuilding) || !in.ReadU16(&e.wTransporter) || !in.ReadI32(&e.nKind) ||
                !in.ReadI32(&e.nPriority) || !in.ReadU32(&e.dwTime))
                return ends();
            if (e.nKind < 0 || e.nKind >= kTransportKinds)
                return Refuse(pstrError, "player " + std::to_string(p) + "'s transport request queue is damaged");
        }
    }
    return true;
}

void ApplyMatchWideHead(const MatchWideValues& v)
{
    SetTurnSideCount(v.dwTurnSideCount);
    for (int p = 0; p < kMaxPlayers; ++p) g_awObjectIdCurrent[p] = v.awCursor[p];
    SliceLoopState loop = GetSliceLoopState();
    loop.bLightsChecked = v.adwLoop[0] != 0;
    loop.dwLastLightCheck = v.adwLoop[1];
    loop.bDay = v.adwLoop[2] != 0;
    loop.bBetweenSlicesRan = v.adwLoop[3] != 0;
    loop.dwLastBetweenSlices = v.adwLoop[4];
    SetSliceLoopState(loop);
    // The objects were born again before the day the check found was known, and the file holds
    // no lights of theirs: they take the lights of that day, or a match restored at night would
    // keep them dark until the next dusk.
    for (CGameObject* p : g_apObjects)
        if (p) p->m_bLightsInitial = p->m_bLightsOn = loop.bDay ? 0 : 1;
    SetMovingUnitsSync(v.bSynced != 0, v.dwSyncedAt);
    g_nObstacles = v.nObstacles;
    g_nObstaclesMet = v.nObstaclesMet;
    g_vAvoidStart = v.vStart;
    g_vAvoidGoal = v.vGoal;
    g_fAvoidLength = v.fLength;
    g_fAvoidMargin = v.fMargin;
    g_bAvoidPastGoal = v.bPastGoal;
    g_nAvoidStatus = v.nStatus;
    g_nAvoidCluster = v.nCluster;
    g_vDetour = v.vDetour;
    g_nDetourIndex = v.nDetourIndex;
    for (int i = 0; i < kObstacleSlots; ++i) {
        g_aObstacles[i] = v.aObstacles[i];
        g_aObstacles[i].pObject = v.aoiObstacle[i] == kNoObjectIndex ? nullptr : g_apObjects[v.aoiObstacle[i]];
    }
    for (int p = 0; p < kMaxPlayers; ++p) *GetTransportRequestQueue(p) = v.queues[size_t(p)];
}

// Reads the chains of cells or squares: the count, then per cell in ascending order its index,
// the count and the object indices; every object named once and live.
bool ReadChains(CRecordReader& in, int nPlaces, const std::string& strWhat,
                std::vector<std::pair<int32_t, std::vector<uint16_t>>>* pChains, std::string* pstrError)
{
    int32_t nChains = 0;
    if (!in.ReadI32(&nChains)) return Refuse(pstrError, "the file ends before " + strWhat);
    if (nChains < 0 || nChains > nPlaces) return Refuse(pstrError, strWhat + " are damaged");
    if (size_t(nChains) * 10 > in.Left()) return Refuse(pstrError, "the file ends in " + strWhat);
    pChains->assign(static_cast<size_t>(nChains), {});
    std::vector<bool> abNamed(kMaxObjects, false);
    int32_t nLast = -1;
    for (auto& [nPlace, chain] : *pChains) {
        int32_t nCount = 0;
        if (!in.ReadI32(&nPlace) || !in.ReadCount(kMaxObjects, 2, &nCount))
            return Refuse(pstrError, "the file ends in " + strWhat);
        if (nPlace <= nLast || nPlace >= nPlaces || nCount < 1) return Refuse(pstrError, strWhat + " are damaged");
        nLast = nPlace;
        chain.resize(size_t(nCount));
        for (uint16_t& oi : chain) {
            if (!in.ReadU16(&oi)) return Refuse(pstrError, "the file ends in " + strWhat);
            if (oi >= kMaxObjects || !g_apObjects[oi] || abNamed[oi])
                return Refuse(pstrError, strWhat + " name object " + std::to_string(oi) + ", which is none or is named twice");
            abNamed[oi] = true;
        }
    }
    return true;
}

// A shared draw is the remainder of a sum of weights: never negative, and far from the end of
// its 32 bits, where the next draw's step would wrap.
constexpr int32_t kMaxSharedDraw = INT32_MAX / 2;
// A slice takes a bundle of commands: more than a few bundles never wait.
constexpr int32_t kMaxQueuedCommands = 65536;

// What a refused list of whole messages says: the file ends before it, its count is damaged,
// the file ends in one of them, one of them is damaged.
struct MessageListTexts {
    const char* pszEndsBefore;
    const char* pszCountDamaged;
    const char* pszEndsIn;
    const char* pszOneDamaged;
};

// Reads a count of whole messages and the messages, each no shorter than a header and no
// longer than a slice's bundle; null, or why the list is refused.
const char* ReadWholeMessages(CRecordReader& in, const MessageListTexts& texts, std::vector<std::vector<uint8_t>>* pOut)
{
    int32_t nMessages = 0;
    if (in.Left() < 4) return texts.pszEndsBefore;
    // Each whole: its size word tells its length.
    if (!in.ReadCount(kMaxQueuedCommands, kGameMessageHeaderSize, &nMessages)) return texts.pszCountDamaged;
    pOut->clear();
    for (int32_t i = 0; i < nMessages; ++i) {
        const int32_t nSize = in.Left() >= 8 ? int32_t(GetU32(in.Here() + 4)) : -1;
        if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > kBundleCapacity || size_t(nSize) > in.Left())
            return size_t(std::max(nSize, 0)) > in.Left() && nSize <= int32_t(kBundleCapacity) ? texts.pszEndsIn
                                                                                               : texts.pszOneDamaged;
        pOut->emplace_back(in.Here(), in.Here() + nSize);
        in.Skip(size_t(nSize));
    }
    return nullptr;
}

const MessageListTexts kQueuedCommandTexts = {
    "the file ends before the commands queued for the next slice",
    "the commands queued for the next slice are damaged",
    "the file ends in a command queued for the next slice",
    "a command queued for the next slice is damaged",
};
const MessageListTexts kWaitingOrderTexts = {
    "the file ends before the computer players' orders waiting for the next slice",
    "the computer players' orders waiting for the next slice are damaged",
    "the file ends in a computer player's order waiting for the next slice",
    "a computer player's order waiting for the next slice is damaged",
};

// Reads the values after the map squares' chains: the buildings' turns, the projectiles in
// flight, which are built but not yet in flight, the game rules' state, which is applied,
// (from version 5 on) the computer players' shared draws and the commands queued for the next
// slice, and (from version 6 on) the computer players' orders waiting for it. A file of
// version 2 ends before them.
bool ReadMatchWideTail(CRecordReader& in, int32_t nVersion, std::vector<BuildingTurn>* pTurns,
                       std::vector<CProjectile*>* pProjectiles, std::vector<std::vector<uint8_t>>* pCommands,
                       std::vector<std::vector<uint8_t>>* pOrders, std::string* pstrError)
{
    if (nVersion < 3 && in.Left() == 0) return true;
    if (nVersion < kWholeStateRecordVersion && !ReadBuildingTurns(in, pTurns, pstrError)) return false;
    std::string why;
    if (!ReadProjectilesInFlight(in, nVersion, pProjectiles, &why)) return Refuse(pstrError, why);
    if (!g_GameRules.ReadState(in, &why)) {
        DiscardProjectiles(pProjectiles);
        return Refuse(pstrError, why);
    }
    if (nVersion < kWholeStateRecordVersion) return true;
    int32_t nDomainDraw = 0, nTemplateDraw = 0;
    const char* pszWhy = nullptr;
    if (!in.ReadI32(&nDomainDraw) || !in.ReadI32(&nTemplateDraw))
        pszWhy = "the file ends in the computer players' shared draws";
    else if (nDomainDraw < 0 || nTemplateDraw < 0 || nDomainDraw > kMaxSharedDraw || nTemplateDraw > kMaxSharedDraw)
        pszWhy = "the computer players' shared draws are damaged";
    else
        pszWhy = ReadWholeMessages(in, kQueuedCommandTexts, pCommands);
    if (!pszWhy && nVersion >= kWaitingOrdersVersion) pszWhy = ReadWholeMessages(in, kWaitingOrderTexts, pOrders);
    // Each command and order as its type has it: its size, and every float it carries finite.
    // The orders run without the checks of a command from outside: each must also be of a
    // type that is run.
    std::string strWhy = pszWhy ? pszWhy : "";
    const auto checkList = [&strWhy](const std::vector<std::vector<uint8_t>>& list, const MessageListTexts& texts,
                                     bool bRunnable) {
        for (size_t i = 0; strWhy.empty() && i < list.size(); ++i) {
            std::string why;
            if (!IsSoundSavedCommand(list[i], &why))
                strWhy = std::string(texts.pszOneDamaged) + " (" + std::to_string(i) + ", " + why + ")";
            else if (bRunnable && !IsRunnableComputerOrder(list[i]))
                strWhy = texts.pszOneDamaged;
        }
    };
    if (pCommands) checkList(*pCommands, kQueuedCommandTexts, false);
    if (pOrders) checkList(*pOrders, kWaitingOrderTexts, true);
    if (!strWhy.empty()) {
        DiscardProjectiles(pProjectiles);
        return Refuse(pstrError, strWhy);
    }
    g_nDomainChoiceCounter = nDomainDraw;
    g_nTemplateChoiceCounter = nTemplateDraw;
    return true;
}

bool ReadMatchWideValues(CRecordReader& in, int32_t nVersion, std::string* pstrError)
{
    MatchWideValues v;
    if (!ReadMatchWideHead(in, &v, pstrError)) return false;
    // Files before version 5 keep here what the armed units' and the buildings' records leave out.
    std::vector<ArmedExtra> armed;
    std::vector<std::pair<CBuilding*, uint32_t>> buildings;
    if (nVersion < kWholeStateRecordVersion &&
        (!ReadArmedExtras(in, &armed, pstrError) || !ReadBuildingExtras(in, &buildings, pstrError)))
        return false;
    if (!LoadDecorationState(in)) return Refuse(pstrError, "the trees and rocks do not fit the level's");
    int32_t nCells = 0;
    const int nGrid = g_pObjectGrid ? g_pObjectGrid->nTotal : 0;
    if (!in.ReadI32(&nCells)) return Refuse(pstrError, "the file ends before the grid's flags");
    if (nCells != nGrid)
        return Refuse(pstrError, "the grid's flags are for " + std::to_string(nCells) + " cells, the level has " +
                                     std::to_string(nGrid));
    std::vector<uint32_t> flags(static_cast<size_t>(nCells));
    for (uint32_t& dw : flags)
        if (!in.ReadU32(&dw)) return Refuse(pstrError, "the file ends in the grid's flags");
    std::vector<std::pair<int32_t, std::vector<uint16_t>>> chains, squareChains;
    if (!ReadChains(in, nCells, "the grid's chains", &chains, pstrError)) return false;
    if (!ReadChains(in, int(g_MapSquares.squares.size()), "the map squares' chains", &squareChains, pstrError))
        return false;
    std::vector<BuildingTurn> turns;
    std::vector<CProjectile*> projectiles;
    std::vector<std::vector<uint8_t>> commands, orders;
    if (!ReadMatchWideTail(in, nVersion, &turns, &projectiles, &commands, &orders, pstrError)) return false;
    DropAllProjectiles();
    AdoptProjectiles(projectiles);
    ResetLocalDelivery();
    for (const std::vector<uint8_t>& c : commands)
        AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(c.data()), c.size());
    PutBackWaitingComputerOrders(orders);
    ApplyMatchWideHead(v);
    ApplyArmedExtras(armed);
    for (const auto& [pBuilding, dwTime] : buildings) pBuilding->m_dwLastFatigueUpdate = dwTime;
    ApplyBuildingTurns(turns);
    for (int i = 0; i < nCells; ++i) {
        g_pObjectGrid->pCells[i].dwFlags = flags[size_t(i)];
        g_pObjectGrid->pCells[i].pFirstObject = nullptr;
    }
    for (CGameObject* p : g_apObjects)
        if (p) p->m_pNextInCell = nullptr;
    for (const auto& [nCell, chain] : chains) {
        CGameObject** ppNext = &g_pObjectGrid->pCells[nCell].pFirstObject;
        for (uint16_t oi : chain) {
            CGameObject* p = g_apObjects[oi];
            p->nFieldOn = g_pObjectGrid->pCells[nCell].nIndex;
            *ppNext = p;
            ppNext = &p->m_pNextInCell;
        }
    }
    // The squares: the objects of the table in the saved order, any other object of a chain
    // after them. A unit hidden in a tunnel stands on no square (its link is the tunnel
    // chain's).
    std::vector<std::vector<CGameObject*>> others(g_MapSquares.squares.size());
    for (size_t i = 0; i < g_MapSquares.squares.size(); ++i) {
        int nSteps = 0;
        for (CGameObject* o = g_MapSquares.squares[i].pFirstObject; o && ++nSteps <= kMaxObjects; o = o->m_pNextInSquare)
            if (!(o->m_oi < kMaxObjects && g_apObjects[o->m_oi] == o)) others[i].push_back(o);
        g_MapSquares.squares[i].pFirstObject = nullptr;
    }
    for (CGameObject* p : g_apObjects)
        if (p) {
            p->m_pNextInSquare = nullptr;
            p->m_wSquare = kNoObject;
        }
    auto link = [](size_t nSquare, const std::vector<CGameObject*>& objects) {
        CGameObject** ppNext = &g_MapSquares.squares[nSquare].pFirstObject;
        while (*ppNext) ppNext = &(*ppNext)->m_pNextInSquare;
        for (CGameObject* p : objects) {
            p->m_wSquare = uint16_t(nSquare);
            p->m_pNextInSquare = nullptr;
            *ppNext = p;
            ppNext = &p->m_pNextInSquare;
        }
    };
    for (const auto& [nSquare, chain] : squareChains) {
        std::vector<CGameObject*> objects;
        for (uint16_t oi : chain) objects.push_back(g_apObjects[oi]);
        link(size_t(nSquare), objects);
    }
    for (size_t i = 0; i < others.size(); ++i) link(i, others[i]);
    g_bObjectSetChanged = true;
    return true;
}

} // namespace

// ---- The writer -----------------------------------------------------------------------------

namespace {

// Objects are written so that their births rebuild each player's chain of objects in the
// same order: every birth goes to the front of its owner's chain, so each chain is written
// from its last object to its first; objects of no chain follow by index.
std::vector<const CGameObject*> ObjectsInWritingOrder()
{
    std::vector<const CGameObject*> order;
    std::vector<bool> abWritten(kMaxObjects, false);
    for (int p = 0; p < kMaxPlayers; ++p) {
        std::vector<const CGameObject*> chain;
        int nSteps = 0;
        for (const CGameObject* o = g_aPlayers[p].GetFirstObject(); o && nSteps < kMaxObjects;
             o = o->m_pNextOwned, ++nSteps)
            if (o->m_oi < kMaxObjects && g_apObjects[o->m_oi] == o) chain.push_back(o);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (abWritten[(*it)->m_oi]) continue;
            abWritten[(*it)->m_oi] = true;
            order.push_back(*it);
        }
    }
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (g_apObjects[oi] && !abWritten[oi]) order.push_back(g_apObjects[oi]);
    return order;
}

} // namespace

void WriteSavedGame(std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    // 1: the set-up, marked as a saved game's.
    CGameSetup setup = g_GameSetup;
    setup.m_bSavedGame = 1;
    const size_t at = out.size();
    out.resize(at + kGameSetupSize);
    setup.Write(out.data() + at);
    // 2 to 5: the version, the clock (between slices: the slice that ran last, which the
    // reader moves on by one) and the random state.
    PutU32(out, uint32_t(kSavedGameVersion));
    PutU32(out, g_dwSliceGameStart);
    PutU32(out, uint32_t(g_nAISlice > 0 ? g_nAISlice - 1 : 0));
    PutU32(out, g_nRandSeed);
    // 6: the resource piles.
    CResourceDeposit::SaveGrid(out);
    // 7, 8: the next offer time and the last market update; the offer list's next id.
    const SliceLoopState loop = GetSliceLoopState();
    PutU32(out, loop.dwNextOfferTime);
    PutU32(out, loop.dwLastMarketUpdate);
    PutU32(out, g_OfferList.dwNextId);
    // 9: the offers.
    const int nOffers = std::min(g_OfferList.nCount, kMaxSavedOffers);
    PutU32(out, uint32_t(nOffers));
    for (int i = 0; i < nOffers; ++i) WriteOffer(out, g_OfferList.aOffers[i]);
    // 10: the trade state.
    for (float f : g_afMarketRates) PutF32(out, f);
    for (int32_t n : g_anReferenceTotals) PutU32(out, uint32_t(n));
    // The designs added in the match, whose unit records the objects may name.
    WriteAddedDesigns(out);
    // 11: the objects, each record followed by the object's own.
    for (const CGameObject* pObject : ObjectsInWritingOrder()) WriteWholeObject(out, pObject);
    PutU32(out, uint32_t(kEndOfObjectList));
    // 12: the slice phase.
    PutU32(out, uint32_t(g_nSlicePhase));
    // 13: the transit registry.
    g_TunnelObjects.Save(out);
    // 14: the birth phase.
    PutU32(out, uint32_t(GetBirthPhase()));
    // 15: the tunnel references of the objects that have one.
    for (int oi = 0; oi < kMaxObjects; ++oi) {
        const CGameObject* pObject = g_apObjects[oi];
        if (!pObject || IsProjectileType(pObject->Type)) continue;
        PutU16(out, uint16_t(oi));
        pObject->WriteTunnelItemRef(out);
    }
    PutU16(out, kEndOfLinkList);
    // 16: the registry's links.
    g_TunnelObjects.SaveLinksAll(out);
    // 17: the players.
    const int nPlayers = std::min(g_GameSetup.m_nHumans + g_GameSetup.m_nComputers, kMaxPlayers);
    for (int p = 0; p < nPlayers; ++p) {
        PutU32(out, uint32_t(g_aPlayers[p].m_bComputer));
        g_aPlayers[p].SaveBlock(out);
    }
    // 18: the light state; 19: the last automatic sale.
    g_DayCycle.WriteState(out);
    PutU32(out, loop.dwLastAutoSale);
    // 20: the match-wide values.
    WriteMatchWideValues(out);
    // 21: the children's squares.
    std::vector<const CGameObject*> tops;
    for (const CGameObject* pObject : g_apObjects)
        if (pObject && !IsProjectileType(pObject->Type)) tops.push_back(pObject);
    WriteChildSquares(out, tops);
    // The CRC-32 of all of it.
    PutU32(out, SavedGameCrc(out.data() + start, out.size() - start));
}

bool SaveGameToFile(const char* pszName, std::string* pstrError)
{
    std::string strPath;
    if (!MakeSavedGamePath(pszName, &strPath))
        return Refuse(pstrError, "a saved game's name is a plain name (no folder, \":\" or \"..\")");
    std::vector<uint8_t> bytes;
    WriteSavedGame(bytes);
    return WriteFileAtomically(strPath, bytes, pstrError);
}

bool ReadSavedGameBytes(const std::string& strPath, std::vector<uint8_t>* pBytes, std::string* pstrError)
{
    HANDLE hFile = CreateFileA(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return Refuse(pstrError, "\"" + strPath + "\" cannot be opened");
    const bool bRead = ReadWholeFile(hFile, pBytes);
    CloseHandle(hFile);
    if (!bRead) return Refuse(pstrError, "\"" + strPath + "\" cannot be read whole");
    return true;
}

bool WriteSavedGameFile(const std::string& strPath, std::string* pstrError)
{
    std::vector<uint8_t> bytes;
    WriteSavedGame(bytes);
    return WriteFileAtomically(strPath, bytes, pstrError);
}

// ---- The reader -----------------------------------------------------------------------------

namespace {

// The object's own record holds its owner, its gift and the kind a truck carries again, and
// the reader keeps the own record's. The object record the writer would write for the object
// as its own record left it must be the one read, but for the position and the angles (the
// own record's are kept, and decide nothing that a second read builds): else a second read
// would build another object, or refuse the file.
bool AgreesWithObjectRecord(const CGameObject* pObject, const uint8_t* pRecord, size_t cbRecord)
{
    constexpr size_t kPlaceFrom = 8, kPlaceTo = 8 + 6 * 4;
    std::vector<uint8_t> again;
    WriteObjectRecord(again, pObject);
    if (again.size() != cbRecord || cbRecord < kPlaceTo) return false;
    if (!std::equal(again.begin(), again.begin() + kPlaceFrom, pRecord) ||
        !std::equal(again.begin() + kPlaceTo, again.end(), pRecord + kPlaceTo))
        return false;
    // The unit record index names a place in the table of the one the birth is for.
    int nTable = -1;
    SpecIndexOf(pObject, &nTable);
    return nTable == (pObject->m_bGivenUnit ? pObject->m_nOriginalOwner : int(pObject->m_wPlayer));
}

CGameObject* ReadWholeObjectAfterSpec(CRecordReader& in, const uint8_t* pRecord, int32_t nSpec, int32_t nVersion,
                                      bool* pbFailed, std::string* pstrError)
{
    CGameObject* pObject = ReadObjectRecord(in, nSpec, pbFailed, pstrError);
    if (*pbFailed || !pObject) return nullptr;
    *pbFailed = true;
    const size_t cbRecord = size_t(in.Here() - pRecord);
    const std::string strWhich = "object " + std::to_string(pObject->m_oi);
    if (!pObject->LoadRecord(in, nVersion)) {
        Refuse(pstrError, strWhich + ": its own record is damaged");
        return pObject;
    }
    if (nVersion >= kWholeStateRecordVersion && !pObject->LoadRest(in)) {
        Refuse(pstrError, strWhich + ": the rest of its state is damaged");
        return pObject;
    }
    if (!AgreesWithObjectRecord(pObject, pRecord, cbRecord)) {
        Refuse(pstrError, strWhich + ": its own record gives another owner, first owner, unit record or "
                                     "carried kind than its object record");
        return pObject;
    }
    *pbFailed = false;
    return pObject;
}

} // namespace

bool ReadObjectTunnelReference(CRecordReader& in, CGameObject* pObject, int32_t nVersion, std::string* pstrError)
{
    const std::string strWhich = "object " + std::to_string(pObject->m_oi);
    // A reference names an item of the registry read before it: an id that names none
    // is a damaged link.
    const bool bNamesItem = in.Left() >= 4 && GetU32(in.Here()) == 1;
    if (!pObject->ReadTunnelItemRef(in, nVersion)) return Refuse(pstrError, strWhich + ": its tunnel reference is damaged");
    if (bNamesItem && !pObject->m_ptItem) return Refuse(pstrError, strWhich + ": its tunnel reference names no item");
    if ((pObject->State & kStateInTunnel) && pObject->pParent && (pObject->pParent->dwFlags & kParentDetachFlag))
        pObject->pParent->Detach(pObject, 0);
    return true;
}

namespace {

struct ChildSquare {
    uint16_t oiTop;       // the object of the table whose child (or child's child) it is
    uint16_t nOrdinal;    // its place among that object's children, depth first
    uint16_t wSquare;
};
constexpr size_t kChildSquareBytes = 6;

// Each child under pParent in depth-first order, with its place and its parent.
template <typename F>
void ForEachChild(CGameObject* pParent, uint16_t* pnOrdinal, int* pnSteps, F&& f)
{
    for (CGameObject* c = pParent->GetFirstGameObjectChild(); c && ++*pnSteps < kMaxObjects * 16;
         c = CGameObject::NextGameObjectSibling(c)) {
        f(c, pParent, (*pnOrdinal)++);
        ForEachChild(c, pnOrdinal, pnSteps, f);
    }
}

} // namespace

void GiveChildrenTheirParentsSquares(std::vector<CGameObject*> parents)
{
    int nSteps = 0;
    while (!parents.empty() && nSteps < kMaxObjects * 16) {
        CGameObject* pParent = parents.back();
        parents.pop_back();
        for (CGameObject* c = pParent->GetFirstGameObjectChild(); c && ++nSteps < kMaxObjects * 16;
             c = CGameObject::NextGameObjectSibling(c)) {
            c->m_wSquare = pParent->m_wSquare;
            parents.push_back(c);
        }
    }
}

void WriteChildSquares(std::vector<uint8_t>& out, const std::vector<const CGameObject*>& tops)
{
    std::vector<ChildSquare> squares;
    for (const CGameObject* pObject : tops) {
        uint16_t nOrdinal = 0;
        int nSteps = 0;
        ForEachChild(const_cast<CGameObject*>(pObject), &nOrdinal, &nSteps,
                     [&](CGameObject* c, CGameObject* pParent, uint16_t n) {
                         if (c->m_wSquare != pParent->m_wSquare) squares.push_back({pObject->m_oi, n, c->m_wSquare});
                     });
    }
    PutU32(out, uint32_t(squares.size()));
    for (const ChildSquare& c : squares) {
        PutU16(out, c.oiTop);
        PutU16(out, c.nOrdinal);
        PutU16(out, c.wSquare);
    }
}

bool ReadChildSquares(CRecordReader& in, const std::vector<bool>* pabTops, std::string* pstrError)
{
    int32_t nCount = 0;
    if (in.Left() < 4) return Refuse(pstrError, "the data ends before the children's squares");
    if (!in.ReadCount(kMaxObjects * 16, kChildSquareBytes, &nCount))
        return Refuse(pstrError, "the children's squares are damaged");
    std::vector<ChildSquare> squares(static_cast<size_t>(nCount));
    for (ChildSquare& c : squares)
        if (!in.ReadU16(&c.oiTop) || !in.ReadU16(&c.nOrdinal) || !in.ReadU16(&c.wSquare))
            return Refuse(pstrError, "the data ends in the children's squares");
    std::vector<std::pair<CGameObject*, uint16_t>> given;
    for (const ChildSquare& c : squares) {
        const bool bTop = c.oiTop < kMaxObjects && (!pabTops || (c.oiTop < pabTops->size() && (*pabTops)[c.oiTop]));
        CGameObject* pTop = bTop ? g_apObjects[c.oiTop] : nullptr;
        CGameObject* pChild = nullptr;
        uint16_t nOrdinal = 0;
        int nSteps = 0;
        if (pTop)
            ForEachChild(pTop, &nOrdinal, &nSteps, [&](CGameObject* o, CGameObject*, uint16_t n) {
                if (n == c.nOrdinal) pChild = o;
            });
        if (!pChild || (c.wSquare != kNoObject && c.wSquare >= g_MapSquares.squares.size()))
            return Refuse(pstrError, "the children's squares are damaged");
        given.emplace_back(pChild, c.wSquare);
    }
    for (const auto& [pChild, wSquare] : given) pChild->m_wSquare = wSquare;
    return true;
}

namespace {

bool ReadObjectList(CRecordReader& in, int32_t nVersion, std::string* pstrError)
{
    ForgetLoadedFollowing();
    for (int n = 0;; ++n) {
        if (n > kMaxObjects) return Refuse(pstrError, "the object list does not end");
        const uint8_t* pRecord = in.Here();
        int32_t nSpec = 0;
        if (!in.ReadI32(&nSpec)) return Refuse(pstrError, "the file ends in the object list");
        if (nSpec == kEndOfObjectList) {
            if (!ResolveLoadedFollowing()) return Refuse(pstrError, "a follower names a leader or a place that is not there");
            return true;
        }
        bool bFailed = false;
        ReadWholeObjectAfterSpec(in, pRecord, nSpec, nVersion, &bFailed, pstrError);
        if (bFailed) return false;
    }
}

bool ReadLinkList(CRecordReader& in, int32_t nVersion, std::string* pstrError)
{
    for (int n = 0;; ++n) {
        if (n > kMaxObjects) return Refuse(pstrError, "the link list does not end");
        uint16_t oi = 0;
        if (!in.ReadU16(&oi)) return Refuse(pstrError, "the file ends in the link list");
        if (oi == kEndOfLinkList) return true;
        CGameObject* pObject = oi < kMaxObjects ? g_apObjects[oi] : nullptr;
        if (!pObject) return Refuse(pstrError, "the link list names object " + std::to_string(oi) + ", which is none");
        if (!ReadObjectTunnelReference(in, pObject, nVersion, pstrError)) return false;
    }
}

bool ReadPlayers(CRecordReader& in, const CGameSetup& setup, int32_t nVersion, std::string* pstrError)
{
    const int nPlayers = setup.m_nHumans + setup.m_nComputers;
    for (int p = 0; p < nPlayers && p < kMaxPlayers; ++p) {
        CPlayer& player = g_aPlayers[p];
        player.Reset();
        player.ResetForGame();
        int32_t bComputer = 0;
        if (!in.ReadI32(&bComputer)) return Refuse(pstrError, "the file ends before player " + std::to_string(p));
        if (bComputer) player.StartGame(1);
        size_t cbUsed = 0;
        std::string why;
        if (!player.Load(in.Here(), in.Left(), nVersion, &cbUsed, &why) || cbUsed > in.Left())
            return Refuse(pstrError, "player " + std::to_string(p) + "'s block: " + why);
        in.Skip(cbUsed);
    }
    return true;
}

// A child of an object (a turret) stands on its parent's square, as every slice copies it down;
// the parents' squares are known once the squares' chains are read. (A child read with its
// parent took the square the parent's birth gave it, also when the parent was then hidden in a
// door or tunnel, where it stands on none.)
void GiveChildrenTheirParentsSquares()
{
    std::vector<CGameObject*> parents;
    for (CGameObject* p : g_apObjects)
        if (p) parents.push_back(p);
    GiveChildrenTheirParentsSquares(std::move(parents));
}

// What the file does not hold is made again from what it does: the index cursors, the
// official doors' exit queues.
void AfterObjectsRead()
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        uint16_t wLast = g_awObjectIdFirst[p];
        for (int oi = g_awObjectIdFirst[p]; oi <= g_awObjectIdLast[p] && oi < kMaxObjects; ++oi)
            if (g_apObjects[oi]) wLast = uint16_t(oi);
        g_awObjectIdCurrent[p] = wLast;
    }
    for (int oi = 0; oi < kMaxObjects; ++oi)
        if (auto* pEntrance = dynamic_cast<CTunnelEntrance*>(g_apObjects[oi])) pEntrance->RebuildExitQueue();
    g_bObjectSetChanged = true;
}

} // namespace

void WriteWholeObject(std::vector<uint8_t>& out, const CGameObject* pObject)
{
    WriteObjectRecord(out, pObject);
    if (IsProjectileType(pObject->Type)) return;
    pObject->Save(out);
    pObject->SaveRest(out);
}

CGameObject* ReadWholeObject(CRecordReader& in, bool* pbFailed, std::string* pstrError)
{
    *pbFailed = true;
    const uint8_t* pRecord = in.Here();
    int32_t nSpec = 0;
    if (!in.ReadI32(&nSpec)) {
        Refuse(pstrError, "the data ends before an object record");
        return nullptr;
    }
    return ReadWholeObjectAfterSpec(in, pRecord, nSpec, kSavedGameVersion, pbFailed, pstrError);
}

void AfterObjectsRestored(const std::vector<uint16_t>& aRestored)
{
    std::vector<CGameObject*> parents;
    for (uint16_t oi : aRestored)
        if (oi < kMaxObjects && g_apObjects[oi]) parents.push_back(g_apObjects[oi]);
    GiveChildrenTheirParentsSquares(std::move(parents));
    AfterObjectsRead();
}

bool CheckSavedGameHead(const uint8_t* pData, size_t cbData, CGameSetup* pSetup, std::string* pstrError)
{
    size_t cbBody = 0;
    if (!CheckedBody(pData, cbData, &cbBody, pstrError)) return false;
    CRecordReader in(pData, cbBody);
    SavedHead head;
    NonFiniteNumberNoted() = false;
    if (!ReadHead(in, &head, pstrError)) return NameNonFiniteNumber(pstrError);
    if (pSetup) *pSetup = head.setup;
    return true;
}

namespace {

bool ReadGlobalParts(CRecordReader& in, std::string* pstrError)
{
    CRecordReader headIn = in;
    SavedHead head;
    if (!ReadHead(headIn, &head, pstrError)) return false;
    EngineTrace("ReadGlobalData(%d)", head.nVersion);
    ApplyHead(head);
    in = headIn;
    const int32_t v = head.nVersion;
    if (!ApplyAddedDesigns(head.aDesigns, pstrError)) return false;
    if (!ReadObjectList(in, v, pstrError)) {
        ForgetLoadedFollowing();
        return false;
    }
    int32_t nSlicePhase = 0, nBirthPhase = 0;
    if (!in.ReadI32(&nSlicePhase)) return Refuse(pstrError, "the file ends after the object list");
    if (!g_TunnelObjects.Load(in, v)) return Refuse(pstrError, "the transit registry is damaged");
    if (!in.ReadI32(&nBirthPhase)) return Refuse(pstrError, "the file ends after the transit registry");
    if (!ReadLinkList(in, v, pstrError)) return false;
    if (!g_TunnelObjects.LoadLinksAll(in, v)) return Refuse(pstrError, "the transit registry's links are damaged");
    if (!ReadPlayers(in, head.setup, v, pstrError)) return false;
    if (in.Left() < kLightStateBytes) return Refuse(pstrError, "the file ends in the light state");
    std::string strLightError;
    if (!g_DayCycle.ReadState(in.Here(), kLightStateBytes, &strLightError)) return Refuse(pstrError, strLightError);
    in.Skip(kLightStateBytes);
    uint32_t dwLastAutoSale = 0;
    if (!in.ReadU32(&dwLastAutoSale)) return Refuse(pstrError, "the file ends before the last automatic sale");
    SliceLoopState loop = GetSliceLoopState();
    loop.dwLastAutoSale = dwLastAutoSale;
    SetSliceLoopState(loop);
    g_nSlicePhase = nSlicePhase >= 0 && nSlicePhase <= 2 ? nSlicePhase : 0;
    SetBirthPhase(nBirthPhase);
    AfterObjectsRead();
    // Last, so that what the objects' and the players' loads set in the grid is overwritten
    // by the saved flags.
    if (!ReadMatchWideValues(in, v, pstrError)) return false;
    GiveChildrenTheirParentsSquares();
    if (v >= kChildSquaresVersion && !ReadChildSquares(in, nullptr, pstrError)) return false;
    if (in.Left() != 0) return Refuse(pstrError, std::to_string(in.Left()) + " bytes follow the last part");
    return true;
}

} // namespace

bool ReadGlobalData(CRecordReader& in, std::string* pstrError)
{
    size_t cbBody = 0;
    if (!CheckedBody(in.Here(), in.Left(), &cbBody, pstrError)) return false;
    CRecordReader body(in.Here(), cbBody);
    NonFiniteNumberNoted() = false;
    if (!ReadGlobalParts(body, pstrError)) return NameNonFiniteNumber(pstrError);
    in.Skip(in.Left());
    return true;
}

int BeginSavedGameFromBytes(const uint8_t* pData, size_t cbData, bool bStart, std::string* pstrError)
{
    CGameSetup setup;
    if (!CheckSavedGameHead(pData, cbData, &setup, pstrError)) return 0;
    if (bStart) {
        // A restored match is not recorded: no replay is begun for it.
        g_bRecordReplay = 0;
        g_GameSetup = setup;
        OnHitStartGame(&g_GameSetup);
        if (!g_bMatchRunning) {
            Refuse(pstrError, "the match of the saved game did not start");
            AbandonRestoredMatch();
            return 0;
        }
    }
    CRecordReader in(pData, cbData);
    if (!ReadGlobalData(in, pstrError)) {
        if (bStart) AbandonRestoredMatch();
        return 0;
    }
    g_nAISlice += 1;
    // The light of the restored time of day, at once rather than at the cycle's next step.
    if (bStart) g_DayCycle.Evaluate();
    // The designs came after the level load drew the icons and made the panels.
    if (bStart) RenderRestoredDesignPictures();
    SelectNextUnit(g_nLocalPlayer);
    g_bRecordReplay = 0;
    return 1;
}

int BeginSavedGame(const char* pszName, bool bStart)
{
    EngineTrace("BeginSavedGame(%s, %d)", pszName ? pszName : "", int(bStart));
    HANDLE hFile = OpenSavedGameFile(pszName, GENERIC_READ);
    if (hFile == INVALID_HANDLE_VALUE) {
        EngineTrace("Could not open/create this file");
        return 0;
    }
    std::vector<uint8_t> bytes;
    const bool bRead = ReadWholeFile(hFile, &bytes);
    CloseHandle(hFile);
    if (!bRead) {
        EngineTrace("Could not open/create this file");
        return 0;
    }
    std::string why;
    return BeginSavedGameFromBytes(bytes.data(), bytes.size(), bStart, &why);
}

void ResetSavedGameState() { g_DayCycle.ResetState(); }

// ---- The load dialog ------------------------------------------------------------------------

int LoadSavedGame()
{
    std::string strName;
    int nResult = 0;
    {
        CLoadGameDialog dialog;
        nResult = dialog.DoModal();
        strName = dialog.GetChosenName();
    }
    if (nResult != IDOK) return 0;
    return BeginSavedGame(strName.c_str(), true);
}
