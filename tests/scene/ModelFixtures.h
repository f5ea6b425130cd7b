// Builds model files of every layout version for the tests: a node tree held as
// C3DModelData written in the byte layout of a chosen version.
#pragma once

#include "ModelData.h"

#include <cstring>
#include <vector>

namespace scenetest {

// Output buffer for the writers below. Numbers go out lowest byte first on any host, while Raw
// copies memory as it lies, so structures passed to Raw must match the file layout themselves.
class Bytes {
public:
    std::vector<uint8_t> data;
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        data.insert(data.end(), b, b + n);
    }
    void U8(uint8_t v) { data.push_back(v); }
    // For example 0x00336699 becomes 99, 66, 33, 00.
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i))); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    // Copies the bit pattern instead of converting the value, so a float comes back exactly.
    void F32(float f) { uint32_t v; std::memcpy(&v, &f, 4); U32(v); }
    void Vec(const Vec3& v) { F32(v.x); F32(v.y); F32(v.z); }
};

// Writes 56 bytes field by field, so the record does not depend on how CLightDesc is laid out in
// memory.
inline void WriteLightRecord(Bytes& b, const CLightDesc& l)
{
    b.I32(l.m_nType); b.U32(l.m_dwColour); b.Vec(l.m_vPosition); b.Vec(l.m_vDirection);
    b.F32(l.m_fRange); b.F32(l.m_fAttenuation0); b.F32(l.m_fAttenuation1); b.F32(l.m_fAttenuation2);
    b.F32(l.m_fTheta); b.F32(l.m_fPhi);
}

// The record takes 42 bytes from version 9 on, 38 in versions 7 and 8, 34 in 5 and 6, and 15
// before that.
inline void WriteMaterialRecord(Bytes& b, const CMaterialDesc& d, int v)
{
    if (v >= 9) {
        b.Raw(&d, 42);
    } else if (v >= 7) {
        b.U32(d.m_dwColour); b.U32(d.m_dwSpecular); b.U32(d.m_dwEmissive); b.U32(d.m_dwPower);
        b.U32(d.m_bTextured); b.Raw(d.m_szTexture, 13); b.U8(uint8_t(d.m_dwMaterialFlags)); b.U32(d.m_dwRampSize);
    } else if (v >= 5) {
        // The texture name starts at byte 28 of the descriptor, so 34 bytes keep six characters of
        // it and no terminator for longer names.
        b.Raw(&d, 34);
    } else {
        // The kind byte is inverted: 0 marks a texture, 1 a colour.
        b.U8(d.m_bTextured ? 0 : 1);
        if (d.m_bTextured) {
            b.Raw(d.m_szTexture, 13);
            b.U8(uint8_t(d.m_dwMaterialFlags));
        } else {
            b.U8(uint8_t(d.m_dwColour)); b.U8(uint8_t(d.m_dwColour >> 8)); b.U8(uint8_t(d.m_dwColour >> 16));
            // Pads the colour form to the 15 bytes of the textured form: 1 + 3 + 11 against 1 + 13
            // + 1.
            for (int i = 0; i < 11; ++i) b.U8(0);
        }
    }
}

