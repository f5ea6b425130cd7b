/*
 * Creates the terrain camera and its controller on first use and frees each when its last
 * reference goes. Get fills an empty handle with a new object of count 1; copying a camera handle
 * shares the camera and raises its count, and Release undoes one reference. The counts are plain
 * integers without locking. The height field is reset by publishing a changed copy.
 */
#include "input/CameraHandles.h"

#include "input/CameraController.h"
#include "landscape/HeightField.h"

#include <new>

CCameraControllerPtr g_CameraController;

// ---- terrain camera ----------------------------------------------------------------------------

CSharedTerrainCamera::CSharedTerrainCamera() = default;

void CSharedTerrainCamera::Delete() { delete this; }

CTerrainCameraPtr::CTerrainCameraPtr(const CTerrainCameraPtr& other) : m_pCamera(other.m_pCamera)
{
    if (m_pCamera) ++m_pCamera->m_nRefCount;
}

CTerrainCameraPtr& CTerrainCameraPtr::operator=(const CTerrainCameraPtr& other)
{
    if (other.m_pCamera) ++other.m_pCamera->m_nRefCount;
    Release();
    m_pCamera = other.m_pCamera;
    return *this;
}

CTerrainCameraPtr::~CTerrainCameraPtr() { Release(); }

_Terrain_Camera* CTerrainCameraPtr::Get()
{
    if (!m_pCamera) Create();
    return m_pCamera;
}

void CTerrainCameraPtr::Create()
{
    Release();
    m_pCamera = new CSharedTerrainCamera;
    m_pCamera->m_nRefCount = 1;
}

void CTerrainCameraPtr::Release()
{
    if (!m_pCamera) return;
    CSharedTerrainCamera* pCamera = m_pCamera;
    // The handle is emptied before the camera is destroyed, so code that reaches this handle
    // during the destruction finds it empty. The global main-camera pointer is cleared first for
    // the same reason: it holds no reference and would dangle.
    m_pCamera = nullptr;
    if (--pCamera->m_nRefCount == 0) {
        if (g_pMainCamera == pCamera) g_pMainCamera = nullptr;
        pCamera->Delete();
    }
}

// ---- controller --------------------------------------------------------------------------------

CCameraControllerPtr::~CCameraControllerPtr() { Release(); }

void CCameraControllerPtr::Create()
{
    Release();
    m_pController = new CSharedCameraController;
    m_pController->m_nRefCount = 1;
}

void CCameraControllerPtr::Release()
{
    if (!m_pController) return;
    CSharedCameraController* pController = m_pController;
    m_pController = nullptr;
    if (--pController->m_nRefCount == 0) delete pController;
}

CCameraController* CCameraControllerPtr::Get()
{
    if (!m_pController) Create();
    return m_pController;
}

CCameraController* CCameraControllerPtr::Peek() const { return m_pController; }

// ---- height field ------------------------------------------------------------------------------

void ClearHeightField()
{
    // The shared record is const, so a copy is changed and then put in its place; a reader still
    // holding the old pointer keeps consistent counts and bounds.
    const std::shared_ptr<const HeightField> pField = g_pHeightField.GetOrCreate();
    auto pCleared = std::make_shared<HeightField>(*pField);
    pCleared->nCellsX = pCleared->nCellsZ = 0;
    pCleared->fMinX = pCleared->fMaxX = pCleared->fMinZ = pCleared->fMaxZ = 0.0f;
    g_pHeightField.Set(pCleared);
}
