// The camera of the match's 3D views: a filtered camera that keeps a height above the
// ground, can look at a point, follow a set of tracked units or chase them, avoids rising
// terrain ahead of it, and stores eight view presets. Each frame its Update follows, lets the
// base camera filter and steer, builds the view and places the main engine camera.
#pragma once

#include "landscape/SimpleCamera.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>

// A stored view: the height and distance at storing time and the target placement.
struct ViewPreset {
    int32_t key = 0;
    float _Height = 0.0f;
    float _Distance = 0.0f;
    Placement placement;
};

// What the cameras read of the object table: an index names a live object; its world
// position and forward axis (the third row of its world matrix).
bool IsValidObjectId(int nObject);
Vec3 GetObjectWorldPosition(int nObject);   // (0, 0, 0) for an invalid index
Vec3 GetObjectForward(int nObject);         // (0, 0, 1) for an invalid index

class _Terrain_Camera : public _Simple_Camera {
public:
    _Terrain_Camera();

    void Update(float fTime) override;
    void Reset() override;
    void Reset_Modes();

    void Set_Distance(float fDistance);
    void Set_Height(float fHeight);
    void Set_Follow_Mode(bool bOn);
    void Set_Chase_Mode(bool bOn);
    void Set_Look_At_Mode(bool bOn);
    void Look_At(const Vec3& target);
    void Turn_Towards(const Vec3& point);
    // Turns toward the point without moving.
    void Face_Point(const Vec3& point) { Turn_Towards(point); }
    void Set_Chase_From_Behind(bool bOn) { _Chase_From_Behind = bOn; }
    void Add_Tracked_Unit(int nObject);
    void Remove_Tracked_Unit(int nObject);
    void Recall_View(int nKey);
    // Inserts or overwrites the preset of key with the current height, distance and target.
    void Store_View(int nKey);
    void GetLookAtPoint(Vec3* pOut);

    // Where the chase camera stands for the tracked units' centre and heading, and how it
    // is turned.
    void Get_Chase_Placement(const Vec3& centre, const Vec3& direction, Vec3* pPosition, Vec3* pRotation);
    Vec3 Clamp_To_Ground(const Vec3& p) const;
    Vec3 Avoid_Terrain(const Vec3& p) const;

    std::map<int, ViewPreset> _Presets;
    std::optional<int> _Current_Preset;   // the key last recalled, none when absent
    bool _Follow_Mode = false;
    bool _Chase_Mode = false;
    bool _Keep_Above_Terrain = true;
    bool _Chase_From_Behind = true;
    float _Height = 100.0f;
    std::list<int> _Tracked_Units;

private:
    void Follow_Step();
};

// What the camera looks at by default: the mean position of the main camera's tracked units
// when it tracks any, else the ground point under the pointer.
Vec3 GetCameraFocusPoint();

// True while the followed units include an aircraft in the air: the cameras keep the height
// they are given.
extern bool g_bCameraFreeHeight;
extern float g_fFollowSavedHeight;
// The match's camera drives the view (set while a match's interface exists).
extern bool g_bGameCamera;
// The main view's camera (null before the camera controller made it).
extern _Terrain_Camera* g_pMainCamera;
