// The shared trail records, the pools' passes and the trail manager with its kinds: counts
// through attach, detach and clear, sets copied by parameters, the 21 kinds.
#include "effects/TrailManager.h"

#include "3DObject.h"

#include "../engine/FakeDirect3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Checks how trail records are counted and shared, how the pools draw and retire them, and which
// trail kinds the manager's table holds. Most tests take a style through StyleOf, lay points on
// its trail with Update, hand it to a pool through AttachStyle and run a pass with Render.
// PassRecorder stands in for the device and keeps what the pass set and drew, while ClockAt sets
// the global frame time the pass ages points by. Trails take their times in seconds and the frame
// time is in milliseconds, so a point laid at 10.0 is 3.8 s old at 13800. Reference counts are
// read after attaching and detaching to show who still holds a trail.
C3DMatrix TrailEmitterAt(float x)
{
    C3DMatrix m;
    m._41 = x;
    return m;
}

// Records draws and keeps the render states set, answering what was set.
struct PassRecorder : FakeDevice3 {
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, LPDWORD pValue) override
    {
        *pValue = states.count(state) ? states[state] : 0;
        return D3D_OK;
    }
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        states[state] = value;
        // Counts writes only, and also those that repeat the value already held, so 0 means the
        // pass set nothing at all.
        ++nStateCalls;
        return D3D_OK;
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE, DWORD, LPVOID, DWORD vertexCount, LPWORD, DWORD indexCount,
                                 DWORD) override
    {
        draws.push_back({vertexCount, indexCount});
        // The snapshot is taken at the draw, because by the time Render returns the states have
        // been put back. Each draw overwrites it, so it shows the latest one.
        if (bSeeStates) seen = states;
        return D3D_OK;
    }
    std::map<D3DRENDERSTATETYPE, DWORD> states, seen;
    int nStateCalls = 0;
    bool bSeeStates = true;
    // Vertex count and index count of each draw, gathered over all passes made with this recorder;
    // a later pass without draws leaves the size as it was.
    std::vector<std::pair<DWORD, DWORD>> draws;
};

// A style of kind 3's set (its rotating trail used).
CTrailStyleRef StyleOf(CTrailManager& manager, int nKind, int nVariant = 0)
{
    // Works for whichever kind is asked for, not just 3. Looking up a kind outside the table adds
    // an empty set to the manager, so such a style comes out with no flags set.
    CTrailStyleRef ref;
    ref.AssignSet(manager[TrailKindKey{nKind, nVariant}]);
    return ref;
}

// Reads through Body(), which leaves an empty handle empty and gives 0 here; Get() would make a
// trail and so change the count under test.
int32_t Count(const CRotatingTrailRef& ref) { return ref.Body() ? ref.Body()->nRefs : 0; }

// Sets the global frame time for one scope and puts the old value back at its end, also when a
// failed ASSERT returns early, so that later tests don't inherit the time.
class ClockAt {
public:
    // The old time is saved in the initialiser list, before the body overwrites the global.
    explicit ClockAt(DWORD dwTime) : m_dwSaved(g_dwFrameTime) { g_dwFrameTime = dwTime; }
    ~ClockAt() { g_dwFrameTime = m_dwSaved; }

private:
    DWORD m_dwSaved;
};

} // namespace

// ---- Handles and sets -------------------------------------------------------------------------

TEST(TrailHandles, CountsFollowTheCopies)
{
    CRotatingTrailRef empty;
    empty.Release();   // harmless
    EXPECT_FALSE(bool(empty));

    CRotatingTrailRef a;
    a.Reset();
    EXPECT_EQ(Count(a), 1);
    {
        CRotatingTrailRef b(a);
        EXPECT_EQ(Count(a), 2);
        b = a;   // already shares it
        EXPECT_EQ(Count(a), 2);
        // Assigns the handle to itself through a second name; the count must come out unchanged,
        // neither dropped nor raised.
        const CRotatingTrailRef& self = b;
        b = self;
        EXPECT_EQ(Count(a), 2);
        CRotatingTrailRef c;
        c = b;
        EXPECT_EQ(Count(a), 3);
        // Reset leaves the shared body instead of clearing it: a and b keep theirs, going from 3
        // to 2, and c starts a new one at 1.
        c.Reset();   // a new body of its own
        EXPECT_EQ(Count(a), 2);
        EXPECT_EQ(Count(c), 1);
    }
    // The scope's end dropped b's reference; c was already on a body of its own, so its end
    // doesn't touch this count.
    EXPECT_EQ(Count(a), 1);
    EXPECT_NE(a.Get(), nullptr);
    CNonRotatingTrailRef none;
    EXPECT_NE(none.Get(), nullptr) << "Get makes a trail when there is none";
}

