// Execute buffers: the bytes each writer puts into the buffer, the alignment of
// triangle records, the execute data, running on the device, and the render data of
// model nodes (vertex buffer and one index batch per material run).
#include "DebugStream.h"
#include "ExecuteBuffer.h"
#include "Material.h"
#include "ModelData.h"
#include "RenderDeviceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Locks the buffer and copies count bytes out, but doesn't unlock it again, so the buffer stays
// locked until something else releases it. A failed lock gives an empty vector, which makes the
// byte comparison fail instead of reading through null. The range isn't checked: from + count has
// to stay inside the buffer.
std::vector<uint8_t> Bytes(CExecuteBuffer& eb, DWORD from, DWORD count)
{
    const BYTE* p = eb.Lock();
    if (!p)
        return {};
    return std::vector<uint8_t>(p + from, p + from + count);
}

// Compares whole captured lines, so spacing counts too, including the blank that ends a hex dump
// line.
bool HasTraceLine(const std::string& line)
{
    const auto& lines = TraceCapture::Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ExecuteBufferTest : public RenderDeviceTest {};

} // namespace

TEST_F(ExecuteBufferTest, OneRenderStateFillsATwelveByteBuffer)
{
    CExecuteBuffer eb(12);
    ASSERT_NE(eb.m_pExecuteBuffer, nullptr);
    // One byte more than asked for: the extra one keeps room for the EXIT byte behind 12 bytes of
    // instructions.
    EXPECT_EQ(eb.m_Desc.dwBufferSize, 13u);
    EXPECT_EQ(Bytes(eb, 0, 1), std::vector<uint8_t>({0x0B})) << "a new buffer holds the EXIT byte";
    EXPECT_TRUE(eb.AddRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT));
    // The length leaves out the EXIT byte, which sits at index 12, right where the next
    // instruction would start.
    EXPECT_EQ(eb.m_dwLength, 12u);
    // A 4-byte header (opcode 8, record size 8, count 1 as a little-endian word), then the state
    // number 9 and its value 1 as DWORDs, then EXIT.
    EXPECT_EQ(Bytes(eb, 0, 13),
              std::vector<uint8_t>({8, 8, 1, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0x0B}));
    const D3DEXECUTEDATA data = eb.MakeExecuteData();
    EXPECT_EQ(data.dwSize, 48u);
    EXPECT_EQ(data.dwVertexCount, 0u);
    EXPECT_EQ(data.dwInstructionOffset, 0u);
    // Unlike m_dwLength, the instruction length given to Direct3D includes the EXIT byte: 12 + 1.
    EXPECT_EQ(data.dwInstructionLength, 13u);

    // Nothing more fits: the writer refuses and the buffer stays as it was.
    EXPECT_FALSE(eb.AddRenderState(D3DRENDERSTATE_ZENABLE, 1));
    // Even a single byte is refused, since the thirteenth byte belongs to EXIT.
    EXPECT_FALSE(eb.AddByte(0x42));
    EXPECT_EQ(eb.m_dwLength, 12u);
    EXPECT_EQ(Bytes(eb, 12, 1), std::vector<uint8_t>({0x0B}));

    // Bytes() left the buffer locked, and Direct3D can't execute a locked buffer, so D3DExecute
    // has to unlock it first; the next check shows that it did.
    ASSERT_TRUE(eb.D3DExecute(D3DEXECUTE_UNCLIPPED)) << std::hex << g_hrLastError;
    EXPECT_FALSE(eb.IsLocked());
    DWORD value = 0;
    // Reading the state back from the device proves that the instruction was run and not merely
    // accepted.
    ASSERT_EQ(g_lpD3DDevice3->GetRenderState(D3DRENDERSTATE_SHADEMODE, &value), D3D_OK);
    EXPECT_EQ(value, DWORD(D3DSHADE_FLAT));
}

