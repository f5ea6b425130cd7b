// The model and material animation controllers.
#include "ModelAnim.h"
#include "RecordBytes.h"

#include "3DObject.h"
#include "Model.h"

#include <algorithm>
#include <cstring>

// ---- CModelAnimController ---------------------------------------------------------------

void CModelAnimController::Bind(C3DObject* pNode, uint32_t dwOptions)
{
    m_dwKinds = dwOptions;
    m_nFirstIndex = m_nLastIndex = -1;
    m_pNode = nullptr;
    m_pScanned = nullptr;
    if (!pNode || !pNode->pModel)
        return;
    ScanModel(pNode->pModel);
    // A model with a single frame child, or with neither frames nor keys, leaves both indices
    // equal. m_pNode then stays null, so Advance returns at once and Stop kills nothing.
    if (m_nFirstIndex != m_nLastIndex) {
        m_pNode = pNode;
        // The bounds are taken as signed 16-bit numbers.
        Init(int32_t(int16_t(m_nFirstIndex)), int32_t(int16_t(m_nLastIndex)), 1);
    }
}

void CModelAnimController::ScanModel(C3DModel* pModel)
{
    // A recursive call moves this pointer to the level-of-detail child, so the frame indices refer
    // to the children of m_pScanned and not always to those of the node's own model.
    m_pScanned = pModel;
    for (int i = 0; i < pModel->GetChildCount(); ++i) {
        C3DModel* child = static_cast<C3DModel*>(pModel->m_Children[size_t(i)].get());
        if (child->m_dwFlags & MODELF_FRAME) {
            m_dwKinds |= ANIMKIND_FRAMES;
            // The range holds child positions, not the frame numbers kept in the switches: frames
            // at children 2 to 5 give 2 and 5.
            if (m_nFirstIndex == -1)
                m_nFirstIndex = i;
            m_nLastIndex = i;
        } else if (child->m_dwFlags & MODELF_KEYS) {
            m_dwKinds |= ANIMKIND_KEYS;
            if (m_nFirstIndex == -1)
                m_nFirstIndex = m_nLastIndex = 0;
            // The range passed in starts at 0 to 0, because an index of -1 would arrive here as
            // 4294967295. Later key children continue from the range found so far.
            uint32_t lo = uint32_t(m_nFirstIndex), hi = uint32_t(m_nLastIndex);
            C3DModel::GetAnimationTimeRange(child, &lo, &hi);
            m_nFirstIndex = int32_t(lo);
            m_nLastIndex = int32_t(hi);
        } else if (child->m_dwFlags & MODELF_LOD) {
            ScanModel(child);
            // The first level-of-detail child stands for its siblings, which are not scanned.
            break;
        }
    }
}

void CModelAnimController::Advance(int32_t nAmount)
{
    if (!m_pNode || m_dwKinds == 0)
        return;
    // A model with both frames and keys matches neither branch below, so its position stays put.
    const uint32_t kind = m_dwKinds & (ANIMKIND_FRAMES | ANIMKIND_KEYS);
    if (kind == ANIMKIND_FRAMES) {
        int32_t period = 0;
        if (m_pScanned && m_nFirstIndex >= 0 && m_nFirstIndex < m_pScanned->GetChildCount()) {
            // The period of the first frame child is used for the whole sequence.
            const C3DModelData* c = m_pScanned->m_Children[size_t(m_nFirstIndex)].get();
            if (c->m_pSwitch)
                period = c->m_pSwitch->m_nFramePeriod;
        }
        // A frame period of 0 (or less) cannot divide time into frames: nothing moves.
        if (period <= 0)
            return;
        // With a period of 100, an amount of 250 moves 2 frames on and leaves 50 in m_nRemainder.
        m_nCurrent += nAmount / period;
        m_nRemainder = int32_t(uint32_t(nAmount) % uint32_t(period));
    } else if (kind == ANIMKIND_KEYS) {
        m_nCurrent += nAmount;
    }
}

void CModelAnimController::Stop()
{
    CAnimController::Stop();
    // Kill comes last, so no member is touched after it.
    if ((m_dwKinds & ANIMKIND_KILL) && m_pNode)
        m_pNode->Kill();
}

void CModelAnimController::Save(std::vector<uint8_t>& out) const
{
    CAnimController::Save(out);
    PutU32(out, m_dwKinds);
    PutU32(out, uint32_t(m_nFirstIndex));
    PutU32(out, uint32_t(m_nLastIndex));
}

// The first 32 bytes belong to the base class and the three words follow, 44 bytes in all. Neither
// pointer is in the record, so m_pNode and m_pScanned stay as they were.
bool CModelAnimController::Load(const uint8_t* pData, uint32_t dwLength, uint32_t dwTime)
{
    if (!pData || dwLength < MODEL_RECORD_BYTES)
        return false;
    if (!CAnimController::Load(pData, dwLength, dwTime))
        return false;
    m_dwKinds = GetU32(pData + 32);
    m_nFirstIndex = int32_t(GetU32(pData + 36));
    m_nLastIndex = int32_t(GetU32(pData + 40));
    return true;
}

// ---- CFrameAnimController ---------------------------------------------------------------

CFrameAnimController::CFrameAnimController()
{
    Bind(nullptr, nullptr, 2);
    SetFramesPerSecond(10);
}

// The division drops the fraction: 30 frames give 33 milliseconds. A rate above 1000 gives 0, on
// which Advance does nothing.
void CFrameAnimController::SetFramesPerSecond(int nFps)
{
    // A rate of 0 frames (or less) keeps the period it had.
    if (nFps > 0)
        m_nPeriod = 1000 / nFps;
}

void CFrameAnimController::PlayOnce(int bKill)
{
    m_bKill = bKill;
    SetMode(1);
}

void CFrameAnimController::Advance(int32_t nAmount)
{
    if (m_nPeriod <= 0)
        return;
    m_nCurrent += nAmount / m_nPeriod;
    m_nRemainder = int32_t(uint32_t(nAmount) % uint32_t(m_nPeriod));
}

void CFrameAnimController::Stop()
{
    CAnimController::Stop();
    if (m_bKill && m_pNode)
        m_pNode->Kill();
}