TEST(TrailSets, AssignCopiesParametersIntoTheTargetsOwnTrails)
{
    // From a set without trails: default trails and the source's flags.
    {
        CTrailSet source;
        source.SetFlags(TrailFlags{1, 1});
        // One of the set's plain words, given a value to show that Assign carries them over along
        // with the flags.
        source.m_adwWords[2] = 7;
        CTrailSet target;
        target.Assign(source);
        ASSERT_TRUE(bool(target.m_Rotating));
        ASSERT_TRUE(bool(target.m_NonRotating));
        EXPECT_EQ(target.m_Rotating.Body()->trail.m_fWidth, 0.0f);
        // The flags read as one word with a byte for each, so {1, 1} is 0x0101.
        EXPECT_EQ(target.m_Flags.Word(), 0x0101);
        EXPECT_EQ(target.m_adwWords[2], 7u);
        EXPECT_FALSE(bool(source.m_Rotating)) << "the source is not changed";
    }
    // Onto a target whose trails are shared: every sharer sees the new values.
    {
        RotatingVaporTrail wide;
        wide.SetWidth(4.0f);
        const CTrailSet source(wide, NonRotatingVaporTrail(), TrailFlags{1, 0});
        CTrailSet target;
        target.m_Rotating.Reset();
        target.m_NonRotating.Reset();
        // Copying the handles shares the bodies, so this set sees whatever Assign writes into the
        // target's trails. Had Assign swapped the handles for new ones, the sharer would keep the
        // old width.
        const CTrailSet sharer(target.m_Rotating, target.m_NonRotating);
        target.Assign(source);
        EXPECT_EQ(sharer.m_Rotating.Body(), target.m_Rotating.Body()) << "the same bodies";
        EXPECT_EQ(sharer.m_Rotating.Body()->trail.m_fWidth, 4.0f);
        EXPECT_NE(target.m_Rotating.Body(), source.m_Rotating.Body());
        // A style made from the source has trails of its own.
        CTrailStyle style(source, 1);
        // Changed only after the style was made: the style must still read 4, which it could not
        // if it shared the source's body.
        source.m_Rotating.Body()->trail.SetWidth(9.0f);
        EXPECT_EQ(style.m_Set.m_Rotating.Body()->trail.m_fWidth, 4.0f);
        EXPECT_EQ(Count(style.m_Set.m_Rotating), 1);
    }
}

TEST(TrailStyles, ResetAndAssignSetGiveStylesOfTheirOwn)
{
    CTrailStyleRef ref;
    EXPECT_FALSE(bool(ref));
    // Get on an empty handle makes a style, held by that handle alone.
    CTrailStyle* pStyle = ref.Get();
    EXPECT_EQ(pStyle->nRefs, 1);
    EXPECT_FALSE(bool(pStyle->m_Set.m_Rotating)) << "an empty style";
    CTrailStyleRef copy(ref);
    EXPECT_EQ(pStyle->nRefs, 2);
    // The set being copied lies in the very style that copy is letting go. It stays alive because
    // ref still holds it, and its count falls from 2 to 1.
    copy.AssignSet(pStyle->m_Set);
    EXPECT_NE(copy.Peek(), pStyle);
    EXPECT_EQ(pStyle->nRefs, 1);
    // This gives up the last reference to pStyle, so the raw pointer is not used from here on.
    ref.Release();
    EXPECT_FALSE(bool(ref));
}

