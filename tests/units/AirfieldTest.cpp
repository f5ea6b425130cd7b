// The airfield: its points from the model, the kinds it builds, the four aircraft queues as
// they are served, the paid service of a leaving aircraft, command 37 and the record.
#include "../economy/FactoryTestWorld.h"
#include "economy/Extractor.h"
#include "interface/InterfaceSeams.h"
#include "objects/Armed.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"
#include "units/Projectile.h"

#include "Model.h"

#include <cstdio>
#include <memory>

namespace {

// Drives an airfield of player 0 at (1000, 1000) mostly by calling its methods directly and
// reading back its queues, its door and the aircraft. A test puts aircraft in a queue, calls
// ServeQueues once for each step it wants to see, and checks who holds the door and who still
// waits. Orders to go home take the longer way: a command is sent, and nothing moves until
// RunPending carries it out. The record tests save the field, load the bytes into a second
// airfield, and compare the two or expect a refusal.
constexpr float kFieldX = 1000.0f;
constexpr float kFieldZ = 1000.0f;

// Holds one finished airfield, one gun aircraft record for each of players 0 and 1, and the shell
// both records share. The other airfields and the aircraft are made by the tests that need them.
class AirfieldTest : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        m_nAirfieldSpec = AddSpec(0, int32_t(TYPE_AIRFIELD), "Airfield");
        m_nForeignAirfieldSpec = AddSpec(1, int32_t(TYPE_AIRFIELD), "Airfield");
        m_Shell.nTypeCode = 0x604;
        // The price of one round, on which the ammunition figures of the service test rest: 7
        // missing rounds cost 21.
        m_Shell.wCost = 3;
        m_nGunsSpec = AircraftSpec(0);
        m_nForeignGunsSpec = AircraftSpec(1);
        // The index is built after the last AddSpec, so that it covers the airfield and aircraft
        // records of both players.
        BuildSpecIndex(kPlayerCount);
        m_pField = Build<CAirfield>(0, m_nAirfieldSpec, Vec3(kFieldX, 0.0f, kFieldZ));
        // A fatal failure here keeps the test body from running, so the tests may use m_pField
        // without checking it.
        ASSERT_NE(m_pField, nullptr);
        MakeReady(m_pField);
        // The tests' moves reach beyond any scouting limit.
        for (int n = 0; n < kPlayerCount; ++n) g_aPlayers[n].m_fScoutingRadius = 100000.0f;
    }

    void TearDown() override
    {
        SetUnitInterfaceStandIn(nullptr);
        FactoryWorld::TearDown();
    }

    int AircraftSpec(int nPlayer)
    {
        const int i = AddSpec(nPlayer, int32_t(TYPE_AIRCRAFT_GUNS), "Fighter");
        UnitSpec& s = g_aUnitSpecs[nPlayer][i];
        s.air.wSpeed = 40;
        s.ground.wSpeed = 10;
        s.nFuelCapacity = 1000;
        s.nMountCount = 1;
        // The slot keeps the address of the fixture's shell, not a copy. The shell must therefore
        // stay where it is for as long as aircraft of this record are in use.
        s.aWeaponSlots[0].apShells[0] = &m_Shell;
        s.aWeaponSlots[0].nShells = 1;
        return i;
    }

    // An aircraft of the player standing at (x, z) with its guns holding rounds of 10.
    CAircraft* Plane(float x, float z, int nPlayer = 0, int nRounds = 10)
    {
        const uint16_t oi = GetNextObjectId(nPlayer);
        // Any player but 0 gets the foreign record, whose index belongs to player 1's table, so
        // nPlayer may only be 0 or 1.
        ObjectBirthMessage msg =
            MakeBirthMessage(oi, nPlayer, nPlayer == 0 ? m_nGunsSpec : m_nForeignGunsSpec, Vec3(x, 0.0f, z), 0.0f);
        // The birth message's extra value becomes the gun's round limit as well as its load: an
        // aircraft born with 3 has m_nMaxRounds 3 until a test raises it.
        msg.nExtra = nRounds;
        auto* p = new CAircraftStd(&msg, &g_aUnitSpecs[nPlayer][msg.nSpecIndex]);
        m_Tile.Attach(p, 0);
        p->UpdateTransform(0);
        // Brings the world position in line with the place of birth, so that a distance taken from
        // either position is the same.
        p->vWorldPos = p->vPos;
        return p;
    }

    // Refers to the live queue, so its contents change with the next ServeQueues. QueueIds makes a
    // copy in queue order instead.
    const std::vector<AirfieldQueueEntry>& Queue(int n) const { return m_pField->m_aQueues[n]; }
    std::vector<uint16_t> QueueIds(int n) const
    {
        std::vector<uint16_t> ids;
        for (const AirfieldQueueEntry& e : Queue(n)) ids.push_back(e.oi);
        return ids;
    }

    ShellSpec m_Shell;
    int m_nAirfieldSpec = -1;
    int m_nForeignAirfieldSpec = -1;
    int m_nGunsSpec = -1;
    int m_nForeignGunsSpec = -1;
    CAirfield* m_pField = nullptr;
    C3DGroup m_Tile;
};

