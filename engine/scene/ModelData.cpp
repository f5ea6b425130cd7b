// Model nodes: their blocks, copying, merging of children and the tidying (welding)
// that every node with children gets after it has been read.
#include "ModelData.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <strings.h>

// Keeps a node's flag word and its optional blocks in step, and makes deep copies of node trees.
// AlignBlocks is the centre of this: a change of flags through AddFlags or ClearFlags ends there,
// and it creates or drops blocks to match. MergeChildren folds plain children into their parent's
// mesh. Weld rebuilds the mesh so that identical corners share a vertex, then strips, welds and
// orders the children. Corners must already be valid vertex indices when either of the two runs.
int g_bDeferModelPrepare = 0;

// The bits of the word are taken over unchanged, not converted: 0x3F800000 reads as 1.0, while the
// same word read as a frame number would be 1065353216.
float CNodeSwitch::GetThreshold() const
{
    float f;
    std::memcpy(&f, &m_dwValue, 4);
    return f;
}

void CNodeSwitch::SetThreshold(float f)
{
    std::memcpy(&m_dwValue, &f, 4);
}

// The parent pointer and the last read error survive this; Clear also drops the parent. Destroying
// the children frees the whole tree below the node.
void C3DModelData::Free()
{
    m_Vertices.clear();
    m_Faces.clear();
    m_Children.clear();
    m_MaterialDescs.clear();
    m_pSwitch.reset();
    m_Points.clear();
    m_Lights.clear();
    m_pMatrix.reset();
    m_Keys.clear();
    m_strName.clear();
    m_dwFlags = 0;
}

void C3DModelData::Clear()
{
    Free();
    m_pParent = nullptr;
}

void C3DModelData::SetName(const char* pszName)
{
    m_strName = pszName ? pszName : "";
}

// Brings the blocks into line with m_dwFlags and must follow any direct write to it. The switch
// serves two flags, so clearing one keeps it while the other is set. Blocks that exist already
// keep their contents. Data stored without its flag is lost at the next call.
void C3DModelData::AlignBlocks()
{
    if (m_dwFlags & (MODELF_LOD | MODELF_FRAME)) {
        if (!m_pSwitch)
            m_pSwitch = std::make_unique<CNodeSwitch>();
    } else {
        m_pSwitch.reset();
    }
    if (!(m_dwFlags & MODELF_POINTS))
        m_Points.clear();
    if (!(m_dwFlags & MODELF_LIGHTS))
        m_Lights.clear();
    if (m_dwFlags & MODELF_MATRIX) {
        if (!m_pMatrix)
            m_pMatrix = std::make_unique<C3DMatrix>(1);
    } else {
        m_pMatrix.reset();
    }
    if (!(m_dwFlags & MODELF_KEYS))
        m_Keys.clear();
}

C3DModelData* C3DModelData::AddFlags(uint32_t dwFlags)
{
    m_dwFlags |= dwFlags;
    AlignBlocks();
    return this;
}

C3DModelData* C3DModelData::ClearFlags(uint32_t dwMask)
{
    m_dwFlags &= ~dwMask;
    AlignBlocks();
    return this;
}

int C3DModelData::FindPoint(const char* pszName, Vec3* pOut) const
{
    if (!(m_dwFlags & MODELF_POINTS) || !pszName)
        return 0;
    for (const CNamedPoint& p : m_Points) {
        // The stored name may fill all 16 bytes with no zero at its end, so it is compared from a
        // copy with room for one. Case is ignored and the first match wins; without a match pOut
        // is left alone.
        char szName[17];
        std::memcpy(szName, p.m_szName, 16);
        szName[16] = 0;
        if (strcasecmp(szName, pszName) == 0) {
            if (pOut)
                *pOut = p.m_vPosition;
            return 1;
        }
    }
    return 0;
}

// The flag is set even when pDesc is null, which leaves an empty light list that is still marked
// as present.
void C3DModelData::AddLight(const CLightDesc* pDesc)
{
    AddFlags(MODELF_LIGHTS);
    if (pDesc)
        m_Lights.push_back(*pDesc);
}

void C3DModelData::CopyTo(C3DModelData& dest) const
{
    // Clear resets the parent, yet dest keeps its own place in its tree, so the pointer is saved
    // around the call. dest must not be this node, because Clear would empty the source before it
    // is copied.
    C3DModelData* pParent = dest.m_pParent;
    dest.Clear();
    dest.m_pParent = pParent;
    dest.m_strName = m_strName;
    dest.m_Vertices = m_Vertices;
    dest.m_Faces = m_Faces;
    dest.m_MaterialDescs = m_MaterialDescs;
    dest.m_dwFlags = m_dwFlags;
    if (m_pSwitch)
        dest.m_pSwitch = std::make_unique<CNodeSwitch>(*m_pSwitch);
    dest.m_Points = m_Points;
    dest.m_Lights = m_Lights;
    if (m_pMatrix)
        dest.m_pMatrix = std::make_unique<C3DMatrix>(*m_pMatrix);
    dest.m_Keys = m_Keys;
    for (const auto& child : m_Children) {
        // The source node makes the instance, so the copied children get the class that its
        // CreateInstance chooses, whatever dest is.
        std::unique_ptr<C3DModelData> pCopy = CreateInstance();
        pCopy->m_pParent = &dest;
        child->CopyTo(*pCopy);
        dest.m_Children.push_back(std::move(pCopy));
    }
}

