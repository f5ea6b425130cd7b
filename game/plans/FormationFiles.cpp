// Reading and writing the formation files.
#include "plans/FormationFiles.h"

#include "plans/PlanFileBytes.h"
#include "lobby/Packers.h"
#include "match/SavedGame.h"
#include "3derr.h"
#include "EngineConfig.h"

#include <cmath>
#include <cstring>
#include "win/windows.h"

namespace {

// Lies in the data folder, next to the formation files it names.
constexpr const char* kNameListFile = "formname.lst";

// A local static is built on first use, so the list does not depend on the order in which global
// objects are initialised.
std::vector<std::string>& NameList()
{
    static std::vector<std::string> s_names;
    return s_names;
}

// The file name is appended as it stands, so the folder text has to end with its own separator.
std::string DataPath(const char* pszFile)
{
    char szPath[MAX_PATH];
    GetDataFolder(szPath);
    return std::string(szPath) + pszFile;
}

bool ReadFileBytes(const std::string& strPath, std::vector<uint8_t>* pBytes)
{
    return ReadWholeFile(strPath.c_str(), pBytes);
}

} // namespace

// Keeps a name inside the data folder: null, empty, "." and ".." are refused, and so is a name
// with a separator or colon. "wedge" passes, "a/b" and "c:x" do not.
bool IsPlainFormationName(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0) return false;
    for (const char* p = pszName; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') return false;
    return true;
}

// Turns "wedge" into the data folder's path plus "wedge.frm". The path must stay below MAX_PATH to
// leave room for the terminating null; if it does not, the result is false although *pstrPath is
// already set.
bool MakeFormationPath(const char* pszName, std::string* pstrPath)
{
    if (!IsPlainFormationName(pszName)) return false;
    *pstrPath = DataPath(pszName) + ".frm";
    return pstrPath->size() < MAX_PATH;
}

// ---- ".frm" -------------------------------------------------------------------------------------

bool CFormationFile::Parse(const std::vector<uint8_t>& bytes, std::string* pstrError)
{
    // Everything is read into this local object and moved over at the end, so a refused file
    // leaves the existing object unchanged.
    CFormationFile file;
    // A file of 0 or 1 bytes holds nothing.
    if (bytes.size() <= 1) {
        *this = file;
        return true;
    }
    PlanFileReader in{bytes};
    int32_t nCount = 0;
    if (!in.I32(&file.nVersion) || !in.I32(&file.nReserved) || !in.F32(&file.fAnchorX) || !in.F32(&file.fAnchorY))
        return RefusePlanFile(pstrError, "the file ends inside its header");
    // The stored value is read just to step past it; Bytes writes zero in its place.
    file.nReserved = 0;
    file.fScale = 1.0f;
    // Version 1 has no scale, so its header is 20 bytes long and that of higher versions 24.
    // Without a stored scale the 1 set above applies.
    if (file.nVersion > 1 && !in.F32(&file.fScale)) return RefusePlanFile(pstrError, "the file ends inside its header");
    if (!in.I32(&nCount)) return RefusePlanFile(pstrError, "the file ends inside its header");
    if (!std::isfinite(file.fAnchorX) || !std::isfinite(file.fAnchorY)) return RefusePlanFile(pstrError, "the anchor is not finite");
    // A bad scale is replaced by 1, whereas a bad anchor makes the whole file invalid.
    if (!std::isfinite(file.fScale) || !(file.fScale > 0.0f)) file.fScale = 1.0f;
    if (nCount < 0) return RefusePlanFile(pstrError, "the shape count is negative");
    // Dividing the bytes left avoids an overflow that multiplying the count could cause. The check
    // also limits the resize below and guarantees that the record reads stay inside the data.
    if (size_t(nCount) > in.Left() / kRecordBytes) return RefusePlanFile(pstrError, "the shape count is past the file's end");
    file.records.resize(size_t(nCount));
    for (FormationShapeRecord& r : file.records) {
        const size_t at = in.at;
        r.nKind = ReadMessageI32(bytes.data(), at);
        // Offsets within the record: the kind at 0, these floats from 20 to 43 and the settings
        // from 44 to 55. The bytes between kind and floats are skipped.
        const float af[6] = {ReadMessageF32(bytes.data(), at + 20), ReadMessageF32(bytes.data(), at + 24),
                             ReadMessageF32(bytes.data(), at + 28), ReadMessageF32(bytes.data(), at + 32),
                             ReadMessageF32(bytes.data(), at + 36), ReadMessageF32(bytes.data(), at + 40)};
        for (float f : af)
            if (!std::isfinite(f)) return RefusePlanFile(pstrError, "a shape holds a value that is not finite");
        r.x = af[0];
        r.y = af[1];
        r.fScaleX = af[2];
        r.fScaleY = af[3];
        r.fAngle = af[4];
        r.fSizeFactor = af[5];
        for (int k = 0; k < 3; ++k)
            r.anSettings[k] = ReadMessageI32(bytes.data(), at + 44 + 4 * size_t(k));
        in.at += kRecordBytes;
    }
    *this = std::move(file);
    return true;
}

