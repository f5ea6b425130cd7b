// Weapon set-up, ammunition and re-arming of armed units, and the searches for the
// places where units re-arm.
#include "objects/ArmedWeapons.h"

#include "Model.h"
#include "match/CommandDispatch.h"
#include "match/GameRules.h"
#include "match/Player.h"
#include "economy/Extractor.h"
#include "economy/RepairVehicle.h"
#include "movement/Octagonal.h"
#include "movement/RouteGraph.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/Projectile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

DefaultWeaponFigures GetDefaultWeaponFigures(uint32_t dwType, float s)
{
    DefaultWeaponFigures f;
    switch (dwType) {
    case 0xCA01:
    case 0xCA05: f = {1700, 270, int32_t(150.0f * s)}; break;
    case 0xCA02: f = {15000, 280, int32_t(52.0f * s)}; break;
    case 0xCA03: f = {2500, 150, int32_t(30.0f * s)}; break;
    case 0xCA04: f = {2500, 330, int32_t(250.0f * s)}; break;
    case 0xCA06: f = {15000, 450, 100}; break;
    default: f = {2500, 100, int32_t(150.0f * s)}; break;
    }
    return f;
}

WeaponSpec MakeDefaultWeaponSpec(int32_t nKind, const DefaultWeaponFigures& f)
{
    WeaponSpec spec;
    spec.nKind = nKind;
    spec.nDamage = 1;
    spec.dwReload = uint32_t(f.nReload);
    spec.wRange = uint16_t(f.nRange);
    spec.nProjectileFigure = f.nProjectileFigure;
    spec.dwReloadSpread = kDefaultReloadSpread;
    spec.wAimTolerance = kDefaultAimTolerance;
    return spec;
}

int GetSearchingPlayer(int nPlayer)
{
    if (g_GameRules.SharesControl(nPlayer) && g_GameRules.IsBaseController(nPlayer)) {
        const uint16_t wPartner = g_GameRules.GetControlPartner(nPlayer);
        if (wPartner != kNoPartner) return wPartner;
    }
    return nPlayer;
}

