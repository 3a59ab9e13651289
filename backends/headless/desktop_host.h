// The host on a desktop: there is no activity, so each call the game makes is
// written as one readable line ("host: showAdBanner()") and nothing is opened.
#pragma once

#include <ostream>

#include "tt/platform.h"

namespace tt_headless {

class DesktopHost : public tt::HostBridge {
public:
    explicit DesktopHost(std::ostream& out);  // usually std::cerr
    tt::HostResult callStatic(const std::string& className, const std::string& method,
                              const std::string& signature,
                              const std::vector<tt::HostArg>& args) override;

private:
    std::ostream& out_;
};

}  // namespace tt_headless
