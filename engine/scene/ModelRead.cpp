// Reading of "A3D" model files, versions 1 to 11. Every count, length, index and
// texture name is checked; a damaged file fails with a reason in the engine trace.
#include "3derr.h"
#include "ModelData.h"
#include "GameHooks.h"

#include <cmath>
#include <cstring>

namespace {

// Turns the bytes of a model source into a tree of nodes. Read checks the signature and version,
// then CModelReader::ReadNode picks the layout for that version and calls one small reader per
// block, in file order. Children come back through ReadNode, and a node with children is welded
// once they are complete. The first failure passes up as false with its reason kept. Material
// indices are checked last, since the root's list follows its children in the file.
ModelMaterialCreator g_pfnMaterialCreator = nullptr;
ModelAssertionHook g_pfnAssertionHook = nullptr;

const char REASON_NO_FILE[] = "File does not exist";
const char REASON_NOT_MODEL[] = "Not a model file";
const char REASON_TOO_NEW[] = "File version is more recent than this program.";
const char REASON_MATERIAL[] = "Failed to create material";
const char REASON_READ[] = "Error reading from file";

// Nodes nest no deeper than this; a file that does is refused, not followed down.
constexpr int MAX_NODE_DEPTH = 64;
// Faces index vertices through 16-bit indices when drawn.
constexpr int32_t MAX_NODE_VERTICES = 65535;
// Records are read in steps of this many, so an absurd count never allocates ahead.
constexpr int32_t READ_STEP = 1024;

// Without a hook the failed check passes silently. Nothing is returned, so the callers read on
// either way.
void Assertion(const char* pszExpression, const char* pszSource, int nLine)
{
    if (g_pfnAssertionHook)
        g_pfnAssertionHook(pszExpression, pszSource, nLine);
}

// The condition is also passed on as text. The loop that runs once makes the macro a single
// statement, so that it can stand under an if without braces.
#define CHECK_VERSION(cond, source) \
    do { if (!(cond)) Assertion(#cond, source, __LINE__); } while (0)

} // namespace

void SetModelMaterialCreator(ModelMaterialCreator pfn) { g_pfnMaterialCreator = pfn; }
ModelMaterialCreator GetModelMaterialCreator() { return g_pfnMaterialCreator; }
void SetModelAssertionHook(ModelAssertionHook pfn) { g_pfnAssertionHook = pfn; }
ModelAssertionHook GetModelAssertionHook() { return g_pfnAssertionHook; }

// m_nPos never passes m_nSize, so the subtraction cannot wrap. At the end of the block the result
// is 0, which CModelReader::Bytes takes as a failed read.
size_t CMemoryModelSource::ReadBytes(void* pDest, size_t nSize)
{
    const size_t n = std::min(nSize, m_nSize - m_nPos);
    if (n)
        std::memcpy(pDest, m_pData + m_nPos, n);
    m_nPos += n;
    return n;
}

// A null file yields 0 bytes and so looks like an empty one. The file is not closed here; that
// stays with whoever opened it.
size_t CFileModelSource::ReadBytes(void* pDest, size_t nSize)
{
    return m_pFile ? std::fread(pDest, 1, nSize, m_pFile) : 0;
}

// Reads one file into a root node; the first failure sets the reason and stops.
class CModelReader {
public:
    // The source is borrowed and must outlive the reader.
    explicit CModelReader(CModelSource* pSource) : m_pSource(pSource) {}

    bool ReadNode(C3DModelData& node, int nVersion, int nDepth);
    bool CheckMaterialIndices(const C3DModelData& node, int32_t nMaterials);

    std::string m_strError;

private:
    // The result is false so that callers can return the call directly. A reason already set is
    // kept, because it lies closest to the cause.
    bool Fail(const char* pszReason)
    {
        if (m_strError.empty())
            m_strError = pszReason;
        return false;
    }
    // Fewer bytes than asked for count as a failure, so no record is accepted half read.
    bool Bytes(void* p, size_t n) { return m_pSource->ReadBytes(p, n) == n || Fail(REASON_READ); }
    bool I32(int32_t& v)
    {
        uint8_t b[4];
        if (!Bytes(b, 4))
            return false;
        // The bytes are joined lowest first, which gives the same number on any machine: 2C 01 00
        // 00 is 300.
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
    bool U32(uint32_t& v)
    {
        int32_t n;
        if (!I32(n))
            return false;
        v = uint32_t(n);
        return true;
    }
    bool F32(float& f)
    {
        uint32_t v;
        if (!U32(v))
            return false;
        // The bits of the word become the float as they are, with no check for infinities or NaN;
        // Vertices makes that check itself.
        std::memcpy(&f, &v, 4);
        return true;
    }
    // A negative count fails before it could turn into a huge size_t.
    bool Count(int32_t& n, int32_t nMax = INT32_MAX)
    {
        if (!I32(n))
            return false;
        if (n < 0 || n > nMax)
            return Fail(REASON_READ);
        return true;
    }
    bool Vec(Vec3& v) { return F32(v.x) && F32(v.y) && F32(v.z); }
    // The first seven words of a material record (the record is packed, so its
    // fields are filled one by one).
    bool Words(CMaterialDesc& d)
    {
        uint32_t w[7];
        // The words go through a local array because a reference to a field of a packed record may
        // be misaligned.
        for (uint32_t& x : w)
            if (!U32(x))
                return false;
        d.m_dwColour = w[0];
        d.m_dwSpecular = w[1];
        d.m_dwEmissive = w[2];
        d.m_dwPower = w[3];
        d.m_dwRampSize = w[4];
        d.m_dwMaterialFlags = w[5];
        d.m_bTextured = w[6];
        return true;
    }

    bool Name(C3DModelData& node);
    bool Vertices(C3DModelData& node, int nVersion);
    bool Faces(C3DModelData& node, int nVersion);
    bool Children(C3DModelData& node, int nVersion, int nDepth);
    bool Materials(C3DModelData& node, int nVersion);
    bool Material(CMaterialDesc& d, int nVersion);
    bool Points(std::vector<CNamedPoint>& points);
    bool Lights(std::vector<CLightDesc>& lights);
    bool Matrix(C3DModelData& node);
    bool Keys(C3DModelData& node);
    bool Extras10(C3DModelData& node, int nVersion);

    CModelSource* m_pSource;
};

// A length of 0 is valid and leaves the node without a name. The length counts bytes in the file,
// so the source moves past all of them even when the name ends earlier.
bool CModelReader::Name(C3DModelData& node)
{
    int32_t n;
    if (!Count(n, 65536))
        return false;
    std::string name(size_t(n), '\0');
    if (n && !Bytes(name.data(), size_t(n)))
        return false;
    // A name ends at its first zero byte.
    name.resize(std::strlen(name.c_str()));
    node.SetName(name.c_str());
    return true;
}

bool CModelReader::Vertices(C3DModelData& node, int nVersion)
{
    int32_t n;
    if (!Count(n))
        return false;
    // With at most 65535 vertices the highest index is 65534, which fits in 16 bits.
    if (n > MAX_NODE_VERTICES)
        return Fail("Too many vertices in a node");
    for (int32_t i = 0; i < n; ++i) {
        // For 3000 vertices the space grows to 1024, 2048 and then 3000. A false count in a short
        // file fails on the missing bytes before much memory has been asked for.
        if (i % READ_STEP == 0)
            node.m_Vertices.reserve(size_t(std::min(n, i + READ_STEP)));
        CModelVertex v;
        float* f = &v.x;
        for (int k = 0; k < 8; ++k) {
            if (!F32(f[k]))
                return false;
            // Weld sorts vertices by comparing their floats, and a NaN would break the strict
            // order that the sort requires.
            if (!std::isfinite(f[k]))
                return Fail("Vertex is not a finite number");
        }
        // In version 3 each vertex takes 34 bytes. The last two are read and dropped to stay in
        // step with the next record.
        if (nVersion == 3) {
            uint8_t skip[2];
            if (!Bytes(skip, 2))
                return false;
        }
        node.m_Vertices.push_back(v);
    }
    return true;
}

// The vertices must have been read before, because the corners are checked against their number.
bool CModelReader::Faces(C3DModelData& node, int nVersion)
{
    int32_t n;
    if (!Count(n))
        return false;
    const int32_t nVertices = node.GetVertexCount();
    for (int32_t i = 0; i < n; ++i) {
        if (i % READ_STEP == 0)
            node.m_Faces.reserve(size_t(std::min(n, i + READ_STEP)));
        CModelFace f;
        for (int32_t& c : f.m_nCorner) {
            if (!I32(c))
                return false;
            // Weld uses the corners as indices without a further test, so a bad one has to be
            // stopped here.
            if (c < 0 || c >= nVertices)
                return Fail("Face corner index out of range");
        }
        if (!Vec(f.m_vNormal))
            return false;
        // Version 3 stores no material word, and its faces use the first material. Elsewhere the
        // number is stored unchecked, since the root's material list comes later in the file.
        f.m_nMaterial = 0;
        if (nVersion != 3 && !I32(f.m_nMaterial))
            return false;
        node.m_Faces.push_back(f);
    }
    return true;
}

bool CModelReader::Children(C3DModelData& node, int nVersion, int nDepth)
{
    CHECK_VERSION(nVersion > 1, "model_old_load");
    int32_t n;
    if (!Count(n))
        return false;
    // The root is at depth 0, so the deepest node allowed is at 63 and may only have a child count
    // of 0.
    if (n > 0 && nDepth + 1 >= MAX_NODE_DEPTH)
        return Fail("Model nodes nested too deeply");
    bool bOk = true;
    for (int32_t i = 0; i < n && bOk; ++i) {
        std::unique_ptr<C3DModelData> pChild = node.CreateInstance();
        pChild->m_pParent = &node;
        bOk = ReadNode(*pChild, nVersion, nDepth + 1);
        // The child is added even when its reading failed. The tree then owns it, and it is freed
        // with the rest.
        node.m_Children.push_back(std::move(pChild));
    }
    if (!bOk)
        return false;
    // Each child has its flags and switch by now, and Weld needs them to sort. The node's own
    // materials and extra blocks follow later in the file, so Weld cannot disturb them.
    if (n > 0)
        node.Weld();
    return true;
}

// Record sizes differ by version: 42 bytes from version 9, 38 in 7 and 8, 34 in 5 and 6, and 15
// before that. The branches test the newest first, so each one covers the versions down to its own
// limit.
bool CModelReader::Material(CMaterialDesc& d, int nVersion)
{
    d.Clear();
    // The texture name must contain a zero byte within its field, because it is used as a C string
    // later.
    if (nVersion >= 9) {
        if (!Words(d))
            return false;
        if (!Bytes(d.m_szTexture, 14))
            return false;
        if (!std::memchr(d.m_szTexture, 0, 14))
            return Fail("Texture name is not terminated");
    } else if (nVersion >= 7) {
        uint8_t flags;
        uint32_t w[5], dwRamp;
        // This layout has no fixed order in common with Words: the textured word comes fifth, the
        // flags are a single byte after the name, and the ramp size closes the record.
        if (!U32(w[0]) || !U32(w[1]) || !U32(w[2]) || !U32(w[3]) || !U32(w[4]) || !Bytes(d.m_szTexture, 13) ||
            !Bytes(&flags, 1) || !U32(dwRamp))
            return false;
        d.m_dwColour = w[0];
        d.m_dwSpecular = w[1];
        d.m_dwEmissive = w[2];
        d.m_dwPower = w[3];
        d.m_bTextured = w[4];
        d.m_dwRampSize = dwRamp;
        if (!std::memchr(d.m_szTexture, 0, 13))
            return Fail("Texture name is not terminated");
        d.m_dwMaterialFlags = flags;
    } else if (nVersion >= 5) {
        if (!Words(d))
            return false;
        if (!Bytes(d.m_szTexture, 6))
            return false;
        // The ramp size from the file is overwritten: 4 with a texture, 8 without one.
        d.m_dwRampSize = d.m_bTextured ? 4 : 8;
    } else {
        uint8_t rec[15];
        if (!Bytes(rec, 15))
            return false;
        // The first byte tells the two uses of the record apart. When it is not zero, a colour
        // follows, lowest byte first: 10 20 30 gives 0x302010. When it is zero, bytes 1 to 13 hold
        // a texture name and byte 14 the flags.
        if (rec[0]) {
            d.m_dwColour = uint32_t(rec[1]) | uint32_t(rec[2]) << 8 | uint32_t(rec[3]) << 16;
        } else {
            if (!std::memchr(rec + 1, 0, 13))
                return Fail("Texture name is not terminated");
            std::memcpy(d.m_szTexture, rec + 1, 13);
            d.m_dwMaterialFlags = rec[14];
            d.m_bTextured = 1;
        }
    }
    return true;
}

bool CModelReader::Materials(C3DModelData& node, int nVersion)
{
    CHECK_VERSION(nVersion > 2, "model_old_load");
    int32_t n;
    if (!Count(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (i % READ_STEP == 0)
            node.m_MaterialDescs.reserve(size_t(std::min(n, i + READ_STEP)));
        CMaterialDesc d;
        if (!Material(d, nVersion))
            return false;
        node.m_MaterialDescs.push_back(d);
    }
    // Creation waits until the node's whole list has been read, so a record that breaks off makes
    // none of this list. Bit 0 of the global switches it off, and the first description that
    // cannot be made fails the load.
    if (!(g_bDeferModelPrepare & 1) && g_pfnMaterialCreator)
        for (const CMaterialDesc& d : node.m_MaterialDescs)
            if (!g_pfnMaterialCreator(d))
                return Fail(REASON_MATERIAL);
    return true;
}

bool CModelReader::Points(std::vector<CNamedPoint>& points)
{
    int32_t n;
    if (!Count(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (i % READ_STEP == 0)
            points.reserve(size_t(std::min(n, i + READ_STEP)));
        // A point takes 40 bytes: 16 for the name, 12 for the position and 12 reserved ones, which
        // are kept as they are.
        CNamedPoint p;
        if (!Bytes(p.m_szName, 16) || !Vec(p.m_vPosition) || !Bytes(p.m_Reserved, 12))
            return false;
        if (!std::memchr(p.m_szName, 0, 16))
            return Fail("Point name is not terminated");
        points.push_back(p);
    }
    return true;
}

// Each light is 14 words, 56 bytes, and is read field by field in file order. A new field in
// CLightDesc therefore leaves the file layout unchanged until it is added here.
bool CModelReader::Lights(std::vector<CLightDesc>& lights)
{
    int32_t n;
    if (!Count(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (i % READ_STEP == 0)
            lights.reserve(size_t(std::min(n, i + READ_STEP)));
        CLightDesc l;
        if (!I32(l.m_nType) || !U32(l.m_dwColour) || !Vec(l.m_vPosition) || !Vec(l.m_vDirection) ||
            !F32(l.m_fRange) || !F32(l.m_fAttenuation0) || !F32(l.m_fAttenuation1) || !F32(l.m_fAttenuation2) ||
            !F32(l.m_fTheta) || !F32(l.m_fPhi))
            return false;
        lights.push_back(l);
    }
    return true;
}

bool CModelReader::Matrix(C3DModelData& node)
{
    // The floats go into a local matrix first, so a short read leaves the node's matrix untouched.
    // The new one then replaces the matrix that AddFlags created.
    C3DMatrix m(0);
    for (int k = 0; k < 16; ++k)
        if (!F32((&m._11)[k]))
            return false;
    node.m_pMatrix = std::make_unique<C3DMatrix>(m);
    return true;
}

bool CModelReader::Keys(C3DModelData& node)
{
    int32_t n;
    if (!Count(n))
        return false;
    for (int32_t i = 0; i < n; ++i) {
        if (i % READ_STEP == 0)
            node.m_Keys.reserve(size_t(std::min(n, i + READ_STEP)));
        CModelKey k;
        // The rotation is stored with w first, ahead of x, y and z. A key takes 44 bytes in the
        // file.
        if (!U32(k.m_dwTime) || !Vec(k.m_vPosition) || !Vec(k.m_vScale) || !F32(k.m_qRotation.w) ||
            !F32(k.m_qRotation.x) || !F32(k.m_qRotation.y) || !F32(k.m_qRotation.z))
            return false;
        node.m_Keys.push_back(k);
    }
    return true;
}

// The flag word and the blocks it announces (layouts 10 and 11).
bool CModelReader::Extras10(C3DModelData& node, int nVersion)
{
    uint32_t dwFlags;
    if (!U32(dwFlags))
        return false;
    node.m_dwFlags = 0;
    // AddFlags creates the switch that the next block writes through, so it has to come before any
    // of the blocks is read.
    node.AddFlags(dwFlags);
    if (dwFlags & (MODELF_LOD | MODELF_FRAME)) {
        CHECK_VERSION(nVersion > 9, "model_extras");
        // The period precedes the value here, the reverse of the order in version 8.
        if (!I32(node.m_pSwitch->m_nFramePeriod) || !U32(node.m_pSwitch->m_dwValue))
            return false;
    }
    if (dwFlags & MODELF_POINTS) {
        CHECK_VERSION(nVersion > 9, "model_extras");
        if (!Points(node.m_Points))
            return false;
    }
    if (dwFlags & MODELF_LIGHTS) {
        CHECK_VERSION(nVersion > 9, "model_extras");
        if (!Lights(node.m_Lights))
            return false;
    }
    // Key frames may be announced by the flags as well, but they are read by the version 11 branch
    // of ReadNode. In a version 10 file the flag can be set while m_Keys stays empty.
    if ((dwFlags & MODELF_MATRIX) && !Matrix(node))
        return false;
    return true;
}

// The && chains fix the order in which blocks are taken from the source and stop at the first
// failure. Nothing is skipped or searched for, so a block read out of turn would shift everything
// after it.
bool CModelReader::ReadNode(C3DModelData& node, int nVersion, int nDepth)
{
    switch (nVersion) {
    case 1:
        // Version 1 has a bare mesh: no name, children or materials.
        return Vertices(node, nVersion) && Faces(node, nVersion);
    case 2:
        CHECK_VERSION(nVersion > 1, "model_old_load");
        return Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) && Children(node, nVersion, nDepth);
    case 3:
        CHECK_VERSION(nVersion == 3, "model_old_load");
        return Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) &&
            Children(node, nVersion, nDepth) && Materials(node, nVersion);
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        CHECK_VERSION(nVersion > 3, "model_old_load");
        if (!(Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) &&
              Children(node, nVersion, nDepth) && Materials(node, nVersion)))
            return false;
        if (nVersion == 4)
            return true;
        CHECK_VERSION(nVersion < 9, "model_old_load");
        if (nVersion == 5 || nVersion == 6) {
            // These versions have no flag word, so the flag is derived from whether the list has
            // entries. An empty list leaves the flag clear.
            std::vector<CNamedPoint> points;
            if (!Points(points))
                return false;
            if (!points.empty()) {
                node.AddFlags(MODELF_POINTS);
                node.m_Points = std::move(points);
            }
            if (nVersion == 6) {
                std::vector<CLightDesc> lights;
                if (!Lights(lights))
                    return false;
                if (!lights.empty()) {
                    node.AddFlags(MODELF_LIGHTS);
                    node.m_Lights = std::move(lights);
                }
            }
            return true;
        }
        std::vector<CNamedPoint> points;
        std::vector<CLightDesc> lights;
        if (!Points(points) || !Lights(lights))
            return false;
        if (!points.empty()) {
            // The flag has to be set along with the list. The AddFlags call for version 8 runs
            // AlignBlocks again, which would empty a list without its flag.
            node.AddFlags(MODELF_POINTS);
            node.m_Points = std::move(points);
        }
        if (!lights.empty()) {
            node.AddFlags(MODELF_LIGHTS);
            node.m_Lights = std::move(lights);
        }
        if (nVersion == 7)
            return true;
        uint32_t dwFlags;
        int32_t nA, nB;
        if (!U32(dwFlags) || !I32(nA) || !I32(nB))
            return false;
        node.AddFlags(dwFlags);
        // nA is stored as raw bits, which GetThreshold later reads as a float. AddFlags has made
        // the switch for either flag, so the pointer is valid in both cases.
        if (dwFlags & MODELF_LOD)
            node.m_pSwitch->m_dwValue = uint32_t(nA);
        if (dwFlags & MODELF_FRAME)
            node.m_pSwitch->m_nFramePeriod = nB;
        return true;
    }
    case 9: {
        CHECK_VERSION(nVersion > 8, "model_old_load");
        uint32_t dwFlags;
        if (!(Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) &&
              Children(node, nVersion, nDepth) && Materials(node, nVersion) && U32(dwFlags)))
            return false;
        node.m_dwFlags = 0;
        node.AddFlags(dwFlags);
        // A flag word of 0 ends the node; the file holds no further blocks for it.
        if (dwFlags) {
            CHECK_VERSION(nVersion == 9, "model_old_load");
            int32_t nIgnored, nValue;
            std::vector<CNamedPoint> points;
            std::vector<CLightDesc> lights;
            // Both lists are present in the file whenever the flag word is not zero, even if their
            // own flags are clear. They must be read to reach the next node, and are kept only
            // when flagged.
            if (!I32(nIgnored) || !I32(nValue) || !Points(points) || !Lights(lights))
                return false;
            if (node.m_pSwitch) {
                node.m_pSwitch->m_dwValue = uint32_t(nValue);
                node.m_pSwitch->m_nFramePeriod = nValue;
            }
            if (dwFlags & MODELF_POINTS)
                node.m_Points = std::move(points);
            if (dwFlags & MODELF_LIGHTS)
                node.m_Lights = std::move(lights);
        }
        return true;
    }
    case 10:
        CHECK_VERSION(nVersion > 9, "model_old_load");
        return Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) &&
            Children(node, nVersion, nDepth) && Materials(node, nVersion) && Extras10(node, nVersion);
    default: // 11, and 0 in the same layout
        CHECK_VERSION(nVersion > 10, "model_old_load");
        CHECK_VERSION(nVersion > 9, "model_old_load");
        if (!(Name(node) && Vertices(node, nVersion) && Faces(node, nVersion) &&
              Children(node, nVersion, nDepth) && Materials(node, nVersion) && Extras10(node, nVersion)))
            return false;
        // The flags come from Extras10, so this test is valid only after it has succeeded. The
        // keys are the last block of a node.
        if (node.m_dwFlags & MODELF_KEYS) {
            CHECK_VERSION(nVersion > 10, "model_extras");
            if (!Keys(node))
                return false;
        }
        return true;
    }
}

