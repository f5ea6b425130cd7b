// A vertical-take-off aircraft with empty guns in a whole match: it lifts off from where it
// stands, flies to its owner's repair vehicle, sets down beside it on plain ground, waits
// there until it is served (rounds and fuel) and flies back to where its trip began; both
// runs of the process agree every slice.
//
// The match plays in a game folder of the test's own whose gunship is the kind not built from
// parts that the starter data had: placed by a match file, it starts with its magazine empty.
// The starter gunship is built from parts, and its rocket pod comes with its rounds.
#include "ScenarioRun.h"

#include "ComponentTables.h"
#include "DataLibrary.h"
#include "ProgramRunner.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace fs = std::filesystem;

namespace {

const fs::path kComponentSources = KV_COMPONENT_SOURCES;

// The gunship not built from parts, whose magazine a match file's placing leaves empty.
const char kGunshipRow[] =
    "row 44 type=0x18A05 category=4 design=1 valueA=1200 valueB=1200 base=20 speed=70 model=\"helicopter\" "
    "name=\"Helicopter\" baseModel=\"1helicopter\" divisor=100 weapons=1 shell0=31 ammo0=16";

// Replaces the line of the unit table that begins with the row's "row N " by the row.
bool ReplaceRow(std::string* pText, const std::string& row)
{
    const std::string key = row.substr(0, row.find(' ', 4) + 1);
    const size_t at = pText->find("\n" + key);
    if (at == std::string::npos) return false;
    const size_t end = pText->find('\n', at + 1);
    pText->replace(at + 1, (end == std::string::npos ? pText->size() : end) - at - 1, row);
    return true;
}

// A game folder in /tmp: the build's game folder linked file by file, with a component
// library of its own made from the starter tables and the rows given.
class OwnGameFolder {
public:
    explicit OwnGameFolder(const std::vector<std::string>& rows)
    {
        char szFolder[] = "/tmp/vtol-service-XXXXXX";
        if (!mkdtemp(szFolder)) {
            ADD_FAILURE() << "no folder for the game";
            return;
        }
        m_root = szFolder;
        const fs::path source = GameFolder();
        const fs::path library = fs::path("data") / "compnent.qbl";
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::path relative = fs::relative(it->path(), source, ec);
            if (it->is_directory(ec))
                fs::create_directories(m_root / relative, ec);
            else if (relative != library)
                fs::create_symlink(fs::absolute(it->path()), m_root / relative, ec);
            if (ec) break;
        }
        if (ec) {
            ADD_FAILURE() << "cannot lay out the game folder: " << ec.message();
            return;
        }
        std::vector<DataLibraryMember> members;
        std::string text, error;
        bool bOk = true;
        for (int i = 1; i <= 4 && bOk; ++i) {
            const std::string stem = "Weapon" + std::to_string(i);
            members.push_back({stem + ".dat", {}});
            bOk = kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text) &&
                  compmake::BuildComponentFile(text, &members.back().data, &error);
        }
        for (int i = 1; i <= 32 && bOk; ++i) {
            const std::string stem = "country" + std::to_string(i);
            members.push_back({stem + ".dat", {}});
            bOk = kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text) &&
                  compmake::BuildCountryFile(text, &members.back().data, &error);
        }
        members.push_back({"units1.dat", {}});
        bOk = bOk && kvtool::ReadWholeFile(kComponentSources / "units1.tab", text);
        for (const std::string& row : rows)
            bOk = bOk && ReplaceRow(&text, row);
        bOk = bOk && compmake::BuildDesignRows(text, &members.back().data, &error);
        bOk = bOk && WriteDataLibrary((m_root / library).c_str(), std::move(members), &error);
        if (!bOk) {
            ADD_FAILURE() << "cannot make the component library: " << error;
            return;
        }
        m_bReady = true;
    }
    ~OwnGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    bool Ready() const { return m_bReady; }
    std::string Path() const { return m_root.string(); }

private:
    fs::path m_root;
    bool m_bReady = false;
};


struct Sample {
    int nSlice = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// The positions of one object, slice by slice.
std::vector<Sample> ReadTrack(const std::string& out, int nObject)
{
    std::vector<Sample> track;
    std::istringstream in(out);
    const std::string strObject = "  object " + std::to_string(nObject) + " ";
    int nSlice = -1;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("slice ", 0) == 0) {
            nSlice = std::stoi(line.substr(6));
            continue;
        }
        if (line.rfind(strObject, 0) != 0) continue;
        const size_t nPos = line.find("position (");
        if (nPos == std::string::npos) continue;
        Sample s;
        s.nSlice = nSlice;
        char c = 0;
        std::istringstream p(line.substr(nPos + 10));
        p >> s.x >> c >> s.y >> c >> s.z;
        track.push_back(s);
    }
    return track;
}

// The octagonal distance in x and z.
float Octagonal(float dx, float dz)
{
    dx = std::abs(dx);
    dz = std::abs(dz);
    return dx + dz - std::min(dx, dz) / 2.0f;
}

} // namespace

TEST(VtolServiceScenario, AnEmptyGunshipIsServedBesideItsRepairVehicleAndFliesBack)
{
    // Seat 0: the gunship (unit record 44, 16 rockets) is object 3, the repair truck (record
    // 29) object 4, 200 away and out of reach of the level's own tank, which it would
    // otherwise serve first. The gunship is placed empty: it has the magazine of its kind
    // without a round in it.
    OwnGameFolder game({kGunshipRow});
    ASSERT_TRUE(game.Ready());
    const std::string first = RunScenarioTwice("[Match]\nLevel=pocket\n"
                                               "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                               "[Seat0]\nKind=scripted\nCountry=3\nEmptyUnits=44 100 -100\nUnits=29 250 0\n"
                                               "[Seat1]\nKind=scripted\nCountry=5\n", 36000, game.Path());
    ASSERT_FALSE(first.empty());

    const std::vector<Sample> track = ReadTrack(first, 3);
    ASSERT_FALSE(track.empty());
    // It climbs straight up where it stood before it turns and flies.
    const auto highest = std::max_element(track.begin(), track.end(),
                                          [](const Sample& a, const Sample& b) { return a.y < b.y; });
    EXPECT_GT(highest->y, 120.0f);
    const auto firstMove = std::find_if(track.begin(), track.end(), [](const Sample& s) { return s.x != 100.0f; });
    ASSERT_NE(firstMove, track.end());
    EXPECT_GT(firstMove->y, 100.0f);

    // It sets down once, within 200 of the truck, and stands there while the truck gives it
    // one rocket a slice: at least 16 slices.
    const auto onGround = [](const Sample& s) { return s.y < 30.0f; };
    const auto down = std::find_if(track.begin(), track.end(), onGround);
    ASSERT_NE(down, track.end());
    EXPECT_LT(Octagonal(down->x - 250.0f, down->z), 200.0f);
    const auto up = std::find_if_not(down, track.end(), onGround);
    ASSERT_NE(up, track.end()) << "it never left the truck";
    EXPECT_GE(up->nSlice - down->nSlice, 16);
    EXPECT_EQ(std::find_if(up, track.end(), onGround), track.end()) << "it came down again";

    // Served, it flies back to where its trip began and stays there in the air.
    const Sample& last = track.back();
    EXPECT_LT(Octagonal(last.x - 100.0f, last.z + 100.0f), 20.0f);
    EXPECT_GT(last.y, 100.0f);
}
