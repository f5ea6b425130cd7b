// Companion vehicles: a building a construction truck raised lets its one vehicle out of
// its door; a tunnel's exit entrance, made without a site, brings none.
#include "TunnelDoorTestWorld.h"

#include "units/Companion.h"

#include <gtest/gtest.h>

namespace {

// Births structures in a tunnel and door test world and reads from the object table which vehicle
// comes with them. The first test counts one vehicle type before and after a birth, then follows
// the links between building, door and vehicle. The second finishes a dig by hand and counts
// around the making of the exit door.
class Companion : public ::testing::Test, public TunnelDoorTestWorld {
protected:
    // The objects of the player's kind now in the table.
    static std::vector<CGameObject*> OfType(int nPlayer, uint32_t dwType)
    {
        std::vector<CGameObject*> out;
        for (CGameObject* p : g_apObjects)
            if (p && p->m_wPlayer == nPlayer && p->Type == dwType) out.push_back(p);
        return out;
    }
};

TEST_F(Companion, EachKindOfBuildingLetsExactlyOneVehicleOutOfItsDoor)
{
    struct Case {
        uint32_t dwBuilding;
        uint32_t dwVehicle;
    };
    // The returned indexes go unused; the calls matter for the records they add, since 0x201 and
    // 0x204 are the vehicle types two of the cases look for.
    const int nTransporter = AddSpec(0, 0x201, 100);
    const int nTanker = AddSpec(0, 0x204, 100);
    (void)nTransporter;
    (void)nTanker;
    const int nRefinery = AddSpec(0, 0x60105, 500);
    int i = 0;
    for (const Case c : {Case{uint32_t(TYPE_MINE), 0x201u}, Case{0x60105u, 0x204u},
                         Case{uint32_t(TYPE_TUNNEL), uint32_t(kTypeBurrower)}}) {
        const int nSpec = c.dwBuilding == TYPE_MINE ? m_nMine : c.dwBuilding == 0x60105 ? nRefinery : m_anEntrance[0];
        const size_t nBefore = OfType(0, c.dwVehicle).size();
        ++i;
        // Each case gets its own id and place: 901 at x 400, 902 at x 800, 903 at x 1200.
        const ObjectBirthMessage msg =
            MakeBirthMessage(uint16_t(900 + i), 0, nSpec, Vec3(400.0f * float(i), 0.0f, 400.0f), 0.0f);
        CBuilding* pBuilding = AsBuilding(BirthStructure(&msg, 1));
        ASSERT_NE(nullptr, pBuilding) << c.dwBuilding;
        const std::vector<CGameObject*> vehicles = OfType(0, c.dwVehicle);
        ASSERT_EQ(nBefore + 1, vehicles.size()) << c.dwBuilding;
        CGameObject* pVehicle = vehicles.back();
        EXPECT_EQ(msg.vPos.x, pVehicle->vPos.x);
        EXPECT_EQ(pBuilding->m_oi, pVehicle->m_oiContainedBy) << c.dwBuilding;
        EXPECT_EQ(pVehicle->m_oi, pBuilding->GetDoor()->GetUnit());
        EXPECT_EQ(DOOR_LEAVING, pBuilding->GetDoor()->GetState());
    }
}

TEST_F(Companion, ATunnelsExitEntranceBringsNone)
{
    CTunnelEntrance* pEntrance = Entrance(0, 1000.0f, 1000.0f);
    pEntrance->MakeTunnel();
    CTunnel* pTunnel = pEntrance->GetTunnel();
    SetDigTarget(pTunnel, Vec3(1000.0f, 0.0f, 1060.0f));
    // The dig is finished by hand, after SetDigTarget and before the sections are extended: the
    // dug length equals the whole distance and the head stands on the target.
    pTunnel->m_fDug = pTunnel->m_fDigDistance;
    pTunnel->m_vDigHead = pTunnel->m_vTarget;
    ExtendSections(pTunnel);
    pTunnel->m_dwFlags |= TUNNEL_DUG;
    // Counted once the first entrance stands, so a vehicle of its own cannot be taken for one of
    // the exit's.
    const size_t nBefore = OfType(0, kTypeBurrower).size();
    ASSERT_TRUE(CreateExitDoor(pTunnel));
    EXPECT_NE(nullptr, pTunnel->DoorB());
    EXPECT_EQ(nBefore, OfType(0, kTypeBurrower).size());
}

} // namespace
