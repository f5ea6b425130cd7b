// Area damage of explosions: victims by map square, the falloff, skill, minimum and kind
// factors, statistics, reactions and messages.
#include "units/Blast.h"

#include "ai/CompPlayer.h"
#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "landscape/Decorations.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/Moveable.h"
#include "shell/Shell.h"
#include "units/Carrier.h"
#include "units/Projectile.h"
#include "units/ProjectileEffects.h"

#include <cmath>
#include <cstring>
#include <vector>

// Carries one explosion through to all its consequences in a single pass. ApplyBlastDamage
// collects candidates from the map squares around the centre, then takes each victim through
// falloff, skill, minimum and kind factors before it lowers hit points, books statistics and
// either destroys the object or lets it react. The small armed-unit helpers do nothing, or return
// zero, for objects that are not armed, so the main loop need not test for that. Statistics and
// casualties are booked before a victim is destroyed, because they read the object.
float GetArmedMerit(CGameObject* pObject)
{
    const CArmed* pArmed = AsArmed(pObject);
    return pArmed ? pArmed->merit : 0.0f;
}

void AddArmedBlastDamage(CGameObject* pAttacker, bool bEnemy, int nDamage)
{
    if (CArmed* pArmed = AsArmed(pAttacker))
        (bEnemy ? pArmed->enemy_dammage : pArmed->friendly_dammage) += nDamage;
}

int AddArmedBlastKill(CGameObject* pAttacker, bool bEnemy)
{
    CArmed* pArmed = AsArmed(pAttacker);
    if (!pArmed)
        return 0;
    // Pre-increment, so the result includes this kill; the caller tests it for multiples to pick
    // radio messages.
    return bEnemy ? ++pArmed->num_enemy_kills : ++pArmed->num_friendly_kills;
}

void AddArmedBlastEnemy(CGameObject* pVictim, uint16_t oiSource)
{
    if (CArmed* pArmed = AsArmed(pVictim))
        pArmed->AddEnemy(oiSource, 2, nullptr);
}

namespace {

// Widens the searched squares beyond the radius: an object chained in a square outside the blast
// can still reach into it with its bounding sphere.
constexpr float kBlastSquareMargin = 120.0f;

// The top of the chain of armed, visible parents above an armed object.
CGameObject* TopArmedParent(CGameObject* pObject)
{
    CGameObject* pTop = pObject;
    // The count bounds the climb, so a parent chain that loops back on itself cannot hang the
    // slice.
    for (int n = 0; n < kLoopSentryLimit; ++n) {
        CGameObject* pParent = AsGameObject(pTop->pParent);
        // The climb ends below the first parent that is unarmed or hidden; with no suitable parent
        // the object is its own top.
        if (!pParent || !(pParent->Type & TYPE_ARMED) || !pParent->IsVisible())
            break;
        pTop = pParent;
    }
    return pTop;
}

// The player credited for a side of a shared army.
int CreditedPlayer(int nPlayer)
{
    // Only the base controller's side of a shared army is redirected to its partner; other players
    // are credited themselves.
    if (g_GameRules.SharesControl(nPlayer) && g_GameRules.IsBaseController(nPlayer))
        return g_GameRules.GetControlPartner(nPlayer);
    return nPlayer;
}

// Null for a player number outside the table, which lets the callers skip the statistics instead
// of indexing out of bounds.
CPlayer* PlayerRecord(int nPlayer) { return nPlayer >= 0 && nPlayer < kPlayerCount ? &g_aPlayers[nPlayer] : nullptr; }

// Turns a world interval into square indices along one axis: the first goes to pFirst, the last is
// returned. Both are clamped to 0..nSide-1, so a blast off the map searches the edge squares. With
// origin 0, square size 100 and 64 squares, the interval -150 to 230 gives 0 and 2.
int SquareRange(float fLow, float fHigh, float fOrigin, int* pFirst)
{
    const int32_t nSide = g_MapSquares.nSide;
    auto clamp = [&](float f) {
        int32_t n = FloatToInt((f - fOrigin) / g_MapSquares.fSize);
        return n < 0 ? 0 : (n >= nSide ? nSide - 1 : n);
    };
    *pFirst = clamp(fLow);
    return clamp(fHigh);
}

}  // namespace

// The result is not clamped. With damage 200 and radius 50, distance 20 gives 200 * 30 / 50 = 120,
// and distance 60 gives -40, which the caller must reject.
float BlastFalloffDamage(const BlastInfo* pBlast, float fDist)
{
    // Divided rather than multiplied by 1 / r: under rounding toward zero the reciprocal
    // of most radii is a little small, and the object at the centre must take the full
    // damage.
    float r = pBlast->wRadius ? static_cast<float>(pBlast->wRadius) : 1.0f;
    return static_cast<float>(pBlast->nDamage) * (r - fDist) / r;
}

