// The device's interfaces: execute buffers, matrix handles, clip status,
// vertex buffers, lighting values, enumeration and refusal of bad input.
#include "D3DTestSupport.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

// Writes an execute buffer's instructions the way the engine does: records of
// triangles start on 8-byte boundaries, an empty TRIANGLE pads when needed.
struct InstructionWriter {
    std::vector<BYTE> bytes;
    // Set this before the first call of Triangles: padding is worked out from base plus the bytes
    // written so far, so a late change would shift records off their boundary.
    size_t base = 0; // offset of the instructions in the buffer
    // Writes the four-byte head of an instruction: opcode, size of one record, and the number of
    // records with its low byte first. A count of 300 (0x012C) goes out as 0x2C, 0x01.
    void Header(BYTE op, BYTE size, WORD count)
    {
        bytes.push_back(op);
        bytes.push_back(size);
        bytes.push_back(BYTE(count));
        bytes.push_back(BYTE(count >> 8));
    }
    // Appends the raw memory of v, so T must be a plain structure whose layout is already that of
    // the record in the buffer.
    template <class T> void Put(const T& v)
    {
        const BYTE* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    // Puts one header in front of all the pairs, so a list of three states becomes 4 + 3 * 8 = 28
    // bytes. The second value of a pair may be a handle as well as a plain value.
    void States(BYTE op, std::initializer_list<std::pair<DWORD, DWORD>> states)
    {
        Header(op, sizeof(D3DSTATE), WORD(states.size()));
        for (auto& s : states) {
            D3DSTATE st = {};
            st.dwType = s.first;
            st.dwArg[0] = s.second;
            Put(st);
        }
    }
    // The header's count is 1 because a single record follows; the number of vertices travels
    // inside that record, in count.
    void Process(DWORD flags, WORD start, WORD dest, DWORD count)
    {
        Header(D3DOP_PROCESSVERTICES, sizeof(D3DPROCESSVERTICES), 1);
        Put(D3DPROCESSVERTICES{flags, start, dest, count, 0});
    }
    // Takes a triangle list, three indices to a record. One or two indices left over at the end
    // are dropped, both from the count and by the loop.
    void Triangles(const std::vector<WORD>& idx)
    {
        // The 4 stands for the header about to be written, so the test asks where the first record
        // would land. At offset 56 it would land at 60, so an empty header fills 56 to 59, the
        // real one 60 to 63, and the records start at 64.
        if ((base + bytes.size() + 4) % 8 != 0) Header(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), 0);
        Header(D3DOP_TRIANGLE, sizeof(D3DTRIANGLE), WORD(idx.size() / 3));
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            Put(D3DTRIANGLE{idx[i], idx[i + 1], idx[i + 2], D3DTRIFLAG_EDGEENABLETRIANGLE});
    }
    void Exit() { Header(D3DOP_EXIT, 0, 0); }
};

// Vertices with the indices that join them into a triangle list, in the forms that both
// DrawIndexedPrimitive and InstructionWriter::Triangles take.
struct Mesh {
    std::vector<D3DVERTEX> v;
    std::vector<WORD> idx;
};

// Builds a grid of n by n cells, which has (n + 1) * (n + 1) vertices and 6 * n * n indices: 49
// and 216 for n = 6. The wall recedes to the right, z growing by 0.3 a column, and its normals
// face the viewer. n must be at least 1, since it divides, and at most 255, so that the indices
// fit a WORD.
Mesh Wall(int n)
{
    Mesh m;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            m.v.push_back({-2.5f + 5.0f * float(i) / n, 2.0f - 4.0f * float(j) / n, 4.0f + float(i) * 0.3f, 0, 0, -1,
                           float(i) / n, float(j) / n});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // a is the cell's upper left corner, b its right neighbour, c and d the two below
            // them. With n = 6, the cell at j = 1, i = 2 has a = 9, b = 10, c = 16, d = 17. The
            // two triangles share the edge b-c and wind the same way, so culling treats them
            // alike.
            WORD a = WORD(j * (n + 1) + i), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
            m.idx.insert(m.idx.end(), {a, b, c, b, d, c});
        }
    return m;
}

} // namespace

// Adds a common lighting setup to D3DTest for the tests that compare whole pictures of the wall.
class D3DSceneFixture : public D3DTest {
protected:
    // Makes the material but does not select it. A test must set m_hMaterial as the material light
    // state itself, which lets the execute buffer test do so through an instruction.
    void LightTheViewport()
    {
        AddLight(m_viewport, D3DLIGHT_POINT, Colour(1, 0.8f, 0.5f), {0, 0, 2}, {0, 0, 1}, 8.0f);
        AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.2f, 0.3f, 0.6f), {0, 0, 0}, {-1, -1, 1});
        MakeMaterial(Colour(1, 1, 1), Colour(1, 1, 1), &m_hMaterial);
        m_dev3->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00202020u);
    }
    // Stays 0, meaning no material, until LightTheViewport has run.
    D3DMATERIALHANDLE m_hMaterial = 0;
};

