// fuzzseeds: writes the binary seed files of the fuzz targets, small and valid, with the
// same writers the data tools and tests use; the text seeds are kept beside the targets.
//   fuzzseeds OUTPUT_FOLDER
// Makes OUTPUT_FOLDER/bitmap (BMP files of every bit count, and packed DIBs),
// OUTPUT_FOLDER/wave (wave images, some behind a loop's timing text),
// OUTPUT_FOLDER/movie (uncompressed AVI), OUTPUT_FOLDER/texcache (cache files) and
// OUTPUT_FOLDER/nightlights (night-light sources).
#include "AviWriter.h"
#include "BitmapTestSupport.h"
#include "TextureCache.h"
#include "ToolFiles.h"
#include "WaveFile.h"
#include "campaign/Tournament.h"
#include "campaign/WorldLadder.h"

#include "win/devicedesc.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A four-a-team league of 8 teams with playoffs, two game days played: a tournament file the
// reader takes, for its fuzz target.
std::vector<uint8_t> TournamentSeed()
{
    auto pState = std::make_unique<TournamentState>();
    TournamentState& s = *pState;
    std::memset(&s, 0, sizeof s);
    s.nTeamSize = 2;
    s.nMeetings = 1;
    s.nMeeting = 1;
    s.nGameDay = 2;
    s.nTeams = 8;
    s.nMembers = 4;
    s.bPlayoffs = 1;
    s.bPlayerOut = 1;
    s.nKnockoutRounds = 3;
    s.bFixedArena = 1;
    for (int d = 0; d < 31; ++d) s.anRoundOrder[d] = d < 7 ? 6 - d : -1;
    for (int r = 0; r < 7; ++r)
        for (int m = 0; m < 4; ++m) {
            s.anDraw[r][m][0] = (r + m) % 8 + 1;
            s.anDraw[r][m][1] = (r + 7 - m) % 8 + 1;
        }
    for (int m = 0; m < 4; ++m) s.anPlayed[0][m] = s.anPlayed[1][m] = 1;
    for (auto& stage : s.anPlayoff)
        for (auto& match : stage)
            for (int32_t& n : match) n = -1;
    for (int32_t& n : s.anFinalPlaces) n = -1;
    for (int t = 0; t < 32; ++t) {
        TournamentTeamRecord& team = s.aTeams[t];
        for (int k = 0; k < 4; ++k) {
            team.anCountry[k] = t < 8 ? 4 * t + k + 1 : -1;
            team.anWeaponSet[k] = t < 8 ? 1 + k % 4 : 0;
            std::snprintf(team.aszName[k], sizeof team.aszName[k], "Member %d", k);
        }
        for (int32_t& n : team.anOpponent) n = -1;
        if (t < 8) {
            team.nGames = 2;
            team.nWins = t % 2 + (t < 4);
            team.nLosses = 2 - team.nWins;
            team.nPoints = 300 + 10 * t;
            for (int g = 0; g < 2; ++g) {
                team.anOpponent[g] = (t + g + 1) % 8;
                team.anResult[g] = g < team.nWins ? 1 : 2;
                team.anScore[g][0] = 150;
                team.anScore[g][1] = 250;
            }
        }
    }
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pState.get());
    return std::vector<uint8_t>(pBytes, pBytes + sizeof s);
}

std::vector<uint8_t> WorldSeed()
{
    CampaignTeamRecord aRecords[32] = {};
    for (int c = 0; c < 32; ++c) aRecords[c] = {c % 5, 40 * (c % 7), c % 5 / 2, c % 5 - c % 5 / 2};
    const auto* pBytes = reinterpret_cast<const uint8_t*>(aRecords);
    return std::vector<uint8_t>(pBytes, pBytes + sizeof aRecords);
}

