// The game object: everything that takes part in a match as an object of the world
// (units, buildings, mines, flags, markers). A scene node with hit points, a 16-bit id,
// an owner, a unit unit record, the Type and State words, links into the map-square
// chain, the owner's chain and the object grid, sighting bookkeeping and a checksum.
// Every live game object is registered in g_apObjects under its id.
#pragma once

#include "3DObject.h"
#include "objects/Damageable.h"

#include <cstdint>
#include <emmintrin.h>
#include <vector>

struct UnitSpec;
struct ObjectBirthMessage;
struct EffectSpawnInfo;
class CArmed;
class CEffectEmitter;
class CExtractor;
class CMoveable;
class CSound;
class CAITask;
class CTunnel_Item;
class CRecordReader;
class CResourceHolder;

constexpr uint16_t kNoObject = 0xFFFF;
constexpr int kMaxObjects = 8192;
constexpr int kObjectIdsPerPlayer = 1024;
// Walks over children and over the chain of all objects give up after this many steps.
constexpr int kLoopSentryLimit = 10000;

// Type: the low byte numbers the variant inside a kind, the other bits classify. A mask
// holds when all of its bits are set (HasType).
// The node kind flag that marks every game object among the scene nodes.
constexpr uint32_t NODE_KIND_GAME_OBJECT = 0x1;

enum : uint32_t {
    TYPE_STRUCTURE = 0x100,
    TYPE_MOVING = 0x200,
    TYPE_UNCOUNTED = 0x600,        // not counted, not listed, not grounded, no AI task
    TYPE_ARMED = 0x800,
    TYPE_PERSON = 0xC200,
    TYPE_AIRCRAFT = 0x10200,
    TYPE_SHIP = 0x80200,
    TYPE_WORKER = 0x80C200,
    TYPE_LANDMINE = 0x2000200,
};

// State bits and groups.
enum : uint32_t {
    STATE_ONE_SHOT = 0x10000,
    STATE_CARRIES_LANDSCAPE_CHILD = 0x200000,
    STATE_DAMAGE_SMOKE = 0x400000,   // the damage smoke is attached (or was refused)
    STATE_DAMAGE_FIRE = 0x800000,    // the damage fire is attached (or was refused)
    STATE_ENGAGE_1 = 0x1000000,
    STATE_ENGAGE_2 = 0x2000000,
    STATE_ENGAGE_3 = 0x3000000,
    STATE_ENGAGE_GROUP = 0x3000000,
    STATE_STOPPED = 0x4000000,
    STATE_MOTION_C = 0xC000000,
    STATE_MOVING = 0x10000000,
    STATE_STOPPED_KEPT = 0x20000000,
    STATE_MOVING_KEPT = 0x30000000,
    STATE_MOTION_GROUP = 0x3C000000,
    STATE_DESTROYED = 0x40000000,
    STATE_REMOVED = 0xC0000000,
};

inline bool HasType(uint32_t dwType, uint32_t dwMask) { return (dwType & dwMask) == dwMask; }

// The persistent value of an object: a copy of its unit record's price, only stored, saved and
// loaded.
class CPersistent {
public:
    static constexpr uint32_t RECORD_BYTES = 8;

    virtual ~CPersistent() = default;
    // The stand-alone record: 4, 2 and 2 bytes in member order, little-endian.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads the record back when nLength is above 0. False, with nothing changed, when
    // fewer than RECORD_BYTES bytes are given.
    virtual bool Load(const uint8_t* pData, int nLength);

    uint32_t m_dwPersistValue = 0;
    uint16_t m_wPersistAux = 0;
    uint16_t m_wPersistValue = 0;
};

class CGameObject : public C3DObject, public CDamageable, public CPersistent {
public:
    // The base part of the object record after the node record.
    static constexpr uint32_t BASE_RECORD_BYTES = 80;

    // Birth: with both a message and a unit record the object is registered in the table, its
    // square, the grid and its owner's chain; without either it is a plain marker object.
    CGameObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CGameObject() override;