// Must mirror the offsets in Parse. The scale is written unconditionally but read back for
// versions above 1 alone, so kVersion has to stay above 1.
std::vector<uint8_t> CFormationFile::Bytes() const
{
    std::vector<uint8_t> out;
    PutPlanI32(out, kVersion);
    PutPlanI32(out, 0);
    PutPlanF32(out, fAnchorX);
    PutPlanF32(out, fAnchorY);
    PutPlanF32(out, fScale);
    PutPlanI32(out, int32_t(records.size()));
    for (const FormationShapeRecord& r : records) {
        PutPlanI32(out, r.nKind);
        // Fills bytes 4 to 19 of the record, which puts x at offset 20, where Parse looks for it.
        for (int i = 0; i < 4; ++i) PutPlanI32(out, 0);
        PutPlanF32(out, r.x);
        PutPlanF32(out, r.y);
        PutPlanF32(out, r.fScaleX);
        PutPlanF32(out, r.fScaleY);
        PutPlanF32(out, r.fAngle);
        PutPlanF32(out, r.fSizeFactor);
        for (int k = 0; k < 3; ++k) PutPlanI32(out, r.anSettings[k]);
        // These two zeros bring the record to 4 + 16 + 24 + 12 + 8 = 64 bytes.
        PutPlanI32(out, 0);
        PutPlanI32(out, 0);
    }
    return out;
}

// Returns false for an unusable name, an unreadable file or damaged contents, and only the last is
// traced. The object keeps its old values in each of these cases.
bool CFormationFile::Read(const char* pszName)
{
    std::string strPath, strError;
    std::vector<uint8_t> bytes;
    if (!MakeFormationPath(pszName, &strPath) || !ReadFileBytes(strPath, &bytes)) return false;
    if (!Parse(bytes, &strError)) {
        EngineTrace("The formation file %s is damaged (%s) and was not read", strPath.c_str(), strError.c_str());
        return false;
    }
    return true;
}

bool CFormationFile::Write(const char* pszName) const
{
    std::string strPath, strError;
    if (!MakeFormationPath(pszName, &strPath)) return false;
    if (!WriteFileAtomically(strPath, Bytes(), &strError)) {
        EngineTrace("The formation file %s was not written (%s)", strPath.c_str(), strError.c_str());
        return false;
    }
    return true;
}

// ---- "formname.lst" -----------------------------------------------------------------------------