// Returns a percentage: 100 is neutral. The square root flattens large merit differences. A net
// merit of 9000 gives sqrt(0.09) * 120 = 36, so 136; a net of -9000 gives 64. Below about -69444
// the result turns negative, and the caller's minimum damage takes over.
float BlastSkillFactor(float m, float tm)
{
    // 45 percent of the victim's merit counts against the attacker's, so equal merits still favour
    // the attacker.
    m = m - 0.45f * tm;
    float k = std::sqrt(std::fabs(m / 100000.0f)) * 120.0f;
    // The root was taken of the absolute value; this puts the sign back.
    if (m < 0.0f)
        k = -k;
    return 100.0f + k;
}

void ApplyBlastDamage(const BlastInfo* pBlast)
{
    if (!pBlast)
        return;
    // The same rule for radius 0 as in BlastFalloffDamage, so the box test and the falloff agree
    // on the reach.
    const float r = pBlast->wRadius ? static_cast<float>(pBlast->wRadius) : 1.0f;
    const Vec3& c = pBlast->vCentre;
    const Vec3 vMin(c.x - r, c.y - r, c.z - r), vMax(c.x + r, c.y + r, c.z + r);

    CGameObject* pSource = GetGameObject(pBlast->oiSource);
    // An uncounted source is treated as no source at all, which also leaves the blast without an
    // attacker.
    if (pSource && HasType(pSource->Type, TYPE_UNCOUNTED))
        pSource = nullptr;
    // Merit, kill counts and the map marker need an armed attacker. An unarmed source stays in
    // pSource and is still reported to the computer player and used for the kill announcement.
    CGameObject* pAttacker = pSource && (pSource->Type & TYPE_ARMED) ? pSource : nullptr;

    // The index is kept beside the pointer so that the object table can be asked about the victim
    // before the pointer is followed.
    struct Victim {
        CGameObject* pObject;
        uint16_t oi;
    };
    std::vector<Victim> victims;
    int64_t nTotal = 0;
    // These live outside the loops, so the attack warning, the loss message and the kill
    // announcement each come at most once per blast, however many victims there are.
    bool bAttackWarned = false, bLossPosted = false, bKillAnnounced = false, bLoss = false;

    // Without a map grid no object is damaged, but the trees at the end still take the blast.
    if (g_MapSquares.nSide > 0 && g_MapSquares.fSize > 0.0f) {
        int nCol0, nRow0;
        int nCol1 = SquareRange(c.x - r - kBlastSquareMargin, c.x + r + kBlastSquareMargin, g_WorldBounds[0], &nCol0);
        int nRow1 = SquareRange(c.z - r - kBlastSquareMargin, c.z + r + kBlastSquareMargin, g_WorldBounds[1], &nRow0);
        for (int nRow = nRow0; nRow <= nRow1; ++nRow) {
            for (int nCol = nCol0; nCol <= nCol1; ++nCol) {
                MapSquare* pSquare = GetMapSquare(nRow * g_MapSquares.nSide + nCol);
                // The square's objects are taken first: a destroyed victim leaves the chain
                // and may take others with it, so each is looked up again before its turn.
                victims.clear();
                // Bounds the walk, so a damaged chain that loops cannot run forever.
                int nGuard = 0;
                for (CGameObject* o = pSquare ? pSquare->pFirstObject : nullptr; o && nGuard < kMaxObjects;
                     o = o->m_pNextInSquare, ++nGuard)
                    victims.push_back({o, o->m_oi});
                for (const Victim& v : victims) {
                    // An earlier victim's destruction may have removed this one; a slot that is
                    // empty or holds another object means it is skipped.
                    if (!IsValidObjectId(v.oi) || g_apObjects[v.oi] != v.pObject)
                        continue;
                    CGameObject* o = v.pObject;
                    bool bAttacked = false;
                    if (o->Type == TYPE_PARACHUTIST || HasType(o->Type, TYPE_UNCOUNTED) || (o->State & STATE_DESTROYED))
                        continue;
                    // The unit that fired takes nothing from its own shot: its bounding sphere
                    // reaches the burst of a shell that hits an enemy close in front of it, and
                    // the blast's minimum would hurt it as much as its target.
                    if (o == pAttacker)
                        continue;
                    const Vec3 p = *o->GetWorldPosition();
                    const float R = o->fRadius;
                    // A cheap box test before the square root. It also passes objects near the box
                    // corners that the round blast does not reach; the falloff test below drops
                    // those.
                    if (!(p.x + R > vMin.x && p.x - R < vMax.x && p.z + R > vMin.z && p.z - R < vMax.z &&
                          p.y + R > vMin.y && p.y - R < vMax.y))
                        continue;
                    Vec3 dv = c - p;
                    // Measured to the surface of the bounding sphere, not its centre: a sphere of
                    // radius 30 whose centre is 50 away counts as 20 away. A centre inside the
                    // sphere gives 0 and full damage.
                    float fDist = std::sqrt(DotProduct(dv, dv)) - R;
                    if (fDist < 0.0f)
                        fDist = 0.0f;
                    float d = BlastFalloffDamage(pBlast, fDist);
                    // Has to come before the minimum, or objects out of reach would be raised to
                    // it.
                    if (d <= 0.0f)
                        continue;
                    if (pAttacker) {
                        // Merit is doubled for a person firing and tripled against an armed
                        // person. A person of merit 1500 firing at an armed person of merit 0
                        // counts as 9000, which scales the damage to 136 percent.
                        float m = GetArmedMerit(pAttacker);
                        if (HasType(pAttacker->Type, TYPE_PERSON))
                            m *= 2.0f;
                        float tm = 0.0f;
                        if (o->Type & TYPE_ARMED) {
                            // A unit carried by visible armed parents defends with the merit of
                            // the topmost one, not its own.
                            tm = GetArmedMerit(TopArmedParent(o));
                            if (HasType(o->Type, TYPE_PERSON))
                                m *= 3.0f;
                        }
                        d = BlastSkillFactor(m, tm) * d / 100.0f;
                    }
                    // The floor comes before the kind factors, so those can still go below it: 30
                    // against an armed person ends as 24.
                    if (d < static_cast<float>(kBlastMinimumDamage))
                        d = static_cast<float>(kBlastMinimumDamage);
                    if (pAttacker && (pAttacker->Type == TYPE_FLAME_INFANTRY || pAttacker->Type == TYPE_FLAME_VEHICLE)) {
                        // Flame infantry deals no direct damage, flame vehicles 70 percent. Both
                        // raise the impact by a quarter of what is missing to 1, so 0.2 becomes
                        // 0.4, and set the victim burning.
                        d = pAttacker->Type == TYPE_FLAME_INFANTRY ? 0.0f : d * 0.7f;
                        float a = o->fImpact;
                        o->SetImpact(a + (1.0f - a) * 0.25f, 1);
                        StartBurning(o);
                    }
                    if (o->Type == TYPE_FLAME_INFANTRY || o->Type == TYPE_FLAME_VEHICLE)
                        d *= 0.6f;
                    if (HasType(o->Type, TYPE_PERSON) && (o->Type & TYPE_ARMED))
                        d *= 0.8f;
                    const int32_t n = FloatToInt(d);
                    int32_t nApplied = n;
                    // Aircraft of one player do not hurt each other. Hit points, player statistics
                    // and the blast total use nApplied, while the attacker's own tally further
                    // down still takes n.
                    if (pAttacker && pAttacker->m_wPlayer == o->m_wPlayer && HasType(pAttacker->Type, TYPE_AIRCRAFT) &&
                        HasType(o->Type, TYPE_AIRCRAFT))
                        nApplied = 0;
                    if (o->Type & TYPE_MOVING) {
                        CMoveable* pMover = AsMoveable(o);
                        if (pMover && pMover->HasNavigator() &&
                            (pMover->m_Navigator.m_mt == 1 || pMover->m_Navigator.m_mt == 2)) {
                            pMover->m_Navigator.SetMoveType(0);
                            // With an attacker the victim is sent towards it; without one it gets
                            // its own position as the goal.
                            Vec3 vTo = pAttacker ? *pAttacker->GetWorldPosition() : p;
                            pMover->m_Navigator.MoveTo(&vTo, 0.0f, 10.0f, 2);
                        }
                    }
                    o->TakeDamage(nApplied);
                    nTotal += nApplied;
                    const int pa = CreditedPlayer(pBlast->nPlayer), pt = CreditedPlayer(o->m_wPlayer);
                    if (CPlayer* pPa = PlayerRecord(pa))
                        pPa->m_anPeriod[STAT_DAMAGE_DEALT] += nApplied;
                    if (CPlayer* pPt = PlayerRecord(pt))
                        pPt->m_anPeriod[STAT_DAMAGE_RECEIVED] += nApplied;
                    CPlayer* pOwner = PlayerRecord(o->m_wPlayer);
                    if (!g_bPlayingReplay && pOwner && pOwner->m_pCompPlayer)
                        pOwner->m_pCompPlayer->OnAttacked(o, pSource, nApplied);
                    const bool bEnemy = pAttacker && pAttacker->m_wPlayer != o->m_wPlayer;
                    if (pAttacker)
                        AddArmedBlastDamage(pAttacker, bEnemy, n);
                    if (static_cast<int32_t>(o->GetHitPoints()) <= 0) {
                        if (pAttacker) {
                            int nKills = AddArmedBlastKill(pAttacker, bEnemy);
                            // The test for a positive count matters: 0 is a multiple of everything
                            // and would post each message. One kill can post two, as enemy kill 70
                            // does for both 5 and 14.
                            if (nKills > 0 && pAttacker->m_wPlayer == g_nLocalPlayer) {
                                if (bEnemy) {
                                    if (nKills % 5 == 0) PostRadioEvent(28, pBlast->oiSource);
                                    if (nKills % 14 == 0) PostRadioEvent(33, pBlast->oiSource);
                                } else {
                                    if (nKills % 4 == 0) PostRadioEvent(29, pBlast->oiSource);
                                    if (nKills % 10 == 0) PostRadioEvent(34, pBlast->oiSource);
                                }
                            }
                        }
                        // One object can stand for several casualties; they are counted while it
                        // still exists.
                        int nCasualties = CountCasualties(o);
                        if (CPlayer* pPa = PlayerRecord(pa))
                            pPa->m_anPeriod[STAT_KILLS] += nCasualties;
                        if (CPlayer* pPt = PlayerRecord(pt))
                            pPt->m_anPeriod[STAT_LOSSES] += nCasualties;
                        if (pSource && pSource->m_wPlayer == g_nLocalPlayer && o->m_wPlayer != pSource->m_wPlayer) {
                            if (!bKillAnnounced)
                                PostRadioEventPair(6, pBlast->oiSource, o->m_oi);
                            bKillAnnounced = true;
                            bLoss = false;
                        } else if (o->m_wPlayer == g_nLocalPlayer)
                            bLoss = !HasType(o->Type, TYPE_LANDMINE);
                        // The destroy notice is built in place and handled at once. Behind the
                        // 12-byte message header come the victim's index and the blast's own
                        // player, not the partner credited in the statistics.
                        uint8_t aNotice[kDestroyNoticeSize] = {};
                        CGameMessage* pNotice = reinterpret_cast<CGameMessage*>(aNotice);
                        pNotice->Init(66, kDestroyNoticeSize);
                        uint16_t oi = o->m_oi, wPlayer = static_cast<uint16_t>(pBlast->nPlayer);
                        std::memcpy(aNotice + 12, &oi, 2);
                        std::memcpy(aNotice + 14, &wPlayer, 2);
                        DestroyObject(pNotice);
                    } else {
                        if (!HasType(o->Type, TYPE_PERSON) && !HasType(o->Type, TYPE_LANDMINE))
                            o->UpdateDamageEffects();
                        // Fire from the victim's own side neither raises the attack warning nor
                        // makes the shooter an enemy.
                        if (o->m_wPlayer != pBlast->nPlayer) {
                            bAttacked = true;
                            if ((o->Type & TYPE_ARMED) && pSource)
                                AddArmedBlastEnemy(o, pBlast->oiSource);
                        }
                    }
                    const bool bLocal = o->m_wPlayer == g_nLocalPlayer && !HasType(o->Type, TYPE_UNCOUNTED);
                    if (bAttacked && !bAttackWarned && bLocal) {
                        bAttackWarned = true;
                        PostRadioEvent((o->Type & TYPE_STRUCTURE) ? 8 : 3, o->m_oi);
                    }
                    if (bLoss && !bLossPosted && bLocal && !HasType(o->Type, TYPE_LANDMINE)) {
                        bLossPosted = true;
                        PostRadioEvent(4, o->m_oi);
                    }
                }
            }
        }
    }

    if (pAttacker && pAttacker->IsVisible() && pBlast->nDamage != 0) {
        // The marker's size follows the damage really dealt, between half and one and a half times
        // the radius. Damage 200 that hurt several objects for 500 in total gives 2.5, cut to 1.5;
        // a miss still marks half the radius.
        float fRatio = static_cast<float>(nTotal) / static_cast<float>(pBlast->nDamage);
        fRatio = fRatio < 0.5f ? 0.5f : (fRatio > 1.5f ? 1.5f : fRatio);
        MarkBlastOnTopDownMap(GetImpactMarkerKind(pBlast->pProjectile), r * fRatio, &c, pAttacker->m_wPlayer);
    }
    // The trees of the tile under the centre take the blast too, with the shell's type code.
    const BlastRecord trees = {pBlast->nDamage, pBlast->vCentre, pBlast->wRadius,
                               pBlast->pProjectile && pBlast->pProjectile->m_pShell
                                   ? pBlast->pProjectile->m_pShell->nTypeCode
                                   : kNoAttackerType};
    DamageTreesInBlast(&trees);
}