// A model with the named points given and a bounding box up to z = 30.
std::unique_ptr<C3DModel> FieldModel(std::initializer_list<std::pair<const char*, Vec3>> points)
{
    auto p = std::make_unique<C3DModel>();
    for (const auto& [pszName, v] : points) {
        CNamedPoint point = {};
        std::snprintf(point.m_szName, sizeof point.m_szName, "%s", pszName);
        point.m_vPosition = v;
        p->m_Points.push_back(point);
    }
    // The flag is set only when there are points, so the case without any looks like a model that
    // never had them.
    if (!p->m_Points.empty()) p->m_dwFlags |= MODELF_POINTS;
    const Vec3 vMin(-20.0f, 0.0f, -30.0f), vMax(20.0f, 10.0f, 30.0f);
    p->SetBounds(&vMin, &vMax);
    return p;
}

// The runway's x comes from d alone: v lies at x = -3, yet the expected x stays 6. The hangar's z
// comes from v if there is one, else from d, else from the far end of the bounding box at z = 30.
TEST_F(AirfieldTest, PointsLieOnTheRunwayLineOfTheModel)
{
    struct Case {
        const char* pszName;
        std::initializer_list<std::pair<const char*, Vec3>> points;
        float x0, z0;
    };
    const Case cases[] = {
        {"d and v", {{"d", Vec3(6.0f, 0.0f, 12.0f)}, {"v", Vec3(-3.0f, 0.0f, 20.0f)}}, 6.0f, 20.0f},
        {"d only", {{"d", Vec3(6.0f, 0.0f, 12.0f)}}, 6.0f, 12.0f},
        // Without either the runway runs along x = 0 and the hangar stands at the box's end.
        {"neither", {}, 0.0f, 30.0f},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<C3DModel> pModel = FieldModel(c.points);
        // The model belongs to this pass of the loop and is freed at its end. The field gets its
        // own model back right after ComputePoints, or it would be left with a dangling pointer.
        C3DModel* pWas = m_pField->pModel;
        m_pField->pModel = pModel.get();
        m_pField->fRadius = 40.0f;
        m_pField->ComputePoints();
        m_pField->pModel = pWas;
        const float x = kFieldX + c.x0;
        // With a radius of 40 the points beyond the hangar lie 1, 2, 4 and 16 radii from the
        // field's centre towards -z: 40, 80, 160 and 640. The heights do not follow the model's
        // points, which all have y = 0.
        const struct {
            const Vec3& v;
            Vec3 expected;
        } points[] = {
            {m_pField->m_vHanger, Vec3(x, 17.0f, kFieldZ + c.z0)},
            {m_pField->m_vEnd, Vec3(x, 17.0f, kFieldZ - 40.0f)},
            {m_pField->m_vAir, Vec3(x, 37.0f, kFieldZ - 80.0f)},
            {m_pField->m_vApproach, Vec3(x, 57.0f, kFieldZ - 160.0f)},
            {m_pField->m_vApproachWarmup, Vec3(x, 57.0f, kFieldZ - 640.0f)},
        };
        for (const auto& p : points) {
            EXPECT_FLOAT_EQ(p.v.x, p.expected.x) << c.pszName;
            EXPECT_FLOAT_EQ(p.v.y, p.expected.y) << c.pszName;
            EXPECT_FLOAT_EQ(p.v.z, p.expected.z) << c.pszName;
        }
    }
}

