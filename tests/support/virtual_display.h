// A virtual X server of our own (Xvfb), so window tests need no real display.
#pragma once

#include <sys/types.h>

#include <string>

namespace tt_test {

class VirtualDisplay {
public:
    ~VirtualDisplay() { stop(); }
    // Starts Xvfb on a free display number with one screen of the given size.
    bool start(std::string& error, const std::string& screen = "1280x1024x24");
    void stop();
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tt_test
