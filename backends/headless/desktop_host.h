// The host on a desktop: there is no activity, so each call the game makes is
// written as one readable line ("host: showAdBanner()") and nothing is opened.
#pragma once

#include <ostream>

#include "tt/host_signature.h"
#include "tt/platform.h"

namespace tt_headless {

class DesktopHost : public tt::HostBridge {
public:
    // Calls to what `contract` declares are "found"; `out` is usually std::cerr.
    DesktopHost(std::ostream& out, tt::HostContract contract);
    tt::HostResult callStatic(const std::string& className, const std::string& method,
                              const std::string& signature,
                              const std::vector<tt::HostArg>& args) override;

private:
    std::ostream& out_;
    tt::HostContract contract_;
};

// "changeScreenName(\"Splash Screen\")", "showRectAd(0.4, 0.5)".
std::string describeHostCall(const std::string& method, const std::vector<tt::HostArg>& args);

}  // namespace tt_headless