// ---- The pools ------------------------------------------------------------------------------

TEST(TrailPools, AnEmptyPoolTouchesNothing)
{
    CTrailManager manager;
    PassRecorder device;
    manager.Render(&device);
    EXPECT_EQ(device.nStateCalls, 0);
    EXPECT_TRUE(device.draws.empty());
}

TEST(TrailPools, APassDrawsAdditivelyAndPutsTheStatesBack)
{
    CTrailManager manager;
    CTrailStyleRef style = StyleOf(manager, 8);
    RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
    pTrail->Update(0.0f, TrailEmitterAt(0));
    // The move of 20 is more than kind 8's point spacing of 10, so a second point is laid and
    // there is one segment to draw.
    pTrail->Update(0.1f, TrailEmitterAt(20));
    manager.AttachStyle(style.Get(), true);
    PassRecorder device;
    // These starting values differ from the ones the pass sets, so a state that was not put back
    // would show up in the comparison below.
    device.states[D3DRENDERSTATE_FOGENABLE] = 1;
    device.states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_SRCALPHA;
    device.states[D3DRENDERSTATE_TEXTUREMAPBLEND] = D3DTBLEND_DECAL;
    device.states[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    const auto before = device.states;
    manager.Render(&device);
    ASSERT_EQ(device.draws.size(), 1u);
    // Four vertices a point make 8 for two points. The one segment between them is three quads of
    // two triangles, 3 x 2 x 3 = 18 indices.
    EXPECT_EQ(device.draws[0], std::make_pair(DWORD(8), DWORD(18)));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_SRCBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_DESTBLEND], DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_TEXTUREMAPBLEND], DWORD(D3DTBLEND_MODULATEALPHA));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_FOGENABLE], 0u);
    EXPECT_EQ(device.seen[D3DRENDERSTATE_ZWRITEENABLE], 0u);
    EXPECT_EQ(device.seen[D3DRENDERSTATE_CULLMODE], DWORD(D3DCULL_NONE));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_ALPHABLENDENABLE], 1u);
    // Every state goes back to what it was, not to a fixed value.
    for (const auto& [state, value] : device.states) {
        // States that were not primed above were read by the pass as 0, so 0 is what they must
        // return to.
        const auto it = before.find(state);
        EXPECT_EQ(value, it == before.end() ? 0u : it->second) << "state " << int(state);
    }
    // Without blending the pass adds by ONE, ONE.
    manager.GetRotatingPool()->m_bBlend = 0;
    manager.Render(&device);
    EXPECT_EQ(device.seen[D3DRENDERSTATE_SRCBLEND], DWORD(D3DBLEND_ONE));
    EXPECT_EQ(device.seen[D3DRENDERSTATE_DESTBLEND], DWORD(D3DBLEND_ONE));
    // Clear empties both lists and also turns blending back on, undoing the change made above.
    manager.GetRotatingPool()->Clear();
    EXPECT_EQ(manager.GetRotatingPool()->m_bBlend, 1);
    EXPECT_TRUE(manager.GetRotatingPool()->m_Attached.empty());
    EXPECT_TRUE(manager.GetRotatingPool()->m_Detached.empty());
}