namespace {

// Weapons keep a pointer to their unit record: the unit records made up for units without a part record
// live as long as the program, one per set of figures.
const WeaponSpec* GetDefaultWeaponSpec(int32_t nKind, const DefaultWeaponFigures& f)
{
    static std::vector<std::unique_ptr<WeaponSpec>> s_Specs;
    for (const auto& p : s_Specs)
        if (p->nKind == nKind && p->dwReload == uint32_t(f.nReload) && p->wRange == uint16_t(f.nRange) &&
            p->nProjectileFigure == f.nProjectileFigure)
            return p.get();
    s_Specs.push_back(std::make_unique<WeaponSpec>(MakeDefaultWeaponSpec(nKind, f)));
    return s_Specs.back().get();
}

int ShellKind(const ShellSpec* pShell) { return pShell ? pShell->nTypeCode : 0; }

void FreeWeapons(CArmed* pUnit)
{
    for (CWeapon*& p : pUnit->m_apWeapons) {
        delete p;
        p = nullptr;
    }
    pUnit->m_nWeapons = 0;
}

int WeaponCount(const CArmed* pUnit) { return std::min<int>(pUnit->m_nWeapons, kMaxArmedWeapons); }

// Loads up to *pn rounds into the unit's weapons in order, then into its armed children's;
// adds the cost of every round loaded to *pCost.
void FillRounds(CArmed* pUnit, int* pn, int64_t* pCost)
{
    const int nWeapons = WeaponCount(pUnit);
    for (int i = 0; i < nWeapons && *pn > 0; ++i) {
        CWeapon* w = pUnit->m_apWeapons[i];
        if (!w) continue;
        while (*pn > 0 && w->m_nRounds < w->m_nMaxRounds) {
            ++w->m_nRounds;
            --*pn;
            if (w->m_pShellSpec) *pCost += w->m_pShellSpec->wCost;
        }
    }
    for (CArmed* c = pUnit->GetFirstArmedChild(); c && *pn > 0; c = CArmed::GetNextArmedSibling(c))
        FillRounds(c, pn, pCost);
}

bool IsAlive(const CGameObject* p) { return !(p->State & STATE_DESTROYED); }

int WaitingCount(CGameObject* pObject)
{
    const CBuilding* pBuilding = AsBuilding(pObject);
    return pBuilding ? int(pBuilding->m_Waiting.size()) : 0;
}

bool IsServiceKind(uint32_t dwType)
{
    return dwType == TYPE_STOCK_YARD || dwType == TYPE_REPAIR_VEHICLE || dwType == TYPE_SUPPLY_SHIP;
}

// The service objects of one player's chain, in the chain's order, as the last walk found them.
struct ServiceObjectList {
    uint32_t nPhase = 0;
    uint32_t nChainChanges = 0;
    const CGameObject* pHead = nullptr;
    std::vector<CGameObject*> objects;
};
ServiceObjectList s_aServiceObjects[kPlayerCount];

// Walks the chain from pFirst as the searches always have (at most the loop sentry's count of steps) and
// calls f for its stock yards, repair vehicles and supply ships.
template <class F>
void WalkServiceObjects(CGameObject* pFirst, F f)
{
    int nSteps = 0;
    for (CGameObject* p = pFirst; p && nSteps < kLoopSentryLimit; p = GetNextPlayerObject(p), ++nSteps)
        if (IsServiceKind(p->Type)) f(p);
}

// Calls f for every object of the player's chain, within the chain walk's step limit, that is a
// stock yard, a repair vehicle or a supply ship, in the chain's order; f checks the Type itself.
// Every unit out of ammunition or hurt and idle searches each slice, and a chain holds
// hundreds of objects, few of them of these kinds: during the objects' update the walk is made once
// and its finds are kept while they are still the chain's. They are, as long as the update is the
// same one (nothing outside it changes an object behind the list's back), the chain's head and
// its count of changes are those the walk saw (a birth, a removal or a change of owner passes
// through AddObject and RemoveObject), and no object of the chain has since become one of the
// three kinds: a Type is set once in the constructors, and those that set it again set other
// kinds. An object that has left the kinds, or died, is still in the list: f's own checks pass
// over it as the walk would have. So f sees exactly the objects, in exactly the order, that a walk
// of the whole chain would give it.
template <class F>
void ForEachServiceObject(int nPlayer, F f)
{
    const uint32_t nPhase = CurrentObjectsPhase();
    if (nPlayer < 0 || nPlayer >= kPlayerCount || nPhase == 0) {
        WalkServiceObjects(GetPlayerFirstObject(nPlayer), f);
        return;
    }
    const CPlayer& player = g_aPlayers[nPlayer];
    ServiceObjectList& list = s_aServiceObjects[nPlayer];
    if (list.nPhase != nPhase || list.nChainChanges != player.m_nChainChanges ||
        list.pHead != player.GetFirstObject()) {
        list.nPhase = nPhase;
        list.nChainChanges = player.m_nChainChanges;
        list.pHead = player.GetFirstObject();
        list.objects.clear();
        WalkServiceObjects(player.GetFirstObject(), [&](CGameObject* p) { list.objects.push_back(p); });
    }
    // f only reads (the searches route and compare): the list does not change under it.
    for (CGameObject* p : list.objects) f(p);
}

// The cheapest object of the type by route cost among those that qualify.
template <class Eligible>
void FindCheapestService(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint32_t dwType, uint16_t* pId,
                         float* pCost, Eligible bEligible)
{
    if (!pUnit) return;
    constexpr float kClearance = 90.0f;
    float fBest = 100000000.0f;
    uint16_t oiBest = kNoObject;
    ForEachServiceObject(nPlayer, [&](CGameObject* p) {
        if (p->Type != dwType || !IsAlive(p) || !bEligible(p)) return;
        const Vec3 vTo = p->vWorldPos;
        RouteResult route = FindRoute(pFrom, &vTo, 1, kClearance, 150.0f);
        const float fCost = route.fLength;
        FreeRoutePoints(route.pFirst);
        if (!(fCost > fBest)) {
            fBest = fCost;
            oiBest = p->m_oi;
        }
    });
    if (pId) *pId = oiBest;
    if (pCost) *pCost = fBest;
}

} // namespace

