// The tunnel object registry: every object of the tunnel network (tunnels, their sections
// and the transit items) lives in g_TunnelObjects, which gives it an id that survives
// saving, steps it once per slice, deletes it once it is dead or its scheduled countdown
// has run out, and writes and reads the registry and links blocks of a saved game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CRecordReader;

// Kinds of registry object.
enum : int32_t {
    TUNNEL_KIND_SECTION = 1,
    TUNNEL_KIND_TUNNEL = 2,
    TUNNEL_KIND_ITEM = 3,
    TUNNEL_KIND_BURROWER_ITEM = 4,
};

// Life states of a registry object.
enum : int32_t {
    TUNNEL_OBJECT_ALIVE = 0,
    TUNNEL_OBJECT_DYING = 1,
    TUNNEL_OBJECT_DEAD = 2,
};

// The header every registry object writes before its own record: kind, state, id, trigger
// slice (16 bits), triggered, initial countdown, countdown.
constexpr size_t kTunnelObjectHeaderBytes = 26;
// The most objects a registry block may name.
constexpr int32_t kMaxTunnelObjects = 65536;

class CTunnelObject {
public:
    CTunnelObject() = default;
    CTunnelObject(const CTunnelObject&) = delete;
    CTunnelObject& operator=(const CTunnelObject&) = delete;
    // Nothing of its own: the kinds unlink themselves from the registry.
    virtual ~CTunnelObject() = default;

    // The per-slice scheduling step: an alive object whose trigger slice was reached in the
    // previous pass starts dying; a dying one counts down and is dead after the last count.
    virtual void Step();
    // The record: the 26-byte header, then the kind's own fields.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads the record written by Save. With bApply false it only checks that the record
    // fits and is sound; with bApply true it reads it into the object. False when damaged.
    virtual bool Load(CRecordReader& in, int nVersion, bool bApply);
    // The links record (references to other registry and game objects); the base has none.
    virtual void SaveLinks(std::vector<uint8_t>& out) const;
    virtual bool LoadLinks(CRecordReader& in, int nVersion, bool bApply);

    // Schedules the object's death: it becomes dying one slice after the trigger slice and
    // is deleted when the countdown has run down.
    void Schedule(int32_t nTriggerSlice, int32_t nCountdown);
    bool HasTrigger() const { return m_wTriggerSlice != 0; }
    // Marks the object dead: the registry deletes it in its next pass.
    void MarkDead() { m_nState = TUNNEL_OBJECT_DEAD; }
    bool IsDying() const { return m_nState != TUNNEL_OBJECT_ALIVE; }

    int32_t m_nKind = 0;
    int32_t m_nState = TUNNEL_OBJECT_ALIVE;
    int32_t m_nId = 0;
    uint16_t m_wTriggerSlice = 0;
    int32_t m_bTriggered = 0;
    int32_t m_nInitialCountdown = 1;
    int32_t m_nCountdown = 1;
    CTunnelObject* m_pNextObject = nullptr;
    CTunnelObject* m_pPrevObject = nullptr;
    // True while the object is in g_TunnelObjects.
    bool m_bRegistered = false;
};

class CTunnelObjectList {
public:
    CTunnelObjectList() = default;
    CTunnelObjectList(const CTunnelObjectList&) = delete;
    CTunnelObjectList& operator=(const CTunnelObjectList&) = delete;
    ~CTunnelObjectList();

    // Appends the object with the next id.
    void Add(CTunnelObject* pObject);
    // Unlinks the object (nothing when it is not in the list).
    void Remove(CTunnelObject* pObject);
    // The first object with the id, null when there is none.
    CTunnelObject* Find(int32_t nId) const;
    // The per-slice pass: deletes what has died, steps the rest.
    void StepAll();
    // Deletes every object and starts the ids again from 1.
    void Reset();

    // The registry block: last id, count, then each object's kind and record.
    void Save(std::vector<uint8_t>& out) const;
    // Reads a registry block. The block is checked whole first: a damaged block, a count out
    // of bounds or an unknown kind is refused with a trace and the registry is left as it
    // was. A sound block replaces the registry's objects; the section item lists are
    // resolved after the whole block has been read.
    bool Load(CRecordReader& in, int nVersion);
    // The links block: each object's links record in list order.
    void SaveLinksAll(std::vector<uint8_t>& out) const;
    // Reads a links block; checked whole first, refused with a trace when damaged.
    bool LoadLinksAll(CRecordReader& in, int nVersion);

    CTunnelObject* First() const { return m_pFirst; }

    int32_t m_nLastId = 0;
    int32_t m_nCount = 0;
    CTunnelObject* m_pFirst = nullptr;
    CTunnelObject* m_pLast = nullptr;
};

extern CTunnelObjectList g_TunnelObjects;

// Writing helpers shared by the records of the tunnel network (little-endian).
void TunnelPutU32(std::vector<uint8_t>& out, uint32_t v);
void TunnelPutU16(std::vector<uint8_t>& out, uint16_t v);
void TunnelPutF32(std::vector<uint8_t>& out, float f);
void TunnelPutVec(std::vector<uint8_t>& out, const float* pXYZ);
bool TunnelReadVec(CRecordReader& in, float* pXYZ);
// References in links records: a 32-bit flag (0 or 1), then when set a registry id (32 bits)
// or a game-object id (16 bits). Reading fails on a flag other than 0 or 1.
void TunnelPutRef(std::vector<uint8_t>& out, const CTunnelObject* pObject);
void TunnelPutObjectRef(std::vector<uint8_t>& out, bool bSet, uint16_t oi);
bool TunnelReadRef(CRecordReader& in, int32_t* pnId);          // 0 for none
bool TunnelReadObjectRef(CRecordReader& in, uint16_t* pOi);     // 0xFFFF for none
// The registry object of the id when it has one of the kinds (a mask of 1 << kind); none
// otherwise.
CTunnelObject* FindTunnelObjectOfKinds(int32_t nId, uint32_t dwKinds);
