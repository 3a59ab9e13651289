/*
 * Wraps calls to the host activity as plain static functions. They pass through callHost, which
 * adds the class name to a method's name and signature; the two queries turn a method that was not
 * found into a harmless answer. Only the interstitial has a rhythm of its own, kept in the stored
 * settings and so across launches.
 */
#include "services/common.h"

#include <stdlib.h>

#include "services/host_methods.h"
#include "tt/services.h"

namespace services {

const char* const AppActivityClassName = kHostClassName;
bool Common::isSoundOn = true;

namespace {

tt::HostResult callHost(const tt::HostMethod& method, std::vector<tt::HostArg> args = {}) {
    return tt::HostCall::callStatic(AppActivityClassName, method.name, method.signature, args);
}

// A std::string must not be built from a null pointer, so null becomes empty text.
std::string textArg(const char* text) { return text ? text : ""; }

}  // namespace

void Common::updateScreenName(const char* name) {
    callHost(kChangeScreenName, {tt::HostArg::text(textArg(name))});
}

void Common::showAdBanner() {
    tt::logText("calling show ad from common");
    callHost(kShowAdBanner);
}

void Common::hideAdBanner() { callHost(kHideAdBanner); }

// With nothing stored the count reads 4, so the first request goes to the host. It leaves 1
// behind; the next two requests find 1 and 2, store 2 and 3 and return, and the one after finds 3
// and goes through. From then on every third request reaches the host.
void Common::showInterstitial(int value) {
    auto& settings = tt::UserDefault::instance();
    int count = settings.getIntegerForKey(kAdCountKey, 4);
    tt::log("addSHowing counter %d", count);
    if (count <= 2) {
        tt::logText("addSHowing not");
        settings.setIntegerForKey(kAdCountKey, count + 1);
        return;
    }
    tt::logText("addSHowing");
    // Reset before the call: a host without the method still restarts the rhythm.
    settings.setIntegerForKey(kAdCountKey, 1);
    callHost(kShowInterstitialAd, {tt::HostArg::integer(value)});
}

void Common::showRectangleAd(float x, float y) {
    tt::logText("calling show ad from common");
    callHost(kShowRectAd, {tt::HostArg::real(x), tt::HostArg::real(y)});
}

void Common::hideRectangleAd() { callHost(kHideRectAd); }

void Common::setEvent(const char* first, const char* second, const char* third) {
    callHost(kSetEvent, {tt::HostArg::text(textArg(first)), tt::HostArg::text(textArg(second)),
                         tt::HostArg::text(textArg(third))});
}

void Common::openRateUsLink() {
    tt::logText("calling rate us function from common");
    callHost(kOpenRateUsLink);
}

void Common::openFacebookLikePage() {
    tt::logText("calling facebook like us from common");
    callHost(kOpenFacebookLikePage);
}

void Common::openGooglePlusLink() {
    tt::logText("calling google plus from common");
    callHost(kOpenGooglePlusLink);
}

void Common::openAdGameLink(int) {}

void Common::showChartBoost() { callHost(kShowChartBoost); }

void Common::showRewardVideo() { callHost(kShowRewardedVideo); }

bool Common::isRewardVideoAvailable() {
    tt::HostResult result = callHost(kIsRewardVideoAvailable);
    // A host without the method counts as having no video.
    return result.found && result.intValue == 1;
}

int Common::isAdmobShowing() {
    tt::HostResult result = callHost(kIsCurrentlyAdMobShowing);
    return result.found ? result.intValue : 0;
}

// The upper bound is excluded: min 1 and max 4 give a span of 3 and so 1, 2 or 3.
int Common::getRandomNumber(int min, int max) {
    // An empty range would divide by zero.
    if (max <= min) return min;
    long span = static_cast<long>(max) - min;
    return static_cast<int>(min + lrand48() % span);
}

float Common::getRandomFloatNumber(float min, float max) {
    double fraction = static_cast<double>(lrand48()) / 2147483648.0;  // [0, 1)
    return min + static_cast<float>(fraction * static_cast<long>(max - min));
}

void Common::setAutoSelectSound() {
    // Sound counts as on until a choice has been stored.
    isSoundOn = tt::UserDefault::instance().getBoolForKey("isSound", true);
}

}  // namespace services