uint16_t FindNearestStockYard(const Vec3* pPos, int nPlayer)
{
    if (!pPos) return kNoObject;
    const int nSearch = GetSearchingPlayer(nPlayer);
    float fBest = 99999.0f;
    uint16_t oiBest = kNoObject;
    ForEachServiceObject(nSearch, [&](CGameObject* p) {
        if (p->Type != TYPE_STOCK_YARD || !IsAlive(p) || ExtractorStockOf(p, kResourceAmmunition) <= 0) return;
        const float d = OctagonalLength(p->vWorldPos.x - pPos->x, p->vWorldPos.z - pPos->z);
        if (d < fBest && WaitingCount(p) < kStockYardQueueLimit) {
            fBest = d;
            oiBest = p->m_oi;
        }
    });
    return oiBest;
}

namespace {

bool ServiceUnitQualifies(CGameObject* p, int bNeedStock)
{
    // A repair vehicle's or supply ship's service list and ammunition stock.
    const CServiceUnit* pService = AsServiceUnit(p);
    const int32_t nList = pService ? pService->m_nAutoRepairList : 0;
    if (nList == 5) return false;
    const int32_t nStocks = pService ? pService->m_nAmmoStocks : 0;
    return !bNeedStock || nStocks >= 2000;
}

} // namespace

void FindNearestRepairVehicle(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                              int bNeedStock)
{
    FindCheapestService(pUnit, nPlayer, pFrom, TYPE_REPAIR_VEHICLE, pId, pCost,
                        [&](CGameObject* p) { return ServiceUnitQualifies(p, bNeedStock); });
}

void FindNearestSupplyShip(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                           int bNeedStock)
{
    FindCheapestService(pUnit, nPlayer, pFrom, TYPE_SUPPLY_SHIP, pId, pCost,
                        [&](CGameObject* p) { return ServiceUnitQualifies(p, bNeedStock); });
}

void FindNearestServiceYard(CGameObject* pUnit, int nPlayer, const Vec3* pFrom, uint16_t* pId, float* pCost,
                            int bNeedStock)
{
    FindCheapestService(pUnit, nPlayer, pFrom, TYPE_STOCK_YARD, pId, pCost, [&](CGameObject* p) {
        if (bNeedStock && ExtractorStockOf(p, kResourceAmmunition) <= 0) return false;
        return WaitingCount(p) <= kStockYardQueueLimit;
    });
}

// ---- Set-up ------------------------------------------------------------------------------

