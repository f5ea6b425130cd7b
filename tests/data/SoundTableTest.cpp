// The sound table of the wave maker: what it accepts and what it refuses.
#include "SoundRecipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Exercises the wave maker in its two stages: ParseSoundTable turns the table's text into recipes,
// and Synthesise turns one recipe into float samples. The synthesis tests fill in their recipes by
// hand, so a fault in the parser cannot hide one in the synthesis. Both stages return false on bad
// input and explain it in an error string, which the tests search for a telling part.
TEST(SoundTable, MistakesAreRefusedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"a.wav shot\na.wav click\n", "line 2: \"a.wav\" is listed twice"},
        {"../a.wav shot\n", "must be a plain file name"},
        {"a.wav\n", "a file name and a kind are needed"},
        {"\"a b.wav shot\n", "not closed"},
        {"a.wav speech\n", "speech needs its words"},
    };
    for (const Case& c : cases) {
        std::vector<wavemake::Recipe> recipes;
        std::string error;
        EXPECT_FALSE(wavemake::ParseSoundTable(c.text, recipes, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SoundTable, QuotedNamesSettingsAndSpeechAreRead)
{
    std::vector<wavemake::Recipe> recipes;
    std::string error;
    ASSERT_TRUE(wavemake::ParseSoundTable("# effects\n\"Air Roger.wav\" speech \"Roger.\" radio speed=150\n"
                                          "gun.wav shot length=0.5\n", recipes, error)) << error;
    ASSERT_EQ(recipes.size(), 2u);
    EXPECT_EQ(recipes[0].file, "Air Roger.wav");
    EXPECT_EQ(recipes[0].speech, "Roger.");
    // A bare word such as radio is stored as "1", while a setting with an equals sign keeps its
    // value as text.
    EXPECT_EQ(recipes[0].args.at("radio"), "1");
    EXPECT_EQ(recipes[0].args.at("speed"), "150");
    EXPECT_EQ(recipes[1].args.at("length"), "0.5");
}

TEST(SoundTable, SynthesisRefusesUnknownKindsAndBadNumbers)
{
    std::vector<float> samples;
    std::string error;
    wavemake::Recipe unknown{"a.wav", "kazoo", {}, {}, 1};
    EXPECT_FALSE(wavemake::Synthesise(unknown, samples, error));
    EXPECT_NE(error.find("unknown sound kind"), std::string::npos);
    // The length is still text in a recipe, so a value that is no number can only be refused here.
    wavemake::Recipe bad{"a.wav", "shot", {{"length", "long"}}, {}, 1};
    EXPECT_FALSE(wavemake::Synthesise(bad, samples, error));
    EXPECT_NE(error.find("length=long"), std::string::npos);
    wavemake::Recipe burst{"a.wav", "burst", {{"count", "1000"}}, {}, 1};
    EXPECT_FALSE(wavemake::Synthesise(burst, samples, error));
}

TEST(SoundTable, TheSameRecipeAlwaysMakesTheSameSound)
{
    wavemake::Recipe r{"boom.wav", "explosion", {{"length", "0.5"}}, {}, 1};
    std::vector<float> a, b;
    std::string error;
    ASSERT_TRUE(wavemake::Synthesise(r, a, error)) << error;
    ASSERT_TRUE(wavemake::Synthesise(r, b, error)) << error;
    // The samples are compared exactly, so noise in a sound must start from the same state on each
    // run.
    EXPECT_EQ(a, b);
    float peak = 0;
    for (float v : a)
        peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.85f, 1e-4f);
}
