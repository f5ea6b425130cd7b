// What the scene asks of materials: the frame controller of an animated material and the
// green box the initial render callback draws.
#include "3DObject.h"
#include "ExecuteBuffer.h"
#include "Material.h"
#include "Model.h"
#include "ModelAnim.h"

void CFrameAnimController::Bind(C3DObject* pNode, CMaterial* pMaterial, uint32_t dwMode)
{
    m_pNode = pNode;
    m_pMaterial = pMaterial;
    m_bKill = 0;
    if (pMaterial && pMaterial->m_pAnimation && pMaterial->m_pAnimation->m_nFrames > 0) {
        Init(0, pMaterial->m_pAnimation->m_nFrames - 1, dwMode);
    } else {
        m_pMaterial = nullptr;
        m_pNode = nullptr;
    }
}

void CFrameAnimController::ApplyFrame()
{
    if (m_pMaterial)
        m_pMaterial->SetFrame(short(m_nCurrent));
}

void CreateFrameController(C3DObject* pNode)
{
    C3DModel* model = pNode->pModel;
    if (!model)
        return;
    C3DModel* root = model->m_pRoot ? model->m_pRoot : model;
    for (size_t i = 0; i < root->m_MaterialDescs.size() && i < root->m_Materials.size(); ++i) {
        if (!(root->m_MaterialDescs[i].m_dwMaterialFlags & MATF_ANIMATED))
            continue;
        pNode->pFrameAnim = new CFrameAnimController();
        pNode->pFrameAnim->Bind(pNode, &root->m_Materials[i], 2);
        pNode->pFrameAnim->Start(g_dwFrameTime);
        return;
    }
}

void DrawObjectBox(C3DObject* pNode)
{
    // The green material is looked up in the material table on every call: the table may
    // have been freed (and the device changed) since the last box.
    static CMaterial* s_pMaterial = new CMaterial();
    CMaterialDesc desc;
    desc.m_dwColour = 0x00FF00;
    s_pMaterial->Create(desc);
    const Vec3& lo = pNode->aBox[0];
    const Vec3& hi = pNode->aBox[7];
    const D3DVERTEX v[4] = {
        {lo.x, lo.y, lo.z, 0, 0, 0, 1.0f, 0},
        {hi.x, lo.y, lo.z, 0, 0, 0, 1.0f, 0},
        {hi.x, lo.y, hi.z, 0, 0, 0, 1.0f, 0},
        {lo.x, lo.y, hi.z, 0, 0, 0, 1.0f, 0},
    };
    CExecuteBuffer eb(252);
    eb.AddVertices(v, 4);
    eb.AddMaterialState(s_pMaterial->m_hMaterial);
    eb.AddRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
    eb.AddProcess(4, 0, 0);
    eb.AddLine(0, 1);
    eb.AddLine(1, 2);
    eb.AddLine(2, 3);
    eb.AddLine(3, 0);
    eb.D3DExecute(D3DEXECUTE_CLIPPED);
}
