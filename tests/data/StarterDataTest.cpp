// The starter data set as the build laid it out: the text table, the sound
// effects, the music loops, the intro movie and the settings files.
#include "ByteReader.h"
#include "GameFolder.h"
#include "TextTable.h"
#include "ToolFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <cmath>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Checks the laid-out data by reading it back from two roots, the starter folder and the game
// folder, with small readers written for the tests. Read fetches a whole file; Lines, KeyValues
// and CheckWave then take apart text tables, settings and waves, and the movie test walks its
// chunks itself. The text source parser and the player's loop loader are also called directly, so
// the rules of the tools are tested beside the files. The tests share no changing state and can
// run in any order.
const fs::path STARTER = KOLVANE_STARTER_DIR;

// A failed read is recorded but does not stop the test, because the caller still gets a string.
// Callers that index into the result must therefore check its size first.
std::string Read(const fs::path& path)
{
    std::string text;
    EXPECT_TRUE(kvtool::ReadWholeFile(path, text)) << path;
    return text;
}

// Splits at line feeds only and keeps empty lines, so a line's position is its text number. "a\nb"
// gives "a" and "b<no line end>": the mark makes an unfinished last line fail a comparison instead
// of passing unnoticed. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(TextTable, HasFifteenHundredLinesEachEndedByALineFeed)
{
    std::string text = Read(STARTER / "mm" / "gtext.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last line would be lost without its line feed";
    auto lines = Lines(text);
    // An exact count matters because the texts are found by position: one line too many or too few
    // would shift the numbers after it.
    ASSERT_EQ(lines.size(), 1500u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 255u) << "text " << i;
        // Lines leaves a carriage return at the end of its line, so a file written with Windows
        // line ends is caught here.
        EXPECT_EQ(lines[i].find('\r'), std::string::npos) << "text " << i;
    }
}

TEST(TextTable, HoldsTheTextsTheGameNamesByNumber)
{
    auto lines = Lines(Read(STARTER / "mm" / "gtext.txt"));
    // This has to stop the test, since the loop below indexes as far as text 1383 without a check
    // of its own.
    ASSERT_EQ(lines.size(), 1500u);
    const std::map<int, std::string> expected = {
        // the game styles and play styles
        {243, "All Out War"}, {244, "Hunter and Hunted"}, {245, "Capture the Flag"}, {358, "Turn Based"},
        {356, "Skirmish"}, {357, "Full Strategy"},
        // the game formats of the single-player menus
        {353, "Boot Camp"}, {354, "Maneuvrs"}, {355, "Tournament"},
        // countries 1, 9, 28 and 32
        {247, "Australia"}, {255, "US"}, {274, "South Africa"}, {278, "France"},
        // the modifier keys are the names of the left-hand keys
        {1311, "Ctrl"}, {1324, "Shift"}, {1338, "Alt"}, {1283, "Esc"}, {1383, "Delete"},
        // days and months
        {1259, "Sunday"}, {1265, "Saturday"}, {1266, "January"}, {1277, "December"},
        {773, "January"}, {784, "December"},
        // answers of the question boxes
        {166, "Yes"}, {167, "No"},
        // resources
        {42, "Fuel"}, {59, "Ammunition"}, {62, "Steel"},
    };
    for (const auto& [number, text] : expected)
        EXPECT_EQ(lines[size_t(number)], text) << "text " << number;
}

