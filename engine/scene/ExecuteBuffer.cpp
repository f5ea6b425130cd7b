// Execute buffers and the render data of model nodes.
#include "ExecuteBuffer.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Material.h"
#include "ModelData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Wraps a Direct3D execute buffer as an appending writer, and builds the vertex buffer and index
// batches of model nodes. Writes go through AddData, which locks on demand, checks for room and
// keeps an EXIT byte behind the data. Vertices go in first, because the instruction area starts
// where they end. D3DExecute closes the lock, hands both areas to Direct3D and runs them on
// g_pCurrentD3DViewport. BuildModelBatches works apart from that writer: it checks the node,
// gathers a face run per material and fills the render data last.
LPDIRECT3DVIEWPORT g_pCurrentD3DViewport = nullptr;

namespace {

// The once-per-run dumps: one for a failing Execute, one for an exception.
bool g_bDumpedFailure = false;
bool g_bDumpedException = false;

} // namespace

CExecuteBuffer::CExecuteBuffer() = default;

CExecuteBuffer::CExecuteBuffer(DWORD dwSize) { Create(dwSize); }

CExecuteBuffer::~CExecuteBuffer() { Release(); }

// Any earlier buffer goes first, so an object can be created again at another size. Without a
// device, or when creation fails, the interface stays null and later writes are refused.
void CExecuteBuffer::Create(DWORD dwSize)
{
    Release();
    m_Desc = {};
    m_Desc.dwSize = sizeof(m_Desc);
    m_Desc.dwFlags = D3DDEB_BUFSIZE;
    m_Desc.dwBufferSize = dwSize + 1;
    if (g_lpD3DDevice) {
        if (g_lpD3DDevice->CreateExecuteBuffer(&m_Desc, &m_pExecuteBuffer, nullptr) != D3D_OK)
            m_pExecuteBuffer = nullptr;
    }
    m_dwLength = 0;
    m_dwInstructionOffset = 0;
    // The EXIT byte at offset 0 (in the extra byte when nothing else fits).
    if (BYTE* pMemory = Lock())
        pMemory[0] = D3DOP_EXIT;
    m_dwLength = 0;
    m_dwInstructionOffset = 0;
}

void CExecuteBuffer::Release()
{
    if (m_pExecuteBuffer) {
        if (g_lpD3D) {
            if (IsLocked())
                m_pExecuteBuffer->Unlock();
            m_pExecuteBuffer->Release();
        }
        m_pExecuteBuffer = nullptr;
    }
    m_Desc = {};
    m_dwLength = 0;
    m_dwInstructionOffset = 0;
    m_dwVertexStart = 0;
    m_dwProcessCountPos = 0;
    m_dwTriangleDataPos = 0;
    m_dwTriangleCountPos = 0;
}

BYTE* CExecuteBuffer::Lock()
{
    if (!m_pExecuteBuffer)
        return nullptr;
    // lpData doubles as the lock state: Direct3D fills it in on success and it is nulled on
    // failure, so repeated calls return the same memory without locking twice.
    if (!IsLocked()) {
        m_Desc.dwSize = sizeof(m_Desc);
        if (m_pExecuteBuffer->Lock(&m_Desc) != D3D_OK)
            m_Desc.lpData = nullptr;
    }
    return static_cast<BYTE*>(m_Desc.lpData);
}

void CExecuteBuffer::Reset()
{
    Lock();
    m_dwLength = 0;
    m_dwInstructionOffset = 0;
}

// The area before the instruction offset counts as 32-byte vertices, and the EXIT byte counts as
// an instruction. With 4 vertices and 20 bytes of instructions, the offset is 128 and the length
// 148, giving a vertex count of 4 and an instruction length of 148 - 128 + 1 = 21.
D3DEXECUTEDATA CExecuteBuffer::MakeExecuteData() const
{
    D3DEXECUTEDATA data;
    std::memset(&data, 0, sizeof(data));
    data.dwSize = sizeof(data);
    data.dwVertexOffset = 0;
    data.dwVertexCount = m_dwInstructionOffset / 32;
    data.dwInstructionOffset = m_dwInstructionOffset;
    data.dwInstructionLength = m_dwLength - m_dwInstructionOffset + 1;
    return data;
}

