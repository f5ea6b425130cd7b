// Foot soldiers and their body animations.
#include "units/Infantry.h"

#include "ModelAnim.h"
#include "PresentationRandom.h"
#include "match/MatchGlobals.h"
#include "units/Paratrooper.h"

#include <algorithm>

namespace {

// Animation controller modes.
constexpr uint32_t kModeOnce = 1;
constexpr uint32_t kModeLoop = 2;

// The types whose own and whose turrets' excluded-target lists are cleared.
constexpr uint32_t kTypeRifleman = 0xCA01;
constexpr uint32_t kTypeSniper = 0xCA04;

// The first and last frames of states 1 to 12 on a soldier's model.
struct FrameRange {
    int32_t nFirst;
    int32_t nLast;
};
constexpr FrameRange kInfantryFrames[12] = {
    {5267, 5268},  // 1 stand
    {3500, 4333},  // 2 walk
    {4433, 4767},  // 3 before firing
    {4767, 4933},  // 4 firing
    {4933, 5267},  // 5 after firing
    {100, 700},    // 6 hit
    {1000, 2833},  // 7 after a hit
    {2833, 3367},  // 8
    {5267, 6767},  // 9 idle variant A
    {5267, 6767},  // 10 idle variant A
    {6767, 9367},  // 11 idle variant B
    {6767, 9367},  // 12 idle variant B
};

// Modes 2, 5 and 7 count as looping. UpdateAnimations lets a queued state replace a looping range
// at once, while any other range has to stop first.
bool IsLoopingMode(uint32_t dwMode) { return dwMode == 2 || dwMode == 5 || dwMode == 7; }

// Bit n of the mask stands for state n, so 0x6 allows stand (1) and walk (2) only. nState must
// stay below 32 for the shift to be defined.
bool StateSupported(uint32_t dwStates, int nState) { return (dwStates >> nState) & 1u; }

} // namespace

// ---- CInfantryBase --------------------------------------------------------------------------

CInfantryBase::CInfantryBase(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    // Soldiers prefer soldiers; the tenth entry stays 0 and ends the list.
    static const uint32_t s_adwPrefs[9] = {0xCA03, 0xCA02, 0xCA01, 0xCA04, 0x100200, 0xAA00, 0x800, 0x200, 0x100};
    std::copy(std::begin(s_adwPrefs), std::end(s_adwPrefs), m_aTargetPrefs);
}

CInfantryBase::~CInfantryBase() = default;

void CInfantryBase::GetSpriteShape(SpriteShapeRecord* pOut)
{
    static const float s_afCoords[6][2] = {{0.390625f, 0.03125f},  {0.359375f, 0.15625f}, {0.390625f, 0.265625f},
                                           {0.578125f, 0.265625f}, {0.609375f, 0.15625f}, {0.578125f, 0.03125f}};
    if (!pOut)
        return;
    pOut->dwShape = 3;
    for (int i = 0; i < 6; ++i) {
        pOut->aVertices[i].tu = s_afCoords[i][0];
        pOut->aVertices[i].tv = s_afCoords[i][1];
    }
}

int CInfantryBase::GetSoundId(int nEvent) { return nEvent == 7 ? kInfantryDestroyedSound : -1; }

// ---- CInfantryAnimated ----------------------------------------------------------------------