// Draws one lit wall twice, by DrawIndexedPrimitive and by an execute buffer, and asks for the
// same bytes. The transforms, material and lights must therefore reach the same state by both
// routes. The last part checks that a matrix handle, once bound, stays tied to the live transform.
TEST_F(D3DSceneFixture, ExecuteBufferDrawsWhatDrawPrimitiveDraws)
{
    LightTheViewport();
    Mesh mesh = Wall(6);
    D3DMATRIX proj = Projection(1.0f, 100.0f, float(kWidth) / float(kHeight) / 1.3333334f);
    D3DMATRIX view = Translation(0.3f, -0.2f, 0.5f), world = Identity();

    // DrawPrimitive through the version-2 interface.
    ClearAll(0xFF000000u);
    m_dev2->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    m_dev2->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_dev2->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    m_dev2->SetLightState(D3DLIGHTSTATE_MATERIAL, m_hMaterial);
    ASSERT_EQ(m_dev2->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DVT_VERTEX, mesh.v.data(), DWORD(mesh.v.size()),
                                           mesh.idx.data(), DWORD(mesh.idx.size()), 0),
              D3D_OK);
    // Copied out now because the target is cleared and drawn again for the comparison.
    std::vector<BYTE> drawn = TargetBytes();

    // The same through an execute buffer, with the transforms bound to matrix handles.
    ClearAll(0xFF000000u);
    // Takes away the material that the first draw selected, so the second picture can match only
    // if the buffer's own STATELIGHT instruction selects it again.
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, 0);
    D3DMATRIXHANDLE hProj = 0, hView = 0, hWorld = 0;
    ASSERT_EQ(m_dev1->CreateMatrix(&hProj), D3D_OK);
    ASSERT_EQ(m_dev1->CreateMatrix(&hView), D3D_OK);
    ASSERT_EQ(m_dev1->CreateMatrix(&hWorld), D3D_OK);
    // The handles are given their matrices before Execute binds them, since the instructions carry
    // the handles and not the matrices.
    m_dev1->SetMatrix(hProj, &proj);
    m_dev1->SetMatrix(hView, &view);
    m_dev1->SetMatrix(hWorld, &world);
    // A shift of 50 on each axis would move the wall far from where the first draw put it, so a
    // binding without effect shows up as a different picture.
    D3DMATRIX junk = Translation(50, 50, 50);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &junk); // replaced by the binding below

    InstructionWriter w;
    // The vertices lie first in the buffer and the instructions follow at once: 49 vertices of 32
    // bytes put them at 1568.
    w.base = mesh.v.size() * sizeof(D3DVERTEX);
    w.States(D3DOP_STATETRANSFORM, {{D3DTRANSFORMSTATE_PROJECTION, hProj}, {D3DTRANSFORMSTATE_VIEW, hView},
                                     {D3DTRANSFORMSTATE_WORLD, hWorld}});
    w.States(D3DOP_STATELIGHT, {{D3DLIGHTSTATE_MATERIAL, m_hMaterial}});
    w.Process(D3DPROCESSVERTICES_TRANSFORMLIGHT, 0, 0, DWORD(mesh.v.size()));
    // The instructions so far take 28 + 12 + 20 = 60 bytes, so the records would start at 1568 +
    // 60 + 4 = 1632, a multiple of 8, and no padding is written for this mesh.
    w.Triangles(mesh.idx);
    w.Exit();

    // D3DDEB_BUFSIZE says that the size field is filled in. The instructions come to 60 + 4 + 72 *
    // 8 + 4 = 644 bytes, so the buffer is asked for with 1568 + 644 + 1 = 2213, one more than is
    // used.
    D3DEXECUTEBUFFERDESC desc = {sizeof(desc), D3DDEB_BUFSIZE, 0, DWORD(w.base + w.bytes.size() + 1), nullptr};
    IDirect3DExecuteBuffer* eb = nullptr;
    ASSERT_EQ(m_dev1->CreateExecuteBuffer(&desc, &eb, nullptr), D3D_OK);
    // Lock writes the address of the buffer's memory into desc.lpData; the two copies below may
    // use it until Unlock.
    ASSERT_EQ(eb->Lock(&desc), D3D_OK);
    std::memcpy(desc.lpData, mesh.v.data(), w.base);
    std::memcpy(static_cast<BYTE*>(desc.lpData) + w.base, w.bytes.data(), w.bytes.size());
    IDirect3DViewport* vp1 = nullptr;
    ASSERT_EQ(m_viewport->QueryInterface(IID_IDirect3DViewport, (void**)&vp1), D3D_OK);
    // Has to come before the Unlock: it checks that a buffer still locked is refused and not run.
    EXPECT_EQ(m_dev1->Execute(eb, vp1, D3DEXECUTE_CLIPPED), D3DERR_EXECUTE_LOCKED);
    ASSERT_EQ(eb->Unlock(), D3D_OK);
    // Tells Execute where the parts lie: vertices at offset 0, instructions at w.base. The length
    // is that of the instructions alone, without the spare byte of the buffer.
    D3DEXECUTEDATA data = {sizeof(data), 0, DWORD(mesh.v.size()), DWORD(w.base), DWORD(w.bytes.size()), 0, {}};
    ASSERT_EQ(eb->SetExecuteData(&data), D3D_OK);
    ASSERT_EQ(m_dev1->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev1->Execute(eb, vp1, D3DEXECUTE_CLIPPED), D3D_OK);
    ASSERT_EQ(m_dev1->EndScene(), D3D_OK);
    // Compared byte for byte with no tolerance, so the two routes must agree in every rounding
    // step.
    EXPECT_TRUE(TargetBytes() == drawn) << "execute buffer and DrawPrimitive differ";
    ExpectTarget("execute_buffer");

    // The live world transform is the handle's: seen alike through every version.
    D3DMATRIX moved = Translation(1, 2, 3), seen = {};
    // hWorld is still bound from the Execute above, so writing the matrix must change the
    // transform in use without another instruction.
    ASSERT_EQ(m_dev1->SetMatrix(hWorld, &moved), D3D_OK);
    ASSERT_EQ(m_dev2->GetTransform(D3DTRANSFORMSTATE_WORLD, &seen), D3D_OK);
    EXPECT_EQ(std::memcmp(&seen, &moved, sizeof seen), 0);
    ASSERT_EQ(m_dev3->GetTransform(D3DTRANSFORMSTATE_WORLD, &seen), D3D_OK);
    EXPECT_EQ(std::memcmp(&seen, &moved, sizeof seen), 0);
    // The other direction: a transform set through the version-3 interface must be written back to
    // the bound handle.
    D3DMATRIX again = Translation(-4, 5, -6);
    ASSERT_EQ(m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &again), D3D_OK);
    ASSERT_EQ(m_dev1->GetMatrix(hWorld, &seen), D3D_OK);
    EXPECT_EQ(std::memcmp(&seen, &again, sizeof seen), 0);
    // Deleted while still bound. The handle must stop working at once, yet the device must not
    // lose its world transform with it.
    ASSERT_EQ(m_dev1->DeleteMatrix(hWorld), D3D_OK);
    EXPECT_EQ(m_dev1->GetMatrix(hWorld, &seen), D3DERR_MATRIX_GETDATA_FAILED);
    ASSERT_EQ(m_dev2->GetTransform(D3DTRANSFORMSTATE_WORLD, &seen), D3D_OK); // unbound: the last value stays
    EXPECT_EQ(std::memcmp(&seen, &again, sizeof seen), 0);
    vp1->Release();
    eb->Release();
}