TEST(TrailPools, ADetachedTrailFadesOutAndGoesInThePassItExpires)
{
    CTrailManager manager;
    CTrailStyleRef style = StyleOf(manager, 8);   // lifetime 3.5 s
    // A handle of the test's own, so the count can still be read after the pool and the style have
    // let go.
    const CRotatingTrailRef trail = style.Get()->m_Set.m_Rotating;
    trail.Body()->trail.Update(10.0f, TrailEmitterAt(0));
    trail.Body()->trail.Update(10.5f, TrailEmitterAt(20));
    trail.Body()->trail.Update(11.0f, TrailEmitterAt(40));
    manager.AttachStyle(style.Get(), true);
    EXPECT_EQ(Count(trail), 3) << "the style, the pool and the test";
    manager.AttachStyle(style.Get(), false);
    EXPECT_EQ(Count(trail), 3) << "moving to the detached list keeps the count";
    // A reference to the pool's live list, so the checks after each pass see what that pass did to
    // it.
    const auto& detached = manager.GetRotatingPool()->m_Detached;
    ASSERT_EQ(detached.size(), 1u);
    EXPECT_TRUE(manager.GetRotatingPool()->m_Attached.empty());

    PassRecorder device;
    {
        // At 13.8 s the points are 3.8, 3.3 and 2.8 s old against a life of 3.5 s. Two are left,
        // enough for one segment.
        const ClockAt clock(13800);   // the first point has aged out, the others not
        manager.Render(&device);
        EXPECT_EQ(detached.size(), 1u);
        ASSERT_EQ(device.draws.size(), 1u);
    }
    {
        // At 14.6 s the newest point is 3.6 s old, so no point is left alive.
        const ClockAt clock(14600);   // the newest point's life has ended
        manager.Render(&device);
        EXPECT_TRUE(detached.empty());
        EXPECT_EQ(device.draws.size(), 1u) << "not drawn in the frame it goes";
        EXPECT_EQ(Count(trail), 2) << "the pool's reference is let go";
    }
    // The style still holds it: the trail goes with the style.
    style.Release();
    EXPECT_EQ(Count(trail), 1);
}

TEST(TrailPools, GroupsAreDrawnAndRefreshedOnlyWhileActive)
{
    CTrailManager manager;
    CRotatingGroupPool* pPool = manager.GetRotatingGroupPool();
    CTrailGroupRef<RotatingVaporTrail> group;
    group.Reset();
    RotatingVaporTrail trail;
    trail.SetPointSpacing(1.0f);
    trail.SetLifetime(1.0f);
    // A width is needed for points to be laid at all: a trail of width 0 lays none.
    trail.SetWidth(1.0f);
    trail.Update(0.0f, TrailEmitterAt(0));
    trail.Update(0.5f, TrailEmitterAt(5));
    // The group gets a copy, so the checks look at the trail in the group and not at this local
    // one.
    group.Get()->m_Trails.push_back(trail);
    pPool->m_Detached.push_back(group);
    PassRecorder device;
    {
        // At 5 s the newest point, laid at 0.5 s, is 4.5 s old against a life of 1 s. Were the
        // group refreshed, both points would go.
        const ClockAt clock(5000);   // long faded out
        manager.Render(&device);
    }
    EXPECT_TRUE(device.draws.empty()) << "an inactive group is not drawn";
    EXPECT_EQ(group.Get()->m_Trails.front().m_Points.size(), 2u) << "nor refreshed";
    EXPECT_EQ(pPool->m_Detached.size(), 1u) << "it holds a trail: it stays";
    group.Get()->m_bActive = true;
    {
        // The same time as before, so the active flag alone accounts for the different outcome.
        const ClockAt clock(5000);
        manager.Render(&device);
    }
    EXPECT_TRUE(group.Get()->m_Trails.front().m_Points.empty()) << "refreshed";
    EXPECT_EQ(pPool->m_Detached.size(), 1u) << "a group of faded trails still stays";
    group.Get()->m_Trails.clear();
    manager.Render(&device);
    EXPECT_TRUE(pPool->m_Detached.empty()) << "an empty group goes";
    // A null handle in the list becomes an empty group and goes in the same pass.
    pPool->m_Detached.emplace_back();
    manager.Render(&device);
    EXPECT_TRUE(pPool->m_Detached.empty());
}

// ---- The manager ----------------------------------------------------------------------------