void CArmed::SetUpWeapons(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    if (!pSpec) return;
    UnitPartRecord* pPart = pSpec->pPartRecord;
    const bool bTurrets = pSpec->nDesignKind == 5;
    int n = bTurrets ? (pPart ? pPart->nTurretCount : 0) : pSpec->nMountCount;
    n = std::clamp(n, 0, kMaxTurrets);

    for (int i = 0; i < n; ++i) {
        const UnitWeaponSlot* pList = &pSpec->aWeaponSlots[i];
        if (!bTurrets) {
            const int nExtra = pMsg ? pMsg->nExtra : 0;
            InstallWeapons(pList, nExtra, nullptr, 0, kUnturretedSlot);
            // A unit placed without rounds (a level's or a match's own units) still has the
            // magazine of its kind: it starts empty, and a service unit or an airfield can
            // fill it. Capacity 0 would leave it unable to take a single round.
            if (nExtra == 0 && !g_GameRules.IsAmmoMaximal())
                for (int k = 0; k < m_nWeapons; ++k)
                    if (m_apWeapons[k]) m_apWeapons[k]->m_nMaxRounds = uint16_t(std::max<int>(0, pSpec->anAmmunition[i]));
            continue;
        }
        MountRecord* pMount = pPart->apMounts[i];
        if (!pMount) continue;
        pMount->nHitPoints = pSpec->nHitPoints;
        UnitSpec tmp;
        tmp.pModel = pMount->pModel;
        tmp.nTypeCode = pMount->nTypeCode;
        tmp.nHitPoints = pMount->nHitPoints;
        auto* pTurret = new CArmed(nullptr, &tmp, pMount->nKind);
        pTurret->m_nMountValue = pMount->nMountValue;
        pTurret->m_wPlayer = m_wPlayer;
        pTurret->Init(pMount->pModel, m_wPlayer < kPlayerCount ? &g_aPlayers[m_wPlayer] : nullptr,
                      NODE_KIND_GAME_OBJECT);
        Vec3 vMount;
        char szName[kMountNameBytes + 1] = {};
        std::memcpy(szName, pPart->aszMountNames[i], kMountNameBytes);
        if (pPart->pModel && pPart->pModel->FindPoint(szName, &vMount))
            pTurret->Translate(vMount.x, vMount.y, vMount.z);
        Attach(pTurret, 1);
        pTurret->Show();
        pTurret->InstallWeapons(pList, pSpec->anAmmunition[i], pPart, i, pMount->nSlotValue);
        const int nShells = std::clamp(pList->nShells, 0, kMaxArmedWeapons);
        for (int k = 0; k < nShells; ++k)
            if (ShellKind(pList->apShells[k]) == 0x60B) pTurret->SetPreferences(0x10200, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    CombineChildRanges();
}

void CArmed::InstallWeapons(const UnitWeaponSlot* pList, int nRounds, UnitPartRecord* pPart, int nMountIndex,
                            int nSlotValue)
{
    QuantizeTransform();
    // A later mount's list replaces the weapons of an earlier one.
    FreeWeapons(this);
    m_usMinRange = m_usMaxRange = 0;
    m_fShotSpeed = m_fAimSpread = 1.0f;
    if (!pList) return;
    m_nWeapons = uint16_t(std::clamp(pList->nShells, 0, kMaxArmedWeapons));

    const bool bAircraft = HasType(Type, TYPE_AIRCRAFT);
    if (g_GameRules.IsAmmoMaximal()) nRounds = -1;
    const MountRecord* pMount =
        pPart && nMountIndex >= 0 && nMountIndex < kMaxTurrets ? pPart->apMounts[nMountIndex] : nullptr;

    for (int i = 0; i < m_nWeapons; ++i) {
        const ShellSpec* pShell = pList->apShells[i];
        const int k = ShellKind(pShell);
        CWeapon* w = CreateWeapon(k);
        m_apWeapons[i] = w;
        switch (k) {
        case 0x601:
        case 0x602:
        case 0x603: SetAirTargets(0x10200, 0, 0); break;
        case 0x604:
        case 0x605:
        case 0x606:
        case 0x609:
        case 0x60E: SetAirTargets(0x1CA01, 0x10200, 0); break;
        case 0x607:
        case 0x608:
            if (!bAircraft) SetAirTargets(0x10200, 0, 0);
            break;
        case 0x60A:
            for (uint32_t& m : m_aAirTargets)
                if (m == 0) {
                    m = 0x10200;
                    break;
                }
            break;
        case 0x60B:
        case 0x60D: SetPreferences(0x10200, 0, 0, 0, 0, 0, 0, 0, 0, 0); break;
        default: break;
        }
        w->m_nSlot = nSlotValue;

        const WeaponSpec* pSpec = pMount ? &pMount->spec : nullptr;
        if (!pMount) {
            const float s = std::max(1.0f, g_GameRules.GetSettings().m_fSpeed);
            pSpec = GetDefaultWeaponSpec(k, GetDefaultWeaponFigures(Type, s));
        }
        w->Setup(this, pSpec, 0, pShell);
        if (k == 0x60E) static_cast<CWeapon60E*>(w)->m_pCarrierParent = pParent;

        w->m_nMaxRounds = uint16_t(nRounds);
        if (nRounds != 0) w->m_nRounds = nRounds < 0 ? w->m_nMaxRounds : uint16_t(std::min<int>(w->m_nMaxRounds, nRounds));

        if (w->m_nAimTolerance > m_usMinRange) m_usMinRange = w->m_nAimTolerance;
        if (w->m_nRange > m_usMaxRange) {
            m_usMaxRange = w->m_nRange;
            m_fShotSpeed = float(w->m_nProjectileFigure);
            m_fAimSpread = float(w->m_nShellFigure);
        }
    }
    m_fShotSpeed = std::max(m_fShotSpeed, 1.0f);
    m_fAimSpread = std::max(m_fAimSpread, 1.0f);
}

void CArmed::SetPreferences(uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t m4, uint32_t m5,
                            uint32_t m6, uint32_t m7, uint32_t m8, uint32_t m9)
{
    const uint32_t a[10] = {m0, m1, m2, m3, m4, m5, m6, m7, m8, m9};
    std::copy(std::begin(a), std::end(a), m_aTargetPrefs);
    m_aTargetPrefs[10] = 0;
}

void CArmed::SetAirTargets(uint32_t m0, uint32_t m1, uint32_t m2)
{
    m_aAirTargets[0] = m0;
    m_aAirTargets[1] = m1;
    m_aAirTargets[2] = m2;
}

void CArmed::CombineChildRanges()
{
    if (!GetFirstArmedChild()) return;
    m_usMinRange = 0xFFFF;
    m_usMaxRange = 0;
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c)) {
        c->CombineChildRanges();
        if (c->m_usMaxRange > m_usMaxRange) m_fShotSpeed = c->m_fShotSpeed;
        m_usMinRange = std::min(m_usMinRange, c->m_usMinRange);
        m_usMaxRange = std::max(m_usMaxRange, c->m_usMaxRange);
    }
}

