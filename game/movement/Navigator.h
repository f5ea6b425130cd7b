// The navigator of a moving unit: it turns orders into path steps and, at slice
// boundaries, simulates the unit's movement into a key-frame track that the frames play.
// Everything here is simulation: single precision, truncating conversions, no clock but
// the game time, and the unit's transform quantised after every re-plan.
#pragma once

#include "3DObject.h"
#include "3dmath.h"
#include "Spline.h"
#include "movement/Path.h"

#include <cstdint>
#include <vector>

class CMoveable;
class CGameObject;
class CPathPlanner;
class CFollowerList;
class CRecordReader;
struct CFollowerNode;

// What playing the track reported since the last slice (m_LastSplineState).
enum : int32_t {
    NAV_TRACK_IDLE = 0,
    NAV_TRACK_RUNNING = 1,
    NAV_TRACK_FINISHED = 3,
};

// The six words between the track and the planner in the save record.
constexpr uint32_t NAV_RECORD_WORDS_BYTES = 24;

class CNavigator;

// A unit class that replaces the navigator's order hook (before a move or follow order),
// its cancel hook (the cancel order) and its MoveTo; the unit binds itself after Init.
class INavigatorOrders {
public:
    virtual int OnMoveOrder(CNavigator& nav) = 0;
    virtual int OnCancelOrder(CNavigator& nav) = 0;
    virtual int MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
                       int why) = 0;

protected:
    ~INavigatorOrders() = default;
};

// A unit class that plans its own motion (the aircraft): the navigator's Update runs the
// unit's dispatch instead of its own re-plan, which stays reachable as UpdateOwn.
class INavigatorMotion {
public:
    virtual int UpdateMotion(CNavigator& nav) = 0;

protected:
    ~INavigatorMotion() = default;
};

class CNavigator {
public:
    CNavigator();
    virtual ~CNavigator();
    CNavigator(const CNavigator&) = delete;
    CNavigator& operator=(const CNavigator&) = delete;