TEST_F(AirfieldTest, BuildsAircraftOnly)
{
    const struct {
        int nType;
        int bProduces;
    } cases[] = {{0x18A01, 1}, {0x18A05, 1}, {0x19A02, 1}, {0x8801, 0}, {0xA01, 0}, {0x80A01, 0}};
    // CanProduce answers with exactly 1 or 0. A failing type is printed in hex, as it is written
    // in the table.
    for (const auto& c : cases) EXPECT_EQ(m_pField->CanProduce(c.nType), c.bProduces) << std::hex << c.nType;
}

TEST_F(AirfieldTest, ALoneAircraftAtTheDoorKeepsItsPriorityAndIsCalledIn)
{
    CAircraft* p = Plane(kFieldX + 300.0f, kFieldZ);
    m_pField->QueueAtDoor(p);
    m_pField->QueueAtDoor(p);   // once only
    // A marker that shows whether serving rewrites priorities. With a single aircraft there is
    // nothing to sort, so 77 must survive; with several waiting, the next test expects distances
    // in its place.
    m_pField->m_aQueues[AIRFIELD_QUEUE_DOOR][0].nPriority = 77;
    m_pField->ServeQueues();
    ASSERT_EQ(Queue(AIRFIELD_QUEUE_DOOR).size(), 1u);
    EXPECT_EQ(Queue(AIRFIELD_QUEUE_DOOR)[0].nPriority, 77);
    EXPECT_EQ(m_pField->GetDoor()->GetUnit(), p->m_oi);
    EXPECT_EQ(m_pField->IsNearQueueHead(p), 1);
}

TEST_F(AirfieldTest, TheNearestWaitingAircraftIsCalledAndTheNextSentToTheDoor)
{
    // The aircraft are placed relative to the door point, so the expected distances hold wherever
    // the model puts the door.
    const Vec3 vDoor = m_pField->GetDoor()->GetPoint(DOOR_POINT_DOOR);
    CAircraft* pFar = Plane(vDoor.x + 400.0f, vDoor.z + 100.0f);
    CAircraft* pNear = Plane(vDoor.x - 100.0f, vDoor.z + 60.0f);
    CAircraft* pLast = Plane(vDoor.x, vDoor.z + 900.0f);
    // Queued as far, last, near, so that neither the order of arrival nor its reverse gives the
    // expected result.
    for (CAircraft* p : {pFar, pLast, pNear}) m_pField->QueueAtDoor(p);
    m_pField->ServeQueues();
    // Octagonal ground distances: 100 + 60 - 30, 400 + 100 - 50, 900.
    EXPECT_EQ(QueueIds(AIRFIELD_QUEUE_DOOR), (std::vector<uint16_t>{pNear->m_oi, pFar->m_oi, pLast->m_oi}));
    EXPECT_EQ(Queue(AIRFIELD_QUEUE_DOOR)[0].nPriority, 130);
    EXPECT_EQ(Queue(AIRFIELD_QUEUE_DOOR)[1].nPriority, 450);
    EXPECT_EQ(m_pField->GetDoor()->GetUnit(), pNear->m_oi);

    // The called one on its way: the second is sent to the door's outside point.
    g_FactoryRecorder = FactoryRecorder{};
    // The motion bits form one group, so the old value is cleared before STATE_MOVING goes in;
    // otherwise bits of both motions would be set together. The recorder was emptied just before,
    // so the count below belongs to this serving alone.
    pNear->State = (pNear->State & ~uint32_t(STATE_MOTION_GROUP)) | STATE_MOVING;
    m_pField->ServeQueues();
    ASSERT_EQ(g_FactoryRecorder.Count("moveto"), 1);
    EXPECT_EQ(g_FactoryRecorder.Last("moveto")->a, pFar->m_oi);
    // The third in line is not near the head: it gets no move order and has to wait until the
    // queue advances.
    EXPECT_EQ(m_pField->IsNearQueueHead(pLast), 0);
}

