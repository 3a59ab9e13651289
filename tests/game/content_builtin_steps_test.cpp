// The content tool's steps done in process (espeak-ng through its library,
// rsvg-convert's rasterising, sox's lead-in, lame's encoding), each against the
// command it stands in for: the pack's bytes must not depend on which made them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/content/builtin_steps.h"
#include "support/file_text.h"
#include "test_paths.h"

namespace fs = std::filesystem;

namespace {

// Checks the content tool's in-process steps by running each beside the real command on the same
// input and comparing the results. The fixture gives each test a scratch folder; writeTone() or a
// small SVG supplies the input, runBuiltinStep() makes one output and shell() the other. MP3 and
// PNG files must match byte for byte, WAV files sample for sample. Speech is the exception in how
// it runs: renderBatch() starts the tool as a separate process, so those tests are skipped when
// this path is empty. A test that needs an absent command is skipped as well.
const std::string kTool = test_paths::kContentTool;

// Wraps a string in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'. Texts such as "Dov'è la mela?" depend on this.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives the exit code, or -1 when the command did not exit normally, for example when a signal
// killed it. Its output is thrown away, so the status is all a failing test can report.
int shell(const std::string& command) {
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// "command -v" finds a program without running it.
bool have(const char* program) { return shell(std::string("command -v ") + program) == 0; }

// Paths in the steps are relative to dir_, which is passed to runBuiltinStep() as the working
// folder and entered with cd for the commands.
class BuiltinSteps : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // folders.
        dir_ = fs::temp_directory_path() / ("tumbletot-voice-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left files here, and an old output could
        // pass for a new one.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // With an error code remove_all does not throw on a file system error, so a failed
        // clean-up cannot fail the test.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // As the build renders a batch: in a process of the tool's own (espeak-ng
    // cannot be started again in a process once stopped).
    int renderBatch(const std::vector<pack::EspeakText>& texts) {
        // The temporary stream closes at the end of this statement, so the whole batch is on disk
        // before the tool reads it.
        std::ofstream(path("batch.tsv")) << pack::espeakBatchText(texts);
        return shell(quoted(kTool) + " espeak-batch " + quoted(path("batch.tsv")));
    }

    // A sound like a voice render: a tone with an attack and decay, at a rate.
    void writeTone(const std::string& name, int rate, double seconds, double peak, int channels = 1) {
        pack::Wav wav{rate, channels, 16, {}};
        // Truncates to whole samples: 0.01 s at 22050 Hz gives 220.
        const int n = static_cast<int>(rate * seconds);
        for (int i = 0; i < n; ++i) {
            // Half a sine wave over the whole length: silent at the start, full in the middle,
            // fading to almost nothing at the end.
            const double envelope = std::sin(M_PI * i / std::max(1, n));
            // A 220 Hz tone whose phase sways three times a second, so the signal is not a plain
            // repeating wave.
            const double v = peak * envelope * std::sin(2 * M_PI * 220 * i / rate + 0.3 * std::sin(2 * M_PI * 3 * i / rate));
            // Each channel gets the same value, interleaved as WAV expects. The peak must stay at
            // or below 1 for the result to fit 16 bits: 0.99 gives at most 32439.
            for (int c = 0; c < channels; ++c) wav.samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
        }
        pack::writeWav(path(name), wav);
    }
    fs::path dir_;
};

TEST_F(BuiltinSteps, Mp3EncodedInProcessIsTheLameCommandsBytes) {
    if (!have("lame")) GTEST_SKIP() << "no lame";
    struct Case {
        const char* what;
        int rate;
        double seconds, peak;
        const char* kbps;
    };
    // The 0.01 s case has 220 samples, fewer than the 576 of one MP3 frame at this rate, so the
    // encoder has to pad and flush.
    const Case cases[] = {
        {"a word at the languages' rate", 22050, 1.3, 0.5, "64"},
        {"festival's rate, resampled by lame", 32000, 0.8, 0.7, "64"},
        {"shorter than one frame", 22050, 0.01, 0.3, "64"},
        {"silence", 22050, 0.5, 0.0, "64"},
        {"near full scale", 22050, 0.6, 0.99, "64"},
        {"another bit rate", 22050, 1.0, 0.5, "32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeTone("in.wav", c.rate, c.seconds, c.peak);
        std::string error;
        // The same arguments as the command below, except for the output's name.
        ASSERT_TRUE(pack::runBuiltinStep({"lame", "--quiet", "-m", "m", "-b", c.kbps, "in.wav", "own.mp3"},
                                         dir_.string(), &error));
        EXPECT_EQ(error, "");
        ASSERT_EQ(shell("cd " + quoted(dir_.string()) + " && lame --quiet -m m -b " + c.kbps + " in.wav lame.mp3"), 0);
        const std::string own = test_support::readFileBytes(dir_ / "own.mp3"), lame = test_support::readFileBytes(dir_ / "lame.mp3");
        // Two empty files would also be equal, so the reference must hold something.
        EXPECT_GT(lame.size(), 100u);
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the binary
        // contents.
        EXPECT_TRUE(own == lame) << own.size() << " bytes in process, " << lame.size() << " by lame";
    }
}

TEST_F(BuiltinSteps, Mp3DecodesToWhatWasEncoded) {
    writeTone("in.wav", 22050, 1.0, 0.5);
    std::string error;
    ASSERT_TRUE(pack::runBuiltinStep({"lame", "--quiet", "-m", "m", "-b", "64", "in.wav", "out.mp3"}, dir_.string(), &error));
    pack::Wav input, decoded;
    ASSERT_EQ(pack::readWav(path("in.wav"), &input), "");
    ASSERT_EQ(pack::decodeMp3(path("out.mp3"), &decoded), "");
    EXPECT_EQ(decoded.rate, 22050);
    // The encoder's delay and last frame's padding, no more.
    EXPECT_GE(decoded.samples.size(), input.samples.size());
    // Up to three frames of 1152 samples, 3456 in all, are allowed for delay and padding.
    EXPECT_LE(decoded.samples.size(), input.samples.size() + 3 * 1152);
    // Mean power in decibels, with no square root taken because 10 log10 of the mean square is the
    // same level.
    auto rms = [](const std::vector<std::int16_t>& v) {
        double sum = 0;
        for (auto x : v) sum += static_cast<double>(x) * x;
        return 10 * std::log10(sum / v.size());
    };
    // The padding is near silence and lowers the mean, so the expected level is corrected by the
    // ratio of the lengths. If 22050 samples came back as 24192, that would be 10 log10(0.911), or
    // -0.40 dB.
    EXPECT_NEAR(rms(decoded.samples), rms(input.samples) + 10 * std::log10(double(input.samples.size()) / decoded.samples.size()), 0.5);

    // At 64 kbit/s and 22050 Hz a frame takes about 209 bytes, so 100 bytes do not hold even one.
    std::ofstream(path("half.mp3")) << test_support::readFileBytes(dir_ / "out.mp3").substr(0, 100);
    // A long run of one letter contains no MP3 frame header, so size alone must not make a file
    // count as sound.
    std::ofstream(path("text.mp3")) << std::string(5000, 'x');
    for (const char* broken : {"half.mp3", "text.mp3", "missing.mp3"}) {
        SCOPED_TRACE(broken);
        // readWav() and decodeMp3() return an empty string for success and a message otherwise.
        EXPECT_NE(pack::decodeMp3(path(broken), &decoded), "");
    }
}

TEST_F(BuiltinSteps, LeadInAddedInProcessIsSoxsSamples) {
    if (!have("sox")) GTEST_SKIP() << "no sox";
    writeTone("in.wav", 22050, 0.7, 0.5);
    pack::Wav input;
    ASSERT_EQ(pack::readWav(path("in.wav"), &input), "");
    // Pads whose samples fall on, beside and between whole samples.
    const std::pair<const char*, const char*> pads[] = {{"0.1", "0.15"}, {"0", "0.5"}, {"0.0453", "0"},
                                                        {"0.15", "0.1501"}, {"0.14999", "1"}};
    // At 22050 Hz, 0.1 s is exactly 2205 samples, 0.15 s falls halfway at 3307.5, and 0.14999 s
    // comes to 3307.28. Rounding that differs from sox's would change the sample count.
    for (const auto& [before, after] : pads) {
        SCOPED_TRACE(std::string(before) + " " + after);
        std::string error;
        ASSERT_TRUE(pack::runBuiltinStep(
            {"sox", "-R", "in.wav", "-r", "22050", "-c", "1", "-b", "16", "own.wav", "pad", before, after},
            dir_.string(), &error));
        EXPECT_EQ(error, "");
        ASSERT_EQ(shell("cd " + quoted(dir_.string()) + " && sox -R in.wav -r 22050 -c 1 -b 16 sox.wav pad " + before +
                        " " + after),
                  0);
        pack::Wav own, sox;
        ASSERT_EQ(pack::readWav(path("own.wav"), &own), "");
        ASSERT_EQ(pack::readWav(path("sox.wav"), &sox), "");
        EXPECT_EQ(own.rate, sox.rate);
        EXPECT_EQ(own.channels, 1);
        // Each pair has at least one pad above zero, so an output no longer than the input would
        // mean the effect had not been applied.
        EXPECT_GT(sox.samples.size(), input.samples.size());
        EXPECT_TRUE(own.samples == sox.samples) << own.samples.size() << " samples in process, " << sox.samples.size()
                                                << " by sox";
    }
}

TEST_F(BuiltinSteps, PictureRasterisedInProcessIsRsvgConvertsBytes) {
    if (!have("rsvg-convert")) GTEST_SKIP() << "no rsvg-convert";
    struct Case {
        const char* what;
        const char* body;
    };
    // Edges that antialias, translucency, a gradient and text: where a different
    // scale, DPI or background would show.
    const Case cases[] = {
        {"shapes", "<rect x='10.5' y='7.25' width='101' height='60' rx='17' fill='#3a7'/>"
                   "<circle cx='150' cy='50' r='33.3' fill='none' stroke='#c22' stroke-width='5'/>"},
        {"translucent gradient", "<defs><linearGradient id='g'><stop offset='0' stop-color='#fff' stop-opacity='0'/>"
                                 "<stop offset='1' stop-color='#124' stop-opacity='.8'/></linearGradient></defs>"
                                 "<path d='M0 120 Q100 0 200 120 Z' fill='url(#g)'/>"},
        {"text", "<text x='100' y='80' font-family='DejaVu Sans' font-size='40' text-anchor='middle'>Où? 12</text>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file. The stream is closed by the end of the statement,
        // before either renderer opens it.
        std::ofstream(path("picture.svg")) << "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='120'>" << c.body
                                           << "</svg>";
        std::string error;
        // The size asked for is the picture's own 200 by 120, so nothing is scaled; a scaled
        // request is one of the steps declined in the next test.
        ASSERT_TRUE(pack::runBuiltinStep({"rsvg-convert", "-w", "200", "-h", "120", "-f", "png", "-o", "own.png", "picture.svg"},
                                         dir_.string(), &error));
        EXPECT_EQ(error, "");
        ASSERT_EQ(shell("cd " + quoted(dir_.string()) +
                        " && rsvg-convert -w 200 -h 120 -f png -o command.png picture.svg"),
                  0);
        const std::string own = test_support::readFileBytes(dir_ / "own.png"), command = test_support::readFileBytes(dir_ / "command.png");
        // Rules out two empty or nearly empty outputs that happen to agree.
        EXPECT_GT(command.size(), 100u);
        EXPECT_TRUE(own == command) << own.size() << " bytes in process, " << command.size() << " by rsvg-convert";
    }
}

// What the tool cannot do as the command would is left to the command, and
// leaves no output behind.
TEST_F(BuiltinSteps, OtherStepsAreLeftToTheirCommands) {
    writeTone("festival.wav", 32000, 0.3, 0.5);
    writeTone("stereo.wav", 22050, 0.3, 0.5, 2);
    writeTone("mono.wav", 22050, 0.3, 0.5);
    std::ofstream(path("text.wav")) << "not a sound";
    std::ofstream(path("unsized.svg")) << "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'><rect width='5' height='5'/></svg>";
    std::ofstream(path("sized.svg")) << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='5' height='5'/></svg>";
    std::ofstream(path("broken.svg")) << "<svg xmlns='http://www.w3.org/2000/svg' width='10'";
    // Each sox, lame and rsvg-convert row departs in one respect from the steps accepted above,
    // such as the input's rate, its channels, an option or the file itself. The last row names a
    // program that has no built-in form at all.
    const pack::Argv steps[] = {
        {"sox", "-R", "festival.wav", "-r", "22050", "-c", "1", "-b", "16", "out", "pad", "0.1", "0.15"},  // resampling
        {"sox", "-R", "stereo.wav", "-r", "22050", "-c", "1", "-b", "16", "out", "pad", "0.1", "0.15"},    // down-mixing
        {"sox", "-R", "mono.wav", "-r", "22050", "-c", "1", "-b", "16", "out", "gain", "-n", "-3"},        // another effect
        {"sox", "-R", "mono.wav", "-r", "22050", "-c", "1", "-b", "16", "out", "pad", "1e-1", "0.15"},     // sox's own syntax
        {"sox", "-R", "missing.wav", "-r", "22050", "-c", "1", "-b", "16", "out", "pad", "0.1", "0.15"},
        {"lame", "--quiet", "-m", "m", "-b", "64", "stereo.wav", "out"},
        {"lame", "--quiet", "-m", "m", "-b", "64", "text.wav", "out"},
        {"lame", "--quiet", "-m", "m", "-b", "fast", "mono.wav", "out"},
        {"lame", "--quiet", "-m", "s", "-b", "64", "mono.wav", "out"},
        {"rsvg-convert", "-w", "20", "-h", "20", "-f", "png", "-o", "out", "sized.svg"},    // scaled
        {"rsvg-convert", "-w", "10", "-h", "10", "-f", "png", "-o", "out", "unsized.svg"},  // sized by the command
        {"rsvg-convert", "-w", "10", "-h", "10", "-f", "pdf", "-o", "out", "sized.svg"},
        {"rsvg-convert", "-w", "10", "-h", "10", "-f", "png", "-o", "out", "broken.svg"},   // the command says why
        {"rsvg-convert", "-w", "10", "-h", "10", "-f", "png", "-o", "out", "missing.svg"},
        {"montage", "sized.svg", "out"},
    };
    for (const auto& step : steps) {
        std::string joined;
        // The joined arguments tell which row failed, as the rows carry no names of their own.
        for (const auto& a : step) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        // False with an empty error means "not handled here", which leaves the caller free to run
        // the command. An error text would turn a declined step into a failed one.
        EXPECT_FALSE(pack::runBuiltinStep(step, dir_.string(), &error));
        EXPECT_EQ(error, "");
        // Every row writes to the same name, so a partial output from any of them would show here
        // at once.
        EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
}

TEST_F(BuiltinSteps, EspeakBatchSaysWhatTheCommandSays) {
    if (kTool.empty() || !have("espeak-ng")) GTEST_SKIP() << "no content tool or no espeak-ng";
    // A voice by name, one by language, another script, and the first text again
    // after others: the library keeps state from text to text, the batch must not.
    const std::vector<pack::EspeakText> texts = {
        {"es+f3", 140, 50, "¿Dónde está el león?", path("1.wav")},
        {"fr-fr+f3", 130, 60, "Où est la pomme ?", path("2.wav")},
        {"hi+f3", 125, 50, "सेब कहाँ है?", path("3.wav")},
        {"es+f3", 140, 50, "¿Dónde está el león?", path("4.wav")},
    };
    // All four texts go through one process, which is what lets state carry over from one to the
    // next.
    ASSERT_EQ(renderBatch(texts), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        const auto& t = texts[i];
        SCOPED_TRACE(t.voice + " " + t.text);
        const std::string cli = path("cli.wav");
        // The command starts afresh for each text, so its output is free of what was said before.
        // The fourth text must match it just as the first does.
        ASSERT_EQ(shell("espeak-ng -v " + quoted(t.voice) + " -s " + std::to_string(t.speed) + " -p " +
                        std::to_string(t.pitch) + " -w " + quoted(cli) + " " + quoted(t.text)),
                  0);
        pack::Wav own, command;
        ASSERT_EQ(pack::readWav(t.outFile, &own), "");
        ASSERT_EQ(pack::readWav(cli, &command), "");
        EXPECT_EQ(own.rate, command.rate);
        EXPECT_EQ(own.channels, 1);
        // At least a quarter of a second of sound, more than 5512 samples at 22050 Hz, so that two
        // empty renders cannot count as a match.
        EXPECT_GT(command.samples.size(), static_cast<size_t>(command.rate) / 4);
        EXPECT_TRUE(own.samples == command.samples)
            << own.samples.size() << " samples in the batch, " << command.samples.size() << " by espeak-ng";
    }
}

TEST_F(BuiltinSteps, EspeakBatchFailsOnTheTextsItCouldNotSay) {
    if (kTool.empty() || !have("espeak-ng")) GTEST_SKIP() << "no content tool or no espeak-ng";
    const std::vector<pack::EspeakText> texts = {
        {"de+f3", 125, 50, "Wo sind die Zähne?", path("good.wav")},
        {"xx-nowhere", 125, 50, "nothing", path("bad.wav")},
        {"it+f3", 125, 50, "Dov'è la mela?", path("after.wav")},
    };
    // The unknown voice stands in the middle, so the batch has to get past a failure and still
    // report it in the exit code.
    EXPECT_EQ(renderBatch(texts), 1) << "fails, and says the others";
    EXPECT_TRUE(fs::exists(path("good.wav")));
    EXPECT_FALSE(fs::exists(path("bad.wav")));
    // Nor may a half-written file under the temporary name be left.
    EXPECT_FALSE(fs::exists(path("bad.wav.part")));
    // This text comes after the failing one, so its file shows that the batch went on.
    EXPECT_TRUE(fs::exists(path("after.wav")));
}

// A round trip through text alone: the paths are not opened, so neither the tool nor espeak-ng is
// needed.
TEST(EspeakBatchFile, KeepsEachTextOnItsLineAndRefusesBrokenLines) {
    // A TAB or line break in a text would start a field or a line of its own.
    const auto back = pack::parseEspeakBatch(
        pack::espeakBatchText({{"es+f3", 140, 50, "uno\tdos\ntres", "/tmp/a b.wav"}, {"hi+f3", 90, 0, "", "/tmp/c.wav"}}));
    // Two records in, two out: the line break inside the first text did not start a third.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].voice, "es+f3");
    EXPECT_EQ(back[0].speed, 140);
    EXPECT_EQ(back[0].pitch, 50);
    // The TAB and the line break each came back as one space.
    EXPECT_EQ(back[0].text, "uno dos tres");
    EXPECT_EQ(back[0].outFile, "/tmp/a b.wav");
    // An empty text is valid, unlike an empty voice or output file, which the list below refuses.
    EXPECT_EQ(back[1].text, "");
    // Fields run voice, speed, pitch, file, text. In turn these lines lack the text field, give a
    // speed that is no number, give a negative pitch, and leave the voice and the output file
    // empty.
    for (const char* broken : {"es+f3\t140\t50\t/tmp/a.wav\n", "es+f3\tfast\t50\t/tmp/a.wav\thola\n",
                               "es+f3\t140\t-5\t/tmp/a.wav\thola\n", "\t140\t50\t/tmp/a.wav\thola\n",
                               "es+f3\t140\t50\t\thola\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(pack::parseEspeakBatch(broken), std::runtime_error);
    }
}

}  // namespace
