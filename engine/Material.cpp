// Materials and the shared material table.
#include "Material.h"

#include "3derr.h"

std::vector<std::unique_ptr<CMaterialEntry>> g_Materials;
CTexture* g_pLoadingTexture = nullptr;

CMaterial::CMaterial() = default;

CMaterial::~CMaterial()
{
    m_pMaterial = nullptr;
    m_pCurrentTexture = nullptr;
    m_pAnimation = nullptr;
}