TEST_F(AirfieldTest, AWaitingAircraftLetsAUnitInTheDoorPassFirst)
{
    // A unit that unloaded walks out; an aircraft standing at the door waits until the door
    // has let it go, which ends the unit's stay in the building.
    CAircraft* pOut = Plane(kFieldX, kFieldZ);
    CAircraft* pIn = Plane(kFieldX + 100.0f, kFieldZ);
    CDoor* pDoor = m_pField->GetDoor();
    // Letting the unit in and then releasing it leaves it on its way out: still contained by the
    // building and still holding the door. It is in no queue, so only the door's state can hold
    // the waiting aircraft back.
    pDoor->LetUnitIn(pOut->m_oi);
    pDoor->ReleaseUnit();
    ASSERT_EQ(pOut->m_oiContainedBy, m_pField->m_oi);
    m_pField->QueueAtDoor(pIn);
    m_pField->ServeQueues();
    EXPECT_EQ(pDoor->GetUnit(), pOut->m_oi);
    EXPECT_EQ(pOut->m_oiContainedBy, m_pField->m_oi);
    // Let go: the door is free, and the aircraft is called.
    pDoor->Reset();
    // The test ends the stay by hand. Both marks of the leaving unit, the door's and its own, are
    // gone before the queue is served again.
    pOut->m_oiContainedBy = kNoObject;
    m_pField->ServeQueues();
    EXPECT_EQ(pDoor->GetUnit(), pIn->m_oi);
}

TEST_F(AirfieldTest, AnAircraftThatPassedTheDoorTakesOff)
{
    CAircraft* p = Plane(kFieldX, kFieldZ);
    m_pField->QueueAtDoor(p);
    m_pField->GetDoor()->CallUnit(p->m_oi);
    // Being contained by the field while the door has called it is what marks the aircraft as
    // having passed the door. One serving then takes it out of the queue, ends its stay, frees the
    // door and starts the take-off.
    p->m_oiContainedBy = m_pField->m_oi;
    m_pField->ServeQueues();
    EXPECT_FALSE(m_pField->IsQueued(p));
    EXPECT_EQ(p->m_oiContainedBy, kNoObject);
    EXPECT_EQ(m_pField->GetDoor()->GetUnit(), kNoObject);
    EXPECT_EQ(p->m_PlaneState, uint32_t(PLANE_TAKING_OFF));
}