CInfantryAnimated::CInfantryAnimated(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
    : CInfantryBase(pMsg, pSpec)
{
    m_dwNextIdleTime = NextIdleTime();
    // The range 0 to 1 only gives the controller a defined start; a derived class with a frame
    // table sets its own stand frames afterwards in its constructor.
    if (pModelAnim)
        pModelAnim->Init(0, 1, kModeOnce);
}

CInfantryAnimated::~CInfantryAnimated() = default;

uint32_t CInfantryAnimated::NextIdleTime()
{
    // The multiplication comes before the integer division, which would otherwise drop nearly
    // every draw to 0. A draw of 16384 gives 32768000 / 32767 = 1000, so the next idle variant is
    // due 11000 ms from now.
    const uint32_t r = uint32_t(PresentationRandom()) * 2000u / 32767u;
    return g_dwGameTime + 10000u + r;
}

int CInfantryAnimated::UpdateSlice(int bStep)
{
    if (!CArmed::UpdateSlice(bStep))
        return 0;
    if (pModelAnim)
        pModelAnim->Update(g_dwGameTime);
    return 1;
}

void CInfantryAnimated::OnShotFired(CWeapon* /*pWeapon*/)
{
    // The shot counter stays where it is: a soldier's merit does not grow with his shots.
    QueueFire();
}

void CInfantryAnimated::Reserved()
{
    if ((State & STATE_MOVING_KEPT) || IsAnimStateQueued(INFANTRY_AFTER_HIT) || IsAttacking())
        return;
    QueueHit();
}

int CInfantryAnimated::TakeDamage(int nAmount)
{
    // Calls CGameObject directly, past the armed unit's classes between. The damage is taken first
    // and its result returned whatever the animation does.
    const int nResult = CGameObject::TakeDamage(nAmount);
    if (!IsAnimStateQueued(INFANTRY_AFTER_HIT) && !IsAttacking()) {
        // For a moving soldier the two calls leave hit, after hit, walk: QueueHit adds 6,
        // QueueWalk adds 7 and a stand through QueueStand, and the walk then takes the stand's
        // place. While that 7 waits in the queue, further damage queues nothing more.
        QueueHit();
        if (State & STATE_MOVING_KEPT)
            QueueWalk();
    }
    return nResult;
}

void CInfantryAnimated::GetAnimFrames(int /*nState*/, int32_t* /*pFirst*/, int32_t* /*pLast*/) {}

int CInfantryAnimated::GetLatestAnimState() const
{
    return m_nQueuedStates > 0 ? m_anStateQueue[m_nQueuedStates - 1] : m_nAnimState;
}

bool CInfantryAnimated::QueueAnimState(int nState)
{
    // A trailing stand is only a filler and gives way to whatever follows. The repeat test comes
    // second, so pushing 4 onto {4, 1} first drops the 1, then the old 4, and leaves {4}: shots in
    // quick succession do not pile up.
    int n = std::clamp(m_nQueuedStates, 0, kInfantryQueueSize);
    if (n > 0 && m_anStateQueue[n - 1] == INFANTRY_STAND)
        --n;
    if (n > 0 && m_anStateQueue[n - 1] == nState)
        --n;
    // Tested after the two drops, so a full queue that ends in a stand or in the same state still
    // takes the push. Nothing has been written yet when it is refused.
    if (n >= kInfantryQueueSize)
        return false;
    // The tail must be zero, because IsAnimStateQueued and the playing loop both take the first 0
    // as the end of the queue.
    for (int i = n; i < kInfantryQueueSize; ++i)
        m_anStateQueue[i] = 0;
    m_anStateQueue[n] = nState;
    m_nQueuedStates = n + 1;
    return true;
}

bool CInfantryAnimated::IsAnimStateQueued(int nState) const
{
    for (int i = 0; i < kInfantryQueueSize && m_anStateQueue[i] != 0; ++i)
        if (m_anStateQueue[i] == nState)
            return true;
    return false;
}

// Brings the soldier back to standing through the closing frames that his latest state needs:
// after firing come state 5 and a stand, after a hit state 7 and a stand. The other queue methods
// call it first, so these transitions are kept in one place.
void CInfantryAnimated::QueueStand()
{
    switch (GetLatestAnimState()) {
    case INFANTRY_STAND:
        return;
    case INFANTRY_BEFORE_FIRE:
    case INFANTRY_FIRE:
        if (StateSupported(m_dwAnimStates, INFANTRY_AFTER_FIRE))
            QueueAnimState(INFANTRY_AFTER_FIRE);
        break;
    case INFANTRY_HIT:
        QueueAnimState(INFANTRY_AFTER_HIT);
        break;
    default:
        break;
    }
    QueueAnimState(INFANTRY_STAND);
}

void CInfantryAnimated::QueueWalk()
{
    if (GetLatestAnimState() == INFANTRY_WALK)
        return;
    // The stand queued here is replaced by the walk in the next push, but closing frames before it
    // stay: after firing, {5, 1} becomes {5, 2}.
    QueueStand();
    QueueAnimState(INFANTRY_WALK);
}

void CInfantryAnimated::QueueHit()
{
    const int nLatest = GetLatestAnimState();
    // Firing frames are not broken off by a hit, and a hit already at the end is not repeated.
    if (nLatest == INFANTRY_BEFORE_FIRE || nLatest == INFANTRY_FIRE || nLatest == INFANTRY_HIT)
        return;
    QueueStand();
    if (StateSupported(m_dwAnimStates, INFANTRY_HIT))
        QueueAnimState(INFANTRY_HIT);
}

// Queues the firing frames to suit the latest state. From a stand the soldier raises his weapon
// first, giving {3, 4}; one who is already firing only gets another 4, which merges with a 4 still
// waiting at the end.
void CInfantryAnimated::QueueFire()
{
    if (!StateSupported(m_dwAnimStates, INFANTRY_FIRE))
        return;
    switch (GetLatestAnimState()) {
    case INFANTRY_STAND:
        if (StateSupported(m_dwAnimStates, INFANTRY_BEFORE_FIRE))
            QueueAnimState(INFANTRY_BEFORE_FIRE);
        QueueAnimState(INFANTRY_FIRE);
        break;
    case INFANTRY_BEFORE_FIRE:
    case INFANTRY_FIRE:
        QueueAnimState(INFANTRY_FIRE);
        break;
    case INFANTRY_WALK:
        // A walking soldier fires without the animation.
        break;
    default:
        // Stand first; the stand is the latest state afterwards, so this ends there.
        QueueStand();
        // A full queue can refuse the stand. The latest state is then something else and the shot
        // goes without frames; without this test the call would recurse forever.
        if (GetLatestAnimState() == INFANTRY_STAND)
            QueueFire();
        break;
    }
}

void CInfantryAnimated::CheckIdleVariant()
{
    // The bit of the first variant answers for all four, since the draw below can give any state
    // from 9 to 12; a draw of 6 gives 9 + 2 = 11.
    if (!(g_dwGameTime > m_dwNextIdleTime) || !StateSupported(m_dwAnimStates, INFANTRY_IDLE_A1))
        return;
    m_dwNextIdleTime = NextIdleTime();
    QueueAnimState(INFANTRY_IDLE_A1 + PresentationRandom() % 4);
}

void CInfantryAnimated::PlayFrames(int32_t nFirst, int32_t nLast, int bLoop)
{
    CModelAnimController* pAnim = pModelAnim;
    if (!pAnim)
        return;
    // A range that is still running is left alone, so a repeated walk does not jump back to its
    // first frame. A stopped one is started again even when the range is the same, which lets the
    // firing frames repeat.
    if (pAnim->m_nFirst == nFirst && pAnim->m_nLast == nLast && pAnim->m_dwState != ANIM_STOPPED)
        return;
    pAnim->Init(nFirst, nLast, bLoop ? kModeLoop : kModeOnce);
    pAnim->Start(g_dwGameTime);
}

int CInfantryAnimated::UpdateAnimations()
{
    if (!CMoveable::UpdateAnimations())
        return 0;
    CModelAnimController* pAnim = pModelAnim;

    const CSpline& track = m_Navigator.m_Spline;
    // The soldier is on his way while the time played on the track is less than its duration. A
    // track without keys does not count.
    const bool bOnTrack = HasNavigator() && track.GetKeyCount() > 0 &&
                          track.m_dwLastTime - track.m_dwStartTime < track.GetDuration();
    if (bOnTrack) {
        if (pAnim && pAnim->m_dwState == ANIM_STOPPED) {
            const int nLatest = GetLatestAnimState();
            const bool bFiring = nLatest == INFANTRY_BEFORE_FIRE || nLatest == INFANTRY_FIRE;
            // A soldier who stands and fires keeps his firing state although a track is still
            // running; in every other case a stopped animation on the track goes over to walking.
            if (!(bFiring && !(State & STATE_MOVING_KEPT)))
                QueueWalk();
        }
    } else if (pAnim && IsLoopingMode(pAnim->m_dwMode)) {
        // The current cycle is the last.
        pAnim->SetMode(kModeOnce);
    }

    // A looping range gives way to the next queued state at once, a range played once holds the
    // queue until it has stopped. Ending the walk's loop above therefore lets the last step finish
    // before the next state begins.
    while (pAnim && (pAnim->m_dwState == ANIM_STOPPED || IsLoopingMode(pAnim->m_dwMode)) && m_nQueuedStates > 0 &&
           m_anStateQueue[0] != 0) {
        m_nAnimState = m_anStateQueue[0];
        // Starts from the controller's present range, because GetAnimFrames leaves both values as
        // they are for a state it has no frames for.
        int32_t nFirst = pAnim->m_nFirst;
        int32_t nLast = pAnim->m_nLast;
        GetAnimFrames(m_nAnimState, &nFirst, &nLast);
        PlayFrames(nFirst, nLast, m_nAnimState == INFANTRY_WALK);
        // Shifts the queue down by one and clears the last slot, so the states stay without gaps
        // and end in 0.
        std::copy(m_anStateQueue + 1, m_anStateQueue + kInfantryQueueSize, m_anStateQueue);
        m_anStateQueue[kInfantryQueueSize - 1] = 0;
        --m_nQueuedStates;
    }

    if (pAnim && pAnim->m_dwState == ANIM_STOPPED) {
        // Nothing is left to play here, so only the state moves on. Walk, state 8 and the idle
        // variants fall back to stand without new frames and start a fresh idle wait; the states
        // in the default case stay until something is queued.
        switch (m_nAnimState) {
        case INFANTRY_STAND:
            CheckIdleVariant();
            break;
        case INFANTRY_WALK:
        case INFANTRY_STATE_8:
        case INFANTRY_IDLE_A1:
        case INFANTRY_IDLE_A2:
        case INFANTRY_IDLE_B1:
        case INFANTRY_IDLE_B2:
            m_nAnimState = INFANTRY_STAND;
            m_dwNextIdleTime = NextIdleTime();
            break;
        case INFANTRY_BEFORE_FIRE:
            m_nAnimState = INFANTRY_FIRE;
            break;
        default:
            break;
        }
    }
    return 1;
}

// ---- CInfantry ------------------------------------------------------------------------------

CInfantry::CInfantry(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CInfantryAnimated(pMsg, pSpec)
{
    // Bits 1 to 12 are set, one for each entry of the frame table; bit 0 stays clear because 0
    // marks the end of the queue.
    m_dwAnimStates = 0x1FFE;
    if (pModelAnim)
        pModelAnim->Init(kInfantryFrames[0].nFirst, kInfantryFrames[0].nLast, kModeOnce);
    if (Type == kTypeRifleman || Type == kTypeSniper) {
        std::fill(std::begin(m_aAirTargets), std::end(m_aAirTargets), 0u);
        for (CArmed* pChild = GetFirstArmedChild(); pChild; pChild = GetNextArmedSibling(pChild)) {
            // The ten entries include the closing 0, so the turret's list ends where the soldier's
            // does.
            std::copy(m_aTargetPrefs, m_aTargetPrefs + 10, pChild->m_aTargetPrefs);
            std::copy(std::begin(m_aAirTargets), std::end(m_aAirTargets), pChild->m_aAirTargets);
        }
    }
}

CInfantry::~CInfantry() = default;

void CInfantry::GetAnimFrames(int nState, int32_t* pFirst, int32_t* pLast)
{
    // States count from 1 and the table from 0, so state 2 reads entry 1 and gives 3500 to 4333.
    // Any other state leaves the caller's range unchanged.
    if (nState < INFANTRY_STAND || nState > INFANTRY_IDLE_B2 || !pFirst || !pLast)
        return;
    *pFirst = kInfantryFrames[nState - 1].nFirst;
    *pLast = kInfantryFrames[nState - 1].nLast;
}

CGameObject* ConstructInfantry(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new CInfantry(pMsg, pSpec);
}