namespace FormationNameList {

bool Parse(const std::vector<uint8_t>& bytes, std::vector<std::string>* pNames, std::string* pstrError)
{
    // Cleared up front, so a refused list yields no names, not a part of them.
    pNames->clear();
    if (bytes.size() <= 1) return true;
    if (bytes.size() < 4) return RefusePlanFile(pstrError, "the list ends inside its count");
    const int32_t nCount = ReadMessageI32(bytes.data(), 0);
    if (nCount < 0) return RefusePlanFile(pstrError, "the name count is negative");
    // The same check by division as for shapes; it keeps each fixed-size record read below inside
    // the data.
    if (size_t(nCount) > (bytes.size() - 4) / kRecordBytes) return RefusePlanFile(pstrError, "the name count is past the list's end");
    std::vector<std::string> names;
    for (int32_t i = 0; i < nCount; ++i) {
        const char* p = reinterpret_cast<const char*>(bytes.data() + 4 + kRecordBytes * size_t(i));
        // Must come first: the name check and the string construction both run to the terminating
        // null, which therefore has to lie inside the field.
        const void* pEnd = std::memchr(p, 0, kNameBytes);
        if (!pEnd) return RefusePlanFile(pstrError, "a name does not end inside its field");
        if (!IsPlainFormationName(p)) return RefusePlanFile(pstrError, "a name is not a plain file name");
        names.emplace_back(p);
    }
    *pNames = std::move(names);
    return true;
}

std::vector<uint8_t> Bytes(const std::vector<std::string>& names)
{
    std::vector<uint8_t> out;
    PutPlanI32(out, int32_t(names.size()));
    for (const std::string& s : names) {
        const size_t at = out.size();
        out.resize(at + kRecordBytes, 0);
        // At most kNameBytes - 1 characters are copied into the zeroed record, so the name ends
        // with a null inside its field, as Parse demands.
        std::memcpy(out.data() + at, s.data(), std::min(s.size(), kNameBytes - 1));
    }
    return out;
}

bool Read()
{
    const std::string strPath = DataPath(kNameListFile);
    std::vector<uint8_t> bytes;
    if (!ReadFileBytes(strPath, &bytes)) return false;
    std::vector<std::string> names;
    std::string strError;
    if (!Parse(bytes, &names, &strError)) {
        EngineTrace("The formation list %s is damaged (%s) and was not read", strPath.c_str(), strError.c_str());
        return false;
    }
    // Adds to the names already there; the size before the call can serve as nFirst for
    // LoadListedFormations.
    NameList().insert(NameList().end(), names.begin(), names.end());
    return true;
}

bool Write()
{
    // An empty list is not written, so a list file already on disk stays as it is.
    if (NameList().empty()) return false;
    std::string strError;
    const std::string strPath = DataPath(kNameListFile);
    if (!WriteFileAtomically(strPath, Bytes(NameList()), &strError)) {
        EngineTrace("The formation list %s was not written (%s)", strPath.c_str(), strError.c_str());
        return false;
    }
    return true;
}

// Names that are not plain or do not fit the field with their null are dropped silently.
// Duplicates are found by exact comparison, so names differing in case count as two.
void AddName(const char* pszName)
{
    if (!IsPlainFormationName(pszName) || std::strlen(pszName) >= kNameBytes) return;
    for (const std::string& s : NameList())
        if (s == pszName) return;
    NameList().emplace_back(pszName);
}

void FreeAll() { NameList().clear(); }

// Refers to the live list, so later AddName or FreeAll calls show through it.
const std::vector<std::string>& Names() { return NameList(); }

} // namespace FormationNameList

// ---- The library --------------------------------------------------------------------------------

void FillFormationFromFile(CFormation* pFormation, const CFormationFile& file)
{
    // The records have to be in place before BuildShapes, which gets no arguments and works from
    // the formation itself.
    pFormation->records = file.records;
    pFormation->fAnchorX = file.fAnchorX;
    pFormation->fAnchorY = file.fAnchorY;
    pFormation->BuildShapes();
    pFormation->SetAnchor(file.fAnchorX, file.fAnchorY);
}

// Loads the names from index nFirst on and gives each its own library entry, in list order.
void LoadListedFormations(size_t nFirst)
{
    const std::vector<std::string>& names = NameList();
    for (size_t i = nFirst; i < names.size(); ++i) {
        auto* pFormation = new CFormation;
        CFormationFile file;
        // An unreadable file does not drop the entry: the formation is still added under its name,
        // without the file's shapes.
        if (file.Read(names[i].c_str()))
            FillFormationFromFile(pFormation, file);
        pFormation->SetName(names[i].c_str());
        g_Formations.push_back(pFormation);
    }
}

// An editor whose current formation is one of these must have let go of it first, since its
// destructor deletes a current formation it no longer finds in g_Formations.
void FreeAllFormations()
{
    for (CFormation* p : g_Formations)
        delete p;
    g_Formations.clear();
}
