// Writes a model as an A3D file of version 11: the header "A3D" and the version
// byte, then the root node record, which nests its children's records.
#include "ModelDescription.h"
#include "ToolFiles.h"

#include <cstring>

namespace a3d {

namespace {

constexpr uint8_t FILE_VERSION = 11;

void WriteMaterial(kvtool::ByteWriter& out, const Material& m)
{
    out.U32(m.colour);
    out.U32(m.specular);
    out.U32(m.emissive);
    out.U32(m.power);
    out.U32(m.rampSize);
    out.U32(m.flags);
    out.U32(m.texture.empty() ? 0 : 1);
    out.FixedText(m.texture, 14);
}

void WriteLight(kvtool::ByteWriter& out, const Light& l)
{
    out.I32(l.type);
    out.U32(l.colour);
    for (float v : l.position)
        out.F32(v);
    for (float v : l.direction)
        out.F32(v);
    out.F32(l.range);
    for (float v : l.attenuation)
        out.F32(v);
    out.F32(l.theta);
    out.F32(l.phi);
}

void WriteNode(kvtool::ByteWriter& out, const Node& node, const std::vector<Material>* materials)
{
    out.I32(int32_t(node.name.size()));
    out.Bytes(node.name.data(), node.name.size());

    out.I32(int32_t(node.vertices.size()));
    for (const Vertex& v : node.vertices) {
        out.F32(v.x); out.F32(v.y); out.F32(v.z);
        out.F32(v.nx); out.F32(v.ny); out.F32(v.nz);
        out.F32(v.tu); out.F32(v.tv);
    }

    out.I32(int32_t(node.faces.size()));
    for (const Face& f : node.faces) {
        for (int32_t c : f.corner)
            out.I32(c);
        out.F32(f.nx); out.F32(f.ny); out.F32(f.nz);
        out.I32(f.material);
    }

    out.I32(int32_t(node.children.size()));
    for (const auto& child : node.children)
        WriteNode(out, *child, nullptr);

    // Only the root carries materials: every face of every node indexes its list.
    if (materials) {
        out.I32(int32_t(materials->size()));
        for (const Material& m : *materials)
            WriteMaterial(out, m);
    } else {
        out.I32(0);
    }

    const uint32_t flags = node.FileFlags();
    out.U32(flags);
    if (flags & (NODE_LOD | NODE_FRAME)) {
        out.I32(node.frame ? node.framePeriod : 0);
        if (node.lod)
            out.F32(node.lodThreshold);
        else
            out.I32(node.frameNumber);
    }
    if (flags & NODE_POINTS) {
        out.I32(int32_t(node.points.size()));
        for (const NamedPoint& p : node.points) {
            out.FixedText(p.name, 16);
            out.F32(p.x); out.F32(p.y); out.F32(p.z);
            out.FixedText("", 12);
        }
    }
    if (flags & NODE_LIGHTS) {
        out.I32(int32_t(node.lights.size()));
        for (const Light& l : node.lights)
            WriteLight(out, l);
    }
    if (flags & NODE_MATRIX) {
        for (float v : node.matrix)
            out.F32(v);
    }
    if (flags & NODE_KEYS) {
        out.I32(int32_t(node.keys.size()));
        for (const Key& k : node.keys) {
            out.U32(k.time);
            for (float v : k.position)
                out.F32(v);
            for (float v : k.scale)
                out.F32(v);
            for (float v : k.rotation)
                out.F32(v);
        }
    }
}

} // namespace

std::vector<uint8_t> WriteA3d(const Model& model)
{
    kvtool::ByteWriter out;
    out.Bytes("A3D", 3);
    out.U8(FILE_VERSION);
    if (model.root)
        WriteNode(out, *model.root, &model.materials);
    return out.Data();
}

} // namespace a3d
