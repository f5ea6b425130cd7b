/*
 * Keeps small arrays of object ids and turns list changes into marks on the objects' 3D nodes when
 * the list holds its members. Entries are plain ids, looked up again through Live at each use, so
 * an id may outlast its object. Holding lists mark on entry and unmark on exit, so each path that
 * drops an id has to pass Remove or Clear first. The first entry doubles as the current unit for
 * the camera and the command panel.
 */
#include "interface/ObjectIdList.h"

#include "interface/CommandPanel.h"
#include "interface/InterfaceKinds.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "objects/GameObject.h"

#include "Camera.h"

#include "win/windows.h"

#include <algorithm>
#include <cstring>

CSelection g_OwnSelection;
CSelection g_OtherSelection;
uint8_t g_bTerrainCamera = 0;

namespace {

CGameObject* Live(uint16_t oi) { return GetGameObject(oi); }

void Mark(uint16_t oi)
{
    if (CGameObject* p = Live(oi)) p->EnableRenderCallback();
}

void Unmark(uint16_t oi)
{
    if (CGameObject* p = Live(oi)) p->ClearRenderCallback();
}

} // namespace

CObjectIdList::CObjectIdList(int nCapacity) : m_nCapacity(std::max(nCapacity, 0))
{
    // The extra element keeps the array non-empty even for a capacity of 0; the capacity itself
    // does not count it.
    m_pIds = new uint16_t[size_t(m_nCapacity) + 1]();
}

CObjectIdList::~CObjectIdList()
{
    // Clear reads m_pIds to unmark held objects, so it has to run before the array is freed.
    Clear();
    delete[] m_pIds;
    m_pIds = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
}

bool CObjectIdList::Add(uint16_t oi)
{
    // Fullness is tested before the id, so a full list answers false even for an id that would
    // have been skipped.
    if (m_nCount >= m_nCapacity) return false;
    CGameObject* pObject = Live(oi);
    if (!pObject || ui::IsProjectile(pObject->Type)) return true;
    m_pIds[m_nCount++] = oi;
    if (m_bHold) pObject->EnableRenderCallback();
    return true;
}

bool CObjectIdList::InsertAt(int nIndex, uint16_t oi)
{
    if (m_nCount >= m_nCapacity) return false;
    CGameObject* pObject = Live(oi);
    if (!pObject || ui::IsProjectile(pObject->Type)) return false;
    nIndex = std::clamp(nIndex, 0, int(m_nCount));
    for (int i = m_nCount; i > nIndex; --i) m_pIds[i] = m_pIds[i - 1];
    m_pIds[nIndex] = oi;
    ++m_nCount;
    if (m_bHold) pObject->EnableRenderCallback();
    return true;
}

bool CObjectIdList::Remove(uint16_t oi)
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_pIds[i] != oi) continue;
        if (m_bHold) Unmark(oi);
        m_pIds[i] = m_pIds[m_nCount - 1];
        --m_nCount;
        return true;
    }
    return false;
}

bool CObjectIdList::Contains(uint16_t oi) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_pIds[i] == oi) return true;
    return false;
}

uint16_t CObjectIdList::First() const { return m_nCount > 0 ? m_pIds[0] : kNoObject; }

void CObjectIdList::MoveToFront(uint16_t oi)
{
    if (m_nCount > 0 && m_pIds[0] == oi) return;
    // Removing first frees a slot, so a listed live object can be moved even in a full list. The
    // order of the rest may change: moving 8 in {5, 8, 6, 9} gives {5, 9, 6}, then {8, 5, 9, 6}.
    Remove(oi);
    InsertAt(0, oi);
}

void CObjectIdList::Clear()
{
    if (m_bHold)
        for (int i = 0; i < m_nCount; ++i) Unmark(m_pIds[i]);
    m_nCount = 0;
}

void CObjectIdList::HoldAll()
{
    if (!m_bHold) return;
    for (int i = 0; i < m_nCount; ++i) Mark(m_pIds[i]);
}

void CObjectIdList::Assign(const uint16_t* pIds, int n)
{
    // The old members are unmarked while their ids are still in the array; the copy below
    // overwrites them.
    Clear();
    if (n < 0 || (n > 0 && !pIds)) n = 0;
    if (m_nCapacity < n) {
        delete[] m_pIds;
        m_nCapacity = n + 10;
        m_pIds = new uint16_t[size_t(m_nCapacity) + 1]();
    }
    if (n > 0) std::memcpy(m_pIds, pIds, sizeof(uint16_t) * size_t(n));
    m_nCount = n;
    HoldAll();
}

bool CObjectIdList::HasMoveableUnit() const
{
    for (int i = 0; i < m_nCount; ++i) {
        const CGameObject* p = Live(m_pIds[i]);
        if (p && (p->Type & TYPE_MOVING)) return true;
    }
    return false;
}

void CObjectIdList::FocusCamera() const
{
    CGameObject* pObject = Live(First());
    if (!pObject) return;
    if (g_bTerrainCamera) {
        _Terrain_Camera* pCamera = g_CameraController->Camera();
        if (!pCamera) return;
        pCamera->_Tracked_Units.clear();
        pCamera->Add_Tracked_Unit(pObject->m_oi);
        pCamera->Set_Follow_Mode(true);
    } else {
        g_Cameras[0].LookAtObject(pObject, timeGetTime());
    }
}

void CObjectIdList::UpdateCommandPanel() const
{
    if (g_pCommandPanel) g_pCommandPanel->SetCurrentUnit(First(), false);
}

CObjectGroup::CObjectGroup() : CObjectIdList(100) {}

// Set while the list is still empty, so every later entry is marked as it comes in.
CSelection::CSelection() { m_bHold = 1; }
