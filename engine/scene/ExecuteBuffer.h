// Execute buffers of the version-1 Direct3D device: a block of 32-byte vertices followed
// by a stream of instructions, always closed by the EXIT opcode, written through Add...
// calls and run on the current viewport. Render-state changes, lines, object boxes and
// small meshes are drawn this way.
//
// The same file builds the render data of model nodes: a vertex buffer of the node's
// vertices and one index batch per material, with the material's render states.
#pragma once

#include "MaterialStates.h"

#include "win/d3d.h"

#include <cstdint>
#include <vector>

class C3DModelData;

// The viewport that execute buffers run on: the render pass and the viewports set it
// before they execute anything.
extern LPDIRECT3DVIEWPORT g_pCurrentD3DViewport;

class CExecuteBuffer {
public:
    CExecuteBuffer();
    explicit CExecuteBuffer(DWORD dwSize);
    virtual ~CExecuteBuffer();
    CExecuteBuffer(const CExecuteBuffer&) = delete;
    CExecuteBuffer& operator=(const CExecuteBuffer&) = delete;

    // Creates a buffer of dwSize bytes plus one for the EXIT byte and writes that byte
    // at offset 0 (the buffer stays locked for writing).
    void Create(DWORD dwSize);
    // Releases the interface (only forgotten once the device layer has shut down).
    void Release();
    // Locks the buffer when it is not locked; its memory, or null.
    BYTE* Lock();
    // Locks and starts writing from offset 0 again.
    void Reset();
    // Unlocks a locked buffer and hands Direct3D the vertex and instruction areas.
    void SetExecuteData();

    // Each write goes at the current length and puts the EXIT byte behind it. A write
    // that would not fit in front of the EXIT byte, or into a buffer whose creation
    // failed, is refused (false) and leaves the buffer as it was.
    bool AddData(const void* pData, DWORD dwSize);
    bool AddByte(BYTE b);
    bool AddInstruction(BYTE bOpcode, BYTE bSize, WORD wCount);

    // Vertices come before any instruction.
    bool AddVertices(const void* pVertices, int nCount);

    bool AddLines(const D3DLINE* pLines, int nCount);
    bool AddLine(WORD v1, WORD v2);
    // Triangle records start on an 8-byte boundary: an empty TRIANGLE instruction goes
    // first when the header would otherwise leave them misaligned.
    bool AddTriangles(const D3DTRIANGLE* pTriangles, int nCount);
    bool AddMaterialState(D3DMATERIALHANDLE hMaterial);
    // A STATERENDER header for wCount records that the caller adds with AddState.
    bool AddRenderStates(WORD wCount);
    bool AddState(DWORD dwState, DWORD dwValue);
    bool AddRenderState(DWORD dwState, DWORD dwValue);
    bool AddProcess(DWORD dwCount, WORD wStart, DWORD dwFlags);

    // Runs the buffer on g_pCurrentD3DViewport with D3DEXECUTE_CLIPPED or
    // D3DEXECUTE_UNCLIPPED; false when it did not run.
    bool D3DExecute(DWORD dwFlags);
    // Writes the buffer's header and contents to the engine trace.
    void Dump(DWORD dwFlags);

    bool IsLocked() const { return m_Desc.lpData != nullptr; }
    // The execute data SetExecuteData hands over.
    D3DEXECUTEDATA MakeExecuteData() const;

    LPDIRECT3DEXECUTEBUFFER m_pExecuteBuffer = nullptr;
    D3DEXECUTEBUFFERDESC m_Desc = {};
    DWORD m_dwLength = 0;
    DWORD m_dwInstructionOffset = 0;
    DWORD m_dwVertexStart = 0;
    DWORD m_dwProcessCountPos = 0;
    DWORD m_dwTriangleDataPos = 0;
    DWORD m_dwTriangleCountPos = 0;

private:
    // Bytes that can be written (the buffer's size less the EXIT byte).
    DWORD Capacity() const;
};

// One material's faces of a model node.
struct CModelBatch {
    // Three vertex indices per face, in face order, into the node's whole vertex buffer.
    std::vector<WORD> m_Indices;
    WORD m_wFirstVertex = 0;
    WORD m_wVertexCount = 0;
    CRenderBatch m_RenderBatch;
};

// What a model node draws with: its untransformed vertices in a vertex buffer and one
// batch per material.
struct CModelRenderData {
    CModelRenderData() = default;
    ~CModelRenderData() { Free(); }
    CModelRenderData(const CModelRenderData&) = delete;
    CModelRenderData& operator=(const CModelRenderData&) = delete;

    // Releases the vertex buffer and drops the batches.
    void Free();

    // Set to 4 by the builder.
    uint32_t m_dwVertexWord = 4;
    // 1: the vertices carry normals and are lit; 0: they are pre-coloured.
    uint8_t m_bLit = 1;
    // Owned.
    LPDIRECT3DVERTEXBUFFER m_pVertexBuffer = nullptr;
    std::vector<CModelBatch> m_Batches;
};

// Scans the node's faces in order for the first run of faces with this material: the
// run's first and last face and the smallest and largest corner index over it. False
// when no face has the material.
bool FindMaterialFaceRun(const C3DModelData& node, int nMaterial, int* pMinVertex, int* pMaxVertex,
                         int* pFirstFace, int* pLastFace);

// Gives the node a vertex buffer (D3DVERTEX, or D3DLVERTEX with pre-coloured vertices
// when dwFlags bit 0 is set) and appends a batch per material that has a run of faces.
// Returns eb, or null when nothing was built (no materials, vertices or faces) or a
// step failed (traced with the node's name and the reason).
CExecuteBuffer* BuildModelBatches(CExecuteBuffer* eb, const C3DModelData& node, CModelRenderData* pData,
                                  int nMaterialCount, CMaterial* pMaterials, const CMaterialDesc* pDescs,
                                  DWORD dwFlags);