// ---- Ammunition --------------------------------------------------------------------------

int CArmed::IsOutOfAmmo() const
{
    const int nWeapons = WeaponCount(this);
    for (int i = 0; i < nWeapons; ++i) {
        const CWeapon* w = m_apWeapons[i];
        if (w && (w->m_nRounds != 0 || w->m_nMaxRounds == kUnlimitedRounds)) return 0;
    }
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        if (!c->IsOutOfAmmo()) return 0;
    return 1;
}

int CArmed::HasFullAmmo() const
{
    const int nWeapons = WeaponCount(this);
    for (int i = 0; i < nWeapons; ++i) {
        const CWeapon* w = m_apWeapons[i];
        if (w && w->m_nRounds < w->m_nMaxRounds) return 0;
    }
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        if (!c->HasFullAmmo()) return 0;
    return 1;
}

int CArmed::IsTargetInRange(float* pDistance) const
{
    if (pDistance) *pDistance = m_TargetInfo.XZ;
    const float d[3] = {m_TargetInfo.XZ, m_TargetInfo.Y, m_TargetInfo.Rad};
    if (m_nWeapons == 0) {
        for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
            for (int i = 0; i < WeaponCount(c); ++i)
                if (c->m_apWeapons[i] && c->m_apWeapons[i]->IsInRange(d)) return 1;
        return 0;
    }
    for (int i = 0; i < WeaponCount(this); ++i)
        if (m_apWeapons[i] && m_apWeapons[i]->IsInRange(d)) return 1;
    return 0;
}

int CArmed::GetFirepower() const
{
    int nSum = 0;
    for (int i = 0; i < WeaponCount(this); ++i)
        if (m_apWeapons[i] && m_apWeapons[i]->m_pShellSpec) nSum += m_apWeapons[i]->m_pShellSpec->nDamage;
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c))
        nSum += c->GetFirepower();
    return nSum;
}

float CArmed::GetWeaponsBlast() const
{
    float fSum = 0.0f;
    for (int i = 0; i < WeaponCount(this); ++i) {
        const CWeapon* w = m_apWeapons[i];
        if (w && w->m_pShellSpec) fSum += float(w->m_pShellSpec->nDamage) * float(w->m_nRounds);
    }
    return fSum;
}