void CExecuteBuffer::SetExecuteData()
{
    if (!m_pExecuteBuffer || !IsLocked())
        return;
    m_pExecuteBuffer->Unlock();
    // Unlock does not touch the description, so lpData is nulled by hand; otherwise IsLocked would
    // still report a lock and later writes would go to memory no longer held.
    m_Desc.lpData = nullptr;
    D3DEXECUTEDATA data = MakeExecuteData();
    g_hrLastError = m_pExecuteBuffer->SetExecuteData(&data);
}

// Zero stays zero for a released buffer; 0 - 1 would wrap to 0xFFFFFFFF.
DWORD CExecuteBuffer::Capacity() const { return m_Desc.dwBufferSize ? m_Desc.dwBufferSize - 1 : 0; }

// The writer under the other Add... calls. Room is summed in 64 bits so that a huge size cannot
// wrap past the check: 16 + 0xFFFFFFF8 would be 8 in 32 bits. The EXIT byte lands at index
// Capacity() at the latest, the buffer's last byte, and the next write goes over it.
bool CExecuteBuffer::AddData(const void* pData, DWORD dwSize)
{
    BYTE* pMemory = Lock();
    if (!pMemory)
        return false;
    // The EXIT byte always follows the data, so the data may fill the size asked for.
    if (uint64_t(m_dwLength) + dwSize > Capacity())
        return false;
    if (dwSize)
        std::memcpy(pMemory + m_dwLength, pData, dwSize);
    m_dwLength += dwSize;
    pMemory[m_dwLength] = D3DOP_EXIT;
    return true;
}

bool CExecuteBuffer::AddByte(BYTE b) { return AddData(&b, 1); }

bool CExecuteBuffer::AddInstruction(BYTE bOpcode, BYTE bSize, WORD wCount)
{
    D3DINSTRUCTION ins;
    ins.bOpcode = bOpcode;
    ins.bSize = bSize;
    ins.wCount = wCount;
    const DWORD dwAt = m_dwLength;
    if (!AddData(&ins, sizeof(ins)))
        return false;
    // The count is the last WORD of the 4-byte header, two bytes in. When AddTriangles writes an
    // empty header first, the real one follows and leaves its own position here.
    if (bOpcode == D3DOP_TRIANGLE)
        m_dwTriangleCountPos = dwAt + 2;
    return true;
}

bool CExecuteBuffer::AddVertices(const void* pVertices, int nCount)
{
    if (nCount < 0)
        return false;
    m_dwVertexStart = m_dwLength;
    if (!AddData(pVertices, DWORD(nCount) * 32))
        return false;
    // Instructions begin where the vertices end. A second call in a row extends the vertex area,
    // but a call after instructions would make them count as vertices.
    m_dwInstructionOffset = m_dwLength;
    return true;
}

bool CExecuteBuffer::AddLines(const D3DLINE* pLines, int nCount)
{
    if (nCount < 0 || nCount > 0xFFFF)
        return false;
    // Header and records are checked together, so that a refusal leaves no header without its
    // lines. Three lines need 4 + 3 * 4 = 16 bytes.
    if (uint64_t(m_dwLength) + 4 + uint64_t(nCount) * sizeof(D3DLINE) > Capacity())
        return false;
    AddInstruction(D3DOP_LINE, sizeof(D3DLINE), WORD(nCount));
    return AddData(pLines, DWORD(nCount) * sizeof(D3DLINE));
}

bool CExecuteBuffer::AddLine(WORD v1, WORD v2)
{
    D3DLINE line = {v1, v2};
    return AddLines(&line, 1);
}

bool CExecuteBuffer::AddTriangles(const D3DTRIANGLE* pTriangles, int nCount)
{
    if (nCount < 0 || nCount > 0xFFFF)
        return false;
    BYTE* pMemory = Lock();
    if (!pMemory)
        return false;
    // The header is 4 bytes, so at a multiple of 8 it would put the records 4 off. With aligned
    // memory and a length of 64, the empty instruction takes 64 to 67, the header 68 to 71, and
    // the records start at 72; at a length of 68 no padding is needed.
    const bool bPad = (reinterpret_cast<uintptr_t>(pMemory + m_dwLength) & 7) == 0;
    const uint64_t need = (bPad ? 4 : 0) + 4 + uint64_t(nCount) * sizeof(D3DTRIANGLE);
    if (m_dwLength + need > Capacity())
        return false;
    if (bPad)
        AddInstruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 0);
    AddInstruction(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), WORD(nCount));
    m_dwTriangleDataPos = m_dwLength;
    return AddData(pTriangles, DWORD(nCount) * sizeof(D3DTRIANGLE));
}

