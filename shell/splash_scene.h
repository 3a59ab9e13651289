// The first scene of every run.
#pragma once

#include "tt/node.h"

class SplashScene : public tt::Layer {
public:
    static tt::Ptr<tt::Scene> createScene();
    const char* className() const override { return "SplashScene"; }
    bool init() override;
};
