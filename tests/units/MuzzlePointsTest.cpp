// Which named points of a carrier's model become a weapon's muzzles.
#include "3DObject.h"
#include "Model.h"
#include "objects/Weapon.h"
#include "units/MuzzlePoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

CNamedPoint MakePoint(const char* pszName, const Vec3& v)
{
    CNamedPoint p = {};
    std::memcpy(p.m_szName, pszName, std::min(std::strlen(pszName), sizeof(p.m_szName)));
    p.m_vPosition = v;
    return p;
}

// The weapon class that fires silently serves as a plain weapon here.
struct MuzzleCase {
    const char* what;
    std::vector<const char*> names;  // point i lies at (i + 1, 0, 0)
    int nCount;
    std::vector<float> afSlotX;      // expected x of slots 0, 1, ...
};

} // namespace

TEST(FindMuzzlePoints, TheLastNameFoundSetsTheCount)
{
    const MuzzleCase cases[] = {
        {"three numbered muzzles", {"muzzle1", "muzzle2", "muzzle3"}, 3, {1, 2, 3}},
        {"missile replaces the first muzzle", {"muzzle1", "muzzle2", "missile"}, 1, {3, 2}},
        {"four rails", {"r1", "r2", "r3", "r4"}, 4, {1, 2, 3, 4}},
        {"a plain muzzle", {"muzzle"}, 1, {1}},
        {"names are matched without case", {"MUZZLE1", "Muzzle2"}, 2, {1, 2}},
        {"the tenth rail", {"muzzle", "r10"}, 10, {1}},
        {"r1 after a muzzle overwrites slot 0", {"r1", "muzzle"}, 1, {1}},
    };
    for (const MuzzleCase& c : cases) {
        C3DModel model;
        std::vector<CNamedPoint> points;
        for (size_t i = 0; i < c.names.size(); ++i)
            points.push_back(MakePoint(c.names[i], Vec3(float(i + 1), 0.0f, 0.0f)));
        model.AddFlags(MODELF_POINTS)->m_Points = points;
        C3DObject carrier;
        carrier.pModel = &model;
        CWeapon60F weapon;
        FindMuzzlePoints(&weapon, &carrier);
        carrier.pModel = nullptr;
        EXPECT_EQ(weapon.m_nMuzzles, c.nCount) << c.what;
        for (size_t i = 0; i < c.afSlotX.size(); ++i)
            EXPECT_EQ(weapon.m_avMuzzle[i].x, c.afSlotX[i]) << c.what << " slot " << i;
    }
}

TEST(FindMuzzlePoints, ACarrierWithoutMuzzlesFiresFromItsOrigin)
{
    C3DModel model;
    model.AddFlags(MODELF_POINTS)->m_Points = {MakePoint("t1", Vec3(5, 5, 5))};
    C3DObject withOtherPoints;
    withOtherPoints.pModel = &model;
    C3DObject withoutModel;
    for (C3DObject* pCarrier : {&withOtherPoints, &withoutModel}) {
        CWeapon60F weapon;
        weapon.m_avMuzzle[0] = Vec3(7, 8, 9);
        FindMuzzlePoints(&weapon, pCarrier);
        EXPECT_EQ(weapon.m_nMuzzles, 0);
        EXPECT_EQ(weapon.m_avMuzzle[0].x, 0.0f);
        EXPECT_EQ(weapon.m_avMuzzle[0].y, 0.0f);
        EXPECT_EQ(weapon.m_avMuzzle[0].z, 0.0f);
    }
    withOtherPoints.pModel = nullptr;
}
