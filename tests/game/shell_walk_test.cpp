// The whole road through the app, run by the player from tests/scripts/walk.txt
// against the scene tests' fixture content; the trace must show the screens,
// sounds, host calls and stored settings in order, each on its frame.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scene_fixture_content.h"
#include "test_paths.h"

namespace scene_test {
namespace {

namespace fs = std::filesystem;

fs::path walkScript() { return test_paths::script("walk.txt"); }

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// One traced event as the walk is checked: its frame and a compact description.
struct Event {
    long long frame;
    std::string what;
    bool operator==(const Event& other) const { return frame == other.frame && what == other.what; }
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
    return out << "frame " << e.frame << " (" << e.frame / 60.0 << " s): " << e.what;
}

// Scenes, sounds, host calls, stored settings and the app's states; log lines
// and drawing are left out.
std::vector<Event> readTrace(const fs::path& path) {
    std::vector<Event> events;
    for (const tt_test::FrameEvent& e : tt_test::readFrameEvents(path))
        if (e.ev != "log" && !e.what.empty()) events.push_back({e.frame, e.what});
    return events;
}

// What the walk must show, built from the Parts' rules and the script's timing:
// taps take one frame, a button calls back 18 frames (0.3 s) after its release.
class ExpectedWalk {
public:
    std::vector<Event> events;

    void at(long long frame, const std::string& what) { events.push_back({frame, what}); }