// Faces of every node index the root's material list; once a file is read the
// indices are checked against it (files without materials keep theirs unchecked).
bool CModelReader::CheckMaterialIndices(const C3DModelData& node, int32_t nMaterials)
{
    // With 3 materials the valid indices are 0 to 2. The same list applies to every level, since
    // children have lost their own lists in Weld.
    for (const CModelFace& f : node.m_Faces)
        if (f.m_nMaterial < 0 || f.m_nMaterial >= nMaterials)
            return Fail("Face material index out of range");
    for (const auto& child : node.m_Children)
        if (!CheckMaterialIndices(*child, nMaterials))
            return false;
    return true;
}

// Returns 1 or 0. With no source the node keeps its old contents; otherwise they are gone before
// the first byte is read, and a failed read leaves whatever had been loaded by then.
int C3DModelData::Read(CModelSource* pSource)
{
    m_strReadError.clear();
    CModelReader reader(pSource);
    bool bOk = false;
    if (!pSource) {
        reader.m_strError = REASON_NO_FILE;
    } else {
        // Free is virtual, so a derived class releases its own data as well. Clear then detaches
        // the node from its parent, because what is read here is a root.
        Free();
        Clear();
        char magic[3];
        uint8_t version;
        // The source is read directly here, so a missing or short signature is reported as a wrong
        // kind of file and not as a read error.
        if (pSource->ReadBytes(magic, 3) != 3 || std::memcmp(magic, "A3D", 3) != 0)
            reader.m_strError = REASON_NOT_MODEL;
        else if (pSource->ReadBytes(&version, 1) != 1)
            reader.m_strError = REASON_READ;
        else if (version > A3D_VERSION)
            reader.m_strError = REASON_TOO_NEW;
        else
            bOk = reader.ReadNode(*this, version, 0) &&
                (m_MaterialDescs.empty() || reader.CheckMaterialIndices(*this, GetMaterialCount()));
    }
    if (bOk)
        return 1;
    // The text is copied because the reader ends with this call.
    m_strReadError = reader.m_strError;
    EngineTrace("Failed to load model. Reason: %s", m_strReadError.c_str());
    return 0;
}

// A null path is treated like a file that cannot be opened. After a failed Read the detailed
// reason stays in m_strReadError, while the trace written here adds the path with a general
// reason.
int C3DModelData::ReadFile(const char* pszPath)
{
    std::FILE* pFile = pszPath ? std::fopen(pszPath, "rb") : nullptr;
    const char* pszReason = nullptr;
    if (!pFile) {
        pszReason = REASON_NO_FILE;
        m_strReadError = pszReason;
    } else {
        CFileModelSource source(pFile);
        if (!Read(&source))
            pszReason = REASON_READ;
        // The file is closed on success and failure alike, and the source that borrows it is not
        // used again.
        std::fclose(pFile);
    }
    if (!pszReason)
        return 1;
    EngineTrace("Failed to load model %s. Reason: %s", pszPath ? pszPath : "", pszReason);
    return 0;
}
