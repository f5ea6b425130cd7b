// Terrain tiles built in memory: a 9 x 9 vertex grid (8 x 8 squares, two triangles each),
// vertex numbers growing with z row by row, heights from a function of (x, z).
#pragma once

#include "landscape/Landscape.h"
#include "Model.h"

#include <functional>

using HeightFn = std::function<float(float x, float z)>;

// A tile model of side fSize with its corner at (x0, z0): a container model whose child
// holds the mesh, prepared and with its bounds computed.
inline C3DModel* MakeTileModel(float x0, float z0, float fSize, const HeightFn& height)
{
    auto* pMesh = new C3DModel;
    const float fStep = fSize / 8.0f;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const float x = x0 + float(c) * fStep, z = z0 + float(r) * fStep;
            pMesh->m_Vertices.push_back({x, height(x, z), z, 0.0f, 1.0f, 0.0f, float(c) / 8.0f, float(r) / 8.0f});
        }
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int a = r * 9 + c, b = a + 1, d = a + 9, e = a + 10;
            pMesh->m_Faces.push_back({{a, e, b}, Vec3(0, 1, 0), 0});
            pMesh->m_Faces.push_back({{a, d, e}, Vec3(0, 1, 0), 0});
        }
    auto* pModel = new C3DModel;
    pModel->AddChild(pMesh);
    pModel->Prepare();
    return pModel;
}

// A tile with its triangle table, padded as the scene set-up pads it.
inline CLandscapeTile* MakeTile(float x0, float z0, float fSize, const HeightFn& height, int nIndex = 0)
{
    auto* pTile = new CLandscapeTile;
    pTile->m_nIndex = nIndex;
    pTile->InitTile(MakeTileModel(x0, z0, fSize, height), -20.0f, 200.0f);
    pTile->BuildTriangleTable();
    return pTile;
}