TEST_F(ExecuteBufferTest, RecordsOfEachWriter)
{
    CExecuteBuffer eb(200);
    // The arguments are count 10, start 4 and flags 1. The start is written twice, as source and
    // as destination index, and the count comes after both.
    eb.AddProcess(10, 4, 1);
    EXPECT_EQ(Bytes(eb, 0, 20),
              std::vector<uint8_t>({9, 16, 1, 0, 1, 0, 0, 0, 4, 0, 4, 0, 10, 0, 0, 0, 0, 0, 0, 0}));
    // Position of the vertex count inside the instruction: 4 header bytes, 4 of flags and two
    // 2-byte indices put it at 12.
    EXPECT_EQ(eb.m_dwProcessCountPos, 12u);
    eb.AddMaterialState(0x1234);
    EXPECT_EQ(Bytes(eb, 20, 12), std::vector<uint8_t>({7, 8, 1, 0, 1, 0, 0, 0, 0x34, 0x12, 0, 0}));
    eb.AddLine(3, 5);
    EXPECT_EQ(Bytes(eb, 32, 8), std::vector<uint8_t>({2, 4, 1, 0, 3, 0, 5, 0}));
    // Writes only the header with its count of 2; exactly two AddState calls must follow to supply
    // the records it announces.
    eb.AddRenderStates(2);
    eb.AddState(D3DRENDERSTATE_ZENABLE, 1);
    eb.AddState(D3DRENDERSTATE_CULLMODE, 3);
    EXPECT_EQ(Bytes(eb, 40, 21), std::vector<uint8_t>({8, 8, 2, 0, 7, 0, 0, 0, 1, 0, 0, 0, 22, 0, 0, 0, 3, 0, 0, 0,
                                                       0x0B}));
    // 20 for the process instruction, 12 for the material, 8 for the line and 4 + 2 * 8 for the
    // states.
    EXPECT_EQ(eb.m_dwLength, 60u);
}

TEST_F(ExecuteBufferTest, TriangleRecordsStartOnEightByteBoundaries)
{
    // The padding depends on the address of the next write: at a multiple of 8 an empty
    // TRIANGLE instruction goes first, at 4 past one nothing does.
    for (int nLead : {0, 1, 2, 3}) {
        // A fresh buffer for each lead puts the next write at offsets 0, 4, 8 and 12, so both the
        // padded and the unpadded case come up twice.
        CExecuteBuffer eb(256);
        const DWORD dwZero = 0;
        for (int i = 0; i < nLead; ++i)
            eb.AddData(&dwZero, 4);   // instructions and records are whole 4-byte words
        // The pointer is used again after AddTriangles to check the record address, so the buffer
        // must stay locked at the same place in between.
        const BYTE* p = eb.Lock();
        ASSERT_NE(p, nullptr);
        const DWORD before = eb.m_dwLength;
        // The triangle header takes 4 bytes. Starting at a multiple of 8 it would leave the
        // records 4 past one, so another 4 bytes are needed; starting at 4 past, the records
        // already land right.
        const bool bPad = (reinterpret_cast<uintptr_t>(p + before) & 7) == 0;
        const D3DTRIANGLE tri[2] = {{0, 1, 2, 0}, {2, 1, 3, 0}};
        ASSERT_TRUE(eb.AddTriangles(tri, 2));
        // With no lead the padding takes bytes 0 to 3, the header 4 to 7, and the records start at
        // 8. With one leading word the header takes 4 to 7 and the records start at 8 as well.
        const DWORD header = before + (bPad ? 4 : 0);
        EXPECT_EQ(eb.m_dwLength, header + 4 + 16) << nLead;
        if (bPad) {
            EXPECT_EQ(Bytes(eb, before, 4), std::vector<uint8_t>({3, 8, 0, 0}));
        }
        EXPECT_EQ(Bytes(eb, header, 4), std::vector<uint8_t>({3, 8, 2, 0}));
        // The count is a word behind the opcode and size bytes, hence header + 2.
        EXPECT_EQ(eb.m_dwTriangleCountPos, header + 2);
        EXPECT_EQ(eb.m_dwTriangleDataPos, header + 4);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p + eb.m_dwTriangleDataPos) & 7, 0u) << "records are 8-byte aligned";
    }
    // Buffer memory is 8-byte aligned: triangles right behind the vertices get the padding,
    // behind a 20-byte process instruction they do not.
    CExecuteBuffer eb(256);
    D3DTLVERTEX v[3] = {};
    eb.AddVertices(v, 3);
    // Three vertices of 32 bytes each; instructions begin behind them.
    EXPECT_EQ(eb.m_dwInstructionOffset, 96u);
    EXPECT_EQ(eb.m_dwVertexStart, 0u);
    const D3DTRIANGLE tri = {0, 1, 2, 0};
    eb.AddTriangles(&tri, 1);
    // 96 is a multiple of 8, so the padding goes in: 4 for it, 4 for the header and 8 for the
    // record give 112.
    EXPECT_EQ(eb.m_dwLength, 96u + 4 + 4 + 8);
    eb.AddProcess(3, 0, D3DPROCESSVERTICES_COPY);
    eb.AddTriangles(&tri, 1);
    // The process instruction ends at 112 + 20 = 132, which is 4 past a multiple of 8, so the
    // header follows directly and the record ends at 144.
    EXPECT_EQ(eb.m_dwLength, 96u + 4 + 4 + 8 + 20 + 4 + 8);
}

