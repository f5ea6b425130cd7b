// Three game programs meet in one briefing room on 127.0.0.1, each from its main menu by an
// input script on the real clock: the host "hal" settles the game, the guests "ann" and "eve"
// find his session in their browsers and join. Ann brings a camouflage of her own (a picture in
// her "camos" folder, listed in her "Camos"); every machine starts the match the host's start
// describes with the same players in the same places, and plays the same world.
#include "RoomProgram.h"

#include "match/GameSetup.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ann's own camouflage, in the brown scheme (2).
constexpr const char* kAnnsCamo = "anncamo.bmp";
// The game options of a fresh settings record without the one that breaks the last alliance
// (the last side's allies would fight each other on).
int32_t OptionsKeepingAlliances() { return CGameSettings().SetDefaults().m_nOptions & ~OPT_BREAK_LAST_ALLIANCE; }

// A picture of stripes, as a player makes one for his tanks.
std::string StripedPicture()
{
    kvtest::Picture picture;
    picture.width = picture.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.pixels.push_back(((x + y) / 8) % 2 ? 0x704020u : 0xB08050u);
    return kvtest::BmpFileBytes(picture);
}

// Ann's folder holds her camouflage and lists it; her last choice was it and the ring.
std::string GiveAnnHerCamo(const Machine& ann)
{
    const fs::path camos = ann.folder.Root() / "data" / "camos";
    fs::create_directories(camos);
    const std::string picture = StripedPicture();
    std::ofstream(camos / kAnnsCamo, std::ios::binary) << picture;
    std::string ini = ReadFileText(ann.folder.Root() / "data" / "KOLVANE.INI");
    // Her pattern after the starter list's (brown, the second scheme).
    const std::string head = "[Camos]\nNum=";
    const size_t at = ini.find(head);
    if (at == std::string::npos) return {};
    const size_t nDigits = ini.find('\n', at + head.size());
    if (nDigits == std::string::npos) return {};
    const int nCount = std::atoi(ini.c_str() + at + head.size());
    if (nCount < 1) return {};
    ini.replace(at, nDigits + 1 - at,
                head + std::to_string(nCount + 1) + "\nc" + std::to_string(nCount + 1) + "=2," + kAnnsCamo + "\n");
    std::ofstream(ann.folder.Root() / "data" / "KOLVANE.INI", std::ios::binary | std::ios::trunc) << ini;
    ChooseLast(ann, kAnnsCamo, "ring.bmp");
    return picture;
}

// Who is who as a machine started the match (the command log's ".players").
struct Mapping {
    int nLocal = -1;
    int nLocalDpid = 0;
    std::vector<int> ids;
};

Mapping ReadMapping(const Machine& m)
{
    Mapping mapping;
    std::istringstream in(ReadFileText(m.folder.Root() / "commands.players"));
    std::string word;
    in >> word >> mapping.nLocal >> mapping.nLocalDpid >> word;
    for (int id; in >> id;) mapping.ids.push_back(id);
    return mapping;
}

// How often a name stands in a text.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 6000 ? text.size() - 6000 : 0); }

// Every machine started the match the host's start describes, with the host's players in the
// host's places, each in his own: the start's set-up (the host's) and who is who as each saw it.
void ExpectOneStart(const Machine& host, const Machine& ann, const Machine& eve, std::string* pSetup,
                    Mapping* pHost, Mapping* pAnn, Mapping* pEve)
{
    *pSetup = ReadFileText(host.folder.Root() / "commands.setup");
    ASSERT_EQ(pSetup->size(), kGameSetupSize) << Tail(host.run.err);
    EXPECT_EQ(ReadFileText(ann.folder.Root() / "commands.setup"), *pSetup);
    EXPECT_EQ(ReadFileText(eve.folder.Root() / "commands.setup"), *pSetup);
    *pHost = ReadMapping(host);
    *pAnn = ReadMapping(ann);
    *pEve = ReadMapping(eve);
    ASSERT_EQ(pHost->ids.size(), 8u);
    EXPECT_EQ(pAnn->ids, pHost->ids);
    EXPECT_EQ(pEve->ids, pHost->ids);
    EXPECT_EQ(pHost->nLocal, 0) << "the host's row comes first";
    for (const Mapping* m : {pHost, pAnn, pEve}) {
        ASSERT_GE(m->nLocal, 0);
        ASSERT_LT(m->nLocal, 3);
        EXPECT_EQ(pHost->ids[size_t(m->nLocal)], m->nLocalDpid) << "each machine plays its own player";
    }
}

