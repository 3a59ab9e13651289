#include "support/virtual_display.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tt_test {

bool VirtualDisplay::start(std::string& error, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe";
        return false;
    }
    pid_ = fork();
    if (pid_ < 0) {
        error = "fork";
        return false;
    }
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) dup2(devnull, 2);
        const std::string fd = std::to_string(fds[1]);
        // -noreset: by default the server resets when its last client leaves and
        // drops connections made meanwhile, so a window opened right after
        // another one closed would find no display.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
               "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) {
        stop();
        error = "Xvfb did not start";
        return false;
    }
    display_ = ":" + number;
    return true;
}

void VirtualDisplay::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
}

}  // namespace tt_test