// Runs small hand-made instruction streams, one sound and the others each damaged in one way, over
// the same three vertices. The sound stream shows that the surrounding setup is right, so a
// refusal in the other cases comes from the damage.
TEST_F(D3DTest, ExecuteBufferRefusesDamagedInstructions)
{
    D3DTLVERTEX verts[3] = {TL(2, 2, 0.5f, 0xFFFFFFFFu), TL(20, 2, 0.5f, 0xFFFFFFFFu), TL(2, 20, 0.5f, 0xFFFFFFFFu)};
    struct Case { const char* name; std::vector<BYTE> instructions; HRESULT expected; };
    // Builds one TRIANGLE instruction by hand: a header saying one record of 8 bytes, then the
    // record. It adds no padding, unlike InstructionWriter.
    auto tri = [](WORD a, WORD b, WORD c) {
        std::vector<BYTE> v = {D3DOP_TRIANGLE, 8, 1, 0};
        D3DTRIANGLE t = {a, b, c, 0};
        const BYTE* p = reinterpret_cast<const BYTE*>(&t);
        v.insert(v.end(), p, p + 8);
        return v;
    };
    // Copies vertices 0 to 2 as they are; the 3 is the low byte of the record's count. At 20 bytes
    // it also places a following triangle record at 96 + 20 + 4 = 120, on an 8-byte boundary.
    std::vector<BYTE> copy = {D3DOP_PROCESSVERTICES, 16, 1, 0, D3DPROCESSVERTICES_COPY, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0,
                              0, 0, 0, 0};
    // Takes a by value and returns the grown copy, so the shared pieces such as copy and exitOp
    // can be used again in the next case.
    auto join = [](std::vector<BYTE> a, const std::vector<BYTE>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<BYTE> exitOp = {D3DOP_EXIT, 0, 0, 0};
    // What puts the numbers out of bounds: index 7 where there are 3 vertices; 200 records of 8
    // bytes where 8 bytes follow; 2 bytes where a header needs 4; and a PROCESSVERTICES that
    // starts at vertex 1 and takes 3, ending at 4.
    const Case cases[] = {
        {"valid", join(join(copy, tri(0, 1, 2)), exitOp), D3D_OK},
        {"vertex index beyond the count", join(join(copy, tri(0, 1, 7)), exitOp), D3DERR_EXECUTE_FAILED},
        {"vertices never processed", join(tri(0, 1, 2), exitOp), D3DERR_EXECUTE_FAILED},
        {"record count beyond the length", {D3DOP_TRIANGLE, 8, 200, 0, 0, 0, 1, 0, 2, 0, 0, 0}, D3DERR_EXECUTE_FAILED},
        {"truncated header", {D3DOP_TRIANGLE, 8}, D3DERR_EXECUTE_FAILED},
        {"processing beyond the vertices",
         {D3DOP_PROCESSVERTICES, 16, 1, 0, 2, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, D3DOP_EXIT, 0, 0, 0},
         D3DERR_EXECUTE_FAILED},
        {"unknown opcode", {99, 0, 0, 0}, D3DERR_EXECUTE_FAILED},
    };
    IDirect3DViewport* vp1 = nullptr;
    ASSERT_EQ(m_viewport->QueryInterface(IID_IDirect3DViewport, (void**)&vp1), D3D_OK);
    for (const Case& c : cases) {
        // Sized to the byte, with nothing spare, so that a length one greater already reaches past
        // the end in the check below.
        size_t size = sizeof verts + c.instructions.size();
        D3DEXECUTEBUFFERDESC desc = {sizeof(desc), D3DDEB_BUFSIZE, 0, DWORD(size), nullptr};
        IDirect3DExecuteBuffer* eb = nullptr;
        ASSERT_EQ(m_dev1->CreateExecuteBuffer(&desc, &eb, nullptr), D3D_OK);
        ASSERT_EQ(eb->Lock(&desc), D3D_OK);
        std::memcpy(desc.lpData, verts, sizeof verts);
        std::memcpy(static_cast<BYTE*>(desc.lpData) + sizeof verts, c.instructions.data(), c.instructions.size());
        eb->Unlock();
        D3DEXECUTEDATA data = {sizeof(data), 0, 3, DWORD(sizeof verts), DWORD(c.instructions.size()), 0, {}};
        ASSERT_EQ(eb->SetExecuteData(&data), D3D_OK);
        // EXPECT and not ASSERT, so a case that fails still goes on to release its buffer and lets
        // the others run.
        EXPECT_EQ(m_dev1->Execute(eb, vp1, D3DEXECUTE_UNCLIPPED), c.expected) << c.name;
        // Execute data reaching past the buffer is refused up front.
        D3DEXECUTEDATA bad = data;
        bad.dwInstructionLength += 1;
        EXPECT_EQ(eb->SetExecuteData(&bad), DDERR_INVALIDPARAMS) << c.name;
        bad = data;
        // 0x10000000 vertices of 32 bytes come to 2 to the power 33, which is 0 when cut to 32
        // bits. The size must be checked without such a wrap, or this count would seem to fit.
        bad.dwVertexCount = 0x10000000u;
        EXPECT_EQ(eb->SetExecuteData(&bad), DDERR_INVALIDPARAMS) << c.name;
        eb->Release();
    }
    vp1->Release();
}

// Draws one triangle a case and reads back which edges of the view its vertices passed and the
// screen rectangle they cover. With all three transforms at identity the vertex positions are clip
// coordinates, so the expected pixels can be worked out by hand.
TEST_F(D3DTest, ClipStatusExtentsAndEdgeBits)
{
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    // The triangles below do not all need to wind the same way, because none is culled.
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // Extents are in pixels, x as (x + 1) * 32 and y as (1 - y) * 24, then held to the target. An
    // x of -0.5 gives 16; an x of -1.5 gives -16 and is held at 0; a y of -1.25 gives 54 and is
    // held at 48. The bits are those of all three vertices together.
    struct Case {
        const char* name;
        float x[3], y[3];
        DWORD bits;
        float minx, maxx, miny, maxy;
    };
    // Clip space is the screen here: x -1..1 maps to 0..64, y 1..-1 to 0..48.
    const Case cases[] = {
        {"inside", {-0.5f, 0.5f, 0.0f}, {0.5f, 0.5f, -0.5f}, 0, 16, 48, 12, 36},
        {"past the left edge", {-1.5f, 0.5f, 0.0f}, {0.5f, 0.5f, -0.5f}, D3DCLIP_LEFT, 0, 48, 12, 36},
        {"past right and bottom", {0.0f, 1.5f, 0.0f}, {0.0f, 0.0f, -1.25f}, D3DCLIP_RIGHT | D3DCLIP_BOTTOM, 32, 64, 24,
         48},
        {"past the top", {0.0f, 0.5f, 0.0f}, {0.0f, 0.0f, 3.0f}, D3DCLIP_TOP, 32, 48, 0, 24},
    };
    for (const Case& c : cases) {
        // The status gathers over draws, so it is set afresh for each case. The extents start
        // inside out, least at 2000 and greatest at -2000, so that the first vertex counted
        // replaces both.
        D3DCLIPSTATUS cs = {D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2, D3DSTATUS_DEFAULT, 2000, -2000, 2000, -2000, 0, 0};
        ASSERT_EQ(m_dev3->SetClipStatus(&cs), D3D_OK);
        D3DVERTEX v[3];
        for (int i = 0; i < 3; ++i) v[i] = {c.x[i], c.y[i], 0.5f, 0, 0, -1, 0, 0};
        WORD idx[3] = {0, 1, 2};
        ASSERT_EQ(m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 3, idx, 3, 0), D3D_OK);
        ASSERT_EQ(m_dev3->GetClipStatus(&cs), D3D_OK);
        // Masked to the union bits, as the status word carries other bits that this case does not
        // judge.
        EXPECT_EQ(cs.dwStatus & D3DSTATUS_CLIPUNIONALL, c.bits) << c.name;
        EXPECT_EQ(cs.dwStatus & D3DSTATUS_ZNOTVISIBLE, 0u) << c.name;
        EXPECT_FLOAT_EQ(cs.minx, c.minx) << c.name;
        EXPECT_FLOAT_EQ(cs.maxx, c.maxx) << c.name;
        EXPECT_FLOAT_EQ(cs.miny, c.miny) << c.name;
        EXPECT_FLOAT_EQ(cs.maxy, c.maxy) << c.name;
    }
    // The don't-update flag leaves the status alone.
    D3DCLIPSTATUS cs = {D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2, D3DSTATUS_DEFAULT, 2000, -2000, 2000, -2000, 0, 0};
    m_dev3->SetClipStatus(&cs);
    // The first vertex lies past the left edge, so a draw that did update the status would set a
    // clip bit and lower minx, and both checks below would notice.
    D3DVERTEX v[3] = {{-1.5f, 0, 0.5f, 0, 0, -1, 0, 0}, {0, 0.5f, 0.5f, 0, 0, -1, 0, 0}, {0, 0, 0.5f, 0, 0, -1, 0, 0}};
    m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 3, D3DDP_DONOTUPDATEEXTENTS);
    m_dev3->GetClipStatus(&cs);
    EXPECT_EQ(cs.dwStatus, DWORD(D3DSTATUS_DEFAULT));
    EXPECT_EQ(cs.minx, 2000.0f);
}

