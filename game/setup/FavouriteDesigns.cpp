// Favourite designs joining a match, one per slice.
#include "setup/FavouriteDesigns.h"

#include "setup/DesignMaths.h"
#include "setup/FolderSearch.h"
#include "setup/SetupSeams.h"

#include "3derr.h"
#include "match/ComponentData.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

UnitDesign* g_pFavouriteDesigns = nullptr;
int g_nFavouriteDesigns = 0;
int g_nFavouriteKindBase = 0;
int g_nFavouritesPending = 0;
int g_nNextFavourite = 0;

namespace {

std::vector<UnitDesign> s_favourites;

} // namespace

// Leaves g_nFavouritesPending alone: ReadFavouriteDesigns zeroes it itself, and
// FeedFavouriteDesign calls this when it has reached 0 or the table is already gone.
void FreeFavouriteDesigns()
{
    s_favourites.clear();
    s_favourites.shrink_to_fit();
    // The pointer refers to the vector's storage, so it must go together with it.
    g_pFavouriteDesigns = nullptr;
    g_nFavouriteDesigns = 0;
    g_nNextFavourite = 0;
    g_nFavouriteKindBase = 0;
}

void ReadFavouriteDesigns()
{
    FreeFavouriteDesigns();
    // Has to be zeroed before the early return below, or a watching machine would keep the count
    // of an earlier match.
    g_nFavouritesPending = 0;
    // Sized once and then filled by index. Growing the vector later could move its storage and
    // leave g_pFavouriteDesigns dangling.
    s_favourites.assign(kMaxFavouriteDesigns, UnitDesign());
    g_pFavouriteDesigns = s_favourites.data();
    const int nLocal = g_nLocalPlayer;
    // A machine that only watches computer players brings no favourites.
    if (nLocal >= kMaxPlayers || g_aPlayers[nLocal].m_bComputer) return;
    g_nFavouriteKindBase = g_anUnitSpecCount[nLocal];
    // The search's order is the file system's; name order is the same on every machine.
    std::string strFolder = GetDesignFolder(true);
    // FindFiles joins folder and wildcard without a separator, and the load below joins the file
    // name the same way, so the backslash must be there.
    if (!strFolder.empty() && strFolder.back() != '\\') strFolder += '\\';
    std::vector<FoundFile> files = FindFiles(strFolder.c_str(), "*.unt");
    std::sort(files.begin(), files.end(),
              [](const FoundFile& a, const FoundFile& b) { return strcasecmp(a.name.c_str(), b.name.c_str()) < 0; });
    const int nLimit = g_GameRules.GetUnitCustom();
    for (const FoundFile& file : files) {
        if (file.bFolder) continue;
        // Tested before each load. A file that is skipped or refused uses up no place, since the
        // count grows when a design is stored.
        if (g_nFavouriteDesigns > nLimit || g_nFavouriteDesigns >= kMaxFavouriteDesigns) break;
        std::string strError;
        UnitDesign design;
        const DesignFileResult result = LoadUnitDesignFile(strFolder + file.name, &design, &strError);
        if (result == DesignFileResult::NotFound) continue;
        if (result == DesignFileResult::Refused) {
            EngineTrace("Favourite design skipped: %s", strError.c_str());
            continue;
        }
        int n = 0;
        for (int i = 0; i < design.nWeaponCount; ++i) {
            if (design.aWeapons[i].nWeapon == kEmptyWeapon)
                design.aWeapons[i].szMount[0] = '\0';
            else
                ++n;
        }
        design.nWeaponCount = n;
        s_favourites[size_t(g_nFavouriteDesigns++)] = design;
    }
    g_nFavouritesPending = g_nFavouriteDesigns;
}

std::array<uint8_t, kAddDesignMessageBytes> BuildAddDesignMessage(DesignSheet sheet)
{
    // Zeroed first, so bytes that neither the header nor the sheet writes go out as 0.
    std::array<uint8_t, kAddDesignMessageBytes> ab{};
    CGameMessage header;
    header.Init(CMD_ADD_DESIGN, kAddDesignMessageBytes);
    std::memcpy(ab.data(), &header, sizeof header);
    WriteDesignSheet(sheet, ab.data() + kGameMessageHeaderSize);
    return ab;
}

void FeedFavouriteDesign()
{
    if (g_bPlayingReplay) return;
    if (g_nFavouritesPending <= 0 || !g_pFavouriteDesigns) {
        FreeFavouriteDesigns();
        return;
    }
    const int i = g_nNextFavourite;
    const int k = g_nFavouriteKindBase + i;
    // With 154 kinds at read time, favourite 0 expects kind 154 and is sent; favourite 1 would
    // need 155, so the pending count drops to 0 and the table is freed below.
    if (k >= kMaxUnitSpecs || i >= g_nFavouriteDesigns) {
        g_nFavouritesPending = 0;
    } else {
        ++g_nNextFavourite;
        --g_nFavouritesPending;
        const UnitDesign& favourite = g_pFavouriteDesigns[i];
        const int nLocal = g_nLocalPlayer;
        DesignSheet sheet;
        UnitDesignToDesignSheet(&sheet, &favourite);
        sheet.nPlayer = nLocal;
        sheet.nKind = kDesignedUnitKind;
        DropEmptyDesignWeapons(&sheet);
        // The first test looks at the saved design, the second at the sheet after empty entries
        // were dropped. A favourite with entries 47 and 5 therefore still has a weapon but asks
        // for no button.
        const bool bUsable = favourite.aWeapons[0].nWeapon != kEmptyWeapon && sheet.nWeaponCount > 0;
        // The figures of this match: its speed setting and its ammunition, as the handler
        // works them out, or it would refuse a favourite saved under other rules.
        const int nPercent = nLocal < kMaxPlayers ? g_aArmour[nLocal][std::clamp(sheet.nArmour, 0, kArmourRecords - 1)].nPercent : 0;
        sheet.nHitPoints = CalcDesignHitPoints(nPercent, sheet.nThickness, sheet.nChassis);
        RecalcDesignSheet(&sheet);
        // The pictures wait for the kind the handler adds.
        HandDesignToIconQueue(sheet, i, bUsable);
        // A byte array guarantees no alignment for CGameMessage, so the message is copied into an
        // aligned buffer before the cast.
        alignas(CGameMessage) uint8_t abMessage[kAddDesignMessageBytes];
        const std::array<uint8_t, kAddDesignMessageBytes> ab = BuildAddDesignMessage(sheet);
        std::memcpy(abMessage, ab.data(), sizeof abMessage);
        EngineTrace("%d - The favourite design \"%.63s\" is sent (command 16)", g_nAISlice, sheet.szName);
        // The pictures were queued before this call, so their entry is already in line should the
        // handler run during the send.
        SendGameMessage(reinterpret_cast<const CGameMessage*>(abMessage));
        AddKnownDesignName(sheet.szName);
        if (nLocal < kMaxPlayers) ++g_aPlayers[nLocal].m_nCustomDesigns;
    }
    // Freeing waits until here because favourite refers into the table.
    if (g_nFavouritesPending == 0) FreeFavouriteDesigns();
}