// The slice lines of a machine's command log.
std::vector<std::string> Slices(const Machine& m) { return SliceLinesOnly(ReadFileText(m.folder.Root() / "commands.log")); }

// The machine's command log files beside its run, where a failed run keeps them for a look.
void KeepLogsWithTheRun(const Machine& m)
{
    std::error_code ec;
    for (const char* pszExtension : {".txt", ".log", ".setup", ".players"})
        fs::copy_file(m.folder.Root() / (std::string("commands") + pszExtension),
                      m.run.folder / (std::string("commands") + pszExtension), fs::copy_options::overwrite_existing, ec);
}

TEST(BriefingRoomThreeProgram, ThreePlayersSettleTeamsAndArtAndPlayOneMatchToItsEnd)
{
    const int k = SlowBuildFactor();
    Machine host, ann, eve;
    ASSERT_TRUE(FoldersMade({&host, &ann, &eve}));
    ChooseLast(host, "01chas11.bmp", "star.bmp");
    // The host's Full Strategy profile keeps an alliance whole when it is the last side.
    AddIniLines(host, "1.0.Standard", "Options=" + std::to_string(OptionsKeepingAlliances()) + "\n");
    ChooseLast(eve, "03chas11.bmp", "cross.bmp");
    const std::string picture = GiveAnnHerCamo(ann);
    ASSERT_FALSE(picture.empty());

    // The host settles the game, gets ready, and once every player is ready presses OK until the
    // room lets him start. Once the match has played a while he surrenders and leaves it: the
    // guests' team has won, and their match ends fifteen seconds later. Each leaves the results
    // with their OKs.
    CClockScript h;
    HostOpensTheRoom(h, k);
    h.At(70500, WaitFor(kHostMayStart, 90000 * k));
    for (int i = 0; i < 6; ++i) h.At(71000 + 2000 * i, kOK);
    // The host must have played twenty slices before he surrenders.
    h.At(76000, WaitFor(kTwentySlicesPlayed, 180000 * k)).At(78000, kExitTab).At(79000, kSurrender);
    // His own match ends a while after he surrendered, which his trace does not tell (and later
    // on a slow build).
    h.Pause(17000 * (k - 1)).Lines(MatchEndScript(96000, 2500)).At(165000, "close");
    // Both guests find the session in their browsers and join, ann first: eve waits until her
    // browser shows ann in it.
    // Ann says hello and gets ready.
    CClockScript a;
    GuestJoins(a, k, "ann", 47500, kSessionOfThreeEmpty);
    a.At(57000, kChatLine).Type("hello").At(58500, "key VK_RETURN");
    a.At(61000, ReadyBox(1)).At(104000, WaitFor(kMatchOver, 180000 * k));
    a.Lines(MatchEndScript(106000, 2500)).At(175000, "close");
    // Eve joins ann's team and takes its insignia with it; she leaves the team keeping the ring,
    // which ann holds: the host clears her choice and her room sends her back to the set-up. She
    // takes her own again, joins ann's team for good and gets ready.
    CClockScript e;
    GuestJoins(e, k, "eve", 48500, kSessionOfThreeWithOne);
    e.At(57000, TeamColumn(1, 2)).At(60000, TeamColumn(2, 2)).At(60001, WaitFor(kBackToTheSetUp, 60000 * k));
    e.At(65000, kOK).At(67500, TeamColumn(1, 2)).At(69000, ReadyBox(2));
    e.At(104000, WaitFor(kMatchOver, 180000 * k));
    e.Lines(MatchEndScript(106000, 2500)).At(175000, "close");
    RunTogether({{&host, h.Text()}, {&ann, a.Text()}, {&eve, e.Text()}});
    for (const Machine* m : {&host, &ann, &eve}) {
        KeepLogsWithTheRun(*m);
        ASSERT_FALSE(m->run.timedOut) << Tail(m->run.err);
    }

    // The host's road: the room after his session; the guests': the search, then the room.
    EXPECT_EQ(FirstFrontEndCommands(host.run, 6), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19005}));
    for (const Machine* m : {&ann, &eve})
        EXPECT_EQ(FirstFrontEndCommands(m->run, 7), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19004, 19005}));

    std::string hostSetup;
    Mapping hostMap, annMap, eveMap;
    ASSERT_NO_FATAL_FAILURE(ExpectOneStart(host, ann, eve, &hostSetup, &hostMap, &annMap, &eveMap));
    EXPECT_EQ(annMap.nLocal, 1) << "ann joined first";
    EXPECT_EQ(eveMap.nLocal, 2);

    CGameSetup setup;
    ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(hostSetup.data()), hostSetup.size()));
    EXPECT_EQ(setup.m_nHumans, 3);
    EXPECT_EQ(setup.m_nComputers, 0) << "the arena for three";
    EXPECT_EQ(setup.m_Settings.m_nPlayStyle, 1) << "Full Strategy";
    EXPECT_EQ(setup.m_Settings.m_nOptions & OPT_BREAK_LAST_ALLIANCE, 0) << "the host's options";
    EXPECT_STREQ(setup.m_aPlayers[0].m_szInsignia, "star.bmp");
    EXPECT_STREQ(setup.m_aPlayers[1].m_szCamo, kAnnsCamo);
    EXPECT_EQ(setup.m_aPlayers[1].m_nCamoId, 2);
    EXPECT_STREQ(setup.m_aPlayers[1].m_szInsignia, "ring.bmp");
    EXPECT_STREQ(setup.m_aPlayers[2].m_szCamo, "03chas11.bmp");
    EXPECT_STREQ(setup.m_aPlayers[2].m_szInsignia, "ring.bmp") << "eve shows the insignia of ann's team";
    // One team of two: ann leads it, eve is in it.
    EXPECT_EQ(setup.m_nTeams, 1);
    const std::vector<int32_t> team(std::begin(setup.m_aTeams[0].m_anMembers), std::end(setup.m_aTeams[0].m_anMembers));
    EXPECT_EQ(team[0], annMap.nLocalDpid);
    EXPECT_EQ(std::count(team.begin(), team.end(), eveMap.nLocalDpid), 1);
    EXPECT_EQ(std::count(team.begin(), team.end(), hostMap.nLocalDpid), 0);

    // Ann's camouflage reached the others: written into their "camos", listed once in "Camos"
    // with her colour scheme.
    for (const Machine* m : {&host, &eve}) {
        EXPECT_EQ(ReadFileText(m->folder.Root() / "data" / "camos" / kAnnsCamo), picture);
        EXPECT_EQ(Count(m->folder.Ini(), kAnnsCamo), 1u) << m->folder.Ini();
        EXPECT_TRUE(Has(m->folder.Ini(), std::string("=2,") + kAnnsCamo)) << m->folder.Ini();
    }

    // Eve's clash sent her alone back to the set-up.
    const std::string cleared = "The host cleared the camouflage and insignia of player ";
    EXPECT_EQ(Count(eve.run.err, cleared + std::to_string(eveMap.nLocalDpid) + ":"), 1u) << Tail(eve.run.err);
    EXPECT_FALSE(Has(host.run.err, cleared));
    EXPECT_FALSE(Has(ann.run.err, cleared));

    // The same world after every slice. The host is out once he surrenders: he says he leaves
    // and goes, and the guests play on to the end under a new game host, who numbers the slices
    // from 0 again. To then every machine has the host's slices, and the guests agree to the end.
    const std::vector<std::string> hostSlices = Slices(host), annSlices = Slices(ann);
    ASSERT_GE(hostSlices.size(), 20u);
    EXPECT_EQ(Slices(eve), annSlices);
    ASSERT_GT(annSlices.size(), hostSlices.size());
    EXPECT_EQ(std::vector<std::string>(annSlices.begin(), annSlices.begin() + long(hostSlices.size())), hostSlices);
    EXPECT_EQ(annSlices[hostSlices.size()].rfind("slice 0 ", 0), 0u) << annSlices[hostSlices.size()];
    // Then each program went back to the multiplayer menu (the re-launcher's mode 66).
    for (const Machine* m : {&host, &ann, &eve}) {
        EXPECT_TRUE(Has(m->run.err, "OnGameEnded()")) << Tail(m->run.err);
        EXPECT_EQ(m->run.status, 66) << Tail(m->run.err);
        EXPECT_FALSE(Has(m->run.err, "SYNC ERROR"));
    }
}

