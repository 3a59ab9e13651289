// The application object: launch, background and foreground, and the
// drawing-surface attributes the platform asks for before it makes the view.
#pragma once

#include <functional>
#include <memory>

#include "tt/director.h"

class LearningApp : public tt::Application {
public:
    LearningApp() = default;
    ~LearningApp() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void initSurfaceAttributes() override;

    // The advertising plug-in's set-up, run once at launch. A platform that has
    // the plug-in installs it; elsewhere launch skips the step.
    using PluginInit = std::function<void()>;
    static void setAdvertisingPluginInit(PluginInit init);
};

namespace app {

inline constexpr const char* kWindowTitle = "Tumbletot";

// The start-up entry the platform calls when the native library starts (it is
// handed the platform's environment, which it does not need). Makes the one
// LearningApp and puts it in the owner, destroying any earlier one first.
void startUp(void* platformEnvironment);
// The instance the owner holds, or null before start-up.
LearningApp* application();
// Destroys the instance (process exit, tests).
void shutDown();

}  // namespace app
