// The computer player's preferences block and its templates: the defaults, the reading of
// the member "AIPref<country>.dat" of "AI.QBL", and the block in a saved game.
#include "AIPrefs.h"

#include "3derr.h"
#include "AIRecordIO.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "objects/UnitRecord.h"

#include <cstdio>
#include <cstring>
#include <vector>

CAIUnitTemplate::CAIUnitTemplate() : m_nSpec(0) {}

namespace {

const char* const kDomainNames[kAIDomainCount] = {"ground", "sea", "air"};

// Brings a weight into 0..kAIMaxWeight (0 when outside), traced.
void MendWeight(int32_t* pnWeight, int nPlayer, const char* pszWhat, int nDomain, int nTemplate)
{
    if (*pnWeight >= 0 && *pnWeight <= kAIMaxWeight) return;
    EngineTrace("AI preferences of player %d: %s weight %d of %s template %d is outside 0..%d; 0 is used", nPlayer,
                pszWhat, *pnWeight, kDomainNames[nDomain], nTemplate, kAIMaxWeight);
    *pnWeight = 0;
}

// Mends the values the draws and the tasks use as they stand: weights and group sizes.
void MendValues(CAIPrefs& prefs)
{
    for (int d = 0; d < kAIDomainCount; ++d) {
        CAIPrefsDomain& domain = prefs.m_aDomains[d];
        // Template -1 marks the domain's own weight in the trace.
        MendWeight(&domain.m_nWeight, prefs.m_nPlayer, "domain", d, -1);
        for (int t = 0; t < kAITemplateCount; ++t) {
            CAIUnitTemplate& tpl = domain.m_aTemplates[t];
            MendWeight(&tpl.m_nBaseWeight, prefs.m_nPlayer, "base", d, t);
            MendWeight(&tpl.m_nWeight, prefs.m_nPlayer, "current", d, t);
            // Too small becomes 1 and too large the maximum: 0 gives 1, 80 gives 50. The trace
            // comes before the assignment so that it can show the damaged value.
            if (tpl.m_nGroupSize < 1 || tpl.m_nGroupSize > kAIMaxGroupSize) {
                const int32_t n = tpl.m_nGroupSize < 1 ? 1 : kAIMaxGroupSize;
                EngineTrace("AI preferences of player %d: group size %d of %s template %d is outside 1..%d; %d is used",
                            prefs.m_nPlayer, tpl.m_nGroupSize, kDomainNames[d], t, kAIMaxGroupSize, n);
                tpl.m_nGroupSize = n;
            }
        }
    }
}

// Tests a saved block and stops at the first value out of bounds, with the reason in *pstrWhy,
// which must not be null. Unlike MendValues it changes nothing and also tests the spec indices.
bool InBounds(const CAIPrefs& prefs, std::string* pstrWhy)
{
    for (int d = 0; d < kAIDomainCount; ++d) {
        const CAIPrefsDomain& domain = prefs.m_aDomains[d];
        char sz[160];
        if (domain.m_nWeight < 0 || domain.m_nWeight > kAIMaxWeight) {
            std::snprintf(sz, sizeof(sz), "the %s domain weight %d is outside 0..%d", kDomainNames[d], domain.m_nWeight,
                          kAIMaxWeight);
            *pstrWhy = sz;
            return false;
        }
        for (int t = 0; t < kAITemplateCount; ++t) {
            const CAIUnitTemplate& tpl = domain.m_aTemplates[t];
            const char* pszWhy = nullptr;
            if (tpl.m_nSpec < -1 || tpl.m_nSpec >= kMaxUnitSpecs)
                pszWhy = "names a spec outside -1..154";
            else if (tpl.m_nGroupSize < 1 || tpl.m_nGroupSize > kAIMaxGroupSize)
                pszWhy = "has a group size outside its bounds";
            else if (tpl.m_nBaseWeight < 0 || tpl.m_nBaseWeight > kAIMaxWeight || tpl.m_nWeight < 0 ||
                     tpl.m_nWeight > kAIMaxWeight)
                pszWhy = "has a weight outside its bounds";
            if (pszWhy) {
                std::snprintf(sz, sizeof(sz), "%s template %d %s", kDomainNames[d], t, pszWhy);
                *pstrWhy = sz;
                return false;
            }
        }
    }
    return true;
}

} // namespace

void CAIPrefs::Reset()
{
    // Both values are set aside because the assignment of a fresh block overwrites every field.
    const int32_t nCountry = m_nCountry;
    const int32_t nPlayer = m_nPlayer;
    *this = CAIPrefs();
    m_nCountry = nCountry;
    m_nPlayer = nPlayer;
}

