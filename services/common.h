// The game's only road to the host activity: advertising, analytics and links,
// plus the interstitial counter kept in the stored settings.
#pragma once

#include <string>

#include "tt/node.h"

namespace services {

extern const char* const AppActivityClassName;  // kHostClassName of services/host_methods.h
inline constexpr const char* kAdCountKey = "KEY_AD_COUNT";

class Common {
public:
    virtual ~Common() = default;
    static bool isSoundOn;

    static void updateScreenName(const char* name);
    static void showAdBanner();
    static void hideAdBanner();
    static void showInterstitial(int value);
    static void showRectangleAd(float x, float y);
    static void hideRectangleAd();
    static void setEvent(const char* first, const char* second, const char* third);
    static void openRateUsLink();
    static void openFacebookLikePage();
    static void openGooglePlusLink();
    // Empty on purpose: the host has no method for it (services/host_methods.h),
    // and its one caller, the welcome scene's other-games button, is never shown.
    static void openAdGameLink(int which);

    // Declared for the host's other methods; nothing in the game calls them.
    static void showChartBoost();
    static void showRewardVideo();
    static bool isRewardVideoAvailable();
    static int isAdmobShowing();
    static int getRandomNumber(int min, int max);
    static float getRandomFloatNumber(float min, float max);
    static void setAutoSelectSound();
};

}  // namespace services

using services::AppActivityClassName;
using services::Common;