    // Virtual operations, in slot order after those of C3DObject. Save and Load serve
    // both the CDamageable and the CPersistent slots and write or read the whole object
    // record. The scene record is C3DObject::Save / C3DObject::Load called by name: the
    // scene slot's Save has the same form, so a call through a scene node pointer also
    // writes the whole object record.
    // ShowInfo, Dump, Select, OnClick, OnDoubleClick and the cursor choice are defined
    // with the object information (ObjectInfo.cpp).
    virtual void ShowDestructionEffects();
    virtual int GetSoundId(int nEvent);
    virtual bool SetState(uint32_t dwBits);
    virtual int IsAlive();
    virtual void Destroy();
    virtual void Remove();
    virtual void EnableRenderCallback();
    virtual void ShowInfo();
    virtual void OnObjectRemoved(CGameObject* pObject);
    virtual void UpdateSquare();
    virtual int UpdateSlice(int bStep);
    virtual int UpdateAnimations();
    virtual int RevealAround(uint16_t wSquare);
    virtual int RevealSquare(uint16_t x, uint16_t z);
    // How far the plain look of RevealSquare reaches: the horizontal radius and the sight
    // range of the kind; a unit with its own sight range answers its own.
    virtual float GetSightReach() const;
    virtual void PlayEventSound(uint32_t dwEvent, const Vec3* pPos);
    virtual void Dump(int nLevel);
    virtual void WriteTunnelItemRef(std::vector<uint8_t>& out) const;
    // Reads the tunnel-reference records of this object and its children; false, with
    // nothing changed, when the record is damaged.
    virtual bool ReadTunnelItemRef(CRecordReader& in, int nLength);
    virtual void Select();
    virtual bool OnClick();
    virtual bool OnDoubleClick();
    virtual int GetCursorId();
    virtual int GetCursorIdFor(CGameObject* pObject);
    virtual void NotifySeenBy(int nPlayer);
    virtual void SetSeenBy(int nPlayer);
    virtual void ComputeChecksum();
    // The object as a moving or an armed unit, null when it is none: the unit code asks this
    // for every object it meets, far more cheaply than a cast through the type tables.
    virtual CMoveable* AsMoveableObject() { return nullptr; }
    virtual CArmed* AsArmedObject() { return nullptr; }
    // The same for the economy's buildings that work a deposit and its holders of resources:
    // the dispatch asks it of every source it weighs. The holders the game makes (mines,
    // plants, transporters) answer at once; any other class asks the cast.
    virtual CExtractor* AsExtractorObject() { return nullptr; }
    virtual CResourceHolder* AsResourceHolderObject();

    // The object record: the node record, the 80 base bytes, then each child game
    // object's whole record in child order. Derived classes append after the children.
    void Save(std::vector<uint8_t>& out) const override;
    // Reads a whole record of nLength bytes (fields present). False, with the object
    // unchanged, when the record is damaged.
    bool Load(const uint8_t* pData, int nLength) override;
    using C3DObject::Load;
    // The saved game's form: reads one record at the reader's position; nLength is the
    // saved game's length value (above 0: the fields are present; otherwise only the
    // node records are read). The record is checked whole before anything changes; a
    // damaged one is refused with the object and the reader unchanged.
    bool LoadRecord(CRecordReader& in, int nLength);
    // One pass over the record: with bApply false it only checks that the record fits
    // and is sound, with bApply true it reads it into the object. Derived classes call
    // the base first and go on with their own fields.
    virtual bool ReadRecord(CRecordReader& in, int nLength, bool bApply);
    // The rest of the object's state: what its record leaves out and the checksums, the
    // slices or the computer players read. Saved games from version 5 on hold it right
    // after the record (the record keeps its layout, so older files load as they did), and
    // so will the resynchronisation. Derived classes write the base's first, then their
    // own; the base's ends with its children's, in child order. LoadRest checks the whole
    // rest before it changes anything; a damaged one is refused with the object unchanged.
    virtual void SaveRest(std::vector<uint8_t>& out) const;
    bool LoadRest(CRecordReader& in);
    virtual bool ReadRest(CRecordReader& in, bool bApply);

    // Hit points.
    uint32_t GetHitPoints() const { return m_dwCurrentHitPoints; }
    uint32_t GetMaxHitPoints() const { return m_dwMaxHitPoints; }
    void ScaleHitPoints(float fFactor);
    void UpdateDamageEffects();
    // Sets the object burning once (from a blast or from its own damage alike).
    void AddFireEffect(bool bFromBlast);
    int TakeDamage(int nAmount) override;

