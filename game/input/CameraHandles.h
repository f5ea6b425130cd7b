// The camera controller and the main view's terrain camera are single objects that the frame
// loop, the interface, the mouse and key handlers and the cameras themselves reach. They are
// shared through small reference-counted handles that create the object on first use, so that
// no caller depends on start-up order and an object lives while any handle holds it.
#pragma once

#include "landscape/TerrainCamera.h"

#include <cstdint>

class CCameraController;
class CSharedCameraController;

// A terrain camera followed by its reference count (0 after construction).
class CSharedTerrainCamera : public _Terrain_Camera {
public:
    CSharedTerrainCamera();
    // Destroys and frees the camera.
    void Delete();
    int32_t m_nRefCount = 0;
};

// A handle of one terrain camera (empty: null). Copying adds a reference; releasing or
// destroying the handle takes one away, and the camera goes with the last one.
class CTerrainCameraPtr {
public:
    CTerrainCameraPtr() = default;
    CTerrainCameraPtr(const CTerrainCameraPtr& other);
    CTerrainCameraPtr& operator=(const CTerrainCameraPtr& other);
    ~CTerrainCameraPtr();

    // The held camera, created first when the handle is empty.
    _Terrain_Camera* Get();
    // Releases the held camera and holds a new one (count 1).
    void Create();
    void Release();
    _Terrain_Camera* Peek() const { return m_pCamera; }
    bool IsEmpty() const { return m_pCamera == nullptr; }
    int32_t RefCount() const { return m_pCamera ? m_pCamera->m_nRefCount : 0; }

private:
    CSharedTerrainCamera* m_pCamera = nullptr;
};

// A handle of the camera controller (empty: null).
class CCameraControllerPtr {
public:
    CCameraControllerPtr() = default;
    CCameraControllerPtr(const CCameraControllerPtr&) = delete;
    CCameraControllerPtr& operator=(const CCameraControllerPtr&) = delete;
    ~CCameraControllerPtr();

    // Releases the held controller (destroyed when it was the last reference) and holds a
    // new one (count 1).
    void Create();
    // Takes the held controller's reference away; the controller goes at count 0.
    void Release();
    // The held controller, created first when the handle is empty.
    CCameraController* Get();
    CCameraController* operator->() { return Get(); }
    // The held controller, null when the handle is empty.
    CCameraController* Peek() const;
    bool IsEmpty() const { return m_pController == nullptr; }

private:
    CSharedCameraController* m_pController = nullptr;
};

// The program's one handle of the camera controller.
extern CCameraControllerPtr g_CameraController;

// The game globals are reset between games: the height field's holder keeps (or gets) a
// record, whose cell counts and bounds become 0; its samples stay.
void ClearHeightField();