// Depth extents clamp to 0..1; a vertex with a coordinate that is not a
// number adds nothing to any extent.
TEST_F(D3DTest, ClipStatusDepthExtentsAndVerticesNotANumber)
{
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // A quiet NaN compares false with everything, so a plain less-than or greater-than test
    // against the edges would not by itself catch such a vertex.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // x0 goes into the first vertex and z1 into the second; the third is the same in all
        // cases, at x = 0, z = 0.75.
        float x0, z1;
        float minx, maxx, minz, maxz;
    };
    // A vertex passed over gives nothing at all, not merely no depth. With z1 = -0.5 or NaN, the
    // second vertex's x (pixel 48) is missing too, so maxx falls to the third vertex's 32. With x0
    // NaN, the first vertex's z of 0.25 is missing and minz becomes 0.5. A z1 of 1.5 is still
    // counted, held at 1.
    const Case cases[] = {
        {"beyond the far plane", -0.5f, 1.5f, 16, 48, 0.25f, 1.0f},
        {"before the near plane", -0.5f, -0.5f, 16, 32, 0.25f, 0.75f}, // that vertex is passed over
        {"x not a number", nan, 0.5f, 32, 48, 0.5f, 0.75f},
        {"z not a number", -0.5f, nan, 16, 32, 0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        // D3DCLIPSTATUS_EXTENTS3 asks for the depth extents as well, so minz and maxz also start
        // inside out.
        D3DCLIPSTATUS cs = {D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS3, D3DSTATUS_DEFAULT, 2000, -2000, 2000, -2000,
                            2000, -2000};
        ASSERT_EQ(m_dev3->SetClipStatus(&cs), D3D_OK);
        D3DVERTEX v[3] = {{c.x0, 0.5f, 0.25f, 0, 0, -1, 0, 0},
                          {0.5f, 0.5f, c.z1, 0, 0, -1, 0, 0},
                          {0.0f, -0.5f, 0.75f, 0, 0, -1, 0, 0}};
        m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 3, 0);
        ASSERT_EQ(m_dev3->GetClipStatus(&cs), D3D_OK);
        EXPECT_FLOAT_EQ(cs.minx, c.minx) << c.name;
        EXPECT_FLOAT_EQ(cs.maxx, c.maxx) << c.name;
        EXPECT_FLOAT_EQ(cs.minz, c.minz) << c.name;
        EXPECT_FLOAT_EQ(cs.maxz, c.maxz) << c.name;
    }
}

// Processes a quad from src into dst, then draws dst twice with src and the world transform
// changed in between. The two pictures must be equal, which shows that a draw of processed
// vertices uses the stored results and nothing from the source or the present transforms.
TEST_F(D3DTest, ProcessedVertexBuffersPersistBetweenFrames)
{
    D3DMATRIX proj = Projection(1.0f, 100.0f), ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    // Shines along +z, straight against the quad's normals of -z, so the diffuse term is full and
    // the lit colour equals the material's.
    AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(1, 1, 1), {0, 0, 0}, {0, 0, 1});
    D3DMATERIALHANDLE hMat = 0;
    MakeMaterial(Colour(0.2f, 0.9f, 0.4f), Colour(0, 0, 0), &hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat);

    // The source format holds untransformed vertices with normals, the destination screen vertices
    // with colours; both have room for four.
    D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, 4}, dd = {sizeof dd, 0, D3DFVF_TLVERTEX, 4};
    IDirect3DVertexBuffer *src = nullptr, *dst = nullptr;
    ASSERT_EQ(m_d3d3->CreateVertexBuffer(&sd, &src, 0, nullptr), D3D_OK);
    ASSERT_EQ(m_d3d3->CreateVertexBuffer(&dd, &dst, 0, nullptr), D3D_OK);
    D3DVERTEX quad[4] = {{-1, 1, 3, 0, 0, -1, 0, 0}, {1, 1, 3, 0, 0, -1, 1, 0}, {-1, -1, 3, 0, 0, -1, 0, 1},
                         {1, -1, 3, 0, 0, -1, 1, 1}};
    void* p = nullptr;
    ASSERT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    // The second Lock must fail while the first is held. The copy below still writes through p, so
    // it relies on the refused call leaving the pointer as it was.
    EXPECT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3DERR_VERTEXBUFFERLOCKED);
    std::memcpy(p, quad, sizeof quad);
    src->Unlock();
    const DWORD op = D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_EXTENTS | D3DVOP_LIGHT;
    // The arguments after op are the first destination vertex and the count; the 0 after src is
    // the first source vertex. The range checks further down vary these.
    ASSERT_EQ(dst->ProcessVertices(op, 0, 4, src, 0, m_dev3, 0), D3D_OK);
    WORD idx[6] = {0, 1, 2, 1, 3, 2};

    ClearAll(0xFF000000u);
    ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx, 6, 0), D3D_OK);
    std::vector<BYTE> first = TargetBytes();
    EXPECT_NE(Pixel(32, 24), 0u);

    // The source changes and the lights go; the processed vertices stay as they were.
    ASSERT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    // Bytes of 0xFF read as floats are NaN, so any use of the source from here on would spoil the
    // picture.
    std::memset(p, 0xFF, sizeof quad);
    src->Unlock();
    // Moves the world 500 along z, well beyond the projection's far distance of 100; a draw that
    // transformed again would lose the quad.
    D3DMATRIX far = Translation(0, 0, 500);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &far);
    ClearAll(0xFF000000u);
    ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx, 6, 0), D3D_OK);
    EXPECT_TRUE(TargetBytes() == first);

    // The processed vertices are screen vertices with the lit colour.
    ASSERT_EQ(dst->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    const D3DTLVERTEX* tl = static_cast<const D3DTLVERTEX*>(p);
    // For this projection w is the depth in view space, 3 for the whole quad, so its reciprocal is
    // a third.
    EXPECT_FLOAT_EQ(tl[0].rhw, 1.0f / 3.0f);
    // Each part is scaled by 255 and the fraction dropped: 0.2 gives 51 (0x33), 0.9 gives 229.5
    // and so 229 (0xE5), 0.4 gives 102 (0x66).
    EXPECT_EQ(tl[0].color, 0xFF33E566u);
    dst->Unlock();

    // Ranges beyond either buffer are refused.
    EXPECT_EQ(dst->ProcessVertices(op, 2, 4, src, 0, m_dev3, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dst->ProcessVertices(op, 0, 2, src, 3, m_dev3, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dev3->DrawPrimitiveVB(D3DPT_TRIANGLELIST, dst, 2, 3, 0), DDERR_INVALIDPARAMS);
    // Valid indices run from 0 to 3, so 4 is the first that must be refused.
    WORD bad[3] = {0, 1, 4};
    EXPECT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, bad, 3, 0), DDERR_INVALIDPARAMS);
    src->Release();
    dst->Release();
}