    // Per slice.
    void QuantizeTransform();
    int UpdateChildren(int bStep);
    void LookAround();
    void UpdateFogVisibility();

    // Sounds and attached effects.
    CSound* PlaySound(int nSound, const Vec3* pPos);
    void SetLoopSound(int nSound);
    void StopLoopSound();
    CEffectEmitter* AttachEffect(const EffectSpawnInfo* pInfo);
    CEffectEmitter* FindEffect(int nKind);
    void RemoveEffects(int nKind, int nTagA, int nTagB);

    // Chains.
    CGameObject* GetNextPlayerObject() const { return m_pNextOwned; }
    // The first child node that is a game object, and the next game object among the
    // siblings of a node.
    CGameObject* GetFirstGameObjectChild() const;
    static CGameObject* NextGameObjectSibling(const C3DObject* pNode);
    // Whether a child node is a game object (a turret). Most objects have none, only
    // lights and effects, and the walks of every slice leave those unvisited.
    bool HasGameObjectChildren() const { return m_bGameObjectChildren; }
    // Whether a child takes part in the slice's step of the children: a game object, or a
    // node with a model or an animation controller. A vehicle's lamps are none of these, and
    // an object whose children are all such nodes is not walked at all in every slice.
    bool HasSteppedChildren() const { return m_bSteppedChildren; }
    int Attach(C3DObject* pChild, int bRecalcBounds) override;
    int Detach(C3DObject* pChild, int bRecalcBounds) override;

    // Members, in order.
    uint16_t m_oi = kNoObject;
    CGameObject* m_pNextInSquare = nullptr;
    CGameObject* m_pNextInCell = nullptr;
    CGameObject* m_pNextOwned = nullptr;
    CGameObject* m_pPrevOwned = nullptr;
    CGameObject* m_pNextObject = nullptr;
    uint16_t m_oiParent = kNoObject;
    uint16_t m_oiContainedBy = kNoObject;
    uint16_t m_wSquare = kNoObject;        // Square#
    int32_t nFieldOn = -1;
    const UnitSpec* m_pSpec = nullptr;
    uint16_t m_wPlayer = kNoObject;        // player#
    CTunnel_Item* m_ptItem = nullptr;
    int32_t m_bGivenUnit = 0;
    int32_t m_nOriginalOwner = 0;
    int32_t m_nNextAiToStep = 0;
    uint32_t Type = 0;
    uint32_t State = STATE_STOPPED;
    uint32_t m_dwLastSeen = 0;
    CSound* m_pLoopSound = nullptr;
    int32_t m_nEffects = 0;
    CEffectEmitter* m_pEffects = nullptr;  // array of m_nEffects records
    uint32_t m_dwSeenBy = 0;
    uint8_t m_bLightsInitial = 0;
    uint8_t m_bLightsOn = 0;
    uint8_t m_bLightsPending = 0;
    uint8_t m_bLightsPendingValue = 0;
    uint32_t m_dwLightsDue = 0;
    uint8_t m_bDestroyEffectsShown = 0;
    CAITask* m_apAITask[8] = {};
    int32_t m_nAITask = 0;
    uint32_t m_dwLocalSeenTime = 0;
    uint32_t m_dwSeenTime = 0;
    uint32_t Checksum = 0;
    std::vector<std::vector<uint32_t>>* m_pItemLists = nullptr;
    uint32_t Time_Last_AI = 0;

    // Before a match's leftovers are deleted: the object and its game-object children
    // no longer take part in their owners' bookkeeping.
    void ForgetOwnerForTeardown();

private:
    void DeathStep();

    // Set by Attach when a game object joins the children, worked out again by Detach
    // when one leaves. A node's kind is given by Init before it is attached.
    bool m_bGameObjectChildren = false;
    // Set by Attach when a stepped child joins, worked out again by Detach when one leaves.
    // A node gains a model or a controller only through its own SetModel or Load, which the
    // game calls on objects themselves, never on a plain child once attached.
    bool m_bSteppedChildren = false;
};