    void home(long long f) {
        at(f, "stopAll");
        at(f, "play welcome.mp3");
        at(f, "host changeScreenName new home screen ");
        at(f, "stopAll");
        at(f, "play welcome.mp3");
        at(f, "host showAdBanner");
        at(f, "scene HomeLayer");
    }
    void learning(long long f, const catalogue::Theme& theme) {
        at(f, std::string("host changeScreenName ") + theme.learnScreenName);
        at(f, "play " + theme.soundOf(1));
        at(f, "host showAdBanner");
        at(f, "scene GameSceen" + std::to_string(theme.number));
    }
    void autoplay(long long f, const catalogue::Theme& theme) {
        at(f, "host hideAdBanner");
        at(f, std::string("host changeScreenName ") + theme.autoScreenName);
        at(f, "play " + theme.autoplaySoundOf(1));
        at(f, "scene GameAutoplay1");
    }
    void welcome(long long f) {
        at(f, "host showAdBanner");
        at(f, "stopAll");
        at(f, "play welcome.mp3");
        at(f, "scene WelcomeSceen");
    }
    // The stored counter lets one request in three through, starting with the first.
    void interstitial(long long f, int argument) {
        if (adCount_ <= 2) {
            ++adCount_;
            at(f, "store KEY_AD_COUNT=" + std::to_string(adCount_));
            return;
        }
        adCount_ = 1;
        at(f, "store KEY_AD_COUNT=1");
        at(f, "host showInterstitialAd " + std::to_string(argument));
    }

private:
    int adCount_ = 4;  // nothing stored yet
};

constexpr long long kTap = 1;        // a tap is one frame
constexpr long long kCallback = 18;  // 0.3 s after the release
constexpr long long kSecond = 60;
constexpr long long kSegment = 9 * kSecond + 30 + 5 * kTap;  // 9.5 s and five taps

ExpectedWalk expectedWalk() {
    // Learning themes in the order the walk opens them (home icons 1, 3, ..., 21 and 18).
    const int themes[] = {1, 2, 3, 6, 8, 4, 7, 5, 9, 10, 11, 12};
    ExpectedWalk walk;
    walk.at(0, "app launch");
    walk.at(0, "host changeScreenName Splash Screen");
    walk.at(0, "scene SplashScene");
    walk.home(3 * kSecond);

    long long start = 4 * kSecond;
    for (int number : themes) {
        const catalogue::Theme& theme = catalogue::theme(number);
        long long f = start + 90 + kTap;  // the icon tap opens the scene at once
        walk.at(f, "stopAll");
        walk.at(f, "stopAll");
        walk.learning(f, theme);
        f += kSecond + kTap + kCallback;  // next
        walk.at(f, "stopAll");
        walk.at(f, "play " + theme.soundOf(2));
        f += kSecond - kCallback + kTap + kCallback;  // auto play
        walk.autoplay(f, theme);
        walk.at(f + 3 * kSecond, "play " + theme.autoplaySoundOf(2));
        f += 4 * kSecond - kCallback + kTap + kCallback;  // the show's back button
        walk.learning(f, theme);
        walk.interstitial(f, 2);
        f += kSecond - kCallback + kTap + kCallback;  // the learning scene's back button
        walk.home(f);
        walk.interstitial(f, theme.backInterstitialArgument);
        start += kSegment;
    }

    long long f = start + kTap + kCallback;  // settings button
    walk.at(f, "host changeScreenName Setting Screen");
    walk.at(f, "host showRectAd 0.4 0.5");
    const long long step = kSecond + kTap;  // each later tap: the wait, then the tap
    f += step;
    walk.at(f, "store effect_sound_key=false");
    walk.at(f, "pauseAll");
    f += step;
    walk.at(f, "store effect_sound_key=true");
    walk.at(f, "resumeAll");
    f += step;
    walk.at(f, "store background_sound_key=false");
    walk.at(f, "pauseAll");
    f += step;
    walk.at(f, "store background_sound_key=true");
    walk.at(f, "stopAll");
    walk.at(f, "play welcome.mp3");
    f += step;  // close
    walk.at(f, "host hideRectAd");
    f += step;  // settings again
    walk.at(f, "host changeScreenName Setting Screen");
    walk.at(f, "host showRectAd 0.4 0.5");

    f += kSecond - kCallback;  // Back with the popup open
    walk.interstitial(f, 2);
    walk.welcome(f);
    walk.at(f + 1, "host hideRectAd");  // the popup goes with the old scene, at the frame's end
    f += kSecond + kTap + kCallback;    // the welcome scene's play button
    walk.home(f);
    f += kSecond - kCallback;  // Back on the home menu
    walk.interstitial(f, 2);
    walk.welcome(f);
    f += kSecond;  // Back on the welcome scene
    walk.at(f, "app end");
    return walk;
}

class WalkTest : public SceneFixture {};

TEST_F(WalkTest, TheWholeRoadShowsTheScreensSoundsAndHostCallsOnTheirFrames) {
    const fs::path player = test_paths::kPlayer;
    ASSERT_TRUE(fs::exists(player)) << "build the player first: " << player;
    ASSERT_TRUE(fs::exists(walkScript())) << walkScript();

    writeUiContent(true);
    for (int theme = 1; theme <= 12; ++theme) writeThemeContent(theme);
    const fs::path data = useDataFolder();
    const fs::path trace = data / "walk.jsonl";
    const std::string command = shellQuoted(player) + " --headless --content " + shellQuoted(contentDir()) +
                                " --data " + shellQuoted(data) + " --script " + shellQuoted(walkScript()) +
                                " --trace " + shellQuoted(trace) + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::vector<Event> actual = readTrace(trace);
    const std::vector<Event> expected = expectedWalk().events;
    size_t same = 0;
    while (same < actual.size() && same < expected.size() && actual[same] == expected[same]) ++same;
    if (same < actual.size() || same < expected.size()) {
        std::ostringstream where;
        where << "first difference at event " << same << "\n";
        for (size_t i = same >= 3 ? same - 3 : 0; i < same + 4; ++i) {
            where << "  expected " << (i < expected.size() ? (std::ostringstream() << expected[i]).str() : "-")
                  << "\n  actual   " << (i < actual.size() ? (std::ostringstream() << actual[i]).str() : "-")
                  << "\n";
        }
        ADD_FAILURE() << where.str();
    }
    EXPECT_EQ(actual.size(), expected.size());
}

}  // namespace
}  // namespace scene_test