// The order in which the guests join: when each chooses the session in his browser. The match
// gives every machine the host's players in the host's places, whoever came first (ann before
// eve is the test above).
struct JoinOrder {
    const char* pszName;
    int nAnnPickMs;
    int nEvePickMs;
};

class BriefingRoomThreeProgramOrder : public ::testing::TestWithParam<JoinOrder> {};

TEST_P(BriefingRoomThreeProgramOrder, EveryMachineStartsWithTheHostsPlayers)
{
    const JoinOrder& order = GetParam();
    const int k = SlowBuildFactor();
    Machine host, ann, eve;
    ASSERT_TRUE(FoldersMade({&host, &ann, &eve}));
    ChooseLast(host, "01chas11.bmp", "star.bmp");
    ChooseLast(ann, "02chas11.bmp", "ring.bmp");
    ChooseLast(eve, "03chas11.bmp", "cross.bmp");
    // Three players of three sides get ready; the host starts; each leaves a little later.
    CClockScript h, a, e;
    HostOpensTheRoom(h, k);
    h.At(58500, WaitFor(kHostMayStart, 90000 * k));
    for (int i = 0; i < 4; ++i) h.At(59000 + 2000 * i, kOK);
    h.At(81000, WaitFor(kMatchPlays, 120000 * k)).At(82000, "close");
    // A guest's line is the second or the third: he ticks the ready box of both (the other
    // player's cannot be ticked).
    // The later of two guests waits until the browser shows the first in the session.
    const auto session = [&](int nPickMs, int nOtherMs) {
        return nPickMs == nOtherMs ? kSessionOfThree : nPickMs < nOtherMs ? kSessionOfThreeEmpty : kSessionOfThreeWithOne;
    };
    GuestJoins(a, k, "ann", order.nAnnPickMs, session(order.nAnnPickMs, order.nEvePickMs));
    a.At(57000, ReadyBox(1)).At(57500, ReadyBox(2));
    a.At(83000, WaitFor(kMatchPlays, 150000 * k)).At(84000, "close");
    GuestJoins(e, k, "eve", order.nEvePickMs, session(order.nEvePickMs, order.nAnnPickMs));
    e.At(57000, ReadyBox(1)).At(57500, ReadyBox(2));
    e.At(83000, WaitFor(kMatchPlays, 150000 * k)).At(84000, "close");
    RunTogether({{&host, h.Text()}, {&ann, a.Text()}, {&eve, e.Text()}});
    for (const Machine* m : {&host, &ann, &eve}) {
        KeepLogsWithTheRun(*m);
        ASSERT_FALSE(m->run.timedOut) << Tail(m->run.err);
    }

    std::string hostSetup;
    Mapping hostMap, annMap, eveMap;
    ASSERT_NO_FATAL_FAILURE(ExpectOneStart(host, ann, eve, &hostSetup, &hostMap, &annMap, &eveMap));
    EXPECT_NE(annMap.nLocal, eveMap.nLocal);
    if (order.nAnnPickMs != order.nEvePickMs) {
        EXPECT_EQ(annMap.nLocal, order.nAnnPickMs < order.nEvePickMs ? 1 : 2) << "the players in the order they came";
    }
    // And each player's set-up in his place.
    CGameSetup setup;
    ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(hostSetup.data()), hostSetup.size()));
    EXPECT_EQ(setup.m_nHumans, 3);
    EXPECT_STREQ(setup.m_aPlayers[size_t(annMap.nLocal)].m_szInsignia, "ring.bmp");
    EXPECT_STREQ(setup.m_aPlayers[size_t(eveMap.nLocal)].m_szInsignia, "cross.bmp");
}

INSTANTIATE_TEST_SUITE_P(Orders, BriefingRoomThreeProgramOrder,
                         ::testing::Values(JoinOrder{"EveFirst", 48500, 47500}, JoinOrder{"AtOnce", 48000, 48000}),
                         [](const ::testing::TestParamInfo<JoinOrder>& info) { return std::string(info.param.pszName); });

} // namespace