TEST(TrailManager, AttachDetachAndClear)
{
    CTrailManager manager;
    CRotatingTrailPool* pRotating = manager.GetRotatingPool();
    CNonRotatingTrailPool* pPlain = manager.GetNonRotatingPool();

    CTrailStyleRef a = StyleOf(manager, 3);
    manager.AttachStyle(a.Get(), true);
    EXPECT_EQ(pRotating->m_Attached.size(), 1u) << "flags (1, 0): the rotating pool only";
    EXPECT_TRUE(pPlain->m_Attached.empty());

    CTrailStyleRef never = StyleOf(manager, 4);
    // The pool looks for this style's own trail. Another style's trail is attached, but it must be
    // neither moved nor removed.
    manager.AttachStyle(never.Get(), false);
    EXPECT_EQ(pRotating->m_Attached.size(), 1u) << "detaching what was never attached";
    EXPECT_TRUE(pRotating->m_Detached.empty());

    CTrailStyleRef absent = StyleOf(manager, 35);
    EXPECT_EQ(absent.Get()->m_Set.m_Flags.Word(), 0) << "a kind not in the table";
    manager.AttachStyle(absent.Get(), true);
    EXPECT_EQ(pRotating->m_Attached.size(), 1u) << "attaches nothing";

    // Twice attached, once detached: one element moves.
    manager.AttachStyle(a.Get(), true);
    manager.AttachStyle(a.Get(), false);
    EXPECT_EQ(pRotating->m_Attached.size(), 1u);
    EXPECT_EQ(pRotating->m_Detached.size(), 1u);

    // Both classes attached and detached for the clear.
    CTrailStyleRef both = StyleOf(manager, 3);
    // Kind 3 uses only its rotating trail, so the second flag is turned on in this style to bring
    // the non-rotating pool in.
    both.Get()->m_Set.SetFlags(TrailFlags{1, 1});
    manager.AttachStyle(both.Get(), true);
    manager.AttachStyle(both.Get(), false);
    // Attach, detach and attach again leaves this style with one element in the attached list and
    // one in the detached list of both pools.
    manager.AttachStyle(both.Get(), true);
    manager.GetRotatingGroupPool()->m_Attached.emplace_back();
    ASSERT_EQ(pPlain->m_Detached.size(), 1u);
    // Taken before the clear: one element from a and one from both.
    const size_t nRotatingDetached = pRotating->m_Detached.size();
    manager.GetNonRotatingPool()->m_bBlend = 0;

    manager.Clear();
    EXPECT_TRUE(pRotating->m_Attached.empty());
    EXPECT_TRUE(pPlain->m_Attached.empty());
    EXPECT_TRUE(manager.GetRotatingGroupPool()->m_Attached.empty());
    EXPECT_TRUE(pPlain->m_Detached.empty()) << "the non-rotating pool is emptied";
    EXPECT_EQ(pPlain->m_bBlend, 1);
    EXPECT_EQ(pRotating->m_Detached.size(), nRotatingDetached) << "rotating trails fade on";
    // The element of a that was still attached has given up its reference.
    EXPECT_EQ(Count(a.Get()->m_Set.m_Rotating), 2) << "the style and the detached element";

    manager.ClearAtMatchEnd();
    EXPECT_TRUE(pRotating->m_Detached.empty()) << "a match's end lets them go too";
    EXPECT_EQ(Count(a.Get()->m_Set.m_Rotating), 1);
}

TEST(TrailManager, WithoutScriptFilesTheKindsAreTheSame)
{
    CTrailManager manager;
    const size_t nKinds = manager.m_Styles.size();
    // Loading must leave the built-in table as it is when it finds nothing to read.
    manager.LoadScripts();   // the test's game folder has no "script" folder
    EXPECT_EQ(manager.m_Styles.size(), nKinds);
    const TrailKindKey key{8, 0};
    EXPECT_EQ(manager[key].m_Rotating.Get()->m_fLifetime, 3.5f);
}

// ---- The kinds ------------------------------------------------------------------------------