// An indexed draw of processed vertices with one index beyond the buffer is
// refused wherever in the call that index lies (among the first eight, in a
// later eight, among the last few) and whatever its value.
TEST_F(D3DTest, IndexedDrawsRefuseAnIndexBeyondTheBufferAnywhere)
{
    D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, 4}, dd = {sizeof dd, 0, D3DFVF_TLVERTEX, 4};
    IDirect3DVertexBuffer *src = nullptr, *dst = nullptr;
    ASSERT_EQ(m_d3d3->CreateVertexBuffer(&sd, &src, 0, nullptr), D3D_OK);
    ASSERT_EQ(m_d3d3->CreateVertexBuffer(&dd, &dst, 0, nullptr), D3D_OK);
    // Processed as the buffer is: what its vertices hold does not matter here, only that
    // the draw reads processed vertices (a draw of others checks its indices on its own).
    ASSERT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_CLIP, 0, 4, src, 0, m_dev3, 0), D3D_OK);
    // Nine triangles make 27 indices: three full groups of eight and three left over, which gives
    // the positions below a place in each kind of group.
    std::vector<WORD> good;
    for (int i = 0; i < 9; ++i) good.insert(good.end(), {0, 1, 2});
    // The unspoiled list must be accepted first, or the refusals below would prove nothing.
    ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, good.data(), DWORD(good.size()), 0), D3D_OK);
    // Positions 0 and 7 are the ends of the first eight, 8 and 23 the ends of the later eights, 24
    // and 26 the ends of the remainder. Of the values, 4 is the first beyond the buffer, while
    // 0x8000 and 0xFFFF would be negative if compared as signed 16-bit numbers and so slip under
    // the limit.
    for (const size_t at : {size_t(0), size_t(7), size_t(8), size_t(23), size_t(24), size_t(26)})
        for (const WORD bad : {WORD(4), WORD(0x7FFF), WORD(0x8000), WORD(0xFFFF)}) {
            // A fresh copy each time, so that exactly one index is bad in the call.
            std::vector<WORD> idx = good;
            idx[at] = bad;
            EXPECT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx.data(), DWORD(idx.size()), 0),
                      DDERR_INVALIDPARAMS)
                << "index " << bad << " at " << at;
        }
    src->Release();
    dst->Release();
}

// Processed vertices are drawn as they read back from the buffer's bytes,
// whatever parts its format has (lit colours in whole steps, a missing colour
// white, a missing fog none): straight after processing, from the bytes after
// a lock, and with some vertices processed again since the lock.
TEST_F(D3DTest, ProcessedVerticesDrawAsTheirBytes)
{
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.9f, 0.8f, 0.7f), {0, 0, 0}, {0.3f, -0.2f, 1});
    D3DMATERIALHANDLE hMat = 0;
    MakeMaterial(Colour(0.37f, 0.81f, 0.53f), Colour(0.1f, 0.1f, 0.1f), &hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00303030u);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x00FF4000u);
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
    // The fog distances are passed as the bits of a float in a DWORD. Between 2.5 and 7 the quad's
    // near edge (z = 2.5) keeps its whole colour and its far edge (z = 6) keeps (7 - 6) / 4.5,
    // about 0.22 of it.
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatBits(2.5f));
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGEND, FloatBits(7.0f));

    // A quad leaning away, its normals spread, so colours and fog vary across it.
    D3DVERTEX quad[4] = {{-1.2f, 0.9f, 2.5f, -0.3f, 0.2f, -1, 0, 0}, {1.2f, 0.9f, 6.0f, 0.4f, 0.1f, -1, 1, 0},
                         {-1.2f, -0.9f, 2.5f, 0.1f, -0.5f, -1, 0, 1}, {1.2f, -0.9f, 6.0f, 0.2f, 0.3f, -1, 1, 1}};
    D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, 4};
    IDirect3DVertexBuffer* src = nullptr;
    ASSERT_EQ(m_d3d3->CreateVertexBuffer(&sd, &src, 0, nullptr), D3D_OK);
    void* p = nullptr;
    ASSERT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
    std::memcpy(p, quad, sizeof quad);
    src->Unlock();
    const DWORD op = D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_LIGHT;
    WORD idx[6] = {0, 1, 2, 1, 3, 2};

    // The formats differ in whether they can hold the lit colour and the fog, which is carried in
    // the specular colour; textures change the vertex size.
    const struct {
        const char* name;
        DWORD fvf;
    } formats[] = {
        {"both colours, one texture", D3DFVF_TLVERTEX},
        {"diffuse alone", D3DFVF_XYZRHW | D3DFVF_DIFFUSE},
        {"specular, two textures", D3DFVF_XYZRHW | D3DFVF_SPECULAR | D3DFVF_TEX2},
        {"position alone", D3DFVF_XYZRHW},
    };
    ClearAll(0xFF000000u);
    // Kept so that each format's first picture can be shown to differ from an empty target;
    // otherwise three blank pictures would count as equal.
    const std::vector<BYTE> blank = TargetBytes();
    for (const auto& f : formats) {
        D3DVERTEXBUFFERDESC dd = {sizeof dd, 0, f.fvf, 4};
        IDirect3DVertexBuffer* dst = nullptr;
        ASSERT_EQ(m_d3d3->CreateVertexBuffer(&dd, &dst, 0, nullptr), D3D_OK);
        ASSERT_EQ(dst->ProcessVertices(op, 0, 4, src, 0, m_dev3, 0), D3D_OK);
        ClearAll(0xFF000000u);
        ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx, 6, 0), D3D_OK);
        const std::vector<BYTE> processed = TargetBytes();
        EXPECT_TRUE(processed != blank) << f.name;

        // Nothing is written under the lock. Taking it is enough to make the next draw go by the
        // buffer's bytes, and the picture must not change by that.
        ASSERT_EQ(dst->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
        dst->Unlock();
        ClearAll(0xFF000000u);
        ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx, 6, 0), D3D_OK);
        EXPECT_TRUE(TargetBytes() == processed) << f.name << ": from the bytes";

        // Processes vertices 1 and 2 again from the same source vertices under the same state, so
        // their values come out unchanged. These two are the edge shared by both triangles, so
        // each triangle now mixes fresh vertices with ones read from the bytes.
        ASSERT_EQ(dst->ProcessVertices(op, 1, 2, src, 1, m_dev3, 0), D3D_OK);
        ClearAll(0xFF000000u);
        ASSERT_EQ(m_dev3->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst, idx, 6, 0), D3D_OK);
        EXPECT_TRUE(TargetBytes() == processed) << f.name << ": some processed again";
        dst->Release();
    }
    src->Release();
}