TEST_F(ExecuteBufferTest, ExecutesATriangleOnTheCurrentViewport)
{
    D3DTLVERTEX v[3] = {};
    const float xy[3][2] = {{100, 100}, {200, 100}, {100, 200}};
    for (int i = 0; i < 3; ++i) {
        v[i].sx = xy[i][0];
        v[i].sy = xy[i][1];
        v[i].sz = 0.5f;
        v[i].rhw = 1.0f;
        v[i].color = 0xFFFFFFFF;
    }
    // An exact fit, with EXIT stored on top: vertices 96, state header 4, two states 16, process
    // 20, padding 4, triangle header 4, record 8. The padding is needed because the triangles
    // start at 96 + 20 + 20 = 136, a multiple of 8.
    CExecuteBuffer eb(sizeof(v) + 4 + 16 + 20 + 4 + 4 + 8);
    eb.AddVertices(v, 3);
    eb.AddRenderStates(2);
    // No culling and no depth test, so neither the winding nor what the depth buffer holds can
    // hide the triangle.
    eb.AddState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    eb.AddState(D3DRENDERSTATE_ZENABLE, 0);
    // The vertices are already in screen coordinates, so they are copied without transforming, but
    // they still have to be processed before a triangle may use them.
    eb.AddProcess(3, 0, D3DPROCESSVERTICES_COPY);
    const D3DTRIANGLE tri = {0, 1, 2, 0};
    eb.AddTriangles(&tri, 1);
    const D3DEXECUTEDATA data = eb.MakeExecuteData();
    EXPECT_EQ(data.dwVertexCount, 3u);
    EXPECT_EQ(data.dwInstructionOffset, 96u);
    EXPECT_EQ(data.dwInstructionLength, eb.m_dwLength - 96 + 1);
    // Black before the run, so the white pixel read later must come from this triangle.
    EXPECT_EQ(BackPixel(120, 120), 0);
    ASSERT_EQ(g_lpD3DDevice->BeginScene(), D3D_OK);
    EXPECT_TRUE(eb.D3DExecute(D3DEXECUTE_CLIPPED));
    g_lpD3DDevice->EndScene();
    EXPECT_EQ(BackPixel(120, 120), 0xFFFF);
    // The long edge is x + y = 300: 120 + 120 lies inside it, 190 + 190 beyond it.
    EXPECT_EQ(BackPixel(190, 190), 0) << "outside the triangle";
}