TEST(TrailKindTable, TwentyOneKindsUsingTheirRotatingTrailOnly)
{
    CTrailManager manager;
    ASSERT_EQ(manager.m_Styles.size(), 21u);
    std::vector<TrailKindKey> keys;
    for (auto& [key, set] : manager.m_Styles) {
        keys.push_back(key);
        EXPECT_EQ(set.m_Flags.bUseRotating, 1) << key.nKind;
        EXPECT_EQ(set.m_Flags.bUseNonRotating, 0) << key.nKind;
        EXPECT_FALSE(set.m_Rotating.Get()->m_bSpin) << key.nKind;
        EXPECT_FALSE(set.m_NonRotating.Get()->m_bSpin) << key.nKind;
    }
    // The first and last entries are checked by position, which relies on the table being walked
    // in order of kind, then variant.
    EXPECT_EQ(keys.front().nKind, 3);
    EXPECT_EQ(keys.back().nKind, 43);
    EXPECT_EQ(keys.back().nVariant, 52);

    // Rows whose figures matter to a look that can go wrong: the widest, the one with coloured
    // edges on every channel, the shortest, and (43, 52) whose second assignment holds.
    struct Row {
        int nKind, nVariant;
        float fSpacing, fLifetime, fWidth;
        float fInnerRed, fOuterRed, fOuterBlue;
        // The figures of the set's non-rotating trail. They are filled in for some kinds although
        // no kind's flags use that trail.
        float fPlainLifetime, fPlainWidth;
    };
    const Row rows[] = {
        {8, 0, 10.0f, 3.5f, 5.0f, 170, 200, 10, 3.0f, 7.3f},
        {21, 0, 10.0f, 1.8f, 3.0f, 60, 0, 90, 0.0f, 0.0f},
        {12, 0, 10.0f, 0.12f, 0.7f, 50, 0, 0, 0.0f, 0.0f},
        {3, 0, 5.0f, 1.5f, 1.55f, 190, 0, 0, 1.5f, 1.6f},
        {43, 51, 10.0f, 1.8f, 3.0f, 250, 0, 0, 1.2f, 4.3f},
        {43, 52, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0.6f, 4.3f},
    };
    for (const Row& r : rows) {
        const TrailKindKey key{r.nKind, r.nVariant};
        CTrailSet& set = manager[key];
        const RotatingVaporTrail& t = *set.m_Rotating.Get();
        const NonRotatingVaporTrail& n = *set.m_NonRotating.Get();
        EXPECT_EQ(t.m_fPointSpacing, r.fSpacing) << r.nKind << "," << r.nVariant;
        EXPECT_EQ(t.m_fLifetime, r.fLifetime) << r.nKind << "," << r.nVariant;
        EXPECT_EQ(t.m_fWidth, r.fWidth) << r.nKind << "," << r.nVariant;
        EXPECT_EQ(t.m_InnerColour[0], r.fInnerRed) << r.nKind;
        EXPECT_EQ(t.m_OuterColour[0], r.fOuterRed) << r.nKind;
        EXPECT_EQ(t.m_OuterColour[2], r.fOuterBlue) << r.nKind;
        EXPECT_EQ(n.m_fLifetime, r.fPlainLifetime) << r.nKind << "," << r.nVariant;
        EXPECT_EQ(n.m_fWidth, r.fPlainWidth) << r.nKind << "," << r.nVariant;
    }
    EXPECT_EQ(manager.m_Styles.size(), 21u) << "looking up kinds of the table adds none";
}

TEST(TrailKindTable, AStyleOfTheBlankKindNeverLaysAPoint)
{
    CTrailManager manager;
    CTrailStyleRef style = StyleOf(manager, 43, 52);
    manager.AttachStyle(style.Get(), true);
    // Attaching goes by the set's flags and not by whether the trail can ever draw something.
    ASSERT_EQ(manager.GetRotatingPool()->m_Attached.size(), 1u) << "its rotating trail is attached";
    RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
    // Steps of 100 a second apart would give other kinds points to lay, so it is the blank figures
    // that keep this trail empty.
    for (int i = 0; i < 5; ++i) pTrail->Update(float(i), TrailEmitterAt(float(i) * 100.0f));
    EXPECT_TRUE(pTrail->m_Points.empty()) << "width 0";
    // And kind 35, which projectiles ask for, has no set: looking it up adds an empty one.
    const TrailKindKey absent{35, 0};
    CTrailSet& missing = manager[absent];
    EXPECT_EQ(missing.m_Flags.Word(), 0);
    // The 21 kinds of the table and the empty set just added. The style above added none, as (43,
    // 52) is in the table.
    EXPECT_EQ(manager.m_Styles.size(), 22u);
}
