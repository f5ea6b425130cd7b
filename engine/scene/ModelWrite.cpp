// Writing a model as an "A3D" file of version 11, field by field, little-endian.
#include "ModelData.h"

#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Turns a model tree into the bytes of a model file and puts them on disk. C3DModelData::Write
// emits the signature and version, then WriteNode appends the root and calls itself for each
// child, everything going through CByteOut to the end of one growing vector. No field carries a
// tag, so the order of the calls is the format itself and can't be changed without changing what a
// reader expects. WriteFile saves the finished bytes.
class CByteOut {
public:
    explicit CByteOut(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    void Bytes(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_Bytes.insert(m_Bytes.end(), b, b + n);
    }
    void U32(uint32_t v)
    {
        // Shifting, not copying memory, puts the low byte first on any host: 0x11223344 goes out
        // as 44 33 22 11.
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f)
    {
        uint32_t v;
        // Takes the bit pattern, not the value: 1.0f becomes 0x3F800000.
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Vec(const Vec3& v) { F32(v.x); F32(v.y); F32(v.z); }

private:
    std::vector<uint8_t>& m_Bytes;
};

void WriteNode(CByteOut& out, const C3DModelData& node)
{
    // The name has a length and no terminator; an empty name is just a zero count.
    out.I32(int32_t(node.m_strName.size()));
    out.Bytes(node.m_strName.data(), node.m_strName.size());

    out.I32(node.GetVertexCount());
    for (const CModelVertex& v : node.m_Vertices) {
        // Walks eight floats in memory starting at x, so CModelVertex must keep them adjacent and
        // in file order.
        const float* f = &v.x;
        for (int k = 0; k < 8; ++k)
            out.F32(f[k]);
    }
    out.I32(node.GetFaceCount());
    for (const CModelFace& f : node.m_Faces) {
        for (int32_t c : f.m_nCorner)
            out.I32(c);
        out.Vec(f.m_vNormal);
        out.I32(f.m_nMaterial);
    }
    // A node's whole subtree lies between its faces and its own materials.
    out.I32(node.GetChildCount());
    for (const auto& child : node.m_Children)
        WriteNode(out, *child);

    out.I32(node.GetMaterialCount());
    for (const CMaterialDesc& d : node.m_MaterialDescs) {
        out.U32(d.m_dwColour);
        out.U32(d.m_dwSpecular);
        out.U32(d.m_dwEmissive);
        out.U32(d.m_dwPower);
        out.U32(d.m_dwRampSize);
        out.U32(d.m_dwMaterialFlags);
        out.U32(d.m_bTextured);
        char szTexture[14];
        // The copy is cut at 13 characters plus a zero, leaving the const node untouched.
        std::memcpy(szTexture, d.m_szTexture, 14);
        szTexture[13] = 0;
        out.Bytes(szTexture, 14);
    }

    // These bits are the only sign of which optional blocks follow, so each set bit must produce
    // its block, even with nothing to store.
    const uint32_t dwFlags = node.m_dwFlags;
    out.U32(dwFlags);
    if (dwFlags & (MODELF_LOD | MODELF_FRAME)) {
        // Either flag alone asks for this block; a missing switch is written as a default one to
        // keep later fields in place.
        const CNodeSwitch sw = node.m_pSwitch ? *node.m_pSwitch : CNodeSwitch();
        out.I32(sw.m_nFramePeriod);
        out.U32(sw.m_dwValue);
    }
    if (dwFlags & MODELF_POINTS) {
        // A set flag with an empty list still writes the count 0.
        out.I32(int32_t(node.m_Points.size()));
        for (const CNamedPoint& p : node.m_Points) {
            char szName[16];
            std::memcpy(szName, p.m_szName, 16);
            szName[15] = 0;
            out.Bytes(szName, 16);
            out.Vec(p.m_vPosition);
            out.Bytes(p.m_Reserved, 12);
        }
    }
    if (dwFlags & MODELF_LIGHTS) {
        out.I32(int32_t(node.m_Lights.size()));
        for (const CLightDesc& l : node.m_Lights) {
            out.I32(l.m_nType);
            out.U32(l.m_dwColour);
            out.Vec(l.m_vPosition);
            out.Vec(l.m_vDirection);
            out.F32(l.m_fRange);
            out.F32(l.m_fAttenuation0);
            out.F32(l.m_fAttenuation1);
            out.F32(l.m_fAttenuation2);
            out.F32(l.m_fTheta);
            out.F32(l.m_fPhi);
        }
    }
    if (dwFlags & MODELF_MATRIX) {
        const C3DMatrix m = node.m_pMatrix ? *node.m_pMatrix : C3DMatrix(1);
        for (int k = 0; k < 16; ++k)
            out.F32((&m._11)[k]);
    }
    if (dwFlags & MODELF_KEYS) {
        out.I32(int32_t(node.m_Keys.size()));
        for (const CModelKey& k : node.m_Keys) {
            out.U32(k.m_dwTime);
            out.Vec(k.m_vPosition);
            out.Vec(k.m_vScale);
            // The rotation goes out w first, whatever the member order in memory.
            out.F32(k.m_qRotation.w);
            out.F32(k.m_qRotation.x);
            out.F32(k.m_qRotation.y);
            out.F32(k.m_qRotation.z);
        }
    }
}

} // namespace

std::vector<uint8_t> C3DModelData::Write() const
{
    std::vector<uint8_t> bytes;
    CByteOut out(bytes);
    out.Bytes("A3D", 3);
    // Narrowed to one byte, which makes the header four bytes long.
    const uint8_t version = A3D_VERSION;
    out.Bytes(&version, 1);
    WriteNode(out, *this);
    return bytes;
}

// Written to a temporary file first, so a failed write never leaves half a model.
bool C3DModelData::WriteFile(const char* pszPath) const
{
    if (!pszPath)
        return false;
    const std::vector<uint8_t> bytes = Write();
    const std::string strTemp = std::string(pszPath) + ".tmp";
    std::FILE* pFile = std::fopen(strTemp.c_str(), "wb");
    if (!pFile)
        return false;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // Buffered data may fail only on closing, so this result counts too; closing also comes before
    // the removal below.
    const bool bClosed = std::fclose(pFile) == 0;
    std::error_code ec;
    if (!bWritten || !bClosed) {
        std::filesystem::remove(strTemp, ec);
        return false;
    }
    // Replaces an existing file at the path; with ec passed, failure is reported there instead of
    // thrown.
    std::filesystem::rename(strTemp, pszPath, ec);
    if (ec) {
        std::filesystem::remove(strTemp, ec);
        return false;
    }
    return true;
}
