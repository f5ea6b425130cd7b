// The fuzz target's seed files, and damaged copies of them by the hundred, through the
// data library, glyph font and resource-root readers. Nothing may crash or read out of
// bounds (the sanitizer build checks); tests/engine/fuzz runs the same body under libFuzzer.
#include "../support/FileContents.h"
#include "EngineFuzzBody.h"
#include "TempDir.h"
#include "../support/TestSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Sorted because directory_iterator gives no fixed order. DamagedCopiesNeverCrash draws from one
// random sequence across the files, so their order decides which damage each gets.
std::vector<std::filesystem::path> Corpus()
{
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(KV_ENGINE_TEST_DIR "/fuzz/corpus")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

TEST(EngineFuzzCorpus, SeedsReadAsTheyShould)
{
    TempDir dir;
    const std::string scratch = dir.Path("seed.qbl");
    struct Seed {
        const char* file;
        bool library, font, root;
    } seeds[] = {
        {"library-two-members.qbl", true, false, false}, {"library-empty.qbl", true, false, false},
        {"library-member-outside.qbl", false, false, false}, {"font-space-to-b.qft", false, true, false},
        {"font-no-glyphs.qft", false, false, false},        {"root-every-section.bin", false, false, true},
        {"root-empty.bin", false, false, true},
    };
    // A file added to the corpus folder without a row in the table, or a row without its file,
    // stops the test here.
    ASSERT_EQ(Corpus().size(), std::size(seeds));
    for (const Seed& s : seeds) {
        std::vector<uint8_t> bytes = ReadFileBytes(std::string(KV_ENGINE_TEST_DIR "/fuzz/corpus/") + s.file);
        ASSERT_FALSE(bytes.empty()) << s.file;
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Open reads the same path.
        std::ofstream(scratch, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        CDataLibrary library;
        EXPECT_EQ(library.Open(scratch.c_str()) == 1, s.library) << s.file;
        EXPECT_EQ(enginefuzz::ExerciseGlyphBytes(bytes.data(), bytes.size()), s.font) << s.file;
        if (s.root) {
            EXPECT_TRUE(enginefuzz::ExerciseResourceRoot(bytes.data(), bytes.size())) << s.file;
        }
    }
}

TEST(EngineFuzzCorpus, DamagedCopiesNeverCrash)
{
    TempDir dir;
    const std::string scratch = dir.Path("damaged.qbl");
    const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFF, 0xFFFF, 256, 255};
    // The fixed seed makes a failing round come up again on the next run, as long as the corpus is
    // the same.
    TestSequence rng{4242};
    for (const auto& path : Corpus()) {
        const std::vector<uint8_t> base = ReadFileBytes(path);
        enginefuzz::ExerciseBytes(base.data(), base.size(), scratch.c_str());
        for (int round = 0; round < 120; ++round) {
            std::vector<uint8_t> bytes = base;
            const int edits = 1 + int(rng.Next() % 3);
            // An earlier edit may have cut the copy to zero bytes; going on would take a remainder
            // by zero below.
            for (int e = 0; e < edits && !bytes.empty(); ++e) {
                const uint32_t kind = rng.Next() % 3;
                if (kind == 0) {
                    bytes[rng.Next() % bytes.size()] = uint8_t(rng.Next());
                } else if (kind == 1) {
                    const size_t at = rng.Next() % bytes.size();
                    const uint32_t v = extremes[rng.Next() % 8];
                    // Writes the value low byte first and stops at the end of the copy: at size -
                    // 2 only its two low bytes land.
                    for (size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = uint8_t(v >> (8 * i));
                } else {
                    // The remainder is below the current size, so this edit shortens the copy by
                    // at least one byte and may empty it.
                    bytes.resize(rng.Next() % bytes.size());
                }
            }
            enginefuzz::ExerciseBytes(bytes.data(), bytes.size(), scratch.c_str());
        }
    }
}