    // Virtual operations, in table order.
    virtual int Update();
    virtual int AcceptsMoveOrder();
    virtual int AcceptsStopOrder();
    virtual int MoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why);
    virtual int MoveToReverse(const Vec3* pPos, float fCloseEnoughRadius, int why);
    virtual int MoveDirect(const Vec3* pPos);
    virtual int MoveDirect2(const Vec3* pPos);
    virtual void Stop();
    virtual int UpdateFrame();
    // The navigator record, little-endian: why, the path (unless the unit's Type has
    // both bits 0x600), the track, six words, the planner.
    virtual void Save(std::vector<uint8_t>& out) const;
    // Reads the record at the reader's position when nLength > 0 (else nothing, true).
    // A damaged record is refused (false) with the navigator and the reader unchanged.
    // The track's start moves to dwNow with its key offsets kept.
    virtual bool Load(CRecordReader& in, int nLength, uint32_t dwNow);
    // One pass over the record: with bApply false it only checks it.
    bool ReadRecord(CRecordReader& in, int nLength, uint32_t dwNow, bool bApply);
    // The rest of the navigator's state, after the unit's record in saved games: the track's
    // own start and last times, then the follow block (the leader, the follow figures, the
    // formation the unit leads and whether it holds a place in its leader's; the objects by
    // index until ResolveLoadedFollowing links them).
    void SaveRest(std::vector<uint8_t>& out) const;
    bool ReadRest(CRecordReader& in, bool bApply);
    void SaveFollowBlock(std::vector<uint8_t>& out) const;
    bool ReadFollowBlock(CRecordReader& in, bool bApply);

    void Init(CMoveable* pUnit);
    // The navigator's own re-plan, whatever the unit class replaces.
    int UpdateOwn();
    // The navigator's own MoveTo, whatever the unit class replaces.
    int MoveToPoint(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why);
    int UpdateMovement();
    void SliceUpdate();
    void AddPathPoint(const Vec3* pPos, float fCloseEnoughRadius, int why);
    void SetMoveType(int mt) { m_mt = mt; }
    void ResetSteps();
    void ClearPath();
    void RemoveCurrentStep();
    int SetCurrentStepPosition(float x, float y, float z);
    // The first pending step's point, or the unit's world position; one static vector
    // that the next call overwrites.
    const Vec3* GetCurrentTarget();
    Vec3* GetReachablePoint(Vec3* pOut, const Vec3* pPos);
    int CopyOrdersFrom(const CNavigator& other);
    int MoveAwayFrom(const Vec3* pFrom, float fDistance, int noGrid);
    int TurnToFace(const Vec3* p);
    int TiltTowards(const Vec3* p);
    float GetTurnAngle(const Vec3* pTarget, const Vec3* pFrom, float fHeading) const;
    void GetTurnAngleTo(const Vec3* p, float* pOut) const;
    float GetBearingTo(const Vec3* p) const;
    float GetPitchTo(const Vec3* p) const;
    Vec3* PredictPosition(Vec3* pOut, float t) const;
    void UpdateUnitState();
    void PlaceOnLandscape();

    // Driving a step.
    int EvaluateStep(PathStep& s);
    int TurnStep(const Vec3* pTarget, const Vec3* pFrom);
    float GetSpeed() const;
    float GetTurnRadius(float fSpeed) const;
    float GetTurnRate(float fSpeed) const;

    // Following a leader.
    void FollowObject(CGameObject* pLeader, float fSpeed, const Vec3* pOffset, CFollowerList* pFormation);
    void StopFollowing();
    float GetFollowSpeed() const;
    void SetFollowParam(int nValue) { m_nFollowParam = nValue; }
    void SetFollowerNode(CFollowerNode* pNode) { m_pFollowerNode = pNode; }

    // The planner is active (bit 0 of its flags).
    bool IsPlannerActive() const;

    // Plays the track at the game time onto the unit and notes what it reported.
    int PlayTrack();
    // Puts the unit where its track is at the game time and brings its world position
    // (m_vWorld) up to date: a slice and an order start from there, whatever frames ran
    // before. The world position is then read as it stands until the next one.
    void SyncToGameTime();

    // Members, in order.
    CMoveable* m_pUnit = nullptr;
    int32_t m_whyMoving = 0;
    CPath m_path;
    CSpline m_Spline;
    int32_t m_LastSplineState = NAV_TRACK_IDLE;
    int32_t m_mt = 0;
    float m_fSpeedLimit = -1.0f;
    float m_fCurrentSpeed = 0.0f;
    int32_t m_bWasReversing[2] = {0, 0};
    CGameObject* m_pLeader = nullptr;
    CFollowerList* m_pFormation = nullptr;
    CFollowerNode* m_pFollowerNode = nullptr;
    int32_t m_nFollowParam = 0;
    float m_fFollowSpeed = 0.0f;
    Vec3 m_vFollowOffset;
    float m_fFollowDistance = 0.0f;
    CPathPlanner* m_pPlanner = nullptr;
    // The unit class's replacements of the order hooks and MoveTo (not owned; null: none).
    INavigatorOrders* m_pOrders = nullptr;
    // The unit class's replacement of Update (not owned; null: none).
    INavigatorMotion* m_pMotion = nullptr;
};

// Holds a copy of a unit's transform while the navigator simulates it on the unit.
extern C3DObject g_NavScratch;

// The navigator of an object when it is a moving unit with one bound, else null.
CNavigator* GetNavigator(CGameObject* pObject);

// The arrival radius for a target at octagonal distance d: 2.5, 10, 30 or 50.
float ArrivalRadiusByDistance(float d);

// Puts every moving unit where its track is at the game time and brings its world
// position up to date, once per game time: the first order or slice update of a slice
// does it, so that every unit sees the others as they are at the slice boundary, however
// many frames ran before.
void SyncMovingUnitsToGameTime();
// Whether and at what game time the units were last put onto their tracks, and both set
// (a restored match goes on from the saved ones).
void GetMovingUnitsSync(bool* pbSynced, uint32_t* pdwAt);
void SetMovingUnitsSync(bool bSynced, uint32_t dwAt);

// The follow blocks of the navigators read from a saved game name their leaders and
// followers by index: once every object is there, they are linked (false when a leader or a
// follower's place is not there); forgetting drops what a refused file left.
bool ResolveLoadedFollowing();
void ForgetLoadedFollowing();

// Puts the navigator's program-wide scratch back to its start values between matches.
void ResetNavigatorGlobals();