// The object table: one entry per id, null where no object lives.
extern CGameObject* g_apObjects[kMaxObjects];
extern int32_t g_nObjects;
extern bool g_bObjectSetChanged;
extern bool g_bLocalObjectLost;
// The sound of the last PlaySound of any game object (not owned).
extern CSound* g_pLastObjectSound;

// True for an id below 8192 whose table entry holds an object.
bool IsValidObjectId(uint16_t oi);
// The object of a valid id, else null.
CGameObject* GetGameObject(uint16_t oi);
// Head of the player's chain of all its objects; null when he owns none or the player is
// out of range. The next object in that chain; null at the end or for a null object.
CGameObject* GetPlayerFirstObject(int nPlayer);
CGameObject* GetNextPlayerObject(CGameObject* pObject);

// True when the node is a game object (kind flag bit 0), and the node as one.
inline bool IsGameObjectNode(const C3DObject* pNode) { return pNode && (pNode->dwKind & NODE_KIND_GAME_OBJECT); }
inline CGameObject* AsGameObject(C3DObject* pNode)
{
    return IsGameObjectNode(pNode) ? static_cast<CGameObject*>(pNode) : nullptr;
}

// Adds the four bytes of w to the four byte lanes of sum, each modulo 256: the low seven
// bits of each lane add without reaching the next lane, the top bit of each lane is the
// exclusive or of the two top bits and the carry into it.
inline uint32_t AddChecksumLanes(uint32_t dwSum, uint32_t w)
{
    return ((dwSum & 0x7F7F7F7Fu) + (w & 0x7F7F7F7Fu)) ^ ((dwSum ^ w) & 0x80808080u);
}

// The word of four bytes as UpdateChecksum reads it: byte i in lane i.
inline uint32_t ChecksumWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Adds fields to the four byte lanes of a sum (no carry between lanes), one after another,
// in two sums that take turns, so that a field does not wait for the one before it. The
// lanes add modulo 256 in any order and grouping: the total is that of adding the fields one
// by one. The 1 to 3 bytes of a ragged end go to lanes 0, 1, 2. The sums are the low words
// of SSE registers, whose byte-wise addition (paddb) is the lane addition in one instruction
// (AddChecksumLanes takes five). Inline: every checksummed object adds a score of fields.
class ChecksumSum {
public:
    explicit ChecksumSum(uint32_t dwStart) : m_a(_mm_cvtsi32_si128(int(dwStart))), m_b(_mm_setzero_si128()) {}
    void Add(const void* pData, uint32_t dwLength)
    {
        const uint8_t* p = static_cast<const uint8_t*>(pData);
        uint32_t i = 0;
        for (; i + 4 <= dwLength; i += 4) AddWord(ChecksumWord(p + i));
        if (i == dwLength) return;   // no ragged end
        uint32_t dwTail = 0;
        for (int nShift = 0; i < dwLength; ++i, nShift += 8)
            dwTail |= uint32_t(p[i]) << nShift;
        AddWord(dwTail);
    }
    uint32_t Total() const { return uint32_t(_mm_cvtsi128_si32(_mm_add_epi8(m_a, m_b))); }

private:
    void AddWord(uint32_t w)
    {
        const __m128i a = _mm_add_epi8(m_a, _mm_cvtsi32_si128(int(w)));
        m_a = m_b;
        m_b = a;
    }
    __m128i m_a;
    __m128i m_b;
};

// The sum with the bytes added, as a ChecksumSum adds them.
inline uint32_t UpdateChecksum(uint32_t dwSum, const void* pData, uint32_t dwLength, int /*bIsFloat*/)
{
    ChecksumSum sum(dwSum);
    sum.Add(pData, dwLength);
    return sum.Total();
}

// The map square of a world position (GetMapSquareIndex) as an object stores it: 0xFFFF
// while there are no squares.
uint16_t ComputeMapSquare(float x, float z);
// Files the object at the end of a square's chain / takes it out. Unlinking returns false,
// with the chain unchanged, when the object is not in it.
void AppendToSquare(CGameObject* pObject, uint16_t wSquare);
bool UnlinkFromSquare(CGameObject* pObject, uint16_t wSquare);

// The crew that leaves a destroyed vehicle or building.
void SpawnSurvivors(CGameObject* pObject);

// Empties the object table and its counters between matches.
void ResetObjectTable();