TEST_F(AirfieldTest, ALandedAircraftIsServicedAndLetOut)
{
    CAircraft* pLanding = Plane(kFieldX, kFieldZ);
    CAircraft* pLanded = Plane(kFieldX + 10.0f, kFieldZ);
    // Written directly, so that only the state changes; SetPlaneState would also switch the
    // rotation order when the aircraft goes into flight.
    pLanding->m_PlaneState = PLANE_LANDING;
    // The landing aircraft is queued first on purpose: one that is not down yet must not block a
    // landed one behind it.
    m_pField->QueueAtHangar(pLanding);
    m_pField->QueueAtHangar(pLanded);
    pLanded->m_dwCurrentHitPoints = pLanded->m_dwMaxHitPoints / 2;
    // A single serving carries the landed aircraft all the way: from the hangar queue to the
    // leaving queue, through the repair and into the door.
    m_pField->ServeQueues();
    // The one still landing waits in the hangar queue; the landed one went out through the door.
    EXPECT_EQ(QueueIds(AIRFIELD_QUEUE_HANGAR), (std::vector<uint16_t>{pLanding->m_oi}));
    EXPECT_TRUE(Queue(AIRFIELD_QUEUE_LEAVING).empty());
    EXPECT_EQ(pLanded->m_dwCurrentHitPoints, pLanded->m_dwMaxHitPoints);
    EXPECT_EQ(pLanded->m_oiContainedBy, m_pField->m_oi);
    EXPECT_EQ(m_pField->GetDoor()->GetUnit(), pLanded->m_oi);

    // While the door lets it out, the next waits.
    pLanding->m_PlaneState = PLANE_ON_GROUND;
    m_pField->ServeQueues();
    EXPECT_EQ(QueueIds(AIRFIELD_QUEUE_LEAVING), (std::vector<uint16_t>{pLanding->m_oi}));
}

// Each case sets both stores and takes a new aircraft, so no case depends on the one before.
// Enough ammunition means 7 rounds for 21, which leaves 79 of 100. Fuel is taken in whole units:
// 30.75 guzzled costs 30, leaves 470 of 500, and the 0.75 stays on the aircraft.
TEST_F(AirfieldTest, ServiceTakesOnlyWhatTheStoresHold)
{
    struct Case {
        const char* pszName;
        int32_t nAmmoStore, nFuelStore;
        int nRounds;             // of 10
        float fGuzzled;
        int32_t bOutOfFuel;
        int nRoundsAfter;
        int32_t nAmmoStoreAfter;
        float fGuzzledAfter;
        int32_t nFuelStoreAfter;
    };
    const Case cases[] = {
        // 7 rounds at 3 each: the 10 held are taken, 3 rounds given, the last 1 is lost.
        {"short of ammunition", 10, 0, 3, 0.0f, 0, 6, 0, 0.0f, 0},
        {"enough ammunition", 100, 0, 3, 0.0f, 0, 10, 79, 0.0f, 0},
        {"full guns take nothing", 100, 0, 10, 0.0f, 0, 10, 100, 0.0f, 0},
        // A dry aircraft at an airfield without fuel still gets 10.
        {"dry, no fuel", 0, 0, 10, 50.0f, 1, 10, 0, 40.0f, 0},
        // What is taken, but at least 10.
        {"little fuel", 0, 4, 10, 30.0f, 1, 10, 0, 20.0f, 0},
        {"fuel enough", 0, 500, 10, 30.75f, 0, 10, 0, 0.75f, 470},
    };
    for (const Case& c : cases) {
        CAircraft* p = Plane(kFieldX, kFieldZ, 0, c.nRounds);
        ASSERT_EQ(p->m_nWeapons, 1) << c.pszName;
        ASSERT_EQ(p->m_apWeapons[0]->m_nMaxRounds, c.nRounds) << c.pszName;
        // The gun was born full at its small limit. Raising the limit to 10 afterwards leaves it
        // short by 10 - nRounds, which is the shortage the service has to fill.
        p->m_apWeapons[0]->m_nMaxRounds = 10;
        p->m_fFuelGuzzled = c.fGuzzled;
        p->m_bOutOfFuel = c.bOutOfFuel;
        m_pField->m_anInputReserves[RESOURCE_AMMO] = c.nAmmoStore;
        m_pField->m_anInputReserves[RESOURCE_FUEL] = c.nFuelStore;
        m_pField->ServiceAircraft(p);
        EXPECT_EQ(p->m_apWeapons[0]->m_nRounds, c.nRoundsAfter) << c.pszName;
        EXPECT_EQ(m_pField->m_anInputReserves[RESOURCE_AMMO], c.nAmmoStoreAfter) << c.pszName;
        // The least amount of 10 never pushes the figure below zero: the ammunition cases start at
        // 0.0 and must end there.
        EXPECT_FLOAT_EQ(p->m_fFuelGuzzled, c.fGuzzledAfter) << c.pszName;
        EXPECT_EQ(p->m_bOutOfFuel, 0) << c.pszName;
        EXPECT_EQ(m_pField->m_anInputReserves[RESOURCE_FUEL], c.nFuelStoreAfter) << c.pszName;
    }
}