// Lights a single vertex at the origin whose normal points up (+y), and reads its colour straight
// from the processed buffer, so no rasterising comes between the formula and the expected number.
TEST_F(D3DTest, LightingValues)
{
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    // A directional light has no distance, so those cases leave range at 0. The flags replace the
    // light's own, and 0 there switches it off.
    struct Case {
        const char* name;
        DWORD type;
        D3DVECTOR pos, dir;
        float range;
        DWORD flags;
        D3DCOLORVALUE diffuse;
        DWORD ambient;
        D3DCOLOR expected;
    };
    // The direction (0, -1, -r3) has length 2, so its cosine with the normal is 1/2, that of 60
    // degrees, and white comes out as 127 (0x7F).
    const float r3 = std::sqrt(3.0f);
    // Colours scale by 255 and drop the fraction: 0.5 gives 127 (0x7F), 0.25 gives 63 (0x3F). The
    // alpha is the material's and is not lit. A point or spot light at distance 5 with range 10
    // gives half its strength, again 0x7F. The last spot light sees the vertex 45 degrees off its
    // axis, outside the cone.
    const Case cases[] = {
        {"directional, straight on", D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, 0, D3DLIGHT_ACTIVE,
         Colour(1, 0.5f, 0.25f, 0.5f), 0, 0x7FFF7F3Fu},
        {"directional at 60 degrees", D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, -1, -r3}, 0, D3DLIGHT_ACTIVE,
         Colour(1, 1, 1), 0, 0xFF7F7F7Fu},
        {"directional from below", D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, 1, 0}, 0, D3DLIGHT_ACTIVE, Colour(1, 1, 1),
         0, 0xFF000000u},
        {"point at half its range", D3DLIGHT_POINT, {0, 5, 0}, {0, 0, 1}, 10, D3DLIGHT_ACTIVE, Colour(1, 1, 1), 0,
         0xFF7F7F7Fu},
        {"point out of range, ambient only", D3DLIGHT_POINT, {0, 50, 0}, {0, 0, 1}, 10, D3DLIGHT_ACTIVE,
         Colour(1, 1, 1), 0x00408000u, 0xFF408000u},
        {"spot inside the inner cone", D3DLIGHT_SPOT, {0, 5, 0}, {0, -1, 0}, 10, D3DLIGHT_ACTIVE, Colour(1, 1, 1), 0,
         0xFF7F7F7Fu},
        {"spot outside the outer cone", D3DLIGHT_SPOT, {5, 5, 0}, {0, -1, 0}, 20, D3DLIGHT_ACTIVE, Colour(1, 1, 1), 0,
         0xFF000000u},
        {"inactive", D3DLIGHT_DIRECTIONAL, {0, 0, 0}, {0, -1, 0}, 0, 0, Colour(1, 1, 1), 0, 0xFF000000u},
    };
    for (const Case& c : cases) {
        // A new viewport for each case, because lights belong to a viewport; otherwise those of
        // the earlier cases would add to this one.
        IDirect3DViewport3* vp = MakeViewport(0, 0, kWidth, kHeight);
        m_dev3->SetCurrentViewport(vp);
        IDirect3DLight* l = AddLight(vp, c.type, Colour(1, 1, 1), c.pos, c.dir, c.range);
        // Reads the light back, changes the flags alone and sets it again, which keeps the type,
        // position and range that AddLight gave it. dwSize is filled in before the call, since it
        // tells GetLight which structure it is given.
        D3DLIGHT2 d = {};
        d.dwSize = sizeof d;
        l->GetLight(&d);
        d.dwFlags = c.flags;
        ASSERT_EQ(l->SetLight(&d), D3D_OK);
        D3DMATERIALHANDLE h = 0;
        MakeMaterial(c.diffuse, Colour(1, 1, 1), &h);
        m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, h);
        m_dev3->SetLightState(D3DLIGHTSTATE_AMBIENT, c.ambient);
        D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, 1}, dd = {sizeof dd, 0, D3DFVF_TLVERTEX, 1};
        IDirect3DVertexBuffer *src = nullptr, *dst = nullptr;
        m_d3d3->CreateVertexBuffer(&sd, &src, 0, nullptr);
        m_d3d3->CreateVertexBuffer(&dd, &dst, 0, nullptr);
        void* p = nullptr;
        src->Lock(0, &p, nullptr);
        D3DVERTEX v = {0, 0, 0, 0, 1, 0, 0, 0};
        std::memcpy(p, &v, sizeof v);
        src->Unlock();
        // D3DVOP_CLIP is left out, as the test needs the colour only and a single vertex at the
        // origin is never drawn.
        ASSERT_EQ(dst->ProcessVertices(D3DVOP_TRANSFORM | D3DVOP_LIGHT, 0, 1, src, 0, m_dev3, 0), D3D_OK);
        dst->Lock(0, &p, nullptr);
        EXPECT_EQ(static_cast<D3DTLVERTEX*>(p)->color, c.expected) << c.name << std::hex << " got "
                                                                   << static_cast<D3DTLVERTEX*>(p)->color;
        dst->Unlock();
        src->Release();
        dst->Release();
    }
}

