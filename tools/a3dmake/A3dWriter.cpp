// Writes a model as an A3D file of version 11 through the engine's own writer: the
// description's tree becomes the engine's model nodes, which write themselves.
#include "ModelData.h"
#include "ModelDescription.h"

#include <cstring>

namespace a3d {

namespace {

CMaterialDesc ToDesc(const Material& m)
{
    CMaterialDesc d;
    d.m_dwColour = m.colour;
    d.m_dwSpecular = m.specular;
    d.m_dwEmissive = m.emissive;
    d.m_dwPower = m.power;
    d.m_dwRampSize = m.rampSize;
    d.m_dwMaterialFlags = m.flags;
    d.m_bTextured = m.texture.empty() ? 0 : 1;
    std::strncpy(d.m_szTexture, m.texture.c_str(), sizeof(d.m_szTexture) - 1);
    return d;
}

CLightDesc ToDesc(const Light& l)
{
    CLightDesc d;
    d.m_nType = l.type;
    d.m_dwColour = l.colour;
    d.m_vPosition = ::Vec3(l.position[0], l.position[1], l.position[2]);
    d.m_vDirection = ::Vec3(l.direction[0], l.direction[1], l.direction[2]);
    d.m_fRange = l.range;
    d.m_fAttenuation0 = l.attenuation[0];
    d.m_fAttenuation1 = l.attenuation[1];
    d.m_fAttenuation2 = l.attenuation[2];
    d.m_fTheta = l.theta;
    d.m_fPhi = l.phi;
    return d;
}

void ToNode(const Node& src, C3DModelData& dest)
{
    dest.SetName(src.name.c_str());
    // Descriptions measure v from the picture's top. A texture holds the rows of a bottom-up
    // picture file in file order, its bottom row first, so the model stores 1 - v.
    for (const Vertex& v : src.vertices)
        dest.m_Vertices.push_back(CModelVertex{v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, 1.0f - v.tv});
    for (const Face& f : src.faces) {
        CModelFace face;
        for (int c = 0; c < 3; ++c)
            face.m_nCorner[c] = f.corner[c];
        face.m_vNormal = ::Vec3(f.nx, f.ny, f.nz);
        face.m_nMaterial = f.material;
        dest.m_Faces.push_back(face);
    }
    for (const auto& child : src.children) {
        auto node = std::make_unique<C3DModelData>();
        node->m_pParent = &dest;
        ToNode(*child, *node);
        dest.m_Children.push_back(std::move(node));
    }
    dest.AddFlags(src.FileFlags());
    if (dest.m_pSwitch) {
        dest.m_pSwitch->m_nFramePeriod = src.frame ? src.framePeriod : 0;
        if (src.lod)
            dest.m_pSwitch->SetThreshold(src.lodThreshold);
        else
            dest.m_pSwitch->m_dwValue = uint32_t(src.frameNumber);
    }
    for (const NamedPoint& p : src.points) {
        CNamedPoint point{};
        std::strncpy(point.m_szName, p.name.c_str(), sizeof(point.m_szName) - 1);
        point.m_vPosition = ::Vec3(p.x, p.y, p.z);
        dest.m_Points.push_back(point);
    }
    for (const Light& l : src.lights)
        dest.m_Lights.push_back(ToDesc(l));
    if (dest.m_pMatrix)
        std::memcpy(&dest.m_pMatrix->_11, src.matrix.data(), 64);
    for (const Key& k : src.keys) {
        CModelKey key;
        key.m_dwTime = k.time;
        key.m_vPosition = ::Vec3(k.position[0], k.position[1], k.position[2]);
        key.m_vScale = ::Vec3(k.scale[0], k.scale[1], k.scale[2]);
        key.m_qRotation = Quaternion(k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]);
        dest.m_Keys.push_back(key);
    }
}

} // namespace

std::vector<uint8_t> WriteA3d(const Model& model)
{
    C3DModelData root;
    if (model.root)
        ToNode(*model.root, root);
    // Only the root carries materials: every face of every node indexes its list.
    for (const Material& m : model.materials)
        root.m_MaterialDescs.push_back(ToDesc(m));
    return root.Write();
}

} // namespace a3d