bool CAIPrefs::ReadMember(const uint8_t* pData, size_t cbData, std::string* pstrError)
{
    // An empty vector may hand over a null pointer; it is reported as 0 bytes long and not read.
    if (!pData || cbData < kAIPrefsBytes) {
        if (pstrError) *pstrError = "is " + std::to_string(pData ? cbData : 0) + " bytes long, not " +
                                    std::to_string(kAIPrefsBytes);
        Reset();
        return false;
    }
    // The structures are the file's bytes; the header is written again by the caller.
    const int32_t nCountry = m_nCountry;
    const int32_t nPlayer = m_nPlayer;
    // A plain byte copy works because the structures are packed, their sizes are asserted in the
    // header and the machine is little-endian like the file. A field added to them would shift
    // what is read here.
    std::memcpy(static_cast<void*>(this), pData, kAIPrefsBytes);
    m_nCountry = nCountry;
    m_nPlayer = nPlayer;
    // Runs after the player number is restored, since the traces name m_nPlayer and would
    // otherwise show the number found in the file.
    MendValues(*this);
    return true;
}

void CAIPrefs::Load()
{
    char szMember[32];
    // The longest 32-bit number takes 11 characters, so the name needs at most 22 bytes with its
    // terminator and fits.
    std::snprintf(szMember, sizeof(szMember), "AIPref%d.dat", m_nCountry);
    char szPath[260];   // a game path, as GetDataFolder fills it
    GetDataFolder(szPath);
    AppendPath(szPath, "AI.QBL");
    CDataLibrary library;
    if (!library.Open(szPath)) {
        EngineTrace("AI preferences of player %d: cannot open AI.QBL (%s); the defaults are used", m_nPlayer,
                    GetDataLibraryError());
        Reset();
        return;
    }
    std::vector<uint8_t> data;
    if (library.Seek(szMember)) {
        // Whatever the directory says, at most the block's length is taken.
        const uint32_t cbMember = library.GetCurrentSize();
        data.resize(cbMember < kAIPrefsBytes ? cbMember : kAIPrefsBytes);
        // The vector is cut to the count that ReadCurrent returns, so a read that ends early is
        // refused by ReadMember just like a short member.
        data.resize(library.ReadCurrent(data.data(), uint32_t(data.size())));
        library.FreeMember();
    } else {
        library.Close();
        EngineTrace("AI preferences of player %d: AI.QBL has no member \"%s\"; the defaults are used", m_nPlayer,
                    szMember);
        Reset();
        return;
    }
    // The bytes are already in the vector, so the library can be closed before they are examined.
    library.Close();
    std::string strError;
    // On failure ReadMember has already reset the block, so the trace is all that is left to do.
    if (!ReadMember(data.data(), data.size(), &strError))
        EngineTrace("AI preferences of player %d: member \"%s\" %s; the defaults are used", m_nPlayer, szMember,
                    strError.c_str());
}

bool CAIPrefs::LoadFromSave(CAIRecordReader& in)
{
    // Tested before the first read. The fields below add up to the same length: 12 bytes of header
    // and three domains of 32 + 18 x 328 = 5936 bytes give 17820.
    if (in.Left() < kAIPrefsBytes) {
        in.Fail("the computer player's preference block is short");
        return false;
    }
    // Reading goes into a local block that replaces this one only after the last test. Country and
    // player come from the save here, while ReadMember keeps the caller's.
    CAIPrefs prefs;
    in.ReadI32(&prefs.m_nCountry);
    in.ReadI32(&prefs.m_nPlayer);
    in.ReadI32(&prefs.m_nReserved);
    for (CAIPrefsDomain& domain : prefs.m_aDomains) {
        in.ReadI32(&domain.m_nWeight);
        for (int32_t& n : domain.m_anReserved) in.ReadI32(&n);
        for (CAIUnitTemplate& tpl : domain.m_aTemplates) in.ReadBytes(&tpl, sizeof(tpl));
    }
    // One test after the loops covers all the reads above, and it has to come before the bounds
    // are judged.
    if (in.Failed()) return false;
    std::string strWhy;
    if (!InBounds(prefs, &strWhy)) {
        in.Fail(("the computer player's preference block is damaged: " + strWhy).c_str());
        return false;
    }
    *this = prefs;
    return true;
}

// Field order and widths must match LoadFromSave exactly; a change in one needs the same change in
// the other. Templates are written as raw bytes, so a resolved spec index and a built design are
// saved with them.
void CAIPrefs::Save(CAIRecordWriter& out) const
{
    out.WriteI32(m_nCountry);
    out.WriteI32(m_nPlayer);
    out.WriteI32(m_nReserved);
    for (const CAIPrefsDomain& domain : m_aDomains) {
        out.WriteI32(domain.m_nWeight);
        for (int32_t n : domain.m_anReserved) out.WriteI32(n);
        for (const CAIUnitTemplate& tpl : domain.m_aTemplates) out.WriteBytes(&tpl, sizeof(tpl));
    }
}
