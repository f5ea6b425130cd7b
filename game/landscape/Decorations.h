// The trees and rocks of a level: plain scene objects (no object id, no owner), placed
// alike on every machine from the level record, collected per terrain tile under one
// decoration group that draws them all with one material state, and filed in the object
// grid for the movement code. Trees catch fire and fall to blasts; rocks are inert. The
// burning runs in the simulation slice: integer hit points and single-precision blasts.
#pragma once

#include "3dmath.h"
#include "3DObject.h"

#include "objects/Damageable.h"

#include <cstdint>
#include <vector>

class C3DModel;
class CEffectEmitter;
class CLandscapeFile;
class CLandscapeTile;
class CRecordReader;

constexpr uint32_t KIND_DECORATION_GROUP = 0x20;
constexpr uint32_t KIND_TREE = 0x20000040;
constexpr uint32_t KIND_ROCK = 0x20000080;

// The attacker type passed for damage without an attacking object.
constexpr int kNoAttackerType = 1543;
constexpr uint32_t kTreeHitPoints = 20000;

// The decoration models of the level: entry i holds "0tree%d.a3d" (or "0rock%d.a3d")
// with the number i + 1, null where that file failed to load. A record's model number
// is the index.
extern std::vector<C3DModel*> g_apTreeModels;
extern std::vector<C3DModel*> g_apRockModels;

// The decorations of one tile; a child of the tile, its trees and rocks its children.
class CLandscapeObjectGroup : public C3DObject {
public:
    CLandscapeObjectGroup();
    // The whole list of groups goes with the scene.
    ~CLandscapeObjectGroup() override;

    void Prerender() override;
    int Render() override;

    CLandscapeObjectGroup* m_pNextGroup = nullptr;
};

// Every group of the level, the newest first.
extern CLandscapeObjectGroup* g_pLandscapeObjectGroups;

// A tree (and, through CLandscapeRock, a rock).
class CLandscapeObject : public C3DObject, public CDamageable {
public:
    CLandscapeObject();
    ~CLandscapeObject() override;

    using CDamageable::TakeDamage;
    // Half the damage (truncated) off the hit points. A tree left without hit points
    // breaks into debris, leaves its group and grid cell and deletes itself; one that
    // survives burns, its flames growing as its hit points fall. The attacker type is
    // not used.
    virtual void TakeDamage(int nDamage, int nAttackerType);
    // Runs the fire emitters to the game time (between slices).
    virtual void UpdateEffects();
    // A burning tree loses a hit point per slice until it falls.
    virtual void UpdateSlice();

    CEffectEmitter* m_pFireEmitters = nullptr;
    int32_t m_nFireEmitters = 0;
};

// Rocks never burn or break.
class CLandscapeRock : public CLandscapeObject {
public:
    using CLandscapeObject::TakeDamage;
    void TakeDamage(int, int) override {}
    void UpdateEffects() override {}
    void UpdateSlice() override {}
};

// What a blast hands the decorations.
struct BlastRecord {
    int32_t nDamage;
    Vec3 vCentre;
    // 0 counts as 1.0.
    uint16_t wRadius;
    // The attacking object's type word, kNoAttackerType without one.
    int32_t nAttackerType;
};

// The models, loaded while the models library is the level's library (the count of each
// kind stops at the first number missing from the library), and freed at level clean-up.
void LoadTreeAndRockModels();
void FreeTreeAndRockModels();

// The scene set-up's placement of the level's trees and rocks (records naming no loaded model
// are traced and left out); nothing without a landscape.
void PlaceTreesAndRocks(CLandscapeFile* pLevel);

// Places one decoration on the tile under (x, z), creating the tile's group when it is
// the first; nothing without a model or outside every tile. Returns the new object.
CLandscapeObject* PlaceTree(C3DModel* pModel, float x, float y, float z, float fYaw);
CLandscapeObject* PlaceRock(C3DModel* pModel, float x, float y, float z, float fYaw);

CLandscapeObjectGroup* FindLandscapeObjectGroup(float x, float z);
CLandscapeTile* FindTileUnder(const Vec3* pPoint);

// The simulation's passes over all decorations (per slice and between slices).
void SliceLandscapeObjects();
void UpdateLandscapeObjectEffects();
// Damage of a blast to the trees of the tile under its centre.
void DamageTreesInBlast(const BlastRecord* pBlast);
// Removes every tree (rocks stay), for a resynchronisation.
void RemoveAllTrees();

// The decorations' part of a saved game: the count, then per standing tree and rock in the
// passes' order its kind, position, hit points and whether it burns. A restored match places
// the level's trees and rocks as a new one does; LoadDecorationState then takes away those
// that had fallen and gives the others their hit points and fires. False, with nothing
// changed, when the part is short or does not fit the level's decorations.
void SaveDecorationState(std::vector<uint8_t>& out);
bool LoadDecorationState(CRecordReader& in);