TEST_F(AirfieldTest, AnUndamagedAircraftKeepsItsEffects)
{
    CAircraft* p = Plane(kFieldX, kFieldZ);
    p->State |= STATE_DAMAGE_SMOKE;
    m_pField->ServiceAircraft(p);
    EXPECT_TRUE(p->State & STATE_DAMAGE_SMOKE);
    // One lost hit point is enough to make the service a repair, and it is the repair that clears
    // the smoke.
    p->m_dwCurrentHitPoints -= 1;
    m_pField->ServiceAircraft(p);
    EXPECT_FALSE(p->State & STATE_DAMAGE_SMOKE);
}

// Command 37 as a player gives it: through the validator, in the next slice.
void SendAssign(uint16_t oiField, std::initializer_list<uint16_t> ids)
{
    std::vector<uint16_t> list(ids);
    std::vector<uint8_t> message;
    BuildAirfieldAssign(oiField, list.data(), int(list.size()), &message);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(message.data()));
}

TEST_F(AirfieldTest, SendingHomeRehomesAndMovesOnlyWhatNeedsIt)
{
    CAirfield* pOther = Build<CAirfield>(0, m_nAirfieldSpec, Vec3(3000.0f, 0.0f, 3000.0f));
    CAircraft* pHome = Plane(kFieldX + 50.0f, kFieldZ);
    pHome->m_oiParent = m_pField->m_oi;
    CAircraft* pFlying = Plane(2000.0f, 2000.0f);
    pFlying->m_oiParent = pOther->m_oi;
    // In flight and at home elsewhere, so this one needs both a new home and a move.
    pFlying->m_PlaneState = PLANE_FLYING;
    CAircraft* pAway = Plane(2600.0f, 2600.0f);
    pAway->m_oiParent = pOther->m_oi;
    CAircraft* pForeign = Plane(2200.0f, 2200.0f, 1);
    pForeign->m_PlaneState = PLANE_FLYING;

    // The list also names an airfield and a foreign aircraft. Entries that do not fit are passed
    // over one by one, and the rest of the command is still carried out.
    SendAssign(m_pField->m_oi, {pHome->m_oi, pFlying->m_oi, pAway->m_oi, pOther->m_oi, pForeign->m_oi});
    ASSERT_EQ(RunPending(), 1);

    for (CAircraft* p : {pHome, pFlying, pAway}) {
        EXPECT_EQ(p->m_oiParent, m_pField->m_oi);
        EXPECT_EQ(p->m_bSentHome, 1);
    }
    // At home on the ground: no move. Flying: to the approach point. Grounded elsewhere:
    // to the door's waiting point of its new home.
    EXPECT_FALSE(pHome->State & STATE_MOVING_KEPT);
    EXPECT_EQ(pHome->m_Navigator.m_path.nSteps, 0);
    // The assertion inside leaves only this lambda, not the test. It is needed because
    // FirstPending may give a negative index, which must not reach pSteps.
    const auto expectBoundFor = [](CAircraft* p, const Vec3& v, const char* pszWhat) {
        const CPath& path = p->m_Navigator.m_path;
        const int i = path.FirstPending();
        ASSERT_GE(i, 0) << pszWhat;
        EXPECT_EQ(path.pSteps[i].vPos.x, v.x) << pszWhat;
        EXPECT_EQ(path.pSteps[i].vPos.z, v.z) << pszWhat;
    };
    expectBoundFor(pFlying, m_pField->m_vApproach, "flying");
    expectBoundFor(pAway, m_pField->GetDoor()->GetPoint(DOOR_POINT_LEAVE), "grounded elsewhere");
    // Another player's aircraft is not his to send.
    EXPECT_EQ(pForeign->m_oiParent, kNoObject);
    EXPECT_EQ(pForeign->m_bSentHome, 0);
}