int CArmed::CountAffordableRounds() const
{
    CGameObject* pContainer = GetGameObject(m_oiContainedBy);
    if (!pContainer) return 0;
    int64_t nAcc = 0;
    int nRounds = 0;
    const UnitSpec* pOwnSpec = m_pSpec;
    auto payFor = [&](const CArmed* pUnit) {
        for (int j = 0; j < WeaponCount(pUnit); ++j) {
            const CWeapon* w = pUnit->m_apWeapons[j];
            if (!w) continue;
            const int nMissing = int(w->m_nMaxRounds) - int(w->m_nRounds);
            if (nMissing <= 0) continue;
            const ShellSpec* pShell = w->m_pShellSpec;
            if (!pShell && pOwnSpec) pShell = pOwnSpec->aWeaponSlots[j].apShells[0];
            const int64_t c = pShell ? pShell->wCost : 0;
            const int64_t nWanted = std::min<int64_t>(int64_t(nMissing) * c, INT32_MAX);
            nAcc += ExtractorTakeResource(pContainer, kResourceAmmunition, int32_t(nWanted));
            for (int r = 0; r < nMissing; ++r)
                if (nAcc >= c) {
                    ++nRounds;
                    nAcc -= c;
                }
        }
    };
    payFor(this);
    int nChildren = 0;
    for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c)) {
        if (++nChildren > kLoopSentryLimit) throw "loop sentry";
        payFor(c);
    }
    return nRounds;
}

float CArmed::TakeFuelFromContainer()
{
    CGameObject* pContainer = GetGameObject(m_oiContainedBy);
    if (!pContainer) return 0.0f;
    const CBuilding* pBuilding = AsBuilding(pContainer);
    const float fRate = pBuilding ? pBuilding->m_fWorkRate : 0.0f;
    const int32_t nWanted = std::max(1, FloatToInt(3.0f * fRate));
    const int32_t nTaken = ExtractorTakeResource(pContainer, kResourceFuel, nWanted);
    return float(nTaken);
}

int CArmed::LoadRounds(int n)
{
    if (n <= 0) return 0;
    int nLeft = n;
    int64_t nCost = 0;
    FillRounds(this, &nLeft, &nCost);
    return n - nLeft;
}

int CArmed::Rearm(int n)
{
    if (n <= 0) return 0;
    int64_t nCost = 0;
    FillRounds(this, &n, &nCost);
    return int(std::min<int64_t>(nCost, INT32_MAX));
}

void CArmed::RearmStep()
{
    CGameObject* pContainer = GetGameObject(m_oiContainedBy);
    if (!pContainer) {
        m_oiContainedBy = kNoObject;
        SetAttackState(ATTACK_IDLE);
        return;
    }
    int nRounds = 0;
    float fFuel = 0.0f;
    if (!HasFullAmmo()) nRounds = CountAffordableRounds();
    if (pContainer->Type == TYPE_STOCK_YARD) {
        if (m_dwCurrentHitPoints != m_dwMaxHitPoints) {
            m_dwCurrentHitPoints = std::min<uint64_t>(uint64_t(m_dwCurrentHitPoints) + m_dwMaxHitPoints, m_dwMaxHitPoints);
            if (State & 0x400000) {
                RemoveEffects(6, -1, -1);
                State &= ~0x400000u;
            }
            if (State & STATE_DAMAGE_SMOKE) {
                RemoveEffects(4, -1, -1);
                State &= ~STATE_DAMAGE_SMOKE;
            }
        }
        if (m_fFuelGuzzled != 0.0f) fFuel = TakeFuelFromContainer();
    }
    if (nRounds > 0) LoadRounds(nRounds);
    if (fFuel != 0.0f) AddFuel(fFuel);
    if (nRounds == 0 && fFuel == 0.0f) {
        if (CBuilding* pBuilding = AsBuilding(pContainer)) pBuilding->RemoveWaiting(this);
        SetAttackState(ATTACK_REARMED);
    }
}

void CArmed::OnShotFired(CWeapon* /*pWeapon*/) { ++m_num_shots_fired; }