TEST_F(ExecuteBufferTest, FailingExecuteIsReportedAndDumpedOnce)
{
    TraceCapture trace;
    // A triangle over vertices that were never processed fails in Direct3D.
    D3DTLVERTEX v[3] = {};
    CExecuteBuffer eb(128);
    eb.AddVertices(v, 3);
    const D3DTRIANGLE tri = {0, 1, 2, 0};
    eb.AddTriangles(&tri, 1);
    EXPECT_FALSE(eb.D3DExecute(D3DEXECUTE_CLIPPED));
    EXPECT_TRUE(HasTraceLine("--- Dump of Execute Buffer:"));
    EXPECT_TRUE(HasTraceLine("ClipFlag            = 0x00000001 (Clipped = Yes)"));
    // 0x60 is 96, the end of the three vertices.
    EXPECT_TRUE(HasTraceLine("FirstInstruction    = 0x00000060"));
    EXPECT_TRUE(HasTraceLine("0000: (000.00, 000.00, 000.00) n(000.00, 000.00, 000.00) t(000.00, 000.00)"));
    EXPECT_TRUE(HasTraceLine("0060: 03 08 00 00 03 08 01 00 00 00 01 00 02 00 00 00 0B 00 00 00 00 00 00 00 00 00 00 "
                             "00 00 00 00 00 "))
        << "the padding, the triangle, the EXIT byte and the unused rest";
    EXPECT_TRUE(HasTraceLine("--- end of Execute Buffer"));
    // Emptied so that the next search sees only what the second failing run writes.
    TraceCapture::Lines().clear();
    EXPECT_FALSE(eb.D3DExecute(D3DEXECUTE_CLIPPED));
    EXPECT_FALSE(HasTraceLine("--- Dump of Execute Buffer:")) << "the dump comes once per run";
}

TEST_F(ExecuteBufferTest, NoViewportOrNoBufferDoesNotRun)
{
    CExecuteBuffer eb(12);
    eb.AddRenderState(D3DRENDERSTATE_ZENABLE, 1);
    g_pCurrentD3DViewport = nullptr;
    EXPECT_FALSE(eb.D3DExecute(D3DEXECUTE_UNCLIPPED));

    // A buffer made while no device exists has no interface; writes and runs are refused.
    LPDIRECT3DDEVICE pSaved = g_lpD3DDevice;
    // The device pointer is put back right after the constructor and before any check, so a
    // failing check can't leave the global null.
    g_lpD3DDevice = nullptr;
    CExecuteBuffer none(12);
    g_lpD3DDevice = pSaved;
    g_pCurrentD3DViewport = m_pViewport;
    EXPECT_EQ(none.m_pExecuteBuffer, nullptr);
    EXPECT_FALSE(none.AddRenderState(D3DRENDERSTATE_ZENABLE, 1));
    EXPECT_EQ(none.m_dwLength, 0u);
    EXPECT_FALSE(none.D3DExecute(D3DEXECUTE_UNCLIPPED));
}

// ---- Model render data ---------------------------------------------------------------------------

namespace {

// Fields other than the corners and the material stay zero.
CModelFace Face(int a, int b, int c, int material)
{
    CModelFace f = {};
    f.m_nCorner[0] = a;
    f.m_nCorner[1] = b;
    f.m_nCorner[2] = c;
    f.m_nMaterial = material;
    return f;
}

// Eight vertices; faces of materials 0, 0, 1, 2, 0, 2: material 2 comes in two runs and
// material 0 in two runs.
void MakeNode(C3DModelData* pNode)
{
    pNode->SetName("hull");
    // Position, normal, then texture coordinates. Positions and tu differ for each vertex, so a
    // swapped or shifted copy shows up in the buffer checks.
    for (int i = 0; i < 8; ++i)
        pNode->m_Vertices.push_back({float(i), float(i * 2), float(i * 3), 0, 1, 0, float(i) / 8, 0.5f});
    pNode->m_Faces = {Face(0, 1, 2, 0), Face(2, 1, 3, 0), Face(4, 5, 6, 1), Face(5, 6, 7, 2), Face(0, 3, 7, 0),
                      Face(1, 2, 4, 2)};
}

} // namespace

