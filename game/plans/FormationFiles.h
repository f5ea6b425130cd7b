// The formation files: one ".frm" per formation in the data folder, and "formname.lst", the
// names of the formations a match offers. Both come from outside the game: a file is checked
// whole before anything is taken from it, and a damaged one is refused with its reason.
// Writes go through a temporary file, so a failed write leaves the old file as it was.
#pragma once

#include "plans/Formation.h"

#include <cstdint>
#include <string>
#include <vector>

// The image of a ".frm" file.
struct CFormationFile {
    static constexpr int32_t kVersion = 2;
    static constexpr size_t kRecordBytes = 64;

    int32_t nVersion = kVersion;
    int32_t nReserved = 0;
    float fAnchorX = 0.0f;
    float fAnchorY = -500.0f;
    float fScale = 1.0f;   // the editor scale (version 2 on; 1.0 for a version 1 file)
    std::vector<FormationShapeRecord> records;

    // The file's bytes into this image: false with the reason, the image untouched, when they
    // are damaged (cut, a count past the bytes, a value that is not finite). A scale that is
    // not above 0 reads as 1.0; a kind outside 0..4 is kept and makes no shape.
    bool Parse(const std::vector<uint8_t>& bytes, std::string* pstrError);
    std::vector<uint8_t> Bytes() const;
    // The file of that formation name (a plain name): false when it cannot be read or is
    // damaged (the reason traced).
    bool Read(const char* pszName);
    bool Write(const char* pszName) const;
};

// Whether the name can name a file of the data folder: not empty, no folder part or drive,
// not "." or "..".
bool IsPlainFormationName(const char* pszName);
// The path of the formation's ".frm" file; false for a name that is not plain.
bool MakeFormationPath(const char* pszName, std::string* pstrPath);

// "formname.lst".
namespace FormationNameList {
constexpr size_t kNameBytes = 260;
constexpr size_t kRecordBytes = 268;

// The names of the list's bytes, in file order; false with the reason when the bytes are
// damaged (a count past the bytes, a name that does not end in its field or is not plain).
// A file of 0 or 1 bytes holds no names.
bool Parse(const std::vector<uint8_t>& bytes, std::vector<std::string>* pNames, std::string* pstrError);
std::vector<uint8_t> Bytes(const std::vector<std::string>& names);
// Appends the listed names to the match's list; false when the file is missing or damaged.
bool Read();
// Writes the match's list; false (nothing written) when it is empty.
bool Write();
// Appends the name unless it is listed already (exactly).
void AddName(const char* pszName);
void FreeAll();
const std::vector<std::string>& Names();
} // namespace FormationNameList

// One formation per listed name from the first on, appended to g_Formations (a name whose
// file is missing or damaged gives an empty formation of that name).
void LoadListedFormations(size_t nFirst = 0);
void FreeAllFormations();
// The formation of one file: its records, its shapes built and its anchor set; the editor
// scale is the file's own (the editor's business).
void FillFormationFromFile(CFormation* pFormation, const CFormationFile& file);