// One node record in the layout of version v (1 to 11; 0 as 11 with 15-byte materials).
inline void WriteNodeRecord(Bytes& b, const C3DModelData& n, int v)
{
    if (v != 1) {
        b.I32(int32_t(n.m_strName.size()));
        b.Raw(n.m_strName.data(), n.m_strName.size());
    }
    b.I32(n.GetVertexCount());
    for (const CModelVertex& x : n.m_Vertices) {
        b.Raw(&x, 32);
        // Filler after each vertex; it is not zero, so a reader that fails to skip it gets visibly
        // wrong values.
        if (v == 3) { b.U8(0xEE); b.U8(0xEE); }
    }
    b.I32(n.GetFaceCount());
    for (const CModelFace& f : n.m_Faces) {
        for (int32_t c : f.m_nCorner) b.I32(c);
        b.Vec(f.m_vNormal);
        if (v != 3) b.I32(f.m_nMaterial);
    }
    if (v == 1)
        return;
    // Whole child records sit between this count and the node's own materials, so the order of
    // these blocks must not change.
    b.I32(n.GetChildCount());
    for (const auto& c : n.m_Children)
        WriteNodeRecord(b, *c, v);
    if (v == 2)
        return;
    b.I32(n.GetMaterialCount());
    for (const CMaterialDesc& d : n.m_MaterialDescs)
        WriteMaterialRecord(b, d, v);
    if (v == 3 || v == 4)
        return;
    if (v >= 5 && v <= 8) {
        b.I32(int32_t(n.m_Points.size()));
        for (const CNamedPoint& p : n.m_Points) b.Raw(&p, 40);
        if (v >= 6) {
            b.I32(int32_t(n.m_Lights.size()));
            for (const CLightDesc& l : n.m_Lights) WriteLightRecord(b, l);
        }
        if (v == 8) {
            // Points and lights were already written with their counts above, so their bits are
            // left out of the flags word.
            b.U32(n.m_dwFlags & ~uint32_t(MODELF_POINTS | MODELF_LIGHTS));
            b.U32(n.m_pSwitch ? n.m_pSwitch->m_dwValue : 0);
            b.I32(n.m_pSwitch ? n.m_pSwitch->m_nFramePeriod : 0);
        }
        return;
    }
    b.U32(n.m_dwFlags);
    if (v == 9) {
        // A node without flags ends right after the zero flags word. With any flag set, both
        // counts follow, even when they are zero.
        if (n.m_dwFlags) {
            b.I32(0x5A5A5A5A);
            b.U32(n.m_pSwitch ? n.m_pSwitch->m_dwValue : 0);
            b.I32(int32_t(n.m_Points.size()));
            for (const CNamedPoint& p : n.m_Points) b.Raw(&p, 40);
            b.I32(int32_t(n.m_Lights.size()));
            for (const CLightDesc& l : n.m_Lights) WriteLightRecord(b, l);
        }
        return;
    }
    if (n.m_dwFlags & (MODELF_LOD | MODELF_FRAME)) {
        // The period comes before the value here, the reverse of version 8. A node with one of
        // these flags must have its switch block.
        b.I32(n.m_pSwitch->m_nFramePeriod);
        b.U32(n.m_pSwitch->m_dwValue);
    }
    if (n.m_dwFlags & MODELF_POINTS) {
        b.I32(int32_t(n.m_Points.size()));
        for (const CNamedPoint& p : n.m_Points) b.Raw(&p, 40);
    }
    if (n.m_dwFlags & MODELF_LIGHTS) {
        b.I32(int32_t(n.m_Lights.size()));
        for (const CLightDesc& l : n.m_Lights) WriteLightRecord(b, l);
    }
    if (n.m_dwFlags & MODELF_MATRIX)
        b.Raw(n.m_pMatrix.get(), 64);
    // Version 10 stores no keys, although the flags word above still carries the bit. Version 0
    // gets here too and writes them like 11.
    if (v != 10 && (n.m_dwFlags & MODELF_KEYS)) {
        b.I32(int32_t(n.m_Keys.size()));
        for (const CModelKey& k : n.m_Keys) b.Raw(&k, 44);
    }
}

inline std::vector<uint8_t> WriteModelFile(const C3DModelData& root, int v)
{
    Bytes b;
    b.Raw("A3D", 3);
    b.U8(uint8_t(v));
    WriteNodeRecord(b, root, v);
    return b.data;
}

inline CModelVertex MakeVertex(float x, float y, float z, float tu = 0, float tv = 0)
{
    return CModelVertex{x, y, z, 0, 0, 1, tu, tv};
}

inline CModelFace MakeFace(int32_t a, int32_t b, int32_t c, int32_t nMaterial = 0)
{
    CModelFace f;
    f.m_nCorner[0] = a; f.m_nCorner[1] = b; f.m_nCorner[2] = c;
    f.m_vNormal = Vec3(0, 0, 1);
    f.m_nMaterial = nMaterial;
    return f;
}

inline CNamedPoint MakePoint(const char* pszName, Vec3 v)
{
    // Zeroed first, because strncpy adds no terminator when the name has 15 or more characters.
    CNamedPoint p{};
    std::strncpy(p.m_szName, pszName, 15);
    p.m_vPosition = v;
    return p;
}

} // namespace scenetest
