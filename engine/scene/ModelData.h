// One node of a model as "A3D" files store it: its mesh (vertices and faces), its
// child nodes, the root's material descriptions and the optional blocks (switch,
// named points, lights, animation matrix, key frames). Reads files of versions 1 to
// 11 and writes version 11.
#pragma once

#include "3dmath.h"
#include "LightDesc.h"
#include "MaterialDesc.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

enum : uint32_t {
    MODELF_LOD = 0x01,
    MODELF_FRAME = 0x02,
    MODELF_LIGHTS = 0x04,
    MODELF_POINTS = 0x08,
    MODELF_MATRIX = 0x10,
    MODELF_KEYS = 0x20,
    MODELF_UNLIT = 0x40,
};

// The newest file version; the writer writes it.
constexpr uint8_t A3D_VERSION = 11;

// The 32-byte vertex: position, normal, texture coordinates.
struct CModelVertex {
    float x, y, z;
    float nx, ny, nz;
    float tu, tv;
};
static_assert(sizeof(CModelVertex) == 32);

struct CModelFace {
    int32_t m_nCorner[3];
    Vec3 m_vNormal;
    int32_t m_nMaterial;   // index into the root's material list
};
static_assert(sizeof(CModelFace) == 28);

struct CNamedPoint {
    char m_szName[16];
    Vec3 m_vPosition;
    uint8_t m_Reserved[12];
};
static_assert(sizeof(CNamedPoint) == 40);

struct CModelKey {
    uint32_t m_dwTime;
    Vec3 m_vPosition;
    Vec3 m_vScale;
    Quaternion m_qRotation;
};
static_assert(sizeof(CModelKey) == 44);

// Switch of a level-of-detail child (float threshold) or a frame child (frame number
// and the frame period in milliseconds). The value word is kept as stored.
struct CNodeSwitch {
    uint32_t m_dwValue = 0;
    int32_t m_nFramePeriod = 0;
    float GetThreshold() const;
    int32_t GetFrameNumber() const { return int32_t(m_dwValue); }
    void SetThreshold(float f);
};

// Where a model file's bytes come from: a file or a block of memory.
class CModelSource {
public:
    virtual ~CModelSource() = default;
    // Copies up to nSize bytes; returns how many were copied.
    virtual size_t ReadBytes(void* pDest, size_t nSize) = 0;
};

class CMemoryModelSource : public CModelSource {
public:
    CMemoryModelSource(const void* pData, size_t nSize) : m_pData(static_cast<const uint8_t*>(pData)), m_nSize(nSize) {}
    size_t ReadBytes(void* pDest, size_t nSize) override;

private:
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};

class CFileModelSource : public CModelSource {
public:
    explicit CFileModelSource(std::FILE* pFile) : m_pFile(pFile) {}
    size_t ReadBytes(void* pDest, size_t nSize) override;

private:
    std::FILE* m_pFile;
};

// Seams to the owners of materials and assertions.
// Makes the Direct3D material of a description; false when that fails. Without a
// creator installed every description counts as made.
typedef bool (*ModelMaterialCreator)(const CMaterialDesc& desc);
void SetModelMaterialCreator(ModelMaterialCreator pfn);
ModelMaterialCreator GetModelMaterialCreator();
// Reports a failed version check of the layout readers (expression, source, line);
// reading goes on afterwards.
typedef void (*ModelAssertionHook)(const char* pszExpression, const char* pszSource, int nLine);
void SetModelAssertionHook(ModelAssertionHook pfn);

// Bit 0 set: reading leaves the materials uncreated. Non-zero: loading does not prepare.
extern int g_bDeferModelPrepare;

class C3DModelData {
public:
    C3DModelData() = default;
    virtual ~C3DModelData() { Free(); }
    C3DModelData(const C3DModelData&) = delete;
    C3DModelData& operator=(const C3DModelData&) = delete;

    virtual void Free();
    virtual std::unique_ptr<C3DModelData> CreateInstance() const { return std::make_unique<C3DModelData>(); }
    virtual void CopyTo(C3DModelData& dest) const;

    // Reads a whole file (header and root). Returns 1, or 0 with the reason traced.
    int Read(CModelSource* pSource);
    int ReadFile(const char* pszPath);
    // The reason of the last failed read ("" after success).
    const std::string& GetReadError() const { return m_strReadError; }

    // The bytes of this node (as root) in a version-11 file.
    std::vector<uint8_t> Write() const;
    bool WriteFile(const char* pszPath) const;

    void Clear();
    void SetName(const char* pszName);
    C3DModelData* AddFlags(uint32_t dwFlags);
    C3DModelData* ClearFlags(uint32_t dwMask);
    int FindPoint(const char* pszName, Vec3* pOut) const;
    void AddLight(const CLightDesc* pDesc);
    void MergeChildren();
    void Weld();

    std::string m_strName;   // empty: no name
    std::vector<CModelVertex> m_Vertices;
    std::vector<CModelFace> m_Faces;
    std::vector<std::unique_ptr<C3DModelData>> m_Children;
    std::vector<CMaterialDesc> m_MaterialDescs;
    uint32_t m_dwFlags = 0;
    C3DModelData* m_pParent = nullptr;
    std::unique_ptr<CNodeSwitch> m_pSwitch;
    std::vector<CNamedPoint> m_Points;
    std::vector<CLightDesc> m_Lights;
    std::unique_ptr<C3DMatrix> m_pMatrix;
    std::vector<CModelKey> m_Keys;

    int GetVertexCount() const { return int(m_Vertices.size()); }
    int GetFaceCount() const { return int(m_Faces.size()); }
    int GetChildCount() const { return int(m_Children.size()); }
    int GetMaterialCount() const { return int(m_MaterialDescs.size()); }

private:
    friend class CModelReader;
    void AlignBlocks();
    std::string m_strReadError;
};