TEST_F(AirfieldTest, ForeignAirfieldsAndShortListsAreRefused)
{
    CAirfield* pForeign = Build<CAirfield>(1, m_nForeignAirfieldSpec, Vec3(3000.0f, 0.0f, 3000.0f));
    ASSERT_NE(pForeign, nullptr);
    CAircraft* p = Plane(2000.0f, 2000.0f);
    SendAssign(pForeign->m_oi, {p->m_oi});
    RunPending();
    EXPECT_EQ(p->m_oiParent, kNoObject);

    // A count that runs past the message is refused whole.
    std::vector<uint8_t> message;
    const uint16_t ids[] = {p->m_oi};
    BuildAirfieldAssign(m_pField->m_oi, ids, 1, &message);
    // The message carries one id but now claims 40.
    WriteMessageU16(message.data(), 14, 40);
    // Calls the handler directly, past the validator that SendAssign goes through, so the
    // handler's own check of the length is what refuses the message.
    OnCommandReturnToAirfield(reinterpret_cast<const CGameMessage*>(message.data()));
    EXPECT_EQ(p->m_oiParent, kNoObject);
    EXPECT_EQ(p->m_bSentHome, 0);
}

TEST_F(AirfieldTest, TheRecordSavesAndLoadsByteForByte)
{
    CAircraft* a = Plane(kFieldX + 100.0f, kFieldZ);
    CAircraft* b = Plane(kFieldX + 200.0f, kFieldZ);
    m_pField->QueueAtDoor(a);
    m_pField->QueueAtDoor(b);
    // A negative priority shows that the sign survives the record.
    m_pField->m_aQueues[AIRFIELD_QUEUE_DOOR][1].nPriority = -5;
    // The same aircraft stands in two queues, so the record has to keep the queues apart.
    m_pField->QueueAtHangar(b);
    std::vector<uint8_t> first;
    m_pField->Save(first);

    // The copy stands somewhere else, so its approach point can match the original's only if it
    // was loaded and not worked out from its own position.
    CAirfield* pCopy = Build<CAirfield>(0, m_nAirfieldSpec, Vec3(3000.0f, 0.0f, 3000.0f));
    ASSERT_TRUE(pCopy->Load(first.data(), int(first.size())));
    for (int n = 0; n < kAirfieldQueues; ++n) EXPECT_EQ(pCopy->m_aQueues[n].size(), Queue(n).size()) << n;
    EXPECT_EQ(pCopy->m_aQueues[AIRFIELD_QUEUE_DOOR][1].nPriority, -5);
    EXPECT_EQ(pCopy->m_vApproach.z, m_pField->m_vApproach.z);
    std::vector<uint8_t> second;
    pCopy->Save(second);
    // The airfield's own part, after the factory's, comes back byte for byte.
    std::vector<uint8_t> factory;
    // The qualified call writes the factory's part alone, past the airfield's override. The
    // difference in length is then the airfield's own part at the end of the record.
    m_pField->CFactory::Save(factory);
    const size_t nOwn = first.size() - factory.size();
    ASSERT_GE(second.size(), nOwn);
    EXPECT_TRUE(std::equal(first.end() - std::ptrdiff_t(nOwn), first.end(), second.end() - std::ptrdiff_t(nOwn)));
    EXPECT_EQ(first.size(), second.size());
}

