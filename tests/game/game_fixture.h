// The test fixture of the game: the engine harness (support/engine_harness.h)
// with the game's host contract and search paths, and the game's process-wide
// switches reset around each test.
//
//   class HomeTest : public tt_test::GameFixture {};
//   TEST_F(HomeTest, ...) { writeImage("img/themes/BG.png", 768, 1024);
//                           runScene(HomeLayer::createScene()); advance(0.3); tap(100, 200); }
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include "support/engine_harness.h"
#include "tt/tt.h"

// Game headers: only test programs that link the game include this file.
#include "catalogue/theme_catalogue.h"
#include "services/common.h"
#include "services/host_methods.h"
#include "services/sound_controller.h"

namespace tt_test {

// Resets the game's process-wide switches to their launch values.
inline void resetGameServices() {
    SoundController::isEffectOn = true;
    SoundController::isBackgroundOn = true;
    std::fill(std::begin(SoundController::soundId), std::end(SoundController::soundId), 0);
    Common::isSoundOn = true;
}

class GameFixture : public ::testing::Test, public EngineHarness {
protected:
    GameFixture() : EngineHarness(services::hostContract()) {}
    void SetUp() override {
        resetGameServices();
        setUpEngine();
        tt::FileUtils::instance().setSearchPaths(catalogue::resourceFolders());
    }
    void TearDown() override {
        tearDownEngine();
        resetGameServices();
    }
};

}  // namespace tt_test