bool Put(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> Concat(const std::string& text, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// An 8-bit wave of the given channels and rate, a "LIST" block before "fmt ".
std::vector<uint8_t> Wave8(uint16_t channels, uint32_t rate, uint32_t frames)
{
    kvtool::ByteWriter w;
    const uint32_t data = frames * channels;
    w.Tag("RIFF");
    w.U32(4 + 12 + 24 + 8 + data + (data & 1));
    w.Tag("WAVE");
    w.Tag("LIST");
    w.U32(4);
    w.Tag("INFO");
    w.Tag("fmt ");
    w.U32(16);
    w.U16(1);
    w.U16(channels);
    w.U32(rate);
    w.U32(rate * channels);
    w.U16(channels);
    w.U16(8);
    w.Tag("data");
    w.U32(data);
    for (uint32_t i = 0; i < data; ++i) w.U8(uint8_t(128 + ((i * 37) % 64) - 32));
    if (data & 1) w.U8(0);
    return w.Data();
}

std::vector<uint8_t> CacheFile(const DDPIXELFORMAT& pf, DWORD width, DWORD height, bool palette)
{
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    d.dwWidth = width;
    d.dwHeight = height;
    d.lPitch = LONG(((width * pf.dwRGBBitCount + 31) / 32) * 4);
    d.ddpfPixelFormat = pf;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    uint8_t header[kTextureCacheHeaderSize];
    EncodeTextureCacheHeader(d, header);
    std::vector<uint8_t> out(header, header + sizeof header);
    for (LONG i = 0; i < d.lPitch * LONG(height); ++i) out.push_back(uint8_t(i * 11 + 3));
    if (palette)
        for (int i = 0; i < 1024; ++i) out.push_back(uint8_t(i));
    return out;
}

} // namespace

// A command bundle (type 53) of little-endian messages built by hand: each message is a
// type and the body after its 12-byte header.
std::vector<uint8_t> Bundle(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& messages)
{
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    std::vector<uint8_t> body;
    for (const auto& m : messages) {
        put32(body, uint32_t(m.first));
        put32(body, uint32_t(12 + m.second.size()));
        put32(body, 0);
        body.insert(body.end(), m.second.begin(), m.second.end());
    }
    std::vector<uint8_t> out;
    put32(out, 53);
    put32(out, uint32_t(24 + body.size()));
    put32(out, 0);
    put32(out, 0);
    out.push_back(uint8_t(messages.size()));
    out.push_back(0);
    out.push_back(uint8_t(body.size()));
    out.push_back(uint8_t(body.size() >> 8));
    put32(out, 0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A record of the command-body target: the type's byte (type - 1), the sender (player 0 of a
// game without network), the body's length in halves, the body.
std::vector<uint8_t> BodyRecord(int32_t nType, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out = {uint8_t(nType - 1), 0, uint8_t(body.size() / 2)};
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

void PutFloat(std::vector<uint8_t>& v, size_t at, float f)
{
    std::memcpy(v.data() + at, &f, 4);
}

// The follow order (11) of units 1 and 2 at (100, 0, 100), unit 2 twenty to the leader's left:
// the ids in room for 220 from 14, the offsets from 454.
std::vector<uint8_t> FollowBody()
{
    std::vector<uint8_t> body(454 + 8 * 2, 0);
    PutFloat(body, 0, 100.0f);
    PutFloat(body, 8, 100.0f);
    body[12] = 2;
    body[14] = 1;
    body[16] = 2;
    PutFloat(body, 454 + 8, -20.0f);
    return body;
}

// The route order (38) of units 1 and 2 to (300, 0, 300) in the formation "Wedge", fire order
// 1, no speed limit: the name from 16, the limit at 80, the count at 84, the ids from 86.
std::vector<uint8_t> RouteBody()
{
    std::vector<uint8_t> body(86 + 2 * 2, 0);
    PutFloat(body, 0, 300.0f);
    PutFloat(body, 8, 300.0f);
    body[12] = 1;
    std::memcpy(body.data() + 16, "Wedge", 6);
    PutFloat(body, 80, -1.0f);
    body[84] = 2;
    body[86] = 1;
    body[88] = 2;
    return body;
}

// Night-light sources for the sweep and merge target: the room of the triangle buffer (two
// bytes), then x, y, z and the radius of each source as floats.
std::vector<uint8_t> LightSources(uint16_t nRoom, const std::vector<float>& floats)
{
    std::vector<uint8_t> out = {uint8_t(nRoom), uint8_t(nRoom >> 8)};
    for (float f : floats) {
        uint8_t b[4];
        std::memcpy(b, &f, 4);
        out.insert(out.end(), b, b + 4);
    }
    return out;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path out = argv[1];
    bool ok = true;

    // The campaign's files: a tournament, the world ladder, the career records.
    ok &= Put(out / "tournament" / "tourns.dat", TournamentSeed());
    ok &= Put(out / "world" / "world.dat", WorldSeed());
    ok &= Put(out / "career" / "Player.dat", {2, 0, 0, 0, 3, 0, 0, 0, 12, 0, 0, 0, 9, 0, 0, 0, 7, 0, 0, 0});
    ok &= Put(out / "career" / "Player.qlf", {1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                              0, 0, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0});

    // Command bundles: a birth (id 3 of player 0, unit record 0, at 400, 0, 400), a group change of
    // three ids, a speed and a slice length, and one bundle nested in another.
    const std::vector<uint8_t> birth = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC8, 0x43, 0, 0, 0, 0, 0, 0, 0xC8, 0x43,
                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> group = {1, 3, 0, 1, 0, 2, 0, 1, 4};
    const std::vector<uint8_t> speed = {0, 0, 0, 0x40};
    const std::vector<uint8_t> length = {0x90, 1, 0, 0, 10, 0, 0, 0};
    ok &= Put(out / "bundle" / "birth.bin", Bundle({{1, birth}, {97, group}}));
    ok &= Put(out / "bundle" / "timing.bin", Bundle({{50, speed}, {45, length}, {122, {1, 0, 0, 0}}}));
    const std::vector<uint8_t> inner = Bundle({{97, group}});
    ok &= Put(out / "bundle" / "nested.bin", Bundle({{53, std::vector<uint8_t>(inner.begin() + 12, inner.end())}}));
    ok &= Put(out / "bundle" / "empty.bin", Bundle({}));

    // Command bodies: a follow order, a route order, and both in one run.
    ok &= Put(out / "body" / "follow.bin", BodyRecord(11, FollowBody()));
    ok &= Put(out / "body" / "route.bin", BodyRecord(38, RouteBody()));
    std::vector<uint8_t> both = BodyRecord(11, FollowBody());
    const std::vector<uint8_t> route = BodyRecord(38, RouteBody());
    both.insert(both.end(), route.begin(), route.end());
    ok &= Put(out / "body" / "followroute.bin", both);

    // Pictures: every bit count, bottom-up and top-down, and a packed DIB (no file header).
    struct Picture {
        const char* name;
        int32_t width, height;
        int bits;
        uint32_t compression;
    } pictures[] = {
        {"mono.bmp", 9, 3, 1, 0},      {"nibble.bmp", 5, 2, 4, 0},   {"byte.bmp", 4, 4, 8, 0},
        {"topdown.bmp", 3, -2, 8, 0},  {"rgb555.bmp", 3, 2, 16, 0},  {"rgb565.bmp", 3, 2, 16, 3},
        {"rgb888.bmp", 3, 3, 24, 0},   {"rgb8888.bmp", 2, 2, 32, 0}, {"masks32.bmp", 2, 2, 32, 3},
    };
    for (const Picture& p : pictures) {
        const bmptest::BmpBytes b = bmptest::MakeBmp(p.width, p.height, p.bits, p.compression);
        ok &= Put(out / "bitmap" / p.name, b.bytes);
    }
    // The masks inside a longer header (52 bytes) rather than after one of 40.
    bmptest::BmpBytes longer = bmptest::MakeBmp(1, 1, 16, 3);
    longer.Put32(14, 52);
    ok &= Put(out / "bitmap" / "masks-in-header.bmp", longer.bytes);
    const bmptest::BmpBytes packed = bmptest::MakeBmp(4, 2, 8, 0);
    ok &= Put(out / "bitmap" / "packed.dib", std::vector<uint8_t>(packed.bytes.begin() + 14, packed.bytes.end()));

    // Night-light sources: a cloud of 600 whose triangles overflow a room of 1000, ten for
    // five lights, and a few undefined and infinite ones among good ones.
    {
        std::vector<float> cloud;
        uint32_t seed = 99;
        for (int i = 0; i < 600; ++i) {
            for (int k = 0; k < 2; ++k) {
                seed = seed * 214013u + 2531011u;
                cloud.push_back(float((seed >> 16) & 0x7FFF) / 8.0f);
            }
            cloud.insert(cloud.end() - 1, 0.0f);
            cloud.push_back(150.0f);
        }
        ok &= Put(out / "nightlights" / "cloud.bin", LightSources(1000, cloud));
        std::vector<float> ten;
        for (int i = 0; i < 10; ++i) ten.insert(ten.end(), {float(i % 5) * 200.0f + float(i / 5), 0.0f, float(i % 3) * 150.0f, 150.0f});
        ok &= Put(out / "nightlights" / "ten.bin", LightSources(20, ten));
        const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
        ok &= Put(out / "nightlights" / "undefined.bin",
                  LightSources(20, {0, 0, 0, 150, nan, 0, 5, 150, 100, 0, 0, 150, 3, inf, 9, 150, 0, 0, 100, nan,
                                    -inf, 0, inf, 150, 50, 50, 50, 150}));
    }

    // Waves, bare and behind the text of a loop.
    const std::vector<uint8_t> stereo16 =
        kvtool::EncodeWave({{0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 0.25f}, {0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f}}, 22050);
    const std::vector<uint8_t> mono16 = kvtool::EncodeWave({{0.0f, 0.5f, -0.5f, 1.0f}}, 44100);
    ok &= Put(out / "wave" / "stereo16.wav", stereo16);
    ok &= Put(out / "wave" / "mono8.wav", Wave8(1, 11025, 7));
    ok &= Put(out / "wave" / "stereo8.wav", Wave8(2, 8000, 3));
    ok &= Put(out / "wave" / "timed.loop", Concat("# a loop\ntempo 96\nmeasure = 3\n", mono16));
    ok &= Put(out / "wave" / "timed-crlf.loop", Concat("tempo=400\r\n\r\nmeasure 32 # most\r\n", Wave8(1, 22050, 5)));

    // Movies: a few frames of a tiny uncompressed AVI.
    std::vector<avimake::Frame> frames(3);
    for (size_t i = 0; i < frames.size(); ++i)
        for (int p = 0; p < 4 * 2 * 3; ++p) frames[i].rgb.push_back(uint8_t(p * 10 + int(i) * 40));
    ok &= Put(out / "movie" / "tiny.avi", avimake::WriteAvi(4, 2, 12, frames));
    ok &= Put(out / "movie" / "single.avi", avimake::WriteAvi(2, 3, 1, {frames[0]}));

    // Texture cache files of the formats the texture target reads.
    ok &= Put(out / "texcache" / "rgb565.dd", CacheFile(KvPixelFormat565(), 4, 2, false));
    ok &= Put(out / "texcache" / "argb4444.dd", CacheFile(KvPixelFormat4444(), 3, 3, false));
    ok &= Put(out / "texcache" / "palette8.dd", CacheFile(KvPixelFormatPalette8(), 4, 1, true));
    ok &= Put(out / "texcache" / "palette4.dd", CacheFile(KvPixelFormatPalette4(), 8, 2, true));

    if (!ok) {
        std::fprintf(stderr, "fuzzseeds: cannot write the seeds into %s\n", out.c_str());
        return 1;
    }
    return 0;
}
