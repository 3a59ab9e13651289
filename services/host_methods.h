// The host activity's class and the static methods the game may call on it,
// each written once here. `Common` calls them through these constants; the
// stand-in hosts (the desktop one, the recording one of the tests) are given
// hostContract() and answer "found" for exactly these.
#pragma once

#include <vector>

#include "tt/host_signature.h"

namespace services {

// Written as the game writes it: a dot between the package words, a slash before the class.
inline constexpr const char* kHostClassName = "com.quorvex/AppActivity";

// X(constant, method, signature)
#define TUMBLETOT_HOST_METHODS(X)                                                                \
    X(kChangeScreenName, "changeScreenName", "(Ljava/lang/String;)V")                            \
    X(kShowAdBanner, "showAdBanner", "()V")                                                      \
    X(kHideAdBanner, "hideAdBanner", "()V")                                                      \
    X(kShowInterstitialAd, "showInterstitialAd", "(I)V")                                         \
    X(kShowRectAd, "showRectAd", "(FF)V")                                                        \
    X(kHideRectAd, "hideRectAd", "()V")                                                          \
    X(kSetEvent, "setEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")         \
    X(kOpenRateUsLink, "openRateUsLink", "()V")                                                  \
    X(kOpenFacebookLikePage, "openFacebookLikePage", "()V")                                      \
    X(kOpenGooglePlusLink, "openGooglePlusLink", "()V")                                          \
    X(kShowChartBoost, "showChartBoost", "()V")                                                  \
    X(kShowRewardedVideo, "showRewardedVideo", "()V")                                            \
    X(kIsRewardVideoAvailable, "isRewardVideoAvailable", "()I")                                  \
    X(kIsCurrentlyAdMobShowing, "isCurrentlyAdMobShowing", "()I")

#define TUMBLETOT_DECLARE_HOST_METHOD(constant, method, signature) \
    inline constexpr tt::HostMethod constant{method, signature};
TUMBLETOT_HOST_METHODS(TUMBLETOT_DECLARE_HOST_METHOD)
#undef TUMBLETOT_DECLARE_HOST_METHOD

inline const tt::HostContract& hostContract() {
#define TUMBLETOT_LIST_HOST_METHOD(constant, method, signature) constant,
    static const tt::HostContract contract{kHostClassName,
                                           {TUMBLETOT_HOST_METHODS(TUMBLETOT_LIST_HOST_METHOD)}};
#undef TUMBLETOT_LIST_HOST_METHOD
    return contract;
}

}  // namespace services