// Works from the bottom up: each child takes in its own children before it is looked at itself.
void C3DModelData::MergeChildren()
{
    for (size_t i = 0; i < m_Children.size();) {
        C3DModelData& child = *m_Children[i];
        child.MergeChildren();
        // The mask 0x73 covers level of detail, frame, matrix, keys and unlit. A child with one of
        // these is drawn differently from its parent and has to remain a node.
        if (child.m_dwFlags & 0x73) {
            ++i;
            continue;
        }
        // The child's corners count from its own first vertex. If the parent already holds 8
        // vertices, corner 2 becomes 10.
        const int32_t nBase = int32_t(m_Vertices.size());
        m_Vertices.insert(m_Vertices.end(), child.m_Vertices.begin(), child.m_Vertices.end());
        for (CModelFace f : child.m_Faces) {
            for (int32_t& c : f.m_nCorner)
                c += nBase;
            m_Faces.push_back(f);
        }
        // The next child moves into position i, so i is not advanced here. The reference child is
        // dead after this line.
        m_Children.erase(m_Children.begin() + ptrdiff_t(i));
    }
}

namespace {

// One corner of one face during welding. nFace and nVertex lead back to the corner that gets the
// new index once the entries have been sorted.
struct CornerEntry {
    int32_t nMaterial;
    int32_t nVertex;
    int32_t nFace;
    CModelVertex v;
    int32_t nClass;    // smallest vertex index among identical corners of this material
};

// The comparison is exact, without a tolerance, and takes 0 and -0 as equal just as ClassKey does.
// The two must agree, or equal corners could land in different classes.
bool SameVertex(const CModelVertex& a, const CModelVertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz &&
        a.tu == b.tu && a.tv == b.tv;
}

// The eight floats as a key in which equal floats give equal keys (0 and -0 alike).
std::array<uint32_t, 9> ClassKey(int32_t nMaterial, const CModelVertex& v)
{
    std::array<uint32_t, 9> key{};
    key[0] = uint32_t(nMaterial);
    // The eight floats lie one after another in the 32-byte vertex, so they are walked from x.
    const float* f = &v.x;
    for (int i = 0; i < 8; ++i) {
        float x = f[i] == 0.0f ? 0.0f : f[i];
        std::memcpy(&key[i + 1], &x, 4);
    }
    return key;
}

int32_t SmallestCorner(const CModelFace& f)
{
    return std::min(f.m_nCorner[0], std::min(f.m_nCorner[1], f.m_nCorner[2]));
}

// Order of two children after tidying: negative when a comes first.
int CompareChildren(const C3DModelData& a, const C3DModelData& b)
{
    const uint32_t fa = a.m_dwFlags, fb = b.m_dwFlags;
    if ((fa | fb) & MODELF_LOD) {
        if (fa != fb)
            return fa > fb ? -1 : 1;
        const float d = a.m_pSwitch->GetThreshold() - b.m_pSwitch->GetThreshold();
        return FloatToInt(d);
    }
    if ((fa | fb) & MODELF_FRAME) {
        if (fa != fb)
            return fa > fb ? -1 : 1;
        const float d = float(a.m_pSwitch->m_dwValue) - float(b.m_pSwitch->m_dwValue);
        return FloatToInt(d);
    }
    return 0;
}

} // namespace

