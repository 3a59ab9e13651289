// The first scene of every run: background, logo and a loading bar that fills
// in exactly the 3 s after which the home menu replaces it.
#pragma once

#include "tt/tt.h"

class SplashScene : public tt::Layer {
public:
    static tt::Ptr<tt::Scene> createScene();
    ~SplashScene() override = default;
    const char* className() const override { return "SplashScene"; }
    bool init() override;

    // The end of the splash: the home menu takes its place.
    void splashFun();

    tt::Ptr<tt::Sprite> timerNode;
    tt::Ptr<tt::Sprite> loadingText;
    tt::Ptr<tt::Sprite> barFill;
    tt::Ptr<tt::Sprite> barBack;
    tt::Ptr<tt::ProgressTimer> loadingBar;
};
