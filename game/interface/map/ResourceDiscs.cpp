/*
 * Draws the deposits the local player has explored as flat textured discs on the top-down map.
 * Every disc shares one mesh, built on first use, so between two draws only the texture, the
 * texture-coordinate set and a translation matrix change. The mesh data goes to Direct3D as
 * separate strided arrays, which must therefore stay parallel: index n means the same point in
 * positions, colours and each coordinate set.
 */
#include "interface/map/ResourceDiscs.h"

#include "economy/Deposits.h"
#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"
#include "interface/map/TopdownRender.h"
#include "match/MatchGlobals.h"

namespace {

constexpr int kDiscPoints = 10;
constexpr float kDiscRadius = 50.0f;

Disc_Mesh BuildDiscMesh()
{
    Disc_Mesh m;
    const int nRim = kDiscPoints - 1;
    const float fStep = 1.0f / float(nRim);
    // The circle is centred on 0 with radius 0.25, so each shifted copy spans half the texture
    // along each axis. Its centre is appended last, matching the order of the positions below.
    std::vector<Point2> circle;
    Append_Circle_Points(&circle, 0.25f, 0.0f, 1.0f, fStep);
    circle.push_back(Point2(0.0f, 0.0f));
    const Point2_Offset offsets[4] = {{0.25f, -0.25f}, {-0.25f, 0.25f}, {-0.25f, -0.25f}, {0.25f, 0.25f}};
    for (int s = 0; s < 4; ++s)
        for (const Point2& p : circle) {
            Point2 q;
            offsets[s](&q, p);
            m.TexCoords[s].push_back(q);
        }
    std::vector<Point2> rim;
    Append_Circle_Points(&rim, kDiscRadius, 0.0f, 1.0f, fStep);
    rim.push_back(Point2(0.0f, 0.0f));
    const Point2_Lift lift{0.0f};
    for (const Point2& p : rim) {
        Vec3 v;
        lift(&v, p);
        m.Model.push_back(v);
    }
    // The centre is the last point, index 9 with nine rim points. The modulo closes the fan: for i
    // = 8 the next rim point is (8 + 1) % 9 = 0.
    const uint16_t nCentre = uint16_t(m.Model.size() - 1);
    for (uint16_t i = 0; i < nCentre; ++i) {
        m.Indices.push_back(i);
        m.Indices.push_back(uint16_t((i + 1) % nCentre));
        m.Indices.push_back(nCentre);
    }
    m.Colours.assign(m.Model.size(), 0xFF7F7F7F);
    // This relies on the centre being last; the colours blend from it out to the grey rim.
    m.Colours.back() = 0xFFFFFFFF;
    return m;
}

} // namespace

const Disc_Mesh& DiscMesh()
{
    static const Disc_Mesh s_Mesh = BuildDiscMesh();
    return s_Mesh;
}

// Unlisted kinds fall back to set 0, so the result always fits the four sets of TexCoords.
int DiscTextureSet(int nKind)
{
    switch (nKind) {
    case 4: return 2;
    case 5: return 3;
    case 9: return 1;
    default: return 0;
    }
}

void _Topdown_Map::Render_Resources()
{
    IDirect3DDevice3* D = m_pDevice;
    float x0, x1, z0, z1, fTop;
    // The box values are used only after this call succeeds; fTop later sets the height of the
    // discs.
    if (!D || !GetMapLandscapeBox(&x0, &x1, &z0, &z1, &fTop)) return;
    float R[4];
    Get_Draw_Rect(R);
    const Disc_Mesh& Pts = DiscMesh();
    C3DMatrix I(1);
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &make_identity())",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&I)));
    // Positions and colours are the same for all deposits and are bound once; the texture
    // coordinates are bound per deposit in the loop.
    D3DDRAWPRIMITIVESTRIDEDDATA Data = {};
    Data.position = {const_cast<Vec3*>(Pts.Model.data()), sizeof(Vec3)};
    Data.diffuse = {const_cast<uint32_t*>(Pts.Colours.data()), sizeof(uint32_t)};
    for (const CResourceDeposit* pDeposit : m_Deposits) {
        if (!pDeposit || !pDeposit->IsExploredBy(g_nLocalPlayer)) continue;
        const float site[2] = {pDeposit->m_vPos.x, pDeposit->m_vPos.z};
        // Only the deposit's centre is tested, not the disc's radius of 50.
        if (!IsPointInRect(R, site)) continue;
        // A kind without an entry gets a null one and is drawn in its vertex colours.
        IDirect3DTexture2* pTexture = Resource_Textures[pDeposit->m_resource];
        ReportTopdownCall(__LINE__, "D->SetTexture(0, Resource_Textures[R->m_resource])", D->SetTexture(0, pTexture));
        Data.textureCoords[0] = {const_cast<Point2*>(Pts.TexCoords[DiscTextureSet(pDeposit->m_resource)].data()),
                                 sizeof(Point2)};
        // The matrix only translates, so a disc keeps its radius of 50 in world units at any zoom.
        C3DMatrix W(1);
        W._41 = site[0];
        W._42 = fTop + 50.0f;
        W._43 = site[1];
        ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &W)",
                          D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&W)));
        ReportTopdownCall(__LINE__,
                          "D->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ|D3DFVF_DIFFUSE|D3DFVF_TEX1, "
                          "&Pts.Data, Pts.Model.size(), Pts.Indices.begin(), Pts.Indices.size(), 0)",
                          D->DrawIndexedPrimitiveStrided(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                                                         &Data, DWORD(Pts.Model.size()),
                                                         const_cast<uint16_t*>(Pts.Indices.data()),
                                                         DWORD(Pts.Indices.size()), 0));
    }
}