// Step 3 compares only neighbouring entries, so it depends on the sort to bring identical corners
// together. Vertices that no face uses disappear, and a vertex used under two materials is stored
// once for each, which gives every material its own unbroken run of vertices.
void C3DModelData::Weld()
{
    if (!m_Faces.empty() && !m_Vertices.empty()) {
        // 1. One entry per face corner.
        std::vector<CornerEntry> entries;
        entries.reserve(m_Faces.size() * 3);
        for (size_t f = 0; f < m_Faces.size(); ++f)
            for (int c = 0; c < 3; ++c) {
                const int32_t nVertex = m_Faces[f].m_nCorner[c];
                // The vertex is copied into the entry because m_Vertices is replaced before the
                // work is done.
                entries.push_back({m_Faces[f].m_nMaterial, nVertex, int32_t(f), m_Vertices[size_t(nVertex)], 0});
            }
        // Identical corners of one material share a class, named by their smallest
        // vertex index, so that the order below is a total one.
        std::map<std::array<uint32_t, 9>, int32_t> classes;
        for (const CornerEntry& e : entries) {
            auto [it, bNew] = classes.emplace(ClassKey(e.nMaterial, e.v), e.nVertex);
            if (!bNew && e.nVertex < it->second)
                it->second = e.nVertex;
        }
        for (CornerEntry& e : entries)
            e.nClass = classes[ClassKey(e.nMaterial, e.v)];

        // 2. Material, z, x, y, then identical corners by face, others by vertex.
        std::stable_sort(entries.begin(), entries.end(), [](const CornerEntry& a, const CornerEntry& b) {
            if (a.nMaterial != b.nMaterial)
                return a.nMaterial < b.nMaterial;
            if (a.v.z != b.v.z)
                return a.v.z < b.v.z;
            if (a.v.x != b.v.x)
                return a.v.x < b.v.x;
            if (a.v.y != b.v.y)
                return a.v.y < b.v.y;
            // Two vertices at one position may differ in normal or texture coordinates. Without
            // the class their corners could alternate, and equal ones would not be neighbours.
            if (a.nClass != b.nClass)
                return a.nClass < b.nClass;
            return a.nFace < b.nFace;
        });

        // 3.-5. Output indices, the new corners and the new vertex array.
        std::vector<CModelFace> faces = m_Faces;
        std::vector<CModelVertex> vertices;
        vertices.reserve(entries.size());
        // d counts the entries merged so far, so i - d is the next free output index. For the
        // corners A, A, B the results are 0, 1 - 1 - 0 = 0 and 2 - 1 = 1.
        int32_t d = 0;
        for (size_t i = 0; i < entries.size(); ++i) {
            const CornerEntry& e = entries[i];
            int32_t nOut;
            if (i > 0 && entries[i - 1].nMaterial == e.nMaterial && SameVertex(entries[i - 1].v, e.v)) {
                nOut = int32_t(i) - 1 - d;
                ++d;
            } else {
                nOut = int32_t(i) - d;
                vertices.push_back(e.v);
            }
            // Old indices are looked up in m_Faces while new ones go into the copy. In a single
            // array, a new index could be mistaken for an old one that is still waiting.
            const CModelFace& src = m_Faces[size_t(e.nFace)];
            for (int c = 0; c < 3; ++c)
                if (src.m_nCorner[c] == e.nVertex)
                    faces[size_t(e.nFace)].m_nCorner[c] = nOut;
        }
        m_Vertices = std::move(vertices);

        // 6. Faces by material, then by their smallest corner.
        std::stable_sort(faces.begin(), faces.end(), [](const CModelFace& a, const CModelFace& b) {
            if (a.m_nMaterial != b.m_nMaterial)
                return a.m_nMaterial < b.m_nMaterial;
            return SmallestCorner(a) < SmallestCorner(b);
        });

        // 7. Drop collapsed faces, rotate the smallest corner first, pair neighbours.
        size_t i = 0;
        while (i < faces.size()) {
            CModelFace& f = faces[i];
            int32_t* c = f.m_nCorner;
            if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) {
                faces.erase(faces.begin() + ptrdiff_t(i));
                continue;
            }
            // Turning the corners round keeps their cyclic order and with it the winding: 7, 2, 5
            // becomes 2, 5, 7.
            if (c[1] < c[0] && c[1] < c[2]) {
                const int32_t a = c[0], b = c[1], e = c[2];
                c[0] = b; c[1] = e; c[2] = a;
            } else if (c[2] < c[0] && c[2] < c[1]) {
                const int32_t a = c[0], b = c[1], e = c[2];
                c[0] = e; c[1] = a; c[2] = b;
            }
            if (i > 0) {
                CModelFace& A = faces[i - 1];
                const CModelFace& B = f;
                // For A = (0, 2, 3) and B = (0, 1, 2) the first test holds and B moves ahead, so
                // the shared edge 0-2 closes one face and opens the next.
                if ((A.m_nCorner[0] == B.m_nCorner[0] && B.m_nCorner[2] == A.m_nCorner[1]) ||
                    (A.m_nCorner[1] == B.m_nCorner[1] && B.m_nCorner[2] == A.m_nCorner[0]))
                    std::swap(A, faces[i]);
            }
            ++i;
        }
        m_Faces = std::move(faces);
    }

    // 2. Children keep no materials, lights or points, and are tidied in turn.
    for (auto& child : m_Children) {
        child->m_MaterialDescs.clear();
        // Lights and points lose their flags here, and AlignBlocks must follow to drop their
        // lists.
        child->m_dwFlags &= 0x73;
        child->AlignBlocks();
        child->Weld();
    }

    // 3. Frame and level-of-detail children in order (insertion sort: the order of
    // thresholds closer than 1 is not transitive, and this sort copes with that).
    for (size_t i = 1; i < m_Children.size(); ++i) {
        // Only a positive result swaps, so children that compare equal keep their file order.
        for (size_t j = i; j > 0 && CompareChildren(*m_Children[j - 1], *m_Children[j]) > 0; --j)
            std::swap(m_Children[j - 1], m_Children[j]);
    }
}