TEST_F(AirfieldTest, DamagedQueuesInARecordAreRefusedWithNothingChanged)
{
    CAircraft* a = Plane(kFieldX + 100.0f, kFieldZ);
    m_pField->QueueAtDoor(a);
    std::vector<uint8_t> good;
    m_pField->Save(good);
    // The queues are the record's last 4 + 6 + 3 x 4 bytes.
    const size_t nQueue0 = good.size() - (4 + 6 + 12);
    struct Case {
        const char* pszName;
        size_t nAt;
        uint32_t dwValue;
        size_t nCut;
    };
    const Case cases[] = {
        {"huge count", nQueue0, 0x7FFFFFFFu, 0},
        {"count past the end", nQueue0, 5u, 0},
        {"negative count", nQueue0, 0xFFFFFFFFu, 0},
        {"id beyond the table", nQueue0 + 4, 0x0000FFFFu, 0},
        {"cut short", 0, 0, 3},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.nCut) {
            bad.resize(bad.size() - c.nCut);
        } else if (c.nAt == nQueue0 + 4) {
            // Only the two bytes of the id are written, low byte first. Writing four would run
            // into the priority and damage more than the case is about.
            bad[c.nAt] = uint8_t(c.dwValue);
            bad[c.nAt + 1] = uint8_t(c.dwValue >> 8);
        } else {
            for (int i = 0; i < 4; ++i) bad[c.nAt + size_t(i)] = uint8_t(c.dwValue >> (8 * i));
        }
        // The new field's queues are empty, so a single entry left after the refused load would
        // show that Load had stored something before it finished checking.
        CAirfield* pCopy = Build<CAirfield>(0, m_nAirfieldSpec, Vec3(kFieldX, 0.0f, kFieldZ));
        EXPECT_FALSE(pCopy->Load(bad.data(), int(bad.size()))) << c.pszName;
        for (int n = 0; n < kAirfieldQueues; ++n) EXPECT_TRUE(pCopy->m_aQueues[n].empty()) << c.pszName;
    }
}

TEST_F(AirfieldTest, ARemovedAircraftLeavesEveryQueue)
{
    CAircraft* a = Plane(kFieldX + 100.0f, kFieldZ);
    CAircraft* b = Plane(kFieldX + 200.0f, kFieldZ);
    m_pField->QueueAtDoor(a);
    m_pField->QueueAtDoor(b);
    // Puts the aircraft in a second queue, so that removal has to search beyond the first place it
    // is found. The other aircraft must keep its place at the door.
    m_pField->AddToQueue(AIRFIELD_QUEUE_LEAVING, a);
    m_pField->OnObjectRemoved(a);
    EXPECT_FALSE(m_pField->IsQueued(a));
    EXPECT_EQ(QueueIds(AIRFIELD_QUEUE_DOOR), (std::vector<uint16_t>{b->m_oi}));
}

TEST_F(AirfieldTest, TheClickSendsSelectedAircraftHome)
{
    // Static because a member function of a local class cannot use the automatic variables around
    // it. It keeps its value between runs, so it is set before each click.
    static std::vector<uint16_t> s_Selection;
    struct Selection : UnitInterfaceStandIn {
        void GetOwnSelection(std::vector<uint16_t>* pOut) override { *pOut = s_Selection; }
    } selection;
    SetUnitInterfaceStandIn(&selection);
    CAircraft* p = Plane(2000.0f, 2000.0f);
    p->m_PlaneState = PLANE_FLYING;
    CGameObject* pTruck = GetGameObject(SpawnObject(m_nTankSpec, &m_pField->m_vEnd, 0, 0.0f));
    ASSERT_NE(pTruck, nullptr);

    s_Selection = {pTruck->m_oi};
    m_pField->OnClick();
    EXPECT_EQ(RunPending(), 0) << "no aircraft selected: no command";

    // In a mixed selection the aircraft alone decides: one command goes out although the other
    // unit cannot be sent home.
    s_Selection = {pTruck->m_oi, p->m_oi};
    EXPECT_TRUE(m_pField->OnClick());
    EXPECT_EQ(RunPending(), 1);
    EXPECT_EQ(p->m_oiParent, m_pField->m_oi);
    EXPECT_EQ(p->m_bSentHome, 1);
}

} // namespace
