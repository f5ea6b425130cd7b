// The filtered camera: a target position and rotation that the rest of the program sets,
// and a smoothed (filtered) position and rotation that follow the target in real time and
// from which the view is built every frame. Each filter is a finite impulse response over
// the last 32 samples of the difference between target and current value. The camera also
// steers itself from held keys and from the pointer resting on a screen edge
// (CameraSteering.cpp), and can orbit a fixed look-at point.
#pragma once

#include "3dmath.h"
#include "landscape/CameraInput.h"

#include <deque>
#include <vector>

// A position and a rotation (x = pitch, y = yaw, z = roll).
struct Placement {
    Vec3 position;
    Vec3 rotation{0.0f, 0.0f, 1.0f};
};

// One filter's sample store: the last 32 samples, oldest first.
struct FilterTrack {
    std::deque<Vec3> samples;
    float period = 0.015625f;   // seconds one sample stands for
};

// The weights a steering channel's held time is convolved with: 32 slots, oldest first.
struct ResponseKernel {
    std::deque<float> values;
    float period = 0.0f;
};

// One steering channel: its key in the camera's own key table (0 = none) and the intervals
// it was held during this frame's sampling.
struct KeyChannel {
    int key = 0;
    IntervalList intervals;
};

// The camera matrix of the last view built (the top-down map reads it).
extern C3DMatrix g_CameraMatrix;

class _Simple_Camera {
public:
    _Simple_Camera();
    _Simple_Camera(const _Simple_Camera& other) = default;
    _Simple_Camera& operator=(const _Simple_Camera& other);
    virtual ~_Simple_Camera() = default;

    // One frame of the camera at time (seconds): input sampling, steering and movement.
    virtual void Update(float fTime);
    virtual void Reset();
    // True while the steering still moves or turns the camera.
    virtual bool Is_Moving() const;

    void Initialise();
    // The target; Set_Position clamps into the height field and keeps the height above
    // ground, Set_Rotation wraps the angles and shifts the filtered ones alike.
    void Set_Position(const Vec3& position);
    void Get_Position(Vec3* pOut) const;
    void Set_Rotation(const Vec3& rotation);
    void Get_Rotation(Vec3* pOut) const;
    // Snaps the filtered state to p (the target is left as it is).
    void Jump_To(const Placement& p);
    void Set_Distance(float fDistance);
    void Set_Look_At_Target(const Vec3& point, bool bOn);
    void Set_Look_At_Mode(bool bOn);
    // Run the filters up to the current time and give the filtered placement.
    void Get_Filtered_Position(Vec3* pOut);
    void Get_Filtered_Rotation(Vec3* pOut);
    void Build_View();
    void Set_Camera_Matrix(const C3DMatrix* pMatrix);
    void Build_Kernels();

    // Steering (CameraSteering.cpp).
    void Set_Default_Keys();
    void Sample_Input(float fTime);
    void Steer(float fTime);
    void Move(float fTime);

    // The target position as the mouse engine's thread reads it: copied under the main
    // camera's lock as one unit (every write of the target position takes it too).
    Vec3 Get_Published_Position() const;

    bool _Kernels_Dirty = true;
    bool _Look_At_Mode = false;
    float _Distance = 100.0f;
    Vec3 _Look_At_Point{0.0f, 100.0f, 0.0f};
    bool _Input_Flags[2] = {false, false};   // moved, turned this frame
    FilterTrack _Position_Weights;
    FilterTrack _Rotation_Weights;
    FilterTrack _Position_History;
    FilterTrack _Rotation_History;
    Placement _Current;
    float _Position_Filter_Time = 0.0f;
    Placement _Target;
    Vec3 _Position_Velocity;
    Vec3 _Rotation_Min;
    Vec3 _Rotation_Max;
    bool _Filter_On = true;
    bool _Input_Locked = false;
    bool _Force_Filter = false;
    bool _Filter_Default = false;
    std::vector<ResponseKernel> _Kernels;
    std::vector<KeyChannel> _Keys;
    Vec3 _Current_Velocity;
    Vec3 _Current_Spin;
    float _Rotation_Filter_Time = 0.0f;
    Vec3 _Rotation_Velocity;
    Vec3 _Look_At_Rotation;
    float _Last_Time = 0.0f;
    float _Now = 0.0f;
    C3DMatrix _View_Matrix;
    C3DMatrix _Camera_Matrix;

private:
    void SetTargetPosition(const Vec3& position);
    // Ground height at (x, z) for the camera's floors: the cell height while smoothing is
    // on, the exact height otherwise.
    float FloorHeight(float x, float z) const;
    void StepPositionFilter();
};

// The filter tunables shared by all cameras (working values and their defaults).
struct CameraFilterTunables {
    float fPositionWindow = 0.06f;
    float fRotationWindow = 0.032f;
    float fPositionGain = 600.0f;
    float fRotationGain = 410.0f;
    float fDefaultPositionWindow = 0.06f;
    float fDefaultRotationWindow = 0.032f;
    float fDefaultPositionGain = 550.0f;
    float fDefaultRotationGain = 400.0f;
};
extern CameraFilterTunables g_CameraFilter;

// Pitch into -pi..pi by steps of pi, yaw into 0..2pi; returns what was added to each.
void WrapCameraAngles(Vec3* pRotation, float* pPitchShift = nullptr, float* pYawShift = nullptr);
// The camera matrix Rx(pitch) x Ry(yaw) x T(position).
void BuildCameraMatrix(C3DMatrix* pOut, const Vec3& rotation, const Vec3& position);

// ---- Steering (CameraSteering.cpp) -------------------------------------------------------------

// Key codes of the steering (DirectInput codes).
enum : int {
    kCamKeyD = 0x20, kCamKeyG = 0x22, kCamKeyR = 0x13, kCamKeyF = 0x21,
    kCamKeyLeft = 0xCB, kCamKeyRight = 0xCD, kCamKeyUp = 0xC8, kCamKeyDown = 0xD0,
    kCamKeyLeftCtrl = 0x1D, kCamKeyRightCtrl = 0x9D,
};

// Rebuilds the 12 response kernels of the steering.
void BuildSteeringKernels(std::vector<ResponseKernel>* pKernels);
// The windows of the eight shared edge lists back to 5.0 (their history stays).
void ResetCameraEdgeLists();
// Forgets the edge history (the cameras' controller is gone).
void ClearCameraEdgeLists();
// The response of one interval list to one kernel at time, added to fStart.
float KernelSum(const IntervalList& intervals, float fTime, const ResponseKernel& kernel, float fStart);
// The complement of a list (gaps from minus to plus the largest float).
void ComplementIntervals(IntervalList* pOut, const IntervalList& in);
// Writes the 3 x 3 rotation part of m from (pitch, yaw, roll); the rest stays.
void SetRotationMatrix(C3DMatrix* pMatrix, const Vec3& angles);