// The first half sends malformed calls and the second sends legal calls with extreme numbers. The
// target is compared with its cleared state after each group that should draw nothing, so a return
// code alone is not enough to pass.
TEST_F(D3DTest, BadInputIsRefusedOrClipped)
{
    ClearAll(0xFF000000u);
    std::vector<BYTE> before = TargetBytes();
    D3DTLVERTEX v[4] = {TL(2, 2, 0.5f, 0xFFFFFFFFu), TL(30, 2, 0.5f, 0xFFFFFFFFu), TL(2, 30, 0.5f, 0xFFFFFFFFu),
                        TL(30, 30, 0.5f, 0xFFFFFFFFu)};
    // The buffer has four vertices, so index 4 is the first beyond it.
    WORD outOfRange[3] = {0, 1, 4};
    EXPECT_EQ(m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, outOfRange, 3, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, 0x006, v, 3, 0), D3DERR_INVALIDVERTEXFORMAT);
    // Primitive types run from 1 to 6; 0 and 7 are the values just outside.
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPRIMITIVETYPE(0), D3DFVF_TLVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPRIMITIVETYPE(7), D3DFVF_TLVERTEX, v, 3, 0), D3DERR_INVALIDPRIMITIVETYPE);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, nullptr, 3, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4, nullptr, 3, 0),
              DDERR_INVALIDPARAMS);
    // All its pointers are null, so the position and colour that the format calls for have no
    // data.
    D3DDRAWPRIMITIVESTRIDEDDATA strided = {};
    EXPECT_EQ(m_dev3->DrawPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &strided, 3, 0),
              DDERR_INVALIDPARAMS);
    EXPECT_TRUE(TargetBytes() == before);

    // Not-a-number and huge coordinates, screen and world: drawn clipped or not at all.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Taken three at a time or two at a time, each primitive has at least one NaN, infinite or
    // 1e30 coordinate. The calls must succeed, yet leave no pixel.
    D3DTLVERTEX wild[6] = {TL(nan, 2, 0.5f, 0xFFFFFFFFu), TL(30, 2, 0.5f, 0xFFFFFFFFu), TL(2, 30, 0.5f, 0xFFFFFFFFu),
                           TL(-1e30f, -1e30f, 0.5f, 0xFFFFFFFFu), TL(1e30f, 0, 0.5f, 0xFFFFFFFFu),
                           TL(0, inf, 0.5f, 0xFFFFFFFFu)};
    // Without culling, a blank target cannot be put down to the winding of the triangles.
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, wild, 6, 0), D3D_OK);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, wild, 6, 0), D3D_OK);
    EXPECT_TRUE(TargetBytes() == before);
    D3DMATRIX proj = Projection(1.0f, 100.0f), ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    // Three triangles: one with a NaN corner, one reaching 1e30, and a red one reaching 1e5. The
    // first two are drawn together and must vanish; the last is drawn by itself from world + 6 and
    // must fill the view.
    D3DLVERTEX world[9] = {{nan, 0, 5, 0, 0xFFFFFFFFu, 0, 0, 0},      {1, 0, 5, 0, 0xFFFFFFFFu, 0, 0, 0},
                           {0, 1, 5, 0, 0xFFFFFFFFu, 0, 0, 0},        {-1e30f, 0, 5, 0, 0xFFFFFFFFu, 0, 0, 0},
                           {1e30f, 1e30f, 5, 0, 0xFFFFFFFFu, 0, 0, 0}, {0, -1e30f, 5, 0, 0xFFFFFFFFu, 0, 0, 0},
                           {-1e5f, 0, 5, 0, 0xFFFF0000u, 0, 0, 0},      {1e5f, 1e5f, 5, 0, 0xFFFF0000u, 0, 0, 0},
                           {0, -1e5f, 5, 0, 0xFFFF0000u, 0, 0, 0}};
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, world, 6, 0), D3D_OK);
    EXPECT_TRUE(TargetBytes() == before); // refused: beyond what clipping can resolve
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, world + 6, 3, 0), D3D_OK);
    // The large triangle covers the view and is clipped to it.
    EXPECT_EQ(Pixel(0, 0), 0xF800u);
    EXPECT_EQ(Pixel(63, 47), 0xF800u);

    // A null texture draws the diffuse colour.
    ClearAll(0xFF000000u);
    EXPECT_EQ(m_dev3->SetTexture(0, nullptr), D3D_OK);
    // Stage 0 takes a null texture, but a stage number the device does not have is refused even
    // when there is nothing to set.
    EXPECT_EQ(m_dev3->SetTexture(2, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFu);
    // Unknown states are refused.
    EXPECT_EQ(m_dev3->SetRenderState(D3DRENDERSTATETYPE(0), 1), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_dev3->SetRenderState(D3DRENDERSTATETYPE(300), 1), DDERR_INVALIDPARAMS);
    // No material was given this handle. Unlike 0, which means none, an unknown handle is an
    // error.
    EXPECT_EQ(m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, 0xFFFFFFu), DDERR_INVALIDPARAMS);
    // The known transforms are 1 to 3, world, view and projection.
    EXPECT_EQ(m_dev3->SetTransform(D3DTRANSFORMSTATETYPE(4), &ident), DDERR_INVALIDPARAMS);
}

TEST_F(D3DTest, StridedDrawsTakeOneValueForAStrideOfZero)
{
    ClearAll(0xFF000000u);
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The padding makes the structure 32 bytes where the position needs 12, so the positions are
    // found only if the draw steps by the stride given and not by the size of the format.
    struct Pos { float x, y, z, pad[5]; };
    Pos pos[4] = {{-0.5f, 0.5f, 0.5f, {}}, {0.5f, 0.5f, 0.5f, {}}, {-0.5f, -0.5f, 0.5f, {}}, {0.5f, -0.5f, 0.5f, {}}};
    D3DCOLOR colour = 0xFF00FF00u;
    D3DDRAWPRIMITIVESTRIDEDDATA d = {};
    d.position = {pos, sizeof(Pos)};
    // With a stride of 0 all vertices read the same address, so one colour serves the whole strip.
    d.diffuse = {&colour, 0};
    ASSERT_EQ(m_dev3->DrawPrimitiveStrided(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ | D3DFVF_DIFFUSE, &d, 4, 0), D3D_OK);
    // The square covers pixels 16 to 48 across and 12 to 36 down. The first two points lie near
    // its opposite corners, one in each triangle, and (4, 4) lies outside.
    EXPECT_EQ(Pixel(20, 14), 0x07E0u);
    EXPECT_EQ(Pixel(44, 34), 0x07E0u);
    EXPECT_EQ(Pixel(4, 4), 0u);
    WORD idx[3] = {0, 1, 2};
    // d.diffuse still points at this variable, so the next draw picks up the new colour without d
    // being changed.
    colour = 0xFFFF0000u;
    // Draws the upper left triangle alone: (20, 14) turns red while (44, 34) keeps the green of
    // the strip.
    ASSERT_EQ(m_dev3->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, &d, 4, idx, 3, 0),
              D3D_OK);
    EXPECT_EQ(Pixel(20, 14), 0xF800u);
    EXPECT_EQ(Pixel(44, 34), 0x07E0u);
}