TEST(TextTable, SourceMistakesAreRefusedWithTheirLine)
{
    struct Case {
        std::string source;
        const char* reason;
    };
    // Two cases sit just past a limit: the last valid number is 1499, so 1500 is refused, and a
    // text of 256 characters is one longer than allowed.
    const Case cases[] = {
        {"1\tA\n1\tB\n", "line 2: text 1 is given twice"},
        {"1500\tA\n", "beyond the table"},
        {"12 A\n", "expected a text number, a tab"},
        {"x1\tA\n", "is not a text number"},
        {"7\t" + std::string(256, 'a') + "\n", "longer than 255"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        std::vector<bool> given;
        std::string error;
        EXPECT_FALSE(textmake::ParseTextSource(c.source, texts, given, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    std::vector<std::string> texts;
    std::vector<bool> given;
    std::string error;
    // One source covers the lenient side: a note, a blank line, a number with nothing after its
    // tab, and a line ended by a carriage return and line feed.
    ASSERT_TRUE(textmake::ParseTextSource("# note\n\n3\t\n4\t255 is fine\r\n", texts, given, error)) << error;
    EXPECT_EQ(texts[3], "");                  // an empty text stays empty
    EXPECT_EQ(texts[4], "255 is fine");       // a carriage return is not part of the text
    EXPECT_EQ(texts[5], "Text 5");
}

TEST(LanguageFile, HoldsTheDefaultLanguageNumber)
{
    EXPECT_EQ(std::atoi(Read(STARTER / "mm" / "lang.dat").c_str()), 0);
}

// Checks a wave file the way the game's reader walks it and returns its
// channel count, rate and sample frames.
struct WaveInfo {
    // Stays false until the whole file has been walked, so callers should look at it before
    // relying on the other fields.
    bool ok = false;
    uint16_t channels = 0;
    uint32_t rate = 0, frames = 0;
};

// Walks the chunks from header to header, checking the format and counting frames on the way. The
// expectations here do not stop the walk, so one bad file can report several faults; ok only sums
// up whether a format, some frames and no overrun were seen.
WaveInfo CheckWave(const fs::path& path)
{
    WaveInfo info;
    std::string bytes = Read(path);
    ByteReader in(bytes);
    EXPECT_EQ(in.Text(4), "RIFF") << path;
    // The size in a RIFF header leaves out the eight bytes of the tag and the size itself.
    EXPECT_EQ(in.U32(), bytes.size() - 8) << path;
    EXPECT_EQ(in.Text(4), "WAVE") << path;
    bool format = false, data = false;
    uint16_t blockAlign = 0;
    // A chunk header takes eight bytes, so with fewer left the loop ends and the check for the end
    // of the file reports the remainder.
    while (in.At() + 8 <= in.Size()) {
        std::string id = in.Text(4);
        uint32_t size = in.U32();
        size_t body = in.At();
        if (id == "fmt ") {
            EXPECT_GE(size, 14u) << path;
            EXPECT_EQ(in.U16(), 1) << "PCM " << path;
            info.channels = in.U16();
            info.rate = in.U32();
            uint32_t perSecond = in.U32();
            blockAlign = in.U16();
            EXPECT_EQ(in.U16(), 16) << path;
            // A frame holds one 16-bit sample for each channel: 2 bytes in mono, 4 in stereo. At
            // 22050 frames a second, mono must therefore state 44100 bytes a second.
            EXPECT_EQ(blockAlign, info.channels * 2) << path;
            EXPECT_EQ(perSecond, info.rate * blockAlign) << path;
            format = true;
        } else if (id == "data") {
            data = true;
            // Guards the division when the data chunk comes before the format chunk. The frame
            // count then stays 0 and ok ends up false.
            if (blockAlign)
                info.frames = size / blockAlign;
            EXPECT_LE(body + size, in.Size()) << path;
        }
        // Jumps from the chunk's start, however much of it was read, so unknown chunks are passed
        // over. Chunks are padded to an even length: a body of 5 bytes at offset 20 puts the next
        // header at 26.
        in.Seek(body + size + (size & 1));
    }
    EXPECT_TRUE(in.AtEnd()) << path;
    info.ok = format && data && !in.Overrun() && info.frames > 0;
    return info;
}

TEST(Sounds, EverySoundOfTheTableIsAValidWaveFile)
{
    // The 101 files the sound table names, by sound id.
    const char* const files[] = {
        "pushbut.wav", "gun5.wav", "gun3.wav", "gun6.wav", "htbuild2.wav", "powers.wav", "sniper.wav",
        "mgun2.wav", "hittank.wav", "ricochet.wav", "loadtrck.wav", "missile.wav", "apcmgun.wav",
        "idlebike.wav", "ridebike.wav", "soldier1.wav", "drum01.wav", "plane01.wav", "helicp02.wav",
        "helicp01.wav", "diesel04.wav", "truckrev.wav", "dooropen.wav", "doorcls.wav", "scream1.wav",
        "petrol01.wav", "petrol03.wav", "petrol02.wav", "diesel02.wav", "diesel01.wav", "diesel03.wav",
        "incoming.wav", "explode1.wav", "explode2.wav", "horn1.wav", "constrc1.wav", "constrc2.wav",
        "turret1.wav", "factory1.wav", "boat1.wav", "bomb1.wav", "Air Roger.wav", "land moving.wav",
        "sea all ahead.wav", "Air lost one.wav", "land unit lost.wav", "sea sinking.wav", "Air target.wav",
        "land targeting.wav", "sea closing in.wav", "Air cant shake.wav", "Air Im Hit.wav",
        "land under attack.wav", "sea firing at us.wav", "Air Another Down.wav", "Air Destroyed.wav",
        "land target destoyed.wav", "sea enemy sinking.wav", "Air bogey.wav", "Air sighted.wav",
        "land enemy sighted.wav", "sea sighted.wav", "Air yes sir.wav", "land yes sir.wav",
        "sea yes sir.wav", "Air Return Base.wav", "land stop.wav", "sea cut engines.wav",
        "Air low fuel.wav", "land low fuel.wav", "sea low fuel.wav", "gen no credits.wav",
        "gen no resources.wav", "gen unit ready.wav", "gen base under attack.wav", "low power.wav",
        "jet2.wav", "bomb.wav", "flameburn.wav", "torpedo.wav", "pain1.wav", "pain2.wav",
        "downed one.wav", "chalk one.wav", "got one.wav", "right away.wav", "sea destroyed.wav",
        "sitting ducks.wav", "player has been destroyed.wav", "player has been eliminated.wav",
        "player has been taken out.wav", "ranked first.wav", "victory is ours.wav", "ranked second.wav",
        "ranked third.wav", "ranked fourth.wav", "ranked fifth.wav", "ranked sixth.wav",
        "ranked seventh.wav", "ranked eigth.wav", "ranked last.wav",
    };
    // Guards the list itself, so that a name dropped or added by mistake is noticed.
    ASSERT_EQ(sizeof files / sizeof files[0], 101u);
    for (const char* file : files) {
        for (const fs::path& folder : {STARTER / "data0", GAME / "data"}) {
            // Adds the path to the messages of this round, since the checks on info below do not
            // name the file.
            SCOPED_TRACE(folder / file);
            ASSERT_TRUE(fs::exists(folder / file));
            WaveInfo info = CheckWave(folder / file);
            EXPECT_TRUE(info.ok);
            EXPECT_EQ(info.channels, 1);
            EXPECT_EQ(info.rate, 22050u);
            EXPECT_LT(info.frames, 22050u * 4) << "an effect of more than four seconds";
        }
    }
}

// Splits each line at its first equals sign, so a value may contain more of them. Nothing is
// trimmed: spaces and a carriage return stay part of key or value. Lines without the sign, such as
// section heads, are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> KeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos && line[0] != ';' && line[0] != '#')
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

TEST(Music, EveryTemplateOfTheThemeIsALoopOfWholeMeasures)
{
    auto themes = KeyValues(Read(GAME / "music" / "kvmusic.ini"));
    // Indexing the map adds an empty value for an absent key, so a missing setting shows up as a
    // failed comparison and not as an exception. This is why the map is not const.
    ASSERT_EQ(themes["num"], "1");
    EXPECT_FALSE(themes["Style"].empty());
    EXPECT_FALSE(themes["Chord"].empty());
    int templates = 0;
    // Tries five slots and skips the empty ones; the count after the loop then requires exactly
    // four to be filled.
    for (int i = 1; i <= 5; ++i) {
        std::string name = themes["Template" + std::to_string(i)];
        if (name.empty())
            continue;
        ++templates;
        SCOPED_TRACE(name);
        // the segment "NAME.sgt" plays "NAME.wav" with the timing of "NAME.txt"
        std::string stem = fs::path(name).stem().string();
        WaveInfo info = CheckWave(GAME / "music" / (stem + ".wav"));
        ASSERT_TRUE(info.ok);
        EXPECT_EQ(info.channels, 2);
        // Both start at 0, so a timing file without a tempo or measure line fails the checks below
        // before the tempo is used as a divisor.
        int tempo = 0, beats = 0;
        std::istringstream timing(Read(GAME / "music" / (stem + ".txt")));
        std::string line;
        while (std::getline(timing, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "tempo")
                words >> tempo;
            else if (word == "measure")
                words >> beats;
        }
        ASSERT_GE(tempo, 20);
        ASSERT_GE(beats, 1);
        // a whole number of measures, so that the loop's end is a boundary
        double measureFrames = 60.0 / tempo * beats * info.rate;
        // At tempo 96 with 4 beats a measure lasts 60 / 96 * 4 = 2.5 seconds, which is 55125
        // frames at a rate of 22050. A loop of 220500 frames would then be 4 measures.
        double measures = double(info.frames) / measureFrames;
        // The tolerance is a thousandth of a measure, which allows for rounding in the
        // floating-point division.
        EXPECT_NEAR(measures, std::round(measures), 0.001) << measures;
    }
    EXPECT_EQ(templates, 4);
}

TEST(Movie, IsAWellFormedUncompressedAvi)
{
    std::string bytes = Read(GAME / "data" / "MOV0.AVI");
    ByteReader in(bytes);
    ASSERT_EQ(in.Text(4), "RIFF");
    ASSERT_EQ(in.U32(), bytes.size() - 8);
    ASSERT_EQ(in.Text(4), "AVI ");

    uint32_t width = 0, height = 0, totalFrames = 0, frameSize = 0;
    // Offset of the four letters "movi" themselves, the point from which the index counts its
    // frame offsets.
    size_t moviKind = 0;
    std::vector<size_t> frameChunks;   // offsets of the frame chunks from the "movi" kind
    std::vector<std::pair<uint32_t, uint32_t>> index;
    // Walks a list of chunks, descending into LISTs; every size must fit its parent.
    std::function<void(size_t)> walk = [&](size_t end) {
        while (in.At() + 8 <= end && !in.Overrun()) {
            std::string id = in.Text(4);
            uint32_t size = in.U32();
            size_t body = in.At();
            // Inside the lambda a failed ASSERT leaves only the current call of walk, not the
            // test, so the checks after the outermost walk still run.
            ASSERT_LE(body + size, end) << id << " runs past its parent";
            if (id == "LIST") {
                std::string kind = in.Text(4);
                if (kind == "movi")
                    moviKind = body;
                // The same reader moves through all levels. Whatever the inner call leaves unread,
                // the Seek at the foot of the loop puts it back at the end of this list.
                walk(body + size);
            } else if (id == "avih") {
                // Passes over four 32-bit fields to reach the frame count, then three more to
                // reach the width and height.
                in.Skip(16);
                totalFrames = in.U32();
                in.Skip(12);
                width = in.U32();
                height = in.U32();
            } else if (id == "strh") {
                // Every stream has to be video, so a sound track added to the movie would fail
                // here.
                EXPECT_EQ(in.Text(4), "vids");
            } else if (id == "strf") {
                EXPECT_EQ(in.U32(), 40u);
                EXPECT_EQ(uint32_t(in.I32()), width);
                EXPECT_EQ(uint32_t(in.I32()), height);   // bottom-up rows
                EXPECT_EQ(in.U16(), 1);
                EXPECT_EQ(in.U16(), 24);
                EXPECT_EQ(in.U32(), 0u);                 // uncompressed
                // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded
                // up to 16. The size uses the width and height from "avih", so that chunk must
                // come before this one.
                frameSize = ((width * 3 + 3) & ~3u) * height;
            } else if (id == "00db") {
                EXPECT_EQ(size, frameSize);
                // The index points at a chunk's header, eight bytes before its body. The first
                // frame directly after the "movi" letters thus has offset 4.
                frameChunks.push_back(body - 8 - moviKind);
            } else if (id == "idx1") {
                // Each index entry is 16 bytes: chunk name, flags, offset and size, read in that
                // order.
                for (uint32_t i = 0; i < size / 16; ++i) {
                    EXPECT_EQ(in.Text(4), "00db");
                    EXPECT_EQ(in.U32(), 0x10u);          // key frame
                    uint32_t offset = in.U32();
                    index.push_back({offset, in.U32()});
                }
            }
            in.Seek(body + size + (size & 1));
        }
    };
    walk(bytes.size());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_GT(width, 0u);
    EXPECT_GT(height, 0u);
    ASSERT_GT(totalFrames, 0u);
    ASSERT_EQ(frameChunks.size(), totalFrames);
    // Equal counts let the loop below use one position for both lists without running past either.
    ASSERT_EQ(index.size(), totalFrames);
    for (size_t i = 0; i < index.size(); ++i) {
        EXPECT_EQ(index[i].first, frameChunks[i]) << "index entry " << i;
        EXPECT_EQ(index[i].second, frameSize);
    }
}

TEST(Settings, TheGameFolderStartsWithTheDefaultSettings)
{
    auto engine = KeyValues(Read(GAME / "3ZUDE.CFG"));
    // The light values are stored as signed decimal numbers. 0x80CCCCCC has its top bit set, so
    // the file must hold -2134061876.
    const std::map<std::string, std::string> engineDefaults = {
        {"Device", "3"}, {"Card", "0"}, {"Width", "640"}, {"Height", "480"}, {"BitDepth", "16"},
        {"Fullscreen", "1"}, {"Mouse", "0"}, {"Smoothing", "0"}, {"Dithering", "0"},
        {"MenuAnimations", "1"}, {"ReadFromLibrary", "1"}, {"CurrentLanguage", "0"},
        {"CurrentVoiceSet", "0"}, {"LightAmbient", std::to_string(int32_t(0x56808080))},
        {"LightMaster", std::to_string(int32_t(0x80CCCCCCu))}, {"Background", "0"},
        {"Models", ".\\models"}, {"Textures", ".\\textures"}, {"Defines", ""},
        {"TextureResolution", "0"}, {"Effects", "65535"},
    };
    for (const auto& [key, value] : engineDefaults)
        EXPECT_EQ(engine[key], value) << key;

    auto game = KeyValues(Read(GAME / "data" / "KOLVANE.INI"));
    const std::map<std::string, std::string> gameDefaults = {
        {"SFXVol", "100"}, {"VoiceVol", "100"}, {"MusicVol", "80"}, {"MusicMute", "0"}, {"MusicTheme", "0"},
        {"IconMap", "1"}, {"StickyIcons", "0"}, {"Show Focus", "1"}, {"AutoSave", "1"}, {"AutoConfig", "1"},
    };
    for (const auto& [key, value] : gameDefaults)
        EXPECT_EQ(game[key], value) << key;
}

} // namespace

#include "dmusic/MusicLoop.h"

namespace {

// Loads the same loops with the player's own code, where the earlier music test works out the
// measures from the raw files.
TEST(Music, ThePlayersLoaderTakesEveryLoopOfTheTheme)
{
    auto themes = KeyValues(Read(GAME / "music" / "kvmusic.ini"));
    // The names must fill the first four slots without a gap; the earlier test would also accept
    // an empty slot among the five.
    for (int i = 1; i <= 4; ++i) {
        std::string name = themes["Template" + std::to_string(i)];
        bool missing = false;
        std::string error;
        auto loop = LoadMusicLoop(GAME / "music", name, &missing, &error);
        // Stops before loop is used when loading failed, and tells a missing file from one that
        // was refused.
        ASSERT_TRUE(loop) << name << ": " << (missing ? "missing" : error);
        EXPECT_EQ(loop->nTempo, 96u);
        EXPECT_EQ(loop->nBeatsPerMeasure, 4u);
        // Whole frames are compared here, so unlike the earlier test this one allows no rounding.
        EXPECT_EQ(loop->nFrames % loop->MeasureFrames(), 0u) << name << " does not end on a measure";
    }
}

} // namespace