TEST(MaterialFaceRun, FirstRunOnly)
{
    C3DModelData node;
    MakeNode(&node);
    struct Case { int material; bool found; int minV, maxV, first, last; };
    // For material 0 the highest vertex is 3, although its later face 4 uses vertex 7: only faces
    // 0 and 1 form the first run. An absent material still sets all four outputs, to -1, 0, -1 and
    // 0.
    const Case cases[] = {
        {0, true, 0, 3, 0, 1},
        {1, true, 4, 6, 2, 2},
        {2, true, 5, 7, 3, 3},
        {3, false, -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        int minV, maxV, first, last;
        EXPECT_EQ(FindMaterialFaceRun(node, c.material, &minV, &maxV, &first, &last), c.found) << c.material;
        EXPECT_EQ(minV, c.minV) << c.material;
        EXPECT_EQ(maxV, c.maxV) << c.material;
        EXPECT_EQ(first, c.first) << c.material;
        EXPECT_EQ(last, c.last) << c.material;
    }
}

TEST_F(ExecuteBufferTest, ModelBatchesPerMaterialRun)
{
    C3DModelData node;
    MakeNode(&node);
    CMaterialDesc descs[3];
    descs[0].m_bTextured = 1;
    std::strcpy(descs[0].m_szTexture, "hull.bmp");
    descs[0].m_dwMaterialFlags = MATF_DOUBLESIDED;
    descs[1].m_dwColour = 0x000080FF;
    descs[2].m_dwColour = 0x00123456;
    CMaterial materials[3];
    CExecuteBuffer eb;
    CModelRenderData data;
    data.m_dwVertexWord = 0;
    // Success returns the buffer passed in, a refusal returns null. The last argument chooses lit
    // vertices with normals (0) or vertices with colours already in them (1).
    ASSERT_EQ(BuildModelBatches(&eb, node, &data, 3, materials, descs, 0), &eb);
    EXPECT_EQ(data.m_dwVertexWord, 4u);
    EXPECT_EQ(data.m_bLit, 1);
    ASSERT_NE(data.m_pVertexBuffer, nullptr);
    // Five runs in the face list, but one batch for each material, built from its first run.
    ASSERT_EQ(data.m_Batches.size(), 3u);
    const CModelBatch& b0 = data.m_Batches[0];
    EXPECT_EQ(b0.m_Indices, std::vector<WORD>({0, 1, 2, 2, 1, 3})) << "the second run of material 0 is left out";
    EXPECT_EQ(b0.m_wFirstVertex, 0);
    EXPECT_EQ(b0.m_wVertexCount, 4);
    EXPECT_EQ(b0.m_RenderBatch.m_pBatchMaterial, &materials[0]);
    EXPECT_EQ(b0.m_RenderBatch.m_bSetTexture, 1);
    EXPECT_EQ(b0.m_RenderBatch.m_bSetMaterial, 1);
    EXPECT_EQ(b0.m_RenderBatch.m_bHasStates, 1);
    EXPECT_EQ(b0.m_RenderBatch.m_SetStates, CRenderStateList({{D3DRENDERSTATE_CULLMODE, D3DCULL_NONE}}));
    // The restore list undoes the set list after drawing, so the double-sided material doesn't
    // leave culling off for later batches.
    EXPECT_EQ(b0.m_RenderBatch.m_RestoreStates, CRenderStateList({{D3DRENDERSTATE_CULLMODE, D3DCULL_CCW}}));
    EXPECT_EQ(data.m_Batches[1].m_Indices, std::vector<WORD>({4, 5, 6}));
    EXPECT_EQ(data.m_Batches[2].m_Indices, std::vector<WORD>({5, 6, 7})) << "indices are not made relative";
    EXPECT_EQ(data.m_Batches[2].m_wFirstVertex, 5);
    // Vertices 5 to 7, so 7 - 5 + 1 = 3, while the indices keep counting from the start of the
    // whole vertex buffer.
    EXPECT_EQ(data.m_Batches[2].m_wVertexCount, 3);

    D3DVERTEXBUFFERDESC vbd = {};
    // Direct3D wants the structure size filled in before the description is asked for.
    vbd.dwSize = sizeof(vbd);
    ASSERT_EQ(data.m_pVertexBuffer->GetVertexBufferDesc(&vbd), D3D_OK);
    EXPECT_EQ(vbd.dwFVF, DWORD(D3DFVF_VERTEX));
    EXPECT_EQ(vbd.dwNumVertices, 8u);
    void* p = nullptr;
    ASSERT_EQ(data.m_pVertexBuffer->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    // The node's vertices reach the buffer byte for byte, which relies on their having the 32-byte
    // D3DVERTEX layout.
    EXPECT_EQ(std::memcmp(p, node.m_Vertices.data(), 8 * 32), 0);
    data.m_pVertexBuffer->Unlock();
}

TEST_F(ExecuteBufferTest, PreColouredVertexBuffer)
{
    C3DModelData node;
    MakeNode(&node);
    CMaterialDesc descs[3];
    descs[0].m_bTextured = 1;
    std::strcpy(descs[0].m_szTexture, "hull.bmp");
    descs[1].m_dwColour = 0x000080FF;   // red 255, green 128, blue 0
    descs[2].m_dwColour = 0x00123456;
    CMaterial materials[3];
    CExecuteBuffer eb;
    CModelRenderData data;
    ASSERT_EQ(BuildModelBatches(&eb, node, &data, 3, materials, descs, 1), &eb);
    EXPECT_EQ(data.m_bLit, 0);
    D3DVERTEXBUFFERDESC vbd = {};
    vbd.dwSize = sizeof(vbd);
    data.m_pVertexBuffer->GetVertexBufferDesc(&vbd);
    EXPECT_EQ(vbd.dwFVF, DWORD(D3DFVF_LVERTEX));
    void* p = nullptr;
    ASSERT_EQ(data.m_pVertexBuffer->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    std::vector<D3DLVERTEX> v(8);
    std::memcpy(v.data(), p, 8 * 32);
    data.m_pVertexBuffer->Unlock();
    // Vertices 0..3: textured (white); 4..6: material 1; 5..7 then material 2 (later wins).
    const DWORD expected[8] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF,
                               0x00FF8000, 0x00563412, 0x00563412, 0x00563412};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[size_t(i)].color, expected[i]) << i;
        EXPECT_EQ(v[size_t(i)].specular, 0u);
        EXPECT_EQ(v[size_t(i)].x, float(i));
        EXPECT_EQ(v[size_t(i)].tu, float(i) / 8);
    }
}