// Enumerates devices and texture formats under the default description, then replaces it and
// enumerates again through the same interfaces. The answers must follow the new description, even
// from devices created before the change.
TEST_F(D3DTest, DevicesAndTextureFormatsComeFromTheDescription)
{
    struct Seen {
        std::vector<GUID> guids;
        std::vector<D3DDEVICEDESC> hw, hel;
    };
    // Captures nothing, so it can be passed as a plain callback; the Seen to fill arrives through
    // ctx. It copies the descriptions themselves and not the pointers, and returns D3DENUMRET_OK
    // to be called for the next device.
    auto cb = [](GUID* g, LPSTR, LPSTR, LPD3DDEVICEDESC hw, LPD3DDEVICEDESC hel, LPVOID ctx) -> HRESULT {
        Seen* s = static_cast<Seen*>(ctx);
        s->guids.push_back(*g);
        s->hw.push_back(*hw);
        s->hel.push_back(*hel);
        return D3DENUMRET_OK;
    };
    Seen seen;
    ASSERT_EQ(m_d3d3->EnumDevices(cb, &seen), D3D_OK);
    ASSERT_EQ(seen.guids.size(), 1u);
    EXPECT_TRUE(seen.guids[0] == IID_IDirect3DHALDevice);
    EXPECT_EQ(seen.hw[0].dcmColorModel, DWORD(D3DCOLOR_RGB));
    EXPECT_TRUE(seen.hw[0].dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_FOGVERTEX);
    EXPECT_TRUE(seen.hw[0].dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_TRANSPARENCY);
    EXPECT_TRUE(seen.hw[0].dpcTriCaps.dwDestBlendCaps & D3DPBLENDCAPS_ONE);
    // A hardware device fills in the first description and leaves the emulation one without a
    // colour model. The ramp device below is the reverse.
    EXPECT_EQ(seen.hel[0].dcmColorModel, 0u);

    // A replaced description: a ramp emulation device without alpha textures.
    KvDeviceDescription desc = KvDefaultDeviceDescription();
    KvD3DDevice& dev = desc.cards[0].d3dDevices[0];
    dev.kind = KvD3DDeviceKind::Ramp;
    dev.hardware = false;
    dev.dwTextureCaps &= ~DWORD(D3DPTEXTURECAPS_ALPHA);
    dev.textureFormats = {KvPixelFormat555(), KvPixelFormat4444()};
    KvSetDeviceDescription(desc);
    // A second collector, so that the count of one device is not mixed with the first run.
    Seen ramp;
    ASSERT_EQ(m_d3d2->EnumDevices(cb, &ramp), D3D_OK);
    ASSERT_EQ(ramp.guids.size(), 1u);
    EXPECT_TRUE(ramp.guids[0] == IID_IDirect3DRampDevice);
    EXPECT_EQ(ramp.hw[0].dcmColorModel, 0u);
    EXPECT_FALSE(ramp.hel[0].dpcTriCaps.dwTextureCaps & D3DPTEXTURECAPS_ALPHA);
    std::vector<DWORD> masks;
    m_dev1->EnumTextureFormats(
        [](LPDDSURFACEDESC d, LPVOID ctx) -> HRESULT {
            static_cast<std::vector<DWORD>*>(ctx)->push_back(d->ddpfPixelFormat.dwRBitMask);
            return D3DENUMRET_OK;
        },
        &masks);
    m_dev3->EnumTextureFormats(
        [](LPDDPIXELFORMAT f, LPVOID ctx) -> HRESULT {
            static_cast<std::vector<DWORD>*>(ctx)->push_back(f->dwRBitMask);
            return D3DENUMRET_OK;
        },
        &masks);
    // Both calls append to the same list: two formats from the version-1 interface, then the same
    // two from version 3. 0x7C00 is the red mask of 555 and 0x0F00 that of 4444.
    EXPECT_EQ(masks, (std::vector<DWORD>{0x7C00u, 0x0F00u, 0x7C00u, 0x0F00u}));
    IDirect3DDevice3* other = nullptr;
    // The description now lists just the ramp device, so a hardware device can no longer be
    // created.
    EXPECT_EQ(m_d3d3->CreateDevice(IID_IDirect3DHALDevice, m_target, &other, nullptr), D3DERR_INVALID_DEVICE);
}

// Checks the order and the reference counting of a viewport's light list, the background material,
// and that the scene state is one for all versions of the device.
TEST_F(D3DTest, ViewportsLightsAndScenes)
{
    IDirect3DLight* a = AddLight(m_viewport, D3DLIGHT_POINT, Colour(1, 1, 1), {0, 0, 0}, {0, 0, 1});
    IDirect3DLight* b = AddLight(m_viewport, D3DLIGHT_SPOT, Colour(1, 1, 1), {0, 0, 0}, {0, 0, 1});
    // The helper has already added this light to the viewport, and it may not be in the list
    // twice.
    EXPECT_EQ(m_viewport->AddLight(a), DDERR_INVALIDPARAMS);
    IDirect3DLight* next = nullptr;
    ASSERT_EQ(m_viewport->NextLight(nullptr, &next, D3DNEXT_HEAD), D3D_OK);
    EXPECT_EQ(next, a);
    // NextLight hands out a reference of its own, which the caller has to release, as is done
    // after each successful call here.
    next->Release();
    ASSERT_EQ(m_viewport->NextLight(a, &next, D3DNEXT_NEXT), D3D_OK);
    EXPECT_EQ(next, b);
    next->Release();
    // Take the head until none is left, as the engine's release does.
    int removed = 0;
    // Each DeleteLight shortens the list, so asking for the head again moves on by itself; without
    // it the loop would not end. The light is released after being deleted, so it stays valid
    // during the call. The end must also leave next null, which is checked below.
    while (SUCCEEDED(m_viewport->NextLight(nullptr, &next, D3DNEXT_HEAD)) && next) {
        EXPECT_EQ(m_viewport->DeleteLight(next), D3D_OK);
        next->Release();
        ++removed;
    }
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(next, nullptr);

    // The background material's diffuse colour clears the viewport.
    D3DMATERIALHANDLE h = 0;
    IDirect3DMaterial3* m = MakeMaterial(Colour(1, 0, 0), Colour(0, 0, 0), &h);
    ASSERT_EQ(m_viewport->SetBackground(h), D3D_OK);
    D3DRECT r = {0, 0, 8, 8};
    ASSERT_EQ(m_viewport->Clear(1, &r, D3DCLEAR_TARGET), D3D_OK);
    EXPECT_EQ(Pixel(3, 3), 0xF800u);
    D3DMATERIALHANDLE got = 0;
    BOOL valid = FALSE;
    ASSERT_EQ(m_viewport->GetBackground(&got, &valid), D3D_OK);
    EXPECT_EQ(got, h);
    (void)m;

    IDirect3DViewport2* head = nullptr;
    ASSERT_EQ(m_dev2->NextViewport(nullptr, &head, D3DNEXT_HEAD), D3D_OK);
    // Cast to the version-2 interface first, so that two pointers of the same interface type are
    // compared.
    EXPECT_EQ(static_cast<IDirect3DViewport2*>(m_viewport), head);
    head->Release();
    // Begun through version 1, refused a second time through version 3, ended through version 2.
    // After that version 1 must find no scene open, which holds only if all three share one flag.
    EXPECT_EQ(m_dev1->BeginScene(), D3D_OK);
    EXPECT_EQ(m_dev3->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(m_dev2->EndScene(), D3D_OK);
    EXPECT_EQ(m_dev1->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

// The pictures do not depend on the rounding mode the caller runs in (the
// simulation runs toward zero).
TEST_F(D3DSceneFixture, PicturesIgnoreTheCallersRoundingMode)
{
    LightTheViewport();
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, m_hMaterial);
    // 0x0841 is one step of red, two of green and one of blue in 565, an even grey, and x ^ y runs
    // from 0 to 7. Magnified with linear filtering, it makes the draw compute many blended values
    // that a rounding mode could alter.
    IDirect3DTexture2* tex = MakeTexture(8, 8, [](DWORD x, DWORD y) { return (x ^ y) * 0x0841u; }, KvPixelFormat565());
    m_dev3->SetTexture(0, tex);
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    Mesh mesh = Wall(5);
    std::vector<BYTE> pictures[2];
    const int modes[2] = {FE_TONEAREST, FE_TOWARDZERO};
    for (int i = 0; i < 2; ++i) {
        ClearAll(0xFF000000u);
        // The mode belongs to the calling thread, so it is put back right after the draw, before
        // the picture is read and before other tests run. Only the draw itself is made under the
        // mode being tried.
        int saved = fegetround();
        fesetround(modes[i]);
        m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, mesh.v.data(), DWORD(mesh.v.size()),
                                     mesh.idx.data(), DWORD(mesh.idx.size()), 0);
        fesetround(saved);
        pictures[i] = TargetBytes();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}