bool CExecuteBuffer::AddMaterialState(D3DMATERIALHANDLE hMaterial)
{
    if (uint64_t(m_dwLength) + 12 > Capacity())
        return false;
    AddInstruction(D3DOP_STATELIGHT, sizeof(D3DSTATE), 1);
    return AddState(D3DLIGHTSTATE_MATERIAL, hMaterial);
}

// Only the header is checked for room here. The caller must follow it with exactly wCount records,
// since Direct3D takes whatever comes next as states.
bool CExecuteBuffer::AddRenderStates(WORD wCount)
{
    return AddInstruction(D3DOP_STATERENDER, sizeof(D3DSTATE), wCount);
}

bool CExecuteBuffer::AddState(DWORD dwState, DWORD dwValue)
{
    const DWORD record[2] = {dwState, dwValue};
    return AddData(record, sizeof(record));
}

bool CExecuteBuffer::AddRenderState(DWORD dwState, DWORD dwValue)
{
    if (uint64_t(m_dwLength) + 12 > Capacity())
        return false;
    AddInstruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    return AddState(dwState, dwValue);
}

bool CExecuteBuffer::AddProcess(DWORD dwCount, WORD wStart, DWORD dwFlags)
{
    if (uint64_t(m_dwLength) + 4 + sizeof(D3DPROCESSVERTICES) > Capacity())
        return false;
    AddInstruction(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
    D3DPROCESSVERTICES pv;
    pv.dwFlags = dwFlags;
    pv.wStart = wStart;
    pv.wDest = wStart;
    pv.dwCount = dwCount;
    pv.dwReserved = 0;
    // dwCount lies 8 bytes into the record, behind the flags and two WORD indices; the position is
    // taken before AddData moves the length.
    m_dwProcessCountPos = m_dwLength + 8;
    return AddData(&pv, sizeof(pv));
}

bool CExecuteBuffer::D3DExecute(DWORD dwFlags)
{
    if (IsLocked())
        SetExecuteData();
    // Nothing to run on without a buffer, a device or a viewport.
    if (!m_pExecuteBuffer || !g_lpD3DDevice || !g_pCurrentD3DViewport) {
        g_hrLastError = D3DERR_EXECUTE_FAILED;
        return false;
    }
    HRESULT hr;
    try {
        hr = g_lpD3DDevice->Execute(m_pExecuteBuffer, g_pCurrentD3DViewport, dwFlags);
    } catch (...) {
        EngineTrace("Exception in Rasteriser caught by D3DExecute...");
        if (!g_bDumpedException) {
            g_bDumpedException = true;
            Dump(dwFlags);
        }
        return false;
    }
    g_hrLastError = hr;
    if (hr != D3D_OK) {
        ReportD3DError(hr, "execute", 337);
        // The once-only flag is spent only if there is memory to dump. This lock stays open
        // afterwards, and the next D3DExecute closes it through SetExecuteData.
        if (!g_bDumpedFailure && Lock()) {
            g_bDumpedFailure = true;
            Dump(dwFlags);
        }
        return false;
    }
    return true;
}

void CExecuteBuffer::Dump(DWORD dwFlags)
{
    EngineTrace("--- Dump of Execute Buffer:");
    EngineTrace("ClipFlag            = 0x%08X (Clipped = %s)", unsigned(dwFlags), (dwFlags & 1) ? "Yes" : "No");
    EngineTrace("FirstInstruction    = 0x%08X", unsigned(m_dwInstructionOffset));
    EngineTrace("LastInstruction     = 0x%08X", unsigned(m_dwLength));
    EngineTrace("m_Desc.dwFlags      = 0x%08X", unsigned(m_Desc.dwFlags));
    EngineTrace("m_Desc.dwCaps       = 0x%08X", unsigned(m_Desc.dwCaps));
    EngineTrace("m_Desc.dwBufferSize = 0x%08X", unsigned(m_Desc.dwBufferSize));
    const BYTE* pMemory = Lock();
    if (pMemory) {
        const DWORD dwEnd = m_Desc.dwBufferSize;
        const DWORD dwVertexEnd = std::min(m_dwInstructionOffset, dwEnd);
        DWORD at = 0;
        // Whole vertices print as eight floats, and the rest of the buffer follows as hex from
        // where this loop stops. With 2 vertices in a 101-byte buffer, the vertex rows are 0000
        // and 0020, then come hex rows at 0040 with 32 bytes and at 0060 with 5.
        for (; at + 32 <= dwVertexEnd; at += 32) {
            float v[8];
            std::memcpy(v, pMemory + at, sizeof(v));
            EngineTrace("%04X: (%06.2f, %06.2f, %06.2f) n(%06.2f, %06.2f, %06.2f) t(%06.2f, %06.2f)", unsigned(at),
                        double(v[0]), double(v[1]), double(v[2]), double(v[3]), double(v[4]), double(v[5]),
                        double(v[6]), double(v[7]));
        }
        while (at < dwEnd) {
            std::string text;
            const DWORD dwLineEnd = std::min(at + 32, dwEnd);
            for (DWORD i = at; i < dwLineEnd; ++i) {
                char sz[4];
                std::snprintf(sz, sizeof(sz), "%02X ", unsigned(pMemory[i]));
                text += sz;
            }
            EngineTrace("%04X: %s", unsigned(at), text.c_str());
            at = dwLineEnd;
        }
    }
    EngineTrace("--- end of Execute Buffer");
}

// ---- Model render data ------------------------------------------------------------------------

void CModelRenderData::Free()
{
    if (m_pVertexBuffer) {
        m_pVertexBuffer->Release();
        m_pVertexBuffer = nullptr;
    }
    m_Batches.clear();
}

// The scan ends at the first other material after the run: with face materials 0, 1, 1, 0, 1,
// material 1 yields faces 1 to 2 and face 4 is not reported. Faces need to be grouped by material
// for one run to cover them.
bool FindMaterialFaceRun(const C3DModelData& node, int nMaterial, int* pMinVertex, int* pMaxVertex,
                         int* pFirstFace, int* pLastFace)
{
    *pMinVertex = -1;
    *pMaxVertex = 0;
    *pFirstFace = -1;
    *pLastFace = 0;
    bool bFound = false;
    const int nFaces = node.GetFaceCount();
    for (int i = 0; i < nFaces; ++i) {
        const CModelFace& face = node.m_Faces[size_t(i)];
        if (face.m_nMaterial != nMaterial) {
            if (bFound)
                break;
            continue;
        }
        if (!bFound) {
            bFound = true;
            *pFirstFace = i;
        }
        *pLastFace = i;
        for (int corner : face.m_nCorner) {
            if (*pMinVertex < 0 || corner < *pMinVertex)
                *pMinVertex = corner;
            if (corner > *pMaxVertex)
                *pMaxVertex = corner;
        }
    }
    return bFound;
}

namespace {

// 0x00BBGGRR to 0x00RRGGBB.
DWORD SwapRedBlue(DWORD c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Returns null for a usable node, otherwise the reason to trace. It must pass before batches are
// built, since they cast corners to WORD and index vertices by them unchecked; 0x10000 vertices
// still fit, as the highest index is 0xFFFF.
const char* CheckNode(const C3DModelData& node)
{
    const int nVertices = node.GetVertexCount();
    // Indices are 16 bits wide.
    if (nVertices > 0x10000)
        return "too many vertices for 16-bit indices";
    for (const CModelFace& face : node.m_Faces)
        for (int corner : face.m_nCorner)
            if (corner < 0 || corner >= nVertices)
                return "face corner out of range";
    return nullptr;
}

} // namespace

CExecuteBuffer* BuildModelBatches(CExecuteBuffer* eb, const C3DModelData& node, CModelRenderData* pData,
                                  int nMaterialCount, CMaterial* pMaterials, const CMaterialDesc* pDescs,
                                  DWORD dwFlags)
{
    if (nMaterialCount <= 0 || node.GetVertexCount() == 0 || node.GetFaceCount() == 0 || !pData || !pDescs)
        return nullptr;
    const char* pszName = node.m_strName.empty() ? "" : node.m_strName.c_str();
    auto fail = [pszName](const char* pszReason) -> CExecuteBuffer* {
        EngineTrace("Failed to create execute buffer for model %s. Reason: %s", pszName, pszReason);
        return nullptr;
    };
    if (const char* pszReason = CheckNode(node))
        return fail(pszReason);
    if (!g_lpD3D3)
        return fail("no Direct3D device");

    const DWORD nVertices = DWORD(node.GetVertexCount());
    const bool bPreColoured = (dwFlags & 1) != 0;
    std::vector<D3DLVERTEX> scratch;
    if (bPreColoured)
        scratch.assign(nVertices, D3DLVERTEX{});
    const DWORD dwFVF = bPreColoured ? D3DFVF_LVERTEX : D3DFVF_VERTEX;

    D3DVERTEXBUFFERDESC vbd;
    vbd.dwSize = sizeof(vbd);
    vbd.dwCaps = 0;
    vbd.dwFVF = dwFVF;
    vbd.dwNumVertices = nVertices;
    LPDIRECT3DVERTEXBUFFER pBuffer = nullptr;
    g_hrLastError = g_lpD3D3->CreateVertexBuffer(&vbd, &pBuffer, 0, nullptr);
    if (g_hrLastError != D3D_OK || !pBuffer)
        return fail("CreateVertexBuffer failed");

    // Batches collect here and reach pData only after the vertex buffer is filled, so a failed
    // step leaves the render data as it was.
    std::vector<CModelBatch> batches;
    for (int i = 0; i < nMaterialCount; ++i) {
        int nMin, nMax, nFirst, nLast;
        if (!FindMaterialFaceRun(node, i, &nMin, &nMax, &nFirst, &nLast))
            continue;
        const CMaterialDesc& desc = pDescs[i];
        if (bPreColoured) {
            const DWORD dwColour = desc.m_bTextured ? 0xFFFFFFFFu : SwapRedBlue(desc.m_dwColour & 0xFFFFFF);
            // The whole range is coloured, including vertices the run does not use, so where two
            // materials' ranges overlap the later one's colour stays.
            for (int v = nMin; v <= nMax; ++v) {
                const CModelVertex& src = node.m_Vertices[size_t(v)];
                D3DLVERTEX& dst = scratch[size_t(v)];
                dst.x = src.x;
                dst.y = src.y;
                dst.z = src.z;
                dst.dwReserved = 0;
                dst.color = dwColour;
                dst.specular = 0;
                dst.tu = src.tu;
                dst.tv = src.tv;
            }
        }
        CModelBatch batch;
        batch.m_Indices.reserve(size_t(nLast - nFirst + 1) * 3);
        for (int f = nFirst; f <= nLast; ++f)
            for (int corner : node.m_Faces[size_t(f)].m_nCorner)
                batch.m_Indices.push_back(WORD(corner));
        batch.m_wFirstVertex = WORD(nMin);
        batch.m_wVertexCount = WORD(nMax - nMin + 1);
        batch.m_RenderBatch = MakeRenderBatch(pMaterials ? &pMaterials[i] : nullptr, desc);
        batches.push_back(std::move(batch));
    }

    void* pMemory = nullptr;
    DWORD dwSize = 0;
    g_hrLastError = pBuffer->Lock(DDLOCK_WAIT, &pMemory, &dwSize);
    if (g_hrLastError != D3D_OK || !pMemory) {
        pBuffer->Release();
        return fail("the vertex buffer cannot be locked");
    }
    // Both vertex formats take 32 bytes, and the lit path copies the node's vertices as they are,
    // so CModelVertex must keep the layout of D3DVERTEX.
    const size_t bytes = size_t(nVertices) * 32;
    if (bPreColoured)
        std::memcpy(pMemory, scratch.data(), bytes);
    else
        std::memcpy(pMemory, node.m_Vertices.data(), bytes);
    pBuffer->Unlock();

    pData->m_dwVertexWord = 4;
    pData->m_bLit = bPreColoured ? 0 : 1;
    if (pData->m_pVertexBuffer)
        pData->m_pVertexBuffer->Release();
    pData->m_pVertexBuffer = pBuffer;
    for (CModelBatch& batch : batches)
        pData->m_Batches.push_back(std::move(batch));
    return eb;
}