TEST_F(ExecuteBufferTest, ModelBatchesRefuseBadNodes)
{
    TraceCapture trace;
    CMaterialDesc descs[3];
    CMaterial materials[3];
    CExecuteBuffer eb;
    struct Case { const char* what; void (*damage)(C3DModelData*); const char* reason; };
    // Corner 8 is one past the last of the eight vertices. 0x10001 vertices are one more than the
    // 65536 that a 16-bit index can tell apart.
    const Case cases[] = {
        {"corner beyond the vertices", [](C3DModelData* n) { n->m_Faces[1].m_nCorner[2] = 8; },
         "face corner out of range"},
        {"negative corner", [](C3DModelData* n) { n->m_Faces[0].m_nCorner[0] = -1; }, "face corner out of range"},
        {"more vertices than 16-bit indices reach",
         [](C3DModelData* n) { n->m_Vertices.resize(0x10001); }, "too many vertices for 16-bit indices"},
    };
    for (const Case& c : cases) {
        // A new node for each case, since the damage is permanent and would carry over.
        C3DModelData node;
        MakeNode(&node);
        c.damage(&node);
        CModelRenderData data;
        TraceCapture::Lines().clear();
        EXPECT_EQ(BuildModelBatches(&eb, node, &data, 3, materials, descs, 0), nullptr) << c.what;
        EXPECT_TRUE(HasTraceLine(std::string("Failed to create execute buffer for model hull. Reason: ") + c.reason))
            << c.what;
        // A refused node leaves the render data empty, with no half-built buffer or batches
        // behind.
        EXPECT_EQ(data.m_pVertexBuffer, nullptr);
        EXPECT_TRUE(data.m_Batches.empty());
    }
    // Nothing to build: no materials, or no faces.
    C3DModelData node;
    MakeNode(&node);
    CModelRenderData data;
    EXPECT_EQ(BuildModelBatches(&eb, node, &data, 0, materials, descs, 0), nullptr);
    // Cleared only now, so the call before it was refused for its material count alone.
    node.m_Faces.clear();
    EXPECT_EQ(BuildModelBatches(&eb, node, &data, 3, materials, descs, 0), nullptr);
    EXPECT_EQ(data.m_pVertexBuffer, nullptr);
}
