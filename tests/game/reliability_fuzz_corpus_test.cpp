// Replays the fuzz targets' seed corpora and the inputs that once failed
// (fuzz/regressions) through the same checks the fuzzers run, in every build,
// so a fixed fault stays fixed without a clang build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_checks.h"
#include "support/file_text.h"
#include "test_paths.h"

namespace {

namespace fs = std::filesystem;

// Replays stored inputs through the fuzz checks, then loads chosen seeds directly through a
// software render device and pins the exact outcome. FuzzCorpusTest runs once per entry of
// fuzzcheck::kTargets and lists its folders at run time, so a new input file is picked up without
// a change here. The picture and font tests name their files instead and state what each must
// give. Tests that load pictures or fonts silence the warning listener first and put null back at
// the end.
const fs::path kFuzzFolder = test_paths::kSourceDir / "fuzz";

class FuzzCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        tt::setWarningListener([](const std::string&, const std::string&) {});
    }
    // gtest runs TearDown even after a fatal assertion in the body, so the listener is cleared
    // however the test ends.
    void TearDown() override { tt::setWarningListener(nullptr); }
};

TEST_P(FuzzCorpusTest, EverySeedAndRegressionInputIsHandledSoundly) {
    const std::string target = GetParam();
    int inputs = 0;
    for (const char* corpus : {"corpus", "regressions"}) {
        const fs::path folder = kFuzzFolder / corpus / target;
        // A target may have seeds but no regressions yet, so a missing folder is skipped; the
        // count after the loops catches a target with neither.
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = test_support::readFileBytes(entry.path());
            ++inputs;
            // EXPECT lets the loop go on after a bad input, and the printed path tells which one
            // it was. The check gets a bare pointer, so bytes has to outlive the call.
            EXPECT_EQ(fuzzcheck::run(target, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     bytes.size()),
                      "")
                << entry.path();
        }
    }
    // Without this, a misspelled or moved folder would pass with nothing replayed.
    EXPECT_GT(inputs, 0) << "no corpus for " << target << " under " << kFuzzFolder;
}

// The target name becomes the test's suffix, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpusTest, ::testing::ValuesIn(fuzzcheck::kTargets),
                         [](const auto& info) { return std::string(info.param); });

// The seeds are real files: whole ones decode at their size, cut ones are refused.
struct PictureSeed {
    const char* file;
    int width, height;  // 0: must not decode
};

class PictureSeedTest : public ::testing::TestWithParam<PictureSeed> {};

TEST_P(PictureSeedTest, DecodesWholeFilesAtTheirSizeAndRefusesDamagedOnes) {
    const PictureSeed seed = GetParam();
    tt::setWarningListener([](const std::string&, const std::string&) {});
    tt_sdl::SoftwareRenderDevice device(32, 32);
    // A device that failed to start could make every picture look refused, so its state is checked
    // before any null result is believed.
    ASSERT_TRUE(device.valid()) << device.error();
    const fs::path path = kFuzzFolder / "corpus" / "image_font" / seed.file;
    // A missing file must not pass for a refused one.
    ASSERT_TRUE(fs::exists(path)) << path;
    std::shared_ptr<tt::Texture> texture = device.loadImage(path.string());
    // Width alone picks the branch; height is compared only for seeds that must decode.
    if (seed.width == 0) {
        EXPECT_EQ(texture, nullptr);
    } else {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width(), seed.width);
        EXPECT_EQ(texture->height(), seed.height);
    }
    tt::setWarningListener(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, PictureSeedTest,
    ::testing::Values(PictureSeed{"rgba.png", 12, 9}, PictureSeed{"grey.png", 7, 5},
                      PictureSeed{"gradient.jpg", 16, 12}, PictureSeed{"rgba_half.png", 0, 0},
                      PictureSeed{"rgba_head.png", 0, 0}, PictureSeed{"gradient_half.jpg", 0, 0},
                      PictureSeed{"square.ttf", 0, 0}, PictureSeed{"garbage.bin", 0, 0}),
    [](const auto& info) {
        std::string name = info.param.file;
        // gtest allows no dots in a name, so "rgba.png" becomes "rgba_png". The cast matters
        // because isalnum is undefined for negative char values.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(PictureSeed, TheTinyFontRendersTextAndItsCutCopiesDoNot) {
    tt::setWarningListener([](const std::string&, const std::string&) {});
    // Only the first element spells out its pair type; the list's element type is deduced from it
    // and the others convert. The whole picture "rgba.png" is here as a valid file that is not a
    // font.
    for (const auto& [file, renders] :
         {std::pair<const char*, bool>{"square.ttf", true}, {"square_half.ttf", false},
          {"square_head.ttf", false}, {"rgba.png", false}}) {
        tt_sdl::SoftwareRenderDevice device(32, 32);
        const fs::path path = kFuzzFolder / "corpus" / "image_font" / file;
        std::shared_ptr<tt::Texture> text = device.renderText(path.string(), 20, "Ab 12", 0);
        EXPECT_EQ(text != nullptr, renders) << file;
        if (text) {
            EXPECT_GT(text->width(), 20) << file;
            EXPECT_GT(text->height(), 10) << file;
        }
    }
    tt::setWarningListener(nullptr);
}

// What failed once, and why it mattered.
TEST(FuzzRegression, APngHeaderClaimingSixtyThousandPixelsASideIsRefusedBeforeDecoding) {
    tt::setWarningListener([](const std::string&, const std::string&) {});
    tt_sdl::SoftwareRenderDevice device(32, 32);
    const fs::path path = kFuzzFolder / "regressions" / "image_font" / "png_header_claims_60000x60000.png";
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(device.loadImage(path.string()), nullptr);
    tt::setWarningListener(nullptr);
}

TEST(FuzzRegression, AScriptLineOfFormFeedsIsABlankLine) {
    std::vector<player::Command> commands;
    std::string error;
    ASSERT_TRUE(player::parseScript(" \f\n\v\t\ntap 1 2\n", commands, error)) << error;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].line, 3);
    // A form feed before a file name is a blank too, not part of the command word.
    ASSERT_TRUE(player::parseScript("\fdump tree.json\n", commands, error)) << error;
    // The same vector is passed again, so a size of 1 also shows that parsing replaces the earlier
    // commands rather than adding to them.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].path, "tree.json");
}

}  // namespace

namespace {

TEST(FuzzRegression, AFontWhoseGlyphsAreThousandsOfPixelsTallDrawsNoText) {
    tt::setWarningListener([](const std::string&, const std::string&) {});
    tt_sdl::SoftwareRenderDevice device(32, 32);
    const fs::path path = kFuzzFolder / "regressions" / "image_font" / "ttf_glyphs_gigabytes_tall.ttf";
    ASSERT_TRUE(fs::exists(path));
    // Drawn, these would need surfaces of hundreds of megabytes each.
    EXPECT_EQ(device.renderText(path.string(), 14, "Ab 12", 0), nullptr);
    // The last argument is 0 in the call above and 30 here, so the refusal is checked for both.
    EXPECT_EQ(device.renderText(path.string(), 9, "one two three four", 30), nullptr);
    tt::setWarningListener(nullptr);
}

}  // namespace
